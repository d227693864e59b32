// What the frame shows of the claim itself: the readiness badge, the count
// of open audit findings and the workflow marks. The claim summary, the
// audit findings and the workflow model provide them; a frame given none
// shows no badge, no count and no marks.

import type { ReadinessStatus } from '../rules/status/badges';
import type { DieselDocument } from '../document/claimDocument';
import type { PeriodWorkflow } from '../rules/workflow/periodWorkflow';
import type { PageId } from '../pieces/navigation/pages';

export interface ClaimInsight {
  /** The selected period's claim-readiness status; null when there is none to show. */
  readiness(doc: DieselDocument): ReadinessStatus | null;
  /** The selected period's audit findings whose status is `Open`. */
  openFindings(doc: DieselDocument): number;
  /** The selected period's workflow: the dashboard, the side menu's marks and the welcome page's steps. */
  workflow?(doc: DieselDocument): PeriodWorkflow;
}

export const noInsight: ClaimInsight = { readiness: () => null, openFindings: () => 0 };

export type MenuMark = 'Current' | 'Next' | 'Done' | null;

/**
 * A side-menu button's mark: the next action's page shows "Current" when it
 * is the current page and "Next" otherwise (even when also done); another
 * page whose work is done shows "Done".
 */
export function menuMark(page: PageId, current: PageId, next: PageId | null, done: boolean): MenuMark {
  if (next === page) return page === current ? 'Current' : 'Next';
  return done ? 'Done' : null;
}
