// The year's other report schedules: capital allowances by section, the
// temporary differences behind deferred tax, leased assets, the effect of
// changes in accounting estimate and the disposals with their book and tax
// outcomes; and the texts the exports, the audit pack and the screens show
// beside them.

import {
  applyPatch,
  assetClassDepreciates,
  bookOptions,
  classAt,
  classificationNote,
  deferredTaxGate,
  deferredTaxPosition,
  deferredTaxScope,
  estimateChangeRecord,
  formatAmount,
  isCurrentTreatment,
  isFiniteNumber,
  isHeldAtYearEnd,
  isHeldDuringYear,
  isOnRegisterBy,
  isWipStatus,
  presentDisposal,
  resolveTaxRate,
  taxRundownRow,
  taxState,
  taxStateReason,
  treatmentLabel,
  type Asset,
  type AssetPatch,
  type BookPolicy,
  type DeferredTaxGate,
  type DeferredTaxOffender,
  type StoredEstimateChange,
  type TreatmentKey,
} from '../model';
import {
  accumAtDate,
  accumAtYearEnd,
  byCode,
  compareText,
  filled,
  isDepreciating,
  isDisposedInYear,
  round2,
  sumOf,
  withinYear,
  yearContext,
  type YearContext,
} from './common';
import { displayDate } from '@ledvik/ui-shared/display';

// ---- Shared texts

export const notComputedHeading = 'Not computed — tax position unconfirmed';
export const unconfirmedExplanation =
  "These assets have no confirmed tax position, so no wear-and-tear figures are calculated for them and they contribute nothing to the totals above. Resolve each asset's tax position — or record a take-on deferral election — and it joins the schedule.";
export const noAllowanceHeading = 'No allowance applies';
export const noAllowanceExplanation =
  'These assets attract no tax allowance by determination, so no deferred tax arises on them. There is nothing to reconcile externally — they do not appear in a wear-and-tear schedule.';
export const excludedAtTakeOnHeading = 'Excluded at take-on — reconcile to your legacy wear-and-tear schedule';
export const excludedAtTakeOnExplanation =
  'These take-on assets are excluded from deferred tax by your election. Their wear and tear is maintained outside Ledvik, so this is the list to reconcile against your existing schedule.';

// ---- Tax rundown

export const taxSectionLabels: Record<TreatmentKey, string> = {
  1: 'Section 11(e) Wear and Tear',
  2: 'Section 12B (50/30/20)',
  3: 'Section 12B Solar (100%)',
  4: 'Section 13quin',
  5: 'Para 12 (Farming)',
  6: 'Section 11(g) Leasehold Improvements',
  7: 'Section 12C Manufacturing Plant',
};

const treatmentKeys: readonly TreatmentKey[] = [1, 2, 3, 4, 5, 6, 7];

export interface TaxRundownScheduleRow {
  code: string;
  name: string;
  cost: number;
  openingAccumTax: number;
  currentYearAllowance: number;
  closingTaxValue: number;
  taxSection: string;
  disposedInFy: boolean;
  recoupment: number;
  scrappingAllowance: number;
}

export interface TaxRundownTotals {
  cost: number;
  openingAccumTax: number;
  currentYearAllowance: number;
  closingTaxValue: number;
}

export interface UnconfirmedTaxRow {
  code: string;
  name: string;
  assetClass: string;
  cost: number;
  reason: string;
}

export interface TaxRundown {
  groups: { sectionKey: TreatmentKey; sectionLabel: string; rows: TaxRundownScheduleRow[]; totals: TaxRundownTotals }[];
  grandTotals: TaxRundownTotals;
  unconfirmedRows: UnconfirmedTaxRow[];
}

function taxTotals(rows: readonly TaxRundownScheduleRow[]): TaxRundownTotals {
  return {
    cost: sumOf(rows, (r) => r.cost),
    openingAccumTax: sumOf(rows, (r) => r.openingAccumTax),
    currentYearAllowance: sumOf(rows, (r) => r.currentYearAllowance),
    closingTaxValue: sumOf(rows, (r) => r.closingTaxValue),
  };
}

