import { describe, expect, it } from 'vitest';
import type { Asset } from './asset';
import { carryingAmountAtYearEnd } from './depreciation';
import { applyAssetEstimateChange, priorRemainingLife, recordEstimateChange, type EstimateChangeParams } from './estimateChange';
import { Q, rand } from './exactFigures.test-support';
import { defaultRegisterDocument, type RegisterDocument } from './register';

const feb = 2;
const today = '2025-06-15';
const now = new Date('2025-06-15T09:30:00Z');

// 10 000 over 5 years from 1 March 2024: 2 000 a year; by 1 June 2025 sixteen months (the month of the date in full).
const computer = (fields: Partial<Asset> = {}): Asset => ({
  code: 'COMP0001',
  name: 'Server',
  assetClass: 'Computer',
  cost: 10000,
  usefulLife: 5,
  purchaseDate: '2024-03-01',
  ...fields,
});
const carryingOnFirstJune = rand(10000).sub(rand(Q.of(2000).mul(16).div(12).cents())).cents();

const plain = (fields: Partial<EstimateChangeParams> = {}): EstimateChangeParams => ({
  newUsefulLifeRemaining: 4,
  effectiveDate: '2025-06-01',
  reason: '  Independent valuation  ',
  today,
  workingFyYear: 2026,
  now,
  ...fields,
});
const versioned = (fields: Partial<EstimateChangeParams> = {}) => plain({ method: 'StraightLine', convention: 'Monthly', ...fields });

const record = (assets: Asset[], params: EstimateChangeParams, code = 'COMP0001') => {
  const before = structuredClone(assets);
  const outcome = recordEstimateChange(assets, code, feb, params);
  expect(assets).toEqual(before);
  return outcome;
};
const refusal = (assets: Asset[], params: EstimateChangeParams, code = 'COMP0001') => {
  const outcome = record(assets, params, code);
  return outcome.ok ? 'accepted' : outcome.message;
};
const accepted = (assets: Asset[], params: EstimateChangeParams, code = 'COMP0001') => {
  const outcome = record(assets, params, code);
  if (!outcome.ok) throw new Error(outcome.message);
  return outcome.value;
};

