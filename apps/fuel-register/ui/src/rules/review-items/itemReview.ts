// Item reviews: an accountant's decision on one issue, prepared as an
// append-only event that carries the exact facts it was made on, and the
// batch that gives many mixed-use issues one percentage.

import type { ClaimPeriod, DieselDocument } from '../../document/claimDocument';
import { blockingFactsOf, canonicalJson, periodEligibilityReview, type EligibilityReview, type ReviewEvent, type ReviewLine } from '../classification/rules';
import { apportion } from './apportion';

export type Decision = 'confirm_eligible' | 'confirm_non_eligible' | 'mixed_apportionment' | 'exclude' | 'keep_pending';

export const DECISION_TEXT: Record<Decision, string> = {
  confirm_eligible: 'Confirm 100% eligible',
  confirm_non_eligible: 'Confirm non-eligible / 0%',
  mixed_apportionment: 'Mixed-use apportionment (1–99%)',
  exclude: 'Exclude from claim',
  keep_pending: 'Keep pending / needs information',
};

/** The same decisions as the eligible litres report names them. */
export const DECISION_REPORT_TEXT: Record<Decision, string> = {
  confirm_eligible: 'Eligible confirmed',
  confirm_non_eligible: 'Non-eligible confirmed',
  mixed_apportionment: 'Mixed apportionment',
  exclude: 'Excluded',
  keep_pending: 'Pending information',
};

/** The decisions offered for a line, in order, by its system bucket. */
export function offeredDecisions(bucket: string): Decision[] {
  switch (bucket) {
    case 'fully_eligible':
      return ['confirm_eligible', 'mixed_apportionment', 'confirm_non_eligible', 'keep_pending', 'exclude'];
    case 'mixed':
      return ['confirm_eligible', 'mixed_apportionment', 'confirm_non_eligible', 'keep_pending'];
    case 'non_eligible':
    case 'excluded':
      return ['confirm_non_eligible', 'mixed_apportionment', 'confirm_eligible', 'keep_pending', 'exclude'];
    default:
      return ['keep_pending', 'confirm_non_eligible', 'exclude'];
  }
}

/** The decision a new draft suggests: the override for an automatic line, else the bucket's own. */
export function suggestedDecision(line: Pick<ReviewLine, 'status' | 'systemResult'>): Decision {
  if (line.status === 'automatic_eligible') return 'confirm_non_eligible';
  if (line.status === 'automatic_non_eligible') return 'confirm_eligible';
  switch (line.systemResult.bucket) {
    case 'fully_eligible':
      return 'confirm_eligible';
    case 'non_eligible':
    case 'excluded':
      return 'confirm_non_eligible';
    case 'mixed':
      return 'mixed_apportionment';
    default:
      return 'keep_pending';
  }
}

export const MIXED_RANGE = 'Use Confirm non-eligible for 0% or Confirm 100% eligible for 100%. Mixed-use apportionment must be between 1% and 99%.';
export const MIXED_RATIONALE = 'Enter the rationale for the mixed-use percentage. The app does not choose the legal percentage.';
export const OVERRIDE_RATIONALE = 'A rationale is required to override an automatic classification.';
export const REPLACING_NOTE = 'Add a note when changing or replacing a prior review.';

export interface ReviewRequest {
  eventId: string;
  period: Pick<ClaimPeriod, 'id' | 'status'>;
  line: ReviewLine;
  decision: Decision;
  eligiblePercentage?: number | null;
  reviewerInitials: string;
  reviewedAt: string;
  note: string;
  source?: 'individual' | 'batch';
  batchId?: string;
}

export type ReviewPrepared = { ok: true; event: ReviewEvent } | { ok: false; message: string };

const fail = (message: string): ReviewPrepared => ({ ok: false, message });
const DECIDED = new Set(['fully_eligible', 'mixed', 'non_eligible']);

export const hasPriorReview = (line: Pick<ReviewLine, 'history' | 'status'>): boolean => line.history.length > 0 || line.status === 'stale';

