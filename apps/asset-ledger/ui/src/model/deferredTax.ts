// Deferred tax on property, plant and equipment: the rate on the difference
// between each asset's carrying amount and its tax value, per asset, per
// class and in total for a financial year, withheld behind a gate while any
// participating asset has no confirmed tax position; and the take-on tax
// deferral election that takes a legacy take-on population out of it.

import { isCurrentTreatment, orderClasses, section12cLabel, supersededLeaseholdLabel } from './assetClasses';
import { isHeldAtYearEnd, isHeldDuringYear, taxState, taxStateReason, type Asset } from './asset';
import { classAt } from './classification';
import { carryingAmountAtYearEnd, type DepreciationPolicy } from './depreciation';
import { financialYearEndIso } from './fiscalYears';
import { cents, isFiniteNumber, nonBlankText } from './money';
import { taxValueAtYearEnd } from './tax';
import type { BookPolicy, RegisterAuditEntry, RegisterDocument } from './register';
import { isWipStatus, isWorkInProgress } from './wip';
import { displayDate } from '@ledvik/ui-shared/display';

export const defaultTaxRatePercent = 27;

export type DeferredTaxLabel = 'liability' | 'asset' | 'none';

export interface DeferredTaxFigure {
  cost: number;
  carrying: number;
  taxValue: number;
  tempDiff: number;
  taxRate: number;
  deferredTax: number;
  label: DeferredTaxLabel;
}

export interface DeferredTaxPosition {
  carryingAmount: number;
  taxBase: number;
  temporaryDifference: number;
  deferredTax: number;
  kind: DeferredTaxLabel;
}

/** The register's book policy and depreciation convention the carrying amounts are computed with. */
export interface DeferredTaxOptions {
  policy?: BookPolicy;
  convention?: string;
}

export interface DeferredTaxPositionOptions extends DeferredTaxOptions {
  fyEndMonth: number;
  taxRate?: unknown;
}

export interface DeferredTaxClassRow {
  assetClass: string;
  openingBalance: number;
  movement: number;
  closingBalance: number;
  deferredTaxLiability: number;
  deferredTaxAsset: number;
}

export interface DeferredTaxTotals {
  openingBalance: number;
  movement: number;
  closingBalance: number;
  deferredTaxLiability: number;
  deferredTaxAsset: number;
  netPosition: number;
  netLabel: DeferredTaxLabel;
}

export interface DeferredTaxOffender {
  code: string;
  name: string;
  assetClass: string;
  carryingAmount: number;
  reason: string;
}

export interface TakeOnElection {
  electedOn: string;
  excludedCount: number;
}

export interface DeferredTaxGate {
  blocked: boolean;
  offenders: DeferredTaxOffender[];
  election: TakeOnElection | null;
}

export interface DeferredTaxSchedule {
  taxRate: number;
  rows: DeferredTaxClassRow[];
  totals: DeferredTaxTotals;
  missingTaxInfoRows: DeferredTaxOffender[];
  gate: DeferredTaxGate;
}

export interface DeferredTaxSummary {
  taxRate: number;
  deferredTaxLiability: number;
  deferredTaxAsset: number;
  netPosition: number;
  netLabel: DeferredTaxLabel;
  gate: DeferredTaxGate;
}

export type DeferredTaxScope = 'participating' | 'excluded_at_take_on' | 'no_allowance' | 'out_of_scope';

export const deferredTaxGateTitle = 'Deferred tax is not available yet';
export const deferredTaxGateExplanation =
  'Some assets have no confirmed tax position, so a deferred tax figure would be incomplete without saying so. Ledvik will not show a number it cannot stand behind. Resolve the assets below — or record a take-on deferral election — and deferred tax becomes available immediately.';

/** The register's rate when it is a finite number, else 27%. */
export function resolveTaxRate(value: unknown): number {
  return isFiniteNumber(value) ? value : defaultTaxRatePercent;
}

const labelOf = (amount: number): DeferredTaxLabel => (amount > 0 ? 'liability' : amount < 0 ? 'asset' : 'none');