export function buildTaxRundown(assets: readonly Asset[], fyEndMonth: number, fy: number): TaxRundown {
  const ctx = yearContext(fy, fyEndMonth, undefined, undefined);
  const held = assets.filter((a) => isFiniteNumber(a.cost) && isHeldDuringYear(a, fyEndMonth, fy));
  const candidates = held.filter((a) => taxState(a) === 'supplied' && isCurrentTreatment(a.taxTreatment));
  const groups: TaxRundown['groups'] = [];
  const all: TaxRundownScheduleRow[] = [];
  for (const key of treatmentKeys) {
    const members = candidates.filter((a) => a.taxTreatment === treatmentLabel(key));
    if (members.length === 0) continue;
    const rows = members
      .map((a) => {
        const t = taxRundownRow(a, fyEndMonth, fy);
        return {
          code: a.code,
          name: a.name,
          cost: round2(a.cost!),
          openingAccumTax: round2(t.openingAccumAllowances),
          currentYearAllowance: round2(t.currentYearWearAndTear),
          closingTaxValue: round2(t.closingTaxBase),
          taxSection: a.taxTreatment ?? '',
          disposedInFy: t.status === 'disposed',
          recoupment: round2(t.recoupment),
          scrappingAllowance: round2(t.section11oAllowance),
        };
      })
      .sort(byCode);
    for (const row of rows) all.push(row);
    groups.push({ sectionKey: key, sectionLabel: taxSectionLabels[key], rows, totals: taxTotals(rows) });
  }
  const unconfirmedRows = held
    .filter((a) => taxState(a) === 'unconfirmed')
    .map((a) => ({ code: a.code, name: a.name, assetClass: classAt(a, ctx.end), cost: round2(a.cost!), reason: taxStateReason(a)! }))
    .sort(byCode);
  return { groups, grandTotals: taxTotals(all), unconfirmedRows };
}

// ---- Temporary differences

export interface TemporaryDifferenceRow {
  code: string;
  name: string;
  assetClass?: string;
  classification?: string;
  accountingNbv: number;
  taxBase: number;
  temporaryDifference: number;
  deferredTaxBalance: number;
}

export interface TemporaryDifferenceTotals {
  accountingNbv: number;
  taxBase: number;
  temporaryDifference: number;
  deferredTaxBalance: number;
}

export interface NoAllowanceRow {
  code: string;
  name: string;
  assetClass: string;
  accountingNbv: number;
}

export interface ExcludedAtTakeOnRow {
  code: string;
  name: string;
  assetClass: string;
  cost: number;
  accountingNbv: number;
  takeOnDate: string | null;
}

export interface TemporaryDifferenceSchedule {
  taxRate: number;
  rows: TemporaryDifferenceRow[];
  totals: TemporaryDifferenceTotals;
  noAllowanceRows: NoAllowanceRow[];
  excludedAtTakeOnRows: ExcludedAtTakeOnRow[];
  missingTaxInfoRows: DeferredTaxOffender[];
  gate: DeferredTaxGate;
}

function differenceTotals(rows: readonly TemporaryDifferenceRow[]): TemporaryDifferenceTotals {
  return {
    accountingNbv: sumOf(rows, (r) => r.accountingNbv),
    taxBase: sumOf(rows, (r) => r.taxBase),
    temporaryDifference: sumOf(rows, (r) => r.temporaryDifference),
    deferredTaxBalance: sumOf(rows, (r) => r.deferredTaxBalance),
  };
}

