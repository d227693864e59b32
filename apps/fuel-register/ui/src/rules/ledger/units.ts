// Litre and money entry: litres are whole millilitres once entered; money is
// exact decimal text rounded half up to cents, never a binary fraction.

import {
  compareDecimals,
  decimalText,
  groupDigits,
  parseDecimal,
  randAmountText,
  readAmount,
  roundHalfAwayFromZero,
  subtractDecimals,
  addDecimals,
  type ExactDecimal,
} from '@ledvik/ui-shared/decimal';

export const LITRE_BOUNDS = { min: 0, max: 10_000_000 } as const;
export const MONEY_MAX = '1000000000';

export type LitresToMl = { ok: true; ml: number } | { ok: false; message: string };

/** Finite litres in whole millilitres: litres × 1000, rounded. */
export const wholeMl = (litres: number): number => Math.round(litres * 1000);

/** Litres × 1000, rounded to the nearest millilitre. */
export function litresToMl(litres: number): LitresToMl {
  if (!Number.isFinite(litres)) return { ok: false, message: 'Litres must be a finite number' };
  return { ok: true, ml: wholeMl(litres) };
}

/** Millilitres rounded to a whole millilitre, in litres. */
export function mlToLitres(ml: number): number {
  return Math.round(ml) / 1000;
}

/** A numeric entry: blank or not a number gives the fallback (the lower bound unless given), any other number is clamped into the bounds. */
export function clampNumber(entry: string | number | null | undefined, min: number, max: number, fallback: number = min): number {
  const n = typeof entry === 'number' ? entry : typeof entry === 'string' && entry.trim() !== '' ? Number(entry.trim()) : Number.NaN;
  if (!Number.isFinite(n)) return fallback;
  return Math.min(max, Math.max(min, n));
}

/**
 * Litres shown with at most the given decimals and " L": the millilitres
 * rounded to a whole millilitre, then to the decimals (halves away from
 * zero), trailing zeros dropped, commas between groups of three and a point
 * before the decimals ("1,500.25 L"); a rounded zero carries no minus.
 */
export function litresText(ml: number, decimals: 1 | 3 = 1): string {
  const whole = Math.round(ml);
  if (!Number.isFinite(whole)) return `${ml} L`;
  const rounded = roundHalfAwayFromZero({ units: BigInt(whole), scale: 3 }, decimals);
  const [digits, fraction = ''] = decimalText(rounded).replace(/^-/, '').split('.');
  const kept = fraction.replace(/0+$/, '');
  const sign = rounded.units < 0n ? '-' : '';
  return `${sign}${groupDigits(digits!, ',')}${kept === '' ? '' : `.${kept}`} L`;
}

const ZERO: ExactDecimal = { units: 0n, scale: 0 };

function cents(d: ExactDecimal): ExactDecimal {
  return roundHalfAwayFromZero(d, 2);
}

/** A money text clamped to 0 … 1,000,000,000 and rounded to cents ("1234.50"). */
export function moneyText(value: ExactDecimal): string {
  const max = parseDecimal(MONEY_MAX)!;
  const clamped = compareDecimals(value, ZERO) < 0 ? ZERO : compareDecimals(value, max) > 0 ? max : value;
  return decimalText(cents(clamped));
}

/** A typed amount as stored money text: blank is 0, an amount is clamped and rounded, an invalid entry keeps the previous value. */
export function parseMoneyText(typed: string, previous: string): string {
  const reading = readAmount(typed);
  if (reading.kind === 'blank') return '0.00';
  if (reading.kind === 'invalid') return previous;
  return moneyText(parseDecimal(reading.text)!);
}

/** A stored money text as shown: "R 1,234.56"; blank shows nothing. */
export function moneyDisplay(text: string): string {
  if (text.trim() === '') return '';
  return randAmountText(decimalText(cents(parseDecimal(text.trim()) ?? ZERO)));
}

export interface Amounts {
  amountExVat: string;
  vatAmount: string;
  amountInclVat: string;
}

const money = (text: string): ExactDecimal => parseDecimal(text) ?? ZERO;
const filled = (text: string): boolean => compareDecimals(money(text), ZERO) !== 0;

/** The three linked amounts after one of them was entered. */
export function linkAmounts(current: Amounts, changed: keyof Amounts, text: string): Amounts {
  const value = moneyText(money(text));
  if (changed === 'amountExVat') return { amountExVat: value, vatAmount: current.vatAmount, amountInclVat: moneyText(addDecimals(money(value), money(current.vatAmount))) };
  if (changed === 'amountInclVat') return { amountExVat: moneyText(subtractDecimals(money(value), money(current.vatAmount))), vatAmount: current.vatAmount, amountInclVat: value };
  if (filled(current.amountExVat)) return { ...current, vatAmount: value, amountInclVat: moneyText(addDecimals(money(current.amountExVat), money(value))) };
  if (filled(current.amountInclVat)) return { ...current, vatAmount: value, amountExVat: moneyText(subtractDecimals(money(current.amountInclVat), money(value))) };
  return { ...current, vatAmount: value };
}