const policyOf = (options: DeferredTaxOptions): DepreciationPolicy => ({
  ...(options.policy ?? {}),
  ...(options.convention !== undefined ? { convention: options.convention } : {}),
});

/** The deferred tax on one asset at a financial year end. */
export function deferredTaxForAsset(
  asset: Asset,
  fyEndMonth: number,
  fy: number,
  ratePercent: number,
  options: DeferredTaxOptions = {},
): DeferredTaxFigure {
  if (isWorkInProgress(asset) || !isHeldAtYearEnd(asset, fyEndMonth, fy)) {
    return { cost: 0, carrying: 0, taxValue: 0, tempDiff: 0, taxRate: ratePercent, deferredTax: 0, label: 'none' };
  }
  const carrying = carryingAmountAtYearEnd(asset, fyEndMonth, fy, policyOf(options));
  const taxValue = taxValueAtYearEnd(asset, fyEndMonth, fy);
  const declaresAllowance = asset.noAllowanceDeclared !== true && isCurrentTreatment(asset.taxTreatment);
  const tempDiff = declaresAllowance ? cents(carrying - taxValue) : 0;
  const deferredTax = cents((tempDiff * ratePercent) / 100);
  return { cost: asset.cost ?? 0, carrying, taxValue, tempDiff, taxRate: ratePercent, deferredTax, label: labelOf(deferredTax) };
}

/** The asset's deferred tax position at a year end, each amount to the cent. */
export function deferredTaxPosition(asset: Asset, fy: number, options: DeferredTaxPositionOptions): DeferredTaxPosition {
  const f = deferredTaxForAsset(asset, options.fyEndMonth, fy, resolveTaxRate(options.taxRate), options);
  return {
    carryingAmount: cents(f.carrying),
    taxBase: cents(f.taxValue),
    temporaryDifference: cents(f.tempDiff),
    deferredTax: cents(f.deferredTax),
    kind: f.label,
  };
}

function heldWithCost(asset: Asset, fyEndMonth: number, fy: number): boolean {
  return !isWipStatus(asset) && isFiniteNumber(asset.cost) && isHeldDuringYear(asset, fyEndMonth, fy);
}

/** Whether the asset takes part in a year's deferred tax: held during it with a cost, not WIP, not excluded by the election. */
export function participatesInDeferredTax(asset: Asset, fyEndMonth: number, fy: number): boolean {
  return heldWithCost(asset, fyEndMonth, fy) && asset.taxDeferralExcluded !== true;
}

export function deferredTaxScope(asset: Asset, fy: number, fyEndMonth: number): DeferredTaxScope {
  if (!nonBlankText(asset.assetClass)) return 'out_of_scope';
  if (!heldWithCost(asset, fyEndMonth, fy) || !isHeldAtYearEnd(asset, fyEndMonth, fy)) return 'out_of_scope';
  switch (taxState(asset)) {
    case 'deferral_excluded':
      return 'excluded_at_take_on';
    case 'no_allowance':
      return 'no_allowance';
    case 'supplied':
      return 'participating';
    default:
      return 'out_of_scope';
  }
}

export function deferredTaxGate(
  assets: readonly Asset[],
  fyEndMonth: number,
  fy: number,
  ratePercent: number,
  electedOn: string | null | undefined,
  options: DeferredTaxOptions = {},
): DeferredTaxGate {
  const yearEnd = financialYearEndIso(fy, fyEndMonth);
  const offenders: DeferredTaxOffender[] = [];
  for (const a of assets) {
    if (!participatesInDeferredTax(a, fyEndMonth, fy) || taxState(a) !== 'unconfirmed') continue;
    offenders.push({
      code: a.code,
      name: a.name,
      assetClass: classAt(a, yearEnd),
      carryingAmount: deferredTaxPosition(a, fy, { ...options, fyEndMonth, taxRate: ratePercent }).carryingAmount,
      reason: taxStateReason(a)!,
    });
  }
  const excludedCount = assets.filter((a) => a.disposed !== true && a.taxDeferralExcluded === true).length;
  return {
    blocked: offenders.length > 0,
    offenders,
    election: nonBlankText(electedOn) ? { electedOn, excludedCount } : null,
  };
}

