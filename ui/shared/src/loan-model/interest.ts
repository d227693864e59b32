// Interest segment by segment and the contractual repayment projection.
// Pure: term versions, the capital walk and the rate tables in, records out.
// A missing fact is a flag, never a default.

import {
  addDays, addMonths, addYears, daysBetween, formatDateLong, formatDayMonth, formatYearEndDay, isLeapYear,
  labelDate, monthNames, monthOf, nextOccurrenceAfter, yearEndTemplate, yearOf,
} from './calendar';
import { formatRatePercent, interestForDays } from './money';
import { type RateRecord } from './rates';
import type {
  AccrualBasis, CapitalMovement, CapitalizationBoundary, CapitalizationFrequency, Entity, InterestRateVersion,
  InterestTerms, InterestTermsVersion, Loan, PaymentFrequency, RepaymentTerms, RepaymentTermsVersion, TermVersion,
} from './types';

export const segmentLimit = 25_000;
export const projectionRowLimit = 1_200;
const skippedDateLimit = 1_200;

// ---- term versions ----------------------------------------------------------

function compareText(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

/** By effective date, then kind, then id (plain character order). */
export function orderTermVersions<T extends TermVersion>(versions: readonly T[]): T[] {
  return [...versions].sort(
    (a, b) => compareText(a.effectiveFrom, b.effectiveFrom) || compareText(a.kind, b.kind) || compareText(a.id, b.id),
  );
}

function inForce<T extends TermVersion>(ordered: readonly T[], date: string): T | null {
  let lo = 0;
  let hi = ordered.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (ordered[mid]!.effectiveFrom <= date) lo = mid + 1;
    else hi = mid;
  }
  return lo === 0 ? null : ordered[lo - 1]!;
}

function ofKind<K extends TermVersion['kind']>(versions: readonly TermVersion[], kind: K): Extract<TermVersion, { kind: K }>[] {
  return orderTermVersions(versions).filter((v): v is Extract<TermVersion, { kind: K }> => v.kind === kind);
}

export function rateVersionInForce(versions: readonly TermVersion[], date: string): InterestRateVersion | null {
  return inForce(ofKind(versions, 'interest-rate'), date);
}

export function interestTermsInForce(versions: readonly TermVersion[], date: string): InterestTerms | null {
  return inForce(ofKind(versions, 'interest-terms'), date)?.terms ?? null;
}

export function repaymentVersionInForce(versions: readonly TermVersion[], date: string): RepaymentTermsVersion | null {
  return inForce(ofKind(versions, 'repayment-terms'), date);
}

export function repaymentTermsInForce(versions: readonly TermVersion[], date: string): RepaymentTerms | null {
  return repaymentVersionInForce(versions, date)?.terms ?? null;
}

export function termsMaturity(terms: RepaymentTerms | null): string | null {
  if (terms === null) return null;
  if (terms.kind === 'fixed-maturity') return terms.maturityDate;
  if (terms.kind === 'fixed-instalment') return terms.maturityDate;
  return null;
}

function orderTable(table: readonly RateRecord[]): RateRecord[] {
  return [...table].sort((a, b) => compareText(a.effectiveFrom, b.effectiveFrom) || compareText(a.id, b.id));
}

/** Linked rate versions become fixed versions, one per table rate in force in the window. */
export function expandLinkedRates(
  versions: readonly TermVersion[],
  prime: readonly RateRecord[],
  windowStart: string,
  windowEnd: string,
  official: readonly RateRecord[],
): TermVersion[] {
  const ordered = orderTermVersions(versions);
  const linked = (v: TermVersion) => v.kind === 'interest-rate' && (v.rateType === 'prime-linked' || v.rateType === 'official-rate-linked');
  if (!ordered.some(linked)) return ordered;
  const primeTable = orderTable(prime);
  const officialTable = orderTable(official);
  const dayAfterEnd = addDays(windowEnd, 1);
  const out: TermVersion[] = [];
  ordered.forEach((v, index) => {
    if (!linked(v) || v.kind !== 'interest-rate') {
      out.push(v);
      return;
    }
    const later = ordered.slice(index + 1).find((w) => w.kind === 'interest-rate' && w.effectiveFrom > v.effectiveFrom);
    const spanEnd = later ? later.effectiveFrom : dayAfterEnd;
    const from = v.effectiveFrom > windowStart ? v.effectiveFrom : windowStart;
    if (from >= spanEnd) return;
    const table = v.rateType === 'prime-linked' ? primeTable : officialTable;
    const charged = (row: RateRecord): bigint => {
      if (v.rateType === 'official-rate-linked') return row.rateScaled;
      const rate = row.rateScaled + (v.marginScaled ?? 0n);
      return rate < 0n ? 0n : rate;
    };
    const make = (effectiveFrom: string, row: RateRecord): InterestRateVersion => ({
      ...v, id: `${v.id}@${effectiveFrom}`, effectiveFrom, rateType: 'fixed', marginScaled: null, rateScaled: charged(row),
    });
    let opening: RateRecord | null = null;
    for (const row of table) {
      if (row.effectiveFrom <= from) opening = row;
      else break;
    }
    if (opening) out.push(make(from, opening));
    for (const row of table) {
      if (row.effectiveFrom > from && row.effectiveFrom < spanEnd) out.push(make(row.effectiveFrom, row));
    }
  });
  return orderTermVersions(out);
}

