import { describe, expect, it } from 'vitest';
import { takeOnLifeMismatchText, type Asset } from '../model/asset';
import {
  confirmedRemainingLifeDecision,
  mergeTaxUpdate,
  parseImportRow,
  pauseDepreciationDecision,
  revalidateImportRow,
  validateImportRow,
  type StagedImportRow,
} from './rows';
import { mapImportHeaders } from './vocabulary';

const base: Record<string, string> = {
  Code: 'FA-1',
  Name: 'Dell laptop',
  Class: 'Computer',
  'Purchase date': '2022-03-01',
  Cost: '1000',
  'Useful life (years)': '4',
};

const existing: Asset = { code: 'FA-1', name: 'Dell laptop', assetClass: 'Computer', cost: 1000, taxTreatment: 'Section 11(e) wear-and-tear', taxPeriod: 3 };

function stage(
  record: Record<string, string>,
  mode: 'strict' | 'legacy',
  isUpdate = false,
  options: { honour?: boolean; customClass?: string; customClasses?: Set<string>; method?: string } = {},
): StagedImportRow {
  const headers = mapImportHeaders(Object.keys(record));
  const parsed = parseImportRow(record, headers, undefined, options.customClass, options.honour);
  const row: StagedImportRow = {
    id: '1_0',
    rowNumber: 1,
    raw: record,
    parsed: isUpdate ? mergeTaxUpdate(existing, parsed, record, headers) : parsed,
    status: isUpdate ? 'tax_update' : 'valid',
    errors: [],
    warnings: [],
    fieldWarnings: [],
    legacyFlags: [],
    isUpdate,
  };
  return validateImportRow(
    row,
    { fyEndMonth: 2, currentReportingYear: 2025, ...(options.method ? { depreciationMethod: options.method } : {}) },
    mode,
    options.customClasses,
  );
}

const { 'Useful life (years)': _life, ...withoutLife } = base;
const overCost = 'Accumulated depreciation (R100.01) exceeds original cost (R100.00).';
const errorsOf = (r: StagedImportRow) => r.errors.map((e) => e.message);
const takeOn = { 'Take-on date': '2024-02-29' };
const legacyPurchase =
  'Assets without purchase dates can be preserved as legacy imported assets, but depreciation and tax calculations may be incomplete until purchase dates are captured. Ledvik recommends adding purchase dates where available.';
const negativeLegacy =
  "Negative amounts may represent disposals, write-offs, transfers, reclassifications, or corrections. Ledvik's calculation engine cannot yet preserve negative balances without distorting them, so this row stays blocked even in Legacy Take-on Import. Review it in the Smart Import Assistant later, or exclude it from this import.";
const leaseWarning =
  'Lease term (years) is not provided for this Leasehold Improvements asset. Ledvik will preserve the imported values as legacy data, but book depreciation will use the useful life alone (without the lease-term cap) and the Section 11(g) tax allowance cannot be calculated until the lease term is set.';
const maybeMonths =
  'Ledvik detected a useful life value that may be months or years. Please clean this register with the Smart Import Assistant before importing, or confirm the depreciation term manually. Ledvik did not guess the unit.';

type Expect = { status: string; errors?: string[]; warningsInclude?: string[]; lastWarning?: string; flags?: string[] };

