// Rand amounts of the Smart Import's review figures: each number is taken by
// its decimal text, rounded half away from zero to cents, and added exactly.

import { addDecimals, compareDecimals, decimalText, parseDecimal, roundHalfAwayFromZero, subtractDecimals, absDecimal, type ExactDecimal } from '@ledvik/ui-shared/decimal';
import { formatExactAmount } from '../model/money';
import { formatRand } from './disposals';

const zero: ExactDecimal = { units: 0n, scale: 2 };

/** The plain decimal text of a finite number, exponent forms written out. */
function plainText(n: number): string {
  const text = String(n);
  const m = /^(-?)(\d)(?:\.(\d+))?e([+-]\d+)$/.exec(text);
  if (!m) return text;
  const [, sign, lead, rest = '', exp] = m;
  const digits = lead! + rest;
  const point = 1 + Number(exp);
  if (point <= 0) return `${sign}0.${'0'.repeat(-point)}${digits}`;
  return `${sign}${digits.padEnd(point, '0')}`;
}

/** The amount rounded to cents; nothing for a value that is not a finite number. */
export function centsOf(n: number | undefined): ExactDecimal | undefined {
  if (typeof n !== 'number' || !Number.isFinite(n)) return undefined;
  const d = parseDecimal(plainText(n));
  return d ? roundHalfAwayFromZero(d, 2) : undefined;
}

/** The sum of the amounts, each rounded to cents first; absent amounts count as nothing. */
export function sumCents(values: Iterable<number | undefined>): ExactDecimal {
  let total = zero;
  for (const v of values) {
    const c = centsOf(v);
    if (c) total = addDecimals(total, c);
  }
  return total;
}

export const addCents = (a: ExactDecimal, b: ExactDecimal): ExactDecimal => addDecimals(a, b);
export const centsNumber = (d: ExactDecimal): number => Number(decimalText(roundHalfAwayFromZero(d, 2)));
export const isPositiveCents = (d: ExactDecimal): boolean => compareDecimals(d, zero) > 0;
export const isZeroCents = (d: ExactDecimal): boolean => compareDecimals(d, zero) === 0;
/** Whether two amounts differ by at most the given number of cents. */
export const withinCents = (a: ExactDecimal, b: ExactDecimal, cents: number): boolean =>
  compareDecimals(absDecimal(subtractDecimals(a, b)), { units: BigInt(cents), scale: 2 }) <= 0;
export const randText = (d: ExactDecimal): string => formatRand(centsNumber(d));
/** An exact amount as the program shows money everywhere: "R12 500.00". */
export const shownCents = (d: ExactDecimal): string => formatExactAmount(decimalText(roundHalfAwayFromZero(d, 2)));
