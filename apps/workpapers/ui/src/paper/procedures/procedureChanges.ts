// The list of procedure changes shown before anything is applied: what a
// plan or a library preview adds, rewords, renumbers and takes away, and, for
// the open paper, what the paper already holds for each procedure.

import type { ProcedureChangeLine } from '../procedureRules';
import { proposedMarker } from '../procedureRules';
import type { Paper } from '../records';

/** The change members a plan and a library preview share; a preview has no renumbered group. */
export interface ProcedureChanges {
  added: readonly ProcedureChangeLine[];
  modified: readonly ProcedureChangeLine[];
  renumbered?: readonly ProcedureChangeLine[];
  retired: readonly ProcedureChangeLine[];
  unchanged: number;
}

export interface ChangeLineView {
  id: string;
  number: string;
  wording: string;
  appliesTo: string;
  /** The proposed marker, or null. */
  marker: string | null;
  /** "On this paper: …", or null when the list is not about the open paper or the paper holds nothing for it. */
  onPaper: string | null;
}

export interface ChangeGroupView {
  /** The heading with its count: "Added (2)". */
  heading: string;
  note: string | null;
  lines: ChangeLineView[];
}

export interface ChangeListView {
  /** "No procedure changes." when nothing is added, changed, renumbered or retired. */
  hint: string | null;
  groups: ChangeGroupView[];
  unchanged: string;
}

export const noChangesText = 'No procedure changes.';
const changedNote = 'Ticks and confirmations given under the old wording are cleared and kept in this paper\'s history. Written responses are kept.';
const renumberedNote = 'Ticks and answers stay.';
const retiredNote = 'Their ticks, confirmations and responses are kept in this paper\'s history and in the Excel export.';

/** What the paper holds for a procedure: "ticked on 2 transactions, confirmed, has a written response"; empty when nothing. */
export function heldOnPaper(paper: Pick<Paper, 'procedures' | 'credits' | 'debits' | 'cutoff'>, id: string): string {
  const ticking = [...paper.credits, ...paper.debits, ...paper.cutoff].filter((row) => row.ticks.includes(id)).length;
  const parts: string[] = [];
  if (ticking > 0) parts.push(`ticked on ${ticking} transaction${ticking === 1 ? '' : 's'}`);
  const procedure = paper.procedures.find((p) => p.id === id);
  if (procedure?.ticked) parts.push('confirmed');
  if (procedure && procedure.response.trim() !== '') parts.push('has a written response');
  return parts.join(', ');
}

/**
 * The change list of `changes`, its retired group under `retiredHeading`.
 * With `paper` (the open paper) the groups carry their notes and each line
 * what the paper holds for it.
 */
export function changeListView(changes: ProcedureChanges, retiredHeading: string, paper?: Paper): ChangeListView {
  const renumbered = changes.renumbered ?? [];
  const nothing = changes.added.length === 0 && changes.modified.length === 0 && renumbered.length === 0 && changes.retired.length === 0;
  const line = (l: ProcedureChangeLine): ChangeLineView => {
    const held = paper ? heldOnPaper(paper, l.id) : '';
    return {
      id: l.id,
      number: l.number,
      wording: l.wording,
      appliesTo: l.appliesTo,
      marker: l.proposed ? proposedMarker : null,
      onPaper: held === '' ? null : `On this paper: ${held}`,
    };
  };
  const groups: ChangeGroupView[] = [];
  const group = (title: string, lines: readonly ProcedureChangeLine[], note: string | null) => {
    if (lines.length === 0) return;
    groups.push({ heading: `${title} (${lines.length})`, note: paper ? note : null, lines: lines.map(line) });
  };
  group('Added', changes.added, null);
  group('Changed wording or criteria', changes.modified, changedNote);
  group('Renumbered only', renumbered, renumberedNote);
  group(retiredHeading, changes.retired, retiredNote);
  return { hint: nothing ? noChangesText : null, groups, unchanged: `Unchanged: ${changes.unchanged}` };
}
