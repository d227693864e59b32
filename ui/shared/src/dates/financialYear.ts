// The prior year end and the first day of a financial year, as the native
// core's dates compute them: every page takes both from here.

import { daysInMonth } from './dateEntry';

const isoDay = /^(\d{4})-(\d{2})-(\d{2})$/;
const pad = (n: number, width: number) => String(n).padStart(width, '0');

/**
 * The year end one year before a "YYYY-MM-DD" year end: the same day of the
 * same month a year earlier, except that a year end on the last day of its
 * month has the last day of that month a year earlier (2025-02-28 gives
 * 2024-02-29, 2024-02-29 gives 2023-02-28). Null for a text that is not a
 * real date, or when the earlier year would be before year 1.
 */
export function priorYearEnd(yearEnd: string): string | null {
  const m = isoDay.exec(yearEnd);
  if (!m) return null;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || year < 2) return null;
  const earlierLast = daysInMonth(year - 1, month);
  const monthEnd = day === daysInMonth(year, month);
  return `${pad(year - 1, 4)}-${pad(month, 2)}-${pad(monthEnd || day > earlierLast ? earlierLast : day, 2)}`;
}

/**
 * The first day of the financial year ending on a "YYYY-MM-DD" year end: the
 * day after priorYearEnd (2025-02-28 gives 2024-03-01, 2024-12-31 gives
 * 2024-01-01). Null when priorYearEnd is.
 */
export function yearFirstDay(yearEnd: string): string | null {
  const prior = priorYearEnd(yearEnd);
  if (prior === null) return null;
  const [year, month, day] = [Number(prior.slice(0, 4)), Number(prior.slice(5, 7)), Number(prior.slice(8, 10))];
  if (day < daysInMonth(year, month)) return `${pad(year, 4)}-${pad(month, 2)}-${pad(day + 1, 2)}`;
  return month === 12 ? `${pad(year + 1, 4)}-01-01` : `${pad(year, 4)}-${pad(month + 1, 2)}-01`;
}
