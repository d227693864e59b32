// The VAT201 support review: a reviewer's recorded confirmation of one
// period's exact snapshot (eligibility sign-off, litre allocation, rate,
// purchases, tank controls, readiness and high-risk audit issues), current
// only while a fingerprint of that snapshot is unchanged, and the final
// export gate that a current review opens.

import { canonicalJson } from '../classification/canonicalJson';
import type { ClaimPeriod, DieselDocument, LedgerAccount } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import type { ClaimSummary } from '../refunds/claimSummary';
import { isUsableRate } from '../refunds/rates';
import { reviewPeriodTankControls } from '../refunds/readiness';
import { purchaseReversalStatus } from '../refunds/reversals';
import { buildIssueRegister, overridesOf, sortBySeverity, type AuditIssue } from '../register/issueRegister';
import { signoffState, type SignoffEvent } from '../signoff/signoff';
import type { TankWeek } from '../tanks/tankWeeks';

export const VAT201_FINGERPRINT_TAG = 'diesel-vat201-review-v1';

export type Vat201Status = 'blocked' | 'ready_to_review' | 'reviewed_current' | 'reviewed_stale';

export const VAT201_STATUS_TEXT: Record<Vat201Status, { label: string; text: string }> = {
  blocked: { label: 'Blocked', text: 'Complete the listed controls before VAT201 support can be reviewed.' },
  ready_to_review: { label: 'Ready for review', text: 'All current controls passed. Confirm the exact snapshot below.' },
  reviewed_current: { label: 'Current', text: 'The saved VAT201 review matches the current period figures and controls.' },
  reviewed_stale: { label: 'Review stale — figures changed', text: 'History is retained, but a fresh review is required before export readiness.' },
};

export interface Vat201Blocker {
  id: string;
  message: string;
  nonBypassable: boolean;
}

export interface AcceptedRisk {
  issueId: string;
  title: string;
  severity: string;
  reviewerNote: string;
}

export interface ClaimSummarySnapshot {
  periodId: string;
  periodStart: string;
  periodEnd: string;
  totalPurchasedLitres: number;
  allocatedIssueLitres: number;
  automaticallyEligibleIssueLitres?: number | null;
  automaticallyNonEligibleIssueLitres?: number | null;
  manuallyReviewedEligibleIssueLitres?: number | null;
  manuallyReviewedNonEligibleIssueLitres?: number | null;
  reviewedEligibleIssueLitres: number;
  reviewedNonEligibleIssueLitres: number;
  unresolvedIssueLitres: number;
  recordedKnownLossLitres: number;
  unexplainedShortageLitres: number;
  tankSurplusLitres: number;
  signedTankVarianceLitres: number;
  estimatedRefundAmount: number;
  rateCalculation?: unknown;
}

export interface ReadinessSnapshot {
  status: string;
  checks: { id: string; passed: boolean; failureSeverity: string; detail: string }[];
}

export interface AuditSnapshot {
  issues: { id: string; severity: string; status: string; reviewerNote: string }[];
}

export interface Vat201ReviewEvent {
  id: string;
  periodId: string;
  reviewerInitials: string;
  reviewedAt: string;
  note: string;
  eligibilitySignoffEventId: string;
  claimSummarySnapshot: ClaimSummarySnapshot;
  refundRate: number;
  readinessSnapshot: ReadinessSnapshot;
  auditSnapshot: AuditSnapshot;
  vat201Fingerprint: string;
  priorVat201ReviewEventId?: string;
  [member: string]: unknown;
}

export interface Vat201Review {
  period: ClaimPeriod | null;
  summary: ClaimSummary;
  auditIssues: AuditIssue[];
  claimSummarySnapshot: ClaimSummarySnapshot;
  readinessSnapshot: ReadinessSnapshot;
  auditSnapshot: AuditSnapshot;
  acceptedRisks: AcceptedRisk[];
  currentEligibilitySignoff: SignoffEvent | null;
  blockers: Vat201Blocker[];
  canReview: boolean;
  liveFingerprint: string;
  latestReview: Vat201ReviewEvent | null;
  /** Whether any review object of the period is stored, well-formed or not. */
  anyStoredReview: boolean;
  currentReview: Vat201ReviewEvent | null;
  status: Vat201Status;
}

// ---- Snapshots ----

const byId = <T extends { id: string }>(a: T, b: T) => (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);
const isText = (v: unknown): v is string => typeof v === 'string';
const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const blank = (v: unknown) => !isText(v) || v.trim() === '';
const litres = (ml: number) => Math.round(ml) / 1000;