describe('the checks of a change in estimate, first failure returned', () => {
  const changed = accepted([computer()], versioned()).assets;
  it.each([
    ['a blank reason', [computer({ disposed: true })], plain({ reason: '   ' }), 'NOPE', 'A reason for the change in accounting estimate is required.'],
    ['no asset with the code', [computer({ disposed: true })], plain(), 'NOPE', 'No asset found with code NOPE.'],
    ['a class that does not depreciate', [computer({ assetClass: 'Land', disposed: true })], plain(), 'comp0001', 'Land does not depreciate; there is no estimate to change.'],
    ['a disposed asset', [computer({ disposed: true, status: 'WIP' })], plain(), 'COMP0001', 'Cannot change estimate on a disposed asset.'],
    ['work in progress', [computer({ status: 'WIP' })], plain({ effectiveDate: 'soon' }), 'COMP0001', 'Cannot change estimate on a work-in-progress asset.'],
    ['available for use after today', [computer({ availableForUseDate: '2025-06-16' })], plain({ effectiveDate: 'soon' }), 'COMP0001', 'Cannot change estimate on a work-in-progress asset.'],
    ['an unreadable effective date', [computer()], plain({ effectiveDate: '01/06/2025', newUsefulLifeRemaining: -1 }), 'COMP0001', 'Effective date must be in YYYY-MM-DD format.'],
    ['an effective date outside the working year', [computer()], plain({ effectiveDate: '2025-02-28', newUsefulLifeRemaining: -1 }), 'COMP0001', 'Effective date must fall in FY2026, the financial year this register is open for capture in.'],
    ['before the depreciation start', [computer({ purchaseDate: '2025-05-01' })], plain({ effectiveDate: '2025-04-15', newUsefulLifeRemaining: -1 }), 'COMP0001', "Effective date (2025-04-15) cannot be before the asset's depreciation start date (2025-05-01)."],
    ['a plain change of 2.5 years', [computer()], plain({ newUsefulLifeRemaining: 2.5 }), 'COMP0001', 'Remaining useful life must be a positive whole number of years.'],
    ['a method-aware change of 0 years', [computer()], versioned({ newUsefulLifeRemaining: 0 }), 'COMP0001', 'Remaining useful life must be a positive number of years.'],
    ['a life that is not a number', [computer()], versioned({ newUsefulLifeRemaining: Number.NaN }), 'COMP0001', 'Remaining useful life must be a positive number of years.'],
    ['on the previous change date', changed, versioned({ newDiminishingBalanceRate: 0, newMethod: 'DiminishingBalance' }), 'COMP0001', 'Effective date must be after the previous change in estimate.'],
    ['diminishing balance without a rate', [computer()], versioned({ newMethod: 'DiminishingBalance', newResidualValue: 10000 }), 'COMP0001', 'Diminishing balance requires an explicit annual rate greater than 0% and no more than 100%. No depreciation has been calculated.'],
    ['diminishing balance above 100%', [computer()], versioned({ newMethod: 'DiminishingBalance', newDiminishingBalanceRate: 101 }), 'COMP0001', 'Diminishing balance requires an explicit annual rate greater than 0% and no more than 100%. No depreciation has been calculated.'],
    ['a negative new residual', [computer()], plain({ newResidualValue: -1 }), 'COMP0001', 'Residual value cannot be negative.'],
    ['a residual equal to the carrying amount', [computer()], plain({ newResidualValue: 7333.33 }), 'COMP0001', 'Residual value (R7333.33) cannot equal or exceed cost (R7333.33).'],
  ] as const)('%s', (_, assets, params, code, message) => {
    expect(refusal([...assets], params, code)).toBe(message);
  });

  it('the carrying amount named is the one at the effective date', () => {
    expect(carryingOnFirstJune).toBe(7333.33);
  });

  it('a short remaining life on diminishing balance needs no rate', () => {
    expect(refusal([computer()], versioned({ newMethod: 'DiminishingBalance', newUsefulLifeRemaining: 1 }))).toBe('accepted');
  });
});