interface ClassSums {
  opening: number;
  closing: number;
  liability: number;
  asset: number;
}

function classRows(assets: readonly Asset[], fyEndMonth: number, fy: number, rate: number, options: DeferredTaxOptions): DeferredTaxClassRow[] {
  const sums = new Map<string, ClassSums>();
  const sumsOf = (name: string) => {
    let s = sums.get(name);
    if (!s) sums.set(name, (s = { opening: 0, closing: 0, liability: 0, asset: 0 }));
    return s;
  };
  const positionOptions = { ...options, fyEndMonth, taxRate: rate };
  const openingEnd = financialYearEndIso(fy - 1, fyEndMonth);
  const closingEnd = financialYearEndIso(fy, fyEndMonth);
  for (const a of assets) {
    if (!participatesInDeferredTax(a, fyEndMonth, fy)) continue;
    const opening = sumsOf(classAt(a, openingEnd));
    opening.opening = cents(opening.opening + deferredTaxPosition(a, fy - 1, positionOptions).deferredTax);
    const closingFigure = deferredTaxPosition(a, fy, positionOptions).deferredTax;
    const closing = sumsOf(classAt(a, closingEnd));
    closing.closing = cents(closing.closing + closingFigure);
    if (closingFigure > 0) closing.liability = cents(closing.liability + closingFigure);
    if (closingFigure < 0) closing.asset = cents(closing.asset - closingFigure);
  }
  return orderClasses(sums.keys()).map((name) => {
    const s = sums.get(name)!;
    return {
      assetClass: name,
      openingBalance: s.opening,
      movement: cents(s.closing - s.opening),
      closingBalance: s.closing,
      deferredTaxLiability: s.liability,
      deferredTaxAsset: s.asset,
    };
  });
}

const zeroTotals: DeferredTaxTotals = {
  openingBalance: 0,
  movement: 0,
  closingBalance: 0,
  deferredTaxLiability: 0,
  deferredTaxAsset: 0,
  netPosition: 0,
  netLabel: 'none',
};

export function deferredTaxSchedule(
  assets: readonly Asset[],
  fyEndMonth: number,
  fy: number,
  taxRate: unknown,
  electedOn: string | null | undefined,
  options: DeferredTaxOptions = {},
): DeferredTaxSchedule {
  const rate = resolveTaxRate(taxRate);
  const gate = deferredTaxGate(assets, fyEndMonth, fy, rate, electedOn, options);
  if (gate.blocked) return { taxRate: rate, rows: [], totals: { ...zeroTotals }, missingTaxInfoRows: gate.offenders, gate };
  const rows = classRows(assets, fyEndMonth, fy, rate, options);
  const sum = (pick: (r: DeferredTaxClassRow) => number) => rows.reduce((total, r) => cents(total + pick(r)), 0);
  const openingBalance = sum((r) => r.openingBalance);
  const closingBalance = sum((r) => r.closingBalance);
  const totals: DeferredTaxTotals = {
    openingBalance,
    movement: cents(closingBalance - openingBalance),
    closingBalance,
    deferredTaxLiability: sum((r) => r.deferredTaxLiability),
    deferredTaxAsset: sum((r) => r.deferredTaxAsset),
    netPosition: closingBalance,
    netLabel: labelOf(closingBalance),
  };
  return { taxRate: rate, rows, totals, missingTaxInfoRows: gate.offenders, gate };
}

export function deferredTaxSummary(
  assets: readonly Asset[],
  fyEndMonth: number,
  fy: number,
  taxRate: unknown,
  electedOn: string | null | undefined,
  options: DeferredTaxOptions = {},
): DeferredTaxSummary {
  const s = deferredTaxSchedule(assets, fyEndMonth, fy, taxRate, electedOn, options);
  return {
    taxRate: s.taxRate,
    deferredTaxLiability: s.totals.deferredTaxLiability,
    deferredTaxAsset: s.totals.deferredTaxAsset,
    netPosition: s.totals.netPosition,
    netLabel: s.totals.netLabel,
    gate: s.gate,
  };
}

