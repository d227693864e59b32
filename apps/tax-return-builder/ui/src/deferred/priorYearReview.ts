// The prior-year deferred tax review: each schedule row's opening deferred tax
// beside the balance in the signed prior-year statements. A record only: it
// never changes the computation.

import { readAmount } from '../document/amounts';
import type { PriorYearReviewRow, ScheduleRow } from '../document/document';
import { measureScheduleRow } from './deferredMeasure';

export const untitledReviewItem = '(untitled deferred tax row)';

export type PriorYearReviewStatus = 'incomplete' | 'agrees' | 'investigate';

export const priorYearStatusLabels: Record<PriorYearReviewStatus, string> = { incomplete: 'Incomplete', agrees: 'Agrees', investigate: 'Investigate' };

const itemOf = (row: ScheduleRow) => (typeof row.description === 'string' ? row.description.trim() : '') || untitledReviewItem;
const key = (text: unknown) => (typeof text === 'string' ? text.trim().toLowerCase() : '');

/** The review rows rebuilt from the schedule, carrying the typed AFS figures and references by row, then by item. */
export function rebuildPriorYearReview(schedule: readonly ScheduleRow[], existing: readonly PriorYearReviewRow[], rate: number): PriorYearReviewRow[] {
  return schedule.map((row) => {
    const id = `prior-year:${row.id}`;
    const item = itemOf(row);
    const m = measureScheduleRow(row, rate);
    const side = m.openingPosition ?? m.position;
    const priorPerSchedule = side === 'asset' ? m.openingBalance : side === 'liability' ? -m.openingBalance : 0;
    const carried = existing.find((e) => e.id === id) ?? existing.find((e) => key(e.item) === key(item));
    return {
      id,
      item,
      priorPerSchedule,
      priorPerFS: carried ? readAmount(carried.priorPerFS) : 0,
      source: carried && typeof carried.source === 'string' ? carried.source : '',
    };
  });
}

export function priorYearReviewStatus(row: PriorYearReviewRow): PriorYearReviewStatus {
  if (key(row.item) === '') return 'incomplete';
  return Math.abs(readAmount(row.priorPerSchedule) - readAmount(row.priorPerFS)) < 0.01 ? 'agrees' : 'investigate';
}

/** Whether a review row's opening per schedule and per statements differ by more than half a cent. */
export const priorYearRowDiffers = (row: PriorYearReviewRow) => Math.abs(readAmount(row.priorPerSchedule) - readAmount(row.priorPerFS)) > 0.005;

/** The review message of a row whose openings differ. */
export const priorYearRowMessage = (row: PriorYearReviewRow) =>
  `${(typeof row.item === 'string' ? row.item : '') || 'Prior-year row'}: opening deferred tax per the schedule differs from the signed prior-year statements.`;

/** The review messages of the rows whose opening per schedule and per statements differ by more than half a cent. */
export function priorYearReviewMessages(rows: readonly PriorYearReviewRow[]): string[] {
  return rows.filter(priorYearRowDiffers).map(priorYearRowMessage);
}
