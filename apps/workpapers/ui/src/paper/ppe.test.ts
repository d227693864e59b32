import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';

import { emptyPaper, line, procedure } from './paperFixture.test-support';
import {
  addAsset,
  assetAmountDisplay,
  blockedByPendingEdits,
  changeSeparateReference,
  depreciationDifference,
  freshPpeWork,
  importAssetRows,
  importConfirmation,
  invalidPpeAmounts,
  leaveAmountField,
  newAssetId,
  newPpeReconcilingItem,
  paperSaveRefusal,
  placeByPpePlan,
  pointEveryProcedure,
  ppeExportRefusal,
  registerBlocks,
  registerProgress,
  registerReconciliation,
  replaceAssets,
  type AnyAsset,
  type AssetListName,
} from './ppe';
import { assetListBytes, assetTemplateBytes, commentParts, readAssetSheet, templateReadMe } from './ppeAssetBook';
import type { PpeRegisterAsset, PpeWrittenOffAsset } from './records';

const heads5 = ['Asset Name', 'Asset Code', 'Purchase date', 'Cost price', 'Carrying amount'];
const heads4 = heads5.slice(0, 4);

/** Imports rows, answering the refusal's sentence when there is one. */
function tryImport(rows: string[][], list: AssetListName = 'existenceSample', existing: AnyAsset[] = []) {
  try {
    return importAssetRows(rows, list, existing);
  } catch (e) {
    return (e as Error).message;
  }
}

const registerAsset = (code: string, extra: Partial<PpeRegisterAsset> = {}): PpeRegisterAsset => ({
  carryingAmount: '', id: `asset-${code}`, name: `Asset ${code}`, code, purchaseDate: '', cost: '1', ticks: [], comment: '', ...extra,
});

describe('amount fields', () => {
  it.each([
    ['1 234.5', { store: '1234.50' }],
    ['(12)', { store: '-12' }],
    ['', { store: '' }],
    ['12.345', { pending: 'Enter a complete amount with at most two decimal places. Group thousands with commas or spaces.' }],
  ])('leaving %j: %j', (typed, outcome) => {
    expect(leaveAmountField(typed)).toEqual(outcome);
  });

  it('each pending-edit message blocks its action', () => {
    const pending = new Set(['ldgCarryingAmount']);
    expect(blockedByPendingEdits(pending, 'removeRow')).toBe('Finish or undo amount edits before removing a row.');
    expect(blockedByPendingEdits(pending, 'changePage')).toBe('Finish or undo the amount edit before changing page.');
    expect(blockedByPendingEdits(pending, 'export')).toBe('Finish or undo the amount edit before exporting.');
    expect(blockedByPendingEdits(new Set(), 'export')).toBeNull();
  });

  it.each([
    ['', 'Unknown'],
    ['1234.5', 'R 1,234.50'],
    ['0', 'R 0.00'],
    ['-5', 'R (5.00)'],
  ])('asset amount %j shows %j', (text, shown) => {
    expect(assetAmountDisplay(text)).toBe(shown);
  });
});

