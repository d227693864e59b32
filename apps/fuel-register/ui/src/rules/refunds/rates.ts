// Refund-rate rules: dated rand-per-litre rates the user maintains. No rate
// is built in; a date without a usable rule (or, for documents from before
// dated rules, the single legacy rate) prices its litres at nothing.

import { decimalText, roundHalfAwayFromZero, type ExactDecimal } from '@ledvik/ui-shared/decimal';
import { validDate } from '../../document/periodKey';
import { newRecordId } from '../../document/ids';
import { clampNumber } from '../ledger/units';

export const REFUND_RATE_KIND = 'refund_rate_per_litre';
export const CARRIED_FORWARD_NOTE = 'Carried forward from prior period';
export const MAX_RATE = 1000;

export interface RateRule {
  id: string;
  kind: string;
  effectiveFrom: string;
  effectiveTo?: string;
  value: number;
  notes: string;
  [member: string]: unknown;
}

/** A stored rule as read: anything not of the refund kind is left out. */
export function refundRules(stored: readonly unknown[] | undefined): RateRule[] {
  return (stored ?? []).filter((r): r is RateRule => typeof r === 'object' && r !== null && (r as { kind?: unknown }).kind === REFUND_RATE_KIND);
}

/** A finite rate above 0 and at most 1 000. */
export const isUsableRate = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value) && value > 0 && value <= MAX_RATE;

const text = (v: unknown): string => (typeof v === 'string' ? v : '');

/** The day after (or, with -1, before) a date, on UTC dates. */
export function shiftDay(date: string, days: 1 | -1): string {
  const t = Date.UTC(Number(date.slice(0, 4)), Number(date.slice(5, 7)) - 1, Number(date.slice(8, 10))) + days * 86_400_000;
  return new Date(t).toISOString().slice(0, 10);
}

/** Whether the rule's dates read: a valid start, and an end that is absent or valid and not before it. */
export function hasValidDates(rule: RateRule): boolean {
  if (!validDate(text(rule.effectiveFrom))) return false;
  if (rule.effectiveTo === undefined || rule.effectiveTo === null || rule.effectiveTo === '') return true;
  return validDate(text(rule.effectiveTo)) && rule.effectiveTo >= rule.effectiveFrom;
}

const hasEnd = (rule: RateRule): boolean => rule.effectiveTo !== undefined && rule.effectiveTo !== null && rule.effectiveTo !== '';

/** The one refund rule applying on the date; none for an invalid date or when rules starting the same day disagree. */
export function applicableRateRule(rules: readonly unknown[] | undefined, date: string): RateRule | null {
  if (!validDate(date)) return null;
  const candidates = refundRules(rules).filter((r) => validDate(text(r.effectiveFrom)) && r.effectiveFrom <= date && (!hasEnd(r) || (validDate(text(r.effectiveTo)) && (r.effectiveTo as string) >= date)));
  if (candidates.length === 0) return null;
  candidates.sort((a, b) => (a.effectiveFrom > b.effectiveFrom ? -1 : a.effectiveFrom < b.effectiveFrom ? 1 : a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const first = candidates[0]!;
  const sameDay = candidates.filter((r) => r.effectiveFrom === first.effectiveFrom);
  return sameDay.every((r) => Object.is(r.value, first.value) || r.value === first.value) ? first : null;
}

/** The usable rate on the date: the applicable rule's when the document has refund rules, else the legacy rate; 0 otherwise. */
export function rateOnDate(rules: readonly unknown[] | undefined, date: string, legacyRate: number): number {
  const value = refundRules(rules).length > 0 ? applicableRateRule(rules, date)?.value : legacyRate;
  return isUsableRate(value) ? value : 0;
}

export interface RateDocument {
  rateRules: unknown[];
  refundRatePerLitre: number;
}

/**
 * A rate typed on the VAT201 screen: clamped to 0 … 1 000 (blank or not a
 * number is 0), kept as the legacy rate and, when the period has a start,
 * set on the rule starting that day or appended as a new one. Later rules
 * stay as they are.
 */
export function enterPeriodRate<D extends RateDocument>(doc: D, periodStart: string | undefined, typed: string | number, makeId: () => string = () => newRecordId('rate')): D {
  const value = clampNumber(typed, 0, MAX_RATE, 0);
  const next = { ...doc, refundRatePerLitre: value };
  if (!periodStart) return next;
  const stored = doc.rateRules ?? [];
  const at = stored.findIndex((r) => refundRules([r]).length === 1 && (r as RateRule).effectiveFrom === periodStart);
  next.rateRules =
    at >= 0
      ? stored.map((r, i) => (i === at ? { ...(r as RateRule), value } : r))
      : [...stored, { id: makeId(), kind: REFUND_RATE_KIND, effectiveFrom: periodStart, value, notes: '' }];
  return next;
}

/**
 * The rate carried into a new claim period: the rule applying on the old
 * period's end, when its value is above 0 and no refund rule already starts
 * on the new period's first day. Unchanged otherwise.
 */
export function carryRateForward<D extends RateDocument>(doc: D, previousEnd: string, nextStart: string, makeId: () => string = () => newRecordId('rate')): D {
  const carried = applicableRateRule(doc.rateRules, previousEnd);
  if (!carried || !(typeof carried.value === 'number' && carried.value > 0)) return doc;
  if (refundRules(doc.rateRules).some((r) => r.effectiveFrom === nextStart)) return doc;
  const rule: RateRule = { id: makeId(), kind: REFUND_RATE_KIND, effectiveFrom: nextStart, value: carried.value, notes: CARRIED_FORWARD_NOTE };
  return { ...doc, rateRules: [...(doc.rateRules ?? []), rule], refundRatePerLitre: carried.value };
}

/** A number's exact decimal value, read from the text JavaScript writes for it ("4.0125", "1e-7", "1.5e-7"); null for non-finite numbers. */
export function exactNumber(value: number): ExactDecimal | null {
  if (!Number.isFinite(value)) return null;
  const m = /^(-?)(\d+)(?:\.(\d+))?(?:e([+-]?\d+))?$/i.exec(String(value));
  if (!m) return null;
  const fraction = m[3] ?? '';
  const exponent = Number(m[4] ?? '0');
  let units = BigInt(m[2]! + fraction);
  let scale = fraction.length - exponent;
  if (scale < 0) {
    units *= 10n ** BigInt(-scale);
    scale = 0;
  }
  return { units: m[1] === '-' ? -units : units, scale };
}

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'];

/** "R4.01 since Mar 2027" for the rule applying on the period start, or null when there is none above 0. */
export function ruleSinceText(rules: readonly unknown[] | undefined, periodStart: string): string | null {
  const rule = applicableRateRule(rules, periodStart);
  if (!rule || !(rule.value > 0)) return null;
  const month = MONTHS[Number(rule.effectiveFrom.slice(5, 7)) - 1];
  const exact = exactNumber(rule.value);
  const shown = exact ? decimalText(roundHalfAwayFromZero(exact, 2)) : String(rule.value);
  return `R${shown} since ${month} ${rule.effectiveFrom.slice(0, 4)}`;
}

/** A number with exactly the given decimals, rounded half away from zero from its exact value. */
export function fixedText(value: number, places: number): string {
  const exact = exactNumber(value);
  if (!exact) return String(value);
  const rounded = roundHalfAwayFromZero(exact, places);
  const text = decimalText(rounded);
  const [whole, fraction = ''] = text.split('.');
  return places === 0 ? whole! : `${whole}.${fraction.padEnd(places, '0')}`;
}