// ---- The take-on tax deferral election

export function takeOnElectionNote(election: { electedOn: string; excludedCount: number }): string {
  const n = election.excludedCount;
  return `Take-on assets excluded from tax by user election on ${displayDate(election.electedOn)} (${n} ${n === 1 ? 'asset' : 'assets'}).`;
}

/** Whether the election can cover an asset whose tax position is unconfirmed. */
function electionCovers(asset: Asset): boolean {
  return (
    nonBlankText(asset.takeOnDate) &&
    asset.takeOnSource !== 'wip_transfer' &&
    asset.taxTreatment !== supersededLeaseholdLabel &&
    !(asset.taxTreatment === section12cLabel && typeof asset.s12cNewOrUnused !== 'boolean')
  );
}

export interface TakeOnElectionCoverage {
  coveredCount: number;
  notCoveredCount: number;
  notCovered: Asset[];
}

const awaitingTax = (a: Asset) => a.disposed !== true && taxState(a) === 'unconfirmed';
/** A take-on asset disposed of with its tax position still unconfirmed: its wear and tear is kept outside the register like the rest of the take-on population, so the election covers it too (else it would hold the gate shut for the years it was held). */
const disposedTakeOn = (a: Asset) => a.disposed === true && taxState(a) === 'unconfirmed' && electionCovers(a);
const electionTakes = (a: Asset) => (awaitingTax(a) && electionCovers(a)) || disposedTakeOn(a);

export function takeOnElectionCoverage(assets: readonly Asset[]): TakeOnElectionCoverage {
  const waiting = assets.filter(awaitingTax);
  const notCovered = waiting.filter((a) => !electionCovers(a));
  const covered = assets.filter(electionTakes).length;
  return { coveredCount: covered, notCoveredCount: notCovered.length, notCovered };
}

export const takeOnElectionStatements: readonly string[] = [
  'The take-on assets covered by this election are excluded from deferred tax. Ledvik will not calculate or report a deferred tax position for them.',
  'Wear and tear for those assets stays exactly where it is today — maintained outside Ledvik, in your existing schedule.',
  'Every new asset added from here gets full tax treatment from day one, with no gaps.',
  "At year-end you combine Ledvik's tax output for new assets with your existing manual workings for the old ones.",
  'As the old assets write off over the years, the register migrates itself. Nothing needs to be redone later.',
];

const slogans: readonly string[] = [
  'Leave the past where it is. Ledvik handles everything from here.',
  'The old register keeps its secrets. The new one starts clean.',
  'History stays in the spreadsheet. The future lives here.',
  'Some things are better left in the archive.',
  'Draw a line. Ledvik takes it from today.',
];

export function takeOnElectionSlogan(n: number): string {
  const i = ((Math.trunc(n) % slogans.length) + slogans.length) % slogans.length;
  return slogans[i]!;
}

/** Records the election: every covered asset is excluded, the date is kept and the register's audit log says so. */
export function electTakeOnTaxDeferral(register: RegisterDocument, electedOn: string, timestamp: string): RegisterDocument {
  let assetCount = 0;
  const assets = register.assets.map((a) => {
    if (!electionTakes(a)) return a;
    assetCount++;
    return { ...a, taxDeferralExcluded: true as const };
  });
  const entry: RegisterAuditEntry = {
    timestamp,
    field: 'takeOnTaxDeferralElection',
    oldValue: register.registerSettings.takeOnTaxDeferralElectedOn ?? null,
    newValue: { electedOn, assetCount },
    reason: takeOnElectionStatements.join(' '),
    category: 'accounting_estimate_change',
  };
  return {
    ...register,
    assets,
    registerSettings: { ...register.registerSettings, takeOnTaxDeferralElectedOn: electedOn },
    registerAuditLog: [...(register.registerAuditLog ?? []), entry],
  };
}