export function buildTemporaryDifferenceSchedule(
  assets: readonly Asset[],
  fyEndMonth: number,
  fy: number,
  taxRate: unknown,
  electedOn: string | null | undefined,
  policy: BookPolicy | null | undefined,
): TemporaryDifferenceSchedule {
  const rate = resolveTaxRate(taxRate);
  const register = policy ?? {};
  const gate = deferredTaxGate(assets, fyEndMonth, fy, rate, electedOn, { policy: register });
  const rows: TemporaryDifferenceRow[] = [];
  const noAllowanceRows: NoAllowanceRow[] = [];
  const excludedAtTakeOnRows: ExcludedAtTakeOnRow[] = [];
  if (!gate.blocked) {
    const yearEnd = yearContext(fy, fyEndMonth, undefined, undefined).end;
    for (const a of assets) {
      const scope = deferredTaxScope(a, fy, fyEndMonth);
      if (scope === 'out_of_scope') continue;
      const p = deferredTaxPosition(a, fy, { fyEndMonth, taxRate: rate, policy: bookOptions(a, register) });
      const accountingNbv = round2(p.carryingAmount);
      if (scope === 'no_allowance') {
        noAllowanceRows.push({ code: a.code, name: a.name, assetClass: classAt(a, yearEnd), accountingNbv });
      } else if (scope === 'excluded_at_take_on') {
        excludedAtTakeOnRows.push({
          code: a.code,
          name: a.name,
          assetClass: classAt(a, yearEnd),
          cost: round2(a.cost ?? 0),
          accountingNbv,
          takeOnDate: filled(a.takeOnDate) ? a.takeOnDate : null,
        });
      } else {
        const note = classificationNote(a);
        rows.push({
          code: a.code,
          name: a.name,
          ...(note !== '' ? { assetClass: classAt(a, yearEnd), classification: note } : {}),
          accountingNbv,
          taxBase: round2(p.taxBase),
          temporaryDifference: round2(p.temporaryDifference),
          deferredTaxBalance: round2(p.deferredTax),
        });
      }
    }
  }
  rows.sort(byCode);
  noAllowanceRows.sort(byCode);
  excludedAtTakeOnRows.sort(byCode);
  return { taxRate: rate, rows, totals: differenceTotals(rows), noAllowanceRows, excludedAtTakeOnRows, missingTaxInfoRows: gate.offenders, gate };
}

// ---- Leased assets

export interface LeasedAssetRow {
  code: string;
  name: string;
  cost: number;
  accumDepreciation: number;
  carryingValue: number;
}

export interface LeasedAssetSchedule {
  rows: LeasedAssetRow[];
  totals: { cost: number; accumDepreciation: number; carryingValue: number };
}

export function buildLeasedAssetSchedule(
  assets: readonly Asset[],
  fyEndMonth: number,
  fy: number,
  convention: string | undefined,
  policy: BookPolicy | null | undefined,
): LeasedAssetSchedule {
  const ctx = yearContext(fy, fyEndMonth, convention, policy);
  const rows = assets
    .filter((a) => a.isLeased === true && isFiniteNumber(a.cost) && !isWipStatus(a) && isHeldAtYearEnd(a, fyEndMonth, fy))
    .map((a) => {
      const cost = round2(a.cost!);
      const accum = isDepreciating(a) ? round2(accumAtYearEnd(a, fy, ctx)) : 0;
      return { code: a.code, name: a.name, cost, accumDepreciation: accum, carryingValue: round2(cost - accum) };
    })
    .sort(byCode);
  return {
    rows,
    totals: {
      cost: sumOf(rows, (r) => r.cost),
      accumDepreciation: sumOf(rows, (r) => r.accumDepreciation),
      carryingValue: sumOf(rows, (r) => r.carryingValue),
    },
  };
}

// ---- Changes in estimate

export interface EstimateChangeRow {
  code: string;
  name: string;
  /** The nature of the change as the workbooks write it, its date as stored. */
  changeDescription: string;
  /** The same, its date as the screen shows dates. */
  changeDescriptionShown: string;
  oldDepreciation: number;
  newDepreciation: number;
  currentYearImpact: number;
  futurePeriodsImpact: number;
}

export interface EstimateChangeSchedule {
  rows: EstimateChangeRow[];
  totals: { oldDepreciation: number; newDepreciation: number; currentYearImpact: number; futurePeriodsImpact: number };
}

/** The asset's stored chain of changes, latest first. */
function storedChain(asset: Asset): StoredEstimateChange[] {
  if (!estimateChangeRecord(asset)) return [];
  const chain: StoredEstimateChange[] = [
    {
      date: asset.estimateChangeDate,
      carryingAmount: asset.estimateChangeCarryingAmount,
      residualValue: asset.estimateChangeResidualValue,
      usefulLifeRemaining: asset.estimateChangeUsefulLifeRemaining,
      method: asset.estimateChangeMethod,
      diminishingBalanceRate: asset.estimateChangeDiminishingBalanceRate,
      convention: asset.estimateChangeConvention,
      previous: asset.estimateChangePrevious,
    },
  ];
  for (let p = asset.estimateChangePrevious; p && filled(p.date); p = p.previous) chain.push(p);
  return chain;
}

const historyDate = (value: unknown) =>
  typeof value === 'object' && value !== null ? (value as Record<string, unknown>).effectiveDate : undefined;