/** Settles the capitalisation anchor of annual and six-monthly terms. */
export function resolveCapitalisationDates(
  versions: readonly TermVersion[],
  loan: Pick<Loan, 'inceptionDate' | 'verifiedBalance'>,
  entity: Pick<Entity, 'financialYearEnd'> | null,
): TermVersion[] {
  return versions.map((v) => {
    if (v.kind !== 'interest-terms') return v;
    const t = v.terms;
    if (t.capitalizationFrequency !== 'annual' && t.capitalizationFrequency !== 'semi-annual') return v;
    let anchor: string | null;
    switch (t.capitalizationBoundary) {
      case 'explicit-date':
        anchor = t.capitalizationFirstDate ?? null;
        break;
      case 'entity-year-end':
        anchor = entity ? yearEndTemplate(entity) : (t.capitalizationFirstDate ?? null);
        break;
      case 'loan-anniversary':
        anchor = loan.inceptionDate ?? null;
        break;
      default:
        anchor = loan.inceptionDate ?? (entity ? yearEndTemplate(entity) : null) ?? t.capitalizationFirstDate ?? loan.verifiedBalance.asAtDate;
    }
    const resolved: InterestTermsVersion = { ...v, terms: { ...t, capitalizationFirstDate: anchor } };
    return resolved;
  });
}

// ---- the segment calendar ---------------------------------------------------

function nextAccrualBoundary(day: string, frequency: InterestTerms['accrualFrequency']): string {
  if (frequency === 'daily') return addDays(day, 1);
  if (frequency === 'monthly') return addMonths(`${day.slice(0, 8)}01`, 1);
  return `${String(yearOf(day) + 1).padStart(4, '0')}-01-01`;
}

function accrualPeriodStart(day: string, frequency: InterestTerms['accrualFrequency']): string {
  if (frequency === 'daily') return day;
  if (frequency === 'monthly') return `${day.slice(0, 8)}01`;
  return `${day.slice(0, 4)}-01-01`;
}

function nextCapitalisation(day: string, frequency: CapitalizationFrequency, anchor: string | null, maturity: string | null): string | null {
  switch (frequency) {
    case 'never':
      return null;
    case 'monthly':
      return addMonths(`${day.slice(0, 8)}01`, 1);
    case 'quarterly': {
      const month = monthOf(day);
      const quarter = Math.floor((month - 1) / 3) * 3 + 1;
      return addMonths(`${day.slice(0, 5)}${String(quarter).padStart(2, '0')}-01`, 3);
    }
    case 'semi-annual': {
      if (anchor === null) return null;
      const a = nextOccurrenceAfter(day, anchor);
      const b = nextOccurrenceAfter(day, addMonths(anchor, 6));
      return a < b ? a : b;
    }
    case 'annual':
      return anchor === null ? null : nextOccurrenceAfter(day, anchor);
    case 'at-maturity':
      return maturity !== null && maturity > day ? maturity : null;
  }
}

export function basisDenominator(basis: AccrualBasis, day: string): number {
  switch (basis) {
    case 'actual/365':
      return 365;
    case 'actual/366':
      return 366;
    case 'actual/360':
      return 360;
    case 'actual/actual':
      return isLeapYear(yearOf(day)) ? 366 : 365;
  }
}

// ---- interest -----------------------------------------------------------------

export interface CapitalStep {
  date: string;
  balanceCents: bigint;
  movements: CapitalMovement[];
}

export type InterestFlag =
  | 'window-end-before-start' | 'interest-terms-missing' | 'no-rate-in-force' | 'rate-missing-amount'
  | 'capitalization-maturity-missing' | 'capitalization-boundary-missing' | 'interest-free-period' | 'negative-balance-interest';
export const interestFlagOrder: readonly InterestFlag[] = [
  'window-end-before-start', 'interest-terms-missing', 'no-rate-in-force', 'rate-missing-amount',
  'capitalization-maturity-missing', 'capitalization-boundary-missing', 'interest-free-period', 'negative-balance-interest',
];

export interface InterestSegment {
  sequence: number;
  periodStart: string;
  periodEnd: string;
  lastAccrualDay: string;
  accrualPeriodStart: string;
  accrualPeriodEnd: string;
  openingBalanceCents: bigint;
  balanceUsedCents: bigint;
  movementsOnStartDate: CapitalMovement[];
  rateScaled: bigint;
  rateVersionId: string | null;
  accrualBasis: AccrualBasis;
  basisDenominator: number;
  dayCount: number;
  interestCents: bigint;
  capitalizedAtEndCents: bigint;
  accruedAtEndCents: bigint;
  closingBalanceCents: bigint;
  flags: InterestFlag[];
}

