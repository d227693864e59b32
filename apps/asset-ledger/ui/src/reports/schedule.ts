// The register schedule: the per-asset roll-forward of one financial year
// that every report starts from, its class groups and totals, the working
// of each charge, the method text, and the dashboard's headline figures.
// Every figure comes from the engines; this only combines them.

import {
  assetClassDepreciates,
  bookDisposalOutcome,
  bookOptions,
  carryingAmountAt,
  classAt,
  classificationNote,
  depreciableLife,
  estimateChangeRecord,
  financialYearOfMonth,
  formatAmount,
  isBuiltInClass,
  isCapitalisedFromWip,
  isFiniteNumber,
  isHeldAt,
  isHeldAtYearEnd,
  isHeldDuringYear,
  isLegacyTakeOn,
  isPresentedAsWipAt,
  isWorkInProgress,
  orderClasses,
  wipTransferDate,
  yearsBetween,
  type Asset,
  type BookMethod,
  type BookPolicy,
  type EstimateChange,
} from '../model';
import {
  accumAtDate,
  accumAtYearEnd,
  byCode,
  filled,
  isDepreciating,
  isDisposedInYear,
  round2,
  sumOf,
  withinYear,
  yearContext,
  type YearContext,
} from './common';

export interface ScheduleRow {
  code: string;
  name: string;
  assetClass: string;
  classification?: string;
  originalCost: number;
  openingAccumDep: number;
  openingCarryingValue: number;
  additions: number;
  disposedInFy: boolean;
  currentYearDepreciation: number;
  closingAccumDep: number;
  closingCarryingValue: number;
  method: string;
  purchaseDate: string;
  takeOnDate: string;
  residualValue: number;
  depreciableAmount: number;
  usefulLife: number | null;
  rate: number | null;
  monthsInPeriod: number;
  calculation: string;
  calculationNotes: string;
  disposalDate: string;
  disposalProceeds: number | null;
  carryingAmountDisposed: number;
  profitLossOnDisposal: number | null;
}

export interface ScheduleTotals {
  originalCost: number;
  openingAccumDep: number;
  openingCarryingValue: number;
  additions: number;
  currentYearDepreciation: number;
  closingAccumDep: number;
  closingCarryingValue: number;
}

export const scheduleTotalFields = [
  'originalCost',
  'openingAccumDep',
  'openingCarryingValue',
  'additions',
  'currentYearDepreciation',
  'closingAccumDep',
  'closingCarryingValue',
] as const satisfies readonly (keyof ScheduleTotals)[];

export interface ScheduleGroup {
  className: string;
  rows: ScheduleRow[];
  subtotals: ScheduleTotals;
}

export interface RegisterSchedule {
  groups: ScheduleGroup[];
  grandTotals: ScheduleTotals;
}

// ---- Period tests

export function isOnSchedule(asset: Asset, ctx: YearContext): boolean {
  return (
    !isWorkInProgress(asset) &&
    !isPresentedAsWipAt(asset, ctx.end) &&
    isFiniteNumber(asset.cost) &&
    isHeldDuringYear(asset, ctx.fyEndMonth, ctx.fy)
  );
}

export const isTakenOnInYear = (asset: Asset, ctx: YearContext) => isLegacyTakeOn(asset) && withinYear(ctx, asset.takeOnDate);

/** The date the asset's cost was added: its transfer date when capitalised from work in progress, else its purchase date; '' for a legacy take-on. */
export function additionDate(asset: Asset): string {
  if (isCapitalisedFromWip(asset)) return wipTransferDate(asset);
  if (isLegacyTakeOn(asset) || !filled(asset.purchaseDate)) return '';
  return asset.purchaseDate;
}

export const isAddedInYear = (asset: Asset, ctx: YearContext) => withinYear(ctx, additionDate(asset));

// ---- Texts

const isDiminishing = (asset: Asset, policy: BookPolicy) => bookOptions(asset, policy).method === 'DiminishingBalance';

function rateText(rate: unknown, check: (r: number) => boolean): string {
  return isFiniteNumber(rate) && check(rate) ? `${rate}%` : 'rate required';
}

function methodDescription(method: BookMethod | undefined, life: number | null | undefined, rate: unknown): string {
  if (method !== 'DiminishingBalance') return 'Straight-line';
  if (isFiniteNumber(life) && life <= 1) return 'Straight-line — diminishing-balance short-life exception (one year or less)';
  return `Diminishing balance (${rateText(rate, (r) => r > 0 && r <= 100)}) with planned straight-line tail over the remaining useful life`;
}

