import { describe, expect, it } from 'vitest';
import { parseImportRow, revalidateImportRow, validateImportRow, type StagedImportRow } from './rows';
import { mapImportHeaders } from './vocabulary';

const base: Record<string, string> = {
  Code: 'FA-1',
  Name: 'Dell laptop',
  Class: 'Computer',
  'Purchase date': '2022-03-01',
  Cost: '1000',
  'Useful life (years)': '4',
};

function stage(record: Record<string, string>, mode: 'strict' | 'legacy', isUpdate = false): StagedImportRow {
  const headers = mapImportHeaders(Object.keys(record));
  const row: StagedImportRow = {
    id: '1_0',
    rowNumber: 1,
    raw: record,
    parsed: parseImportRow(record, headers),
    status: isUpdate ? 'tax_update' : 'valid',
    errors: [],
    warnings: [],
    fieldWarnings: [],
    legacyFlags: [],
    isUpdate,
  };
  return validateImportRow(row, headers, { fyEndMonth: 2, currentReportingYear: 2025 }, mode, { existingClass: 'Computer' });
}

const { 'Useful life (years)': _life, ...withoutLife } = base;
const overCost = 'Accumulated depreciation (R100.01) exceeds original cost (R100.00).';
const errorsOf = (r: StagedImportRow) => r.errors.map((e) => e.message);
const takeOn = { 'Take-on date': '2024-02-29' };
const legacyPurchase =
  'Assets without purchase dates can be preserved as legacy imported assets, but depreciation and tax calculations may be incomplete until purchase dates are captured. Ledvik recommends adding purchase dates where available.';
const negativeLegacy =
  "Negative amounts may represent disposals, write-offs, transfers, reclassifications, or corrections. Ledvik's calculation engine cannot yet preserve negative balances without distorting them, so this row stays blocked even in Legacy Take-on Import. Review it in Duzor Arazir Ararevu later, or exclude it from this import.";
const leaseWarning =
  'Lease term (years) is not provided for this Leasehold Improvements asset. Ledvik will preserve the imported values as legacy data, but book depreciation will use the useful life alone (without the lease-term cap) and the Section 11(g) tax allowance cannot be calculated until the lease term is set.';
const maybeMonths =
  'Ledvik detected a useful life value that may be months or years. Please clean this register with the Asset Register Rededer before importing, or confirm the depreciation term manually. Ledvik did not guess the unit.';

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
    const again = revalidateImportRow(strict, mapImportHeaders(Object.keys(record)), undefined, 'legacy');
    expect(again.status).toBe('review');
    expect(again.errors).toEqual([]);
    expect(again.legacyFlags).toEqual(['missing-purchase-date']);
  });
});