export interface InterestResult {
  segments: InterestSegment[];
  totalInterestCents: bigint;
  totalCapitalizedCents: bigint;
  closingAccruedCents: bigint;
  closingBalanceCents: bigint;
  bearsInterest: boolean;
  flags: InterestFlag[];
}

export interface InterestRequest {
  capitalSteps: readonly CapitalStep[];
  windowStart: string;
  windowEnd: string;
  termVersions: readonly TermVersion[];
  maturityDate?: string | null;
  openingAccruedCents?: bigint;
  fallbackInterestTerms?: InterestTerms | null;
  capitalizationFrequencyOverride?: CapitalizationFrequency | null;
  resolveMaturityFromTerms?: boolean;
}

function orderedFlags<T extends string>(found: Set<T>, order: readonly T[]): T[] {
  return order.filter((f) => found.has(f));
}

function capitalOn(steps: readonly CapitalStep[], day: string): bigint {
  let lo = 0;
  let hi = steps.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (steps[mid]!.date <= day) lo = mid + 1;
    else hi = mid;
  }
  return lo === 0 ? 0n : steps[lo - 1]!.balanceCents;
}

function firstAfter(sorted: readonly string[], day: string): string | null {
  let lo = 0;
  let hi = sorted.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (sorted[mid]! <= day) lo = mid + 1;
    else hi = mid;
  }
  return lo < sorted.length ? sorted[lo]! : null;
}

export function calculateInterest(request: InterestRequest): InterestResult {
  const { capitalSteps: steps, windowStart, windowEnd } = request;
  let accrued = request.openingAccruedCents ?? 0n;
  let capitalised = 0n;
  let totalInterest = 0n;
  let bearsInterest = false;
  const flags = new Set<InterestFlag>();
  const segments: InterestSegment[] = [];
  const capitalAtEnd = capitalOn(steps, windowEnd);
  if (windowEnd < windowStart) {
    flags.add('window-end-before-start');
    return {
      segments, totalInterestCents: 0n, totalCapitalizedCents: 0n, closingAccruedCents: accrued,
      closingBalanceCents: capitalAtEnd, bearsInterest, flags: orderedFlags(flags, interestFlagOrder),
    };
  }
  const rates = ofKind(request.termVersions, 'interest-rate');
  const termsVersions = ofKind(request.termVersions, 'interest-terms');
  const repayments = ofKind(request.termVersions, 'repayment-terms');
  const breakDates = [...new Set([...steps.map((s) => s.date), ...rates.map((v) => v.effectiveFrom), ...termsVersions.map((v) => v.effectiveFrom)])].sort();
  const repaymentDates = [...new Set(repayments.map((v) => v.effectiveFrom))].sort();
  const movementsOn = new Map(steps.map((s) => [s.date, s.movements]));
  const end = addDays(windowEnd, 1);
  let day = windowStart;
  while (day < end) {
    if (segments.length >= segmentLimit) {
      throw new RangeError(
        `Interest calculation exceeded ${segmentLimit} segments between ${windowStart} and ${windowEnd}. The accrual configuration is producing more periods than a loan can have.`,
      );
    }
    const nextBreak = firstAfter(breakDates, day);
    const rateVersion = inForce(rates, day);
    const terms = inForce(termsVersions, day)?.terms ?? request.fallbackInterestTerms ?? null;
    if (terms === null) {
      if (rateVersion?.rateType === 'none' && accrued === 0n) {
        flags.add('interest-free-period');
        day = nextBreak !== null && nextBreak < end ? nextBreak : end;
        continue;
      }
      flags.add('interest-terms-missing');
      break;
    }
    const frequency = request.capitalizationFrequencyOverride ?? terms.capitalizationFrequency;
    const anchor = terms.capitalizationFirstDate ?? null;
    const maturity = request.resolveMaturityFromTerms
      ? termsMaturity(inForce(repayments, day)?.terms ?? null)
      : (request.maturityDate ?? null);
    if (frequency === 'at-maturity' && maturity === null) flags.add('capitalization-maturity-missing');
    if ((frequency === 'annual' || frequency === 'semi-annual') && anchor === null) flags.add('capitalization-boundary-missing');
    const boundary = nextAccrualBoundary(day, terms.accrualFrequency);
    const capitalisation = nextCapitalisation(day, frequency, anchor, maturity);
    let k = end;
    if (boundary < k) k = boundary;
    if (capitalisation !== null && capitalisation <= windowEnd && capitalisation < k) k = capitalisation;
    if (nextBreak !== null && nextBreak < k) k = nextBreak;
    if (request.resolveMaturityFromTerms && frequency === 'at-maturity') {
      const r = firstAfter(repaymentDates, day);
      if (r !== null && r < k) k = r;
    }
    const rate = rateVersion === null ? null : rateVersion.rateType === 'none' ? 0n : rateVersion.rateScaled;
    const days = daysBetween(day, k);
    const base = capitalOn(steps, day) + capitalised;
    const denominator = basisDenominator(terms.accrualBasis, day);
    const segmentFlags: InterestFlag[] = [];
    let interest = 0n;
    if (rateVersion === null) segmentFlags.push('no-rate-in-force');
    else if (rate === null) segmentFlags.push('rate-missing-amount');
    else if (rate === 0n) segmentFlags.push('interest-free-period');
    else {
      interest = interestForDays(base, rate, days, denominator);
      bearsInterest = true;
      if (base < 0n) segmentFlags.push('negative-balance-interest');
    }
    for (const f of segmentFlags) flags.add(f);
    accrued += interest;
    totalInterest += interest;
    let capitalisedNow = 0n;
    if (capitalisation !== null && capitalisation === k && capitalisation <= windowEnd) {
      capitalisedNow = accrued;
      capitalised += accrued;
      accrued = 0n;
    }
    segments.push({
      sequence: segments.length + 1,
      periodStart: day,
      periodEnd: k,
      lastAccrualDay: addDays(k, -1),
      accrualPeriodStart: accrualPeriodStart(day, terms.accrualFrequency),
      accrualPeriodEnd: boundary,
      openingBalanceCents: base,
      balanceUsedCents: base,
      movementsOnStartDate: movementsOn.get(day) ?? [],
      rateScaled: rate ?? 0n,
      rateVersionId: rateVersion?.id ?? null,
      accrualBasis: terms.accrualBasis,
      basisDenominator: denominator,
      dayCount: days,
      interestCents: interest,
      capitalizedAtEndCents: capitalisedNow,
      accruedAtEndCents: accrued,
      closingBalanceCents: capitalOn(steps, k) + capitalised,
      flags: segmentFlags,
    });
    day = k;
  }
  return {
    segments,
    totalInterestCents: totalInterest,
    totalCapitalizedCents: capitalised,
    closingAccruedCents: accrued,
    closingBalanceCents: capitalAtEnd + capitalised,
    bearsInterest,
    flags: orderedFlags(flags, interestFlagOrder),
  };
}