/** The changes of the asset's estimate chain, oldest first. */
export function estimateChain(asset: Asset): EstimateChange[] {
  const chain: EstimateChange[] = [];
  for (let c = estimateChangeRecord(asset); c; c = c.previous) chain.unshift(c);
  return chain;
}

/** What the asset's depreciation method reads as, with each estimate change up to a date (all when none is given). */
export function depreciationMethodText(asset: Asset, policy: BookPolicy | null | undefined, asOf?: string): string {
  if (!assetClassDepreciates(asset.assetClass)) return `${asset.assetClass} — not depreciated`;
  const book = bookOptions(asset, policy ?? {});
  const parts = [methodDescription(book.method, depreciableLife(asset), book.rate)];
  for (const c of estimateChain(asset)) {
    if (asOf !== undefined && c.date > asOf) continue;
    parts.push(`from ${c.date}: ${methodDescription(c.method, c.usefulLifeRemaining, c.diminishingBalanceRate)} (prospective estimate change)`);
  }
  return parts.join('; ');
}

/** "7.50/12 months", "12/12 months". */
export function monthsText(months: number): string {
  const whole = Math.round(months);
  return `${Math.abs(months - whole) < 0.005 ? String(whole) : months.toFixed(2)}/12 months`;
}

export const dbNote = 'Diminishing-balance charge from the engine, including any planned straight-line tail.';

interface Working {
  monthsInPeriod: number;
  calculation: string;
  calculationNotes: string;
}

function working(asset: Asset, row: ScheduleRow, ctx: YearContext, policy: BookPolicy): Working {
  const charge = formatAmount(row.currentYearDepreciation);
  if (!assetClassDepreciates(asset.assetClass)) {
    return { monthsInPeriod: 0, calculation: `${asset.assetClass} is not depreciated.`, calculationNotes: '' };
  }
  if (asset.depreciationCompleteAtTakeOn === true) {
    return {
      monthsInPeriod: 0,
      calculation: `Depreciation was complete at take-on. Charge this period ${charge}.`,
      calculationNotes: 'Fully depreciated at take-on.',
    };
  }
  if (asset.depreciationPaused === true) {
    return {
      monthsInPeriod: 0,
      calculation: `Depreciation is paused. Charge this period ${charge}.`,
      calculationNotes: asset.depreciationPauseReason === 'missing_purchase_date' ? 'Paused: purchase date missing.' : 'Depreciation paused.',
    };
  }
  let start = ctx.start;
  if (row.additions !== 0 && filled(additionDate(asset))) start = additionDate(asset);
  else if (isTakenOnInYear(asset, ctx)) start = asset.takeOnDate!;
  const end = row.disposedInFy ? row.disposalDate : ctx.end;
  const fraction = end < start ? 0 : yearsBetween(start, end, ctx.convention, ctx.fyEndMonth);
  const months = round2(fraction * 12);
  const period = monthsText(months);
  const life = row.usefulLife;
  const notes: string[] = [];
  let calculation: string;
  if (isDiminishing(asset, policy) && (life === null || life > 1)) {
    calculation = `${formatAmount(row.openingCarryingValue)} x ${rateText(row.rate, () => true)} x ${period} = ${charge}`;
    notes.push(dbNote);
  } else if (life !== null && life > 0) {
    calculation = `${formatAmount(row.depreciableAmount)} depreciable / ${life} yrs x ${period} = ${charge}`;
  } else {
    calculation = `Charge this period ${charge}.`;
  }
  if (row.additions !== 0) notes.push('Part-year: purchased or capitalised in this period.');
  if (row.disposedInFy) notes.push('Part-year: disposed in this period.');
  const depreciable = row.depreciableAmount;
  const charged = row.currentYearDepreciation;
  if (depreciable <= 0.005) notes.push('No depreciable amount remains.');
  else if (row.openingAccumDep >= depreciable - 0.005 && charged === 0) notes.push('Fully depreciated. No further charge.');
  else if (charged > 0 && row.openingAccumDep + charged >= depreciable - 0.005) {
    notes.push('Capped at residual. The engine stopped at the remaining depreciable amount.');
  }
  return { monthsInPeriod: months, calculation, calculationNotes: notes.join(' ') };
}

// ---- Rows

function rowRate(asset: Asset, policy: BookPolicy, life: number | null): number | null {
  if (!assetClassDepreciates(asset.assetClass)) return null;
  if (isDiminishing(asset, policy)) {
    const rate = bookOptions(asset, policy).rate;
    return rate ?? null;
  }
  return life !== null && Number.isFinite(life) && life > 0 ? round2(100 / life) : null;
}

