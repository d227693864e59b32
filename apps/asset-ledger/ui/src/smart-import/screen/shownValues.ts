// How the Smart Import review shows a scanned row's values: amounts in the
// program's money form from their exact decimal text, dates as the date fields
// take them, and where a row's class came from in plain words.

import { displayDate } from '@ledvik/ui-shared/display';
import { centsOf, shownCents } from '../money';

/** "R10 000.00" for an amount read from the file, rounded exactly to cents; the given mark when there is none. */
export function shownAmount(n: number | undefined, missing = '-'): string {
  const cents = centsOf(n);
  return cents ? shownCents(cents) : missing;
}

/** "10/01/2015" for a read date; "-" when the row has none. */
export function shownDate(iso: string | undefined): string {
  return iso === undefined || iso.trim() === '' ? '-' : displayDate(iso);
}

const sourceWords: Record<string, string> = {
  class_column: 'Class column',
  section_heading: 'Section heading',
  sheet_name: 'Sheet name',
  description_fallback: 'Description keywords',
  user_override: 'Your choice',
  unknown: 'Not found',
};

/** Where a row's class came from, as a user would say it. */
export function sourceLabel(source: string | undefined): string {
  if (source === undefined || source === '') return sourceWords.unknown!;
  const known = sourceWords[source];
  if (known) return known;
  const words = source.replace(/_/g, ' ');
  return words.charAt(0).toUpperCase() + words.slice(1);
}
