import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { sideModelFixture, singleWorkbookSheets } from './fixture';
import type { SideModel } from './sideModel';
import { buildPairedWorkbook, buildSelectionWorkbook, checkSideModel, legacyProofRows, magnitudeNote, signedNote, signedSourceRows, workbookBytes } from './workbook';

async function reread(workbook: ExcelJS.Workbook): Promise<ExcelJS.Workbook> {
  const back = new ExcelJS.Workbook();
  await back.xlsx.load((await workbookBytes(workbook)).buffer as ArrayBuffer);
  return back;
}

function withOverall(model: SideModel, selectedItems: number, selectedAmount = model.populationSummary[0].selectedAmount): SideModel {
  return { ...model, populationSummary: [{ ...model.populationSummary[0], selectedItems, selectedAmount }] };
}

describe('the build checks', () => {
  const tenItems = (() => {
    const m = sideModelFixture();
    const items = Array.from({ length: 9 }, (_, i) => ({ ...m.selectedItems[1], selectionOrder: i + 1, amount: '1.00' }));
    return withOverall({ ...m, selectedItems: items }, 10, '9.00');
  })();
  it.each([
    ['10 summary items against 9 rows', tenItems, 'Selected item reconciliation failed: summary 10, rows 9.'],
    ['a selected amount off by a cent', withOverall(sideModelFixture(), 2, '1534.58'), 'Selected amount reconciliation failed: summary 1534.58, rows 1534.57.'],
    ['two overall rows', (() => { const m = sideModelFixture(); return { ...m, populationSummary: [m.populationSummary[0], m.populationSummary[0]] }; })(), 'Population summary must contain exactly one overall row.'],
    ['a fractional sample size', (() => { const m = sideModelFixture(); return { ...m, selectionMemo: { ...m.selectionMemo, requestedSampleSize: 1.5 } }; })(), 'Requested representative residual sample size must be a non-negative integer.'],
    [
      'stratified counts that do not add up',
      (() => {
        const m = sideModelFixture();
        return { ...m, selectionMemo: { ...m.selectionMemo, method: 'stratified', requestedSampleSize: 5, stratifiedResidualRequestedCounts: [{ stratumId: 's1', name: 'High', requested: 3 }] } };
      })(),
      'Stratified residual requested counts do not reconcile: 3 strata, 5 aggregate.',
    ],
    [
      'stratified counts under another method',
      (() => {
        const m = sideModelFixture();
        return { ...m, selectionMemo: { ...m.selectionMemo, stratifiedResidualRequestedCounts: [{ stratumId: 's1', name: 'High', requested: 2 }] } };
      })(),
      'Stratified residual requested counts are only valid for a stratified selection method.',
    ],
    ['a year end that is no date', (() => { const m = sideModelFixture(); return { ...m, plainSummary: { ...m.plainSummary, financialYearEnd: '2025-02-29' } }; })(), 'Financial year end is not a valid date: 2025-02-29'],
  ])('stop %s', (_, model, message) => {
    expect(() => checkSideModel(model)).toThrow(message);
  });
});

describe('the single workbook', () => {
  it('lays out its sheets, cells and print set-up', async () => {
    const book = await reread(buildSelectionWorkbook(sideModelFixture()));
    expect(book.worksheets.map((s) => s.name)).toEqual(singleWorkbookSheets);
    const items = book.getWorksheet('Selected Items')!;
    expect(items.getCell('A4').value).toBe('Sample reference');
    expect(items.getCell('A5').value).toBe('R7-001');
    expect(items.getCell('D5').value).toBe('\'=HYPERLINK("x")');
    expect(items.getCell('F6').value).toBe(334.57);
    expect(items.getCell('M5').value).toBeNull();
    expect(items.getRow(4).cellCount).toBe(31);
    const lines = book.getWorksheet('Underlying Lines')!;
    expect(lines.getCell('D6').value).toBe('-300.000');
    expect(lines.getCell('D5').value).toBe(-1200);
    const memo = book.getWorksheet('Selection Memo')!;
    const memoPairs = new Map<string, unknown>();
    memo.eachRow((row, n) => {
      if (n > 4) memoPairs.set(String(row.getCell(2).value), row.getCell(3).value);
    });
    expect(memoPairs.get('Run ID')).toBe('R7');
    expect(memoPairs.get('Actual total selected items')).toBe(2);
    expect(memoPairs.get('Monetary-unit sampling')).toBe('Not used');
    let formulas = 0;
    book.eachSheet((sheet) => sheet.eachRow((row) => row.eachCell((cell) => (formulas += cell.formula ? 1 : 0))));
    expect(formulas).toBe(0);
    expect(items.views[0]).toMatchObject({ state: 'frozen', xSplit: 1, ySplit: 4 });
    expect(items.autoFilter).toBeTruthy();
    expect(items.headerFooter.oddFooter).toBe('&CLedvik Sample Planner | Page &P of &N');
    expect(book.getWorksheet('Start Here')!.properties.tabColor).toEqual({ argb: 'FF0F766E' });
    expect(book.creator).toBe('Ledvik Sample Planner');
    expect(book.title).toBe('Revenue selection — Audit selection working paper');
  });
});

