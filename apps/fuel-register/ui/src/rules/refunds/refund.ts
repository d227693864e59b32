// The dated refund: the period cut into slices at every rate change, each
// slice's eligible millilitres priced at its rate, the total rounded half up
// to cents once after summing. All arithmetic is on exact integers: rates
// are read from their decimal text (exponent forms included) and litres are
// whole millilitres.

import { decimalText } from '@ledvik/ui-shared/decimal';
import { displayDate } from '@ledvik/ui-shared/display';
import { validDate } from '../../document/periodKey';
import { applicableRateRule, exactNumber, hasValidDates, rateOnDate, refundRules, shiftDay } from './rates';

export { exactNumber };

/** Positive quotient rounded half up. */
function divideHalfUp(numerator: bigint, denominator: bigint): bigint {
  return (2n * numerator + denominator) / (2n * denominator);
}

export const litresOf = (ml: number): number => Math.round(ml) / 1000;
const mlOf = (litres: number): bigint => BigInt(Math.round(litres * 1000));

/** Cents of Σ millilitres × rate, rounded half up once after summing. */
export function refundCents(pairs: readonly { ml: number; rate: number }[]): bigint {
  const read = pairs.map((p) => ({ ml: BigInt(Math.round(p.ml)), rate: exactNumber(p.rate) ?? { units: 0n, scale: 0 } }));
  const maxScale = read.reduce((s, p) => Math.max(s, p.rate.scale), 0);
  const total = read.reduce((s, p) => s + p.ml * p.rate.units * 10n ** BigInt(maxScale - p.rate.scale), 0n);
  if (total <= 0n) return 0n;
  return divideHalfUp(total, 10n * 10n ** BigInt(maxScale));
}

export const centsNumber = (cents: bigint): number => Number(decimalText({ units: cents, scale: 2 }));

/** Rand with two decimals for pairs of eligible litres and rate. */
export function refundFromSlices(pairs: readonly { litres: number; rate: number }[]): number {
  return centsNumber(refundCents(pairs.map((p) => ({ ml: Number(mlOf(p.litres)), rate: p.rate }))));
}

export interface RateSlice {
  startDate: string;
  endDate: string;
  rate: number;
  rateRuleIds: string[];
  error: string | null;
  allocatedIssueLitres: number;
  eligibleIssueLitres: number;
  nonEligibleIssueLitres: number;
  unresolvedIssueLitres: number;
  excludedControlLitres: number;
  refundAmount: number;
}

export interface Vat201Line {
  startDate: string;
  endDate: string;
  rate: number;
  factor: number;
  totalUsedLitres: number;
  nonEligibleLitres: number;
  adjustedTotalUsedLitres: number;
  adjustedNonEligibleLitres: number;
}

export interface Vat201Adjustment {
  referenceDate: string;
  referenceRate: number;
  lines: Vat201Line[];
  adjustedTotalUsedLitres: number;
  adjustedNonEligibleLitres: number;
  adjustedEligibleLitres: number;
  refundAmount: number;
  differenceFromDatedEstimate: number;
}

export interface RateCalculation {
  version: 1;
  slices: RateSlice[];
  complete: boolean;
  errors: string[];
  estimatedRefundAmount: number;
  roundingAdjustment: number;
  vat201Adjustment: Vat201Adjustment | null;
}

/** The part of a review line the calculation reads. */
export interface PricedLine {
  movement: { date: string; litresMl: number };
  eligibleMl: number;
  nonEligibleMl: number;
  unresolvedMl: number;
}

export interface ExcludedControl {
  date: string;
  litresMl: number;
}

export const PERIOD_DATES_REQUIRED = 'Valid claim-period dates are required for dated rates.';
export const invalidRuleDates = (id: string): string => `Invalid effective dates on rate rule ${id}.`;
export const missingRate = (start: string, end: string): string => `Missing, invalid or conflicting refund rate for ${displayDate(start)} to ${displayDate(end)}.`;

interface Working {
  startDate: string;
  endDate: string;
  rate: number;
  rateRuleIds: string[];
  error: string | null;
  allocatedMl: number;
  eligibleMl: number;
  nonEligibleMl: number;
  unresolvedMl: number;
  excludedMl: number;
}

/** Factor slice rate / reference rate, rounded half up to five decimals, as units of 10^-5; 0 when the reference is 0. */
function factorUnits(rate: number, reference: number): bigint {
  const a = exactNumber(rate);
  const b = exactNumber(reference);
  if (!a || !b || b.units <= 0n || a.units <= 0n) return 0n;
  return divideHalfUp(a.units * 10n ** BigInt(b.scale) * 100_000n, b.units * 10n ** BigInt(a.scale));
}