export function claimSummarySnapshot(summary: ClaimSummary): ClaimSummarySnapshot {
  const r = summary.eligibilityReview;
  return {
    periodId: summary.periodId,
    periodStart: summary.periodStart,
    periodEnd: summary.periodEnd,
    totalPurchasedLitres: summary.totalPurchasedLitres,
    allocatedIssueLitres: summary.allocatedIssueLitres,
    automaticallyEligibleIssueLitres: summary.automaticallyEligibleIssueLitres,
    automaticallyNonEligibleIssueLitres: summary.automaticallyNonEligibleIssueLitres,
    manuallyReviewedEligibleIssueLitres: litres(r.reviewedEligibleMl + r.reviewedMixedEligibleMl),
    manuallyReviewedNonEligibleIssueLitres: litres(r.reviewedNonEligibleMl + r.reviewedMixedNonEligibleMl),
    reviewedEligibleIssueLitres: summary.eligibleIssueLitres,
    reviewedNonEligibleIssueLitres: summary.nonEligibleIssueLitres,
    unresolvedIssueLitres: summary.unresolvedIssueLitres,
    recordedKnownLossLitres: summary.recordedKnownLossLitres,
    unexplainedShortageLitres: summary.unexplainedShortageLitres,
    tankSurplusLitres: summary.tankSurplusLitres,
    signedTankVarianceLitres: summary.signedTankVarianceLitres,
    estimatedRefundAmount: summary.estimatedRefundAmount,
    rateCalculation: summary.rateCalculation,
  };
}

const LEGACY_SNAPSHOT_MEMBERS = ['automaticallyEligibleIssueLitres', 'automaticallyNonEligibleIssueLitres', 'manuallyReviewedEligibleIssueLitres', 'manuallyReviewedNonEligibleIssueLitres'] as const;

function legacySummarySnapshot(s: ClaimSummarySnapshot): ClaimSummarySnapshot {
  const copy: Record<string, unknown> = { ...s };
  for (const k of LEGACY_SNAPSHOT_MEMBERS) delete copy[k];
  return copy as unknown as ClaimSummarySnapshot;
}

export function readinessSnapshot(summary: ClaimSummary): ReadinessSnapshot {
  return {
    status: summary.readiness.status,
    checks: summary.readiness.checks.map(({ id, passed, failureSeverity, detail }) => ({ id, passed, failureSeverity, detail })).sort(byId),
  };
}

const LEGACY_PASSED_DETAILS: Record<string, string> = {
  'pending-review': 'Every issue litre has a current final item review.',
  'eligibility-conservation': 'Reviewed eligible, reviewed non-eligible, and unresolved portions reconcile exactly to issued millilitres.',
};

function legacyReadinessSnapshot(s: ReadinessSnapshot): ReadinessSnapshot {
  return { status: s.status, checks: s.checks.map((c) => (c.passed && c.id in LEGACY_PASSED_DETAILS ? { ...c, detail: LEGACY_PASSED_DETAILS[c.id]! } : c)) };
}

export function auditSnapshot(issues: readonly AuditIssue[], overrides: readonly unknown[] | undefined): AuditSnapshot {
  const stored = overridesOf(overrides);
  return {
    issues: issues
      .filter((i) => i.severity === 'Critical' || i.severity === 'High' || i.status === 'AcceptedRisk')
      .map((i) => ({ id: i.id, severity: i.severity, status: i.status, reviewerNote: (stored.get(i.id)?.reviewerNote ?? '').trim() }))
      .sort(byId),
  };
}

// ---- Shape checks of stored events ----

function isRateCalculationShape(v: unknown): boolean {
  if (typeof v !== 'object' || v === null) return false;
  const c = v as Record<string, unknown>;
  return Array.isArray(c.slices) && typeof c.complete === 'boolean' && Array.isArray(c.errors) && c.errors.every(isText) && finite(c.estimatedRefundAmount);
}

