// Amounts of the opening-balance import: every amount read from a source
// cell, a form field or a stored snapshot. Amounts are canonical decimal text,
// computed exactly on BigInt: whole cents for the standard reading, units of
// 10^-12 for the exact reading that keeps a source's own precision. A
// floating-point number from a workbook is accepted only where it stands for
// a clean amount (a sum such as 0.1 + 0.2 is snapped back to its cents).

import { formatAmount, readAmountText } from '../decimal/amountEntry';
import { groupDigits } from '../decimal/exactDecimal';

export type AmountProblem = 'AMOUNT_MISSING' | 'AMOUNT_UNSUPPORTED' | 'AMOUNT_DASH' | 'AMOUNT_SIGN' | 'AMOUNT_FORMAT' | 'AMOUNT_UNSAFE_NUMBER';

export interface AmountOptions {
  blankAsZero?: boolean;
  dashAsZero?: boolean;
}

/** The canonical standard text of a reading, or its problem code. */
export type AmountResult = { amount: string; problem?: undefined } | { amount?: undefined; problem: AmountProblem };

const MAX_SAFE = BigInt(Number.MAX_SAFE_INTEGER);
const EXACT_SCALE = 10n ** 12n;
const JOURNAL_STEP = 10n ** 10n;

// ---- Cents -----------------------------------------------------------------

/** The canonical standard text of whole cents: "1.50", "1", "0", never "-0". */
export function centsToAmount(cents: bigint): string {
  const negative = cents < 0n;
  const size = negative ? -cents : cents;
  const whole = size / 100n;
  const rest = size % 100n;
  const text = rest === 0n ? `${whole}` : `${whole}.${String(rest).padStart(2, '0')}`;
  return negative ? `-${text}` : text;
}

/** The whole cents of a canonical standard text (or any plain decimal of at most two places). */
export function amountCents(text: string): bigint {
  const m = /^(-?)(\d+)(?:\.(\d{1,2}))?$/.exec(text);
  if (!m) throw new Error(`Not a standard amount: '${text}'`);
  const cents = BigInt(m[2]) * 100n + BigInt((m[3] ?? '').padEnd(2, '0') || '0');
  return m[1] === '-' ? -cents : cents;
}

function snappedNumberText(value: number): string {
  const text = String(value);
  const decimals = /\.(\d*)$/.exec(text)?.[1].length ?? 0;
  if (decimals < 3) return text;
  const c = Math.round(value * 100);
  if (!Number.isSafeInteger(c)) return text;
  const snapped = c / 100;
  const tolerance = Math.min(1e-7, 2 * Number.EPSILON * Math.max(1, Math.abs(value)));
  if (Math.abs(value - snapped) > tolerance) return text;
  if (snapped === 0 && value !== 0) return text;
  return String(snapped === 0 ? 0 : snapped);
}

/** The standard reading of a cell value or a field: canonical text in cents, or a problem code. */
export function readAmount(value: unknown, options: AmountOptions = {}): AmountResult {
  if (value === undefined || value === null) return options.blankAsZero ? { amount: '0' } : { problem: 'AMOUNT_MISSING' };
  const isNumber = typeof value === 'number';
  if ((!isNumber && typeof value !== 'string') || (isNumber && !Number.isFinite(value))) return { problem: 'AMOUNT_UNSUPPORTED' };
  let text = (isNumber ? snappedNumberText(value) : (value as string)).trim();
  if (text === '') return options.blankAsZero ? { amount: '0' } : { problem: 'AMOUNT_MISSING' };
  if (text === '-' || text === '\u2013' || text === '\u2014') return options.dashAsZero ? { amount: '0' } : { problem: 'AMOUNT_DASH' };
  let negative = false;
  if (text.startsWith('(') && text.endsWith(')')) {
    negative = true;
    text = text.slice(1, -1).trim();
  } else if (text.startsWith('-') || text.startsWith('+')) {
    negative = text.startsWith('-');
    text = text.slice(1).trim();
  }
  if (/[()+-]/.test(text)) return { problem: 'AMOUNT_SIGN' };
  const reading = readAmountText(text);
  if (reading.value === undefined) return { problem: 'AMOUNT_FORMAT' };
  const cents = amountCents(reading.value);
  if (isNumber && cents > MAX_SAFE) return { problem: 'AMOUNT_UNSAFE_NUMBER' };
  return { amount: centsToAmount(negative ? -cents : cents) };
}

// ---- Exact amounts -----------------------------------------------------------