/** The asset as it stood under one change of its chain (or under none), its history holding only that change's entries. */
function estimateView(asset: Asset, change: StoredEstimateChange | undefined): Asset {
  const patch: AssetPatch = {
    estimateChangeDate: change?.date,
    estimateChangeCarryingAmount: change?.carryingAmount,
    estimateChangeResidualValue: change?.residualValue,
    estimateChangeUsefulLifeRemaining: change?.usefulLifeRemaining,
    estimateChangeMethod: change?.method,
    estimateChangeDiminishingBalanceRate: change?.diminishingBalanceRate,
    estimateChangeConvention: change?.convention,
    estimateChangePrevious: change?.previous,
  };
  const history = (asset.changeHistory ?? []).filter((e) => e.field !== 'estimate_change' || (change && historyDate(e.newValue) === change.date));
  return { ...applyPatch(asset, patch), changeHistory: history };
}

function yearCharge(view: Asset, ctx: YearContext): number {
  const end = isDisposedInYear(view, ctx) ? accumAtDate(view, view.disposalDate!, ctx) : accumAtYearEnd(view, ctx.fy, ctx);
  return round2(end - accumAtYearEnd(view, ctx.fy - 1, ctx));
}

function remainingAtYearEnd(view: Asset, change: StoredEstimateChange | undefined, ctx: YearContext): number {
  if (isDisposedInYear(view, ctx)) return 0;
  const residual = change?.residualValue ?? view.residualValue ?? 0;
  return round2(Math.max(0, (view.cost ?? 0) - residual - accumAtYearEnd(view, ctx.fy, ctx)));
}

const years = (n: number) => `${n} year${n === 1 ? '' : 's'}`;
const oneDecimal = (n: number) => String(Math.round(n * 10) / 10);
const field = (value: unknown, key: string): unknown =>
  typeof value === 'object' && value !== null ? (value as Record<string, unknown>)[key] : undefined;

function changeDescription(view: Asset, change: StoredEstimateChange, dated: (iso: string) => string): string {
  const parts: string[] = [];
  const record = estimateChangeRecord(view)!;
  const effective = dated(record.date);
  if (record.method === 'DiminishingBalance') {
    const rate = isFiniteNumber(record.diminishingBalanceRate) ? String(record.diminishingBalanceRate) : 'rate required';
    parts.push(`Book method set to Diminishing balance at ${rate}% with a planned straight-line tail, effective ${effective}`);
  } else if (record.method === 'StraightLine') {
    parts.push(`Book method set to Straight-line, effective ${effective}`);
  }
  const residual = change.residualValue ?? 0;
  const life = change.usefulLifeRemaining;
  const entries = (view.changeHistory ?? []).filter((e) => e.field === 'estimate_change');
  const latest = entries[entries.length - 1];
  if (latest) {
    const oldResidual = field(latest.oldValue, 'residualValue');
    if (isFiniteNumber(oldResidual) && round2(oldResidual) !== round2(residual)) {
      parts.push(`Residual value changed from ${formatAmount(oldResidual)} to ${formatAmount(residual)}`);
    }
    const oldLife = field(latest.oldValue, 'priorRemainingUsefulLife');
    if (isFiniteNumber(oldLife) && oldLife !== life && isFiniteNumber(life)) {
      parts.push(`Remaining useful life revised from ${oneDecimal(oldLife)} to ${years(life)}`);
    } else if (isFiniteNumber(life)) {
      parts.push(`Remaining useful life set to ${years(life)}`);
    }
  } else {
    const assetResidual = view.residualValue ?? 0;
    if (round2(assetResidual) !== round2(residual)) {
      parts.push(`Residual value changed from ${formatAmount(assetResidual)} to ${formatAmount(residual)}`);
    }
    parts.push(`Remaining useful life set to ${years(record.usefulLifeRemaining)}`);
  }
  return parts.length ? parts.join('; ') : `Accounting estimate changed effective ${effective}`;
}

