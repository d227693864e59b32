// What the frame shows of the claim itself: the readiness badge, the count
// of open audit findings and the workflow marks. The claim summary, the
// audit findings and the workflow model provide them; a frame given none
// shows no badge, no count and no marks.

import type { ReadinessStatus } from '../controls/badges';
import type { DieselDocument } from '../document/claimDocument';
import type { NavigateOptions, PageId } from './pages';

export interface NextStep {
  page: PageId;
  options?: NavigateOptions;
  /** The step's title, for the welcome page's "Next: <title>". */
  title: string;
}

export interface ClaimInsight {
  /** The selected period's claim-readiness status; null when there is none to show. */
  readiness(doc: DieselDocument): ReadinessStatus | null;
  /** The selected period's audit findings whose status is `Open`. */
  openFindings(doc: DieselDocument): number;
  /** The workflow's next action, or null when every step is done. */
  nextStep?(doc: DieselDocument): NextStep | null;
  /** Whether the workflow counts a page's work done. */
  pageDone?(doc: DieselDocument, page: PageId): boolean;
}

export const noInsight: ClaimInsight = { readiness: () => null, openFindings: () => 0 };

export type MenuMark = 'Current' | 'Next' | 'Done' | null;

/**
 * A side-menu button's mark: the next action's page shows "Current" when it
 * is the current page and "Next" otherwise (even when also done); another
 * page whose work is done shows "Done".
 */
export function menuMark(page: PageId, current: PageId, next: NextStep | null | undefined, done: boolean): MenuMark {
  if (next && next.page === page) return page === current ? 'Current' : 'Next';
  return done ? 'Done' : null;
}