export function isClaimSummarySnapshot(v: unknown): v is ClaimSummarySnapshot {
  if (typeof v !== 'object' || v === null) return false;
  const s = v as Record<string, unknown>;
  const texts = ['periodId', 'periodStart', 'periodEnd'];
  const numbers = [
    'totalPurchasedLitres',
    'allocatedIssueLitres',
    'reviewedEligibleIssueLitres',
    'reviewedNonEligibleIssueLitres',
    'unresolvedIssueLitres',
    'recordedKnownLossLitres',
    'unexplainedShortageLitres',
    'tankSurplusLitres',
    'signedTankVarianceLitres',
    'estimatedRefundAmount',
  ];
  return (
    texts.every((k) => isText(s[k])) &&
    numbers.every((k) => finite(s[k])) &&
    LEGACY_SNAPSHOT_MEMBERS.every((k) => s[k] === undefined || s[k] === null || finite(s[k])) &&
    (s.rateCalculation === undefined || isRateCalculationShape(s.rateCalculation))
  );
}

function isReadinessSnapshot(v: unknown): v is ReadinessSnapshot {
  const s = v as Record<string, unknown> | null;
  return (
    !!s &&
    typeof s === 'object' &&
    isText(s.status) &&
    Array.isArray(s.checks) &&
    s.checks.every((c: Record<string, unknown> | null) => !!c && isText(c.id) && typeof c.passed === 'boolean' && isText(c.failureSeverity) && isText(c.detail))
  );
}

function isAuditSnapshot(v: unknown): v is AuditSnapshot {
  const s = v as Record<string, unknown> | null;
  return !!s && typeof s === 'object' && Array.isArray(s.issues) && s.issues.every((i: Record<string, unknown> | null) => !!i && ['id', 'severity', 'status', 'reviewerNote'].every((k) => isText(i[k])));
}

export function isVat201ReviewEvent(value: unknown): value is Vat201ReviewEvent {
  if (typeof value !== 'object' || value === null) return false;
  const e = value as Record<string, unknown>;
  return (
    ['id', 'periodId', 'reviewerInitials', 'reviewedAt', 'note', 'eligibilitySignoffEventId', 'vat201Fingerprint'].every((k) => isText(e[k])) &&
    finite(e.refundRate) &&
    (e.priorVat201ReviewEventId === undefined || isText(e.priorVat201ReviewEventId)) &&
    isClaimSummarySnapshot(e.claimSummarySnapshot) &&
    isReadinessSnapshot(e.readinessSnapshot) &&
    isAuditSnapshot(e.auditSnapshot)
  );
}

// ---- Fingerprint ----

const orNull = (v: unknown) => (v === undefined ? null : v);
const pick = (record: Record<string, unknown>, keys: readonly string[]): Record<string, unknown> => Object.fromEntries(keys.map((k) => [k, orNull(record[k])]));

function inRange(start: string, end: string) {
  const valid = !!start && !!end && start <= end;
  return (d: unknown) => valid && isText(d) && start <= d && d <= end;
}

function purchasesPart(doc: DieselDocument, start: string, end: string): object[] {
  const inPeriod = inRange(start, end);
  return (doc.purchases as Record<string, unknown>[])
    .filter((p) => inPeriod(p.date))
    .map((p): Record<string, unknown> => ({
      ...pick(p, ['id', 'date', 'supplier', 'invoiceNumber', 'litresMl', 'amountExVat', 'vatAmount', 'amountInclVat', 'destinationKind', 'sourceDocumentReference', 'evidenceId']),
      destinations: (Array.isArray(p.destinations) ? (p.destinations as Record<string, unknown>[]) : [])
        .map((d) => pick(d, ['kind', 'entityId', 'accountId', 'litresMl']))
        .sort((a, b) => cmpText(a.accountId, b.accountId) || cmpText(a.entityId, b.entityId)),
    }))
    .sort((a, b) => cmpText(a.id, b.id));
}

function cmpText(a: unknown, b: unknown): number {
  const x = String(a ?? '');
  const y = String(b ?? '');
  return x < y ? -1 : x > y ? 1 : 0;
}

const CONTROL_KINDS = new Set(['tank', 'recorded_loss', 'unexplained_variance']);