describe('register reconciliation and depreciation', () => {
  const items = (...amounts: string[]) => amounts.map((amount, i) => ({ id: `recon-${i + 1}`, description: '', amount }));

  it('register 1000.00, lead 900, items 60 and 40 leave 0', () => {
    expect(registerReconciliation({ ldgCarryingAmount: '1000.00', reconcilingItems: items('60', '40') }, '900')).toEqual({
      register: '1 000.00', lead: '900.00', items: '100.00', left: '0',
    });
  });

  it('an invalid item shows "Check amounts" for the items and what is left, not for the register and lead', () => {
    expect(registerReconciliation({ ldgCarryingAmount: '1000', reconcilingItems: items('60', '4O') }, '')).toEqual({
      register: '1 000.00', lead: '0', items: 'Check amounts', left: 'Check amounts',
    });
  });

  it('recon-1 and recon-3 give recon-4', () => {
    expect(newPpeReconcilingItem([{ id: 'recon-1', description: '', amount: '' }, { id: 'recon-3', description: '', amount: '' }])).toEqual({
      id: 'recon-4', description: '', amount: '',
    });
  });

  it('reads the depreciation difference', () => {
    expect(depreciationDifference({ tbDepreciation: '100', recalculatedDepreciation: '' })).toBe('Difference 100.00.');
    expect(depreciationDifference({ tbDepreciation: '100', recalculatedDepreciation: '120.5' })).toBe('Difference (20.50).');
    expect(depreciationDifference({ tbDepreciation: '1,00', recalculatedDepreciation: '' })).toBe('Difference unavailable. Correct the amounts above.');
  });

  it('lists invalid saved amounts and refuses the export', () => {
    const paper = emptyPaper({ ppe: { ...freshPpeWork(), ldgCarryingAmount: '1 000', reconcilingItems: items('5', 'x') }, recon: { ...emptyPaper().recon, leadSheetTotal: '12.345' } });
    expect(invalidPpeAmounts(paper)).toEqual(['Carrying amount on the lead', 'Carrying amount on the register', 'Reconciling item 2']);
    expect(ppeExportRefusal(paper)).toBe(
      'Correct the saved PPE amounts before exporting: Carrying amount on the lead, Carrying amount on the register, Reconciling item 2. No rows have been omitted.',
    );
    expect(ppeExportRefusal(emptyPaper({ ppe: freshPpeWork() }))).toBeNull();
    expect(paperSaveRefusal(paper)).toBe('Correct the remaining saved amounts before saving. Your changes stay on this page.');
    expect(paperSaveRefusal(emptyPaper({ ppe: freshPpeWork(), credits: [line('c', { difference: '5.5' })] }))).toBeNull();
    expect(paperSaveRefusal(emptyPaper({ credits: [line('c', { difference: '5,5' })] }))).toBe('Correct the remaining saved amounts before saving. Your changes stay on this page.');
  });
});

describe('the register page', () => {
  const register = (id: string, extra = {}) => procedure(id, { destination: 'register', answerMode: 'paperLevel', ...extra });

  it('points every applicable procedure at the other paper, leaving the user\'s own responses', () => {
    const procedures = [
      register('ldg-obtain'),
      register('ldg-cast', { answerMode: 'checkbox' }),
      register('ldg-compare', { response: 'Compared to the GL.' }),
      register('ldg-cost-model', { applicable: false }),
    ];
    const pointed = pointEveryProcedure(procedures, ' 310 ');
    expect(pointed.map((p) => [p.response, p.ticked])).toEqual([
      ['Tested on working paper 310.', true], ['', true], ['Compared to the GL.', false], ['', false],
    ]);
    const changed = changeSeparateReference(pointed, '310', '311');
    expect(changed.map((p) => p.response)).toEqual(['Tested on working paper 311.', '', 'Compared to the GL.', '']);
    expect(registerProgress(pointed)).toBe('3 of 3 procedures concluded');
    expect(registerProgress(procedures)).toBe('1 of 3 procedures concluded');
    expect(registerProgress([])).toBe('No procedures on this page');
  });

  it('shows blocks with procedures or lists, the rest under other procedures', () => {
    const paper = emptyPaper({ procedures: [register('capital-wip'), register('estimates-sme'), register('my-own')], ppe: freshPpeWork() });
    const { blocks, other } = registerBlocks(paper);
    expect(blocks.map((b) => [b.title, b.procedures.map((p) => p.id), b.list])).toEqual([
      ['The register', ['capital-wip'], undefined],
      ['Fully depreciated assets', [], 'writtenOff'],
      ['Existence — register to floor', [], 'existenceSample'],
      ['Completeness — floor to register', [], 'completenessSample'],
      ['Estimates', ['estimates-sme'], undefined],
    ]);
    expect(other.map((p) => p.id)).toEqual(['my-own']);
    const separate = registerBlocks({ ...paper, ppe: { ...freshPpeWork(), registerMode: 'separate' } });
    expect(separate.blocks.map((b) => b.title)).toEqual(['The register', 'Estimates']);
  });
});

