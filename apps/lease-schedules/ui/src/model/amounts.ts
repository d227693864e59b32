// The rules of the lease page's amount, rate and money-text controls, on the
// kit's exact decimals: an amount is plain decimal text from typing to the
// command, never a binary double.

import {
  canonicalDecimalText,
  compareDecimals,
  decimalText,
  groupedDecimalText,
  parseDecimal,
  readAmount,
  requireDecimal,
  roundHalfAwayFromZero,
} from '@ledvik/ui-shared/decimal';
import type { DecimalText } from '../records';

/** Reads a typed amount or rate: blank, its decimal text, or unreadable. */
export const parseAmountText = readAmount;

export const largestAmount = '999999999999.99';

/** Plain decimal text of a number or of text that reads as one; null for anything else. */
export function amountDecimalText(amount: number | string | null | undefined): string | null {
  if (typeof amount === 'number') {
    if (!Number.isFinite(amount)) return null;
    // Beyond the reach of cents a tiny value is zero; String() writes it with an exponent.
    if (Math.abs(amount) < 1e-6) return '0';
    const text = String(amount);
    if (/e/i.test(text)) return BigInt(Math.round(amount)).toString();
    return text;
  }
  if (typeof amount !== 'string') return null;
  const trimmed = amount.trim();
  if (parseDecimal(trimmed)) return trimmed;
  const reading = readAmount(trimmed);
  return reading.kind === 'amount' ? reading.text : null;
}

/** The value a money field holds after leaving it with the typed text. */
export function committedMoney(typed: string, previous: DecimalText): DecimalText {
  const reading = readAmount(typed);
  if (reading.kind === 'blank') return '0';
  if (reading.kind === 'invalid') return previous;
  const cents = roundHalfAwayFromZero(requireDecimal(reading.text), 2);
  if (cents.units < 0n) return '0';
  if (compareDecimals(cents, requireDecimal(largestAmount)) > 0) return largestAmount;
  return canonicalDecimalText(decimalText(cents));
}

export interface PercentCommit {
  value: number;
  message: string | null;
}

/** The value and message of a percent field after leaving it with the typed text. */
export function committedPercent(typed: string, previous: number, max = 100): PercentCommit {
  const reading = readAmount(typed);
  if (reading.kind === 'blank') return { value: 0, message: null };
  if (reading.kind === 'invalid') return { value: previous, message: null };
  const value = requireDecimal(reading.text);
  if (value.units < 0n) return { value: previous, message: 'Enter a rate of 0% or more. The previous value has not changed.' };
  const bound = requireDecimal(amountDecimalText(max) ?? '100');
  if (compareDecimals(value, bound) > 0) {
    return { value: previous, message: `Enter a rate of ${amountDecimalText(max)}% or less. The previous value has not changed.` };
  }
  return { value: Number(decimalText(roundHalfAwayFromZero(value, 2))), message: null };
}

/**
 * Money text for the lease page: "-R 1,234.50", the currency code in place
 * of "R" for another currency, no prefix for an empty code; "—" for no amount
 * and empty text from 1e21 up.
 */
export function formatMoney(amount: number | string | null | undefined, currency = 'ZAR'): string {
  const text = amountDecimalText(amount);
  if (text === null) return '—';
  const value = requireDecimal(text);
  if (compareDecimals(value.units < 0n ? { units: -value.units, scale: value.scale } : value, { units: 10n ** 21n, scale: 0 }) >= 0) return '';
  const shown = groupedDecimalText(text, { separator: ',' });
  const negative = shown.startsWith('-');
  const digits = negative ? shown.slice(1) : shown;
  const prefix = currency === 'ZAR' ? 'R ' : currency === '' ? '' : `${currency} `;
  return `${negative ? '-' : ''}${prefix}${digits}`;
}

/** What a money field shows while not focused: the rand text, empty for no value. */
export function moneyFieldText(amount: DecimalText | null | undefined): string {
  const shown = formatMoney(amount ?? null);
  return shown === '—' ? '' : shown;
}

/** A percent as a money field would group it, for a percent field at rest. */
export function percentFieldText(value: number): string {
  const text = amountDecimalText(value);
  if (text === null) return '';
  const d = requireDecimal(text);
  return groupedDecimalText(text, { separator: ',', places: Math.max(0, d.scale) });
}
