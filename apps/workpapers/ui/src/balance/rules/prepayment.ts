// The service allocation of a prepaid item: how much of the supported cost
// was used by the year end, what remains, its current portion, and the
// journey from the trial balance to the remaining benefit.

import { calendarDay, isoOf } from '@ledvik/ui-shared/dates';

import { exactCents } from '../../trade/rules/trialBalanceLines';
import type { BalanceItem } from './document';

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
