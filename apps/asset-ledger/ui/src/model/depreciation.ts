// Book depreciation: how much has accumulated on an asset by a financial
// year end or by a date. Straight line monthly or daily, opening balances
// taken on from an earlier register, paused assets, assets fully
// depreciated at take-on, a chain of prospective changes in estimate, and
// diminishing balance that never charges less than straight line over the
// remaining life (the planned straight-line tail).

import { assetClassDepreciates, leaseholdClass, wipClass } from './assetClasses';
import {
  depreciationStartDate,
  isOnRegisterBy,
  isRecognisedByYearEnd,
  type Asset,
  type BookMethod,
  type StoredEstimateChange,
} from './asset';
import { addDays, addMonths, dayNumber, dayOf, daysInMonth, nextIso, type Day } from './calendar';
import {
  dayAfterYearEnd,
  daysInFinancialYear,
  financialYearEndDate,
  financialYearEndIso,
  financialYearOfDay,
  financialYearOfMonth,
  firstYearAfterMonth,
} from './fiscalYears';
import { capAt, cents, isFiniteNumber } from './money';
import { defaultBookOptions, type BookPolicy, type RegisterSettings } from './register';
import { latestWipTransferRecord } from './wip';

export interface EstimateChange {
  date: string;
  carryingAmount: number;
  residualValue: number;
  usefulLifeRemaining: number;
  method?: BookMethod;
  diminishingBalanceRate?: number;
  convention?: string;
  previous?: EstimateChange;
}

export interface DepreciationOptions {
  method?: BookMethod;
  rate?: number;
  /** "Monthly" (the default) or "Daily". */
  convention?: string;
  fyEndMonth?: number;
  takeOnDate?: string;
  takeOnAccDepreciation?: number;
  remainingUsefulLifeConfirmedAtTakeOn?: boolean;
  depreciationPaused?: boolean;
  depreciationCompleteAtTakeOn?: boolean;
  estimateChange?: EstimateChange;
}

/** The register's book options with the interval and end month the figures are computed for. */
export interface DepreciationPolicy extends BookPolicy {
  convention?: string;
  fyEndMonth?: number;
}

export interface ScheduleRow {
  fyEndYear: number;
  dep: number;
  bookValue: number;
}

export const noRemainingLifeWarning =
  'No remaining useful life is available at take-on. Confirm the remaining life before calculating diminishing-balance depreciation.';
export const missingRateWarning =
  'Diminishing balance requires an explicit annual rate greater than 0% and no more than 100%. No depreciation has been calculated.';
export const scheduleLimitWarning = 'Useful life exceeds the supported 10,000 financial-year schedule. Review the useful life.';

const lifeEpsilon = 0.0000000001;
const scheduleLimit = 10000;
const accrualYearLimit = 500;

const filled = (v: unknown): v is string => typeof v === 'string' && v !== '';
const isMethod = (v: unknown): v is BookMethod => v === 'StraightLine' || v === 'DiminishingBalance';
const clamp = (x: number, low: number, high: number) => Math.min(Math.max(x, low), high);

// ---- Inputs from the asset and the register

export function registerDepreciationPolicy(settings: Partial<RegisterSettings>): BookPolicy {
  return defaultBookOptions(settings) ?? {};
}

/** The asset's own method and rate first, the register policy's otherwise. */
export function bookOptions(asset: Asset, policy: BookPolicy): BookPolicy {
  const options: BookPolicy = {};
  const method = isMethod(asset.depreciationMethod) ? asset.depreciationMethod : policy.method;
  if (method) options.method = method;
  const rate = isFiniteNumber(asset.diminishingBalanceRate) ? asset.diminishingBalanceRate : policy.rate;
  if (rate !== undefined) options.rate = rate;
  return options;
}

/** The class that sets the depreciation basis: the class the asset was first depreciated in. */
function governingClass(asset: Asset): string {
  const transfer = latestWipTransferRecord(asset);
  let governing: unknown;
  for (const entry of asset.changeHistory ?? []) {
    if (transfer && entry.newValue === transfer) governing = transfer.DestinationClass;
    else if (entry.field === 'assetClass' && filled(entry.oldValue) && entry.oldValue.trim() !== '') {
      if (entry.oldValue === wipClass) governing = entry.newValue;
      else if (governing === undefined) governing = entry.oldValue;
    }
  }
  return typeof governing === 'string' && governing.trim() !== '' ? governing : asset.assetClass;
}

const positive = (v: unknown): v is number => isFiniteNumber(v) && v > 0;

