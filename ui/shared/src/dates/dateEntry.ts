// Reading what the user types into the date field, and the calendar's days.

export type DateEntry = { kind: 'date'; iso: string } | { kind: 'empty' } | { kind: 'problem'; message: string };

export const dateShapeProblem = 'Please enter the date as dd/mm/yyyy.';

export function isLeapYear(year: number): boolean {
  return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
}

export function daysInMonth(year: number, month: number): number {
  return [31, isLeapYear(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1]!;
}

export interface DateEntryOptions {
  /** Only dd/mm/yyyy is read; the ISO and eight-digit forms are refused as badly shaped. */
  dayMonthYearOnly?: boolean;
  /**
   * The short entry form: YYYY-MM-DD, or day/month/year with one or two digits
   * for day and month and a four-digit year from the calendar's first to its
   * last year; nothing else is read.
   */
  shortDayMonth?: boolean;
  /** The problem shown for a text that has none of the forms read. */
  shapeMessage?: string;
}

function readShortDayMonth(text: string, shape: DateEntry, ownShape: boolean): DateEntry {
  let m: RegExpExecArray | null;
  let parts: { dd: string; mm: string; yyyy: string };
  if ((m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text))) {
    parts = { yyyy: m[1]!, mm: m[2]!, dd: m[3]! };
  } else if ((m = /^(\d{1,2})\/(\d{1,2})\/(\d{4})$/.exec(text))) {
    parts = { dd: m[1]!, mm: m[2]!, yyyy: m[3]! };
  } else {
    return shape;
  }
  const [year, month, day] = [Number(parts.yyyy), Number(parts.mm), Number(parts.dd)];
  if (year < firstCalendarYear || year > lastCalendarYear) return shape;
  // A field with a message of its own says it for every text it refuses;
  // else a month or a day that does not exist is named, as typed.
  if (month < 1 || month > 12) return ownShape ? shape : { kind: 'problem', message: `There is no month ${parts.mm}.` };
  if (day < 1 || day > daysInMonth(year, month)) return ownShape ? shape : { kind: 'problem', message: `There is no ${parts.dd}/${parts.mm} in ${parts.yyyy}.` };
  return { kind: 'date', iso: isoOf({ year, month, day }) };
}

/** Checks a typed date; numbers in the problems appear as typed. */
export function readDateEntry(typed: string, options: DateEntryOptions = {}): DateEntry {
  const text = typed.trim();
  if (text === '') return { kind: 'empty' };
  const shape: DateEntry = { kind: 'problem', message: options.shapeMessage ?? dateShapeProblem };
  if (options.shortDayMonth) return readShortDayMonth(text, shape, options.shapeMessage !== undefined);
  let dd: string, mm: string, yyyy: string;
  let m: RegExpExecArray | null;
  if ((m = /^(\d{2})\/(\d{2})\/(\d{4})$/.exec(text))) {
    [dd, mm, yyyy] = [m[1]!, m[2]!, m[3]!];
  } else if (options.dayMonthYearOnly) {
    return shape;
  } else if ((m = /^(\d{4})[-/](\d{2})[-/](\d{2})$/.exec(text))) {
    [yyyy, mm, dd] = [m[1]!, m[2]!, m[3]!];
  } else if ((m = /^(\d{2})(\d{2})((?:19|20)\d{2})$/.exec(text))) {
    [dd, mm, yyyy] = [m[1]!, m[2]!, m[3]!];
  } else {
    return shape;
  }
  const month = Number(mm);
  if (month < 1 || month > 12) return { kind: 'problem', message: `There is no month ${mm}.` };
  const day = Number(dd);
  if (day < 1 || day > daysInMonth(Number(yyyy), month)) {
    return { kind: 'problem', message: `There is no ${dd}/${mm} in ${yyyy}.` };
  }
  return { kind: 'date', iso: `${yyyy}-${mm}-${dd}` };
}

/** The earliest and latest dates a field takes, each as YYYY-MM-DD; an empty or absent bound does not limit. */
export interface DateBounds {
  earliest?: string;
  latest?: string;
}

const isoShape = /^(\d{4})-(\d{2})-(\d{2})$/;
const shownDay = (iso: string) => iso.replace(isoShape, '$3/$2/$1');

