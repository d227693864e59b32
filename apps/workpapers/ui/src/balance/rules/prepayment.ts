// The service allocation of a prepaid item: how much of the supported cost
// was used by the year end, what remains, its current portion, and the
// journey from the trial balance to the remaining benefit.

import { calendarDay, isoOf } from '@ledvik/ui-shared/dates';
import { dateText } from '@ledvik/ui-shared/display';
import { interestWords } from '@ledvik/ui-shared/loan-model';

import { exactCents } from '../../paper/trialBalanceLines';
import { centsText } from '../../paper/amounts';
import type { BalanceItem, BalancePaper } from './document';
import { accountLedgerLines, randAmount } from './items';

/** Whole days since 1970-01-01 (UTC) of a real date; null otherwise. */
export function dayNumber(iso: string): number | null {
  const d = calendarDay(iso);
  return d === null ? null : Date.UTC(d.year, d.month - 1, d.day) / 86400000;
}

/** Days from a first to a last day, both included; 0 when the last is before the first. */
const daysBetween = (first: number, last: number): number => Math.max(0, last - first + 1);

/** a × u / d rounded half up to the cent, as (2·a·u + d) div (2·d); a, u, d not negative and d positive. */
const shareOf = (cents: bigint, used: number, of: number): bigint => (2n * cents * BigInt(used) + BigInt(of)) / (2n * BigInt(of));

export interface AllocationResult {
  consumed: bigint;
  remaining: bigint;
  bookDifference: bigint | null;
  basis: string;
}

export type Allocation = { ok: true; result: AllocationResult } | { ok: false; message: string };

export const dailyBasis = 'Equal daily service; first and last service days included; service through year end consumed; nearest-cent half-up rounding.';
export const datedBasis = 'Dated supported service deliveries; deliveries on or before year end consumed.';

const refuse = (message: string): Allocation => ({ ok: false, message });

export function allocatePrepaymentService(item: BalanceItem, yearEnd: string): Allocation {
  const a = item.prepayment;
  const end = dayNumber(yearEnd);
  if (!a || a.evidence.trim() === '' || item.servicePattern.trim() === '' || end === null) return refuse('Confirm the service pattern and supporting evidence.');
  const cost = exactCents(a.cost);
  if (cost === null || cost < 0n) return refuse('Record the nonnegative exact service cost; assess VAT separately.');
  let consumed: bigint;
  if (a.method === 'daily') {
    const first = dayNumber(item.serviceStart);
    const last = dayNumber(item.serviceEnd);
    if (first === null || last === null || first > last) return refuse('Confirm the first and last service days (both included).');
    const days = daysBetween(first, last);
    const used = Math.min(days, daysBetween(first, end));
    consumed = shareOf(cost, used, days);
  } else if (a.method === 'dated') {
    const ids = new Set(a.allocations.map((d) => d.id));
    const sound = a.allocations.every((d) => dayNumber(d.date) !== null && (exactCents(d.amount) ?? -1n) >= 0n && d.evidence.trim() !== '');
    if (a.allocations.length === 0 || ids.size !== a.allocations.length || !sound) {
      return refuse('Every dated service allocation needs a valid date, nonnegative amount and evidence.');
    }
    const total = a.allocations.reduce((s, d) => s + exactCents(d.amount)!, 0n);
    if (total !== cost) return refuse('Dated service allocations must agree exactly to the supported cost. No residual is plugged.');
    consumed = a.allocations.filter((d) => d.date <= yearEnd).reduce((s, d) => s + exactCents(d.amount)!, 0n);
  } else {
    return refuse('Choose the supported service allocation method.');
  }
  const remaining = cost - consumed;
  const closing = exactCents(item.closing);
  return {
    ok: true,
    result: { consumed, remaining, bookDifference: closing === null ? null : closing - remaining, basis: a.method === 'daily' ? dailyBasis : datedBasis },
  };
}

/** The same calendar date one year after the year end; a 29 February rolls to 1 March. */
export function horizonOf(yearEnd: string): string {
  const d = calendarDay(yearEnd);
  if (d === null) return '';
  const next = { year: d.year + 1, month: d.month, day: d.day };
  return calendarDay(isoOf(next)) === null ? isoOf({ year: next.year, month: 3, day: 1 }) : isoOf(next);
}

/** The part of the remaining benefit used within twelve months after the year end. */
export function currentPortion(item: BalanceItem, yearEnd: string, horizon: string, remaining: bigint): bigint {
  if (remaining === 0n) return 0n;
  const a = item.prepayment;
  if (a?.method === 'dated') {
    const within = a.allocations
      .filter((d) => d.date > yearEnd && d.date <= horizon)
      .reduce((s, d) => s + (exactCents(d.amount) ?? 0n), 0n);
    return within < remaining ? within : remaining;
  }
  const first = dayNumber(item.serviceStart);
  const last = dayNumber(item.serviceEnd);
  const end = dayNumber(yearEnd);
  const edge = dayNumber(horizon);
  if (first === null || last === null || end === null || edge === null || last <= edge) return remaining;
  const from = end < first ? first : end + 1;
  const all = daysBetween(from, last);
  const within = Math.min(all, daysBetween(from, Math.min(edge, last)));
  if (all <= 0 || within <= 0) return 0n;
  const share = shareOf(remaining, within, all);
  return share > remaining ? remaining : share;
}

