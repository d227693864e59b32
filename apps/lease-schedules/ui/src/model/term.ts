// The whole-month rule between a lease's start and contract end dates, and
// how the form's period entry moves the end date.

import { daysInMonth } from '@ledvik/ui-shared/dates';

interface Ymd {
  year: number;
  month: number;
  day: number;
}

/** The date of "YYYY-MM-DD" text (trimmed) when it names a real day of years 0 to 9999. */
export function readDateText(text: string | null | undefined): Ymd | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec((text ?? '').trim());
  if (!m) return null;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return null;
  return { year, month, day };
}

export const isValidDateText = (text: string | null | undefined) => readDateText(text) !== null;

const pad = (n: number, width: number) => String(n).padStart(width, '0');
const textOf = (d: Ymd) => `${pad(d.year, 4)}-${pad(d.month, 2)}-${pad(d.day, 2)}`;
const serial = (d: Ymd) => Date.UTC(d.year, d.month - 1, d.day);

function plusDays(d: Ymd, n: number): Ymd {
  const t = new Date(0);
  t.setUTCFullYear(d.year, d.month - 1, d.day + n);
  return { year: t.getUTCFullYear(), month: t.getUTCMonth() + 1, day: t.getUTCDate() };
}

/** The term in whole months from start to end, at least 1; null when a date is invalid or the end is before the start. */
export function termMonthsBetween(start: string, end: string): number | null {
  const s = readDateText(start);
  const e = readDateText(end);
  if (!s || !e || serial(e) < serial(s)) return null;
  const n = (e.year - s.year) * 12 + (e.month - s.month);
  const term = e.day === daysInMonth(e.year, e.month) ? n + 1 : e.day + 1 >= s.day ? n : n - 1;
  return Math.max(1, term);
}

/** The contract end date of a term of whole months from the start, or null. */
export function contractEndForTerm(start: string, term: number): string | null {
  const s = readDateText(start);
  if (!s || !Number.isInteger(term) || term <= 0) return null;
  const months = s.month - 1 + term;
  const year = s.year + Math.floor(months / 12);
  const month = (months % 12) + 1;
  const stepped = plusDays({ year, month, day: Math.min(s.day, daysInMonth(year, month)) }, -1);
  for (let k = 0; k < 3; k++) {
    const candidate = textOf(plusDays(stepped, k));
    if (termMonthsBetween(start, candidate) === term) return candidate;
  }
  return null;
}

/** The stored dates are exactly a whole-month term apart. */
export function datesRoundTrip(start: string, end: string): boolean {
  const term = termMonthsBetween(start, end);
  return term !== null && contractEndForTerm(start, term) === end;
}

/** The term that a term text names: a whole number above 0, else null. */
export function termOfText(text: string): number | null {
  const trimmed = text.trim();
  if (!/^[+]?\d+$/.test(trimmed)) return null;
  const n = Number(trimmed);
  return n > 0 ? n : null;
}

/** The contract end date for a start date and the term field's text; empty when none results. */
export function endDateForTermText(start: string, termText: string): string {
  const term = termOfText(termText);
  if (term === null || start.trim() === '') return '';
  return contractEndForTerm(start, term) ?? '';
}

export type PeriodEntryMode = 'term' | 'endDate';

export interface PeriodSwitch {
  mode: PeriodEntryMode;
  /** The term text to show, when the switch sets it. */
  termText?: string;
  /** The end date to store, when the switch moves it. */
  contractEndDate?: string;
}

/** Switching how the period is entered; null when the switch does nothing. */
export function switchPeriodMode(
  current: PeriodEntryMode,
  next: PeriodEntryMode,
  dates: { startDate: string; contractEndDate: string },
  locked: boolean,
): PeriodSwitch | null {
  if (next === current || irregularPeriod(dates, locked)) return null;
  if (next === 'endDate') return { mode: 'endDate' };
  const term = termMonthsBetween(dates.startDate, dates.contractEndDate);
  const result: PeriodSwitch = { mode: 'term', termText: term === null ? '' : String(term) };
  if (!locked && term !== null) {
    const end = contractEndForTerm(dates.startDate, term);
    if (end !== null && end !== dates.contractEndDate) result.contractEndDate = end;
  }
  return result;
}

/** A saved lease whose stored dates are not a whole-month term apart. */
export function irregularPeriod(dates: { startDate: string; contractEndDate: string }, locked: boolean): boolean {
  return locked && !datesRoundTrip(dates.startDate, dates.contractEndDate);
}

export const irregularPeriodHint =
  'This saved lease has an irregular stored period. Manual end-date mode preserves its dates without rewriting them.';

export function periodEntryHint(irregular: boolean, locked: boolean): string {
  if (irregular) return irregularPeriodHint;
  if (locked) return 'Saved Day 1 dates remain unchanged. This control only changes how the stored period is displayed.';
  return 'Use a whole-month term for standard leases, or enter the end date for an unusual contract.';
}
