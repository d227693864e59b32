// The key of a claim period (stored as its label): its month, or its first
// and last month, from the dates and the period type; and a date written short.

import { MONTH_ABBREVIATIONS } from '@ledvik/ui-shared/dates/months';

const ISO_DATE = /^(\d{4})-(\d{2})-(\d{2})$/;

/** Whether the text is a YYYY-MM-DD date that exists in the calendar. */
export function validDate(text: string): boolean {
  const m = ISO_DATE.exec(text);
  if (!m) return false;
  const year = Number(m[1]);
  const month = Number(m[2]);
  const day = Number(m[3]);
  if (month < 1 || month > 12 || day < 1) return false;
  const days = new Date(Date.UTC(year, month, 0)).getUTCDate();
  return day <= days;
}

export function periodKey(start: string, end: string, periodType: string): string {
  if (!validDate(start) || !validDate(end)) return start !== '' && end !== '' ? `${start} to ${end}` : '';
  const startMonth = start.slice(0, 7);
  const endMonth = end.slice(0, 7);
  if (periodType === 'Monthly' || startMonth === endMonth) return startMonth;
  return `${startMonth} to ${endMonth}`;
}

/** "1 Jul 2026"; a text that is not a date as it stands. */
export function shortDate(iso: string): string {
  if (!validDate(iso)) return iso;
  const [y, m, d] = iso.split('-').map(Number) as [number, number, number];
  return `${d} ${MONTH_ABBREVIATIONS[m - 1]} ${y}`;
}