/** Simple interest on a constant capital from `start` to the day before `end`. */
export function interestBetween(
  start: string,
  end: string,
  capitalCents: bigint,
  termVersions: readonly TermVersion[],
  fallbackInterestTerms: InterestTerms | null = null,
): { interestCents: bigint; flags: InterestFlag[] } {
  if (end <= start) return { interestCents: 0n, flags: [] };
  const result = calculateInterest({
    capitalSteps: [{ date: start, balanceCents: capitalCents, movements: [] }],
    windowStart: start,
    windowEnd: addDays(end, -1),
    termVersions,
    fallbackInterestTerms,
    capitalizationFrequencyOverride: 'never',
  });
  return { interestCents: result.totalInterestCents, flags: result.flags };
}

// ---- projection ---------------------------------------------------------------

export type ProjectionRowKind =
  | 'overdue-capital' | 'instalment' | 'final-instalment' | 'balloon' | 'interest-only' | 'maturity-capital' | 'scheduled-capital';

export type ProjectionFlag =
  | 'interest-terms-missing' | 'no-rate-in-force' | 'maturity-date-missing' | 'instalment-does-not-cover-interest'
  | 'scheduled-repayment-exceeds-balance' | 'balloon-payment-required' | 'schedule-truncated' | 'residual-capital-remaining';
export const projectionFlagOrder: readonly ProjectionFlag[] = [
  'interest-terms-missing', 'no-rate-in-force', 'maturity-date-missing', 'instalment-does-not-cover-interest',
  'scheduled-repayment-exceeds-balance', 'balloon-payment-required', 'schedule-truncated', 'residual-capital-remaining',
];

export interface ProjectionRow {
  sequence: number;
  paymentDate: string;
  kind: ProjectionRowKind;
  openingCapitalCents: bigint;
  interestCents: bigint;
  capitalRepaymentCents: bigint;
  totalPaymentCents: bigint;
  closingCapitalCents: bigint;
  flags: ProjectionFlag[];
}

export interface Projection {
  applicable: boolean;
  reason: string | null;
  termsKind: RepaymentTerms['kind'];
  rows: ProjectionRow[];
  openingCapitalCents: bigint;
  openingDate: string;
  totalCapitalCents: bigint;
  totalInterestCents: bigint;
  totalPaymentCents: bigint;
  projectedClosingCapitalCents: bigint;
  maturityDate: string | null;
  reviewRequired: boolean;
  flags: ProjectionFlag[];
}

export interface ProjectionRequest {
  openingCapitalCents: bigint;
  openingDate: string;
  accrualStartDate?: string | null;
  openingAccruedCents?: bigint | null;
  overdueCapitalCents?: bigint | null;
  terms: RepaymentTerms;
  termVersions: readonly TermVersion[];
  fallbackInterestTerms?: InterestTerms | null;
  maxRows?: number;
  horizonEnd?: string | null;
}

function calendarStep(first: string, frequency: PaymentFrequency, k: number): string {
  switch (frequency) {
    case 'monthly':
      return addMonths(first, k);
    case 'quarterly':
      return addMonths(first, 3 * k);
    case 'semi-annual':
      return addMonths(first, 6 * k);
    case 'annual':
      return addYears(first, k);
  }
}

