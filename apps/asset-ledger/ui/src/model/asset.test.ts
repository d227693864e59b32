import { describe, expect, it } from 'vitest';
import {
  applyPatch,
  assertDatesUnchanged,
  chooseTreatmentPatch,
  countTaxStates,
  createAssetCodeAllocator,
  declareNoAllowancePatch,
  depreciationStartDate,
  hasTakeOnBalances,
  isHeldAt,
  isHeldDuringYear,
  nextAssetCode,
  recognitionDate,
  reverseDepreciationComplete,
  supersededLabelReason,
  takeOnLifeMismatch,
  taxState,
  taxStateLabels,
  taxStateReason,
  type Asset,
} from './asset';
import {
  capturableClasses,
  classesForEntity,
  defaultTreatmentForClass,
  orderClasses,
  taxOptionsForClass,
  taxTreatmentLabels,
  validateLeaseTerm,
  validateResidualAgainstCost,
  validateResidualValue,
  validateUsefulLife,
} from './assetClasses';
import { formatAmount } from './money';

const asset = (fields: Partial<Asset>): Asset => ({ code: 'X0001', name: 'Thing', assetClass: 'Computer', ...fields });
const codes = (...list: string[]) => list.map((code) => asset({ code }));

describe('codes', () => {
  it.each([
    ['one above the largest in use or retired', codes('COMP0003', 'COMP0001'), 'Computer', ['COMP0009'], 'COMP0010'],
    ['the first of a class', codes('MACH0002'), 'Computer', [], 'COMP0001'],
    ['a custom class', codes('UNKN0004'), 'Boats', [], 'UNKN0005'],
    ['past 9999 a fifth digit', codes('COMP9999'), 'Computer', [], 'COMP10000'],
    ['codes that do not read as a number are ignored', codes('COMP12A', 'COMPX'), 'Computer', [], 'COMP0001'],
    ['the three-letter prefix', codes('LHI0007'), 'Leasehold Improvements', [], 'LHI0008'],
  ])('%s', (_, assets, className, retired, expected) => {
    expect(nextAssetCode(assets, className, retired)).toBe(expected);
  });

  it('the batch allocator counts on and is raised by the codes it is given', () => {
    const allocator = createAssetCodeAllocator(codes('COMP0003'), ['COMP0009']);
    expect(allocator.next('Computer')).toBe('COMP0010');
    expect(allocator.next('Computer')).toBe('COMP0011');
    allocator.add('COMP0040');
    expect(allocator.next('Computer')).toBe('COMP0041');
    allocator.add('COMP0005');
    expect(allocator.next('Computer')).toBe('COMP0042');
    allocator.add('VEHI0020');
    expect(allocator.next('Motor vehicles')).toBe('VEHI0021');
    expect(allocator.next('Boats')).toBe('UNKN0001');
  });
});

