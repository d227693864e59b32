// The claim summary of a period: every figure the refund claim rests on,
// computed on demand from the claim document — purchases, issues, the
// eligibility allocation, tank controls, the dated refund and readiness.

import {
  buildEligibilityReport,
  buildEligibilityReview,
  periodIssues,
  type EligibilityReport,
  type EligibilityReview,
  type FactOverrides,
  type TankControls,
} from '../classification/rules';
import { selectedPeriod, type ClaimPeriod, type DieselDocument, type LedgerAccount } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import { documentScopeRecords, openExceptionsInScope, type ExceptionRecord } from '../register/issueRegister';
import { signoffState } from '../signoff/signoff';
import { previousTankWeek, reconcileTankWeek, type TankWeek } from '../tanks/tankWeeks';
import { buildReadiness, type Readiness } from './readiness';
import { calculateDatedRefund, litresOf, type ExcludedControl, type RateCalculation } from './refund';
import { rateOnDate } from './rates';
import { purchaseReversalStatus } from './reversals';

export interface ClaimSummaryOptions {
  periodStart?: string;
  periodEnd?: string;
  periodId?: string;
  periodLabel?: string;
  report?: EligibilityReport;
  factOverrides?: FactOverrides;
  /** Replaces the document's legacy rate when above 0. */
  rate?: number;
  now?: Date;
}

export interface ClaimSummary {
  periodId: string;
  periodLabel: string;
  periodStart: string;
  periodEnd: string;
  totalPurchasedLitres: number;
  allocatedIssueLitres: number;
  totalUsedLitres: number;
  controlledTankIssueLitres: number;
  provisionalSystemEligibleIssueLitres: number;
  automaticallyEligibleIssueLitres: number;
  automaticallyNonEligibleIssueLitres: number;
  reviewedEligibleIssueLitres: number;
  reviewedNonEligibleIssueLitres: number;
  reviewedMixedEligibleLitres: number;
  reviewedMixedNonEligibleLitres: number;
  unreviewedIssueLitres: number;
  staleReviewIssueLitres: number;
  unresolvedIssueLitres: number;
  pendingReviewIssueLitres: number;
  pendingReviewLitres: number;
  eligibleIssueLitres: number;
  eligibleLitres: number;
  nonEligibleIssueLitres: number;
  mixedIssueLitres: number;
  mixedLitres: number;
  eligibilityAllocationConserved: boolean;
  currentPeriodEligibilitySignedOff: boolean;
  eligibilitySignoffStale: boolean;
  recordedKnownLossLitres: number;
  unexplainedShortageLitres: number;
  tankSurplusLitres: number;
  signedTankVarianceLitres: number;
  tankVarianceLitres: number;
  totalControlledTankOutflowLitres: number;
  nonEligibleLitres: number;
  refundRate: number;
  rateCalculation: RateCalculation;
  estimatedRefundAmount: number;
  claimReadinessStatus: Readiness['status'];
  readiness: Readiness;
  eligibilityReview: EligibilityReview;
  eligibilityReport: EligibilityReport;
  generatedAt: string;
}

const KNOWN_STATUSES = new Set(['Draft', 'InReview', 'Exported', 'Locked']);

interface ResolvedPeriod {
  id: string;
  label: string;
  start: string;
  end: string;
  record: ClaimPeriod;
}

function datesLabel(start: string, end: string): string {
  return start.slice(0, 7) === end.slice(0, 7) && start.length >= 7 ? start.slice(0, 7) : `${start} to ${end}`;
}

function resolvePeriod(doc: DieselDocument, o: ClaimSummaryOptions): ResolvedPeriod {
  let id: string;
  let label: string;
  let start: string;
  let end: string;
  const chosen = selectedPeriod(doc) ?? doc.periods[0];
  if (o.periodStart !== undefined || o.periodEnd !== undefined) {
    start = o.periodStart ?? '';
    end = o.periodEnd ?? '';
    id = o.periodId ?? chosen?.id ?? 'legacy-period';
    label = o.periodLabel ?? datesLabel(start, end);
  } else if (chosen) {
    ({ id } = chosen);
    label = chosen.label;
    start = chosen.startDate;
    end = chosen.endDate;
  } else {
    id = 'legacy-period';
    start = doc.period?.start ?? '';
    end = doc.period?.end ?? '';
    label = doc.period?.label ?? '';
  }
  const stored = doc.periods.find((p) => p.id === id && p.startDate === start && p.endDate === end) ?? doc.periods.find((p) => p.id === id);
  const record: ClaimPeriod = stored
    ? { ...stored, status: KNOWN_STATUSES.has(stored.status) ? stored.status : 'Draft' }
    : { id: 'legacy-period', periodType: 'Monthly', startDate: start, endDate: end, label, status: 'Draft', reviewerNotes: '' };
  return { id, label, start, end, record };
}