describe('the paired workbook', () => {
  const credit = () => {
    const m = sideModelFixture();
    return { ...m, selectionMemo: { ...m.selectionMemo, runId: 'R8' } };
  };

  it('puts the overview first, then each side, then the shared sheets', async () => {
    const book = await reread(
      buildPairedWorkbook({
        pairId: 'PAIR-1',
        sides: [
          { side: 'Debits', model: sideModelFixture() },
          { side: 'Credits', model: credit() },
        ],
        skipped: [],
      }),
    );
    const side = (p: string) => ['Selection Memo', 'Population Summary', 'Selected Items', 'Underlying Lines', 'Risk Rules and Matches'].map((n) => `${p} — ${n}`);
    expect(book.worksheets.map((s) => s.name)).toEqual([
      'Start Here',
      'Population Completeness',
      'Paired Run Overview',
      ...side('DR'),
      ...side('CR'),
      'Mapping and Import Issues',
      'Exclusions and Blocked Rows',
      'Selection Run Audit Trail',
    ]);
    expect(book.subject).toBe('Paired audit sample PAIR-1');
    const completeness = book.getWorksheet('Population Completeness')!;
    // The two sides' population figures for the same account are added.
    expect(completeness.getCell('L5').value).toBe(-10000);
  });

  it.each([
    ['legacyAlignmentPopulation', { v: 2 }, 'Paired legacy source evidence disagrees.'],
    ['signedSourcePopulation', { v: 2 }, 'Paired signed source evidence disagrees.'],
    ['signedSourcePopulation', undefined, 'Paired signed source evidence disagrees.'],
  ])('refuses sides whose %s differs (%j on the credit side)', (member, other, message) => {
    const debit = { ...sideModelFixture(), [member]: { v: 1 } };
    const sides = [
      { side: 'Debits' as const, model: debit },
      { side: 'Credits' as const, model: { ...credit(), [member]: other } },
    ];
    expect(() => buildPairedWorkbook({ pairId: 'P', sides, skipped: [] })).toThrow(message);
  });

  it('refuses no side at all', () => {
    expect(() => buildPairedWorkbook({ pairId: 'P', sides: [], skipped: [] })).toThrow('A paired export needs at least one finalised side.');
  });
});

describe('the source-proof checks', () => {
  const posting = (row: number, extra: Record<string, unknown> = {}) => ({
    row, date: '2024-06-30', reference: 'R', description: 'D', debit: '1.00', credit: null, displayedRunning: '1.00', unchangedRunningContinuity: false, ...extra,
  });
  const legacy = (blockExtra: Record<string, unknown> = {}, postings = [posting(4)], version = 1) => ({
    version: 1,
    proof: { version, blocks: [{ openingRow: 3, closingRow: 6, accountCode: '4000', accountName: 'Sales', displayedRunningOrientation: 1, postings, ...blockExtra }] },
  });
  it.each([
    ['a proof of version 2', legacy({}, [posting(4)], 2), 'Unsupported legacy source proof.'],
    ['an orientation of 0', legacy({ displayedRunningOrientation: 0 }), 'Legacy source proof lost its running orientation.'],
    ['a posting on the closing row', legacy({}, [posting(6)]), 'Legacy source row is outside its account boundaries.'],
    ['a posting row twice', legacy({}, [posting(4), posting(4)]), 'Legacy source proof repeats a physical row.'],
    ['a description over a cell', legacy({}, [posting(4, { description: 'x'.repeat(32768) })]), 'Legacy readable evidence exceeds the Excel cell budget.'],
  ])('stop a legacy proof with %s', (_, population, message) => {
    expect(() => legacyProofRows(population)).toThrow(message);
  });

  it('cuts the legacy JSON into cells of at most 30000 characters', () => {
    const rows = legacyProofRows(legacy({}, [posting(4, { description: 'é'.repeat(12000) })]));
    expect(rows.slice(1).map((r) => r.length).every((n) => n <= 30000)).toBe(true);
    expect(rows.length).toBe(4);
    expect(JSON.parse(rows.slice(1).join('')).proof.blocks[0].postings[0].description).toBe('é'.repeat(12000));
  });

  it.each([
    ['a signed basis', { convention: 'debitPositiveCreditNegative' }, signedNote],
    ['a magnitude and D/C basis', { convention: { magnitudeDebitCreditIndicator: { indicator: { column: 4, header: 'D/C' } } } }, magnitudeNote],
  ])('notes %s on the signed-source sheet', (_, basis, note) => {
    expect(signedSourceRows({ signedAmountBasis: basis, occurrences: [], sourcePath: 'gl.csv' })[3]).toBe(note);
  });

  it('stops a signed occurrence over a cell', () => {
    expect(() => signedSourceRows({ signedAmountBasis: {}, occurrences: [{ text: 'x'.repeat(32767) }], sourcePath: 'gl.csv' })).toThrow(
      'Signed source evidence exceeds the Excel cell budget.',
    );
  });
});