function scheduleRowIn(asset: Asset, ctx: YearContext, policy: BookPolicy): ScheduleRow {
  const cost = asset.cost ?? 0;
  const takenOn = isTakenOnInYear(asset, ctx);
  const disposed = isDisposedInYear(asset, ctx);
  const openingAccumDep = round2(takenOn ? (asset.takeOnAccDepreciation ?? 0) : accumAtYearEnd(asset, ctx.fy - 1, ctx));
  let openingCarryingValue = 0;
  if (takenOn) openingCarryingValue = round2(asset.takeOnCarryingAmount ?? cost - openingAccumDep);
  else if (isHeldAtYearEnd(asset, ctx.fyEndMonth, ctx.fy - 1)) openingCarryingValue = round2(cost - openingAccumDep);
  const additions = isAddedInYear(asset, ctx) ? round2(cost) : 0;
  const accumulated = round2(disposed ? accumAtDate(asset, asset.disposalDate!, ctx) : accumAtYearEnd(asset, ctx.fy, ctx));
  const currentYearDepreciation = round2(accumulated - openingAccumDep);
  const closingCarryingValue = disposed ? 0 : round2(cost - accumulated);
  const residualValue = round2(asset.residualValue ?? 0);
  const life = depreciableLife(asset);
  const proceeds = disposed && isFiniteNumber(asset.proceeds) ? asset.proceeds : null;
  const carryingAmountDisposed = disposed
    ? round2(openingCarryingValue + additions - currentYearDepreciation - closingCarryingValue)
    : 0;
  const note = classificationNote(asset);
  const row: ScheduleRow = {
    code: asset.code,
    name: asset.name,
    assetClass: classAt(asset, ctx.end),
    ...(note !== '' ? { classification: note } : {}),
    originalCost: round2(cost),
    openingAccumDep,
    openingCarryingValue,
    additions,
    disposedInFy: disposed,
    currentYearDepreciation,
    closingAccumDep: disposed ? 0 : accumulated,
    closingCarryingValue,
    method: depreciationMethodText(asset, policy, ctx.end),
    purchaseDate: asset.purchaseDate ?? '',
    takeOnDate: asset.takeOnDate ?? '',
    residualValue,
    depreciableAmount: round2(Math.max(cost - residualValue, 0)),
    usefulLife: life,
    rate: rowRate(asset, policy, life),
    monthsInPeriod: 0,
    calculation: '',
    calculationNotes: '',
    disposalDate: disposed ? asset.disposalDate! : '',
    disposalProceeds: proceeds,
    carryingAmountDisposed,
    profitLossOnDisposal: proceeds === null ? null : round2(proceeds - carryingAmountDisposed),
  };
  return { ...row, ...working(asset, row, ctx, policy) };
}

export function buildScheduleRow(
  asset: Asset,
  fyEndMonth: number,
  fy: number,
  convention: string | undefined,
  policy: BookPolicy | null | undefined,
): ScheduleRow {
  return scheduleRowIn(asset, yearContext(fy, fyEndMonth, convention, policy), policy ?? {});
}

export function sumScheduleRows(rows: readonly ScheduleRow[]): ScheduleTotals {
  const totals = {} as ScheduleTotals;
  for (const f of scheduleTotalFields) totals[f] = sumOf(rows, (r) => r[f]);
  return totals;
}

export function sumScheduleGroups(groups: readonly ScheduleGroup[]): ScheduleTotals {
  const totals = {} as ScheduleTotals;
  for (const f of scheduleTotalFields) totals[f] = sumOf(groups, (g) => g.subtotals[f]);
  return totals;
}

export function buildRegisterSchedule(
  assets: readonly Asset[],
  fyEndMonth: number,
  fy: number,
  convention: string | undefined,
  policy: BookPolicy | null | undefined,
): RegisterSchedule {
  const ctx = yearContext(fy, fyEndMonth, convention, policy);
  const byClass = new Map<string, Asset[]>();
  for (const a of assets) {
    if (!isOnSchedule(a, ctx)) continue;
    const name = classAt(a, ctx.end);
    const members = byClass.get(name);
    if (members) members.push(a);
    else byClass.set(name, [a]);
  }
  const groups = orderClasses(byClass.keys()).map((className) => {
    const rows = byClass
      .get(className)!
      .map((a) => scheduleRowIn(a, ctx, policy ?? {}))
      .sort(byCode);
    return { className, rows, subtotals: sumScheduleRows(rows) };
  });
  return { groups, grandTotals: sumScheduleGroups(groups) };
}

export interface CostRollForward {
  openingCost: number;
  disposalsCost: number;
  closingCost: number;
  accumDepOnDisposals: number;
}

