import { describe, expect, it } from 'vitest';
import { company, issue, july } from '../classification/testCompany';
import { NOW } from '../capture/testDocument';
import type { DieselDocument } from '../../document/claimDocument';
import { periodEligibilityReview } from '../classification/rules';
import { applySignoff, prepareSignoff } from '../signoff/signoff';
import { buildClaimSummary } from './claimSummary';
import { enterPeriodRate } from './rates';

const withRate = (doc: DieselDocument, rate: string) => enterPeriodRate(doc, july(doc).startDate, rate, () => 'rate-1');
const selectJuly = (doc: DieselDocument): DieselDocument => ({ ...doc, selectedPeriodId: july(doc).id });

describe('claim summary', () => {
  it('prices the automatic eligible litres of the selected period and carries the sign-off into readiness', () => {
    const doc = selectJuly(withRate(company([issue('a', { litresMl: 1_234_567 })]), '3.9325'));
    const before = buildClaimSummary(doc, { now: NOW });
    expect([before.periodId, before.periodStart, before.periodEnd]).toEqual([july(doc).id, '2026-07-01', '2026-07-31']);
    expect([before.allocatedIssueLitres, before.eligibleIssueLitres, before.unresolvedIssueLitres, before.refundRate, before.estimatedRefundAmount]).toEqual([1234.567, 1234.567, 0, 3.9325, 4854.93]);
    expect(before.rateCalculation.slices.map((s) => s.rateRuleIds)).toEqual([['rate-1']]);
    expect(before.readiness.checks.find((c) => c.id === 'eligibility-signoff')).toMatchObject({ passed: false, detail: "Complete every item review, then sign off the selected period's eligibility." });
    const review = periodEligibilityReview(doc, july(doc));
    const signed = prepareSignoff(doc, 'eligibility-signoff-1', review, 'LV', NOW.toISOString(), '');
    if (!signed.ok) throw new Error(signed.message);
    const after = buildClaimSummary(applySignoff(doc, signed.event), { now: NOW });
    expect([after.currentPeriodEligibilitySignedOff, after.eligibilitySignoffStale]).toEqual([true, false]);
    expect(after.readiness.checks.find((c) => c.id === 'eligibility-signoff')?.passed).toBe(true);
  });

  it('labels explicit dates by their month and leaves an empty period without figures', () => {
    const doc = company([issue('a')]);
    expect(buildClaimSummary(doc, { periodStart: '2026-07-01', periodEnd: '2026-07-31', now: NOW }).periodLabel).toBe('2026-07');
    expect(buildClaimSummary(doc, { periodStart: '2026-07-01', periodEnd: '2026-08-31', now: NOW }).periodLabel).toBe('2026-07-01 to 2026-08-31');
    const empty = buildClaimSummary(doc, { periodStart: '2026-07-31', periodEnd: '2026-07-01', now: NOW });
    expect([empty.allocatedIssueLitres, empty.rateCalculation.errors]).toEqual([0, ['Valid claim-period dates are required for dated rates.']]);
  });
});