/** The life the asset depreciates over; a leasehold improvement's is capped by its lease term. */
export function depreciableLife(asset: Asset): number | null {
  if (governingClass(asset) === leaseholdClass) {
    const lives = [asset.usefulLife, asset.leaseTermYears].filter(positive);
    return lives.length ? Math.min(...lives) : null;
  }
  return positive(asset.usefulLife) ? asset.usefulLife : null;
}

function estimateFrom(stored: StoredEstimateChange | undefined): EstimateChange | undefined {
  if (!stored || !filled(stored.date)) return undefined;
  return {
    date: stored.date,
    carryingAmount: stored.carryingAmount ?? 0,
    residualValue: stored.residualValue ?? 0,
    usefulLifeRemaining: stored.usefulLifeRemaining ?? 1,
    ...(isMethod(stored.method) ? { method: stored.method } : {}),
    ...(stored.diminishingBalanceRate !== undefined ? { diminishingBalanceRate: stored.diminishingBalanceRate } : {}),
    ...(stored.convention !== undefined ? { convention: stored.convention } : {}),
    ...(stored.previous ? { previous: estimateFrom(stored.previous) } : {}),
  };
}

/** The asset's latest change in estimate with the chain before it; none without an effective date. */
export function estimateChangeRecord(asset: Asset): EstimateChange | undefined {
  return estimateFrom({
    date: asset.estimateChangeDate,
    carryingAmount: asset.estimateChangeCarryingAmount,
    residualValue: asset.estimateChangeResidualValue,
    usefulLifeRemaining: asset.estimateChangeUsefulLifeRemaining,
    method: asset.estimateChangeMethod,
    diminishingBalanceRate: asset.estimateChangeDiminishingBalanceRate,
    convention: asset.estimateChangeConvention,
    previous: asset.estimateChangePrevious,
  });
}

export interface AssetComputation {
  start: string;
  cost: number;
  residual: number;
  life: number | null;
  options: DepreciationOptions;
}

/** What the engine reads of an asset under the register's policy. */
export function assetComputation(asset: Asset, policy: DepreciationPolicy): AssetComputation {
  const book = bookOptions(asset, policy);
  const options: DepreciationOptions = {
    ...book,
    convention: policy.convention ?? 'Monthly',
    fyEndMonth: policy.fyEndMonth ?? 2,
    remainingUsefulLifeConfirmedAtTakeOn: asset.remainingUsefulLifeConfirmedAtTakeOn === true,
    depreciationPaused: asset.depreciationPaused === true,
    depreciationCompleteAtTakeOn: asset.depreciationCompleteAtTakeOn === true,
  };
  if (filled(asset.takeOnDate)) options.takeOnDate = asset.takeOnDate;
  if (isFiniteNumber(asset.takeOnAccDepreciation)) options.takeOnAccDepreciation = asset.takeOnAccDepreciation;
  const change = estimateChangeRecord(asset);
  if (change) options.estimateChange = change;
  return {
    start: depreciationStartDate(asset),
    cost: asset.cost ?? 0,
    residual: asset.residualValue ?? 0,
    life: depreciableLife(asset),
    options,
  };
}

// ---- Elapsed time
// Worked on days rather than texts, so that a long schedule may run past
// year 9999 before its row limit stops it.

const monthOf = (d: Day) => d.year * 12 + d.month;

/** The part of a month from a day to the month's end. */
function monthFraction(d: Day): number {
  const days = daysInMonth(d.year, d.month);
  return (days - d.day + 1) / days;
}

/** Each financial year's share of the span [from, to]: its days in the span over the year's length. */
function yearFractions(from: Day, to: Day, fyEndMonth: number, each: (fraction: number) => void, yearLimit = Infinity) {
  let point = from;
  const last = dayNumber(to);
  let fy = financialYearOfDay(from, fyEndMonth);
  for (let walked = 0; dayNumber(point) <= last && walked < yearLimit; walked++, fy++) {
    const yearEnd = financialYearEndDate(fy, fyEndMonth);
    const until = Math.min(last, dayNumber(yearEnd));
    each((until - dayNumber(point) + 1) / daysInFinancialYear(fy, fyEndMonth));
    point = dayAfterYearEnd(fy, fyEndMonth);
  }
}

function yearsBetweenDays(from: Day, to: Day, convention: string | undefined, fyEndMonth: number): number {
  if (dayNumber(to) < dayNumber(from)) return 0;
  if (convention === 'Daily') {
    let years = 0;
    yearFractions(from, to, fyEndMonth, (f) => (years += f));
    return years;
  }
  return (monthOf(to) - monthOf(from) + monthFraction(from)) / 12;
}

