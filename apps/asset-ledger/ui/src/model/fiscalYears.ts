// Financial years: named by the calendar year in which they end, bounded by
// the register's end month (February when the register has none).

import { priorYearEnd, yearFirstDay } from '@ledvik/ui-shared/dates/year';
import { addDays, daysInMonth, isLeapYear, isoOf, monthName, type Day } from './calendar';

export const defaultFyEndMonth = 2;

/** The end month a register computes with: `fyEndMonth`, else the settings' month, else February. */
export function registerFyEndMonth(register: {
  fyEndMonth?: unknown;
  registerSettings?: { financialYearEnd?: unknown };
}): number {
  for (const m of [register.fyEndMonth, register.registerSettings?.financialYearEnd]) {
    if (typeof m === 'number' && Number.isInteger(m) && m >= 1 && m <= 12) return m;
  }
  return defaultFyEndMonth;
}

export function financialYearEndDate(fy: number, fyEndMonth: number): Day {
  return { year: fy, month: fyEndMonth, day: daysInMonth(fy, fyEndMonth) };
}

export function financialYearEndIso(fy: number, fyEndMonth: number): string {
  return isoOf(financialYearEndDate(fy, fyEndMonth));
}

/** The first day of a financial year, as every page computes it from the year end. */
export function financialYearStartIso(fy: number, fyEndMonth: number): string {
  return yearFirstDay(financialYearEndIso(fy, fyEndMonth))!;
}

/** The year end before a financial year's, as every page computes it. */
export function previousYearEndIso(fy: number, fyEndMonth: number): string {
  return priorYearEnd(financialYearEndIso(fy, fyEndMonth))!;
}

/** [first day, last day] of a financial year as "YYYY-MM-DD". */
export function financialYearBounds(fy: number, fyEndMonth: number): [string, string] {
  return [financialYearStartIso(fy, fyEndMonth), financialYearEndIso(fy, fyEndMonth)];
}

/** 366 when the year holds a 29 February (the one of `fy`, or of `fy - 1` for a January year end), else 365. */
export function daysInFinancialYear(fy: number, fyEndMonth: number): number {
  return isLeapYear(fyEndMonth === 1 ? fy - 1 : fy) ? 366 : 365;
}

/** The financial year containing a day: its year when its month is not after the end month, else the next. */
export function financialYearOfDay(d: Day, fyEndMonth: number): number {
  return d.month <= fyEndMonth ? d.year : d.year + 1;
}

/** The day after a financial year's end. */
export function dayAfterYearEnd(fy: number, fyEndMonth: number): Day {
  return addDays(financialYearEndDate(fy, fyEndMonth), 1);
}

/** The financial year containing a "YYYY-MM-DD" date. */
export function financialYearOf(iso: string, fyEndMonth: number): number {
  return financialYearOfMonth(Number(iso.slice(0, 4)), Number(iso.slice(5, 7)), fyEndMonth);
}

export function financialYearOfMonth(year: number, month: number, fyEndMonth: number): number {
  return month <= fyEndMonth ? year : year + 1;
}

/** The first year whose charge comes after balances struck at the end of that month. */
export function firstYearAfterMonth(year: number, month: number, fyEndMonth: number): number {
  return month < fyEndMonth ? year : year + 1;
}

export function financialYearInProgress(fyEndMonth: number, today: string): number {
  return financialYearOf(today, fyEndMonth);
}

/** "28 February 2025". */
export function yearEndLabel(fy: number, fyEndMonth: number): string {
  const d = financialYearEndDate(fy, fyEndMonth);
  return `${d.day} ${monthName(d.month)} ${d.year}`;
}

/** FY2024; FY2024 and FY2025; FY2023, FY2024 and FY2025. */
export function yearList(years: readonly number[]): string {
  const names = years.map((y) => `FY${y}`);
  if (names.length <= 1) return names.join('');
  return `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;
}
