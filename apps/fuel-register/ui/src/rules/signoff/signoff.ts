// The period sign-off: one event that seals the exact litre totals, the set
// of current item reviews and the open exceptions of the period, current only
// while a fingerprint of all of them is unchanged.

import { canonicalJson, type EligibilityReview } from '../classification/rules';
import type { ClaimPeriod, DieselDocument } from '../../document/claimDocument';
import { documentScopeRecords, openExceptionsInScope, overridesOf, type ExceptionRecord } from '../register/issueRegister';

export const SIGNOFF_FINGERPRINT_TAG = 'diesel-eligibility-signoff-v1';

export type SignoffStatus = 'signed_off' | 'signed_off_stale' | 'ready_to_sign_off' | 'not_ready';

export const SIGNOFF_STATUS_TEXT: Record<SignoffStatus, string> = {
  signed_off: 'Signed off',
  signed_off_stale: 'Signed off but stale',
  ready_to_sign_off: 'Ready to sign off',
  not_ready: 'Not ready',
};

export interface SignoffSnapshot {
  provisionalSystemEligibleMl: number;
  automaticallyEligibleMl?: number;
  automaticallyNonEligibleMl?: number;
  reviewedEligibleMl: number;
  reviewedNonEligibleMl: number;
  reviewedMixedEligibleMl: number;
  reviewedMixedNonEligibleMl: number;
  unresolvedMl: number;
  staleReviewMl: number;
  unreviewedMl: number;
  allocatedIssueMl: number;
  controls: EligibilityReview['controls'];
}

export interface SignoffEvent {
  id: string;
  periodId: string;
  reviewerInitials: string;
  signedOffAt: string;
  note: string;
  issueMovementIds: string[];
  currentReviewEventIds: string[];
  signoffFingerprint: string;
  snapshot: SignoffSnapshot;
  priorSignoffEventId?: string;
  [member: string]: unknown;
}

const isText = (v: unknown): v is string => typeof v === 'string';
const isTexts = (v: unknown): v is string[] => Array.isArray(v) && v.every(isText);
const blank = (v: unknown) => !isText(v) || v.trim() === '';

export function isSignoffEvent(value: unknown): value is SignoffEvent {
  if (typeof value !== 'object' || value === null) return false;
  const e = value as Record<string, unknown>;
  return (
    ['id', 'periodId', 'reviewerInitials', 'signedOffAt', 'note', 'signoffFingerprint'].every((k) => isText(e[k])) &&
    isTexts(e.issueMovementIds) &&
    isTexts(e.currentReviewEventIds) &&
    typeof e.snapshot === 'object' &&
    e.snapshot !== null
  );
}

export function signoffSnapshot(review: EligibilityReview): SignoffSnapshot {
  return {
    provisionalSystemEligibleMl: review.provisionalSystemEligibleMl,
    automaticallyEligibleMl: review.automaticallyEligibleMl,
    automaticallyNonEligibleMl: review.automaticallyNonEligibleMl,
    reviewedEligibleMl: review.reviewedEligibleMl,
    reviewedNonEligibleMl: review.reviewedNonEligibleMl,
    reviewedMixedEligibleMl: review.reviewedMixedEligibleMl,
    reviewedMixedNonEligibleMl: review.reviewedMixedNonEligibleMl,
    unresolvedMl: review.unresolvedMl,
    staleReviewMl: review.staleReviewMl,
    unreviewedMl: review.unreviewedMl,
    allocatedIssueMl: review.allocatedIssueMl,
    controls: { ...review.controls },
  };
}

function withoutAutomatic(snapshot: object): object {
  const { automaticallyEligibleMl: _e, automaticallyNonEligibleMl: _n, ...rest } = snapshot as SignoffSnapshot;
  return rest;
}

const orNull = (v: unknown) => (v === undefined ? null : v);

/** The open exceptions of the period's scope with the override stored for their register row. */
export function requiredReviewExceptions(doc: DieselDocument, period: Pick<ClaimPeriod, 'startDate' | 'endDate'>): object[] {
  const overrides = overridesOf(doc.auditOverrides);
  return openExceptionsInScope(doc.exceptions as unknown as ExceptionRecord[], period.startDate, period.endDate, documentScopeRecords(doc))
    .map((e) => {
      const o = overrides.get(`exception-open:${e.id}`);
      return {
        id: orNull(e.id),
        kind: orNull(e.kind),
        status: orNull(e.status),
        updatedAt: orNull(e.updatedAt),
        relatedMovementId: orNull(e.relatedMovementId),
        relatedSheetId: orNull(e.relatedSheetId),
        relatedTankWeekId: orNull(e.relatedTankWeekId),
        auditOverride: o ? { status: o.status, reviewerNote: o.reviewerNote, updatedAt: o.updatedAt } : null,
      };
    })
    .sort((a, b) => (String(a.id) < String(b.id) ? -1 : String(a.id) > String(b.id) ? 1 : 0));
}