export function rowCostRollForward(
  row: Pick<ScheduleRow, 'originalCost' | 'additions' | 'disposedInFy' | 'openingAccumDep' | 'currentYearDepreciation' | 'closingAccumDep'>,
): CostRollForward {
  const openingCost = round2(row.originalCost - row.additions);
  const disposalsCost = row.disposedInFy ? row.originalCost : 0;
  return {
    openingCost,
    disposalsCost,
    closingCost: round2(openingCost + row.additions - disposalsCost),
    accumDepOnDisposals: row.disposedInFy ? round2(row.openingAccumDep + row.currentYearDepreciation - row.closingAccumDep) : 0,
  };
}

export interface DisposalColumns {
  residualValue: number;
  carryingAmountDisposed: number;
  disposalProceeds: number;
  profitLossOnDisposal: number;
}

export function sumDisposalColumns(rows: readonly ScheduleRow[]): DisposalColumns {
  return {
    residualValue: sumOf(rows, (r) => r.residualValue),
    carryingAmountDisposed: sumOf(rows, (r) => r.carryingAmountDisposed),
    disposalProceeds: sumOf(rows, (r) => r.disposalProceeds ?? 0),
    profitLossOnDisposal: sumOf(rows, (r) => r.profitLossOnDisposal ?? 0),
  };
}

// ---- Book positions and the dashboard

export interface BookPosition {
  cost: number;
  accum: number;
  carrying: number;
}

export function bookPositionAtYearEnd(
  asset: Asset,
  fy: number,
  fyEndMonth: number,
  convention: string | undefined,
  policy: BookPolicy | null | undefined,
): BookPosition | null {
  if (!isDepreciating(asset)) return null;
  const ctx = yearContext(fy, fyEndMonth, convention, policy);
  const cost = round2(asset.cost ?? 0);
  const accum = round2(accumAtYearEnd(asset, fy, ctx));
  return { cost, accum, carrying: round2(cost - accum) };
}

export function carryingAtYearEnd(
  asset: Asset,
  fy: number,
  fyEndMonth: number,
  convention: string | undefined,
  policy: BookPolicy | null | undefined,
): number {
  return bookPositionAtYearEnd(asset, fy, fyEndMonth, convention, policy)?.carrying ?? round2(asset.cost ?? 0);
}

export interface ClassCost {
  className: string;
  cost: number;
}

export interface ClassAmount {
  className: string;
  amount: number;
}

export interface PositionFigures {
  totalActiveAssets: number;
  activeNonWipAssetCost: number;
  totalHistoricalCost: number;
  activeNonWipCarryingAmount: number;
  wipAssetCount: number;
  wipCost: number;
  wipCarryingAmount: number;
  totalPpeCarryingAmount: number;
  totalCarryingValue: number;
}

export interface DashboardMetrics extends PositionFigures {
  currentYearAdditions: number;
  costByClass: ClassCost[];
  cashFlowFromProceeds: number;
  netProfitLossOnDisposal: number;
  additionsByClass: ClassAmount[];
  disposalsByClass: ClassAmount[];
  fullyDepreciatedCount: number;
  fullyDepreciatedCost: number;
  over80DepreciatedCount: number;
  over80DepreciatedCost: number;
}

function positionFigures(held: readonly Asset[], carrying: (a: Asset) => number): PositionFigures {
  const wip = held.filter(isWorkInProgress);
  const active = held.filter((a) => !isWorkInProgress(a));
  const activeCost = sumOf(active, (a) => a.cost!);
  const activeCarrying = sumOf(active, carrying);
  const wipCost = sumOf(wip, (a) => a.cost!);
  const total = round2(activeCarrying + wipCost);
  return {
    totalActiveAssets: active.length,
    activeNonWipAssetCost: activeCost,
    totalHistoricalCost: activeCost,
    activeNonWipCarryingAmount: activeCarrying,
    wipAssetCount: wip.length,
    wipCost,
    wipCarryingAmount: wipCost,
    totalPpeCarryingAmount: total,
    totalCarryingValue: total,
  };
}

/** Sums by class: built-in classes in display order when not nil, then the others in the order first met. */
function byClassTotals(entries: readonly { className: string; amount: number }[]): ClassAmount[] {
  const sums = new Map<string, number>();
  for (const e of entries) sums.set(e.className, round2((sums.get(e.className) ?? 0) + e.amount));
  return orderClasses(sums.keys()).map((className) => ({ className, amount: sums.get(className)! }));
}