function tankControlsPart(doc: DieselDocument, start: string, end: string): object {
  const inPeriod = inRange(start, end);
  const accounts = (doc.accounts as LedgerAccount[]).filter((a) => CONTROL_KINDS.has(a.kind));
  const controlIds = new Set(accounts.map((a) => a.id));
  const weeks = (doc.tankWeeks as Record<string, unknown>[]).filter((w) => inPeriod(w.weekEnd));
  const weekIds = new Set(weeks.map((w) => w.id));
  const movements = (doc.movements as Record<string, unknown>[]).filter(
    (m) => weekIds.has(m.tankWeekId) || (inPeriod(m.date) && (controlIds.has(m.sourceAccountId as string) || controlIds.has(m.destinationAccountId as string))),
  );
  return {
    controlAccounts: accounts.map((a) => ({ id: a.id, kind: a.kind, active: a.active, entityId: orNull(a.entityId) })).sort((a, b) => cmpText(a.id, b.id)),
    tankWeeks: weeks
      .map((w) => pick(w, ['id', 'tankAccountId', 'weekStart', 'weekEnd', 'openingMl', 'physicalClosingMl', 'acceptedClosingMl', 'acceptedAt', 'acceptedBy']))
      .sort((a, b) => cmpText(a.id, b.id)),
    movements: movements
      .map((m) => pick(m, ['id', 'type', 'status', 'date', 'litresMl', 'sourceAccountId', 'destinationAccountId', 'tankWeekId', 'purchaseId', 'reversesMovementId', 'voidedByMovementId']))
      .sort((a, b) => cmpText(a.id, b.id)),
  };
}

interface FingerprintParts {
  period: object | null;
  signoff: SignoffEvent | null;
  summary: ClaimSummary;
  summarySnapshot: ClaimSummarySnapshot;
  readiness: ReadinessSnapshot;
  audit: AuditSnapshot;
  purchases: object[];
  tankControls: object;
}

function fingerprintOf(p: FingerprintParts, legacy: boolean): string {
  const r = p.summary.eligibilityReview;
  const exact: Record<string, unknown> = {
    allocatedIssueMl: r.allocatedIssueMl,
    automaticallyEligibleMl: r.automaticallyEligibleMl,
    automaticallyNonEligibleMl: r.automaticallyNonEligibleMl,
    reviewedEligibleMl: r.reviewedEligibleMl,
    reviewedMixedEligibleMl: r.reviewedMixedEligibleMl,
    reviewedNonEligibleMl: r.reviewedNonEligibleMl,
    reviewedMixedNonEligibleMl: r.reviewedMixedNonEligibleMl,
    unresolvedMl: r.unresolvedMl,
    conservationOk: r.conservationOk,
  };
  if (legacy) {
    delete exact.automaticallyEligibleMl;
    delete exact.automaticallyNonEligibleMl;
  }
  return `${VAT201_FINGERPRINT_TAG}:${canonicalJson({
    period: p.period,
    currentEligibilitySignoff: p.signoff ? { id: p.signoff.id, signoffFingerprint: p.signoff.signoffFingerprint } : null,
    exactEligibility: exact,
    claimSummary: legacy ? legacySummarySnapshot(p.summarySnapshot) : p.summarySnapshot,
    refundRate: p.summary.refundRate,
    purchases: p.purchases,
    tankControls: p.tankControls,
    readiness: legacy ? legacyReadinessSnapshot(p.readiness) : p.readiness,
    audit: p.audit,
  })}`;
}

// ---- The review ----

const READINESS_ISSUE_PREFIX: Record<string, string> = {
  'vat-number': 'client-vat-missing:',
  'diesel-registered': 'client-not-registered:',
  'vat-period': 'period-empty:',
  'purchases-in-period': 'purchases-none-in-period:',
  'open-exceptions': 'exception-open:',
  'tank-week-coverage': 'tank-issue-week-missing:',
  'tank-weeks-accepted': 'tank-week-closing-unaccepted:',
  'tank-week-adjustments': 'tank-week-adjustment-invalid:',
};

const READINESS_NOT_BLOCKERS = new Set(['pending-review', 'eligibility-conservation', 'eligibility-signoff', 'refund-rate']);

export const NEGATIVE_STOCK_PHRASE = 'negative expected closing stock';

