import { describe, expect, it } from 'vitest';
import {
  addMonths,
  applyCompletionDecisions,
  completionDecisionText,
  completionEvidenceLine,
  completionPass,
  convertResidualPercent,
  residualPercentColumn,
  residualMissingCostWarning,
  type CompletionEvidence,
  type CompletionMode,
} from './completion';
import type { ChargeBand, SheetMapping } from './headers';
import type { ScanRow, ScanValues } from './scan';

const headers = ['Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Rate', 'Residual', '2023-03-01', '2024-02-29'];
const column = (h: string): number => headers.indexOf(h);

function mapping(sheetName: string, extra: Partial<SheetMapping> = {}, band?: ChargeBand): SheetMapping {
  return {
    sheetName,
    headerRow: 1,
    headerValues: headers,
    columns: { description: 0, purchaseDate: 1, cost: 2, accumulatedDepreciation: 3, carryingAmount: 4, residualValue: 6 },
    confidence: 'high',
    warnings: [],
    depreciationTermUnit: 'years',
    periodColumnMeta: { hasMultiYearPeriodHeaders: false },
    ...extra,
    ...(band ? { periodicDepreciationChargeBand: band } : {}),
  };
}

const band: ChargeBand = {
  columnIndices: [column('2023-03-01'), column('2024-02-29')],
  sourceHeaders: ['2023-03-01', '2024-02-29'],
  sourcePeriodStart: '2023-03-01',
  sourcePeriodEnd: '2024-02-29',
  companionHeaderRow: 3,
  sourceLabel: 'Depreciation Charge',
};

function row(n: number, className: string, values: ScanValues, cells: Record<string, string> = {}, sheet = 'Vehicles'): ScanRow {
  const rawRow: Record<string, string> = {};
  for (const h of headers) rawRow[h] = '';
  if (values.cost !== undefined) rawRow.Cost = String(values.cost);
  if (values.accDepreciationAtTakeOn !== undefined) rawRow['Acc dep'] = String(values.accDepreciationAtTakeOn);
  Object.assign(rawRow, cells);
  return {
    id: `${sheet}_${n}`,
    sourceWorkbook: 'client.xlsx',
    sourceSheet: sheet,
    sourceRow: n,
    rawRow,
    rowType: 'asset',
    values,
    assetDescription: values.description ?? '',
    detectedClass: className,
    suggestedClass: className,
    detectionSource: 'sheet_name',
    confidence: 'high',
    status: 'ready',
    needsReview: false,
    reviewReason: '',
    mappingWarnings: [],
  };
}

const evidenceOf = (r: ScanRow) => r.depreciationCompletionEvidence && [r.depreciationCompletionEvidence.outcome, r.depreciationCompletionEvidence.mode];