// ---- The journey from the trial balance to the remaining benefit ---------------------

export type JourneyMark = 'Agrees' | 'Difference' | 'From the ledger' | 'Check' | 'Note';

export interface JourneyLine {
  label: string;
  detail: string;
  amount: string | null;
  mark: JourneyMark;
  tint: 'agrees' | 'difference' | 'ledger' | 'check' | 'note';
}

/** The account's ledger figures by the simple rule; amount texts, any of them possibly not exact. */
export interface LedgerTotals {
  advances: string;
  repayments: string;
  interest: string;
}

export type Journey = { state: 'needs'; detail: string } | { state: 'ready'; basis: string; lines: JourneyLine[] };

const tints: Readonly<Record<JourneyMark, JourneyLine['tint']>> = { Agrees: 'agrees', Difference: 'difference', 'From the ledger': 'ledger', Check: 'check', Note: 'note' };
export const journeyLine = (label: string, detail: string, amount: bigint | null, mark: JourneyMark): JourneyLine => ({
  label, detail, amount: amount === null ? null : centsText(amount), mark, tint: tints[mark],
});
export const zeroMark = (c: bigint | null): JourneyMark => (c === null ? 'Check' : c === 0n ? 'Agrees' : 'Difference');
const minus = (a: bigint | null, b: bigint | null): bigint | null => (a === null || b === null ? null : a - b);

export const chooseMethodDetail = 'Choose how the service is used. Equal days across the period, or the dates the service is delivered. Nothing is assumed.';

export function prepaymentJourney(p: BalancePaper, item: BalanceItem, ledger: LedgerTotals | null): Journey {
  if (!item.prepayment || item.prepayment.method === '') return { state: 'needs', detail: chooseMethodDetail };
  const allocated = allocatePrepaymentService(item, p.yearEnd);
  if (!allocated.ok) return { state: 'needs', detail: allocated.message };
  const { consumed, remaining, bookDifference, basis } = allocated.result;
  const line = p.source?.lines.find((l) => l.accountCode === item.accountCode);
  const prior = line && line.prior !== '' ? exactCents(line.prior) : null;
  const tb = line ? exactCents(line.current) : null;
  const opening = exactCents(item.opening);
  const additions = exactCents(item.advances);
  const closing = exactCents(item.closing);
  const cost = exactCents(item.prepayment.cost)!;
  const horizon = horizonOf(p.yearEnd);
  const current = currentPortion(item, p.yearEnd, horizon, remaining);
  const nonCurrent = remaining - current;
  const lines: JourneyLine[] = [];

  lines.push(
    prior === null
      ? journeyLine('Opening', 'No exact comparative on the trial balance', opening, 'Check')
      : journeyLine('Opening', 'Prior-year trial balance', prior, opening === prior ? 'Agrees' : 'Difference'),
  );

  const ledgerAdditions = ledger ? exactCents(ledger.advances) : null;
  if (ledgerAdditions === null) {
    lines.push(journeyLine('Additions', 'Not taken from a reviewed ledger yet.', additions, 'Check'));
  } else if (ledgerAdditions === additions) {
    lines.push(journeyLine('Additions', 'The general ledger on this paper. The book additions are the same.', ledgerAdditions, 'From the ledger'));
  } else {
    const book = additions === null ? 'The book additions are not an exact amount.' : `The book additions are ${randAmount(additions)}.`;
    lines.push(journeyLine('Additions', `The general ledger says ${randAmount(ledgerAdditions)}. ${book}`, ledgerAdditions, 'Difference'));
  }
  const ledgerReductions = ledger ? exactCents(ledger.repayments) : null;
  if (ledgerReductions !== null) {
    lines.push(journeyLine('Amounts that reduce the prepayment', 'Credits on this account in the general ledger. Interest wording is kept out of this figure.', ledgerReductions, 'From the ledger'));
  }
  const ledgerInterest = ledger ? exactCents(ledger.interest) : null;
  if (ledgerInterest !== null && ledgerInterest !== 0n) {
    lines.push(journeyLine('Interest wording on this account', 'These lines say interest. They are not part of the service release.', ledgerInterest, 'Check'));
  }

  const first = dayNumber(item.serviceStart);
  const last = dayNumber(item.serviceEnd);
  lines.push(
    journeyLine(
      'Service period',
      first !== null && last !== null
        ? `${dateText(item.serviceStart)} to ${dateText(item.serviceEnd)}. ${daysBetween(first, last)} days. First and last day included.`
        : 'Needs the first and last service day. Both days are included.',
      null,
      'Check',
    ),
  );
  lines.push(journeyLine('Service cost', 'Supported cost. No VAT is inferred.', cost, 'Check'));
  lines.push(journeyLine('Released to expense', 'The part of the service used by the year end.', consumed, 'Check'));
  const released = opening === null || additions === null || closing === null ? null : opening + additions - closing;
  const releaseNote =
    exactCents(item.repayments) === 0n && consumed !== 0n ? ' The released or consumed line is still R0.00, so the movement roll-forward does not show this release.' : '';
  lines.push(journeyLine('Released by the books', `Opening plus additions, less the book closing.${releaseNote}`, released, 'Check'));
  const booksLessRelease = minus(released, consumed);
  lines.push(journeyLine('Books less the release', 'What the books released, less the service used by the year end.', booksLessRelease, zeroMark(booksLessRelease)));
  lines.push(journeyLine('Remaining benefit', 'Supported cost less the service used by the year end.', remaining, 'Check'));
  lines.push(journeyLine('Book less remaining benefit', 'Book closing less the remaining benefit.', bookDifference, zeroMark(bookDifference)));
  const tbLess = minus(tb, remaining);
  lines.push(
    journeyLine(
      'Trial balance less remaining benefit',
      tb === null ? 'The trial balance closing is not an exact cent.' : `Trial balance ${randAmount(tb)}. Remaining benefit ${randAmount(remaining)}.`,
      tbLess,
      zeroMark(tbLess),
    ),
  );

  const end = dayNumber(p.yearEnd)!;
  const edge = dayNumber(horizon);
  let currentDetail =
    'Used from the day after the year end through ' +
    `${dateText(horizon)}, or to the end of the service if that is sooner. The other portion is what is left, so the two add back to the remaining benefit.`;
  if (remaining === 0n) currentDetail = 'Nothing remains, so there is no current or non-current portion.';
  else if (last !== null && edge !== null && last > end && last <= edge && current === remaining) {
    currentDetail = `The service ends on ${dateText(item.serviceEnd)}, within twelve months after the year end, so the whole remaining benefit is current.`;
  }
  const portionMark: JourneyMark = remaining === 0n ? 'Agrees' : 'Check';
  lines.push(journeyLine('Current portion', currentDetail, current, portionMark));
  lines.push(journeyLine('Non-current portion', `Used after ${dateText(horizon)}.`, nonCurrent, portionMark));
  const addBack = current + nonCurrent - remaining;
  lines.push(journeyLine('Current plus non-current less remaining', 'The two portions add back to the remaining benefit.', addBack, addBack === 0n ? 'Agrees' : 'Difference'));
  lines.push(expiryLine(item, last, end, remaining));
  return { state: 'ready', basis, lines };
}