/** Payment dates from the first date, each computed from it, never from the previous one. */
export function paymentCalendar(
  first: string,
  frequency: PaymentFrequency,
  limit: string | null,
  horizon: string | null,
  openingDate: string,
  maxRows: number,
): { dates: string[]; limitHit: boolean } {
  const endDate = limit !== null && horizon !== null ? (limit < horizon ? limit : horizon) : (limit ?? horizon);
  const dates: string[] = [];
  let skipped = 0;
  for (let k = 0; ; k++) {
    let candidate: string;
    try {
      candidate = calendarStep(first, frequency, k);
    } catch {
      return { dates, limitHit: true };
    }
    if (endDate !== null && candidate > endDate) return { dates, limitHit: false };
    if (candidate <= openingDate) {
      skipped += 1;
      if (skipped > skippedDateLimit) return { dates, limitHit: true };
      continue;
    }
    if (dates.length >= maxRows) return { dates, limitHit: true };
    dates.push(candidate);
  }
}

export function projectRepayments(request: ProjectionRequest): Projection {
  const terms = request.terms;
  const flags = new Set<ProjectionFlag>();
  const rows: ProjectionRow[] = [];
  const maxRows = request.maxRows ?? projectionRowLimit;
  const horizon = request.horizonEnd ?? null;
  const openingDate = request.openingDate;
  const maturityDate =
    terms.kind === 'fixed-maturity' || terms.kind === 'fixed-instalment'
      ? terms.maturityDate
      : terms.kind === 'scheduled-capital' && terms.repayments.length > 0
        ? [...terms.repayments.map((r) => r.date)].sort().at(-1)!
        : null;
  const result = (applicable: boolean, reason: string | null, reviewOverride?: boolean): Projection => {
    const ordered = orderedFlags(flags, projectionFlagOrder);
    let totalCapital = 0n;
    let totalInterest = 0n;
    for (const row of rows) {
      totalCapital += row.capitalRepaymentCents;
      totalInterest += row.interestCents;
    }
    return {
      applicable, reason, termsKind: terms.kind, rows,
      openingCapitalCents: request.openingCapitalCents, openingDate,
      totalCapitalCents: totalCapital, totalInterestCents: totalInterest, totalPaymentCents: totalCapital + totalInterest,
      projectedClosingCapitalCents: capital, maturityDate,
      reviewRequired: reviewOverride ?? ordered.some((f) => f !== 'balloon-payment-required'),
      flags: ordered,
    };
  };
  let capital = request.openingCapitalCents;
  if (terms.kind === 'on-demand') {
    return result(false, 'This loan is repayable on demand, so there is no contractual repayment schedule to project.', false);
  }
  if (terms.kind === 'no-plan') {
    return result(
      false,
      "No repayment terms are recorded for this loan, so Ledvik will not invent a schedule. Capture the agreement's repayment terms to produce one.",
      true,
    );
  }
  let accrualStart = request.accrualStartDate ?? openingDate;
  let carried = request.openingAccruedCents ?? 0n;
  const interestTo = (date: string): { interest: bigint; flags: ProjectionFlag[] } => {
    const between = interestBetween(accrualStart, date, capital, request.termVersions, request.fallbackInterestTerms ?? null);
    const interest = between.interestCents + carried;
    carried = 0n;
    const rowFlags: ProjectionFlag[] = [];
    for (const f of between.flags) if (f === 'interest-terms-missing' || f === 'no-rate-in-force') rowFlags.push(f);
    return { interest, flags: rowFlags };
  };
  const addRow = (paymentDate: string, kind: ProjectionRowKind, interest: bigint, repayment: bigint, rowFlags: ProjectionFlag[], moveAccrual = true) => {
    rows.push({
      sequence: rows.length + 1, paymentDate, kind, openingCapitalCents: capital, interestCents: interest,
      capitalRepaymentCents: repayment, totalPaymentCents: repayment + interest, closingCapitalCents: capital - repayment,
      flags: rowFlags,
    });
    for (const f of rowFlags) flags.add(f);
    capital -= repayment;
    if (moveAccrual) accrualStart = paymentDate;
  };
  const overdue = request.overdueCapitalCents ?? 0n;
  const due = overdue < capital ? overdue : capital;
  if (due > 0n) {
    let interest = 0n;
    if (due === capital) {
      interest = carried;
      carried = 0n;
    }
    addRow(openingDate, 'overdue-capital', interest, due, [], false);
  }
  if (terms.kind === 'fixed-instalment') {
    if (terms.maturityDate === null) flags.add('maturity-date-missing');
    const owing = () => capital > 0n || (capital === 0n && carried > 0n);
    const limit = terms.maturityDate === null ? null : addDays(terms.maturityDate, -1);
    const calendar = paymentCalendar(terms.firstPaymentDate, terms.frequency, limit, horizon, openingDate, Math.max(0, maxRows - rows.length));
    for (const date of calendar.dates) {
      if (!owing()) break;
      const { interest, flags: rowFlags } = interestTo(date);
      if (terms.instalmentComposition === 'capital-only') {
        const repay = terms.instalmentCents < capital ? terms.instalmentCents : capital;
        addRow(date, repay >= capital ? 'final-instalment' : 'instalment', interest, repay, rowFlags);
      } else if (interest + capital <= terms.instalmentCents) {
        addRow(date, 'final-instalment', interest, capital, rowFlags);
      } else {
        const repay = terms.instalmentCents - interest;
        addRow(date, 'instalment', interest, repay, repay <= 0n ? [...rowFlags, 'instalment-does-not-cover-interest'] : rowFlags);
      }
    }
    if (calendar.limitHit && owing()) flags.add('schedule-truncated');
    if (owing()) {
      const m = terms.maturityDate;
      if (m !== null) {
        if (horizon === null || m <= horizon) {
          if (m >= accrualStart && m > openingDate) {
            const { interest, flags: rowFlags } = interestTo(m);
            addRow(m, 'balloon', interest, capital, [...rowFlags, 'balloon-payment-required']);
          } else {
            flags.add('residual-capital-remaining');
          }
        } else {
          flags.add('schedule-truncated');
        }
      } else {
        flags.add('residual-capital-remaining');
      }
    }
    return result(true, null);
  }
  if (terms.kind === 'fixed-maturity') {
    if (rows.length > 0 && capital <= 0n && carried === 0n) return result(true, null);
    if (terms.interestPaymentFrequency !== null && terms.firstInterestPaymentDate !== null) {
      const calendar = paymentCalendar(
        terms.firstInterestPaymentDate, terms.interestPaymentFrequency, addDays(terms.maturityDate, -1), horizon, openingDate,
        Math.max(0, maxRows - rows.length),
      );
      for (const date of calendar.dates) {
        const { interest, flags: rowFlags } = interestTo(date);
        addRow(date, 'interest-only', interest, 0n, rowFlags);
      }
      if (calendar.limitHit) flags.add('schedule-truncated');
    }
    if (horizon === null || terms.maturityDate <= horizon) {
      if (terms.maturityDate > openingDate) {
        const { interest, flags: rowFlags } = interestTo(terms.maturityDate);
        addRow(terms.maturityDate, 'maturity-capital', interest, capital, rowFlags);
      } else {
        const interest = carried;
        carried = 0n;
        addRow(terms.maturityDate, 'maturity-capital', interest, capital, []);
      }
    } else {
      flags.add('schedule-truncated');
    }
    if (capital > 0n) flags.add('residual-capital-remaining');
    return result(true, null);
  }
  // scheduled capital
  if (rows.length > 0 && capital <= 0n && carried === 0n) return result(true, null);
  let truncated = false;
  const listed = [...terms.repayments].sort((a, b) => compareText(a.date, b.date));
  for (const repayment of listed) {
    if (repayment.date <= openingDate) continue;
    if (horizon !== null && repayment.date > horizon) {
      truncated = true;
      continue;
    }
    if (rows.length >= maxRows) {
      truncated = true;
      break;
    }
    const { interest, flags: rowFlags } = interestTo(repayment.date);
    const repay = repayment.capitalCents < capital ? repayment.capitalCents : capital;
    addRow(repayment.date, 'scheduled-capital', interest, repay,
      repayment.capitalCents > capital ? [...rowFlags, 'scheduled-repayment-exceeds-balance'] : rowFlags);
    if (capital <= 0n) break;
  }
  if (truncated) flags.add('schedule-truncated');
  if (capital > 0n) flags.add('residual-capital-remaining');
  return result(true, null);
}

