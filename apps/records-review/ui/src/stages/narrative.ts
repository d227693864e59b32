// What the paper says about the client's journal system: the description
// derived from the answers (or the user's own wording), the management
// report point on journals nobody approves, and custom procedures added to
// the paper.

import type { JournalPoster, Paper, Procedure, SystemDescription } from '../records';

/** "Anna", "Anna and Ben", "Anna, Ben and Cara". */
export function joinWithAnd(texts: readonly string[]): string {
  if (texts.length <= 1) return texts[0] ?? '';
  return `${texts.slice(0, -1).join(', ')} and ${texts[texts.length - 1]}`;
}

const posterLabel = (p: JournalPoster) => (p.role.trim() === '' ? p.name : `${p.name} (${p.role})`);
const isBlank = (text: string) => text.trim() === '';

export const noPostersNarrative = 'No one has been added as able to process journals yet.';

export function deriveSystemNarrative(system: SystemDescription): string {
  const posting = system.posters.filter((p) => p.mayPost);
  if (posting.length === 0) return noPostersNarrative;
  const sentences = [`${joinWithAnd(posting.map(posterLabel))} can process journals.`];
  const approvers: string[] = [];
  for (const p of posting) {
    const approver = p.ownApprovedBy.trim();
    if (approver !== '' && !approvers.includes(approver)) approvers.push(approver);
  }
  for (const approver of approvers) {
    const names = posting.filter((p) => p.ownApprovedBy.trim() === approver).map((p) => p.name);
    sentences.push(`Journals processed by ${joinWithAnd(names)} are approved by ${approver}.`);
  }
  const unapproved = posting.filter((p) => isBlank(p.ownApprovedBy)).map((p) => p.name);
  if (unapproved.length > 0)
    sentences.push(`Journals processed by ${joinWithAnd(unapproved)} are not approved by anyone before being processed.`);
  sentences.push(
    system.documentedPolicy
      ? 'There is a documented journal authorisation policy.'
      : 'There is no documented journal authorisation policy.',
  );
  if (!isBlank(system.discussedWith)) {
    const capacity = system.discussedCapacity.trim();
    sentences.push(`The system was discussed with ${system.discussedWith.trim()}${capacity === '' ? '' : `, ${capacity}`}.`);
  }
  if (system.routineTypes.length > 0)
    sentences.push(`Routine month end journals recur for ${joinWithAnd(system.routineTypes)}.`);
  return sentences.join(' ');
}

/** The description the paper prints: the user's own wording unless it is blank. */
export function systemNarrative(system: SystemDescription): string {
  return isBlank(system.narrativeOverride) ? deriveSystemNarrative(system) : system.narrativeOverride;
}

/** The management report point on journals that nobody approves, or none. */
export function managementReportPoint(system: SystemDescription): string | null {
  const names = system.posters.filter((p) => p.mayPost && isBlank(p.ownApprovedBy)).map((p) => p.name);
  if (names.length === 0) return null;
  return `No authorisation has been obtained from management for journals processed by ${joinWithAnd(names)}. This will be raised in the management report.`;
}

export interface NewProcedure {
  wording: string;
  scope: Procedure['scope'];
  response?: string;
  hint?: string;
}

/** The paper with one custom procedure appended, its id the first free custom-<n> from the count plus one. */
export function addCustomProcedure(paper: Paper, added: NewProcedure): Paper {
  let n = paper.procedures.length + 1;
  while (paper.procedures.some((p) => p.id === `custom-${n}`)) n += 1;
  const procedure: Procedure = {
    id: `custom-${n}`,
    wording: added.wording.trim(),
    source: '',
    scope: added.scope,
    response: (added.response ?? '').trim(),
    custom: true,
    hint: (added.hint ?? '').trim(),
  };
  return { ...paper, procedures: [...paper.procedures, procedure] };
}