export function buildClaimSummary(doc: DieselDocument, options: ClaimSummaryOptions = {}): ClaimSummary {
  const period = resolvePeriod(doc, options);
  const { start, end } = period;
  const valid = !!start && !!end && start <= end;
  const inPeriod = (d: unknown) => valid && typeof d === 'string' && start <= d && d <= end;
  const movements = doc.movements as unknown as LitreMovement[];
  const accounts = doc.accounts as LedgerAccount[];
  const weeks = doc.tankWeeks as unknown as TankWeek[];
  const tankIds = new Set(accounts.filter((a) => a.kind === 'tank').map((a) => a.id));
  const purchases = (doc.purchases as { id: string; date?: unknown; litresMl?: unknown }[]).filter((p) => inPeriod(p.date));
  const issues = valid ? periodIssues(doc, start, end) : [];
  const report = options.report ?? buildEligibilityReport(doc, start, end, options.factOverrides);

  // Accepted tank weeks ending in the period, reconciled on their accepted closing.
  const shortageByDate = new Map<string, number>();
  let signed = 0;
  let shortage = 0;
  let surplus = 0;
  for (const week of weeks) {
    if (typeof week.acceptedClosingMl !== 'number' || !inPeriod(week.weekEnd)) continue;
    const v = reconcileTankWeek(accounts, movements, { ...week, physicalClosingMl: week.acceptedClosingMl }, previousTankWeek(weeks, week)).varianceMl ?? 0;
    signed += v;
    if (v < 0) {
      shortage += -v;
      shortageByDate.set(week.weekEnd, (shortageByDate.get(week.weekEnd) ?? 0) - v);
    } else surplus += v;
  }
  const losses = movements.filter((m) => m.status === 'posted' && m.type === 'spill_loss' && tankIds.has(m.sourceAccountId) && inPeriod(m.date));
  const knownLossMl = losses.reduce((s, m) => s + m.litresMl, 0);
  const controls: TankControls = { recordedKnownLossMl: knownLossMl, unexplainedShortageMl: shortage, tankSurplusMl: surplus, signedTankVarianceMl: signed };
  const review = buildEligibilityReview(doc, period.record, issues, report, controls);
  const excluded: ExcludedControl[] = [
    ...losses.map((m) => ({ date: m.date, litresMl: m.litresMl })),
    ...[...shortageByDate].map(([date, litresMl]) => ({ date, litresMl })),
  ];
  const legacyRate = typeof options.rate === 'number' && options.rate > 0 ? options.rate : doc.refundRatePerLitre;
  const refundRate = rateOnDate(doc.rateRules, start, legacyRate);
  const rateCalculation = calculateDatedRefund(start, end, doc.rateRules, legacyRate, review.lines, excluded);
  const signoff = signoffState(doc, review);
  const openExceptions = openExceptionsInScope(doc.exceptions as unknown as ExceptionRecord[], start, end, documentScopeRecords(doc));
  const readiness = buildReadiness({
    business: doc.business,
    periodStart: start || undefined,
    periodEnd: end || undefined,
    purchases,
    unresolvedLitres: litresOf(review.unresolvedMl),
    openExceptions,
    refundRate,
    rateErrors: rateCalculation.errors,
    conservationOk: review.conservationOk,
    signedOff: signoff.current !== null,
    signoffStale: signoff.anyStored && signoff.current === null,
    ledger: { accounts, movements, tankWeeks: weeks },
  });
  const controlledMl = issues.filter((m) => tankIds.has(m.sourceAccountId)).reduce((s, m) => s + m.litresMl, 0);
  const purchasedMl = purchases.filter((p) => purchaseReversalStatus(p, movements) !== 'full').reduce((s, p) => s + (typeof p.litresMl === 'number' ? p.litresMl : 0), 0);
  const eligibleMl = review.classifiedEligibleMl;
  const nonEligibleIssueMl = review.classifiedNonEligibleMl;
  const mixedMl = review.lines.reduce((s, l) => (l.systemResult.bucket === 'mixed' ? s + l.movement.litresMl : s), 0);
  const L = litresOf;
  return {
    periodId: period.id,
    periodLabel: period.label,
    periodStart: start,
    periodEnd: end,
    totalPurchasedLitres: L(purchasedMl),
    allocatedIssueLitres: L(review.allocatedIssueMl),
    totalUsedLitres: L(review.allocatedIssueMl),
    controlledTankIssueLitres: L(controlledMl),
    provisionalSystemEligibleIssueLitres: L(review.provisionalSystemEligibleMl),
    automaticallyEligibleIssueLitres: L(review.automaticallyEligibleMl),
    automaticallyNonEligibleIssueLitres: L(review.automaticallyNonEligibleMl),
    reviewedEligibleIssueLitres: L(review.reviewedEligibleMl),
    reviewedNonEligibleIssueLitres: L(review.reviewedNonEligibleMl),
    reviewedMixedEligibleLitres: L(review.reviewedMixedEligibleMl),
    reviewedMixedNonEligibleLitres: L(review.reviewedMixedNonEligibleMl),
    unreviewedIssueLitres: L(review.unreviewedMl),
    staleReviewIssueLitres: L(review.staleReviewMl),
    unresolvedIssueLitres: L(review.unresolvedMl),
    pendingReviewIssueLitres: L(review.unresolvedMl),
    pendingReviewLitres: L(review.unresolvedMl),
    eligibleIssueLitres: L(eligibleMl),
    eligibleLitres: L(eligibleMl),
    nonEligibleIssueLitres: L(nonEligibleIssueMl),
    mixedIssueLitres: L(mixedMl),
    mixedLitres: L(mixedMl),
    eligibilityAllocationConserved: review.conservationOk,
    currentPeriodEligibilitySignedOff: signoff.current !== null,
    eligibilitySignoffStale: signoff.anyStored && signoff.current === null,
    recordedKnownLossLitres: L(knownLossMl),
    unexplainedShortageLitres: L(shortage),
    tankSurplusLitres: L(surplus),
    signedTankVarianceLitres: L(signed),
    tankVarianceLitres: L(signed),
    totalControlledTankOutflowLitres: L(controlledMl + knownLossMl + shortage),
    nonEligibleLitres: L(nonEligibleIssueMl + knownLossMl + shortage),
    refundRate,
    rateCalculation,
    estimatedRefundAmount: rateCalculation.estimatedRefundAmount,
    claimReadinessStatus: readiness.status,
    readiness,
    eligibilityReview: review,
    eligibilityReport: report,
    generatedAt: (options.now ?? new Date()).toISOString(),
  };
}