/** The canonical exact text of units of 10^-12: "1.50", "1.123", "2", never "-0". */
export function formatExactAmount(units: bigint): string {
  const negative = units < 0n;
  const size = negative ? -units : units;
  // One conversion to digits; the last twelve are the fraction.
  const digits = size.toString().padStart(13, '0');
  const whole = digits.slice(0, -12);
  let end = digits.length;
  while (end > whole.length && digits.charCodeAt(end - 1) === 48) end -= 1;
  const sign = negative ? '-' : '';
  if (end === whole.length) return `${sign}${whole}`;
  return `${sign}${whole}.${digits.slice(whole.length, Math.max(end, whole.length + 2))}`;
}

const STORED_EXACT = /^(-?)(\d+)(?:\.(\d{1,12}))?$/;

/** The units of 10^-12 of a stored exact amount; text outside the grammar throws "SOURCE_AMOUNT_INVALID". */
export function parseExactAmount(text: string): bigint {
  const m = STORED_EXACT.exec(text);
  if (!m) throw new Error('SOURCE_AMOUNT_INVALID');
  const units = BigInt(m[2]) * EXACT_SCALE + BigInt((m[3] ?? '').padEnd(12, '0'));
  return m[1] === '-' ? -units : units;
}

/** The exact reading: the standard reading when it succeeds, else the source's own precision, else nothing. */
export function readExactAmount(value: unknown): string | undefined {
  const standard = readAmount(value);
  if (standard.amount !== undefined) return standard.amount;
  if (typeof value === 'number') {
    if (!Number.isFinite(value) || Math.abs(value) > Number.MAX_SAFE_INTEGER / 100) return undefined;
  } else if (typeof value !== 'string') return undefined;
  let text = String(value).trim().replace(/\u00a0/g, ' ');
  if (text.startsWith('(') && text.endsWith(')')) text = `-${text.slice(1, -1).trim()}`;
  else if (text.startsWith('+')) text = text.slice(1);
  const m = /^(-?)(\d{1,20})(?:\.(\d{1,12}))?$/.exec(text);
  if (!m) return undefined;
  return formatExactAmount(parseExactAmount(text));
}

/** The exact sum of stored exact amounts, as canonical exact text; throws "SOURCE_AMOUNT_INVALID" on a bad one. */
export function sumExactAmounts(texts: Iterable<string>): string {
  let total = 0n;
  for (const text of texts) total += parseExactAmount(text);
  return formatExactAmount(total);
}

/** Whether an exact amount has at most two decimals; otherwise it needs a rounding review. */
export function isJournalReady(text: string): boolean {
  return parseExactAmount(text) % JOURNAL_STEP === 0n;
}

export const JOURNAL_ROUNDING_REVIEW_REQUIRED = 'JOURNAL_ROUNDING_REVIEW_REQUIRED';

// ---- Display forms (screens and reports, never stored) -------------------------

function splitAmount(text: string): { negative: boolean; whole: string; fraction: string } | null {
  const m = /^(-?)(\d+)(?:\.(\d+))?$/.exec(text.trim());
  if (!m) return null;
  const zero = /^0+$/.test(m[2]) && /^0*$/.test(m[3] ?? '');
  return { negative: m[1] === '-' && !zero, whole: m[2].replace(/^0+(?=\d)/, ''), fraction: m[3] ?? '' };
}

/** Account lists: "—" for no amount, "−" (U+2212) for negatives, comma thousands, two decimals (more when the amount has them). */
export function listAmount(text: string | null | undefined): string {
  if (text === null || text === undefined || text.trim() === '') return '\u2014';
  const parts = splitAmount(text);
  if (!parts) return text;
  return `${parts.negative ? '\u2212' : ''}${groupDigits(parts.whole, ',')}.${parts.fraction.padEnd(2, '0')}`;
}

/** Report tables: "0" for zero, space thousands, two decimals, negatives in parentheses; an exact amount keeps all its decimals. */
export function reportAmount(text: string): string {
  const parts = splitAmount(text);
  if (!parts || parts.fraction.length <= 2) return formatAmount(text);
  const shown = `${groupDigits(parts.whole, ' ')}.${parts.fraction}`;
  return parts.negative ? `(${shown})` : shown;
}

/** Entry fields after editing: "R 1,234.50", with "-" before the "R" for a negative signed amount. */
export function entryAmount(text: string): string {
  const parts = splitAmount(text);
  if (!parts) return text.trim();
  return `${parts.negative ? '-' : ''}R ${groupDigits(parts.whole, ',')}${parts.fraction !== '' ? `.${parts.fraction}` : ''}`;
}
