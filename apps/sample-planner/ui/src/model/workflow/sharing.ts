// After an engagement save: whether the saved trial-balance reading reached
// the working paper, and what the window says about it.

export interface HandoffOutcome {
  readingId: string;
  status: string;
  message: string;
}

const shared = (status: string) => status === 'published' || status === 'alreadyPublished';

function outcomesOf(value: unknown): HandoffOutcome[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (o): o is HandoffOutcome =>
      typeof o === 'object' && o !== null && typeof o.readingId === 'string' && typeof o.status === 'string',
  ).map((o) => ({ readingId: o.readingId, status: o.status, message: typeof o.message === 'string' ? o.message : '' }));
}

/**
 * The outcome to show from a save result's `trialBalanceHandoff`: the one for
 * the open project's reading, else the first that did not share, else the
 * first; none when the save handed nothing off.
 */
export function chosenSharingOutcome(saveResult: unknown, readingId: string | null): HandoffOutcome | null {
  const outcomes = outcomesOf(
    typeof saveResult === 'object' && saveResult !== null ? (saveResult as { trialBalanceHandoff?: unknown }).trialBalanceHandoff : null,
  );
  return (
    (readingId !== null ? outcomes.find((o) => o.readingId === readingId) : undefined) ??
    outcomes.find((o) => !shared(o.status)) ??
    outcomes[0] ??
    null
  );
}

export interface SharingNotice {
  text: string;
  detail: string | null;
  /** Offer "Retry sharing trial balance". */
  retry: boolean;
}

/**
 * The notice of an outcome. A retry is offered only where it can change the
 * answer: a reading waiting to be shared, or a share that failed on the way
 * (a full disk, a paper open elsewhere). A reading whose reconciliation does
 * not authorise sharing ("blocked") is refused the same way every time.
 */
export function sharingNotice(outcome: HandoffOutcome | null): SharingNotice | null {
  if (!outcome) return null;
  if (shared(outcome.status)) return { text: 'Trial balance saved and shared with the working paper.', detail: null, retry: false };
  return {
    text: 'Engagement saved. Trial balance not shared.',
    detail: outcome.status === 'staged' ? 'This saved reading is waiting to be shared.' : outcome.message,
    retry: outcome.status !== 'blocked',
  };
}