function expiryLine(item: BalanceItem, last: number | null, yearEnd: number, remaining: bigint): JourneyLine {
  if (last === null) return journeyLine('Expiry', 'Needs the last service day before expiry can be checked.', null, 'Check');
  const late = (item.prepayment?.allocations ?? []).some((d) => d.date > item.serviceEnd && dayNumber(d.date) !== null);
  const note = late ? ' A delivery is dated after the last service day.' : '';
  const end = dateText(item.serviceEnd);
  if (last <= yearEnd) {
    return remaining === 0n
      ? journeyLine('Expiry', `The service ended on ${end}, on or before the year end. The whole cost is released to expense.${note}`, 0n, late ? 'Check' : 'Agrees')
      : journeyLine('Expiry', `The service ended on ${end}, on or before the year end, but a benefit is still treated as unexpired. Check the delivery dates.${note}`, remaining, 'Difference');
  }
  return remaining === 0n
    ? journeyLine('Expiry', `Nothing remains at the year end. The service period runs to ${end}.${note}`, 0n, late ? 'Check' : 'Agrees')
    : journeyLine('Expiry', `The service runs to ${end}, after the year end. Confirm the benefit is still there.${note}`, remaining, late ? 'Difference' : 'Check');
}

/** The account's ledger lines summed by the simple rule: interest wording to interest, increases to advances, the rest to repayments; null when the ledger cannot be read. */
export function prepaymentLedgerTotals(p: BalancePaper, item: BalanceItem): LedgerTotals | null {
  const lines = accountLedgerLines(p.ledger, item.accountCode, 'prepayments');
  if (lines === null) return null;
  const sums = { advances: 0n, repayments: 0n, interest: 0n };
  for (const l of lines) {
    if (interestWords(l.description, l.reference, l.date).length > 0) sums.interest += l.cents;
    else if (l.increases) sums.advances += l.cents;
    else sums.repayments += l.cents;
  }
  return { advances: centsText(sums.advances), repayments: centsText(sums.repayments), interest: centsText(sums.interest) };
}
