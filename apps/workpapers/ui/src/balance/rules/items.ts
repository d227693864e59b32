// One listed item's figures and typed amounts: the book roll-forward, the
// external support after reconciling items, how a typed amount is stored
// under the trial-balance sign, and the bucket of a ledger line.

import { groupDigits } from '@ledvik/ui-shared/decimal';
import { interestWords } from '@ledvik/ui-shared/loan-model';

import { centsText, randFigure } from '../../paper/amounts';
import { exactCents } from '../../trade/rules/trialBalanceLines';
import { isPayableKind, type BalanceItem, type BalanceKind, type MovementSuggestion } from './document';

export interface RollForwardFigures {
  movementClosing: string | null;
  bookDifference: string | null;
  externalAdjusted: string | null;
  externalDifference: string | null;
}

const sumCents = (texts: readonly string[]): bigint | null => {
  let total = 0n;
  for (const t of texts) {
    const c = exactCents(t);
    if (c === null) return null;
    total += c;
  }
  return total;
};

const textOf = (c: bigint | null): string | null => (c === null ? null : centsText(c));

/** The four figures of an item; null (unknown) when any amount they need is not an exact cent. */
export function rollForwardFigures(item: BalanceItem): RollForwardFigures {
  const moved = sumCents([item.opening, item.advances, item.repayments, item.interest, item.fees, item.otherMovement]);
  const closing = exactCents(item.closing);
  const external = sumCents([item.externalBalance, ...item.reconcilingItems.map((r) => r.amount)]);
  return {
    movementClosing: textOf(moved),
    bookDifference: textOf(moved === null || closing === null ? null : closing - moved),
    externalAdjusted: textOf(external),
    externalDifference: textOf(external === null || closing === null ? null : closing - external),
  };
}

export type RollForwardField = 'opening' | 'advances' | 'repayments' | 'interest' | 'fees' | 'otherMovement' | 'closing';

/**
 * A typed amount as an amount text: every character other than digits, "."
 * and "-" dropped, a minus counted only in front, the digits before the
 * first point and at most two after it kept (cut, not rounded).
 */
export function normaliseTypedAmount(typed: string): string {
  const kept = typed.trim().replace(/[^0-9.-]/g, '');
  const negative = kept.startsWith('-');
  const body = kept.replace(/-/g, '');
  const point = body.indexOf('.');
  const whole = point < 0 ? body : body.slice(0, point);
  const part = point < 0 ? '' : body.slice(point + 1).replace(/\./g, '').slice(0, 2);
  if (whole === '' && part === '') return '';
  const text = part === '' ? (whole === '' ? '0' : whole) : `${whole === '' ? '0' : whole}.${part}`;
  return negative ? `-${text}` : text;
}

const negate = (text: string): string => (text === '' ? '' : text.startsWith('-') ? text.slice(1) : `-${text}`);
const isCredit = (text: string): boolean => (exactCents(text) ?? 0n) < 0n;

/** The text stored when a figure is typed into a roll-forward line that holds `current`. */
export function storedRollForward(kind: BalanceKind, field: RollForwardField, typed: string, current: string): string {
  const text = normaliseTypedAmount(typed);
  if (text === '' || text.startsWith('-')) return text;
  const keepSide = () => (isCredit(current) ? negate(text) : text);
  if (isPayableKind(kind)) return keepSide();
  if (field === 'repayments') return negate(text);
  if (field === 'otherMovement') return keepSide();
  return text;
}

/**
 * What a roll-forward field shows while it is edited, with commas between
 * thousands: the amount owed on a payable kind (the stored figure negated),
 * the size of a repayment or other movement elsewhere, else the figure.
 */
export function shownRollForward(kind: BalanceKind, field: RollForwardField, stored: string): string {
  const cents = exactCents(stored);
  if (cents === null) return stored;
  if (isPayableKind(kind)) return randFigure(-cents);
  if (field === 'repayments' || field === 'otherMovement') return randFigure(cents < 0n ? -cents : cents);
  return randFigure(cents);
}

export type LedgerBucket = 'advances' | 'repayments' | 'interest';

const advanceWords = /\b(?:advances?|advanced|draw-?downs?|drawn)\b/;
const repaymentWords = /\b(?:repayments?|repaid|pay-?downs?)\b/;
const capitalWords = /\b(?:capital|principal)\b/;

/** The bucket or buckets of one ledger line; more than one means the line needs the user's answer. */
export function classifyLedgerLine(description: string, reference: string, date: string, increases: boolean): LedgerBucket[] {
  const words = `${description} ${reference}`.toLowerCase();
  const interest = interestWords(description, reference, date).length > 0;
  const advance = advanceWords.test(words);
  const repayment = repaymentWords.test(words);
  const capital = capitalWords.test(words);
  if (interest && (advance || repayment || capital)) {
    const buckets: LedgerBucket[] = ['interest'];
    if (repayment || (capital && !advance)) buckets.push('repayments');
    if (advance || (capital && !repayment)) buckets.push('advances');
    return buckets;
  }
  if (advance && repayment) return ['advances', 'repayments'];
  if (interest) return ['interest'];
  return [increases ? 'advances' : 'repayments'];
}

/**
 * The item after an edit, with its movement suggestion kept honest: a
 * suggested line whose figure no longer equals the suggestion leaves it,
 * a nil line no longer "0" leaves it, any such change empties the
 * confirmation, and a suggestion with nothing left is removed.
 */
export function keepSuggestionHonest(item: BalanceItem): BalanceItem {
  const s = item.movementSuggestion;
  if (!s) return item;
  const fields: MovementSuggestion['fields'] = {};
  for (const key of ['advances', 'repayments', 'interest'] as const) {
    const f = s.fields[key];
    if (f !== undefined && item[key] === f.amount) fields[key] = f;
  }
  const setToNil = s.setToNil.filter((k) => item[k] === '0');
  const changed = Object.keys(fields).length !== Object.keys(s.fields).length || setToNil.length !== s.setToNil.length;
  if (!changed) return item;
  const { movementSuggestion: _old, ...rest } = item;
  if (Object.keys(fields).length === 0 && s.questions.length === 0 && setToNil.length === 0) return rest;
  return { ...rest, movementSuggestion: { ...s, fields, setToNil, confirmedBy: '', confirmedAt: '' } };
}

/** A rand amount as the balance pages show it: "R1,250.00", "(R1,250.00)"; null is "Unknown". */
export function randAmount(cents: bigint | null): string {
  if (cents === null) return 'Unknown';
  const size = cents < 0n ? -cents : cents;
  const body = `R${groupDigits((size / 100n).toString(), ',')}.${(size % 100n).toString().padStart(2, '0')}`;
  return cents < 0n ? `(${body})` : body;
}
