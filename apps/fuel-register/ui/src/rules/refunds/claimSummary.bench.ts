// The period's claim summary (classification, review, tank controls, the
// dated refund over 200 rate rules and readiness) for 20,000 issues, against
// the period's eligibility review alone in the same run.
// Run with `npx vitest bench --run apps/fuel-register/ui/src/rules/refunds/claimSummary.bench.ts`.
import { bench, describe } from 'vitest';
import { busyPeriod, ISSUES } from '../classification/busyPeriod';
import { buildEligibilityReport, buildEligibilityReview, periodIssues } from '../classification/rules';
import type { ClaimPeriod } from '../../document/claimDocument';
import { buildClaimSummary } from './claimSummary';
import { REFUND_RATE_KIND } from './rates';

const RULES = 200;
const period: ClaimPeriod = { id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' };
const doc = busyPeriod();
doc.periods = [period];
doc.selectedPeriodId = period.id;
// 200 rules: one a day through July (some ending the same day), the rest before it.
doc.rateRules = Array.from({ length: RULES }, (_, i) => {
  const day = new Date(Date.parse('2026-07-01T00:00:00Z') - (RULES - 31 - i) * 86_400_000).toISOString().slice(0, 10);
  return { id: `rate-${String(i).padStart(3, '0')}`, kind: REFUND_RATE_KIND, effectiveFrom: day, value: 3.9 + (i % 7) * 0.0125, notes: '' };
});

describe(`a period of ${ISSUES} issues and ${RULES} rate rules`, () => {
  bench('buildClaimSummary', () => {
    buildClaimSummary({ ...doc }, { now: new Date('2026-08-01T00:00:00Z') });
  }, { iterations: 5, time: 0 });
  bench('baseline: buildEligibilityReview of the same period', () => {
    const fresh = { ...doc };
    buildEligibilityReview(fresh, period, periodIssues(fresh, period.startDate, period.endDate), buildEligibilityReport(fresh, period.startDate, period.endDate));
  }, { iterations: 5, time: 0 });
});
