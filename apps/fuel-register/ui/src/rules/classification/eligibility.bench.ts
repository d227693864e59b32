// The period's automatic classification and review for 20,000 issues over
// 50 machines with hour meters, against their baseline in the same run:
// collecting the period's issues alone. Each run starts from a fresh copy
// of the document, so no lookup built by an earlier run is reused.
// Run with `npx vitest bench --run apps/fuel-register/ui/src/rules/classification/eligibility.bench.ts`.
import { bench, describe } from 'vitest';
import type { ClaimPeriod } from '../../document/claimDocument';
import { ISSUES, MACHINES, busyPeriod } from './busyPeriod';
import { buildEligibilityReport, buildEligibilityReview, periodIssues } from './rules';

const doc = busyPeriod();
const period: ClaimPeriod = { id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' };

describe(`a period of ${ISSUES} issues over ${MACHINES} machines with meters`, () => {
  bench(
    'buildEligibilityReport and buildEligibilityReview',
    () => {
      const fresh = { ...doc };
      const report = buildEligibilityReport(fresh, period.startDate, period.endDate);
      buildEligibilityReview(fresh, period, periodIssues(fresh, period.startDate, period.endDate), report);
    },
    { iterations: 5, time: 0 },
  );
  bench("baseline: collecting the period's issues", () => {
    periodIssues({ ...doc }, period.startDate, period.endDate);
  });
});
