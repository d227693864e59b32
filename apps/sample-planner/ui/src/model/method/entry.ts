// How the method screen reads what the user typed: whole numbers, required
// texts, comma lists and amounts. Every reading is exact: a whole number is
// worked out on BigInt from its digits and exponent, and an amount stays
// decimal text.

import { canonicalDecimalText, readAmount } from '@ledvik/ui-shared/decimal';

/** The largest whole number a field takes: 2^53 − 1. */
export const largestWholeNumber = 2n ** 53n - 1n;

const numberShape = /^([+-]?)(\d*)(?:\.(\d*))?(?:[eE]([+-]?\d+))?$/;

/**
 * The whole value of a number text from 1 to 2^53 − 1, or null. Any plain
 * number form whose value is whole passes ("5.0" is 5, "1e3" is 1000).
 */
export function wholeValue(text: string): number | null {
  const m = numberShape.exec(text.trim());
  if (!m) return null;
  const whole = m[2] ?? '';
  const fraction = m[3] ?? '';
  if (whole === '' && fraction === '') return null;
  if (m[1] === '-') return null;
  const exponentText = m[4] ?? '0';
  // An exponent this far out makes a value no field can take (or a fraction).
  if (exponentText.replace(/^[+-]?0*/, '').length > 3) return null;
  let digits = (whole + fraction).replace(/^0+/, '');
  let exponent = Number(exponentText) - fraction.length;
  if (digits === '') return null;
  while (exponent < 0 && digits.endsWith('0')) {
    digits = digits.slice(0, -1);
    exponent += 1;
  }
  if (exponent < 0) return null;
  if (digits.length + exponent > 17) return null;
  const value = BigInt(digits) * 10n ** BigInt(exponent);
  if (value < 1n || value > largestWholeNumber) return null;
  return Number(value);
}

/** A whole number from 1 to 2^53 − 1, or the refusal under its label. */
export function readWholeNumber(text: string, label: string): number {
  const value = wholeValue(text);
  if (value === null) throw new Error(`${label} must be a whole number of at least 1.`);
  return value;
}

/** The trimmed text, or the refusal "<label> is required." when blank. */
export function requiredText(text: string, label: string): string {
  const trimmed = text.trim();
  if (trimmed === '') throw new Error(`${label} is required.`);
  return trimmed;
}

/** Items split at commas, trimmed, blanks dropped, repeats dropped (the first kept). */
export function commaList(text: string): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const raw of text.split(',')) {
    const item = raw.trim();
    if (item === '' || seen.has(item)) continue;
    seen.add(item);
    out.push(item);
  }
  return out;
}

/**
 * The canonical decimal text of an amount as people type it ("R 12 500,75"
 * is "12500.75", "(500)" is "-500", "1,50" is "1.5"), or null when it cannot
 * be read.
 */
export function readTypedAmount(typed: string): string | null {
  const read = readAmount(typed);
  return read.kind === 'amount' ? canonicalDecimalText(read.text) : null;
}

/** An amount bound: null when blank, its plain decimal text when it reads, else the trimmed text as typed. */
export function amountBound(typed: string): string | null {
  if (typed.trim() === '') return null;
  return readTypedAmount(typed) ?? typed.trim();
}

/** The current time as ISO 8601 text in UTC with milliseconds. */
export function nowText(now: Date = new Date()): string {
  return now.toISOString();
}
