// Claim readiness: the period graded by the facts a refund claim rests on,
// and the period's tank controls (uncovered issues, weeks without an
// accepted closing, weeks whose variance adjustment is wrong).

import { countOf, displayDate } from '@ledvik/ui-shared/display';
import type { ReadinessStatus } from '../status/badges';
import type { BusinessEntity, LedgerAccount } from '../../document/claimDocument';
import { validDate } from '../../document/periodKey';
import type { LitreMovement } from '../ledger/ledger';
import { litresText } from '../ledger/units';
import { adjustmentsMatch, currentAdjustments, previousTankWeek, reconcileTankWeek, type TankWeek } from '../tanks/tankWeeks';

export type AdjustmentReason = 'negative_stock' | 'multiple' | 'missing' | 'mismatched';

export interface AdjustmentProblem {
  week: TankWeek;
  reason: AdjustmentReason;
  rawVarianceMl: number;
  currentAdjustmentCount: number;
}

export interface PeriodTankControls {
  relevantWeeks: TankWeek[];
  uncoveredTankIssueMovements: LitreMovement[];
  missingAcceptedClosingWeeks: TankWeek[];
  adjustmentProblems: AdjustmentProblem[];
}

const periodValid = (start: string | undefined, end: string | undefined): start is string =>
  typeof start === 'string' && typeof end === 'string' && validDate(start) && validDate(end) && start <= end;

const accepted = (w: TankWeek): boolean => typeof w.acceptedClosingMl === 'number';

export function reviewPeriodTankControls(
  start: string | undefined,
  end: string | undefined,
  accounts: readonly LedgerAccount[],
  movements: readonly LitreMovement[],
  weeks: readonly TankWeek[],
): PeriodTankControls {
  if (!periodValid(start, end)) return { relevantWeeks: [], uncoveredTankIssueMovements: [], missingAcceptedClosingWeeks: [], adjustmentProblems: [] };
  const last = end as string;
  const inPeriod = (date: unknown) => typeof date === 'string' && start <= date && date <= last;
  const tanks = new Set(accounts.filter((a) => a.kind === 'tank').map((a) => a.id));
  const uncoveredTankIssueMovements = movements.filter(
    (m) =>
      m.status === 'posted' &&
      (m.type === 'tank_issue' || m.type === 'garage_fill') &&
      tanks.has(m.sourceAccountId) &&
      inPeriod(m.date) &&
      !weeks.some((w) => w.tankAccountId === m.sourceAccountId && w.weekStart <= m.date && m.date <= w.weekEnd),
  );
  const relevantWeeks = weeks
    .filter((w) => inPeriod(w.weekEnd))
    .sort((a, b) => cmp(a.weekEnd, b.weekEnd) || cmp(a.tankAccountId, b.tankAccountId) || cmp(a.id, b.id));
  const adjustmentProblems: AdjustmentProblem[] = [];
  for (const week of relevantWeeks) {
    if (!accepted(week)) continue;
    const rec = reconcileTankWeek(accounts, movements, { ...week, physicalClosingMl: week.acceptedClosingMl }, previousTankWeek(weeks, week));
    const variance = rec.varianceMl ?? 0;
    const adjustments = currentAdjustments(movements, week);
    let reason: AdjustmentReason | null;
    if (rec.negativeStock) reason = 'negative_stock';
    else if (adjustments.length > 1) reason = 'multiple';
    else if (variance === 0 && adjustments.length === 0) reason = null;
    else if (adjustments.length === 0) reason = 'missing';
    else reason = adjustmentsMatch(accounts, adjustments, week.tankAccountId, variance) ? null : 'mismatched';
    if (reason) adjustmentProblems.push({ week, reason, rawVarianceMl: variance, currentAdjustmentCount: adjustments.length });
  }
  return { relevantWeeks, uncoveredTankIssueMovements, missingAcceptedClosingWeeks: relevantWeeks.filter((w) => !accepted(w)), adjustmentProblems };
}