describe('classes', () => {
  const keys = (className: string, farming: boolean) => taxOptionsForClass(className, farming).map((o) => o.key);

  it.each([
    ['Boats on a farming register', 'Boats', true, [1, 2, 3, 4, 5, 6, 7]],
    ['Boats elsewhere, farming treatments dropped', 'Boats', false, [1, 3, 4, 6, 7]],
    ['Buildings on a non-farming register', 'Buildings', false, [4]],
    ['Buildings on a farming register', 'Buildings', true, [4, 5]],
    ['Machinery in offering order', 'Machinery', false, [1, 7, 3]],
    ['Irrigation on a farming register', 'Irrigation & water infrastructure', true, [1, 5, 2]],
    ['Land', 'Land', true, []],
    ['Other PPE', 'Other PPE', true, [1, 2, 3, 4, 5, 6, 7]],
  ])('offers %s', (_, className, farming, expected) => {
    expect(keys(className, farming)).toEqual(expected);
  });

  it('a custom class gets the 11(e) default of 5 years open to override and no default treatment', () => {
    const options = taxOptionsForClass('Boats', true);
    expect(options[0]).toEqual({ key: 1, label: 'Section 11(e) wear-and-tear', defaultPeriod: 5, allowOverride: true });
    expect(options.slice(1).every((o) => o.defaultPeriod === null && !o.allowOverride)).toBe(true);
    expect(defaultTreatmentForClass('Boats', true)).toBeNull();
    expect(taxOptionsForClass('Computer', false)[0]!.defaultPeriod).toBe(3);
  });

  it.each([
    ['Buildings', false, 'Section 13quin commercial buildings (5% p.a.)'],
    ['Computer', false, 'Section 11(e) wear-and-tear'],
    ['Other PPE', true, null],
    ['Farming equipment', true, null],
    ['Irrigation & water infrastructure', true, null],
    ['Land', false, null],
  ])('choosing %s sets the default treatment', (className, farming, expected) => {
    expect(defaultTreatmentForClass(className, farming)).toBe(expected);
  });

  it('keeps the farming class to farming registers and the WIP class out of capture', () => {
    expect(classesForEntity(false)).not.toContain('Farming equipment');
    expect(classesForEntity(true)).toContain('Farming equipment');
    expect(classesForEntity(false)).toContain('WIP / Capital Work in Progress');
    expect(capturableClasses(true)).not.toContain('WIP / Capital Work in Progress');
    expect(capturableClasses(true)).toHaveLength(18);
    expect(orderClasses(['Boats', 'Computer', 'Land', 'Carts', 'Boats'])).toEqual(['Land', 'Computer', 'Boats', 'Carts']);
  });

  it.each([
    [validateUsefulLife('Computer', 6), 'Useful life for Computer must be between 3 and 5 years.'],
    [validateUsefulLife('Land', 5), 'Land does not depreciate and has no useful life.'],
    [validateUsefulLife('Boats', 5), 'Unknown asset class: Boats'],
    [validateUsefulLife('Other PPE', 100), null],
    [validateResidualValue('Other PPE', 0), null],
    [validateResidualValue('Motor vehicles', 0), 'Motor vehicles requires a residual value greater than R0.00.'],
    [validateResidualValue('Computer', -1), 'Residual value cannot be negative.'],
    [validateResidualValue('Boats', 0), 'Unknown asset class: Boats'],
    [validateResidualAgainstCost(1000, 1000), 'Residual value (R1000.00) cannot equal or exceed cost (R1000.00).'],
    [validateResidualAgainstCost(999.99, 1000), null],
    [validateLeaseTerm('Leasehold Improvements', 2.5), 'Lease term (years) is required for Leasehold Improvements and must be a positive whole number.'],
    [validateLeaseTerm('Computer', undefined), null],
  ])('capture check %#', (outcome, message) => {
    expect(outcome).toEqual(message === null ? { ok: true, value: undefined } : { ok: false, message });
  });
});

describe('tax state', () => {
  const supplied = asset({ taxTreatment: taxTreatmentLabels[0] });
  // Each row satisfies every later test too, so the row shows which test wins.
  it.each([
    ['work in progress first', { ...supplied, status: 'WIP', taxDeferralExcluded: true, taxUnconfirmed: true }, 'not_applicable', null],
    ['a class without allowance', { ...supplied, assetClass: 'Land', taxDeferralExcluded: true, taxUnconfirmed: true }, 'no_allowance', null],
    ['excluded by election', { ...supplied, taxDeferralExcluded: true, taxUnconfirmed: true, noAllowanceDeclared: true }, 'deferral_excluded', null],
    ['marked unconfirmed', { ...supplied, taxUnconfirmed: true, noAllowanceDeclared: true }, 'unconfirmed', 'Tax treatment marked as unconfirmed'],
    ['no allowance declared', { ...supplied, noAllowanceDeclared: true, taxTreatment: 'Old label' }, 'no_allowance', null],
    ['the superseded 11(f) label', { ...supplied, taxTreatment: 'Section 11(f) leasehold improvements', takeOnDate: '2024-02-29' }, 'unconfirmed', supersededLabelReason],
    ['take-on allowances missing', { ...supplied, takeOnDate: '2024-02-29', origin: 'imported' }, 'unconfirmed', 'Take-on accumulated tax allowances not provided'],
    ['an imported asset without treatment', asset({ isImported: true }), 'unconfirmed', 'Imported asset missing tax information'],
    ['no treatment', asset({}), 'unconfirmed', 'No tax treatment captured'],
    ['supplied', { ...supplied, takeOnDate: '2024-02-29', takeOnAccTaxAllowances: 0 }, 'supplied', null],
  ])('%s', (_, a, state, reason) => {
    expect(taxState(a as Asset)).toBe(state);
    expect(taxStateReason(a as Asset)).toBe(reason);
  });

  it('labels and counts the states of assets not disposed', () => {
    expect(taxStateLabels.unconfirmed).toBe('Needs tax info');
    const counts = countTaxStates([supplied, asset({}), asset({ disposed: true }), asset({ assetClass: 'Land' })]);
    expect(counts).toEqual({ not_applicable: 0, no_allowance: 1, deferral_excluded: 0, unconfirmed: 1, supplied: 1 });
  });

  it('patches clear what the choice replaces', () => {
    const elected = asset({ taxTreatment: 'Section 12C manufacturing plant', s12cNewOrUnused: true, taxUnconfirmed: true });
    expect(applyPatch(elected, chooseTreatmentPatch(taxTreatmentLabels[0]))).toEqual(asset({ taxTreatment: taxTreatmentLabels[0] }));
    expect(applyPatch(elected, chooseTreatmentPatch('Section 12C manufacturing plant', false)).s12cNewOrUnused).toBe(false);
    expect(applyPatch({ ...elected, taxPeriod: 4 }, declareNoAllowancePatch(true))).toEqual(asset({ noAllowanceDeclared: true }));
  });
});

