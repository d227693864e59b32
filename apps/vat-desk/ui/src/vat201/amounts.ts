// Amounts as the VAT desk reads and shows them. Rand amounts are numbers;
// two agree when they differ by at most half a cent, and rounding to cents
// is x × 100 rounded to the nearest integer with halves upwards, over 100.
// Statement amounts are exact integer cents.

import { decimalText, groupedDecimalText, readAmount } from '@ledvik/ui-shared/decimal';

export const centTolerance = 0.005;

export function roundToCents(amount: number): number {
  return Math.round(amount * 100) / 100;
}

export function amountsAgree(a: number, b: number): boolean {
  return Math.abs(a - b) <= centTolerance;
}

export type AmountTextResult = { kind: 'blank'; value: null } | { kind: 'invalid'; value: null } | { kind: 'value'; value: number };
export type AmountCentsResult = { kind: 'blank'; cents: null } | { kind: 'invalid'; cents: null } | { kind: 'value'; cents: number };

/** A typed amount as a number: "(1 234,50)" is -1234.5, "1.234" is 1.234, "1,234" is 1234. */
export function parseAmountText(typed: string): AmountTextResult {
  const read = readAmount(typed.trim());
  if (read.kind === 'blank') return { kind: 'blank', value: null };
  if (read.kind === 'invalid') return { kind: 'invalid', value: null };
  const value = Number(read.text);
  if (!Number.isFinite(value)) return { kind: 'invalid', value: null };
  return { kind: 'value', value: value === 0 ? 0 : value };
}

/** A typed amount as exact integer cents: at most two decimals, within the safe integer range. */
export function parseAmountCents(typed: string): AmountCentsResult {
  const read = readAmount(typed.trim());
  if (read.kind === 'blank') return { kind: 'blank', cents: null };
  if (read.kind === 'invalid') return { kind: 'invalid', cents: null };
  const m = /^(-?)(\d+)(?:\.(\d*))?$/.exec(read.text);
  if (!m || (m[3] ?? '').length > 2) return { kind: 'invalid', cents: null };
  const magnitude = BigInt(m[2]!) * 100n + BigInt((m[3] ?? '').padEnd(2, '0'));
  const cents = m[1] === '-' ? -magnitude : magnitude;
  if (cents > BigInt(Number.MAX_SAFE_INTEGER) || cents < -BigInt(Number.MAX_SAFE_INTEGER)) return { kind: 'invalid', cents: null };
  return { kind: 'value', cents: cents === 0n ? 0 : Number(cents) };
}

const minusSigns = /[\u2212\ufe63\uff0d]/g;

/** One amount as a VAT201 prints it, cut from a box line; null when it is not one. */
export function parsePrintedAmount(printed: string): number | null {
  let text = printed.replace(minusSigns, '-').replace(/\u00a0/g, ' ').replace(/(?<![A-Za-z0-9_])[Rr](?![A-Za-z0-9_])/g, '').trim();
  if (text === '') return null;
  let negative = false;
  if (text.startsWith('(') && text.endsWith(')')) {
    negative = true;
    text = text.slice(1, -1);
  }
  if (text.startsWith('-')) {
    negative = true;
    text = text.slice(1);
  }
  if (/[^\d\s.,]/.test(text)) return null;
  text = text.replace(/\s+/g, '');
  const commas = text.split(',').length - 1;
  const dots = text.split('.').length - 1;
  let separator: number | null = null;
  if (commas > 0 && dots > 0) {
    separator = Math.max(text.lastIndexOf(','), text.lastIndexOf('.'));
  } else if (commas + dots === 1) {
    const at = commas === 1 ? text.indexOf(',') : text.indexOf('.');
    const after = text.length - at - 1;
    if (after === 1 || after === 2) separator = at;
  } else if (commas + dots > 1) {
    const groups = text.split(commas > 0 ? ',' : '.');
    if (groups.slice(1).some((g) => !/^\d{3}$/.test(g))) return null;
  }
  let plain: string;
  if (separator !== null) {
    const whole = text.slice(0, separator).replace(/[.,]/g, '');
    const fraction = text.slice(separator + 1);
    if (!/^\d*$/.test(whole) || !/^\d{1,2}$/.test(fraction)) return null;
    plain = `${whole}.${fraction}`;
  } else {
    plain = text.replace(/[.,]/g, '');
  }
  if (!/^\d+(?:\.\d{1,2})?$/.test(plain)) return null;
  const value = Number(plain);
  return negative && value !== 0 ? -value : value;
}

// One amount as it stands: a first group of one to three digits and then
// groups of three parted by one kind of mark (a space, a comma or a point),
// or the digits ungrouped; then, parted by a comma or a point that is not the
// group mark, one or two decimals. No part but a lone 0 starts with 0.
const oneAmount = /^(?:[1-9]\d{0,2}(?:([ ,.])\d{3})(?:\1\d{3})*|[1-9]\d*|0)(?:([.,])\d{1,2})?$/;

/**
 * Whether a box's printed text is one amount in the order its digits stand
 * ("1 250 000.00", "(150.00)", "1.234,56"), not groups out of their order
 * ("000.00 250 1") that the printed-amount reading would still run together.
 */
export function readsAsOneAmount(printed: string): boolean {
  let text = printed.replace(minusSigns, '-').replace(/[\u00a0\u202f]/g, ' ').replace(/(?<![A-Za-z0-9_])[Rr](?![A-Za-z0-9_])/g, '').trim();
  if (text.startsWith('(') && text.endsWith(')')) text = text.slice(1, -1).trim();
  if (text.startsWith('-')) text = text.slice(1).trim();
  const m = oneAmount.exec(text.replace(/\s+/g, ' '));
  return m !== null && (m[2] === undefined || m[1] === undefined || m[1] === ' ' || m[1] !== m[2]);
}

function shown(magnitudeText: string, negative: boolean, prefix: string): string {
  const grouped = groupedDecimalText(magnitudeText, { separator: ',' });
  const sign = negative && !/^[0.,]*$/.test(grouped) ? '-' : '';
  return `${sign}${prefix === '' ? '' : `${prefix} `}${grouped}`;
}

/** "-R 1,234.50": the amount rounded to cents; empty text for null, a non-finite value or one of 10^21 or more. */
export function formatMoney(amount: number | null | undefined, prefix = 'R'): string {
  if (amount === null || amount === undefined || !Number.isFinite(amount) || Math.abs(amount) >= 1e21) return '';
  const cents = BigInt(Math.round(Math.abs(amount) * 100));
  return shown(decimalText({ units: cents, scale: 2 }), amount < 0, prefix);
}

/** The same layout from exact integer cents; empty text for anything that is not a safe integer. */
export function formatCents(cents: number | null | undefined, prefix = 'R'): string {
  if (typeof cents !== 'number' || !Number.isSafeInteger(cents)) return '';
  const magnitude = BigInt(Math.abs(cents));
  return shown(decimalText({ units: magnitude, scale: 2 }), cents < 0, prefix);
}

/** What a view shows for a missing amount. */
export const missingAmount = '—';
