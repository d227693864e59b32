// The review cards of the Smart Import: texts composed from an issue and the
// views rebuilt after every decision.

import { correctedMappings } from '../issues/buildIssueGroups';
import type { IssueGroup } from '../issues/model';
import type { ReviewState } from '../decisions/state';
import type { ReviewViews } from '../decisions/views';
import { issueCard, type CardContext, type IssueCard } from './cards';

export { heldRowsText, issueCard, issueLifeEvidence, issueSubtitle, narrativeLines, sourceParts, sourceStatement, validLeaseTerm, type CardContext, type CardFix, type HeldRowsText, type IssueCard, type SourcePart } from './cards';

/** What a card reads of the state and its views. */
export function cardContext(state: ReviewState, views: ReviewViews, issue: Pick<IssueGroup, 'id'>): CardContext {
  const reasons = new Map<string, string>();
  for (const e of views.plan.reconciliation.entries) if (e.bucket !== 'written') reasons.set(e.rowId, e.reason);
  return {
    rows: views.plan.prepared.rows,
    mappings: correctedMappings(state.sheetMappings, state.columnOverrides),
    band: views.bands.mustFix.some((i) => i.id === issue.id) ? 'must_fix' : 'check',
    written: new Set(views.plan.written.keys()),
    reasons,
    mustFixRowIds: new Set(views.bands.mustFixRows.flatMap((g) => g.rowIds)),
    autoIgnorable: views.autoIgnorable.some((i) => i.id === issue.id),
  };
}

/** The card of an issue as the review shows it now. */
export const reviewCard = (state: ReviewState, views: ReviewViews, issue: IssueGroup): IssueCard => {
  const shown = views.bands.mustFix.find((i) => i.id === issue.id);
  return issueCard(shown ? { ...issue, affectedRowIds: [...shown.affectedRowIds] } : issue, cardContext(state, views, issue));
};