export function buildEstimateChangeSchedule(
  assets: readonly Asset[],
  fyEndMonth: number,
  fy: number,
  convention: string | undefined,
  policy: BookPolicy | null | undefined,
): EstimateChangeSchedule {
  const ctx = yearContext(fy, fyEndMonth, convention, policy);
  const rows: EstimateChangeRow[] = [];
  for (const asset of assets) {
    // Oldest first, so that one asset's changes read in the order they were made.
    const chain = storedChain(asset);
    [...chain.keys()].reverse().forEach((i) => {
      const change = chain[i]!;
      const view = estimateView(asset, change);
      if (
        !isFiniteNumber(view.cost) ||
        !withinYear(ctx, change.date) ||
        isWipStatus(view) ||
        !isHeldDuringYear(view, fyEndMonth, fy) ||
        !assetClassDepreciates(view.assetClass)
      ) {
        return;
      }
      const predecessor = chain[i + 1];
      const before = estimateView(asset, predecessor);
      const oldDepreciation = yearCharge(before, ctx);
      const newDepreciation = yearCharge(view, ctx);
      rows.push({
        code: asset.code,
        name: asset.name,
        changeDescription: changeDescription(view, change, (iso) => iso),
        changeDescriptionShown: changeDescription(view, change, displayDate),
        oldDepreciation,
        newDepreciation,
        currentYearImpact: round2(newDepreciation - oldDepreciation),
        futurePeriodsImpact: round2(remainingAtYearEnd(view, change, ctx) - remainingAtYearEnd(before, predecessor, ctx)),
      });
    });
  }
  rows.sort(byCode);
  return {
    rows,
    totals: {
      oldDepreciation: sumOf(rows, (r) => r.oldDepreciation),
      newDepreciation: sumOf(rows, (r) => r.newDepreciation),
      currentYearImpact: sumOf(rows, (r) => r.currentYearImpact),
      futurePeriodsImpact: sumOf(rows, (r) => r.futurePeriodsImpact),
    },
  };
}

// ---- Disposals

export const disposalTypeLabels: Record<string, string> = {
  sold: 'Sold',
  scrapped: 'Scrapped',
  written_off: 'Written off',
  stolen: 'Stolen',
  other: 'Other',
};

export interface DisposalScheduleRow {
  assetReference: string;
  description: string;
  assetClass: string;
  purchaseDate: string;
  availableForUseDate: string | null;
  disposalDate: string;
  disposalTypeCode: string;
  disposalType: string;
  disposalReason: string | null;
  buyerReference: string | null;
  journalReference: string | null;
  originalCost: number;
  priorAccumulatedDepreciation: number;
  currentYearDepreciation: number;
  accumulatedDepreciationBeforeDisposal: number;
  carryingAmountBeforeDisposal: number;
  proceeds: number;
  bookGain: number;
  bookLoss: number;
  taxTreatment: string;
  taxCost: number;
  priorAccumulatedAllowances: number;
  currentYearAllowance: number;
  totalAccumulatedAllowances: number;
  taxValueBeforeDisposal: number;
  recoupment: number;
  scrappingAllowance: number;
  taxStatus: 'confirmed' | 'unconfirmed';
}

export interface DisposalTotals {
  disposedCount: number;
  originalCostDisposed: number;
  carryingAmountDisposed: number;
  proceeds: number;
  grossGains: number;
  grossLosses: number;
  netGainLoss: number;
  recoupments: number;
  scrappingAllowances: number;
  unresolvedTaxCases: number;
}

export interface DisposalFilterOptions {
  assetClass: string[];
  disposalType: string[];
  taxStatus: string[];
}

export interface DisposalSchedule {
  fyEndMonth: number;
  reportFyYear: number;
  rows: DisposalScheduleRow[];
  totals: DisposalTotals;
  filterOptions: DisposalFilterOptions;
}

export interface DisposalFilter {
  assetClass?: string;
  disposalType?: string;
  taxStatus?: string;
}

function disposalTotals(rows: readonly DisposalScheduleRow[]): DisposalTotals {
  const grossGains = sumOf(rows, (r) => r.bookGain);
  const grossLosses = sumOf(rows, (r) => r.bookLoss);
  return {
    disposedCount: rows.length,
    originalCostDisposed: sumOf(rows, (r) => r.originalCost),
    carryingAmountDisposed: sumOf(rows, (r) => r.carryingAmountBeforeDisposal),
    proceeds: sumOf(rows, (r) => r.proceeds),
    grossGains,
    grossLosses,
    netGainLoss: round2(grossGains - grossLosses),
    recoupments: sumOf(rows, (r) => r.recoupment),
    scrappingAllowances: sumOf(rows, (r) => r.scrappingAllowance),
    unresolvedTaxCases: rows.filter((r) => r.taxStatus === 'unconfirmed').length,
  };
}