// ---- descriptions -------------------------------------------------------------

export function capitalisationLabel(frequency: CapitalizationFrequency, anchor: string | null): string {
  switch (frequency) {
    case 'never':
      return 'Not capitalised \u2014 interest stays accrued';
    case 'monthly':
      return 'Monthly, on the first day of each month';
    case 'quarterly':
      return 'Quarterly, on 1 January, 1 April, 1 July and 1 October';
    case 'at-maturity':
      return 'At maturity';
    case 'semi-annual':
      return anchor === null ? 'Every six months \u2014 capitalisation date not recorded' : `Every six months, from ${formatDayMonth(anchor)}`;
    case 'annual':
      return anchor === null ? 'Annually \u2014 capitalisation date not recorded' : `Annually on ${formatDayMonth(anchor)}`;
  }
}

export function capitalisationBoundaryLabel(
  boundary: CapitalizationBoundary,
  inceptionDate: string | null,
  entity: Pick<Entity, 'financialYearEnd'> | null,
): string {
  switch (boundary) {
    case 'loan-anniversary': {
      const valid = inceptionDate !== null && labelDate(inceptionDate) !== inceptionDate;
      return valid ? `On the loan anniversary (${formatDayMonth(inceptionDate!)})` : 'On the loan anniversary (the inception date)';
    }
    case 'entity-year-end':
      return entity ? `On the financial year-end (${formatYearEndDay(entity.financialYearEnd)})` : "On the entity's financial year-end";
    case 'explicit-date':
      return 'On a date the agreement names';
  }
}

const accrualWord = { daily: 'daily', monthly: 'monthly', annual: 'annually' } as const;

