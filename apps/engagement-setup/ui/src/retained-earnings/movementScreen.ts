// What the movement review screen works out on every change: the residual
// groups of the confirmed closing state (or the code they failed with), the
// binding they give, whether the working review was made on them, the
// candidates, the open groups and the rows of the groups table. Pure.

import { paperClosingState } from './bridgeScreen';
import { canonicalText } from '../paper/saveActions';
import type { SetupPaper } from '../records';
import type { MovementPaper } from '../sections/records';
import { compareIds, findMovementCandidates, movementGroupsOfState, type CandidateSearch, type MovementGroup, type MovementGroupSet } from '../movements/candidates';
import { movementBinding, movementReviewCurrent, newMovementReview, openMovementGroups } from '../movements/review';
import { parseExactAmount } from '@ledvik/ui-shared/opening-balance';

export const TABLE_LIMIT = 200;

export interface MovementBasis {
  /** Whether the closing-basis state allows movements. */
  allowed: boolean;
  groups: MovementGroupSet | null;
  /** The code `build_movement_groups` failed with; '' when it did not. */
  failure: string;
  binding: string;
}

/** The groups and binding of the paper's closing state. */
export function movementBasis(paper: SetupPaper): MovementBasis {
  const state = paperClosingState(paper);
  if (!state || !state.canSuggestMovements) return { allowed: false, groups: null, failure: '', binding: '' };
  try {
    const groups = movementGroupsOfState(state);
    return { allowed: true, groups, failure: '', binding: movementBinding(state.key, groups.groups) };
  } catch (e) {
    return { allowed: true, groups: null, failure: e instanceof Error && e.message !== '' ? e.message : 'MOVEMENT_GROUPS_FAILED', binding: '' };
  }
}

/** The review the screen starts with: the saved one, else a new one on the current binding. */
export const startingReview = (saved: MovementPaper | null, binding: string): MovementPaper => saved ?? newMovementReview(binding === '' ? 'unavailable' : binding);

export interface MovementView {
  current: boolean;
  search: CandidateSearch | null;
  open: MovementGroup[] | null;
}

export function movementView(basis: MovementBasis, working: MovementPaper): MovementView {
  const groups = basis.groups;
  const current = groups !== null && movementReviewCurrent(working, basis.binding);
  if (!current) return { current, search: null, open: null };
  return { current, search: findMovementCandidates(groups.groups), open: openMovementGroups(groups.groups, working) };
}

/** Whether the working review holds anything unsaved. */
export const movementDirty = (working: MovementPaper, saved: MovementPaper | null): boolean =>
  saved ? canonicalText(working) !== canonicalText(saved) : working.revision > 0;

const nonzero = (g: MovementGroup) => parseExactAmount(g.difference) !== 0n;

/** The groups whose id and descriptions contain the search text, nonzero first then by id, and how many matched. */
export function groupRows(groups: readonly MovementGroup[], search: string): { rows: MovementGroup[]; matched: number } {
  const wanted = search.toLowerCase();
  const matched = groups.filter((g) => `${g.id} ${g.descriptions.join(' ')}`.toLowerCase().includes(wanted));
  matched.sort((a, b) => Number(nonzero(b)) - Number(nonzero(a)) || compareIds(a.id, b.id));
  return { rows: matched.slice(0, TABLE_LIMIT), matched: matched.length };
}

/** The open groups with a difference, counted for the totals. */
export const nonzeroOpen = (open: readonly MovementGroup[]): number => open.filter(nonzero).length;