describe('life on the register', () => {
  it('take-on balances from the carrying amount alone; recognised at the take-on date', () => {
    const a = asset({ purchaseDate: '2019-06-01', takeOnDate: '2024-02-29', takeOnCarryingAmount: 4000 });
    expect(hasTakeOnBalances(a)).toBe(true);
    expect(recognitionDate(a)).toBe('2024-02-29');
    expect(recognitionDate(asset({ purchaseDate: '2019-06-01', takeOnDate: '2024-02-29' }))).toBe('2019-06-01');
    expect(depreciationStartDate(a)).toBe('2019-06-01');
    expect(depreciationStartDate({ ...a, status: 'WIP' })).toBe('');
  });

  it('a disposed asset is held the day before its disposal date, not on it', () => {
    const a = asset({ purchaseDate: '2024-03-01', disposed: true, disposalDate: '2025-06-30' });
    expect(isHeldAt(a, '2025-06-29')).toBe(true);
    expect(isHeldAt(a, '2025-06-30')).toBe(false);
    expect(isHeldAt(a, '2024-02-29')).toBe(false);
    expect(isHeldDuringYear(a, 2, 2026)).toBe(true);
    expect(isHeldDuringYear(a, 2, 2027)).toBe(false);
  });

  it('flags take-on balances that stray from straight line', () => {
    const base = asset({ purchaseDate: '2020-03-01', takeOnDate: '2024-02-29', cost: 10000, usefulLife: 5 });
    expect(takeOnLifeMismatch({ ...base, takeOnAccDepreciation: 8000 })).toBe(false);
    expect(takeOnLifeMismatch({ ...base, takeOnAccDepreciation: 2000 })).toBe(true);
  });

  it('guards the registration dates and the depreciation-complete flag', () => {
    expect(assertDatesUnchanged({ takeOnDate: '2024-01-01' }).ok).toBe(false);
    expect(assertDatesUnchanged({ name: 'New' }).ok).toBe(true);
    const now = new Date(Date.UTC(2025, 0, 2, 3, 4, 5));
    const done = asset({ depreciationCompleteAtTakeOn: true });
    expect(reverseDepreciationComplete(done, ' ', now)).toEqual({
      ok: false,
      message: 'A reason for reversing depreciation-complete status is required.',
    });
    expect(reverseDepreciationComplete(done, 'Still in use', now)).toEqual({
      ok: true,
      value: asset({
        changeHistory: [
          { timestamp: '2025-01-02 03:04:05', field: 'depreciationCompleteAtTakeOn', oldValue: true, newValue: null, reason: 'Still in use' },
        ],
      }),
    });
  });
});

describe('amount display', () => {
  it.each([
    [1234.56, 'R1 234.56'],
    [-1234.56, '-R1 234.56'],
    [0, 'R0.00'],
    [-0.004, 'R0.00'],
    [1234567.125, 'R1 234 567.13'],
    [-0.125, '-R0.12'],
    [12.3, 'R12.30'],
    [undefined, '-'],
    ['12', '-'],
    [Number.NaN, '-'],
  ])('%s shows %s', (amount, text) => {
    expect(formatAmount(amount)).toBe(text);
  });
});
