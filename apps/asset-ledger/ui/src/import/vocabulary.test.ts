import { describe, expect, it } from 'vitest';
import { cellText, fieldHeading, fieldTexts, findFieldValue, importFieldAliases, importFields, isTotalRow, looksLikeTotal, mapImportHeaders, matchAssetClass, normaliseHeader, normaliseRowText, rowTotalKind } from './vocabulary';

describe('class names', () => {
  it.each([
    ['Motor Vehicles', { kind: 'match', className: 'Motor vehicles', alias: 'Motor vehicles' }],
    ['VEHICLES', { kind: 'match', className: 'Motor vehicles', alias: 'vehicles' }],
    ['voertuie', { kind: 'match', className: 'Motor vehicles', alias: 'voertuie' }],
    ['Vehicle', { kind: 'match', className: 'Motor vehicles', alias: 'vehicle' }],
    ['Equipment', { kind: 'never' }],
    ['Plant', { kind: 'never' }],
    ['Fittings', { kind: 'never' }],
    ['Plant and machinery', { kind: 'match', className: 'Machinery', alias: 'machinery' }],
    ['Computer desk', { kind: 'ambiguous', candidates: ['Computer', 'Furniture & fittings'] }],
    ['Hilux table top', { kind: 'match', className: 'Motor vehicles', alias: 'Hilux table top', evidence: 'make_model' }],
    ['Isuzu', { kind: 'match', className: 'Motor vehicles', alias: 'Isuzu', evidence: 'make_model' }],
    ['Kia', { kind: 'nothing' }],
    ['Toyota Hilux', { kind: 'match', className: 'Motor vehicles', alias: 'toyota' }],
    ['Irrigation & water infrastructu', { kind: 'match', className: 'Irrigation & water infrastructure', alias: 'irrigation' }],
    ['', { kind: 'nothing' }],
  ])('%s', (text, expected) => {
    expect(matchAssetClass(text)).toEqual(expected);
  });
});

describe('totals', () => {
  it.each(['TOTAL ASSETS', 'Totaal', 'Deferred tax movement', 'Reconciliation', 'Depreciation', 'Test'])(
    '%s looks like a total',
    (text) => {
      expect(looksLikeTotal(text)).toBe(true);
    },
  );
  it.each(['Toyota Hilux', 'Dell laptop', ''])('%s is no total', (text) => {
    expect(looksLikeTotal(text)).toBe(false);
  });
  it('a vehicle described from the word total, with a code and a date, stays an asset', () => {
    const row = { description: 'Total Toyota Hilux', code: 'FA-12', purchaseDate: '2023-04-01', cost: 350000 };
    expect(isTotalRow(row)).toBe(false);
    expect(isTotalRow({ ...row, code: '', purchaseDate: '' , cost: undefined })).toBe(true);
    expect(isTotalRow({ ...row, description: 'Total assets' })).toBe(true);
  });
  it.each([
    [['', 'Grand Total', '12 500'], 'total'],
    [['Totaalbedrag', '5'], 'total'],
    [['Laptop', '5'], undefined],
    [['', ' '], undefined],
  ])('row cells %j', (cells, kind) => {
    expect(rowTotalKind(cells)).toBe(kind);
  });
});

