// VAT period codes and what follows from them: a code is the SARS tax
// period CCYYMM, naming the last month of the period. The twelve months of
// a financial year, the bi-monthly codes, a period's first and last day,
// the labels of periods and months, and VAT numbers compared on digits.

import { daysInMonth } from '@ledvik/ui-shared/dates';
import { MONTH_ABBREVIATIONS, MONTH_NAMES } from '@ledvik/ui-shared/dates/months';

export type PeriodType = 'monthly' | 'bi-monthly' | 'custom';
export const periodTypes: readonly PeriodType[] = ['monthly', 'bi-monthly', 'custom'];

export const periodCodeMessages = {
  shape: 'VAT period must be six numeric digits in CCYYMM format, for example 202506.',
  year: 'VAT period year is not valid.',
  month: 'VAT period month must be between 01 and 12.',
} as const;

export const firstYear = 1900;
export const lastYear = 9999;

export interface PeriodCodeCheck {
  valid: boolean;
  error: string | null;
  /** The code's year and month when it is six digits, else null. */
  year: number | null;
  month: number | null;
}

/** Checks a typed code (trimmed): six digits, a year of 1900-9999, a month of 01-12, in that order. */
export function validatePeriodCode(text: string): PeriodCodeCheck {
  const code = text.trim();
  if (!/^\d{6}$/.test(code)) return { valid: false, error: periodCodeMessages.shape, year: null, month: null };
  const year = Number(code.slice(0, 4));
  const month = Number(code.slice(4));
  if (year < firstYear || year > lastYear) return { valid: false, error: periodCodeMessages.year, year, month };
  if (month < 1 || month > 12) return { valid: false, error: periodCodeMessages.month, year, month };
  return { valid: true, error: null, year, month };
}

const two = (n: number) => String(n).padStart(2, '0');
const four = (n: number) => String(n).padStart(4, '0');

export function periodCodeOf(year: number, month: number): string {
  return `${four(year)}${two(month)}`;
}

/** The twelve codes of the financial year that ends in (year, end month), oldest first. */
export function financialYearMonths(financialYear: number, endMonth: number): string[] {
  const codes: string[] = [];
  let year = financialYear;
  let month = endMonth;
  for (let i = 0; i < 12; i += 1) {
    codes.push(periodCodeOf(year, month));
    month -= 1;
    if (month === 0) {
      month = 12;
      year -= 1;
    }
  }
  return codes.reverse();
}

/** The 2nd, 4th, … 12th of the twelve months: the last bi-monthly period ends in the year-end month. */
export function biMonthlyPeriodCodes(financialYear: number, endMonth: number): string[] {
  return financialYearMonths(financialYear, endMonth).filter((_, i) => i % 2 === 1);
}

export interface PeriodDates {
  periodStart: string;
  periodEnd: string;
}

/**
 * A period's first and last day: the code's month, from the month before
 * for a bi-monthly period. Throws the code's validation message.
 */
export function periodDates(code: string, type: PeriodType): PeriodDates {
  const check = validatePeriodCode(code);
  if (!check.valid || check.year === null || check.month === null) throw new Error(check.error ?? 'VAT period is invalid.');
  const { year, month } = check;
  const end = `${four(year)}-${two(month)}-${two(daysInMonth(year, month))}`;
  if (type !== 'bi-monthly') return { periodStart: `${four(year)}-${two(month)}-01`, periodEnd: end };
  const startYear = month === 1 ? year - 1 : year;
  const startMonth = month === 1 ? 12 : month - 1;
  return { periodStart: `${four(startYear)}-${two(startMonth)}-01`, periodEnd: end };
}

export const monthButtons: readonly string[] = MONTH_ABBREVIATIONS;

/** "Jun 2025" for a valid code; any other text as it stands. */
export function periodLabel(code: string): string {
  const check = validatePeriodCode(code);
  if (!check.valid) return code;
  return `${MONTH_ABBREVIATIONS[check.month! - 1]} ${four(check.year!)}`;
}

/** The full English name of month 1-12; any other number as text. */
export function monthName(month: number): string {
  return Number.isInteger(month) && month >= 1 && month <= 12 ? MONTH_NAMES[month - 1]! : String(month);
}

export function periodTypeLabel(type: string): string {
  if (type === 'bi-monthly') return 'Bi-monthly VAT periods';
  if (type === 'custom') return 'Custom VAT periods';
  return 'Monthly VAT periods';
}

export const vatNumberLength = 10;

/** The digits of a typed VAT number, at most the first ten. */
export function vatNumberDigits(text: string): string {
  return text.replace(/\D/g, '').slice(0, vatNumberLength);
}

/** Two VAT numbers match on their digits alone; a side without digits matches every number. */
export function vatNumbersMatch(a: string | null | undefined, b: string | null | undefined): boolean {
  const left = (a ?? '').replace(/\D/g, '');
  const right = (b ?? '').replace(/\D/g, '');
  return left === '' || right === '' || left === right;
}