function cmp(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

export type Severity = 'high' | 'review';

export interface ReadinessCheck {
  id: string;
  label: string;
  passed: boolean;
  failureSeverity: Severity;
  detail: string;
}


export interface Readiness {
  status: ReadinessStatus;
  checks: ReadinessCheck[];
  failedChecks: ReadinessCheck[];
}

export interface ReadinessInput {
  business: Pick<BusinessEntity, 'vatNumber' | 'dieselRefundRegistered'>;
  periodStart: string | undefined;
  periodEnd: string | undefined;
  purchases: readonly unknown[];
  unresolvedLitres: number;
  openExceptions: readonly unknown[];
  refundRate: number;
  rateErrors: readonly string[];
  conservationOk?: boolean;
  signedOff?: boolean;
  signoffStale?: boolean;
  ledger?: { accounts: readonly LedgerAccount[]; movements: readonly LitreMovement[]; tankWeeks: readonly TankWeek[] };
}

/** A tank-week reason for reading: its first underscore as a space. */
export const reasonText = (reason: string): string => reason.replace('_', ' ');

export function buildReadiness(input: ReadinessInput): Readiness {
  const checks: ReadinessCheck[] = [];
  const add = (id: string, label: string, passed: boolean, failureSeverity: Severity, detail: string) => checks.push({ id, label, passed, failureSeverity, detail });
  const { periodStart: start, periodEnd: end } = input;
  add(
    'vat-number',
    'VAT number captured',
    typeof input.business.vatNumber === 'string' && input.business.vatNumber.trim() !== '',
    'high',
    'The claimant must be a registered VAT vendor. Capture the VAT number in Company Setup.',
  );
  add(
    'diesel-registered',
    'Registered for diesel refunds',
    input.business.dieselRefundRegistered === true,
    'high',
    'Only taxpayers registered for the diesel refund scheme may claim. Confirm registration in Company Setup.',
  );
  const valid = !!start && !!end && start <= end;
  add('vat-period', 'VAT claim period selected', valid, 'high', 'Select a VAT claim period. The support pack is prepared per period, not as a lifetime total.');
  const purchasesOk = !valid || input.purchases.length > 0;
  add(
    'purchases-in-period',
    'At least one purchase in the selected period',
    purchasesOk,
    'review',
    purchasesOk ? 'Purchases are present in the selected period.' : `No diesel purchases fall inside ${start} to ${end}. A claim needs supported purchase invoices for the period.`,
  );
  const pendingOk = !(input.unresolvedLitres > 0);
  add(
    'pending-review',
    'No unreviewed, stale, or pending eligibility litres',
    pendingOk,
    'review',
    pendingOk
      ? 'Every issue litre has a current automatic or final human allocation.'
      : `${litresText(Math.round(input.unresolvedLitres * 1000), 3)} of issued diesel is unreviewed, stale, or pending information and cannot be claimed yet.`,
  );
  if (input.conservationOk !== undefined) {
    add(
      'eligibility-conservation',
      'Eligibility allocations conserve exact issue millilitres',
      input.conservationOk,
      'high',
      input.conservationOk
        ? 'Classified eligible, classified non-eligible, and unresolved portions reconcile exactly to issued millilitres.'
        : 'Eligibility allocations do not reconcile to the original issue millilitres. Do not use the claim figures.',
    );
  }
  if (input.signedOff !== undefined) {
    add(
      'eligibility-signoff',
      'Period eligibility review is signed off and current',
      input.signedOff,
      'review',
      input.signedOff
        ? 'The selected period has a current eligibility sign-off.'
        : input.signoffStale
          ? 'The prior eligibility sign-off is stale because issue facts or reviews changed.'
          : "Complete every item review, then sign off the selected period's eligibility.",
    );
  }
  const open = input.openExceptions.length;
  add(
    'open-exceptions',
    'No open exceptions blocking the claim',
    open === 0,
    'high',
    open === 0 ? 'No open exceptions.' : `${countOf(open, 'open exception')} must be reviewed, corrected, approved, or excluded before the period is claim-ready.`,
  );
  if (input.ledger) {
    const tc = reviewPeriodTankControls(start, end, input.ledger.accounts, input.ledger.movements, input.ledger.tankWeeks);
    const uncovered = tc.uncoveredTankIssueMovements;
    add(
      'tank-week-coverage',
      'Controlled-tank issues have a covering tank week',
      uncovered.length === 0,
      'high',
      uncovered.length === 0
        ? 'Every posted controlled-tank issue in the selected period has a covering tank week.'
        : `${countOf(uncovered.length, 'posted controlled-tank issue')} in the selected period ${uncovered.length === 1 ? 'has' : 'have'} no covering tank week: ${uncovered.map((m) => `${m.id} (${displayDate(m.date)})`).join(', ')}.`,
    );
    const unaccepted = tc.missingAcceptedClosingWeeks;
    add(
      'tank-weeks-accepted',
      'Tank weeks have accepted closing dips',
      unaccepted.length === 0,
      'high',
      unaccepted.length === 0
        ? 'Every tank week closing in the selected period has an accepted closing dip.'
        : `${countOf(unaccepted.length, 'tank week')} closing in the selected period still ${unaccepted.length === 1 ? 'needs' : 'need'} deliberate dip acceptance: ${unaccepted.map((w) => `${w.isoWeek} (${w.tankAccountId})`).join(', ')}.`,
    );
    const problems = tc.adjustmentProblems;
    add(
      'tank-week-adjustments',
      'Accepted tank weeks have the correct current variance adjustment',
      problems.length === 0,
      'high',
      problems.length === 0
        ? 'Accepted tank-week snapshots and their current linked variance adjustments agree.'
        : `${countOf(problems.length, 'accepted tank week')} ${problems.length === 1 ? 'has' : 'have'} negative expected stock or a missing, duplicate, or mismatched linked variance adjustment: ${problems
            .map((p) => `${p.week.isoWeek} (${p.week.tankAccountId}: ${reasonText(p.reason)})`)
            .join(', ')}.`,
    );
  }
  const rateOk = Number.isFinite(input.refundRate) && input.refundRate > 0 && input.rateErrors.length === 0;
  add(
    'refund-rate',
    'Refund rate entered for estimate',
    rateOk,
    'review',
    input.rateErrors.length > 0
      ? input.rateErrors.join(' ')
      : 'Enter the current SARS diesel refund rate (R/litre) before relying on the estimated refund. The rate is never hard-coded.',
  );
  const failedChecks = checks.filter((c) => !c.passed);
  const status: ReadinessStatus = failedChecks.length === 0 ? 'Ready' : failedChecks.some((c) => c.failureSeverity === 'high') ? 'HighRisk' : 'NeedsReview';
  return { status, checks, failedChecks };
}
