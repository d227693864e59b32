// The movement review: the auditor's decisions on movement candidates as an
// event log with the current decision of each candidate beside it, bound to
// the exact groups it was made on. Each operation takes the review as a
// value and returns a new one, or raises an upper-case code.

import { movementIntoPaper } from '../paper/saveActions';
import type { SetupPaper } from '../records';
import type { MovementDecision, MovementPaper } from '../sections/records';
import {
  AUDITOR_PREFIX,
  findMovementCandidates,
  selectObservedGroups,
  type MovementCandidate,
  type MovementGroup,
} from './candidates';

export const MOVEMENT_METHOD = 'opening-balance-movements-v1';

export type MovementAction = 'confirm' | 'reject' | 'unconfirm';
export type MovementTreatment = 'reclassification' | 'auditAdjustment';

/** The text binding a review to the closing-basis key and to every group's identity and figures. */
export function movementBinding(closingKey: string, groups: readonly MovementGroup[]): string {
  return JSON.stringify([
    MOVEMENT_METHOD,
    closingKey,
    groups.map((g) => [g.id, g.priorRowIds, g.clientRowIds, g.rawDifference, g.difference, g.category, g.family ?? null]),
  ]);
}

/** An empty review at revision 0 for a binding. */
export function newMovementReview(binding: string): MovementPaper {
  if (binding === '') throw new Error('MOVEMENT_BINDING_REQUIRED');
  return { methodVersion: MOVEMENT_METHOD, revision: 0, binding, decisions: [], events: [] };
}

/** Whether a review was made on the groups that give this binding now. */
export function movementReviewCurrent(review: MovementPaper, binding: string): boolean {
  return review.methodVersion === MOVEMENT_METHOD && review.binding === binding;
}

const sameIds = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((id, i) => id === b[i]);

/** Raises "MOVEMENT_CANDIDATE_STALE" when the current groups no longer yield the candidate. */
export function checkCandidateCurrent(candidate: MovementCandidate, groups: readonly MovementGroup[]): void {
  if (candidate.origin === 'auditorSelected' || candidate.id.startsWith(AUDITOR_PREFIX)) {
    if (selectObservedGroups(groups, candidate.groupIds).id !== candidate.id) throw new Error('MOVEMENT_CANDIDATE_STALE');
    return;
  }
  const found = findMovementCandidates(groups).candidates.find((c) => c.id === candidate.id);
  if (!found || !sameIds(found.groupIds, candidate.groupIds)) throw new Error('MOVEMENT_CANDIDATE_STALE');
}

/** The review with one more event: the decision at the next revision, replacing the candidate's earlier one. */
export function recordMovementDecision(review: MovementPaper, decision: Omit<MovementDecision, 'revision'>, action: MovementAction): MovementPaper {
  const revision = review.revision + 1;
  const recorded: MovementDecision = { ...decision, groupIds: [...decision.groupIds], revision };
  return {
    ...review,
    revision,
    decisions: [...review.decisions.filter((d) => d.candidateId !== decision.candidateId), recorded],
    events: [...review.events, { revision, action, decision: recorded }],
  };
}

const currentDecision = (review: MovementPaper, candidateId: string) => review.decisions.find((d) => d.candidateId === candidateId);
const blank = (note: string) => note.trim() === '';

export function confirmMovement(
  review: MovementPaper,
  candidate: MovementCandidate,
  treatment: string,
  note: string,
  groups: readonly MovementGroup[],
): MovementPaper {
  checkCandidateCurrent(candidate, groups);
  if ((treatment !== 'reclassification' && treatment !== 'auditAdjustment') || blank(note)) throw new Error('MOVEMENT_REASON_REQUIRED');
  const held = new Set(candidate.groupIds);
  const overlap = review.decisions.some(
    (d) => d.status === 'confirmed' && d.candidateId !== candidate.id && d.groupIds.some((id) => held.has(id)),
  );
  if (overlap) throw new Error('MOVEMENT_OVERLAP');
  return recordMovementDecision(
    review,
    { candidateId: candidate.id, groupIds: candidate.groupIds, status: 'confirmed', treatment, note: note.trim() },
    'confirm',
  );
}

export function rejectMovement(review: MovementPaper, candidate: MovementCandidate, note: string, groups: readonly MovementGroup[]): MovementPaper {
  checkCandidateCurrent(candidate, groups);
  if (blank(note)) throw new Error('MOVEMENT_REASON_REQUIRED');
  if (currentDecision(review, candidate.id)?.status === 'confirmed') throw new Error('MOVEMENT_UNCONFIRM_FIRST');
  return recordMovementDecision(
    review,
    { candidateId: candidate.id, groupIds: candidate.groupIds, status: 'rejected', treatment: null, note: note.trim() },
    'reject',
  );
}

export function unconfirmMovement(review: MovementPaper, candidateId: string, note: string): MovementPaper {
  const current = currentDecision(review, candidateId);
  if (current?.status !== 'confirmed') throw new Error('MOVEMENT_NOT_CONFIRMED');
  if (blank(note)) throw new Error('MOVEMENT_REASON_REQUIRED');
  return recordMovementDecision(
    review,
    { candidateId, groupIds: current.groupIds, status: 'unconfirmed', treatment: current.treatment ?? null, note: note.trim() },
    'unconfirm',
  );
}

/** The groups no confirmed decision of the review holds, in their order. */
export function openMovementGroups(groups: readonly MovementGroup[], review: MovementPaper): MovementGroup[] {
  const held = new Set(review.decisions.filter((d) => d.status === 'confirmed').flatMap((d) => d.groupIds));
  return groups.filter((g) => !held.has(g.id));
}

// ---- Saving --------------------------------------------------------------------------

/**
 * The paper with the review as `movement`: a saved review of another
 * binding moves to the end of the history, whose oldest entry is dropped
 * once it would pass its limit (the page's own movement save).
 */
export function paperWithMovementReview(paper: SetupPaper, review: MovementPaper): SetupPaper {
  return movementIntoPaper(paper, review).paper;
}

/** The page's save of a whole paper with its success line; answers whether it saved. */
export type SavePaper = (paper: SetupPaper, statusLine: string) => Promise<boolean>;

/** Saves the paper (as last loaded or saved) with the review and its history, through the page's save. */
export function saveMovementReview(paper: SetupPaper, review: MovementPaper, save: SavePaper): Promise<boolean> {
  return save(paperWithMovementReview(paper, review), 'Movement review saved.');
}