describe('adding assets', () => {
  const form = (extra = {}) => ({ name: 'Forklift', code: 'F1', purchaseDate: '2024-05-01', cost: 'R 1,234.5', carryingAmount: '', ...extra });

  it('adds an asset with the stored amounts and refuses the faults', () => {
    const added = addAsset([], 'existenceSample', form(), 'asset-x');
    expect(added).toEqual({ assets: [{ carryingAmount: '', id: 'asset-x', name: 'Forklift', code: 'F1', purchaseDate: '2024-05-01', cost: '1234.5', ticks: [], comment: '' }] });
    const list = 'assets' in added ? added.assets : [];
    expect(addAsset(list, 'existenceSample', form({ code: ' F1 ' }))).toEqual({ problem: 'Asset Code “F1” is already on this list.' });
    expect(addAsset(list, 'existenceSample', form({ name: ' ' }))).toEqual({ problem: 'Enter an Asset Name.' });
    expect(addAsset(list, 'existenceSample', form({ purchaseDate: null }))).toEqual({ problem: 'Please correct the purchase date, or leave it blank if unknown.' });
    expect(addAsset(list, 'existenceSample', form({ code: 'F2', cost: '-5' }))).toEqual({ problem: 'Cost price: An amount cannot be negative.' });
    expect(addAsset([], 'writtenOff', form({ carryingAmount: '15' }))).toEqual({ problem: 'A fully depreciated asset needs zero Carrying amount, or leave it blank if unknown.' });
    expect(addAsset([], 'writtenOff', form({ carryingAmount: '0.00' }), 'asset-y')).toMatchObject({ assets: [{ inUse: false, carryingAmount: '0.00' }] });
  });

  it('makes ids of four random words', () => {
    expect(newAssetId((w) => w.fill(0xabc))).toBe(`asset-${'00000abc'.repeat(4)}`);
    expect(newAssetId()).toMatch(/^asset-[0-9a-f]{32}$/);
  });
});

