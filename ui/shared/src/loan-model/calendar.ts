// The loan model's calendar: dates are "YYYY-MM-DD" text, compared as text;
// day numbers (days since 1970-01-01) serve only the arithmetic.

import { isLeapYear } from '../dates/dateEntry';
import { MONTH_NAMES } from '../dates/months';

export { isLeapYear };

export class DateParseError extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'DateParseError';
  }
}

const monthLengths = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
export const monthNames: readonly string[] = MONTH_NAMES;

export function daysInMonth(year: number, month: number): number {
  if (!Number.isInteger(month) || month < 1 || month > 12) throw new DateParseError(`Month ${month} is not between 1 and 12.`);
  return month === 2 && isLeapYear(year) ? 29 : monthLengths[month - 1]!;
}

export function parseIsoDate(input: string): string {
  const text = input.trim();
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) throw new DateParseError(`"${input}" is not a YYYY-MM-DD date.`);
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (year < 1) throw new DateParseError(`Year ${year} is outside the supported calendar range 1-9999.`);
  if (month < 1 || month > 12) throw new DateParseError(`${input} has month ${month}.`);
  if (day < 1 || day > daysInMonth(year, month)) throw new DateParseError(`${input} has day ${day}, which that month does not have.`);
  return text;
}

export function isIsoDate(text: unknown): text is string {
  if (typeof text !== 'string' || text.length !== 10) return false;
  try {
    return parseIsoDate(text) === text;
  } catch {
    return false;
  }
}

export function makeDate(year: number, month: number, day: number): string {
  if (!Number.isInteger(year) || year < 1 || year > 9999) {
    throw new DateParseError(`Year ${year} is outside the supported calendar range 1-9999.`);
  }
  const text = `${String(year).padStart(4, '0')}-${String(month).padStart(2, '0')}-${String(day).padStart(2, '0')}`;
  return parseIsoDate(text);
}

export const yearOf = (date: string): number => Number(date.slice(0, 4));
export const monthOf = (date: string): number => Number(date.slice(5, 7));
export const dayOf = (date: string): number => Number(date.slice(8, 10));

/** Days from civil (400-year eras, March-based years); 1970-01-01 is 0. */
export function dayNumber(date: string): number {
  let y = yearOf(date);
  const m = monthOf(date);
  const d = dayOf(date);
  if (m <= 2) y -= 1;
  const era = Math.floor(y / 400);
  const yoe = y - era * 400;
  const doy = Math.floor((153 * (m + (m > 2 ? -3 : 9)) + 2) / 5) + d - 1;
  const doe = yoe * 365 + Math.floor(yoe / 4) - Math.floor(yoe / 100) + doy;
  return era * 146097 + doe - 719468;
}

export function dateFromDayNumber(n: number): string {
  if (!Number.isInteger(n)) throw new DateParseError(`${n} is not a whole number of days.`);
  const z = n + 719468;
  const era = Math.floor(z / 146097);
  const doe = z - era * 146097;
  const yoe = Math.floor((doe - Math.floor(doe / 1460) + Math.floor(doe / 36524) - Math.floor(doe / 146096)) / 365);
  const doy = doe - (365 * yoe + Math.floor(yoe / 4) - Math.floor(yoe / 100));
  const mp = Math.floor((5 * doy + 2) / 153);
  const d = doy - Math.floor((153 * mp + 2) / 5) + 1;
  const m = mp < 10 ? mp + 3 : mp - 9;
  const y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return makeDate(y, m, d);
}

export function compareDates(a: string, b: string): -1 | 0 | 1 {
  return a < b ? -1 : a > b ? 1 : 0;
}

export function daysBetween(a: string, b: string): number {
  return dayNumber(b) - dayNumber(a);
}

export function addDays(date: string, n: number): string {
  if (!Number.isInteger(n)) throw new DateParseError(`${n} is not a whole number of days.`);
  return dateFromDayNumber(dayNumber(date) + n);
}

export function addMonths(date: string, n: number): string {
  if (!Number.isInteger(n)) throw new DateParseError(`${n} is not a whole number of months.`);
  const months = yearOf(date) * 12 + (monthOf(date) - 1) + n;
  const year = Math.floor(months / 12);
  const month = months - year * 12 + 1;
  if (year < 1 || year > 9999) throw new DateParseError(`Year ${year} is outside the supported calendar range 1-9999.`);
  return makeDate(year, month, Math.min(dayOf(date), daysInMonth(year, month)));
}

export function addYears(date: string, n: number): string {
  return addMonths(date, n * 12);
}

export function sameDayInYear(date: string, year: number): string {
  const month = monthOf(date);
  return makeDate(year, month, Math.min(dayOf(date), daysInMonth(year, month)));
}

/** The first date strictly after `date` with the anchor's month and day. */
export function nextOccurrenceAfter(date: string, anchor: string): string {
  const here = sameDayInYear(anchor, yearOf(date));
  return here > date ? here : sameDayInYear(anchor, yearOf(date) + 1);
}

export const monthStart = (date: string): string => `${date.slice(0, 8)}01`;
export function monthEnd(date: string): string {
  return makeDate(yearOf(date), monthOf(date), daysInMonth(yearOf(date), monthOf(date)));
}
export const yearStart = (date: string): string => `${date.slice(0, 4)}-01-01`;

export function formatDateLong(date: string): string {
  return `${dayOf(date)} ${monthNames[monthOf(date) - 1]} ${yearOf(date)}`;
}

export function formatDayMonth(date: string): string {
  return `${dayOf(date)} ${monthNames[monthOf(date) - 1]}`;
}

export interface YearEnd {
  month: number;
  day: number;
}

export function formatYearEndDay(yearEnd: YearEnd): string {
  const month = Math.min(Math.max(Math.trunc(yearEnd.month), 1), 12);
  const day = Math.min(Math.max(Math.trunc(yearEnd.day), 1), daysInMonth(2000, month));
  return `${day} ${monthNames[month - 1]}`;
}

/** Long form of a stored date; never fails. */
export function labelDate(text: string): string {
  return isIsoDate(text) ? formatDateLong(text) : text;
}

export function yearEndInYear(entity: { financialYearEnd: YearEnd }, year: number): string {
  const { month, day } = entity.financialYearEnd;
  return makeDate(year, month, Math.min(day, daysInMonth(year, month)));
}

export function yearEndTemplate(entity: { financialYearEnd: YearEnd }): string {
  return yearEndInYear(entity, 2000);
}

export function todayLocal(clock: Date = new Date()): string {
  return makeDate(clock.getFullYear(), clock.getMonth() + 1, clock.getDate());
}

export function nowStamp(clock: Date = new Date()): string {
  return clock.toISOString();
}