export function calculateDatedRefund(
  start: string | undefined,
  end: string | undefined,
  rules: readonly unknown[] | undefined,
  legacyRate: number,
  lines: readonly PricedLine[],
  excluded: readonly ExcludedControl[],
): RateCalculation {
  if (!start || !end || !validDate(start) || !validDate(end) || start > end) {
    return { version: 1, slices: [], complete: false, errors: [PERIOD_DATES_REQUIRED], estimatedRefundAmount: 0, roundingAdjustment: 0, vat201Adjustment: null };
  }
  const errors: string[] = [];
  const afterEnd = shiftDay(end, 1);
  const boundaries = new Set<string>([start, afterEnd]);
  for (const rule of refundRules(rules as unknown[])) {
    if (!hasValidDates(rule)) {
      errors.push(invalidRuleDates(String(rule.id)));
      continue;
    }
    if (rule.effectiveFrom > start && rule.effectiveFrom <= end) boundaries.add(rule.effectiveFrom);
    const to = rule.effectiveTo;
    if (typeof to === 'string' && to !== '' && to >= start && to < end) boundaries.add(shiftDay(to, 1));
  }
  const sorted = [...boundaries].sort();
  const working: Working[] = [];
  for (let i = 0; i + 1 < sorted.length; i++) {
    const startDate = sorted[i]!;
    const endDate = shiftDay(sorted[i + 1]!, -1);
    const rate = rateOnDate(rules as unknown[], startDate, legacyRate);
    const rule = applicableRateRule(rules as unknown[], startDate);
    const error = rate > 0 ? null : missingRate(startDate, endDate);
    // The rule applying that day names the slice even when its value cannot price it.
    const ids = rule ? [rule.id] : [];
    const previous = working[working.length - 1];
    if (previous && previous.error === null && error === null && previous.rate === rate) {
      previous.endDate = endDate;
      previous.rateRuleIds = [...new Set([...previous.rateRuleIds, ...ids])].sort();
      continue;
    }
    working.push({ startDate, endDate, rate, rateRuleIds: ids, error, allocatedMl: 0, eligibleMl: 0, nonEligibleMl: 0, unresolvedMl: 0, excludedMl: 0 });
  }
  for (const slice of working) if (slice.error !== null) errors.push(slice.error);
  const sliceOf = (date: string) => working.find((s) => s.startDate <= date && date <= s.endDate);
  for (const line of lines) {
    const slice = sliceOf(line.movement.date);
    if (!slice) continue;
    slice.allocatedMl += line.movement.litresMl;
    slice.eligibleMl += line.eligibleMl;
    slice.nonEligibleMl += line.nonEligibleMl;
    slice.unresolvedMl += line.unresolvedMl;
  }
  for (const control of excluded) {
    const slice = sliceOf(control.date);
    if (slice) slice.excludedMl += control.litresMl;
  }
  const sliceCents = working.map((s) => refundCents([{ ml: s.eligibleMl, rate: s.rate }]));
  const estimateCents = refundCents(working.map((s) => ({ ml: s.eligibleMl, rate: s.rate })));
  const slices: RateSlice[] = working.map((s, i) => ({
    startDate: s.startDate,
    endDate: s.endDate,
    rate: s.rate,
    rateRuleIds: s.rateRuleIds,
    error: s.error,
    allocatedIssueLitres: litresOf(s.allocatedMl),
    eligibleIssueLitres: litresOf(s.eligibleMl),
    nonEligibleIssueLitres: litresOf(s.nonEligibleMl),
    unresolvedIssueLitres: litresOf(s.unresolvedMl),
    excludedControlLitres: litresOf(s.excludedMl),
    refundAmount: centsNumber(sliceCents[i]!),
  }));
  let vat201Adjustment: Vat201Adjustment | null = null;
  if (errors.length === 0 && lines.every((l) => l.unresolvedMl === 0)) {
    const reference = rateOnDate(rules as unknown[], end, legacyRate);
    // Whole millilitres × factor × 100 000 (the factor's units), over 100 000 000: whole litres.
    const adjusted = (ml: number, factor: bigint) => Number(divideHalfUp(BigInt(Math.round(ml)) * factor, 100_000_000n));
    const vatLines: Vat201Line[] = working.map((s) => {
      const factor = factorUnits(s.rate, reference);
      const totalMl = s.allocatedMl + s.excludedMl;
      const nonEligibleMl = s.nonEligibleMl + s.excludedMl;
      return {
        startDate: s.startDate,
        endDate: s.endDate,
        rate: s.rate,
        factor: Number(decimalText({ units: factor, scale: 5 })),
        totalUsedLitres: litresOf(totalMl),
        nonEligibleLitres: litresOf(nonEligibleMl),
        adjustedTotalUsedLitres: adjusted(totalMl, factor),
        adjustedNonEligibleLitres: adjusted(nonEligibleMl, factor),
      };
    });
    const adjustedTotal = vatLines.reduce((s, l) => s + l.adjustedTotalUsedLitres, 0);
    const adjustedNonEligible = vatLines.reduce((s, l) => s + l.adjustedNonEligibleLitres, 0);
    const adjustedEligible = adjustedTotal - adjustedNonEligible;
    const refund = refundCents([{ ml: adjustedEligible * 1000, rate: reference }]);
    vat201Adjustment = {
      referenceDate: end,
      referenceRate: reference,
      lines: vatLines,
      adjustedTotalUsedLitres: adjustedTotal,
      adjustedNonEligibleLitres: adjustedNonEligible,
      adjustedEligibleLitres: adjustedEligible,
      refundAmount: centsNumber(refund),
      differenceFromDatedEstimate: centsNumber(refund - estimateCents),
    };
  }
  return {
    version: 1,
    slices,
    complete: errors.length === 0,
    errors,
    estimatedRefundAmount: centsNumber(estimateCents),
    roundingAdjustment: centsNumber(estimateCents - sliceCents.reduce((s, c) => s + c, 0n)),
    vat201Adjustment,
  };
}

/** A rate's exact text, for showing it without binary rounding. */
export const rateText = (rate: number): string => {
  const d = exactNumber(rate);
  return d ? decimalText(d) : String(rate);
};
