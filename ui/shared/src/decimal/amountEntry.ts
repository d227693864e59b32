// Amounts as the user types them into a rand field: an optional "R", then
// digits grouped by commas or by spaces (never both), then at most two
// decimals. The value is the plain decimal text the user typed, without the
// R and the separators; the same texts the native amount reader accepts.

import { groupDigits } from './exactDecimal';

/** Either the amount's plain decimal text or the sentence saying why it is not one. */
export type AmountTextReading = { value: string; problem?: undefined } | { value?: undefined; problem: string };

const grouped = /^(?:\d+|\d{1,3}(?:,\d{3})+|\d{1,3}(?: \d{3})+)(?:\.\d{1,2})?$/;

/** Reads a typed amount; see the module's opening note. */
export function readAmountText(typed: string): AmountTextReading {
  const text = typed
    .trim()
    .replace(/\u00a0/g, ' ')
    .replace(/^[Rr] */, '');
  const bare = text.replace(/[, ]/g, '');
  if (bare === '') return { problem: 'Please enter an amount.' };
  if (bare.startsWith('-')) return { problem: 'An amount cannot be negative.' };
  if (bare.split('.').length > 2) return { problem: 'That amount has more than one decimal point.' };
  if (!grouped.test(text)) return { problem: 'Please enter an amount using digits only.' };
  return { value: bare };
}

/** The amount's plain decimal text, or the empty text when it is not an amount. */
export function amountValue(typed: string): string {
  return readAmountText(typed).value ?? '';
}

/** The digits with a space before every group of three, counted from the right. */
export function groupThousands(digits: string): string {
  return groupDigits(digits, ' ');
}

/** "1 234.50": space thousands, exactly two decimals, a negative in brackets; zero is "0". */
export function formatAmount(decimal: string): string {
  let text = decimal.trim();
  const negative = text.startsWith('-');
  if (negative) text = text.slice(1);
  if (text === '0' || text === '0.0' || text === '0.00') return '0';
  const [whole = '', fraction = ''] = text.split('.');
  const shown = `${groupThousands(whole)}.${fraction.padEnd(2, '0').slice(0, 2)}`;
  return negative ? `(${shown})` : shown;
}

/** "R 1,234,567.5": the amount with R and comma thousands, decimals as typed; else the trimmed text. */
export function displayAmount(typed: string): string {
  const value = amountValue(typed);
  if (value === '') return typed.trim();
  const [whole = '', fraction] = value.split('.');
  return `R ${groupDigits(whole, ',')}${fraction !== undefined ? `.${fraction}` : ''}`;
}