describe('headings', () => {
  it.each([
    ['Useful_Life (years)', 'useful life'],
    ['useful-life', 'useful life'],
    ['Cost (ex VAT)', 'cost'],
    ['Lease Term (years)', 'lease term'],
  ])('%s reads as %s', (heading, normalised) => {
    expect(normaliseHeader(heading)).toBe(normalised);
  });
  it('claims headings field by field, each once', () => {
    const mapped = mapImportHeaders(['Asset Code', 'Description', 'Cost (ex VAT)', 'Lease Term (years)', 'Useful_Life (years)', 'Notes']);
    expect(mapped).toEqual({
      code: 'Asset Code',
      name: 'Description',
      cost: 'Cost (ex VAT)',
      leaseTermYears: 'Lease Term (years)',
      usefulLife: 'Useful_Life (years)',
    });
  });
  it('reads the decision column of a cleaned workbook under its present heading and its earlier one', () => {
    for (const heading of ['Smart Import Decision', 'Rodiv Ezadevo Decision']) {
      expect(mapImportHeaders(['Asset Code', heading])).toEqual({ code: 'Asset Code', smartRedederDecision: heading });
    }
  });
  it('finds a field value by its heading, skipping the sheet column', () => {
    expect(findFieldValue({ __sheet: 'x', 'Useful_Life (years)': ' 5 ' }, 'usefulLife')).toEqual({ header: 'Useful_Life (years)', text: '5' });
    expect(findFieldValue({ Cost: 1 }, 'usefulLife')).toBeUndefined();
  });
  it.each([
    ['a sheet column and a heading in another spelling', { __sheet: 'Computer', 'USEFUL_LIFE (years)': ' 5 ', Cost: 12.5 }],
    ['two headings for one field, the first blank', { 'Asset Code': '', Code: 'A-1', Description: 'Desk', 'Cost ': ' 100 ' }],
    ['headings no field names', { Colour: 'red', Notes: 'n', '': 'x' }],
    ['a value missing and a number', { 'Purchase Date': undefined, 'Useful Life': 4, 'Lease term (years)': null, 'Take-on Date': '2024-02-29' }],
    ['every field by its first alias', Object.fromEntries(importFields.map((f, i) => [importFieldAliases[f][0], ` v${i} `]))],
  ])('finds in one pass what it finds field by field: %s', (_what, row) => {
    const texts = fieldTexts(row);
    expect(importFields.map((f) => texts[f] ?? '')).toEqual(importFields.map((f) => findFieldValue(row, f)?.text ?? ''));
    expect(Object.keys(texts).sort()).toEqual(importFields.filter((f) => findFieldValue(row, f) !== undefined).sort());
    expect(importFields.map((f) => fieldHeading(row, f))).toEqual(importFields.map((f) => findFieldValue(row, f)?.header));
  });
  it.each([
    ['Desk', 'Desk'],
    [' Desk ', 'Desk'],
    ['Desk\t', 'Desk'],
    ['\u00a0Desk\u00a0', 'Desk'],
    ['Desk\u3000', 'Desk'],
    ['\ufeffDesk', 'Desk'],
    ['Café', 'Café'],
    ['~', '~'],
    ['', ''],
    [' ', ''],
    [4.5, '4.5'],
    [null, ''],
    [undefined, ''],
  ])('reads the cell %j as %j', (value, text) => {
    expect(cellText(value)).toBe(text);
  });
  it('reads each row under its own headings when rows of other headings come between', () => {
    const first = { Code: 'A-1', Description: 'Desk', Cost: '100', 'Useful Life': '5' };
    const rows: Record<string, unknown>[] = [
      first,
      { ...first },
      { Description: 'Desk', Code: 'A-1', 'Useful Life': '5', Cost: '100' },
      { Code: 'A-1', Description: 'Desk', Cost: '100' },
      { Code: 'A-1', Description: 'Desk', Cost: '100', 'Useful Life': '5', Location: 'Durban' },
      { Code: 'A-1', Description: 'Desk', Cost: '100', Colour: '5' },
      { 'Asset Code': 'B-2', Description: 'Chair', Cost: '7', 'Useful Life': '3' },
      first,
    ];
    for (const row of rows) {
      const texts = fieldTexts(row);
      expect(importFields.map((f) => texts[f] ?? '')).toEqual(importFields.map((f) => findFieldValue(row, f)?.text ?? ''));
    }
  });
});

describe('a row text in its plain words', () => {
  // The words as the regular expressions make them, for comparison.
  const byExpressions = (text: string): string =>
    text.replace(/-\s+/g, '').toLowerCase().replace(/&/g, ' and ').replace(/[^a-z0-9]+/g, ' ').trim().replace(/ +/g, ' ');
  it.each([
    [''],
    ['   '],
    ['Total'],
    ['  GRAND   Total  '],
    ['Sub- total'],
    ['Sub-\ttotal'],
    ['Sub -  total'],
    ['Sub-total'],
    ['--  x'],
    ['a-  -  b'],
    ['end- '],
    ['-'],
    ['Furniture & fittings'],
    ['R&D'],
    ['&'],
    ['& &'],
    ['Total (R 1,234.56)'],
    ['Asset #12/3: Dell, 15"'],
    ['Total\r\nassets'],
    ['Café & Bar'],
    ['Totale bates – 2024'],
    ['ÄÖÜ total'],
    ['no\u00a0break- \u00a0space'],
  ])('%j', (text) => {
    expect(normaliseRowText(text)).toBe(byExpressions(text.trim()));
  });
});

describe('every total phrase is still found', () => {
  it.each([
    'totale bates', 'totale bate', 'total bates', 'total assets', 'total asset', 'totals', 'total', 'subtotals', 'subtotal', 'grand total',
    'totaal', 'subtotaal', 'totale', 'control account', 'control total', 'tax control', 'tax controls', 'tax reconciliation', 'recoupment control',
    'reconciliation difference', 'reconciliation differences', 'ledger control', 'account code control', 'reconciliation', 'rekonsiliasie',
    'register total', 'book total', 'carrying total', 'w and t recoupment', 'wt recoupment', 'def tax movement', 'deferred tax movement',
    'deferred tax', 'mv residual value', 'acc profit loss', 'qrm recalc', 'test', 'depreciation',
    'W & T recoupment', 'Sub- total', 'Grand totals 2024', 'Control accounts: March', 'Reconciliations', 'Ledger controls', 'Account code controls',
    'Def tax (see note)', 'MV residual value x', 'QRM recalc 2', 'Carrying totals', 'Branch 4 register total', 'Plant book total R', 'Vehicles tax reconciliation',
  ])('%j', (text) => {
    expect(looksLikeTotal(text)).toBe(true);
  });
});
