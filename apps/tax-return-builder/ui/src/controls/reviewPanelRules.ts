// The texts of the review warnings panel over the review register.

import type { AcceptedReviewItem, ReviewItem, ReviewRegister } from '../review';
import { displayDate } from '@ledvik/ui-shared/display';

export interface ReviewPanelView {
  open: ReviewItem[];
  accepted: AcceptedReviewItem[];
  blocking: number;
}

/** The open and accepted items of the sources (none: every source). */
export function reviewPanelView(register: ReviewRegister, sources?: string | readonly string[]): ReviewPanelView {
  const wanted = sources === undefined ? undefined : new Set(typeof sources === 'string' ? [sources] : sources);
  const ofSources = <T extends ReviewItem>(items: readonly T[]) => (wanted ? items.filter((i) => wanted.has(i.source)) : [...items]);
  const open = ofSources(register.open);
  return { open, accepted: ofSources(register.accepted), blocking: open.filter((i) => i.severity === 'blocking').length };
}

export const noReviewWarnings = 'No review warnings on the current compiled output.';
export const everyWarningAccepted = 'Every review warning here has been accepted. The export will not ask again unless the figures behind one of them move.';
export const cannotBeAccepted = 'This one cannot be accepted — a figure is missing or the computation does not tie.';
export const reasonPlaceholder = 'Reason (optional) — kept with the workbook and exported';

/** "3 open · 1 must be fixed · 2 accepted". */
export function reviewCountLine(view: ReviewPanelView): string {
  let line = `${view.open.length} open`;
  if (view.blocking > 0) line += ` · ${view.blocking} must be fixed`;
  if (view.accepted.length > 0) line += ` · ${view.accepted.length} accepted`;
  return line;
}

/** "Show 2 accepted items", "Hide 1 accepted item". */
export function acceptedToggleText(shown: boolean, count: number): string {
  return `${shown ? 'Hide' : 'Show'} ${count}${count === 1 ? ' accepted item' : ' accepted items'}`;
}

/** "Accepted 2026/02/28 by T. Preparer — checked": the date in the en-ZA short form. */
export function acceptedLine(item: AcceptedReviewItem): string {
  const at = new Date(item.acceptance.acceptedAt);
  const date = Number.isNaN(at.getTime())
    ? ''
    : `${at.getFullYear()}/${String(at.getMonth() + 1).padStart(2, '0')}/${String(at.getDate()).padStart(2, '0')}`;
  let line = `Accepted ${displayDate(date)}`;
  if (item.acceptance.acceptedBy) line += ` by ${item.acceptance.acceptedBy}`;
  if (item.acceptance.reason) line += ` — ${item.acceptance.reason}`;
  return line;
}
