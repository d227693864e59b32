import { describe, expect, it } from 'vitest';
import { computeFarmingLimit } from './farming';

const treatmentWarning =
  'Capital development: say whether the accounts capitalised this expenditure or expensed it. Expensed means it sits in accounting profit and must be added back before the paragraph 12 deduction; capitalised means the deduction stands alone. The answer also decides the carrying amount on the deferred tax row — until it is given the worksheet deducts only, as it always has.';
const topDown = { nonFarmingTaxableIncome: 300000, broughtForwardQualifyingBalance: 400000, currentYearLimitedCapitalDevelopmentIncurred: 500000 };
const addBackLine = 'Capital development expensed in the accounts - added back';
const deductionLine = 'Capital development - limited (First Schedule paragraph 12)';

describe('farming worksheet', () => {
  it.each([
    {
      name: 'top-down, capitalised',
      inputs: { ...topDown, useAllowedDeduction: true, capitalDevelopmentAccountingTreatment: 'capitalised' },
      path: 'top_down', before: 900000, farming: 600000, allowed: 600000, carried: 300000,
      lines: [[deductionLine, -600000]], warnings: [],
    },
    {
      name: 'top-down, expensed',
      inputs: { ...topDown, useAllowedDeduction: true, capitalDevelopmentAccountingTreatment: 'expensed' },
      path: 'top_down', before: 1400000, farming: 1100000, allowed: 900000, carried: 0,
      lines: [[addBackLine, 500000], [deductionLine, -900000]], warnings: [],
    },
    {
      name: 'a typed figure takes no add-back',
      inputs: { ...topDown, useAllowedDeduction: true, capitalDevelopmentAccountingTreatment: 'expensed', taxableIncomeBeforeLimitedCapitalDevelopment: '1,000,000' },
      path: 'top_down', before: 1000000, farming: 700000, allowed: 700000, carried: 200000,
      lines: [[addBackLine, 500000], [deductionLine, -700000]], warnings: [],
    },
    {
      name: 'bottom-up with the path absent',
      inputs: { farmingIncome: 800000, farmingOperatingExpenses: 500000, otherFarmingDeductionsBeforeLimitedCapitalDevelopment: 50000, unlimitedCapitalDevelopmentDeductions: 20000, currentYearLimitedCapitalDevelopmentIncurred: 400000 },
      path: 'bottom_up', before: 900000, farming: 230000, allowed: 230000, carried: 170000,
      lines: [], warnings: [],
    },
    {
      name: 'negative available',
      inputs: { broughtForwardQualifyingBalance: -50000, currentYearLimitedCapitalDevelopmentIncurred: 10000, useAllowedDeduction: true, capitalDevelopmentAccountingTreatment: 'capitalised' },
      path: 'top_down', before: 900000, farming: 900000, allowed: -40000, carried: 0,
      lines: [], warnings: [],
    },
    {
      name: 'a farming loss carries everything',
      inputs: { path: 'top_down', nonFarmingTaxableIncome: 1000000, currentYearLimitedCapitalDevelopmentIncurred: 10000, useAllowedDeduction: true, capitalDevelopmentAccountingTreatment: 'capitalised' },
      path: 'top_down', before: 900000, farming: -100000, allowed: 0, carried: 10000,
      lines: [], warnings: [],
    },
    {
      name: 'the treatment unanswered',
      inputs: { ...topDown, useAllowedDeduction: true },
      path: 'top_down', before: 900000, farming: 600000, allowed: 600000, carried: 300000,
      lines: [[deductionLine, -600000]], warnings: [treatmentWarning],
    },
    {
      name: 'not in use: worked out, no lines, no warning',
      inputs: { ...topDown, capitalDevelopmentAccountingTreatment: 'expensed' },
      path: 'top_down', before: 900000, farming: 600000, allowed: 600000, carried: 300000,
      lines: [], warnings: [],
    },
  ])('$name', ({ inputs, path, before, farming, allowed, carried, lines, warnings }) => {
    const r = computeFarmingLimit(inputs, 900000);
    expect(r.path).toBe(path);
    expect(r.taxableIncomeBeforeLimitedCapitalDevelopment).toBeCloseTo(before, 2);
    expect(r.farmingTaxableIncomeBeforeLimitedCapitalDevelopment).toBeCloseTo(farming, 2);
    expect(r.allowedLimitedCapitalDevelopmentDeduction).toBeCloseTo(allowed, 2);
    expect(r.capitalDevelopmentQualifyingBalanceCarriedForward).toBeCloseTo(carried, 2);
    expect(r.generatedLines.map((l) => [l.description, l.amount])).toEqual(lines);
    expect(r.adjustmentTotal).toBeCloseTo(lines.reduce((s, [, a]) => s + (a as number), 0), 2);
    expect(r.warnings).toEqual(warnings);
    expect(r.derivedTaxableIncomeBeforeFarmingAdjustment).toBe(900000);
  });
});
