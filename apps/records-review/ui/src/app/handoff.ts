// What a journal-picker hand-off makes of the paper it lands on: journals
// already in the paper are kept, otherwise the sample's journals come in with
// the note of what was taken; the picker's routine keywords replace the
// routine types.

import type { PickerHandoff } from './clientTypes';
import type { Paper } from '../records';
import { hasJournals, type Adoption } from './texts';

export function paperFromHandoff(base: Paper, handoff: PickerHandoff): { paper: Paper; adoption: Adoption | null } {
  let paper = base;
  let adoption: Adoption | null = null;
  if (!hasJournals(base.journals)) {
    paper = { ...base, journals: handoff.journals };
    const taken = handoff.receipt?.journals;
    if (taken) adoption = { sample: null, journals: taken, trialBalance: null, takenAt: handoff.receipt?.takenAt };
  }
  if (handoff.routineKeywords.length > 0) paper = { ...paper, system: { ...paper.system, routineTypes: [...handoff.routineKeywords] } };
  return { paper, adoption };
}