describe('importing asset lists', () => {
  it('a five-column sheet on the fully depreciated list keeps only explicit zeros', () => {
    const rows = [heads5, ['A', 'a1', '', '10', '0'], ['B', 'b1', '', '10', '0.00'], ['C', 'c1', '', '10', ''], ['D', 'd1', '', '10', '15']];
    const imported = tryImport(rows, 'writtenOff');
    expect(imported).toMatchObject({ leftOut: 2, columns: 5, assets: [{ code: 'a1', carryingAmount: '0' }, { code: 'b1', carryingAmount: '0.00' }] });
    expect(tryImport([heads5, ['C', 'c1', '', '10', '']], 'writtenOff')).toBe(
      'No assets have an explicit zero Carrying amount. Blank amounts are unknown; the list is unchanged.',
    );
  });

  it('a four-column sheet on the fully depreciated list imports every row with an unknown carrying amount', () => {
    const imported = tryImport([heads4, ['A', 'a1', '', '10'], ['B', 'b1', '2024-01-01', '20']], 'writtenOff');
    expect(imported).toMatchObject({ leftOut: 0, columns: 4, assets: [{ carryingAmount: '' }, { carryingAmount: '', purchaseDate: '2024-01-01' }] });
  });

  it.each([
    [[' asset name', 'ASSET CODE', 'Purchase Date', 'cost price', '', ''], null],
    [['Asset Name', 'Asset Code', 'Date', 'Cost price'], 'This sheet must start with Asset Name, Asset Code, Purchase date and Cost price, in that order. An optional fifth column is Carrying amount.'],
    [['Asset Name', 'Asset Code', 'Purchase date'], 'This sheet must start with Asset Name, Asset Code, Purchase date and Cost price, in that order. An optional fifth column is Carrying amount.'],
  ])('headings %j', (headings, refusal) => {
    const imported = tryImport([headings as string[], ['A', 'a1', '', '1']]);
    if (refusal === null) expect(imported).toMatchObject({ columns: 4 });
    else expect(imported).toBe(refusal);
  });

  it.each([
    [[['A', 'A1', '', '1'], ['B', 'a1', '', '1']], null],
    [[['A', 'A1', '', '1'], ['B', 'A1 ', '', '1']], 'The imported list: duplicate Asset Code “A1”. Each asset needs its own code; the list is unchanged.'],
    [[['A', '', '', '1']], 'The imported list: asset 1 has no Asset Code. Enter a unique code before importing or replacing.'],
    [[['A', 'A1', '', '1,234.5']], null],
    [[['A', 'A1', '', '1,23.45']], 'Row 2, Cost price: Please enter an amount using digits only.'],
    [[['A', 'A1', '', '-5']], 'Row 2, Cost price: An amount cannot be negative.'],
    [[['A', 'A1', '', '']], 'Row 2, Cost price: Please enter an amount.'],
    [[['A', 'A1', '', '1.2.3']], 'Row 2, Cost price: That amount has more than one decimal point.'],
    [[['', '', '', ''], ['', 'A1', '', '1']], 'Row 3: enter an Asset Name.'],
    [[['A', 'A1', '', '1', 'x']], 'Row 2: values appear beyond the template columns. Check the headings; the list is unchanged.'],
    [[['', '', '', '']], 'The sheet has no assets. The list is unchanged.'],
  ])('rows %j', (body, refusal) => {
    const imported = tryImport([heads4, ...(body as string[][])]);
    if (refusal === null) expect(typeof imported).toBe('object');
    else expect(imported).toBe(refusal);
  });

  it('stores costs without grouping and leading zeros', () => {
    const imported = tryImport([heads5, ['A', 'A1', '', 'R 1,234.5', '0012.5'], ['B', 'B1', '', '1 000', 'R\u00a00']]);
    expect(imported).toMatchObject({ assets: [{ cost: '1234.5', carryingAmount: '12.5' }, { cost: '1000', carryingAmount: '0' }] });
    expect(tryImport([heads5, ['A', 'A1', '', '1', '-1']])).toBe('Row 2, Carrying amount: An amount cannot be negative.');
  });

  it('replacing keeps checks and comments by code, under the old identity', () => {
    const existing = [
      registerAsset('A1', { ticks: ['floor', 'custom'], comment: 'Seen in bay 4.' }),
      registerAsset('B1', { comment: 'Scrapped?' }),
      registerAsset('C1'),
    ];
    const imported = importAssetRows([heads4, ['Forklift', 'A1', '', '10'], ['Crane', 'a1', '', '20']], 'existenceSample', existing);
    expect(importConfirmation(imported, existing)).toEqual([
      '2 assets will replace the 3 assets on this list.',
      '1 matching codes will keep their checks and comments. Codes match exactly, including case and punctuation.',
      '2 existing assets will leave this list. 1 of them have checks or comments. Export this list first if you need a copy.',
      'Cancel leaves your existing work intact.',
    ]);
    const { assets, status } = replaceAssets('existenceSample', existing, imported, () => 'asset-new');
    expect(assets).toEqual([
      { carryingAmount: '', id: 'asset-A1', name: 'Forklift', code: 'A1', purchaseDate: '', cost: '10', ticks: ['floor', 'custom'], comment: 'Seen in bay 4.' },
      { carryingAmount: '', id: 'asset-new', name: 'Crane', code: 'a1', purchaseDate: '', cost: '20', ticks: [], comment: '' },
    ]);
    expect(status).toBe('2 assets imported. Matching codes kept their checks and comments.');
  });

  it('checks the existing list before a replacement and keeps the in-use check', () => {
    const bad = [registerAsset('A1'), registerAsset(' A1')];
    expect(tryImport([heads4, ['X', 'X1', '', '1']], 'existenceSample', bad)).toBe(
      'The existing list: duplicate Asset Code “A1”. Each asset needs its own code; the list is unchanged.',
    );
    expect(tryImport([heads4, ['X', 'X1', '', '1'], ['Y', 'X1', '', '1']], 'existenceSample', [registerAsset('A1')])).toBe(
      'The new list: duplicate Asset Code “X1”. Each asset needs its own code; the list is unchanged.',
    );
    const writtenOff: PpeWrittenOffAsset[] = [{ purchaseDate: '', carryingAmount: '0', id: 'asset-old', name: 'Old', code: 'W1', cost: '5', inUse: true, comment: '' }];
    const imported = importAssetRows([heads5, ['Old', 'W1', '', '5', '0'], ['Other', 'W2', '', '5', '']], 'writtenOff', writtenOff);
    expect(importConfirmation(imported, writtenOff)[3]).toBe('1 imported assets have blank or non-zero carrying amounts and will be left out. Blank amounts are unknown.');
    const replaced = replaceAssets('writtenOff', writtenOff, imported);
    expect(replaced.assets).toEqual([{ ...writtenOff[0], name: 'Old' }]);
    expect(replaced.status).toBe('1 assets imported; 1 without explicit zero carrying amounts left out. Matching codes kept their checks and comments.');
    expect(importConfirmation(importAssetRows([heads4, ['X', 'X1', '', '1']], 'existenceSample', []), [])[0]).toBe('1 assets will be imported.');
  });
});

