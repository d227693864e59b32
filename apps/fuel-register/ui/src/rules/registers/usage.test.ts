import { describe, expect, it } from 'vitest';
import { captureRow, NOW, sheetOf, testDocument, withSheets } from '../capture/testDocument';
import { buildEligibilityReport, buildReviewContext, type ReviewEvent } from '../classification/rules';
import type { ClaimPeriod, DieselDocument } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import { eligibilityFigures, selectedPeriodReviewText } from '../../pieces/registers/UsageTables';
import { classifiedEligibleMl, unresolvedMl, usageDayText, usageSummary } from './usage';

const issue = (id: string, to: 'acc-tr01' | 'acc-bk01', litresMl: number, date = '2026-07-07'): LitreMovement => ({
  id,
  type: 'tank_issue',
  status: 'posted',
  date,
  litresMl,
  sourceAccountId: 'acc-tank1',
  destinationAccountId: to,
  sheetId: 'sh-1',
  sheetRowId: `row-${id}`,
  activityId: 'act-1',
  activityCode: 'ORCH',
  memo: '',
  createdAt: NOW.toISOString(),
  postedAt: NOW.toISOString(),
});

// July's issues on the signed, posted sheet sh-1: an eligible tractor's (automatic), and the mixed bakkie's
// with a current apportionment, a current "keep pending", a review made on other facts (stale) and none;
// and one June issue, outside the selected period.
function farm(): DieselDocument {
  const july = [
    issue('auto', 'acc-tr01', 50_000),
    issue('mixed', 'acc-bk01', 40_000),
    issue('pending', 'acc-bk01', 10_000),
    issue('stale', 'acc-bk01', 30_000),
    issue('open', 'acc-bk01', 30_000),
  ];
  const june = { ...issue('june', 'acc-tr01', 70_000, '2026-06-20'), sheetId: undefined, sheetRowId: undefined };
  const base = testDocument(5000);
  const rows = july.map((m, i) => captureRow('sh-1', i + 1, { id: m.sheetRowId as string, date: m.date, assetCode: m.destinationAccountId === 'acc-tr01' ? 'TR01' : 'BK01' }));
  const plain = withSheets(base, [sheetOf('sh-1', '2026-W28', 'Posted', true)], rows);
  const doc = { ...plain, movements: [...plain.movements, ...([...july, june] as unknown as DieselDocument['movements'])] };
  const period = doc.periods.find((p) => p.id === doc.selectedPeriodId) as ClaimPeriod;
  const report = buildEligibilityReport(doc, period.startDate, period.endDate);
  const review = (movementId: string, decision: string, [eligibleMl, nonEligibleMl, unresolved]: number[], fingerprint?: string): ReviewEvent => {
    const line = report.lines.find((l) => l.movementId === movementId)!;
    const movement = doc.movements.find((m) => m.id === movementId) as unknown as LitreMovement;
    return {
      id: `ev-${movementId}`,
      periodId: period.id,
      movementId,
      decision,
      reviewerInitials: 'AB',
      reviewedAt: NOW.toISOString(),
      note: 'Checked against the logbook.',
      systemBucket: line.bucket,
      systemReasons: line.failedTests,
      systemBlockingFacts: [],
      reviewInputFingerprint: fingerprint ?? buildReviewContext(doc, period, movement, line).reviewInputFingerprint,
      source: 'individual',
      eligibleMl,
      nonEligibleMl,
      unresolvedMl: unresolved,
      movementLitresMl: movement.litresMl,
      ...(decision === 'mixed_apportionment' ? { eligiblePercentage: 50 } : {}),
    };
  };
  return {
    ...doc,
    eligibilityReviewEvents: [
      review('mixed', 'mixed_apportionment', [20_000, 20_000, 0]),
      review('pending', 'keep_pending', [0, 0, 10_000]),
      review('stale', 'mixed_apportionment', [15_000, 15_000, 0], 'made-on-other-facts'),
    ],
  };
}

