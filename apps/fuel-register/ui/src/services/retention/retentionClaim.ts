// The claim figures the company backup prints for the selected period:
// the summary's litres and refund, the eligibility sign-off and VAT201
// review, the final export blockers, the dated-rate rows, the failed
// readiness checks and the issue register.

import type { DieselDocument } from '../../document/claimDocument';
import { datedRateWorkingRows } from '../../rules/refunds/datedRateRows';
import { buildExportContext } from '../../rules/scope/exportScope';
import { signoffState } from '../../rules/signoff/signoff';
import { exportBlockers, VAT201_STATUS_TEXT } from '../../rules/vat201/vat201Review';
import type { RetentionCell, RetentionClaimFigures } from './retentionWorkbook';

const yesNo = (flag: boolean): string => (flag ? 'Yes' : 'No');

/** The figures of the document's selected claim period at `now`. */
export function retentionClaimFigures(document: DieselDocument, now: Date): RetentionClaimFigures {
  const context = buildExportContext(document, now);
  const s = context.claimSummary;
  const review = context.vat201Review;
  const signoff = signoffState(document, s.eligibilityReview);
  const shownSignoff = signoff.current ?? signoff.latest;
  const shownReview = review.currentReview ?? review.latestReview;
  const rows: Array<[string, RetentionCell]> = [
    ['Total diesel purchased in period (L)', s.totalPurchasedLitres],
    ['Allocated issue litres (L)', s.allocatedIssueLitres],
    ['Controlled-tank issue litres (L)', s.controlledTankIssueLitres],
    ['Automatically classified 100% eligible issue litres (L)', s.automaticallyEligibleIssueLitres],
    ['Automatically classified 0% eligible issue litres (L)', s.automaticallyNonEligibleIssueLitres],
    ['Current eligible issue litres used for claim (L)', s.eligibleIssueLitres],
    ['Reviewed direct eligible issue litres (L)', s.reviewedEligibleIssueLitres],
    ['Reviewed direct non-eligible issue litres (L)', s.reviewedNonEligibleIssueLitres],
    ['Reviewed mixed eligible portion (L)', s.reviewedMixedEligibleLitres],
    ['Reviewed mixed non-eligible portion (L)', s.reviewedMixedNonEligibleLitres],
    ['System mixed-use issue litres awaiting human allocation (L)', s.mixedIssueLitres],
    ['Current total non-eligible issue litres (L)', s.nonEligibleIssueLitres],
    ['Unreviewed issue litres (L)', s.unreviewedIssueLitres],
    ['Stale-review issue litres (L)', s.staleReviewIssueLitres],
    ['Total unresolved issue litres (L)', s.unresolvedIssueLitres],
    ['Eligibility allocation conserved exactly', s.eligibilityAllocationConserved ? 'Yes' : 'NO: review'],
    ['Period eligibility sign-off current', yesNo(s.currentPeriodEligibilitySignedOff)],
    ['Period eligibility sign-off stale', yesNo(s.eligibilitySignoffStale)],
    ['Eligibility sign-off reviewer', shownSignoff?.reviewerInitials ?? null],
    ['Eligibility sign-off timestamp', shownSignoff?.signedOffAt ?? null],
    ['VAT201 review status', VAT201_STATUS_TEXT[review.status].label],
    ['VAT201 review current', yesNo(review.currentReview !== null)],
    ['VAT201 reviewer', shownReview?.reviewerInitials ?? null],
    ['VAT201 reviewed at', shownReview?.reviewedAt ?? null],
    ['VAT201 review note', shownReview?.note ?? null],
    ['VAT201 export blockers', exportBlockers(context).join('; ')],
    ['Recorded known losses (L)', s.recordedKnownLossLitres],
    ['Unexplained shortage excluded from claim (L)', s.unexplainedShortageLitres],
    ['Tank surplus control (L)', s.tankSurplusLitres],
    ['Signed raw tank variance: physical minus expected (L)', s.signedTankVarianceLitres],
    ['Total controlled-tank outflow represented (L)', s.totalControlledTankOutflowLitres],
    ['Total non-eligible litres: issues, known losses and shortage (L)', s.nonEligibleLitres],
    ['Rate at period start (R/litre, user-entered)', s.refundRate],
    ['Estimated refund (sum of dated eligible allocations × rates)', s.estimatedRefundAmount],
    ['Claim readiness', s.claimReadinessStatus],
    ...datedRateWorkingRows(s.rateCalculation),
  ];
  return {
    refundRatePerLitre: s.refundRate,
    vat201Rows: rows,
    issues: context.auditIssues.map((i) => ({
      severity: i.severity,
      category: i.category,
      title: i.title,
      explanation: i.explanationPlainEnglish,
      recordType: i.relatedRecordType,
      recordId: i.relatedRecordId,
      suggestedAction: i.suggestedAction,
      status: i.status,
    })),
    reviewPoints: s.readiness.failedChecks.map((c) => ({ label: c.label, detail: c.detail })),
    unexplainedShortageLitres: s.unexplainedShortageLitres,
    tankSurplusLitres: s.tankSurplusLitres,
    signedVarianceLitres: s.signedTankVarianceLitres,
  };
}