describe('staged rows in both modes', () => {
  it.each<[string, Record<string, string>, Expect, Expect]>([
    [
      'accumulated depreciation 0.004 above cost is clamped',
      { ...base, ...takeOn, 'Accumulated depreciation': '100.004', Cost: '100' },
      { status: 'valid', errors: [], lastWarning: 'Accumulated depreciation source value R100.004 was adopted as R100 within shared tolerance (R0.005).' },
      { status: 'valid', errors: [], lastWarning: 'Accumulated depreciation source value R100.004 was adopted as R100 within shared tolerance (R0.005).' },
    ],
    [
      'accumulated depreciation 0.006 above cost is an error',
      { ...base, ...takeOn, 'Accumulated depreciation': '100.006', Cost: '100' },
      { status: 'error', errors: [overCost, 'Carrying amount / NBV cannot be negative.'] },
      { status: 'error', errors: [overCost, 'Carrying amount / NBV cannot be negative.'] },
    ],
    [
      'accumulated depreciation alone without a take-on date',
      { ...base, 'Accumulated depreciation': '400' },
      {
        status: 'error',
        errors: [
          'Take-on date is required when accumulated depreciation or carrying amount at take-on is provided. Enter the date these opening balances apply to (YYYY-MM-DD).',
        ],
      },
      {
        status: 'error',
        errors: [
          'Take-on date is required when accumulated depreciation or carrying amount at take-on is provided. Enter the date these opening balances apply to (YYYY-MM-DD).',
        ],
      },
    ],
    ['60 under Life', { ...withoutLife, Life: '60' }, { status: 'error', errors: [maybeMonths] }, { status: 'error', errors: [maybeMonths] }],
    ['0.25 as a life', { ...base, 'Useful life (years)': '0.25' }, {
      status: 'error',
      errors: ['Useful life looks like a depreciation rate (a value between 0 and 1), not a number of years.'],
    }, { status: 'error', errors: ['Useful life looks like a depreciation rate (a value between 0 and 1), not a number of years.'] }],
    [
      'blank life on a fully depreciated take-on row',
      { ...base, ...takeOn, 'Useful life (years)': '', 'Accumulated depreciation': '1000' },
      { status: 'valid', errors: [] },
      { status: 'valid', errors: [] },
    ],
    [
      'blank purchase date',
      { ...base, 'Purchase date': '' },
      { status: 'error', errors: ['Purchase date is required.'] },
      { status: 'review', errors: [], warningsInclude: [legacyPurchase], flags: ['missing-purchase-date'] },
    ],
    [
      'ambiguous purchase date',
      { ...base, 'Purchase date': '05/03/2022' },
      { status: 'error', errors: ['Ambiguous date "05/03/2022" — could be DD/MM or MM/DD; use YYYY-MM-DD.'] },
      { status: 'error', errors: ['Ambiguous date "05/03/2022" — could be DD/MM or MM/DD; use YYYY-MM-DD.'] },
    ],
    [
      'negative cost',
      { ...base, Cost: '-500' },
      { status: 'error', errors: ['Cost must be a positive number.'] },
      { status: 'error', errors: [negativeLegacy] },
    ],
    [
      'residual equal to cost',
      { ...base, Residual: '1000' },
      { status: 'error', errors: ['Residual value (R1000.00) cannot equal or exceed cost (R1000.00).'] },
      { status: 'review', errors: [], flags: ['residual-equals-cost'] },
    ],
    [
      'leasehold improvements without a lease term',
      { ...base, Class: 'Leasehold Improvements', 'Useful life (years)': '10' },
      { status: 'error', errors: ['Lease term (years) is required for Leasehold Improvements and must be a positive whole number.'] },
      { status: 'review', errors: [], warningsInclude: [leaseWarning], flags: ['missing-lease-term'] },
    ],
    [
      'take-on on the first day of a February-end year',
      { ...base, 'Take-on date': '2024-03-01', 'Accumulated depreciation': '500' },
      {
        status: 'valid',
        warningsInclude: [
          "This take-on date is the first day of a financial year. Ledvik accrues from the month after the take-on month, so year one will carry 11 of 12 months' depreciation and wear-and-tear. If a full first year is intended, date the take-on as the last day of the old financial year.",
        ],
      },
      { status: 'valid' },
    ],
    [
      'Section 11(e) Computer without a period',
      { ...base, 'Tax treatment': 's11(e)' },
      {
        status: 'valid',
        warningsInclude: [
          'No S11(e) write-off period supplied — the 3-year default for Computer will drive the allowance until the period is confirmed on the asset. Register Health lists it until then.',
        ],
      },
      { status: 'valid' },
    ],
    [
      '12C without an answer',
      { ...base, Class: 'Machinery', 'Useful life (years)': '10', Residual: '50', 'Tax treatment': '12C' },
      {
        status: 'valid',
        warningsInclude: [
          'Section 12C recorded without the new-or-used election — the allowance defaults to used 20% × 5. Register Health will name the asset; tick New if the plant was new. Export is blocked until answered.',
        ],
      },
      { status: 'valid' },
    ],
  ])('%s', (_name, record, strict, legacy) => {
    for (const [mode, want] of [
      ['strict', strict],
      ['legacy', legacy],
    ] as const) {
      const r = stage(record, mode);
      expect(r.status, mode).toBe(want.status);
      if (want.errors) expect(errorsOf(r), mode).toEqual(want.errors);
      for (const w of want.warningsInclude ?? []) expect(r.warnings, mode).toContain(w);
      if (want.lastWarning) expect(r.warnings.at(-1), mode).toBe(want.lastWarning);
      expect(r.legacyFlags, mode).toEqual(want.flags ?? []);
    }
  });

  it('derives the carrying amount from accumulated depreciation alone and clamps to a zero carrying amount', () => {
    expect(stage({ ...base, 'Accumulated depreciation': '400' }, 'strict').parsed.takeOnCarryingAmount).toBe(600);
    const clamped = stage({ ...base, ...takeOn, 'Accumulated depreciation': '100.004', Cost: '100' }, 'strict');
    expect(clamped.parsed).toMatchObject({ takeOnAccDepreciation: 100, takeOnCarryingAmount: 0 });
    expect(clamped.accumulatedDepreciationClamp).toEqual({ sourceValue: 100.004, adoptedValue: 100, reason: 'within shared tolerance' });
  });

  it('accepts 60 under a years heading', () => {
    expect(errorsOf(stage({ ...base, Class: 'Buildings', 'Useful life (years)': '60' }, 'strict'))).toEqual([]);
  });
});