describe('asset workbooks', () => {
  async function sheetBytes(fill: (sheet: ExcelJS.Worksheet) => void): Promise<Uint8Array> {
    const book = new ExcelJS.Workbook();
    fill(book.addWorksheet('List'));
    return new Uint8Array(await book.xlsx.writeBuffer());
  }

  it('reads cells as text, dates as YYYY-MM-DD, and refuses formulas', async () => {
    const bytes = await sheetBytes((s) => {
      s.addRow(heads5);
      s.addRow(['Forklift', 'F1', new Date(Date.UTC(2024, 4, 1)), 1234.5, 0]);
    });
    const rows = await readAssetSheet(bytes);
    expect(rows[1]).toEqual(['Forklift', 'F1', '2024-05-01', '1234.5', '0']);
    expect(importAssetRows(rows, 'writtenOff', []).assets[0]).toMatchObject({ purchaseDate: '2024-05-01', cost: '1234.5', carryingAmount: '0' });
    const withFormula = await sheetBytes((s) => {
      s.addRow(heads4);
      s.addRow(['Crane', 'C1', '', { formula: '1+1', result: 2 }]);
    });
    await expect(readAssetSheet(withFormula)).rejects.toThrow('Cell D2: paste the displayed value instead of a formula or error.');
    await expect(readAssetSheet(new Uint8Array([1, 2, 3]))).rejects.toThrow('The list could not be read or written. Your work is unchanged.');
  });

  it('writes the template with its sheets, widths and money columns', async () => {
    const book = new ExcelJS.Workbook();
    await book.xlsx.load((await assetTemplateBytes()).slice().buffer as ArrayBuffer);
    const [assets, readMe] = book.worksheets;
    expect([assets!.name, readMe!.name]).toEqual(['Assets', 'Read me']);
    expect(assets!.getRow(1).values).toEqual([undefined, ...heads5]);
    expect(assets!.columns.map((c) => c.width)).toEqual([32, 20, 20, 24, 24]);
    expect(assets!.getColumn(4).numFmt).toBe('"R "#,##0.00;"R "(#,##0.00);"R "0.00');
    expect(assets!.views[0]).toMatchObject({ state: 'frozen', ySplit: 1 });
    expect(readMe!.getColumn(1).width).toBe(110);
    expect(readMe!.getColumn(1).values.slice(1)).toEqual([...templateReadMe]);
    // The template reads back as an empty list.
    expect(tryImport(await readAssetSheet(await assetTemplateBytes()))).toBe('The sheet has no assets. The list is unchanged.');
  });

  it('cuts a 300-character comment into 256 and 44', () => {
    const parts = commentParts('x'.repeat(300));
    expect(parts.map((p) => [p.text.length, p.lines])).toEqual([[256, 8], [44, 2]]);
    expect(commentParts('one\ntwo')).toEqual([{ text: 'one\ntwo', lines: 2 }]);
    expect(commentParts('')).toEqual([{ text: '', lines: 1 }]);
  });

  it('exports a list: header rows, checks, exact amounts and continued comments', async () => {
    const assets = [
      registerAsset('=A1', { ticks: ['floor', 'tagged'], cost: '1234.5', carryingAmount: '12345678901234.56', comment: 'y'.repeat(300) }),
    ];
    const book = new ExcelJS.Workbook();
    await book.xlsx.load((await assetListBytes('existenceSample', assets, { clientName: 'Acme', yearEnd: '2025-02-28', paperReference: '305' })).slice().buffer as ArrayBuffer);
    const sheet = book.getWorksheet('Asset list')!;
    expect(sheet.getCell('A1').value).toBe('Existence — register to floor');
    expect(sheet.getRow(2).values).toEqual([undefined, 'Acme', 'Year ended', '2025-02-28', 'Working paper', '305']);
    expect(sheet.getRow(5).values).toEqual([undefined, ...heads5, 'Seen on the floor', 'Entity is the owner', 'Condition noted', 'Other ticks', 'Comment']);
    expect(sheet.columns.map((c) => c.width)).toEqual([32, 18, 18, 24, 24, 18, 18, 18, 18, 48]);
    const row = sheet.getRow(6);
    expect(row.getCell(2).value).toBe("=A1");
    expect(row.getCell(4).value).toBe(1234.5);
    expect(row.getCell(5).value).toBe('12345678901234.56');
    expect(row.getCell(5).note).toBe('Stored as exact text to preserve cents. Numeric spreadsheet sums exclude this cell.');
    expect([row.getCell(6).value, row.getCell(7).value, row.getCell(9).value]).toEqual(['Ticked', 'Not marked', 'tagged']);
    expect(String(row.getCell(10).value)).toHaveLength(256);
    expect(row.height).toBe(172);
    const more = sheet.getRow(7);
    expect([more.getCell(1).value, more.getCell(3).value, String(more.getCell(10).value).length, more.height]).toEqual([
      'Asset =A1', 'Comment continued\n2 of 2', 44, 52,
    ]);
    const empty = new ExcelJS.Workbook();
    await empty.xlsx.load((await assetListBytes('writtenOff', [], { clientName: 'Acme', yearEnd: '2025-02-28', paperReference: '305' })).slice().buffer as ArrayBuffer);
    expect(empty.worksheets[0]!.getCell('A6').value).toBe('No assets on this list.');
    expect(empty.worksheets[0]!.getRow(5).values).toEqual([undefined, ...heads5, 'Still in use', 'Comment']);
  });
});