export function prepareReviewEvent(r: ReviewRequest): ReviewPrepared {
  const { line } = r;
  const source = r.source ?? 'individual';
  if (r.period.status === 'Locked') return fail('This claim period is locked and review actions are read-only.');
  if (r.eventId.trim() === '') return fail('A review event ID is required.');
  if (Number.isNaN(Date.parse(r.reviewedAt))) return fail('A valid review timestamp is required.');
  const initials = r.reviewerInitials.trim().toUpperCase();
  if (initials === '') return fail('Reviewer initials are required.');
  const note = r.note.trim();
  const overridesAutomatic =
    (line.status === 'automatic_eligible' && r.decision !== 'confirm_eligible') || (line.status === 'automatic_non_eligible' && r.decision !== 'confirm_non_eligible');
  if (source === 'individual' && overridesAutomatic && note === '') return fail(OVERRIDE_RATIONALE);
  const bucket = line.systemResult.bucket;
  const facts = blockingFactsOf(line.systemResult);
  const litres = line.movement.litresMl;
  const prior = hasPriorReview(line);
  let portions: [number, number, number];
  let percentage: number | undefined;
  switch (r.decision) {
    case 'confirm_eligible':
      if (facts.length > 0) return fail(`Resolve ${facts[0]!.toLowerCase()} before confirming eligibility.`);
      if (!DECIDED.has(bucket)) return fail('Resolve the pending system assessment before confirming eligibility.');
      if (bucket !== 'fully_eligible' && note === '')
        return fail(bucket === 'mixed' ? 'A rationale is required to confirm mixed use as 100% eligible.' : 'A rationale is required to override the automatic 0% classification.');
      portions = [litres, 0, 0];
      break;
    case 'confirm_non_eligible':
      if ((bucket !== 'non_eligible' || prior || facts.length > 0) && note === '') return fail('Add a reason for the conservative non-eligible decision.');
      portions = [0, litres, 0];
      break;
    case 'exclude':
      if (note === '') return fail('Add a reason for excluding this issue.');
      portions = [0, litres, 0];
      break;
    case 'keep_pending':
      if (note === '') return fail('Add a note explaining what information is still needed.');
      portions = [0, 0, litres];
      break;
    case 'mixed_apportionment': {
      if (facts.length > 0) return fail(`Resolve ${facts[0]!.toLowerCase()} before apportioning eligibility.`);
      if (!DECIDED.has(bucket)) return fail('Resolve the pending system assessment before apportioning eligibility.');
      const split = apportion(litres, r.eligiblePercentage ?? Number.NaN);
      if (!split.ok) return fail(split.message);
      if (split.eligiblePercentage <= 0 || split.eligiblePercentage >= 100) return fail(MIXED_RANGE);
      if (note === '') return fail(MIXED_RATIONALE);
      portions = [split.eligibleMl, split.nonEligibleMl, 0];
      percentage = split.eligiblePercentage;
      break;
    }
    default:
      return fail('Choose a review decision.');
  }
  if (prior && note === '') return fail(REPLACING_NOTE);
  if (source === 'batch' && (!r.batchId || r.batchId.trim() === '')) return fail('Batch review events require a batch ID.');
  if (source === 'batch' && facts.length > 0) return fail('Batch review cannot confirm an item while system facts are blocking.');
  const { reviewInputFingerprint, ...snapshots } = line.context;
  const event: ReviewEvent = {
    id: r.eventId,
    periodId: r.period.id,
    movementId: line.movement.id,
    decision: r.decision,
    ...(percentage !== undefined ? { eligiblePercentage: percentage } : {}),
    eligibleMl: portions[0],
    nonEligibleMl: portions[1],
    unresolvedMl: portions[2],
    reviewerInitials: initials,
    reviewedAt: r.reviewedAt,
    note,
    systemBucket: bucket,
    systemReasons: [...line.systemResult.failedTests],
    systemBlockingFacts: facts,
    movementLitresMl: litres,
    ...snapshots,
    reviewInputFingerprint,
    ...(line.latestReview ? { priorReviewEventId: line.latestReview.id } : {}),
    ...(source === 'batch' ? { batchId: r.batchId } : {}),
    source,
  };
  return { ok: true, event };
}

// ---- Batches of mixed-use issues ----

export interface BatchCandidate {
  movementId: string;
  litresMl: number;
  assetType: string;
}

export interface BatchSkip {
  movementId: string;
  litresMl: number;
  reason: string;
}

/** The machine type of a line's asset snapshot, or empty. */
const assetTypeOf = (line: ReviewLine): string => {
  const t = line.context.assetSnapshot?.assetType;
  return typeof t === 'string' ? t : '';
};