describe('completion evidence', () => {
  it.each([
    ['accumulated depreciation equal to cost: complete automatically', 'Motor vehicles', 250_000, ['automatic', 'accumulated_depreciation_equals_cost'], true],
    ['one rand less: no evidence', 'Motor vehicles', 249_999, undefined, undefined],
    ['land: never', 'Land', 250_000, undefined, undefined],
  ])('%s', (_, className, acc, evidence, marker) => {
    const [r] = completionPass([row(2, className, { cost: 250_000, accDepreciationAtTakeOn: acc })], [mapping('Vehicles')]);
    expect(evidenceOf(r!)).toEqual(evidence);
    expect(r!.values.depreciationCompleteAtTakeOn).toBe(marker);
  });

  it('a zero rate cell proves completion from the rate column', () => {
    const [r] = completionPass([row(2, 'Motor vehicles', { cost: 1000, accDepreciationAtTakeOn: 200 }, { Rate: '0.00%' })], [mapping('Vehicles', { columns: { ...mapping('V').columns, depreciationRate: 5 } })]);
    expect(r!.depreciationCompletionEvidence).toMatchObject({ outcome: 'automatic', mode: 'explicit_zero_rate', sourceHeader: 'Rate', sourceValue: '0.00%' });
  });

  it.each([
    ['0, blank and 0.00 with book value left suggest', ['0', '', '0.00'], ['suggested', 'zero_periodic_depreciation_charges'], '0, blank, 0.00'],
    ['one non-zero charge does not', ['0', '150', '0.00'], undefined, undefined],
  ])('charge band: %s', (_, cells, evidence, value) => {
    const headerCols = ['2023-03-01', 'Rate', '2024-02-29'];
    const wide: ChargeBand = { ...band, columnIndices: headerCols.map(column) };
    const r = row(2, 'Motor vehicles', { cost: 1000, accDepreciationAtTakeOn: 200, carryingAmount: 800 }, Object.fromEntries(headerCols.map((h, i) => [h, cells[i]!])));
    const [out] = completionPass([r], [mapping('Vehicles', {}, wide)]);
    expect(evidenceOf(out!)).toEqual(evidence);
    if (value !== undefined) expect(out!.depreciationCompletionEvidence).toMatchObject({ sourceHeader: 'Depreciation Charge', sourceValue: value, sourcePeriodStart: '2023-03-01', sourcePeriodEnd: '2024-02-29' });
    expect(out!.values.depreciationCompleteAtTakeOn).toBeUndefined();
  });

  it('a nominal life ending before the shared source period start suggests', () => {
    const rated = { columns: { ...mapping('V').columns, depreciationRate: 5 } };
    const charged = { '2023-03-01': '100', '2024-02-29': '100' };
    const rows = [
      row(2, 'Computer', { cost: 9000, accDepreciationAtTakeOn: 3000, purchaseDate: '2019-06-30' }, { Rate: '33.33%', ...charged }, 'Computers'),
      row(3, 'Computer', { cost: 9000, accDepreciationAtTakeOn: 3000, purchaseDate: '2022-06-30' }, { Rate: '33.33%', ...charged }, 'Computers'),
      row(2, 'Motor vehicles', { cost: 5000, accDepreciationAtTakeOn: 100 }, charged, 'Vehicles'),
    ];
    const out = completionPass(rows, [mapping('Computers', rated, band), mapping('Vehicles', {}, band)]);
    expect(out[0]!.depreciationCompletionEvidence).toEqual({
      outcome: 'suggested',
      mode: 'nominal_life_before_shared_source_period',
      sourceSheet: 'Computers',
      sourceRow: 2,
      sourceHeader: 'Rate',
      sourceValue: '33.33%',
      sourcePeriodStart: '2023-03-01',
      nominalLifeEndDate: '2022-06-30',
    });
    expect(out[1]!.depreciationCompletionEvidence).toBeUndefined();
    // With one sheet carrying a band there is no shared period.
    expect(completionPass(rows.slice(0, 1), [mapping('Computers', rated, band)])[0]!.depreciationCompletionEvidence).toBeUndefined();
  });

  it('a decision accepts only suggested evidence; a recomputation keeps the source marker and drops old automatic results', () => {
    const cells = { '2023-03-01': '0', '2024-02-29': '' };
    const rows = completionPass(
      [row(2, 'Motor vehicles', { cost: 1000, accDepreciationAtTakeOn: 200 }, cells), row(3, 'Motor vehicles', { cost: 1000, accDepreciationAtTakeOn: 1000 })],
      [mapping('Vehicles', {}, band)],
    );
    const decided = applyCompletionDecisions(rows, [
      { rowId: 'Vehicles_2', action: 'mark_depreciation_complete' },
      { rowId: 'Vehicles_3', action: 'mark_depreciation_complete' },
    ]);
    expect(decided.map(evidenceOf)).toEqual([
      ['accepted', 'zero_periodic_depreciation_charges'],
      ['automatic', 'accumulated_depreciation_equals_cost'],
    ]);
    expect(decided[0]!.values.depreciationCompleteAtTakeOn).toBe(true);
    const changed = { ...decided[1]!, values: { ...decided[1]!.values, accDepreciationAtTakeOn: 400 } };
    const again = completionPass([decided[0]!, changed, row(4, 'Motor vehicles', { cost: 10, depreciationCompleteAtTakeOn: true })], [mapping('Vehicles')]);
    expect(again.map(evidenceOf)).toEqual([['accepted', 'zero_periodic_depreciation_charges'], undefined, ['accepted', 'existing_marker']]);
    expect(again[1]!.values.depreciationCompleteAtTakeOn).toBeUndefined();
  });

  it('an overshoot of half a cent is clamped; a cent is not', () => {
    const run = (acc: number) => evidenceOf(completionPass([row(2, 'Computer', { cost: 100.01, accDepreciationAtTakeOn: acc })], [mapping('Vehicles')])[0]!);
    expect(run(100.015)).toEqual(['automatic', 'accumulated_depreciation_overshoot_clamped']);
    expect(run(100.02)).toBeUndefined();
  });

  it('adds months on the same day, cut to the month end', () => {
    expect([addMonths('2020-01-31', 1), addMonths('2019-06-30', 36), addMonths('2023-11-15', 3)]).toEqual(['2020-02-29', '2022-06-30', '2024-02-15']);
  });
});