/** Elapsed years from one date to another: monthly counts the last month in full, daily counts days per financial year. */
export function yearsBetween(from: string, to: string, convention: string | undefined, fyEndMonth: number): number {
  const a = dayOf(from);
  const b = dayOf(to);
  return a && b ? yearsBetweenDays(a, b, convention, fyEndMonth) : 0;
}

/** The annual charge accrued over [from, to] by days of each financial year, limited to a cap. */
function dailyAccrual(from: string, to: string, annual: number, cap: number, fyEndMonth: number): number {
  let total = 0;
  yearFractions(dayOf(from)!, dayOf(to)!, fyEndMonth, (f) => (total += annual * f), accrualYearLimit);
  return Math.min(total, cap);
}

const monthIndex = (iso: string) => Number(iso.slice(0, 4)) * 12 + Number(iso.slice(5, 7));
const monthFractionOf = (iso: string) => monthFraction(dayOf(iso)!);

// ---- Straight line

type AsAt = { kind: 'yearEnd'; fy: number; iso: string } | { kind: 'date'; iso: string };

interface Inputs {
  start: string;
  cost: number;
  residual: number;
  life: number | null;
  fyEndMonth: number;
  options: DepreciationOptions;
}

const hasTakeOn = (o: DepreciationOptions) => filled(o.takeOnDate) && isFiniteNumber(o.takeOnAccDepreciation);
const fullyDepreciatedAtTakeOn = (o: DepreciationOptions) => o.depreciationCompleteAtTakeOn === true && hasTakeOn(o);

/** Monthly charge on opening balances struck at the take-on date. */
function monthlyWithTakeOn(
  cost: number,
  residual: number,
  life: number,
  takeOnDate: string,
  takeOnAcc: number,
  fyEndMonth: number,
  asAt: AsAt,
): number {
  if (asAt.iso < takeOnDate) return 0;
  const depreciable = cost - residual;
  const annual = depreciable / life;
  const opening = Math.min(takeOnAcc, depreciable);
  const takeOnMonth = monthIndex(takeOnDate);
  if (asAt.kind === 'date') {
    return capAt(opening + (annual * Math.max(0, monthIndex(asAt.iso) - takeOnMonth)) / 12, depreciable);
  }
  const first = firstYearAfterMonth(Number(takeOnDate.slice(0, 4)), Number(takeOnDate.slice(5, 7)), fyEndMonth);
  if (asAt.fy < first) return cents(opening);
  const months = Math.max(0, first * 12 + fyEndMonth - takeOnMonth);
  return capAt(opening + (annual * months) / 12 + annual * (asAt.fy - first), depreciable);
}

/** Daily charge on opening balances struck at the take-on date. */
function dailyWithTakeOn(
  cost: number,
  residual: number,
  life: number,
  takeOnDate: string,
  takeOnAcc: number,
  fyEndMonth: number,
  asAt: AsAt,
): number {
  if (asAt.iso < takeOnDate) return 0;
  const depreciable = cost - residual;
  const opening = Math.min(takeOnAcc, depreciable);
  if (asAt.kind === 'yearEnd' && asAt.iso === takeOnDate) return opening;
  const accrued = dailyAccrual(nextIso(takeOnDate), asAt.iso, depreciable / life, depreciable - opening, fyEndMonth);
  return capAt(opening + accrued, depreciable);
}

function straightLineUnclamped(x: Inputs, asAt: AsAt): number {
  const o = x.options;
  const depreciable = x.cost - x.residual;
  const takeOn = hasTakeOn(o);
  if (fullyDepreciatedAtTakeOn(o)) return asAt.iso < o.takeOnDate! ? 0 : o.takeOnAccDepreciation!;
  if (o.depreciationPaused && takeOn) return asAt.iso < o.takeOnDate! ? 0 : clamp(o.takeOnAccDepreciation!, 0, depreciable);
  const change = o.estimateChange;
  if (change && change.date <= asAt.iso) {
    const rule = o.convention === 'Daily' ? dailyWithTakeOn : monthlyWithTakeOn;
    const since = rule(change.carryingAmount, change.residualValue, change.usefulLifeRemaining, change.date, 0, x.fyEndMonth, asAt);
    return capAt(x.cost - change.carryingAmount + since, x.cost - change.residualValue);
  }
  const life = x.life;
  if (life === null || !Number.isFinite(life) || life <= 0) {
    if (!takeOn) return 0;
    return asAt.iso < o.takeOnDate! ? 0 : clamp(o.takeOnAccDepreciation!, 0, depreciable);
  }
  if (o.convention === 'Daily') {
    if (takeOn) return dailyWithTakeOn(x.cost, x.residual, life, o.takeOnDate!, o.takeOnAccDepreciation!, x.fyEndMonth, asAt);
    if (!filled(x.start) || asAt.iso < x.start) return 0;
    return capAt(dailyAccrual(x.start, asAt.iso, depreciable / life, depreciable, x.fyEndMonth), depreciable);
  }
  if (takeOn) return monthlyWithTakeOn(x.cost, x.residual, life, o.takeOnDate!, o.takeOnAccDepreciation!, x.fyEndMonth, asAt);
  if (!filled(x.start)) return 0;
  const annual = depreciable / life;
  const startMonth = monthIndex(x.start);
  if (asAt.kind === 'date') {
    if (asAt.iso < x.start) return 0;
    return capAt((annual * Math.max(0, monthIndex(asAt.iso) - startMonth + monthFractionOf(x.start))) / 12, depreciable);
  }
  const first = financialYearOfMonth(Number(x.start.slice(0, 4)), Number(x.start.slice(5, 7)), x.fyEndMonth);
  if (asAt.fy < first) return 0;
  const months = first * 12 + x.fyEndMonth - startMonth + monthFractionOf(x.start);
  return capAt((annual * months) / 12 + annual * (asAt.fy - first), depreciable);
}

