// The rules of the computation's amount field and the screens' whole-rand
// figures. Typed text is read by the page kit's amount reader; the value is
// a binary number of rand, as every figure of the computation is.

import { groupDigits, readAmount } from '@ledvik/ui-shared/decimal';
import { roundCents, roundRand } from '../document/rounding';

export const invalidAmountMessage = 'Enter a valid number. The previous value has not changed.';
export const negativePaymentMessage = 'Enter as a positive amount — the app deducts it. The previous value has not changed.';

/** The check of a payment the computation deducts: a negative one is refused. */
export const refuseNegativePayment = (value: number): string | null => (value < 0 ? negativePaymentMessage : null);

/** What leaving the field does: commit a value, commit nothing, or show a message. */
export type AmountCommit = { kind: 'commit'; value: number } | { kind: 'none' } | { kind: 'error'; message: string };

/**
 * Reads the text typed into an amount field whose value was `current`.
 * Blank commits 0, except that a missing value stays missing.
 */
export function commitTypedAmount(text: string, current: number | undefined | null, validate?: (value: number) => string | undefined | null): AmountCommit {
  const reading = readAmount(text);
  if (reading.kind === 'invalid') return { kind: 'error', message: invalidAmountMessage };
  if (reading.kind === 'blank' && (current === undefined || current === null)) return { kind: 'none' };
  const value = reading.kind === 'blank' ? 0 : Number(reading.text);
  const message = validate?.(value);
  if (message) return { kind: 'error', message };
  return { kind: 'commit', value };
}

const shownValue = (value: number | undefined | null): value is number => typeof value === 'number' && Number.isFinite(value) && Math.abs(value) < 1e21;

/** Comma thousands in the whole part only, with the given decimals (none: the value's own): 1234.5678 is 1,234.5678. */
export function commaGrouped(size: number, places?: number): string {
  const text = places === undefined ? String(size) : size.toFixed(places);
  const [whole = '', fraction] = text.split('.');
  return groupDigits(whole, ',') + (fraction !== undefined ? `.${fraction}` : '');
}

export interface AmountShowing {
  /** "screen": whole rand in the screen currency format, for a page whose figures are all shown so. */
  kind?: 'money' | 'plain' | 'screen';
  symbol?: string;
  blankForZero?: boolean;
}

/** The field's text while it is not being edited: "-R 1,234.50", "1,234.5" or nothing. */
export function amountFieldText(value: number | undefined | null, { kind = 'money', symbol = 'R', blankForZero = false }: AmountShowing = {}): string {
  if (!shownValue(value)) return '';
  if (blankForZero && value === 0) return '';
  if (kind === 'plain') return (value < 0 ? '-' : '') + commaGrouped(Math.abs(value));
  if (kind === 'screen') return wholeRand(value);
  return `${signedCents(value)[0]}${symbol} ${signedCents(value)[1]}`;
}

/** The sign and the comma-grouped size of the value rounded to cents: −0.015 is "-" and "0.01". */
function signedCents(value: number): [string, string] {
  const cents = roundCents(value);
  return [cents < 0 ? '-' : '', commaGrouped(Math.abs(cents), 2)];
}

/** The raw text offered for editing: empty for 0 or a missing value. */
export function amountEditText(value: number | undefined | null): string {
  return shownValue(value) && value !== 0 ? String(value) : '';
}

const statementAmount = (value: number) => {
  const [sign, size] = signedCents(value);
  return (sign === '' ? '' : '\u2212') + size;
};

/** "Entered as −1,234.00; used as 0.00.": the negative typed and the value the computation uses. */
export function negativeStatement(entered: number, used: number): string {
  return `Entered as ${statementAmount(entered)}; used as ${statementAmount(used)}.`;
}


/** Whole rand in the en-ZA currency form: "R 1 234 567", "-R 1 234" (no-break spaces). */
export function wholeRand(value: number): string {
  const rand = roundRand(value);
  const digits = groupDigits(String(Math.abs(rand)), '\u00a0');
  return `${rand < 0 ? '-' : ''}R\u00a0${digits}`;
}

/** Whole rand with a negative figure as its size in parentheses: "(R 1 234)". */
export function wholeRandBracketed(value: number): string {
  const rand = roundRand(value);
  return rand < 0 ? `(${wholeRand(-rand)})` : wholeRand(rand);
}

/** Whole rand always in parentheses (amounts that are always deducted): "(R 1 234)". */
export function wholeRandDeducted(value: number): string {
  return `(${wholeRand(Math.abs(roundRand(value)))})`;
}
