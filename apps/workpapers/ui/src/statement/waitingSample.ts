// The sample waiting in the Ledvik folder while the paper keeps its own: the
// review asks the adoption command for it again, says how many entries would
// replace how many, and replacing folds it into the paper by the hand-off's
// replacement rule.

import type { Paper } from '../paper/records';
import { handoffTemplateRefusal, replaceSample } from '../paper/sampleHandoff';
import type { PaperApi } from '../paperApi';
import type { Engagement } from '../paper/engagement';
import type { SampleAdoption } from './opening';

export const reviewWaitingLabel = 'Review waiting sample';
export const replaceWaitingLabel = 'Replace planner sample';
export const keepSavedLabel = 'Keep saved sample';
export const waitingGoneText = 'The waiting sample is no longer in the Ledvik folder.';
export const waitingUnreadText = 'The waiting sample could not be read.';
export const replacementExplained =
  'Imported Planner balances and entry totals will follow the new sample. Audit notes, account comments, reconciling items and work on matching sample entries are kept. Entries that cannot be matched reliably start untested. Manually entered trial balances and population overrides are kept for review.';

/** Whether the page offers the review: a notice is shown and a replacement waits. */
export const offersReview = (paper: Pick<Paper, 'plannerUpdateNotice' | 'plannerReplacementPending'>): boolean =>
  paper.plannerUpdateNotice !== '' && paper.plannerReplacementPending;

export function replacementCount(incoming: Pick<SampleAdoption, 'credits' | 'debits'>, paper: Pick<Paper, 'credits' | 'debits'>): string {
  const n = incoming.credits.length + incoming.debits.length;
  const m = paper.credits.length + paper.debits.length;
  return `${n} incoming sample entries replace ${m} saved entries.`;
}

export type WaitingReview = { kind: 'waiting'; handoff: SampleAdoption } | { kind: 'problem'; message: string };

/** Asks for the waiting hand-off again: it, or the sentence to show (also when a group names a template the page does not support). */
export async function reviewWaitingSample(
  api: Pick<PaperApi, 'adoptAuditSampleIfPresent'>,
  engagement: Pick<Engagement, 'clientName' | 'yearEnd'>,
): Promise<WaitingReview> {
  try {
    const answer = (await api.adoptAuditSampleIfPresent(engagement.clientName, engagement.yearEnd)) as SampleAdoption | null;
    if (answer === null) return { kind: 'problem', message: waitingGoneText };
    const refusal = handoffTemplateRefusal(answer);
    return refusal === null ? { kind: 'waiting', handoff: answer } : { kind: 'problem', message: refusal };
  } catch (error) {
    const said = typeof error === 'object' && error !== null ? (error as { message?: unknown }).message : undefined;
    return { kind: 'problem', message: typeof said === 'string' && said !== '' ? said : waitingUnreadText };
  }
}

/** The paper with the waiting sample in place of the saved one. */
export function replaceWithWaiting(paper: Paper, handoff: SampleAdoption, engagement: Pick<Engagement, 'materiality'>): Paper {
  return replaceSample(paper, handoff, engagement.materiality.performance);
}