describe("usageSummary's eligibility figures", () => {
  it.each([
    ['auto', 'fully_eligible', 'automatic_eligible', null, 50_000, 0, 0],
    ['mixed', 'mixed', 'current_final', 'mixed_apportionment', 20_000, 20_000, 0],
    ['pending', 'mixed', 'current_pending', 'keep_pending', 0, 0, 10_000],
    ['stale', 'mixed', 'stale', null, 0, 0, 30_000],
    ['open', 'mixed', 'unreviewed', null, 0, 0, 30_000],
    ['june', 'outside_period', 'outside_selected_period', null, 0, 0, 0],
  ])('issue %s reads %s, %s, decision %s, eligible %d, non-eligible %d, unresolved %d', (id, bucket, status, decision, eligible, nonEligible, unresolved) => {
    const row = usageSummary(farm(), 'all_history').rows.find((r) => r.movement.id === id)!;
    expect([row.eligibility.systemBucket, row.eligibility.reviewStatus, row.eligibility.decision, row.eligibility.eligibleMl, row.eligibility.nonEligibleMl, row.eligibility.unresolvedMl]).toEqual([
      bucket,
      status,
      decision,
      eligible,
      nonEligible,
      unresolved,
    ]);
  });

  it.each(['selected_period', 'all_history'] as const)("totals each machine's selected-period eligibility, in the %s scope alike", (scope) => {
    const summary = usageSummary(farm(), scope);
    const figures = Object.fromEntries(summary.assets.map((g) => [g.code, eligibilityFigures(g.eligibility).map((f) => [f.label, f.ml])]));
    expect(figures).toEqual({
      BK01: [
        ['Automatically eligible', 0],
        ['Automatically non-eligible', 0],
        ['Reviewed eligible', 0],
        ['Reviewed mixed eligible', 20_000],
        ['Reviewed non-eligible', 0],
        ['Reviewed mixed non-eligible', 20_000],
        ['Unresolved', 70_000],
        ['Stale review', 30_000],
        ['Unreviewed', 30_000],
      ],
      TR01: [
        ['Automatically eligible', 50_000],
        ['Automatically non-eligible', 0],
        ['Reviewed eligible', 0],
        ['Reviewed mixed eligible', 0],
        ['Reviewed non-eligible', 0],
        ['Reviewed mixed non-eligible', 0],
        ['Unresolved', 0],
        ['Stale review', 0],
        ['Unreviewed', 0],
      ],
    });
    expect(summary.assets.map((g) => [g.code, g.eligibility.provisionalSystemEligibleMl, g.eligibility.pendingMl, selectedPeriodReviewText(g.eligibility)])).toEqual([
      ['BK01', 0, 10_000, '70 L needs attention'],
      ['TR01', 50_000, 0, 'No stale/unresolved litres'],
    ]);
    // The register's tiles: the eligible and the unresolved millilitres of the rows in scope.
    expect([classifiedEligibleMl(summary.rows), unresolvedMl(summary.rows)]).toEqual([70_000, 70_000]);
    // An activity's classified eligible litres are its reviewed ones, the mixed ones included.
    const orch = summary.activities.find((g) => g.code === 'ORCH')!;
    expect([orch.eligibility.reviewedEligibleMl + orch.eligibility.reviewedMixedEligibleMl, orch.eligibility.unresolvedMl]).toEqual([20_000, 70_000]);
  });

  it("shows a machine's first and last use as the screens show dates, and none as no issues", () => {
    const summary = usageSummary(farm(), 'all_history');
    expect(summary.assets.map((g) => [g.code, usageDayText(g.firstDate), usageDayText(g.lastDate)])).toEqual([
      ['BK01', '07/07/2026', '07/07/2026'],
      ['TR01', '20/06/2026', '07/07/2026'],
    ]);
    expect(usageDayText(null)).toBe('No issues');
  });

  it('reads every issue as outside the selected period when the company has no claim period', () => {
    const doc = { ...farm(), periods: [], selectedPeriodId: '' };
    const summary = usageSummary(doc, 'all_history');
    expect(new Set(summary.rows.map((r) => r.eligibility.reviewStatus))).toEqual(new Set(['outside_selected_period']));
    expect(summary.assets.map((g) => selectedPeriodReviewText(g.eligibility))).toEqual(['No stale/unresolved litres', 'No stale/unresolved litres']);
  });
});