describe('placing a sample by its PPE plan', () => {
  const accounts = [
    { accountCode: '1100/AD', accountName: 'Plant accumulated depreciation', netMovement: '-500', role: 'accumulated-depreciation' },
    { accountCode: '1100', accountName: 'Plant at cost', netMovement: '900', role: 'cost' },
  ];
  const paper = emptyPaper({
    debits: [line('d1', { account: '1100' }), line('d2', { account: '1100-ad' })],
    credits: [line('c1', { account: '1100AD' }), line('c2', { account: '1100' })],
    ppe: { ...freshPpeWork(), ldgCarryingAmount: '10', depreciationLines: [line('old')] },
  });

  it('includes accumulated depreciation by moving its lines, debits first', () => {
    const placed = placeByPpePlan(paper, { treatment: 'include-accumulated-depreciation', accounts });
    expect(placed.debits.map((l) => l.id)).toEqual(['d1']);
    expect(placed.credits.map((l) => l.id)).toEqual(['c2']);
    expect(placed.ppe).toMatchObject({ populationTreatment: 'include-accumulated-depreciation', excludedAccounts: [], ldgCarryingAmount: '10' });
    expect(placed.ppe!.depreciationLines.map((l) => l.id)).toEqual(['d2', 'c1']);
  });

  it('excludes accumulated depreciation by listing its accounts', () => {
    const placed = placeByPpePlan(paper, { treatment: 'exclude-accumulated-depreciation', accounts });
    expect(placed.debits).toHaveLength(2);
    expect(placed.ppe).toMatchObject({
      excludedAccounts: [{ accountCode: '1100/AD', accountName: 'Plant accumulated depreciation', netMovement: '-500' }],
      depreciationLines: [],
    });
  });
});