export function mixedBatchCandidates(review: Pick<EligibilityReview, 'lines'>, assetType?: string): { candidates: BatchCandidate[]; skipped: BatchSkip[] } {
  const candidates: BatchCandidate[] = [];
  const skipped: BatchSkip[] = [];
  for (const line of review.lines) {
    if (line.systemResult.bucket !== 'mixed') continue;
    const base = { movementId: line.movement.id, litresMl: line.movement.litresMl };
    if (hasPriorReview(line)) skipped.push({ ...base, reason: line.status === 'stale' ? 'Prior review is stale and needs an individual replacement note.' : 'Item already has a review event.' });
    else if (assetType && assetTypeOf(line).toUpperCase() !== assetType.toUpperCase()) skipped.push({ ...base, reason: 'A different asset type.' });
    else candidates.push({ ...base, assetType: assetTypeOf(line) });
  }
  return { candidates, skipped };
}

export interface BatchRequest {
  review: Pick<EligibilityReview, 'lines' | 'period'>;
  eligiblePercentage: number | null;
  note: string;
  batchId: string;
  assetType?: string;
  reviewerInitials: string;
  reviewedAt: string;
  eventId?: (movementId: string, index: number) => string;
}

export type BatchPrepared = { ok: true; events: ReviewEvent[]; candidates: BatchCandidate[] } | { ok: false; message: string };

/** Every candidate's event, or the first refusal and none at all. */
export function prepareBatchReview(r: BatchRequest): BatchPrepared {
  if (r.review.period.status === 'Locked') return { ok: false, message: 'This claim period is locked and batch review is read-only.' };
  const { candidates } = mixedBatchCandidates(r.review, r.assetType);
  if (candidates.length === 0) return { ok: false, message: 'No mixed-use items are waiting for a percentage.' };
  const lines = new Map(r.review.lines.map((l) => [l.movement.id, l]));
  const eventId = r.eventId ?? ((_id: string, index: number) => `review-${r.batchId}-${index}`);
  const events: ReviewEvent[] = [];
  for (const [index, candidate] of candidates.entries()) {
    const line = lines.get(candidate.movementId);
    if (!line) return { ok: false, message: `Review item ${candidate.movementId} changed.` };
    const prepared = prepareReviewEvent({
      eventId: eventId(candidate.movementId, index),
      period: r.review.period,
      line,
      decision: 'mixed_apportionment',
      eligiblePercentage: r.eligiblePercentage,
      reviewerInitials: r.reviewerInitials,
      reviewedAt: r.reviewedAt,
      note: r.note,
      source: 'batch',
      batchId: r.batchId,
    });
    if (!prepared.ok) return prepared;
    events.push(prepared.event);
  }
  return { ok: true, events, candidates };
}

// ---- Saving from the page ----

/** What the page showed of a line: saving is refused when the stored line no longer has this key. */
export const lineKey = (line: ReviewLine): string =>
  canonicalJson({ movementId: line.movement.id, reviewInputFingerprint: line.context.reviewInputFingerprint, latestReviewId: line.latestReview?.id ?? null, status: line.status });

export const ITEM_CHANGED = 'This item changed before the review was saved. Review the refreshed facts and try again.';

export type ReviewSave = { ok: true; doc: DieselDocument; event: ReviewEvent } | { ok: false; message: string };

/**
 * The review appended to the latest document: the period review is rebuilt
 * from it, and a line that is gone or differs from the displayed one is
 * refused with nothing changed.
 */
export function saveItemReview(latest: DieselDocument, period: ClaimPeriod, displayedKey: string, draft: Omit<ReviewRequest, 'line' | 'period'> & { movementId: string }): ReviewSave {
  const review = periodEligibilityReview(latest, period);
  const line = review.lines.find((l) => l.movement.id === draft.movementId);
  if (!line || lineKey(line) !== displayedKey) return { ok: false, message: ITEM_CHANGED };
  const { movementId: _movementId, ...request } = draft;
  const prepared = prepareReviewEvent({ ...request, period, line });
  if (!prepared.ok) return prepared;
  return { ok: true, event: prepared.event, doc: { ...latest, eligibilityReviewEvents: [...(latest.eligibilityReviewEvents ?? []), prepared.event] } };
}

/** A batch's events appended together, or nothing. */
export function appendBatch(latest: DieselDocument, events: readonly ReviewEvent[]): DieselDocument {
  return { ...latest, eligibilityReviewEvents: [...(latest.eligibilityReviewEvents ?? []), ...events] };
}
