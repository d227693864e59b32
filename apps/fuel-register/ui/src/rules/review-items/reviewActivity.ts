// The review activity of a period: every well-formed review event, newest
// first, marked by what it is for its line today.

import type { EligibilityReview, ReviewEvent } from '../classification/rules';
import { DECISION_TEXT, type Decision } from './itemReview';

export type ActivityMark = 'Current' | 'Stale' | 'Superseded';

export interface ActivityRow {
  event: ReviewEvent;
  mark: ActivityMark;
  /** The machine code, else the movement id. */
  subject: string;
  litresMl: number;
  priorDecision: string | null;
}

export const decisionText = (d: string | null | undefined): string => (d && d in DECISION_TEXT ? DECISION_TEXT[d as Decision] : (d ?? 'Unreviewed'));

/** The events of the review's lines, newest saved first (`stored` is the document's list, in saving order). */
export function reviewActivity(review: Pick<EligibilityReview, 'lines'>, stored: readonly unknown[]): ActivityRow[] {
  const rows: ActivityRow[] = [];
  for (const line of review.lines) {
    const byId = new Map(line.history.map((e) => [e.id, e]));
    const code = line.context.assetSnapshot?.code;
    const subject = typeof code === 'string' && code !== '' ? code : line.movement.id;
    for (const event of line.history) {
      const mark: ActivityMark =
        line.currentReview?.id === event.id ? 'Current' : !line.currentReview && line.latestReview?.id === event.id ? 'Stale' : 'Superseded';
      const prior = event.priorReviewEventId ? (byId.get(event.priorReviewEventId)?.decision ?? null) : null;
      rows.push({ event, mark, subject, litresMl: line.movement.litresMl, priorDecision: prior });
    }
  }
  const saved = new Map(stored.map((e, i) => [e, i]));
  return rows.sort((a, b) => (saved.get(b.event) ?? -1) - (saved.get(a.event) ?? -1));
}