function straightLine(x: Inputs, asAt: AsAt): number {
  const figure = straightLineUnclamped(x, asAt);
  if (!Number.isFinite(figure) || figure < 0) return 0;
  if (fullyDepreciatedAtTakeOn(x.options)) return cents(figure);
  const cap = Math.max(0, x.cost - x.residual);
  return figure >= cap ? cap : cents(figure);
}

// ---- Diminishing balance

export interface DiminishingBalanceResult {
  schedule: ScheduleRow[];
  accum: number;
  warning: string | null;
}

/** The year-by-year diminishing-balance schedule with its straight-line tail, up to an as-at date when given. */
export function diminishingBalanceSchedule(
  start: string,
  cost: number,
  residual: number,
  life: number | null,
  fyEndMonth: number,
  options: DepreciationOptions,
  asAt?: string,
): DiminishingBalanceResult {
  const takeOn = hasTakeOn(options);
  const takeOnAcc = options.takeOnAccDepreciation ?? 0;
  const anchor = takeOn ? options.takeOnDate! : start;
  const schedule: ScheduleRow[] = [];
  const done = (accum: number, warning: string | null = null) => ({ schedule, accum, warning });
  if (asAt !== undefined && asAt < anchor) return done(0);
  const depreciable = cents(Math.max(cost - residual, 0));
  let accum = takeOn ? cents(clamp(takeOnAcc, 0, depreciable)) : 0;
  if (options.depreciationCompleteAtTakeOn && takeOn) return done(Math.max(takeOnAcc, 0));
  if (options.depreciationPaused || !positive(life) || accum >= depreciable) return done(accum);
  const convention = options.convention;
  let remaining = life;
  const freshTakeOn = takeOnAcc === 0 && start === options.takeOnDate;
  if (takeOn && !options.remainingUsefulLifeConfirmedAtTakeOn && !freshTakeOn) {
    if (!filled(start)) return done(accum, noRemainingLifeWarning);
    remaining -= yearsBetween(start, options.takeOnDate!, convention, fyEndMonth);
  }
  if (remaining <= lifeEpsilon) return done(accum, noRemainingLifeWarning);
  const diminishing = options.method === 'DiminishingBalance';
  const rate = options.rate;
  if (diminishing && remaining > 1 && !(isFiniteNumber(rate) && rate > 0 && rate <= 100)) return done(accum, missingRateWarning);
  let period = dayOf(anchor);
  if (!period) return done(accum);
  if (takeOn) period = convention === 'Daily' ? addDays(period, 1) : addMonths({ ...period, day: 1 }, 1);
  const until = asAt === undefined ? undefined : dayOf(asAt);
  const straight = (depreciable - accum) / remaining;
  const shortLife = remaining <= 1;
  while (remaining > lifeEpsilon && accum < depreciable && (until == null || dayNumber(period) <= dayNumber(until))) {
    const fy = financialYearOfDay(period, fyEndMonth);
    const yearEnd = financialYearEndDate(fy, fyEndMonth);
    const periodEnd = until != null && dayNumber(until) < dayNumber(yearEnd) ? until : yearEnd;
    const fraction = Math.min(remaining, yearsBetweenDays(period, periodEnd, convention, fyEndMonth));
    const left = cents(depreciable - accum);
    const annual = diminishing && !shortLife ? Math.max(((cost - accum) * rate!) / 100, left / remaining) : straight;
    const charge = fraction >= remaining - lifeEpsilon ? left : Math.min(left, cents(annual * fraction));
    accum = cents(accum + charge);
    schedule.push({ fyEndYear: fy, dep: charge, bookValue: cents(cost - accum) });
    remaining = Math.max(0, remaining - fraction);
    period = dayAfterYearEnd(fy, fyEndMonth);
    if (schedule.length >= scheduleLimit) return done(accum, scheduleLimitWarning);
  }
  return done(accum);
}