/** Why a date lies outside the bounds, or null when it does not. */
export function boundsProblem(iso: string, bounds: DateBounds): string | null {
  const earliest = bounds.earliest && isoShape.test(bounds.earliest) ? bounds.earliest : null;
  const latest = bounds.latest && isoShape.test(bounds.latest) ? bounds.latest : null;
  if (earliest && iso < earliest) return `The date cannot be before ${shownDay(earliest)}.`;
  if (latest && iso > latest) return `The date cannot be after ${shownDay(latest)}.`;
  return null;
}

/** Reads a typed date and checks it against the bounds. */
export function readBoundedDateEntry(typed: string, bounds: DateBounds, options: DateEntryOptions = {}): DateEntry {
  const entry = readDateEntry(typed, options);
  if (entry.kind !== 'date') return entry;
  const problem = boundsProblem(entry.iso, bounds);
  return problem ? { kind: 'problem', message: problem } : entry;
}

/** A calendar day: year, month 1-12, day 1-31. */
export interface Day {
  year: number;
  month: number;
  day: number;
}

export const firstCalendarYear = 1900;
export const lastCalendarYear = 2100;

/** The day of a YYYY-MM-DD text that exists and lies in the calendar's years; else null. */
export function calendarDay(iso: string): Day | null {
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  if (!m) return null;
  const d = { year: Number(m[1]), month: Number(m[2]), day: Number(m[3]) };
  if (d.year < firstCalendarYear || d.year > lastCalendarYear) return null;
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > daysInMonth(d.year, d.month)) return null;
  return d;
}

const pad = (n: number, width: number) => String(n).padStart(width, '0');

export function isoOf(d: Day): string {
  return `${pad(d.year, 4)}-${pad(d.month, 2)}-${pad(d.day, 2)}`;
}

function toUtc(d: Day): number {
  return Date.UTC(d.year, d.month - 1, d.day);
}

function fromUtc(ms: number): Day {
  const t = new Date(ms);
  return { year: t.getUTCFullYear(), month: t.getUTCMonth() + 1, day: t.getUTCDate() };
}

export function addDays(d: Day, n: number): Day {
  return fromUtc(toUtc(d) + n * 86400000);
}

/** Moves by whole months, keeping the day of the month cut to the month's last day. */
export function addMonths(d: Day, n: number): Day {
  const index = d.year * 12 + (d.month - 1) + n;
  const year = Math.floor(index / 12);
  const month = (index % 12) + 1;
  return { year, month, day: Math.min(d.day, daysInMonth(year, month)) };
}

/** Whether a year lies inside the calendar's years. */
export function yearInRange(year: number): boolean {
  return year >= firstCalendarYear && year <= lastCalendarYear;
}

/** The 42 days shown for a month: six weeks from the Monday on or before the first. */
export function monthGrid(year: number, month: number): Day[] {
  const first = { year, month, day: 1 };
  const weekday = (new Date(toUtc(first)).getUTCDay() + 6) % 7; // Monday 0
  const start = addDays(first, -weekday);
  return Array.from({ length: 42 }, (_, i) => addDays(start, i));
}

/** "July 2025", in South African English. */
export function monthTitle(year: number, month: number): string {
  return new Intl.DateTimeFormat('en-ZA', { month: 'long', year: 'numeric', timeZone: 'UTC' }).format(
    new Date(Date.UTC(year, month - 1, 1)),
  );
}

export const weekdayHeads = ['Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa', 'Su'] as const;

/**
 * Whether the calendar may move by n months from the shown day: the month
 * reached lies in the calendar's years and is not wholly outside the bounds.
 */
export function monthMoveAllowed(from: Day, n: number, bounds: DateBounds): boolean {
  const first = addMonths({ ...from, day: 1 }, n);
  if (!yearInRange(first.year)) return false;
  const last = isoOf({ ...first, day: daysInMonth(first.year, first.month) });
  const earliest = bounds.earliest && isoShape.test(bounds.earliest) ? bounds.earliest : null;
  const latest = bounds.latest && isoShape.test(bounds.latest) ? bounds.latest : null;
  if (earliest && last < earliest) return false;
  if (latest && isoOf(first) > latest) return false;
  return true;
}

/** The day moved inside the bounds: a day before the earliest is the earliest, after the latest the latest. */
export function dayWithinBounds(d: Day, bounds: DateBounds): Day {
  const iso = isoOf(d);
  const earliest = bounds.earliest ? calendarDay(bounds.earliest) : null;
  const latest = bounds.latest ? calendarDay(bounds.latest) : null;
  if (earliest && iso < isoOf(earliest)) return earliest;
  if (latest && iso > isoOf(latest)) return latest;
  return d;
}
