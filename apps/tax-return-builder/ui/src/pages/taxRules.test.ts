import { describe, expect, it } from 'vitest';
import { createDefaultDocument } from '../document/defaults';
import {
  defaultLine,
  newValueLine,
  priorRateCheck,
  priorRateLine,
  rateMessage,
  ruleCommit,
  ruleFields,
  ruleValue,
  thresholdMessage,
  withPriorYearRate,
  withRuleValue,
} from './taxRules';

const [rate, threshold, limit] = ruleFields as [(typeof ruleFields)[0], (typeof ruleFields)[0], (typeof ruleFields)[0]];

describe('the tax rules', () => {
  it('a value away from the default asks for the declaration; the default or the same value does not', () => {
    const d = createDefaultDocument();
    expect(ruleCommit(d, rate, 28)).toEqual({ kind: 'declare' });
    expect(ruleCommit(d, rate, 27)).toEqual({ kind: 'none' });
    const at28 = withRuleValue(d, rate, 28);
    expect(at28.taxRate).toBe(28);
    expect(ruleCommit(at28, rate, 27)).toEqual({ kind: 'apply' });
    expect(withRuleValue(at28, rate, 27).taxRate).toBe(27);
    expect(ruleCommit(d, threshold, 1000000)).toEqual({ kind: 'none' });
    expect(ruleCommit(d, threshold, 500000)).toEqual({ kind: 'declare' });
  });

  it('a declared section 20 value is stored beside the others with the declaration and the UTC date', () => {
    const d = { ...createDefaultDocument(), taxRules: { assessedLossPercentageLimit: 80 } };
    const after = withRuleValue(d, threshold, 500000, new Date('2026-03-15T23:30:00.000Z'));
    expect(after.taxRules).toEqual({ assessedLossPercentageLimit: 80, assessedLossFixedThreshold: 500000, declarationAccepted: true, declarationAcceptedAt: '2026-03-15' });
    // the default applied at once leaves the declaration fields as they stand
    expect(withRuleValue(after, threshold, 1000000).taxRules).toEqual({ ...after.taxRules, assessedLossFixedThreshold: 1000000 });
  });

  it('field checks, default lines and the dialog value line', () => {
    const cases: Array<[typeof rate, number, string | null]> = [
      [rate, 0, rateMessage],
      [rate, 100.01, rateMessage],
      [rate, 100, null],
      [threshold, -1, thresholdMessage],
      [threshold, 0, null],
      [limit, -5, rateMessage],
    ];
    for (const [spec, value, message] of cases) expect(spec.check(value), `${spec.label} ${value}`).toBe(message);
    expect(defaultLine(rate, 27)).toBe('Default: 27%');
    expect(defaultLine(threshold, 500000)).toBe('Default: R1,000,000 — non-default value in effect');
    expect(newValueLine(threshold, 2500000)).toBe('New value: R2,500,000 (default R1,000,000).');
    // Thousands are grouped in the whole rand only, never inside the cents.
    expect(newValueLine(threshold, 1000000.1234)).toBe('New value: R1,000,000.1234 (default R1,000,000).');
    expect(newValueLine(rate, 28)).toBe('New value: 28% (default 27%).');
    expect(ruleValue(createDefaultDocument(), limit)).toBe(80);
  });

  it('the prior-year rate stores 0 as null and only a changed value', () => {
    const d = createDefaultDocument();
    expect(withPriorYearRate(d, 0)).toBeNull();
    const set = withPriorYearRate(d, 28)!;
    expect(set.priorYearTaxRate).toBe(28);
    expect(withPriorYearRate(set, 28)).toBeNull();
    expect(withPriorYearRate(set, 0)!.priorYearTaxRate).toBeNull();
    expect(priorRateCheck(0)).toBeNull();
    expect(priorRateCheck(101)).toBe('Enter a rate between 1% and 100%, or leave blank when the rate has not changed.');
    expect(priorRateLine(set)).toBe('Rate your opening deferred balances were measured at. Leave blank when unchanged — rate-change remeasurement in effect');
    expect(priorRateLine(d)).toBe('Rate your opening deferred balances were measured at. Leave blank when unchanged');
  });
});