function applicableChange(change: EstimateChange | undefined, asAt: string): EstimateChange | undefined {
  let c = change;
  while (c && c.date > asAt) c = c.previous;
  return c;
}

function methodAware(x: Inputs, asAt: AsAt): number {
  const o = x.options;
  const own = () => diminishingBalanceSchedule(x.start, x.cost, x.residual, x.life, x.fyEndMonth, o, asAt.iso).accum;
  if (o.depreciationCompleteAtTakeOn || o.depreciationPaused) return own();
  const change = applicableChange(o.estimateChange, asAt.iso);
  if (change && !change.method) {
    return straightLine({ ...x, options: { ...o, method: 'StraightLine', estimateChange: change } }, asAt);
  }
  if (change) {
    const since = diminishingBalanceSchedule(
      change.date,
      change.carryingAmount,
      change.residualValue,
      change.usefulLifeRemaining,
      x.fyEndMonth,
      {
        takeOnDate: change.date,
        takeOnAccDepreciation: 0,
        remainingUsefulLifeConfirmedAtTakeOn: true,
        method: change.method,
        ...(change.diminishingBalanceRate !== undefined ? { rate: change.diminishingBalanceRate } : {}),
        convention: change.convention ?? o.convention,
      },
      asAt.iso,
    );
    return cents(x.cost - change.carryingAmount + since.accum);
  }
  if (o.method === 'DiminishingBalance') return own();
  const { estimateChange: _ignored, ...withoutChange } = o;
  return straightLine({ ...x, options: withoutChange }, asAt);
}

function accumulated(x: Inputs, asAt: AsAt): number {
  if (x.options.method === 'DiminishingBalance' || x.options.estimateChange?.method) return methodAware(x, asAt);
  return straightLine(x, asAt);
}

export function accumulatedDepreciationAtYearEnd(
  start: string,
  cost: number,
  residual: number,
  life: number | null,
  fyEndMonth: number,
  fy: number,
  options: DepreciationOptions,
): number {
  return accumulated({ start, cost, residual, life, fyEndMonth, options }, { kind: 'yearEnd', fy, iso: financialYearEndIso(fy, fyEndMonth) });
}

export function accumulatedDepreciationAt(
  start: string,
  cost: number,
  residual: number,
  life: number | null,
  isoDate: string,
  options: DepreciationOptions,
): number {
  return accumulated({ start, cost, residual, life, fyEndMonth: options.fyEndMonth ?? 2, options }, { kind: 'date', iso: isoDate });
}

// ---- Carrying amounts

export function assetAccumulatedDepreciationAtYearEnd(asset: Asset, fyEndMonth: number, fy: number, policy: DepreciationPolicy): number {
  const c = assetComputation(asset, { ...policy, fyEndMonth });
  return accumulatedDepreciationAtYearEnd(c.start, c.cost, c.residual, c.life, fyEndMonth, fy, c.options);
}

export function assetAccumulatedDepreciationAt(asset: Asset, isoDate: string, policy: DepreciationPolicy): number {
  const c = assetComputation(asset, policy);
  return accumulatedDepreciationAt(c.start, c.cost, c.residual, c.life, isoDate, c.options);
}

export function carryingAmountAtYearEnd(asset: Asset, fyEndMonth: number, fy: number, policy: DepreciationPolicy): number {
  if (!isRecognisedByYearEnd(asset, fyEndMonth, fy)) return 0;
  const cost = asset.cost ?? 0;
  if (!assetClassDepreciates(asset.assetClass)) return cents(cost);
  return cents(cost - assetAccumulatedDepreciationAtYearEnd(asset, fyEndMonth, fy, policy));
}

export function carryingAmountAt(asset: Asset, isoDate: string, policy: DepreciationPolicy): number {
  if (!isOnRegisterBy(asset, isoDate)) return 0;
  const cost = asset.cost ?? 0;
  if (!assetClassDepreciates(asset.assetClass) || depreciationStartDate(asset) === '') return cost;
  return cost - assetAccumulatedDepreciationAt(asset, isoDate, policy);
}
