// Register dates are "YYYY-MM-DD" calendar days, compared as text. The days
// themselves are the suite's calendar; this reads register texts into them
// for any four-digit year (a register may hold years the date field's
// calendar does not show).

import { addDays, daysInMonth, isoOf, type Day } from '@ledvik/ui-shared/dates';
import { MONTH_NAMES } from '@ledvik/ui-shared/dates/months';

export { addDays, addMonths, daysInMonth, isLeapYear, isoOf, type Day } from '@ledvik/ui-shared/dates';

/** The day of a "YYYY-MM-DD" text that names a real date; else null. */
export function dayOf(iso: unknown): Day | null {
  if (typeof iso !== 'string') return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  if (!m) return null;
  const d = { year: Number(m[1]), month: Number(m[2]), day: Number(m[3]) };
  if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month)) return null;
  return d;
}

export function isIsoDate(value: unknown): value is string {
  return dayOf(value) !== null;
}

export function nextIso(iso: string): string {
  return isoOf(addDays(dayOf(iso)!, 1));
}

/** The day's number counted from 1 January 1970: days compare and subtract as these numbers. */
export function dayNumber(d: Day): number {
  return Math.round(Date.UTC(d.year, d.month - 1, d.day) / 86400000);
}

/** Calendar days from one day to another (negative when the second is earlier). */
export function daysBetween(from: Day, to: Day): number {
  return dayNumber(to) - dayNumber(from);
}

export const minIso = (a: string, b: string) => (a <= b ? a : b);
export const maxIso = (a: string, b: string) => (a >= b ? a : b);

export function monthName(month: number): string {
  return MONTH_NAMES[month - 1]!;
}

/** "5 March 2025"; text that is not a three-part date comes back unchanged. */
export function longDate(iso: string): string {
  const m = /^(\d+)-(\d+)-(\d+)$/.exec(iso);
  if (!m) return iso;
  const month = Number(m[2]);
  if (month < 1 || month > 12) return iso;
  return `${Number(m[3])} ${monthName(month)} ${Number(m[1])}`;
}