describe('recording a change in estimate', () => {
  it('refuses a second change on the first date, accepts one a day later keeping the first as previous', () => {
    const first = accepted([computer()], versioned()).assets;
    expect(refusal(first, versioned({ effectiveDate: '2025-06-01' }))).toBe('Effective date must be after the previous change in estimate.');
    const second = accepted(first, versioned({ effectiveDate: '2025-06-02', newUsefulLifeRemaining: 3 })).assets[0]!;
    expect(second.estimateChangeDate).toBe('2025-06-02');
    expect(second.estimateChangePrevious).toEqual({
      date: '2025-06-01',
      carryingAmount: carryingOnFirstJune,
      residualValue: 0,
      usefulLifeRemaining: 4,
      method: 'StraightLine',
      convention: 'Monthly',
    });
  });

  it.each([
    ['an unversioned register', plain({ newUsefulLifeRemaining: 2.5 }), 'Remaining useful life must be a positive whole number of years.'],
    ['a versioned register', versioned({ newUsefulLifeRemaining: 2.5 }), 'accepted'],
  ])('2.5 remaining years on %s', (_, params, outcome) => {
    expect(refusal([computer()], params)).toBe(outcome);
  });

  it('gives the success message with two-decimal amounts', () => {
    const { message } = accepted([computer({ residualValue: 500 })], plain({ newResidualValue: 1000 }));
    const carrying = rand(10000).sub(rand(Q.of(9500).div(5).mul(16).div(12).cents()));
    expect(message).toBe(
      `Change in accounting estimate recorded: carrying amount of R${carrying.cents().toFixed(2)} at 2025-06-01 will now depreciate to R1000.00 over 4 remaining years.`,
    );
  });

  it('leaves every year that ended before the effective date as it was', () => {
    for (const params of [plain(), versioned({ newMethod: 'DiminishingBalance', newDiminishingBalanceRate: 30 })]) {
      const before = computer();
      const after = accepted([before], params).assets[0]!;
      const policy = params.method ? { method: params.method, convention: 'Monthly' } : {};
      expect(carryingAmountAtYearEnd(after, feb, 2025, policy)).toBe(carryingAmountAtYearEnd(before, feb, 2025, policy));
      expect(carryingAmountAtYearEnd(after, feb, 2026, policy)).not.toBe(carryingAmountAtYearEnd(before, feb, 2026, policy));
    }
    // The plain change: 7 333.33 over 4 years from June, eight months to February 2026.
    const after = accepted([computer()], plain()).assets[0]!;
    const since = rand(carryingOnFirstJune).div(4).mul(8).div(12).cents();
    expect(carryingAmountAtYearEnd(after, feb, 2026, {})).toBe(rand(carryingOnFirstJune).sub(rand(since)).cents());
  });

  it('writes the history entry of a plain change', () => {
    const a = accepted([computer()], plain()).assets[0]!;
    expect(a.changeHistory).toEqual([
      {
        timestamp: '2025-06-15 09:30:00',
        field: 'estimate_change',
        oldValue: { usefulLifeRemaining: null, priorRemainingUsefulLife: 3.6667, residualValue: 0, method: 'Straight-line' },
        newValue: { effectiveDate: '2025-06-01', carryingAmount: carryingOnFirstJune, usefulLifeRemaining: 4, residualValue: 0, method: 'Straight-line' },
        reason: 'Independent valuation',
      },
    ]);
    expect(a).toMatchObject({ estimateChangeMethod: 'Straight-line', estimateChangeCarryingAmount: carryingOnFirstJune });
    expect('depreciationMethod' in a || 'estimateChangePrevious' in a || 'estimateChangeConvention' in a).toBe(false);
  });

  it('writes the history entry and fields of a method-aware change', () => {
    const a = accepted([computer()], versioned({ newMethod: 'DiminishingBalance', newDiminishingBalanceRate: 30, convention: 'Daily' })).assets[0]!;
    // Daily: 1 March 2024 to 1 June 2025 is FY2025's 365 days and 93 of FY2026's 365.
    const carrying = rand(10000).sub(rand(Q.of(2000).mul(Q.of(365 + 93, 365)).cents())).cents();
    expect(a.estimateChangeCarryingAmount).toBe(carrying);
    expect(a.changeHistory![0]!.oldValue).toEqual({
      usefulLifeRemaining: null,
      priorRemainingUsefulLife: Math.round((carrying / 2000) * 10000) / 10000,
      residualValue: 0,
      method: 'StraightLine',
    });
    expect(a.changeHistory![0]!.newValue).toEqual({
      effectiveDate: '2025-06-01',
      carryingAmount: a.estimateChangeCarryingAmount,
      usefulLifeRemaining: 4,
      residualValue: 0,
      method: 'DiminishingBalance',
      diminishingBalanceRate: 30,
    });
    expect(a).toMatchObject({
      depreciationMethod: 'StraightLine',
      estimateChangeMethod: 'DiminishingBalance',
      estimateChangeDiminishingBalanceRate: 30,
      estimateChangeConvention: 'Daily',
    });
  });

  it('measures a diminishing-balance asset by the time elapsed, keeping its rate in the old value', () => {
    // Sixteen months of the five years have gone by on 1 June 2025 (monthly, the start month in full).
    const a = accepted([computer({ depreciationMethod: 'DiminishingBalance', diminishingBalanceRate: 40 })], versioned()).assets[0]!;
    expect(a.changeHistory![0]!.oldValue).toEqual({
      usefulLifeRemaining: null,
      priorRemainingUsefulLife: Math.round((5 - 16 / 12) * 10000) / 10000,
      residualValue: 0,
      method: 'DiminishingBalance',
      diminishingBalanceRate: 40,
    });
    expect(a.changeHistory![0]!.newValue).toMatchObject({ method: 'DiminishingBalance', diminishingBalanceRate: 40 });
  });
});