function capitalisedWords(terms: InterestTerms): string {
  const anchor = terms.capitalizationFirstDate ?? null;
  switch (terms.capitalizationFrequency) {
    case 'never':
      return 'not capitalised';
    case 'monthly':
      return 'capitalised monthly';
    case 'quarterly':
      return 'capitalised quarterly';
    case 'semi-annual':
      return anchor === null ? 'capitalised every six months' : `capitalised every six months from ${formatDayMonth(anchor)}`;
    case 'annual':
      return anchor === null ? 'capitalised annually' : `capitalised annually on ${formatDayMonth(anchor)}`;
    case 'at-maturity':
      return 'capitalised at maturity';
  }
}

export function interestBasisLine(terms: InterestTerms): string {
  return `Accrues ${accrualWord[terms.accrualFrequency]} on ${terms.accrualBasis}; ${capitalisedWords(terms)}`;
}

export function interestBasisSentence(terms: InterestTerms): string {
  const words = capitalisedWords(terms);
  const tail = words === 'not capitalised' ? 'is not capitalised' : `is ${words}`;
  return `interest accrues ${accrualWord[terms.accrualFrequency]} on an ${terms.accrualBasis} basis and ${tail}`;
}

export function primeLabel(marginScaled: bigint | null): string {
  const margin = marginScaled ?? 0n;
  if (margin === 0n) return 'Prime';
  return margin > 0n ? `Prime plus ${formatRatePercent(margin)}%` : `Prime less ${formatRatePercent(-margin)}%`;
}

/** The label of the rate in force on a date, resolved against the tables. */
export function rateInForceLabel(
  version: InterestRateVersion | null,
  date: string,
  prime: readonly RateRecord[],
  official: readonly RateRecord[],
): string {
  if (version === null) return 'Needs review';
  const row = (table: readonly RateRecord[]) => {
    let found: RateRecord | null = null;
    for (const r of orderTable(table)) {
      if (r.effectiveFrom <= date) found = r;
      else break;
    }
    return found;
  };
  switch (version.rateType) {
    case 'none':
      return 'Interest-free';
    case 'prime-linked': {
      const p = row(prime);
      if (p === null) return `${primeLabel(version.marginScaled)} \u2014 no prime rate recorded`;
      const charged = p.rateScaled + (version.marginScaled ?? 0n);
      return `${primeLabel(version.marginScaled)} (${formatRatePercent(charged < 0n ? 0n : charged)}% p.a.)`;
    }
    case 'official-rate-linked': {
      const o = row(official);
      return o === null ? 'SARS official rate \u2014 no official rate recorded' : `SARS official rate (${formatRatePercent(o.rateScaled)}% p.a.)`;
    }
    case 'fixed':
      return version.rateScaled === null ? 'Rate needs review' : `${formatRatePercent(version.rateScaled)}% p.a.`;
  }
}

const flagSentences: Record<InterestFlag, string> = {
  'window-end-before-start': 'The period closes before it opens, so no interest was calculated.',
  'no-rate-in-force': 'No interest rate has taken effect for part of this period, so Ledvik calculated no interest for it. Record the rate and its effective date.',
  'rate-missing-amount': 'A rate version is marked as bearing interest but carries no rate. Correct it under Terms.',
  'interest-free-period': 'The loan is explicitly interest-free for part or all of this period, so no interest accrues.',
  'interest-terms-missing': 'The accrual basis and capitalisation have not been recorded, so Ledvik will not invent one. Set them under Terms.',
  'capitalization-maturity-missing': 'Interest is set to capitalise at maturity, but no maturity date is recorded. Add it under repayment terms.',
  'capitalization-boundary-missing': 'Annual or six-monthly capitalisation needs the contract date \u2014 the loan anniversary, the financial year-end, or a named date. Set it under Terms. Ledvik will not assume 1 January.',
  'negative-balance-interest': 'Interest was calculated on a balance in the opposite direction to the loan. Check the movements before relying on this.',
};

export function interestFlagSentence(flag: InterestFlag): string {
  return flagSentences[flag];
}

export function roundingNote(frequency: InterestTerms['accrualFrequency'], segmentCount: number): string | null {
  if (frequency !== 'daily' || segmentCount < 2) return null;
  return `Interest is rounded to the cent once per segment, and this period has ${segmentCount} of them. A single calculation over the whole period will differ by a few cents; the rows below are the ones that were computed, and they foot.`;
}

// ---- working-paper views ------------------------------------------------------

export function segmentWorkingRow(segment: InterestSegment, rateText: string) {
  return {
    sequence: segment.sequence,
    periodStart: segment.periodStart,
    periodEnd: segment.lastAccrualDay,
    openingBalanceCents: segment.openingBalanceCents,
    movementDescription: segment.movementsOnStartDate.map((m) => m.description ?? m.sourceReference ?? m.id).join('; '),
    balanceUsedCents: segment.balanceUsedCents,
    ratePercent: rateText,
    dayCount: segment.dayCount,
    basis: segment.accrualBasis,
    interestCents: segment.interestCents,
    capitalizedCents: segment.capitalizedAtEndCents,
    closingBalanceCents: segment.closingBalanceCents,
  };
}

