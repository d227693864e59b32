import { describe, expect, it } from 'vitest';
import { context, gateRow } from '../gate.fixtures';
import { classRequiredError, customClassesOf, prepareRows, type PrepareOptions } from './prepare';
import type { GateRow } from '../gate';
import type { SheetMapping } from '../headers';
import { sheetCells } from './prepare';

const base = (over: Partial<PrepareOptions> = {}): PrepareOptions => ({ context: context(), confirmedTakeOnDate: '2024-02-29', ...over });
const asset = (id: string, values: GateRow['values'], over: Partial<GateRow> = {}) =>
  gateRow(id, over, { description: 'Toyota Hilux', purchaseDate: '2020-01-01', usefulLife: 5, residualValue: 0, ...values });

describe('preparing the clean template rows', () => {
  it('writes a row whose accumulated depreciation is 0.004 above cost at cost, with a clamp record', () => {
    const p = prepareRows([asset('r1', { cost: 1000, accDepreciationAtTakeOn: 1000.004 })], base());
    expect(p.blocked).toEqual(new Map());
    expect(p.accepted.map((a) => [a.row.values.accDepreciationAtTakeOn, a.row.values.carryingAmount])).toEqual([[1000, 0]]);
    expect(p.clampRecords).toEqual([
      { rowId: 'r1', sourceSheet: 'Vehicles', sourceRow: 2, sourceValue: 1000.004, adoptedValue: 1000, reason: 'within shared tolerance' },
    ]);
  });

  it('notes the chosen basis and derives the carrying value from it', () => {
    const p = prepareRows([asset('r1', { cost: 1000, accDepreciationAtTakeOn: 400, carryingAmount: 650 })], base({
      financialBasisDecisions: [{ issueId: 'fin-1', rowIds: ['r1'], basis: 'cost_and_acc_dep' }],
    }));
    expect(p.financialDerivationNotes).toEqual([
      'r1: Selected basis: cost (R1000.00) and accumulated depreciation (R400.00); derived carrying value R600.00 (source carrying was R650.00).',
    ]);
    expect(p.accepted[0]!.staged.parsed.takeOnCarryingAmount).toBe(600);
  });

  it.each([
    ['an immaterial negative carrying amount is set to R0.00', { cost: 1000, accDepreciationAtTakeOn: 1000, carryingAmount: -0.5 }, ['r1: Normalised immaterial negative carrying amount R-0.50 to R0.00 (within tolerance R5.00).'], 0],
    ['a missing carrying amount is derived', { cost: 1000, accDepreciationAtTakeOn: 250.255 }, ['r1: Derived carrying amount as cost minus accumulated depreciation.'], 749.74],
    ['a carrying amount within the rounding tolerance is normalised', { cost: 100, accDepreciationAtTakeOn: 40, carryingAmount: 60.5 }, ['r1: Normalised carrying amount within rounding tolerance of R1.00 (difference was R0.50).'], 60],
    ['a material difference is left', { cost: 100, accDepreciationAtTakeOn: 40, carryingAmount: 70 }, [], 70],
  ])('%s', (_name, values, notes, carrying) => {
    const p = prepareRows([asset('r1', values)], base());
    expect(p.financialDerivationNotes).toEqual(notes);
    expect(p.rows[0]!.values.carryingAmount).toBe(carrying);
  });

  it('folds a custom class that differs from a standard class only in case and punctuation into it', () => {
    const rows = [asset('r1', { cost: 100, accDepreciationAtTakeOn: 0 }, { sourceClassLabel: 'MV', suggestedClass: undefined, status: 'unclassified' })];
    const p = prepareRows(rows, base({ sourceClassDecisions: [{ sourceSheet: 'Vehicles', sourceClassLabel: 'MV', action: 'create_custom', customClassName: ' MOTOR-VEHICLES ' }] }));
    expect(p.customClasses).toEqual([]);
    expect(p.accepted.map((a) => a.className)).toEqual(['Motor vehicles']);
  });

  it('names custom classes by their first written form', () => {
    const { customClasses, classFor } = customClassesOf(['Art works', 'ART-WORKS', 'Solar Panels']);
    expect(customClasses).toEqual(['Art works', 'Solar Panels']);
    expect(classFor('art works!')).toBe('Art works');
  });

  it('blocks a class-less row with the class message', () => {
    const p = prepareRows([asset('r1', { cost: 100 }, { suggestedClass: undefined, detectedClass: undefined })], base());
    expect(p.blocked.get('r1')).toEqual([{ field: 'assetClass', message: classRequiredError }]);
    expect(p.accepted).toEqual([]);
  });

  it('reports the validation error of a row still awaiting review but does not write it', () => {
    const rows = [asset('r1', { cost: 100, usefulLife: -3 }, { reviewedForExport: false })];
    const p = prepareRows(rows, base({ context: context({ requireReviewedForExport: true }) }));
    expect(p.gate.get('r1')!.gateCode).toBe('review_required');
    expect(p.accepted).toEqual([]);
    expect(p.blocked.get('r1')?.length).toBeGreaterThan(0);
  });

  it('excludes the rows of an excluded source class', () => {
    const rows = [asset('r1', { cost: 100 }, { sourceClassLabel: 'TOOLS' })];
    const p = prepareRows(rows, base({ sourceClassDecisions: [{ sourceSheet: 'Vehicles', sourceClassLabel: 'TOOLS', action: 'exclude_rows' }] }));
    expect(p.rows[0]!.excludedReason).toBe('Source class "TOOLS" excluded by class decision.');
    expect(p.accepted).toEqual([]);
  });

  it('works out completion evidence again with the mappings, so a fully depreciated row is written as complete', () => {
    const mapping: SheetMapping = {
      sheetName: 'Vehicles', headerRow: 1, headerValues: ['Description', 'Cost', 'Acc dep'], columns: { description: 0, cost: 1, accumulatedDepreciation: 2 },
      confidence: 'high', warnings: [], depreciationTermUnit: 'years', periodColumnMeta: { hasMultiYearPeriodHeaders: false },
    };
    const rows = [asset('r1', { cost: 250_000, accDepreciationAtTakeOn: 250_000 }, { rawRow: { Description: 'Toyota Hilux', Cost: '250000', 'Acc dep': '250000' } })];
    const complete = prepareRows(rows, base({ sheetMappings: [mapping] }));
    expect(sheetCells(complete.accepted[0]!.row)[15]).toBe('TRUE');
    expect(complete.accepted[0]!.staged.parsed.depreciationCompleteAtTakeOn).toBe(true);
    expect(sheetCells(prepareRows(rows, base()).accepted[0]!.row)[15]).toBe('');
  });

  it('turns a residual percentage into rands of cost on a sheet the user chose', () => {
    const mapping: SheetMapping = {
      sheetName: 'Vehicles', headerRow: 1, headerValues: ['Description', 'Cost', 'Residual'], columns: { description: 0, cost: 1, residualValue: 2 },
      confidence: 'high', warnings: [], depreciationTermUnit: 'years', periodColumnMeta: { hasMultiYearPeriodHeaders: false },
    };
    const rows = [asset('r1', { cost: 1000, accDepreciationAtTakeOn: 100, residualValue: 10 }, { rawRow: { Description: 'Toyota Hilux', Cost: '1000', Residual: '10%' } })];
    const p = prepareRows(rows, base({ sheetMappings: [mapping], residualPercentOverrides: [{ sheetName: 'Vehicles', treatment: 'convert_percent_to_rands', columnIndex: null }] }));
    expect(p.accepted[0]!.staged.parsed.residualValue).toBe(100);
  });

  it('reads the balance fields again from the column the user chose, dropping the warnings about them', () => {
    const mapping: SheetMapping = {
      sheetName: 'Vehicles', headerRow: 1, headerValues: ['Description', 'Cost', 'Gross cost', 'Bought'], columns: { description: 0, cost: 1 },
      confidence: 'high', warnings: [], depreciationTermUnit: 'years', periodColumnMeta: { hasMultiYearPeriodHeaders: false },
    };
    const rows = [asset('r1', { cost: 1000, accDepreciationAtTakeOn: 100 }, {
      rawRow: { Description: 'Toyota Hilux', Cost: '1000', 'Gross cost': '1,500.00', Bought: '2019-05-31' },
      status: 'needs_review', needsReview: true, mappingWarnings: ['Cost column looks like a net figure.'], reviewReason: 'Cost column looks like a net figure.',
    })];
    const p = prepareRows(rows, base({
      sheetMappings: [mapping],
      columnOverrides: [
        { sheetName: 'Vehicles', field: 'cost', columnIndex: 2 },
        { sheetName: 'Vehicles', field: 'purchaseDate', columnIndex: 3 },
        { sheetName: 'Vehicles', field: 'description', columnIndex: 3 },
      ],
    }));
    expect([p.rows[0]!.values.cost, p.rows[0]!.values.purchaseDate, p.rows[0]!.values.description]).toEqual([1500, '2019-05-31', 'Toyota Hilux']);
    expect([p.rows[0]!.status, p.rows[0]!.mappingWarnings]).toEqual(['ready', []]);
    expect(p.accepted[0]!.staged.parsed.takeOnCarryingAmount).toBe(1400);
  });

  it.each([
    ['converts the rate column into years with its provenance', 'convert_rate_to_life', '20%', 5, [], 'ready', [5]],
    ['leaves a rate that reads as nothing blank, with the warning, and holds the row', 'convert_rate_to_life', 'n/a', undefined, ['Depreciation rate could not be converted to useful life.'], 'needs_review', []],
    ['leaves the life blank on request (the validator then wants a life)', 'leave_blank', '20%', undefined, [], 'ready', []],
  ] as const)('a sheet treatment %s', (_name, treatment, rate, life, warnings, status, written) => {
    const mapping: SheetMapping = {
      sheetName: 'Vehicles', headerRow: 1, headerValues: ['Description', 'Cost', 'Dep rate'], columns: { description: 0, cost: 1, depreciationRate: 2 },
      confidence: 'high', warnings: [], depreciationTermUnit: 'years', periodColumnMeta: { hasMultiYearPeriodHeaders: false },
    };
    const rows = [asset('r1', { cost: 1000, accDepreciationAtTakeOn: 100, usefulLife: 20 }, { rawRow: { Description: 'Toyota Hilux', Cost: '1000', 'Dep rate': rate } })];
    const p = prepareRows(rows, base({ sheetMappings: [mapping], depreciationTreatments: [{ sheetName: 'Vehicles', treatment, columnIndex: null }] }));
    const row = p.rows[0]!;
    expect([row.values.usefulLife, row.mappingWarnings, row.status]).toEqual([life, warnings, status]);
    expect(row.depreciationProvenance?.convertedUsefulLife).toBe(life);
    expect(p.accepted.map((a) => a.staged.parsed.usefulLife)).toEqual(written);
  });

  it('writes the reviewer\'s decision marker into its column', () => {
    const p = prepareRows([asset('r1', { cost: 100, accDepreciationAtTakeOn: 0, purchaseDate: undefined, smartRedederDecision: 'include_without_purchase_date_pause_depreciation' })], base());
    expect(p.accepted[0]!.staged.parsed.smartRedederDecision).toBe('include_without_purchase_date_pause_depreciation');
    expect(sheetCells(p.accepted[0]!.row)[19]).toBe('include_without_purchase_date_pause_depreciation');
  });
});