const distinctSorted = (values: readonly string[]) => [...new Set(values)].sort(compareText);

function disposalFilterOptions(rows: readonly DisposalScheduleRow[]): DisposalFilterOptions {
  return {
    assetClass: distinctSorted(rows.map((r) => r.assetClass)),
    disposalType: distinctSorted(rows.map((r) => r.disposalTypeCode)),
    taxStatus: distinctSorted(rows.map((r) => r.taxStatus)),
  };
}

const orNull = (v: unknown): string | null => (filled(v) ? v : null);

function disposalRow(asset: Asset, ctx: YearContext, policy: BookPolicy): DisposalScheduleRow {
  const proceeds = asset.proceeds ?? 0;
  const p = presentDisposal(asset, asset.disposalDate!, proceeds, ctx.fyEndMonth, ctx.convention, policy);
  const code = filled(asset.disposalType) ? asset.disposalType : proceeds > 0 ? 'sold' : 'other';
  return {
    assetReference: asset.code,
    description: asset.name,
    assetClass: asset.assetClass,
    purchaseDate: asset.purchaseDate ?? '',
    availableForUseDate: orNull(asset.availableForUseDate),
    disposalDate: asset.disposalDate!,
    disposalTypeCode: code,
    disposalType: disposalTypeLabels[code] ?? code,
    disposalReason: orNull(asset.disposalReason),
    buyerReference: orNull(asset.disposalBuyerReference),
    journalReference: orNull(asset.disposalJournalReference),
    originalCost: p.book.originalCost,
    priorAccumulatedDepreciation: p.book.priorAccumulatedDepreciation,
    currentYearDepreciation: p.book.currentPeriodDepreciation,
    accumulatedDepreciationBeforeDisposal: p.book.totalAccumulatedDepreciation,
    carryingAmountBeforeDisposal: p.book.carryingAmount,
    proceeds: p.book.proceeds,
    bookGain: p.book.gain,
    bookLoss: p.book.loss,
    taxTreatment: p.tax.treatment,
    taxCost: p.tax.taxCost,
    priorAccumulatedAllowances: p.tax.priorAccumulatedAllowances,
    currentYearAllowance: p.tax.currentYearAllowance,
    totalAccumulatedAllowances: p.tax.totalAccumulatedAllowances,
    taxValueBeforeDisposal: p.tax.taxValueBeforeDisposal,
    recoupment: p.tax.recoupment,
    scrappingAllowance: p.tax.scrappingAllowance,
    taxStatus: p.tax.status,
  };
}

export function buildDisposalSchedule(
  assets: readonly Asset[],
  fyEndMonth: number,
  fy: number,
  convention: string | undefined = 'Monthly',
  policy: BookPolicy | null | undefined = {},
): DisposalSchedule {
  const ctx = yearContext(fy, fyEndMonth, convention, policy);
  const seen = new Set<string>();
  const rows: DisposalScheduleRow[] = [];
  for (const a of assets) {
    if (!isDisposedInYear(a, ctx) || !isOnRegisterBy(a, a.disposalDate!)) continue;
    const key = JSON.stringify([a.code, a.disposalDate]);
    if (seen.has(key)) continue;
    seen.add(key);
    rows.push(disposalRow(a, ctx, policy ?? {}));
  }
  rows.sort((x, y) => compareText(x.disposalDate, y.disposalDate) || compareText(x.assetReference, y.assetReference));
  return { fyEndMonth, reportFyYear: fy, rows, totals: disposalTotals(rows), filterOptions: disposalFilterOptions(rows) };
}

export function filterDisposalSchedule(schedule: DisposalSchedule, filter: DisposalFilter): DisposalSchedule {
  const matches = (wanted: string | undefined, value: string) => !filled(wanted) || wanted === value;
  const rows = schedule.rows.filter(
    (r) => matches(filter.assetClass, r.assetClass) && matches(filter.disposalType, r.disposalTypeCode) && matches(filter.taxStatus, r.taxStatus),
  );
  return { ...schedule, rows, totals: disposalTotals(rows) };
}
