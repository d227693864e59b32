// ISO weeks, Monday to Sunday, as "YYYY-Www" texts, on UTC calendar dates.

const DAY_MS = 86_400_000;

function utcDate(iso: string): Date {
  return new Date(`${iso}T00:00:00.000Z`);
}

function isoText(date: Date): string {
  return date.toISOString().slice(0, 10);
}

function addDaysUtc(date: Date, days: number): Date {
  return new Date(date.getTime() + days * DAY_MS);
}

/** The ISO week ("2026-W28") of a "YYYY-MM-DD" date. */
export function isoWeekOf(date: string): string {
  const day = utcDate(date);
  const weekday = day.getUTCDay() === 0 ? 7 : day.getUTCDay();
  const thursday = addDaysUtc(day, 4 - weekday);
  const year = thursday.getUTCFullYear();
  const firstJanuary = Date.UTC(year, 0, 1);
  const week = Math.ceil(((thursday.getTime() - firstJanuary) / DAY_MS + 1) / 7);
  return `${year}-W${String(week).padStart(2, '0')}`;
}

export interface WeekRange {
  weekStart: string;
  weekEnd: string;
}

const WEEK_SHAPE = /^(\d{4})-W(\d{2})$/;

/** Monday and Sunday of the week; throws "Invalid ISO week: <text>" for any other shape. */
export function isoWeekRange(isoWeek: string): WeekRange {
  const shape = WEEK_SHAPE.exec(isoWeek);
  if (!shape) throw new Error(`Invalid ISO week: ${isoWeek}`);
  const year = Number(shape[1]);
  const week = Number(shape[2]);
  const fourthJanuary = new Date(Date.UTC(year, 0, 4));
  const weekday = fourthJanuary.getUTCDay() === 0 ? 7 : fourthJanuary.getUTCDay();
  const thursday = addDaysUtc(fourthJanuary, 4 - weekday);
  const monday = addDaysUtc(thursday, (week - 1) * 7 - 3);
  return { weekStart: isoText(monday), weekEnd: isoText(addDaysUtc(monday, 6)) };
}

/** The week after the given one. */
export function nextIsoWeek(isoWeek: string): string {
  return isoWeekOf(isoText(addDaysUtc(utcDate(isoWeekRange(isoWeek).weekEnd), 1)));
}

/** Every week that a day from start to end (inclusive) lies in, in order. */
export function weeksBetween(start: string | undefined | null, end: string | undefined | null): string[] {
  if (!start || !end || start > end) return [];
  const weeks: string[] = [];
  let date = start;
  while (date <= end) {
    const week = isoWeekOf(date);
    if (weeks[weeks.length - 1] !== week) weeks.push(week);
    date = isoText(addDaysUtc(utcDate(isoWeekRange(week).weekEnd), 1));
  }
  return weeks;
}