export interface SegmentRateSource {
  source: 'missing' | 'none' | 'prime' | 'official' | 'fixed';
  label: string;
  tableRatePercent: string | null;
  marginPercent: string | null;
  chargedPercent: string;
  capitalizationDate: string | null;
  capitalizationLabel: string | null;
}

/** Where a segment's rate came from, read from the loan's own (unexpanded) versions. */
export function segmentRateSource(
  segment: InterestSegment,
  versions: readonly TermVersion[],
  prime: readonly RateRecord[],
  official: readonly RateRecord[],
): SegmentRateSource {
  const version = rateVersionInForce(versions, segment.periodStart);
  const capitalizationDate = segment.capitalizedAtEndCents !== 0n ? segment.lastAccrualDay : null;
  const base = {
    chargedPercent: formatRatePercent(segment.rateScaled),
    capitalizationDate,
    capitalizationLabel: capitalizationDate === null ? null : formatDateLong(capitalizationDate),
    tableRatePercent: null,
    marginPercent: null,
  };
  const tableRate = (table: readonly RateRecord[]) => {
    let found: RateRecord | null = null;
    for (const r of orderTable(table)) if (r.effectiveFrom <= segment.periodStart) found = r;
    return found === null ? null : formatRatePercent(found.rateScaled);
  };
  if (version === null) return { ...base, source: 'missing', label: 'No rate in force' };
  switch (version.rateType) {
    case 'none':
      return { ...base, source: 'none', label: 'Interest-free' };
    case 'prime-linked':
      return {
        ...base, source: 'prime', label: rateInForceLabel(version, segment.periodStart, prime, official),
        tableRatePercent: tableRate(prime), marginPercent: formatRatePercent(version.marginScaled ?? 0n),
      };
    case 'official-rate-linked':
      return { ...base, source: 'official', label: 'SARS official rate', tableRatePercent: tableRate(official) };
    case 'fixed':
      return { ...base, source: 'fixed', label: 'Contractual fixed rate' };
  }
}

export interface MonthlyInterestGroup {
  key: string;
  label: string;
  coveredStart: string;
  coveredEnd: string;
  openingBalanceCents: bigint;
  closingBalanceCents: bigint;
  dayCount: number;
  interestCents: bigint;
  capitalizedCents: bigint;
  rates: bigint[];
  bases: AccrualBasis[];
  segments: InterestSegment[];
}

export function monthlyInterestSummary(segments: readonly InterestSegment[]): MonthlyInterestGroup[] {
  const groups: MonthlyInterestGroup[] = [];
  for (const s of segments) {
    const key = s.periodStart.slice(0, 7);
    let group = groups.at(-1);
    if (!group || group.key !== key) {
      group = {
        key, label: `${monthNames[monthOf(s.periodStart) - 1]} ${yearOf(s.periodStart)}`,
        coveredStart: s.periodStart, coveredEnd: s.lastAccrualDay,
        openingBalanceCents: s.openingBalanceCents, closingBalanceCents: s.closingBalanceCents,
        dayCount: 0, interestCents: 0n, capitalizedCents: 0n, rates: [], bases: [], segments: [],
      };
      groups.push(group);
    }
    group.coveredEnd = s.lastAccrualDay;
    group.closingBalanceCents = s.closingBalanceCents;
    group.dayCount += s.dayCount;
    group.interestCents += s.interestCents;
    group.capitalizedCents += s.capitalizedAtEndCents;
    if (!group.rates.includes(s.rateScaled)) group.rates.push(s.rateScaled);
    if (!group.bases.includes(s.accrualBasis)) group.bases.push(s.accrualBasis);
    group.segments.push(s);
  }
  return groups;
}

export interface RateSourcePeriod {
  from: string;
  to: string;
  dayCount: number;
  sourceLabel: string;
  tableRatePercent: string | null;
  marginPercent: string | null;
  chargedPercent: string;
  interestCents: bigint;
}

export function mergeRateSourcePeriods(
  segments: readonly InterestSegment[],
  sourceOf: (segment: InterestSegment) => SegmentRateSource,
): RateSourcePeriod[] {
  const periods: RateSourcePeriod[] = [];
  for (const s of segments) {
    const source = sourceOf(s);
    const last = periods.at(-1);
    if (
      last && last.sourceLabel === source.label && last.tableRatePercent === source.tableRatePercent &&
      last.marginPercent === source.marginPercent && last.chargedPercent === source.chargedPercent &&
      addDays(last.to, 1) === s.periodStart
    ) {
      last.to = s.lastAccrualDay;
      last.dayCount += s.dayCount;
      last.interestCents += s.interestCents;
      continue;
    }
    periods.push({
      from: s.periodStart, to: s.lastAccrualDay, dayCount: s.dayCount, sourceLabel: source.label,
      tableRatePercent: source.tableRatePercent, marginPercent: source.marginPercent,
      chargedPercent: source.chargedPercent, interestCents: s.interestCents,
    });
  }
  return periods;
}