export function buildVat201Review(doc: DieselDocument, period: ClaimPeriod | null | undefined, summary: ClaimSummary, auditIssues?: readonly AuditIssue[], now: Date = new Date()): Vat201Review {
  const chosen = period ?? null;
  const issues = sortBySeverity(
    auditIssues ??
      buildIssueRegister(doc, {
        periodStart: summary.periodStart,
        periodEnd: summary.periodEnd,
        periodId: summary.periodId,
        periodLabel: summary.periodLabel,
        overrides: doc.auditOverrides,
        now,
        unresolvedLitres: summary.unresolvedIssueLitres,
      }),
  );
  const review = summary.eligibilityReview;
  const summarySnap = claimSummarySnapshot(summary);
  const readinessSnap = readinessSnapshot(summary);
  const auditSnap = auditSnapshot(issues, doc.auditOverrides);
  const overrides = overridesOf(doc.auditOverrides);
  const signoff = signoffState(doc, review);

  const blockers: Vat201Blocker[] = [];
  const blockerIds = new Set<string>();
  const add = (id: string, message: string, nonBypassable = true) => {
    if (blockerIds.has(id)) return;
    blockerIds.add(id);
    blockers.push({ id, message, nonBypassable });
  };
  const stored = chosen ? doc.periods.find((p) => p.id === chosen.id) : undefined;
  if (!chosen || chosen.id !== doc.selectedPeriodId || !stored) add('selected-period', 'Select a valid VAT claim period before reviewing VAT201 support.');
  if (chosen && stored && (['periodType', 'startDate', 'endDate', 'status'] as const).some((k) => chosen[k] !== stored[k])) {
    add('selected-period-changed', 'The selected period definition changed. Refresh the review before continuing.');
  }
  if (
    chosen &&
    (summary.periodId !== chosen.id || summary.periodStart !== chosen.startDate || summary.periodEnd !== chosen.endDate || review.period.id !== chosen.id)
  ) {
    add('period-summary-mismatch', 'The claim summary does not match the selected period. Refresh the review before continuing.');
  }
  if (chosen?.status === 'Locked') add('period-locked', 'This claim period is locked and VAT201 review is read-only.');
  if (!signoff.current) {
    add(
      'eligibility-signoff',
      signoff.anyStored ? 'The period eligibility sign-off is stale and must be completed again.' : 'Complete the period eligibility sign-off before reviewing VAT201 support.',
    );
  }
  if (review.unreviewedMl !== 0 || summary.unreviewedIssueLitres !== 0) add('unreviewed-eligibility', 'Every issue item must have a current final review.');
  if (review.staleReviewMl !== 0 || summary.staleReviewIssueLitres !== 0) add('stale-eligibility', 'Stale eligibility item reviews must be completed again.');
  if (review.unresolvedMl !== 0 || summary.unresolvedIssueLitres !== 0) add('unresolved-eligibility', 'VAT201 review requires zero unresolved eligibility litres.');
  const parts =
    review.automaticallyEligibleMl +
    review.automaticallyNonEligibleMl +
    review.reviewedEligibleMl +
    review.reviewedMixedEligibleMl +
    review.reviewedNonEligibleMl +
    review.reviewedMixedNonEligibleMl +
    review.unresolvedMl;
  if (!summary.eligibilityAllocationConserved || !review.conservationOk || parts !== review.allocatedIssueMl) {
    add('eligibility-conservation', 'Automatic, manually reviewed, and unresolved amounts must conserve exact issue millilitres.');
  }
  if (!isUsableRate(summary.refundRate) || !summary.rateCalculation.complete) {
    const errors = summary.rateCalculation.errors;
    add('refund-rate', errors.length > 0 ? errors.join(' ') : 'Enter a valid non-zero refund rate before reviewing VAT201 support.');
  }
  const controls = reviewPeriodTankControls(
    summary.periodStart,
    summary.periodEnd,
    doc.accounts as LedgerAccount[],
    doc.movements as unknown as LitreMovement[],
    doc.tankWeeks as unknown as TankWeek[],
  );
  const negativeWeekIds = new Set<string>();
  for (const p of controls.adjustmentProblems) {
    if (p.reason !== 'negative_stock') continue;
    negativeWeekIds.add(`tank-week-adjustment-invalid:${p.week.id}`);
    add(`audit:tank-week-adjustment-invalid:${p.week.id}`, `${p.week.isoWeek} has negative expected closing stock, which is a non-bypassable control.`);
  }
  const issueById = new Map(issues.map((i) => [i.id, i]));
  const acceptedRisks: AcceptedRisk[] = [];
  const reasoned = new Set<string>();
  for (const row of auditSnap.issues) {
    const issue = issueById.get(row.id);
    if (!issue) continue;
    const o = overrides.get(row.id);
    if (issue.status === 'AcceptedRisk' && o?.status === 'AcceptedRisk' && o.reviewerNote.trim() !== '') {
      reasoned.add(row.id);
      acceptedRisks.push({ issueId: row.id, title: issue.title, severity: issue.severity, reviewerNote: o.reviewerNote.trim() });
    }
    const negative =
      negativeWeekIds.has(row.id) || issue.title.toLowerCase().includes(NEGATIVE_STOCK_PHRASE) || issue.explanationPlainEnglish.toLowerCase().includes(NEGATIVE_STOCK_PHRASE);
    if (negative) add(`audit:${row.id}`, `${issue.title} is a non-bypassable negative-stock control.`);
    else if (issue.severity === 'Critical') add(`audit:${row.id}`, `${issue.title} is a critical control and must be corrected in the source records.`);
    else if (issue.severity === 'High' && !reasoned.has(row.id)) {
      const message =
        issue.status === 'AcceptedRisk'
          ? `${issue.title} needs a reviewer reason before the risk can be accepted.`
          : issue.status === 'Resolved'
            ? `${issue.title} is still produced by the live source records. Correct the source facts, or explicitly accept the remaining risk with a reason.`
            : `${issue.title} must be resolved or accepted as a risk with a reason.`;
      add(`audit:${row.id}`, message, false);
    }
  }
  for (const check of summary.readiness.failedChecks) {
    if (READINESS_NOT_BLOCKERS.has(check.id)) continue;
    const prefix = READINESS_ISSUE_PREFIX[check.id];
    const rows = prefix ? issues.filter((i) => i.id.startsWith(prefix)) : [];
    const covered = rows.length > 0 && rows.every((i) => reasoned.has(i.id) || blockerIds.has(`audit:${i.id}`));
    if (!covered) add(`readiness:${check.id}`, `${check.label}: ${check.detail}`, check.failureSeverity === 'high');
  }

  const fp: FingerprintParts = {
    period: chosen ? { id: chosen.id, periodType: chosen.periodType, startDate: chosen.startDate, endDate: chosen.endDate } : null,
    signoff: signoff.current,
    summary,
    summarySnapshot: summarySnap,
    readiness: readinessSnap,
    audit: auditSnap,
    purchases: purchasesPart(doc, summary.periodStart, summary.periodEnd),
    tankControls: tankControlsPart(doc, summary.periodStart, summary.periodEnd),
  };
  const liveFingerprint = fingerprintOf(fp, false);
  const periodEvents = chosen ? (doc.vat201ReviewEvents ?? []).filter((e) => (e as { periodId?: unknown } | null)?.periodId === chosen.id) : [];
  const last = periodEvents[periodEvents.length - 1];
  const latestReview = last !== undefined && isVat201ReviewEvent(last) ? last : null;
  const canReview = blockers.length === 0;

  let currentReview: Vat201ReviewEvent | null = null;
  const l = latestReview;
  if (
    l &&
    blockers.every((b) => b.id === 'period-locked') &&
    signoff.current &&
    l.eligibilitySignoffEventId === signoff.current.id &&
    !blank(l.id) &&
    !blank(l.reviewerInitials) &&
    !blank(l.note) &&
    l.periodId === summary.periodId &&
    !Number.isNaN(Date.parse(l.reviewedAt)) &&
    l.refundRate === summary.refundRate &&
    canonicalJson(l.auditSnapshot) === canonicalJson(auditSnap)
  ) {
    const storedSnap = l.claimSummarySnapshot as unknown as Record<string, unknown>;
    const legacy =
      LEGACY_SNAPSHOT_MEMBERS.every((k) => storedSnap[k] === undefined) &&
      review.automaticallyEligibleMl === 0 &&
      review.automaticallyNonEligibleMl === 0 &&
      summarySnap.manuallyReviewedEligibleIssueLitres === summarySnap.reviewedEligibleIssueLitres &&
      summarySnap.manuallyReviewedNonEligibleIssueLitres === summarySnap.reviewedNonEligibleIssueLitres;
    const matches = (old: boolean) =>
      l.vat201Fingerprint === fingerprintOf(fp, old) &&
      canonicalJson(l.claimSummarySnapshot) === canonicalJson(old ? legacySummarySnapshot(summarySnap) : summarySnap) &&
      canonicalJson(l.readinessSnapshot) === canonicalJson(old ? legacyReadinessSnapshot(readinessSnap) : readinessSnap);
    if (matches(false) || (legacy && matches(true))) currentReview = l;
  }
  const status: Vat201Status = currentReview ? 'reviewed_current' : last !== undefined ? 'reviewed_stale' : canReview ? 'ready_to_review' : 'blocked';
  return {
    period: chosen,
    summary,
    auditIssues: issues,
    claimSummarySnapshot: summarySnap,
    readinessSnapshot: readinessSnap,
    auditSnapshot: auditSnap,
    acceptedRisks,
    currentEligibilitySignoff: signoff.current,
    blockers,
    canReview,
    liveFingerprint,
    latestReview,
    anyStoredReview: last !== undefined,
    currentReview,
    status,
  };
}