describe('tax-update rows', () => {
  const update = { Code: 'FA-1' };
  it.each<[string, Record<string, string>, string[], string[]]>([
    ['unrecognised treatment', { ...update, 'Tax treatment': '12B' }, [expect.stringContaining('Tax treatment "12B" was not recognised.') as unknown as string], []],
    [
      'no allowance with an allowance figure',
      { ...update, 'Tax treatment': 'No allowance', 'Accumulated tax allowances': '500' },
      [
        '"No allowance" cannot be combined with an accumulated tax allowance figure. Either the asset has no allowance (clear the allowance column) or it has one (enter the tax treatment that was claimed).',
      ],
      [],
    ],
    [
      '12C on Computer',
      { ...update, 'Tax treatment': '12C' },
      [],
      ['Section 12C is not normally available for Computer. Imported as entered — review this tax treatment before finalising.'],
    ],
    [
      'a period on a non-11(e) treatment',
      { ...update, 'Tax treatment': '12C', 'Tax period': '3' },
      [],
      [
        'Section 12C is not normally available for Computer. Imported as entered — review this tax treatment before finalising.',
        'A Tax Period value was supplied but the tax treatment is not Section 11(e) — the value was ignored. Only Section 11(e) wear-and-tear uses an electable write-off period.',
      ],
    ],
    ['all tax columns blank', { ...update, 'Tax treatment': '' }, [], ['No tax fields provided in this row — existing asset tax data will be unchanged.']],
  ])('%s', (_name, record, errors, warnings) => {
    for (const mode of ['strict', 'legacy'] as const) {
      const r = stage(record, mode, true);
      expect(errorsOf(r)).toEqual(errors);
      expect(r.warnings).toEqual(warnings);
      expect(r.status).toBe(errors.length > 0 ? 'error' : 'tax_update');
    }
  });
});

describe('revalidation', () => {
  it('clears the findings of the other mode', () => {
    const record = { ...base, 'Purchase date': '' };
    const strict = stage(record, 'strict');
    const again = revalidateImportRow(strict, undefined, 'legacy');
    expect(again.status).toBe('review');
    expect(again.errors).toEqual([]);
    expect(again.legacyFlags).toEqual(['missing-purchase-date']);
  });

  it('checks the date sequence against the year end of each check, not of the one before', () => {
    const row = stage({ ...base, 'Purchase date': '2025-06-30' }, 'strict');
    const invalid = 'Row 1: Date sequence invalid.';
    const years: Array<[number, number, boolean]> = [
      [2025, 2, true],
      [2026, 2, false],
      [2025, 2, true],
      [2025, 6, false],
      [2025, 5, true],
    ];
    const seen = years.map(([year, fyEndMonth]) => errorsOf(revalidateImportRow(row, { fyEndMonth, currentReportingYear: year }, 'strict')).includes(invalid));
    expect(seen).toEqual(years.map(([, , refused]) => refused));
  });
});