describe('completion texts', () => {
  const e = (mode: CompletionMode, extra: Partial<CompletionEvidence> = {}): CompletionEvidence => ({
    outcome: 'automatic',
    mode,
    sourceSheet: 'Vehicles',
    sourceRow: 7,
    sourceHeader: 'Acc dep',
    sourceValue: '1000',
    ...extra,
  });
  it.each([
    ['explicit_zero_rate', true, 'Marked depreciation complete at take-on from explicit source depreciation rate 0.'],
    ['accumulated_depreciation_equals_cost', true, 'Marked depreciation complete at take-on because accumulated depreciation equals cost.'],
    ['accumulated_depreciation_overshoot_clamped', true, 'Marked depreciation complete at take-on because accumulated depreciation was adopted at cost within shared tolerance (R0.005).'],
    [
      'accumulated_depreciation_overshoot_clamped',
      false,
      'Marked depreciation complete at take-on from an accumulated-depreciation overshoot within shared tolerance (R0.005); no value was adopted because the row was not exported.',
    ],
    ['zero_periodic_depreciation_charges', true, 'Marked depreciation complete at take-on after accountant acceptance of source-register completion evidence.'],
    ['nominal_life_before_shared_source_period', false, 'Marked depreciation complete at take-on after accountant acceptance of source-register completion evidence.'],
    ['existing_marker', true, 'Retained the source declaration that depreciation was complete at take-on.'],
  ] as const)('%s (exported %s)', (mode, exported, text) => {
    expect(completionDecisionText(e(mode), exported)).toBe(text);
  });

  it.each([
    [e('accumulated_depreciation_equals_cost'), true, 'Source row 7; Acc dep: 1000; Recorded in the exported clean template.'],
    [
      e('nominal_life_before_shared_source_period', { sourceHeader: 'Rate', sourceValue: '20%', sourcePeriodStart: '2023-03-01', nominalLifeEndDate: '2022-06-30' }),
      false,
      'Source row 7; Rate: 20%; source period 01/03/2023 to unknown; nominal life end 30/06/2022; Staging decision only; the row was not written to a class sheet.',
    ],
  ])('evidence line %#', (evidence, exported, line) => {
    expect(completionEvidenceLine(evidence, exported)).toBe(line);
  });
});

describe('residual percentages', () => {
  const sheetRows = (values: string[]) => values.map((v, i) => row(i + 2, 'Computer', { cost: 1000 }, { Residual: v }));
  it.each([
    [['0.3', '0.25', '0'], true],
    [['0.3', '0.25', '0', '350'], false],
    [['10%', '0'], true],
    [['100', '0'], false],
  ])('%j percent-like: %s', (values, percentLike) => {
    expect(residualPercentColumn(sheetRows(values), mapping('Vehicles')).percentLike).toBe(percentLike);
  });

  it('converting 30 % keeps the residual and warns on a row without cost; a row with cost gets rands', () => {
    const rows = [row(2, 'Computer', { residualValue: 30 }, { Residual: '30%' }), row(3, 'Computer', { cost: 12_345.67 }, { Residual: '30%' })];
    const out = convertResidualPercent(rows, mapping('Vehicles'), { sheetName: 'Vehicles', treatment: 'convert_percent_to_rands', columnIndex: null });
    expect(out[0]!.values.residualValue).toBe(30);
    expect(out[0]!.mappingWarnings).toEqual([residualMissingCostWarning]);
    expect(out[0]!.status).toBe('needs_review');
    expect(out[1]!.values.residualValue).toBe(3703.7);
    expect(out[1]!.status).toBe('ready');
  });
});
