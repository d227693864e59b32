// The working papers a section can sample for, and how the stage says which
// one is saved.

import { destinationLabel, destinations } from '../handoff/destinations';

/** The working papers in the order the choice offers them. */
export const workingPapers = destinations;

/** The label of a working paper; an unknown id as its words; "Selected" when empty. */
export const workingPaperLabel = destinationLabel;

export const selectSectionFirst = 'Please select the section before continuing.';

/** The state line under the working-paper choice. */
export function workingPaperState(saved: string | null, detailsUnsaved: boolean): string {
  if (saved === null || saved.trim() === '') return selectSectionFirst;
  return `Saved for ${workingPaperLabel(saved)}${detailsUnsaved ? '. Save the judgement and details before continuing.' : '.'}`;
}

/** The dialog a working-paper choice opens first, if any. */
export function dialogFor(purpose: string): 'ppe' | 'expenses' | 'cash' | null {
  if (purpose === 'ppe') return 'ppe';
  if (purpose === 'operating-expenses') return 'expenses';
  if (purpose === 'cash-and-bank') return 'cash';
  return null;
}