describe("the reviewer's decisions", () => {
  const undated = { ...base, 'Purchase date': '', 'Smart Import Decision': pauseDepreciationDecision };
  const paused =
    'Purchase date is missing under an explicit Smart Import decision. Future book depreciation is paused and Register Health remains red until corrected.';
  const confirmed =
    'Purchase date is missing. The confirmed remaining useful life will be applied prospectively from take-on and Register Health remains amber.';
  it.each<[string, Record<string, string>, boolean, Record<string, unknown>, Expect]>([
    [
      'paused depreciation, recorded',
      undated,
      true,
      { smartRedederDecision: pauseDepreciationDecision, depreciationPaused: true, depreciationPauseReason: 'missing_purchase_date' },
      { status: 'review', errors: [], warningsInclude: [paused], flags: ['missing-purchase-date'] },
    ],
    [
      'paused depreciation, not recorded in the decisions sheet',
      undated,
      false,
      { smartRedederDecision: undefined, depreciationPaused: undefined },
      { status: 'error', errors: ['Purchase date is required.'] },
    ],
    [
      'confirmed remaining life, recorded',
      { ...undated, 'Smart Import Decision': confirmedRemainingLifeDecision },
      true,
      { smartRedederDecision: confirmedRemainingLifeDecision, remainingUsefulLifeConfirmedAtTakeOn: true, depreciationPaused: undefined },
      { status: 'review', errors: [], warningsInclude: [confirmed], flags: ['missing-purchase-date'] },
    ],
    [
      'confirmed remaining life without a life',
      { ...undated, 'Smart Import Decision': confirmedRemainingLifeDecision, 'Useful life (years)': '' },
      true,
      { remainingUsefulLifeConfirmedAtTakeOn: true },
      { status: 'error', errors: ['Purchase date is required.'] },
    ],
    [
      'reviewed lease term that matches',
      { ...base, Class: 'Leasehold Improvements', 'Useful life (years)': '10', 'Lease term': '10', 'Smart Import Decision': 'reviewed_lease_term_years:10' },
      false,
      { smartRedederDecision: 'reviewed_lease_term_years:10', leaseTermYears: 10 },
      { status: 'valid', errors: [] },
    ],
    [
      'reviewed lease term that differs',
      { ...base, Class: 'Leasehold Improvements', 'Useful life (years)': '10', 'Lease term': '12', 'Smart Import Decision': 'reviewed_lease_term_years:10' },
      false,
      { smartRedederDecision: undefined, leaseTermYears: 12 },
      { status: 'valid', errors: [] },
    ],
  ])('%s', (_name, record, honour, parsed, want) => {
    const r = stage(record, 'strict', false, { honour });
    for (const [key, value] of Object.entries(parsed)) {
      if (value === undefined) expect(r.parsed, key).not.toHaveProperty(key);
      else expect(r.parsed[key as keyof typeof r.parsed], key).toEqual(value);
    }
    expect(r.status).toBe(want.status);
    expect(errorsOf(r)).toEqual(want.errors);
    for (const w of want.warningsInclude ?? []) expect(r.warnings).toContain(w);
    expect(r.legacyFlags).toEqual(want.flags ?? []);
  });
});

describe('merging a tax update into the register asset', () => {
  const owned: Asset = { ...existing, s12cNewOrUnused: true, taxUnconfirmed: true };
  it.each<[string, Record<string, string>, Record<string, unknown>]>([
    ['no allowance', { 'Tax treatment': 'No allowance' }, { noAllowanceDeclared: true, taxTreatment: undefined, taxPeriod: undefined, s12cNewOrUnused: undefined, taxUnconfirmed: undefined }],
    ['11(e) with a period', { 'Tax treatment': 's11(e)', 'Tax period': '4' }, { taxTreatment: 'Section 11(e) wear-and-tear', taxPeriod: 4, s12cNewOrUnused: undefined, taxUnconfirmed: undefined }],
    ['11(e) with a zero period', { 'Tax treatment': 's11(e)', 'Tax period': '0' }, { taxPeriod: 3 }],
    ['12C with an answer', { 'Tax treatment': '12C', 'New or used': 'used' }, { taxTreatment: 'Section 12C manufacturing plant', s12cNewOrUnused: false, taxPeriod: 3 }],
    ['12C without an answer', { 'Tax treatment': '12C' }, { taxTreatment: 'Section 12C manufacturing plant', s12cNewOrUnused: true }],
    ['an unrecognised treatment', { 'Tax treatment': 'zzz' }, { taxTreatment: null, taxUnconfirmed: true }],
    ['only an allowance figure', { 'Tax treatment': '', 'Accumulated tax allowances': '300' }, { taxTreatment: 'Section 11(e) wear-and-tear', takeOnAccTaxAllowances: 300, taxUnconfirmed: true }],
    ['a period without a treatment', { 'Tax period': '4' }, { taxPeriod: 4 }],
  ])('%s', (_name, cells, want) => {
    const record = { Code: 'fa-1', ...cells };
    const headers = mapImportHeaders(Object.keys(record));
    const view = mergeTaxUpdate(owned, parseImportRow(record, headers), record, headers);
    expect(view).toMatchObject({ code: 'FA-1', assetClass: 'Computer', cost: 1000 });
    for (const [key, value] of Object.entries(want)) {
      if (value === undefined) expect(view, key).not.toHaveProperty(key);
      else expect(view[key as keyof typeof view], key).toEqual(value);
    }
  });
});

