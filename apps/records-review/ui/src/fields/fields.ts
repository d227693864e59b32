// Dates and rand amounts as the records-review screens read, work with and
// show them. Dates are held as yyyy-mm-dd and typed and shown as dd/mm/yyyy;
// amounts are kept as plain text (digits, an optional point and one or two
// decimals) and worked with as whole cents in BigInt, never as floats.

import { readDateEntry } from '@ledvik/ui-shared/dates';
import { dateText } from '@ledvik/ui-shared/display';
import { groupDigits } from '@ledvik/ui-shared/decimal';

/** A typed date: `iso` is yyyy-mm-dd, empty for a cleared entry, or null when refused. */
export interface TypedDate {
  iso: string | null;
  problem: string | null;
}

export function parseTypedDate(typed: string): TypedDate {
  const entry = readDateEntry(typed);
  if (entry.kind === 'empty') return { iso: '', problem: null };
  if (entry.kind === 'problem') return { iso: null, problem: entry.message };
  return { iso: entry.iso, problem: null };
}

/** dd/mm/yyyy for a text of the form yyyy-mm-dd; empty otherwise. */
export function formatDisplayDate(text: string): string {
  return dateText(text);
}

export const amountProblems = {
  empty: 'Please enter an amount.',
  negative: 'An amount cannot be negative.',
  twoPoints: 'That amount has more than one decimal point.',
  digits: 'Please enter an amount using digits only.',
} as const;

/** A typed amount: the plain amount, or null with the refusal text. */
export interface TypedAmount {
  value: string | null;
  problem: string | null;
}

// Digits alone, or grouped by threes with commas or with single spaces, then
// an optional point and one or two decimals.
const amountShape = /^(?:\d+|\d{1,3}(?:,\d{3})+|\d{1,3}(?: \d{3})+)(?:\.\d{1,2})?$/;

export function parseAmount(typed: string): TypedAmount {
  const text = typed.trim().replace(/\u00a0/g, ' ').replace(/^[Rr] */, '');
  const candidate = text.replace(/[, ]/g, '');
  const refused = (problem: string): TypedAmount => ({ value: null, problem });
  if (candidate === '') return refused(amountProblems.empty);
  if (candidate.startsWith('-')) return refused(amountProblems.negative);
  if (candidate.indexOf('.') !== candidate.lastIndexOf('.')) return refused(amountProblems.twoPoints);
  if (!amountShape.test(text)) return refused(amountProblems.digits);
  return { value: candidate, problem: null };
}

/**
 * Whole cents of a plain amount, or of one with a leading minus as journal
 * lines carry: one decimal is tens of cents, decimals past two are dropped.
 */
export function amountToCents(amount: string): bigint {
  const negative = amount.startsWith('-');
  const [whole = '', fraction = ''] = (negative ? amount.slice(1) : amount).split('.');
  const cents = BigInt(whole === '' ? '0' : whole) * 100n + BigInt((fraction + '00').slice(0, 2));
  return negative ? -cents : cents;
}

/** The plain amount of whole cents: no decimals for whole rands, else two; a minus before a negative one. */
export function centsToAmount(cents: bigint): string {
  const magnitude = cents < 0n ? -cents : cents;
  const rands = magnitude / 100n;
  const rest = magnitude % 100n;
  const plain = rest === 0n ? `${rands}` : `${rands}.${rest.toString().padStart(2, '0')}`;
  return cents < 0n ? `-${plain}` : plain;
}

export function compareAmounts(a: string, b: string): -1 | 0 | 1 {
  const x = amountToCents(a);
  const y = amountToCents(b);
  return x < y ? -1 : x > y ? 1 : 0;
}

/** That whole percent of an amount, cut towards zero to whole cents. */
export function percentOfAmount(amount: string, percent: number): string {
  return centsToAmount((amountToCents(amount) * BigInt(Math.trunc(percent))) / 100n);
}

/** "R 1 234 567.5": thousands by single spaces, the decimals as given. */
export function formatRand(amount: string): string {
  const [whole = '', fraction] = amount.split('.');
  return `R ${groupDigits(whole, ' ')}${fraction !== undefined ? `.${fraction}` : ''}`;
}

/** An amount as the journal tables show it: "1 234.00", "(1 234.50)", "0". */
export function formatAccounting(amount: string): string {
  const negative = amount.startsWith('-');
  const magnitude = negative ? amount.slice(1) : amount;
  if (magnitude === '0' || magnitude === '0.0' || magnitude === '0.00') return '0';
  const [whole = '', fraction = ''] = magnitude.split('.');
  const shown = `${groupDigits(whole === '' ? '0' : whole, ' ')}.${(fraction + '00').slice(0, 2)}`;
  return negative ? `(${shown})` : shown;
}