export function dashboardMetricsAtYearEnd(
  assets: readonly Asset[],
  fyEndMonth: number,
  fy: number,
  convention: string | undefined,
  policy: BookPolicy | null | undefined,
): DashboardMetrics {
  const ctx = yearContext(fy, fyEndMonth, convention, policy);
  const withCost = assets.filter((a) => isFiniteNumber(a.cost));
  const held = withCost.filter((a) => isHeldAtYearEnd(a, fyEndMonth, fy));
  const carrying = (a: Asset) => carryingAtYearEnd(a, fy, fyEndMonth, convention, policy);
  const active = held.filter((a) => !isWorkInProgress(a));

  const costByClass = byClassTotals(active.map((a) => ({ className: classAt(a, ctx.end), amount: a.cost! })))
    .filter((c) => c.amount !== 0 || !isBuiltInClass(c.className))
    .map((c) => ({ className: c.className, cost: c.amount }));

  const classDateOf = (a: Asset, first: unknown) => [first, a.availableForUseDate, a.purchaseDate].find(filled) ?? ctx.end;
  const added = withCost.filter((a) => !isWorkInProgress(a) && isAddedInYear(a, ctx));
  const disposed = withCost.filter((a) => isDisposedInYear(a, ctx));
  const skipNil = (list: ClassAmount[]) => list.filter((c) => c.amount !== 0);

  let fullyCount = 0;
  let fullyCost = 0;
  let over80Count = 0;
  let over80Cost = 0;
  for (const a of active) {
    const p = bookPositionAtYearEnd(a, fy, fyEndMonth, convention, policy);
    if (!p) continue;
    if (p.carrying <= 0) (fullyCount++, (fullyCost = round2(fullyCost + a.cost!)));
    else if (p.accum / a.cost! >= 0.8) (over80Count++, (over80Cost = round2(over80Cost + a.cost!)));
  }

  return {
    ...positionFigures(held, carrying),
    currentYearAdditions: sumOf(added, (a) => a.cost!),
    costByClass,
    cashFlowFromProceeds: sumOf(disposed, (a) => a.proceeds ?? 0),
    netProfitLossOnDisposal: sumOf(
      disposed,
      (a) => bookDisposalOutcome(a, a.proceeds ?? 0, a.disposalDate!, ctx.convention, fyEndMonth, policy ?? {}).profitLoss,
    ),
    additionsByClass: skipNil(byClassTotals(added.map((a) => ({ className: classAt(a, classDateOf(a, undefined)), amount: a.cost! })))),
    disposalsByClass: skipNil(byClassTotals(disposed.map((a) => ({ className: classAt(a, classDateOf(a, a.disposalDate)), amount: a.cost! })))),
    fullyDepreciatedCount: fullyCount,
    fullyDepreciatedCost: fullyCost,
    over80DepreciatedCount: over80Count,
    over80DepreciatedCost: over80Cost,
  };
}

/** The seven position figures at a date. */
export function dashboardMetricsAtDate(
  assets: readonly Asset[],
  date: string,
  convention: string | undefined,
  policy: (BookPolicy & { fyEndMonth?: number }) | null | undefined,
): PositionFigures {
  const engine = { ...(policy ?? {}), convention: convention === 'Daily' ? 'Daily' : 'Monthly' };
  const held = assets.filter((a) => isFiniteNumber(a.cost) && isHeldAt(a, date));
  const carrying = (a: Asset) => round2(isDepreciating(a) ? carryingAmountAt(a, date, engine) : a.cost!);
  return positionFigures(held, carrying);
}

// ---- Chart slices

export interface ClassSlice {
  className: string;
  cost: number;
  count: number;
}

export const maxSlices = 6;

export function groupSmallClasses(costByClass: readonly ClassCost[]): ClassSlice[] {
  if (costByClass.length === 0) return [];
  const sorted = [...costByClass].sort((a, b) => b.cost - a.cost).map((c) => ({ className: c.className, cost: c.cost, count: 1 }));
  const total = sumOf(sorted, (c) => c.cost);
  let kept = sorted.length;
  if (total > 0) {
    const small = sorted.findIndex((c) => c.cost < total * 0.02);
    if (small >= 0) kept = small;
  }
  kept = Math.min(kept, maxSlices - 1);
  const rest = sorted.slice(kept);
  if (rest.length <= 1) return sorted.slice(0, maxSlices);
  return [...sorted.slice(0, kept), { className: `Smaller classes (${rest.length})`, cost: sumOf(rest, (c) => c.cost), count: rest.length }];
}

// ---- Today

const pad = (n: number) => String(n).padStart(2, '0');

export function todayIso(now: Date = new Date()): string {
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

export function currentFinancialYearByMonth(fyEndMonth: number, now: Date = new Date()): number {
  return financialYearOfMonth(now.getFullYear(), now.getMonth() + 1, fyEndMonth);
}