describe('take-on balances against the life', () => {
  const dated = { ...base, 'Take-on date': '2024-02-29' };
  it.each<[string, Record<string, string>, string | undefined, boolean]>([
    ['straight line over the life', { ...dated, 'Accumulated depreciation': '500' }, undefined, false],
    ['far from straight line', { ...dated, 'Accumulated depreciation': '900' }, undefined, true],
    ['far from straight line on diminishing balance', { ...dated, 'Accumulated depreciation': '900' }, 'DiminishingBalance', false],
    ['only a carrying amount', { ...dated, 'Carrying amount': '100' }, undefined, true],
  ])('%s', (_name, record, method, mismatch) => {
    const r = stage(record, 'strict', false, method ? { method } : {});
    expect(r.errors).toEqual([]);
    expect(r.warnings.includes(takeOnLifeMismatchText)).toBe(mismatch);
  });
});

describe('residual and life advice by class kind', () => {
  const drones = { ...base, Class: 'Drones', 'Useful life (years)': '30' };
  const norms = 'This value deviates from industry norms derived from SARS interpretations.';
  it.each<[string, Record<string, string>, Set<string> | undefined, string[], { field: string; message: string }[]]>([
    ['a standard class without the residual it expects', { ...base, Class: 'Motor vehicles', 'Useful life (years)': '5', Residual: '0' }, undefined, [], [{ field: 'residualValue', message: norms }]],
    ['a standard class outside its life range', { ...base, 'Useful life (years)': '8' }, undefined, [], [{ field: 'usefulLife', message: norms }]],
    ['a residual above cost', { ...base, Residual: '1200' }, undefined, ['Residual value (R1200.00) cannot equal or exceed cost (R1000.00).'], []],
    ['a custom class named by the class column', { ...drones, Residual: '0' }, new Set(['Drones']), [], []],
    ['a custom class with a residual above cost', { ...drones, Residual: '1200' }, new Set(['Drones']), ['Residual value (R1200.00) cannot equal or exceed cost (R1000.00).'], []],
    ['a class the workbook does not declare', drones, undefined, ['Asset category could not be recognised. Check the CSV value.'], []],
  ])('%s', (_name, record, customClasses, errors, fieldWarnings) => {
    const r = stage(record, 'strict', false, customClasses ? { customClasses } : {});
    expect(errorsOf(r)).toEqual(errors);
    expect(r.fieldWarnings).toEqual(fieldWarnings);
  });
});

describe('a tax update on an asset that declares no allowance', () => {
  it.each<[string, Record<string, string>, string[]]>([
    [
      'an allowance figure alone',
      { 'Accumulated tax allowances': '500' },
      [
        '"No allowance" cannot be combined with an accumulated tax allowance figure. Either the asset has no allowance (clear the allowance column) or it has one (enter the tax treatment that was claimed).',
      ],
    ],
    ['a treatment with the figure', { 'Tax treatment': 's11(e)', 'Accumulated tax allowances': '500' }, []],
  ])('%s', (_name, cells, errors) => {
    const owned: Asset = { code: 'FA-1', name: 'Dell laptop', assetClass: 'Computer', noAllowanceDeclared: true };
    const record = { Code: 'FA-1', ...cells };
    const headers = mapImportHeaders(Object.keys(record));
    const row: StagedImportRow = {
      id: '1_0',
      rowNumber: 1,
      raw: record,
      parsed: mergeTaxUpdate(owned, parseImportRow(record, headers), record, headers),
      status: 'tax_update',
      errors: [],
      warnings: [],
      fieldWarnings: [],
      legacyFlags: [],
      isUpdate: true,
    };
    expect(errorsOf(validateImportRow(row, undefined))).toEqual(errors);
  });
});