// ---- Preparing and saving ----

export const VAT201_NOT_READY = 'VAT201 support is not ready for review.';
export const VAT201_ALREADY_CURRENT = 'The VAT201 review is already current for this period.';
export const VAT201_PREVIEW_CHANGED = 'The VAT201 figures or controls changed after this preview. Refresh the exact confirmation before continuing.';
export const VAT201_CHANGED_BEFORE_SAVE = 'The selected period, figures or controls changed before the review was saved. Review the refreshed confirmation and try again.';
export const VAT201_SAVED = 'VAT201 review saved for the selected period. The exact snapshot and prior history were preserved.';
export const VAT201_KEY_CHANGED_NOTICE = 'The selected-period snapshot changed after this confirmation opened. Refresh it before saving.';

export type Vat201Prepared = { ok: true; event: Vat201ReviewEvent } | { ok: false; message: string };

export function prepareVat201Review(eventId: string, report: Vat201Review, reviewerInitials: string, reviewedAt: string, note: string): Vat201Prepared {
  if (!report.period) return { ok: false, message: 'Select a VAT claim period before reviewing VAT201 support.' };
  if (eventId.trim() === '') return { ok: false, message: 'A VAT201 review event ID is required.' };
  if (Number.isNaN(Date.parse(reviewedAt))) return { ok: false, message: 'A valid VAT201 review timestamp is required.' };
  if (report.period.status === 'Locked') return { ok: false, message: 'This claim period is locked and VAT201 review is read-only.' };
  if (!report.canReview) return { ok: false, message: report.blockers[0]?.message ?? VAT201_NOT_READY };
  if (!report.currentEligibilitySignoff) return { ok: false, message: 'A current eligibility sign-off is required.' };
  const initials = reviewerInitials.trim().toUpperCase();
  if (initials === '') return { ok: false, message: 'Reviewer initials are required.' };
  const text = note.trim();
  if (text === '') return { ok: false, message: 'Add a VAT201 review note describing the support checked.' };
  return {
    ok: true,
    event: {
      id: eventId,
      periodId: report.period.id,
      reviewerInitials: initials,
      reviewedAt,
      note: text,
      eligibilitySignoffEventId: report.currentEligibilitySignoff.id,
      claimSummarySnapshot: report.claimSummarySnapshot,
      refundRate: report.summary.refundRate,
      readinessSnapshot: report.readinessSnapshot,
      auditSnapshot: report.auditSnapshot,
      vat201Fingerprint: report.liveFingerprint,
      ...(report.latestReview ? { priorVat201ReviewEventId: report.latestReview.id } : {}),
    },
  };
}