describe('the prior remaining life', () => {
  it.each([
    ['straight line 10 000 over 5, carrying 6 000', computer(), 6000, 3],
    ['after a change: 8 000 over 4, carrying 6 000', computer({ estimateChangeDate: '2025-03-01', estimateChangeCarryingAmount: 8000, estimateChangeUsefulLifeRemaining: 4 }), 6000, 3],
    ['a change whose carrying amount does not exceed its residual', computer({ estimateChangeDate: '2025-03-01', estimateChangeCarryingAmount: 100, estimateChangeResidualValue: 100, estimateChangeUsefulLifeRemaining: 4 }), 60, 0],
    ['a change without a remaining life', computer({ estimateChangeDate: '2025-03-01', estimateChangeCarryingAmount: 8000 }), 6000, undefined],
    ['no useful life', computer({ usefulLife: undefined }), 6000, undefined],
    ['cost not above the residual', computer({ residualValue: 10000 }), 6000, 0],
    ['with a residual: 10 000 less 1 000 over 5, carrying 5 500', computer({ residualValue: 1000 }), 5500, Q.of(4500).div(Q.of(9000).div(5)).cents()],
    ['after a change with a residual: 6 000 less 1 000 over 4, carrying 3 500', computer({ estimateChangeDate: '2025-03-01', estimateChangeCarryingAmount: 6000, estimateChangeResidualValue: 1000, estimateChangeUsefulLifeRemaining: 4 }), 3500, Q.of(2500).div(Q.of(5000).div(4)).cents()],
    ['to four decimals', computer(), 7000.01, Math.round((7000.01 / 2000) * 10000) / 10000],
  ] as const)('%s', (_, a, carrying, expected) => {
    expect(priorRemainingLife(a, carrying)).toBe(expected);
  });
});

describe('the register-store action', () => {
  const register = (fields: Partial<RegisterDocument> = {}): RegisterDocument => ({
    ...defaultRegisterDocument('Karoo Boerdery'),
    fyEndMonth: feb,
    workingFyYear: 2026,
    assets: [computer({ depreciationCompleteAtTakeOn: true })],
    yearHistory: [{ fyYear: 2025, closedOn: '2025-03-10' }, { fyYear: 2026, closedOn: '2025-06-10' }],
    ...fields,
  });

  it('refuses without writing anything', () => {
    const r = register();
    const before = structuredClone(r);
    const outcome = applyAssetEstimateChange(r, 'COMP0001', { newUsefulLifeRemaining: 2.5, effectiveDate: '2025-06-01' }, 'Revalued', { today, now });
    expect(outcome).toEqual({ ok: false, message: 'Remaining useful life must be a positive whole number of years.' });
    expect(r).toEqual(before);
    const dated = applyAssetEstimateChange(r, 'COMP0001', { newUsefulLifeRemaining: 3, effectiveDate: '2025-06-01', otherUpdates: { purchaseDate: '2024-04-01' } }, 'Revalued', { today, now });
    expect(dated.ok).toBe(false);
    expect(r).toEqual(before);
  });

  it('passes the versioned policy, records the other edits and the flags, and marks restated years', () => {
    const r = register({ registerSettings: { ...register().registerSettings, bookDepreciationVersion: 1 } });
    const outcome = applyAssetEstimateChange(
      r,
      'COMP0001',
      { newUsefulLifeRemaining: 2.5, effectiveDate: '2025-06-01', otherUpdates: { location: 'Upington' }, generalReason: 'Annual review' },
      'Revalued',
      { today, now, reverseDepreciationComplete: true, recordTaxAttestation: true },
    );
    if (!outcome.ok) throw new Error(outcome.message);
    const a = outcome.value.assets[0]!;
    expect(a.estimateChangeUsefulLifeRemaining).toBe(2.5);
    expect(a.location).toBe('Upington');
    expect(a.depreciationCompleteAtTakeOn).toBeUndefined();
    expect(a.changeHistory!.map((e) => [e.field, e.reason])).toEqual([
      ['estimate_change', 'Revalued'],
      ['location', 'Annual review'],
      ['depreciationCompleteAtTakeOn', 'Annual review'],
      ['tax_attestation', a.changeHistory![3]!.reason],
    ]);
    expect(outcome.value.yearHistory).toEqual([
      { fyYear: 2025, closedOn: '2025-03-10' },
      { fyYear: 2026, closedOn: '2025-06-10', restatedOn: today },
    ]);
  });
});