function fingerprintOf(doc: DieselDocument, review: EligibilityReview, legacy: boolean): string {
  const p = review.period;
  const issues = review.lines
    .map((l) => ({
      movementId: l.movement.id,
      movementLitresMl: l.movement.litresMl,
      status: l.status,
      reviewEventId: l.latestReview?.id ?? null,
      reviewInputFingerprint: l.latestReview?.reviewInputFingerprint ?? l.context.reviewInputFingerprint,
      eligibleMl: l.eligibleMl,
      nonEligibleMl: l.nonEligibleMl,
      unresolvedMl: l.unresolvedMl,
    }))
    .sort((a, b) => (a.movementId < b.movementId ? -1 : a.movementId > b.movementId ? 1 : 0));
  const snapshot = signoffSnapshot(review);
  return `${SIGNOFF_FINGERPRINT_TAG}:${canonicalJson({
    period: { id: p.id, periodType: p.periodType, startDate: p.startDate, endDate: p.endDate },
    issues,
    snapshot: legacy ? withoutAutomatic(snapshot) : snapshot,
    requiredReviewExceptions: requiredReviewExceptions(doc, p),
  })}`;
}

export const liveSignoffFingerprint = (doc: DieselDocument, review: EligibilityReview): string => fingerprintOf(doc, review, false);

const sortedIds = (ids: Iterable<string>) => [...ids].sort();

export interface SignoffState {
  fingerprint: string;
  latest: SignoffEvent | null;
  /** Whether any sign-off object of the period is stored, well-formed or not. */
  anyStored: boolean;
  current: SignoffEvent | null;
  status: SignoffStatus;
}

export function signoffState(doc: DieselDocument, review: EligibilityReview): SignoffState {
  const fingerprint = liveSignoffFingerprint(doc, review);
  const stored = (doc.eligibilitySignoffEvents ?? []).filter((e) => (e as { periodId?: unknown } | null)?.periodId === review.period.id);
  const last = stored[stored.length - 1];
  const latest = last !== undefined && isSignoffEvent(last) ? last : null;
  let current: SignoffEvent | null = null;
  if (latest && review.canSignOff && !blank(latest.id) && !blank(latest.reviewerInitials) && !Number.isNaN(Date.parse(latest.signedOffAt))) {
    const issueIds = canonicalJson(sortedIds(review.lines.map((l) => l.movement.id)));
    const reviewIds = canonicalJson(sortedIds(review.lines.flatMap((l) => (l.currentReview ? [l.currentReview.id] : []))));
    const live = signoffSnapshot(review);
    const stored = latest.snapshot as unknown as Record<string, unknown>;
    const legacy = !('automaticallyEligibleMl' in stored) && !('automaticallyNonEligibleMl' in stored) && review.automaticallyEligibleMl === 0 && review.automaticallyNonEligibleMl === 0;
    const fingerprintOk = legacy ? latest.signoffFingerprint === fingerprintOf(doc, review, true) : latest.signoffFingerprint === fingerprint;
    const snapshotOk = canonicalJson(stored) === canonicalJson(legacy ? withoutAutomatic(live) : live);
    if (fingerprintOk && snapshotOk && canonicalJson(latest.issueMovementIds) === issueIds && canonicalJson(latest.currentReviewEventIds) === reviewIds) current = latest;
  }
  const status: SignoffStatus = current ? 'signed_off' : last !== undefined ? 'signed_off_stale' : review.canSignOff ? 'ready_to_sign_off' : 'not_ready';
  return { fingerprint, latest, anyStored: last !== undefined, current, status };
}

export type SignoffPrepared = { ok: true; event: SignoffEvent } | { ok: false; message: string };

export function prepareSignoff(doc: DieselDocument, eventId: string, review: EligibilityReview, reviewerInitials: string, signedOffAt: string, note: string): SignoffPrepared {
  if (review.period.status === 'Locked') return { ok: false, message: 'This claim period is locked and sign-off is read-only.' };
  const state = signoffState(doc, review);
  if (state.current) return { ok: false, message: 'The current eligibility review is already signed off.' };
  if (eventId.trim() === '') return { ok: false, message: 'A sign-off event ID is required.' };
  if (Number.isNaN(Date.parse(signedOffAt))) return { ok: false, message: 'A valid sign-off timestamp is required.' };
  const initials = reviewerInitials.trim().toUpperCase();
  if (initials === '') return { ok: false, message: 'Reviewer initials are required.' };
  if (!review.canSignOff) return { ok: false, message: review.signoffBlockers[0] ?? 'The eligibility review is not ready to sign off.' };
  return {
    ok: true,
    event: {
      id: eventId,
      periodId: review.period.id,
      reviewerInitials: initials,
      signedOffAt,
      note: note.trim(),
      issueMovementIds: sortedIds(review.lines.map((l) => l.movement.id)),
      currentReviewEventIds: sortedIds(review.lines.flatMap((l) => (l.currentReview ? [l.currentReview.id] : []))),
      signoffFingerprint: state.fingerprint,
      snapshot: signoffSnapshot(review),
      ...(state.latest ? { priorSignoffEventId: state.latest.id } : {}),
    },
  };
}

/** The sign-off appended; a "Draft" period moves to "InReview", no other status changes. */
export function applySignoff(doc: DieselDocument, event: SignoffEvent): DieselDocument {
  const periods = doc.periods.map((p) => (p.id === event.periodId && p.status === 'Draft' ? { ...p, status: 'InReview' } : p));
  return { ...doc, periods, eligibilitySignoffEvents: [...(doc.eligibilitySignoffEvents ?? []), event] };
}

export const SIGNOFF_SAVED = 'Period eligibility sign-off saved. The item review set and exact litre snapshot are retained.';