/** The key a confirmation is frozen on: it changes with any fact the review would seal. */
export function vat201ConfirmationKey(report: Vat201Review): string {
  return canonicalJson({
    periodId: report.period?.id ?? null,
    liveFingerprint: report.liveFingerprint,
    currentEligibilitySignoffId: report.currentEligibilitySignoff?.id ?? null,
    latestReviewId: report.latestReview?.id ?? null,
    canReview: report.canReview,
    blockers: report.blockers.map(({ id, message, nonBypassable }) => ({ id, message, nonBypassable })),
  });
}

/** The "Review exact snapshot" step: the frozen key, or the refusal. */
export function openVat201Confirmation(report: Vat201Review): { ok: true; key: string } | { ok: false; message: string } {
  if (report.status === 'reviewed_current') return { ok: false, message: VAT201_ALREADY_CURRENT };
  if (!report.canReview) return { ok: false, message: report.blockers[0]?.message ?? VAT201_NOT_READY };
  return { ok: true, key: vat201ConfirmationKey(report) };
}

export type Vat201Save = { ok: true; doc: DieselDocument; event: Vat201ReviewEvent } | { ok: false; message: string };

/**
 * The save inside the document update: the review rebuilt from the latest
 * document must still carry the frozen key; then the event is appended and
 * the checklist stamped, in one change.
 */
