// The register's own arithmetic: rand amounts are doubles as the register
// stores them, rounded to the cent where the engines say so.

import { groupedDecimalText } from '@ledvik/ui-shared/decimal';

/** Rounds to the cent as floor(amount × 100 + 0.5) / 100: an exact half cent rounds up, also below zero. */
export function cents(amount: number): number {
  return Math.floor(amount * 100 + 0.5) / 100;
}

/** A figure within 0.000000001 of its cap, or above it, is the cap; any other is rounded to the cent. */
export function capAt(amount: number, cap: number): number {
  return amount >= cap - 1e-9 ? cap : cents(amount);
}

/** An amount for reading: "R1 234.56", "-R1 234.56", "R0.00"; "-" for a missing or non-numeric one. */
export function formatAmount(amount: unknown): string {
  if (typeof amount !== 'number' || !Number.isFinite(amount)) return '-';
  return formatExactAmount(cents(amount).toFixed(2));
}

/** An amount given by its exact decimal text, already rounded to cents, in the same form: "R1 234.56", "-R1 234.56". */
export function formatExactAmount(text: string): string {
  const grouped = groupedDecimalText(text);
  return grouped.startsWith('-') ? `-R${grouped.slice(1)}` : `R${grouped}`;
}

/** An amount to two decimals without grouping, as the capture messages quote it. */
export function plainAmount(amount: number): string {
  return cents(amount).toFixed(2);
}

/** The time stamp written into records: the UTC instant as "YYYY-MM-DD HH:MM:SS". */
export function recordStamp(now: Date): string {
  return now.toISOString().replace('T', ' ').slice(0, 19);
}

export function isFiniteNumber(value: unknown): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

export function nonBlankText(value: unknown): value is string {
  return typeof value === 'string' && value.trim() !== '';
}

/** The outcome of a check or a change: the value, or the one message that refused it. */
export type Outcome<T> = { ok: true; value: T } | { ok: false; message: string };

export const succeed = <T>(value: T): Outcome<T> => ({ ok: true, value });
export const refuse = <T = never>(message: string): Outcome<T> => ({ ok: false, message });