export function saveVat201Review(doc: DieselDocument, rebuild: (doc: DieselDocument) => Vat201Review, frozenKey: string, eventId: string, reviewerInitials: string, reviewedAt: string, note: string): Vat201Save {
  const report = rebuild(doc);
  if (vat201ConfirmationKey(report) !== frozenKey) return { ok: false, message: VAT201_CHANGED_BEFORE_SAVE };
  const prepared = prepareVat201Review(eventId, report, reviewerInitials, reviewedAt, note);
  if (!prepared.ok) return prepared;
  return {
    ok: true,
    event: prepared.event,
    doc: { ...doc, vat201ReviewEvents: [...(doc.vat201ReviewEvents ?? []), prepared.event], checklist: { ...doc.checklist, vat201ReviewedAt: reviewedAt } },
  };
}

// ---- Final export gate ----

export interface ExportGateContext {
  doc: Pick<DieselDocument, 'movements'>;
  selectedPeriod: ClaimPeriod | null | undefined;
  periodPurchases: readonly { id?: unknown; litresMl?: unknown }[];
  vat201Review: Pick<Vat201Review, 'currentReview' | 'latestReview' | 'anyStoredReview' | 'blockers'>;
}

export const EXPORT_NO_PERIOD = 'Select a claim period before exporting claim support.';
export const EXPORT_INVALID_REVERSAL =
  'Invalid purchase reversal evidence: restore or correct the linked ledger entries before final export. The draft retains full invoice values.';
export const EXPORT_STALE_REVIEW =
  "The selected period's VAT201 review is stale because its reviewed support facts no longer match the live period. Complete the VAT201 review again before exporting claim support.";
export const EXPORT_NO_REVIEW = 'The selected period does not have a current VAT201 review.';
export const EXPORT_COMPLETE_REVIEW = 'Complete a current VAT201 review before exporting claim support.';

export function exportBlockers(ctx: ExportGateContext): string[] {
  if (!ctx.selectedPeriod) return [EXPORT_NO_PERIOD];
  const movements = ctx.doc.movements as unknown as LitreMovement[];
  if (ctx.periodPurchases.some((p) => purchaseReversalStatus({ id: String(p.id ?? ''), litresMl: p.litresMl }, movements) === 'invalid')) return [EXPORT_INVALID_REVERSAL];
  const review = ctx.vat201Review;
  if (review.currentReview) return [];
  const messages = [review.anyStoredReview ? EXPORT_STALE_REVIEW : EXPORT_NO_REVIEW, ...review.blockers.map((b) => b.message), EXPORT_COMPLETE_REVIEW];
  return [...new Set(messages)];
}

// ---- The screen's blocker card ----

const CARD_PRIORITY = [
  'selected-period',
  'selected-period-changed',
  'period-summary-mismatch',
  'eligibility-signoff',
  'unreviewed-eligibility',
  'stale-eligibility',
  'unresolved-eligibility',
  'refund-rate',
  'period-locked',
];

export interface Vat201Card {
  blocker: Vat201Blocker;
  title: string;
  action: string;
  others: string[];
}

/** The blocker the card leads with, its wording and action, and up to three others; none when current or nothing blocks. */
export function vat201BlockerCard(report: Pick<Vat201Review, 'blockers' | 'status'>): Vat201Card | null {
  if (report.status === 'reviewed_current' || report.blockers.length === 0) return null;
  const lead = CARD_PRIORITY.map((id) => report.blockers.find((b) => b.id === id)).find((b) => b !== undefined) ?? report.blockers[0]!;
  const periodBlocker = ['selected-period', 'selected-period-changed', 'period-summary-mismatch'].includes(lead.id);
  const eligibility = ['unreviewed-eligibility', 'stale-eligibility', 'unresolved-eligibility'].includes(lead.id);
  const title = periodBlocker
    ? 'VAT201 review is blocked: select a valid claim period first.'
    : lead.id === 'eligibility-signoff'
      ? "VAT201 review is blocked: sign off the selected period's eligibility review first."
      : lead.message;
  const action = periodBlocker
    ? 'Manage claim periods'
    : lead.id === 'eligibility-signoff' || eligibility
      ? 'Go to eligibility review'
      : lead.id === 'refund-rate'
        ? 'Enter refund rate'
        : lead.id === 'period-locked'
          ? 'Review locked period'
          : lead.id.startsWith('readiness:')
            ? 'Review reconciliation'
            : 'Review audit controls';
  return { blocker: lead, title, action, others: report.blockers.filter((b) => b !== lead).slice(0, 3).map((b) => b.message) };
}
