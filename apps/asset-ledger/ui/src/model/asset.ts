// The asset record, its codes, the predicates every engine asks of it, its
// tax state and the patches and guards the register store applies.

import {
  assetClassHasTaxAllowance,
  classCodePrefix,
  isCurrentTreatment,
  leaseholdClass,
  section12cLabel,
  supersededLeaseholdLabel,
} from './assetClasses';
import { daysBetween, dayOf } from './calendar';
import { financialYearEndIso, previousYearEndIso } from './fiscalYears';
import { recordStamp, refuse, succeed, type Outcome } from './money';
import { isCapitalisedFromWip, isWorkInProgress } from './wip';

export interface ChangeEntry {
  timestamp: string;
  field: string;
  oldValue: unknown;
  newValue: unknown;
  reason: string;
  classification?: unknown;
}

/** An earlier change in accounting estimate, as the asset keeps its chain. */
export interface StoredEstimateChange {
  date?: string;
  carryingAmount?: number;
  residualValue?: number;
  usefulLifeRemaining?: number;
  method?: string;
  diminishingBalanceRate?: number;
  convention?: string;
  previous?: StoredEstimateChange;
}

export type BookMethod = 'StraightLine' | 'DiminishingBalance';
export type Convention = 'Monthly' | 'Daily';

export interface Asset {
  code: string;
  name: string;
  assetClass: string;
  customAssetClass?: true;
  location?: string;
  supplier?: string;
  serial?: string;
  numberPlate?: string;
  vin?: string;
  engineNumber?: string;
  origin?: string;
  isImported?: boolean;
  status?: string;
  wipNotInUse?: true;

  purchaseDate?: string;
  availableForUseDate?: string;
  takeOnDate?: string;
  disposalDate?: string;

  cost?: number;
  residualValue?: number;
  usefulLife?: number;
  depreciationMethod?: string;
  diminishingBalanceRate?: number;
  depreciationPaused?: true;
  depreciationPauseReason?: string;
  depreciationCompleteAtTakeOn?: true;
  remainingUsefulLifeConfirmedAtTakeOn?: true;
  smartRedederDecision?: string;
  smartRedederDecisionDate?: string;

  takeOnAccDepreciation?: number;
  takeOnCarryingAmount?: number;
  takeOnAccTaxAllowances?: number;
  takeOnSource?: string;

  taxTreatment?: string;
  taxPeriod?: number;
  s12cNewOrUnused?: boolean;
  taxUnconfirmed?: true;
  noAllowanceDeclared?: true;
  taxCost?: number;
  taxDeferralExcluded?: true;
  section11oClaimed?: boolean;

  isLeased?: true;
  leaseContractNumber?: string;
  leaseTermYears?: number;

  estimateChangeDate?: string;
  estimateChangeCarryingAmount?: number;
  estimateChangeResidualValue?: number;
  estimateChangeUsefulLifeRemaining?: number;
  estimateChangeMethod?: string;
  estimateChangeDiminishingBalanceRate?: number;
  estimateChangeConvention?: string;
  estimateChangePrevious?: StoredEstimateChange;

  disposed?: boolean;
  disposalType?: string;
  disposalReason?: string;
  disposalBuyerReference?: string;
  disposalJournalReference?: string;
  proceeds?: number;
  profitLoss?: number;

  changeHistory?: ChangeEntry[];
}

/** A change to an asset: a key set to undefined is removed from the record. */
export type AssetPatch = { [K in keyof Asset]?: Asset[K] | undefined };

export function applyPatch(asset: Asset, patch: AssetPatch): Asset {
  const next: Record<string, unknown> = { ...asset };
  for (const [key, value] of Object.entries(patch)) {
    if (value === undefined) delete next[key];
    else next[key] = value;
  }
  return next as unknown as Asset;
}

const present = (v: unknown) => v !== undefined && v !== null;
const filled = (v: unknown): v is string => typeof v === 'string' && v !== '';

// ---- Codes

function codeNumber(code: string, prefix: string): number | null {
  if (code.slice(0, prefix.length).toUpperCase() !== prefix) return null;
  const rest = code.slice(prefix.length);
  return /^\d+$/.test(rest) ? Number(rest) : null;
}

function largestNumber(codes: Iterable<string>, prefix: string): number {
  let largest = 0;
  for (const code of codes) {
    const n = codeNumber(code, prefix);
    if (n !== null && n > largest) largest = n;
  }
  return largest;
}

const codeFor = (prefix: string, n: number) => `${prefix}${String(n).padStart(4, '0')}`;

function knownCodes(assets: readonly Asset[], retiredCodes: Iterable<string>): string[] {
  return [...assets.map((a) => a.code).filter((c): c is string => typeof c === 'string'), ...retiredCodes];
}

/** The next code of a class: its prefix and one more than the largest number in use or retired. */
export function nextAssetCode(assets: readonly Asset[], className: string, retiredCodes: Iterable<string>): string {
  const prefix = classCodePrefix(className);
  return codeFor(prefix, largestNumber(knownCodes(assets, retiredCodes), prefix) + 1);
}

export interface AssetCodeAllocator {
  next(className: string): string;
  add(code: string): void;
}

/** The allocator of a batch: the largest number per prefix is read once and raised by every code added. */
export function createAssetCodeAllocator(assets: readonly Asset[], retiredCodes: Iterable<string>): AssetCodeAllocator {
  const codes = knownCodes(assets, retiredCodes);
  const largest = new Map<string, number>();
  const current = (prefix: string) => {
    let n = largest.get(prefix);
    if (n === undefined) largest.set(prefix, (n = largestNumber(codes, prefix)));
    return n;
  };
  return {
    next(className) {
      const prefix = classCodePrefix(className);
      const n = current(prefix) + 1;
      largest.set(prefix, n);
      return codeFor(prefix, n);
    },
    add(code) {
      codes.push(code);
      for (const [prefix, n] of largest) {
        const m = codeNumber(code, prefix);
        if (m !== null && m > n) largest.set(prefix, m);
      }
    },
  };
}

// ---- Predicates

export const knownOrigins = ['manual', 'imported', 'resolved'] as const;

export function assetOrigin(asset: Asset): string {
  if (filled(asset.origin)) return asset.origin;
  return asset.isImported === true ? 'imported' : 'manual';
}

export function isKnownOrigin(value: unknown): boolean {
  return (knownOrigins as readonly unknown[]).includes(value);
}

export function assetIdentifier(asset: Asset): string {
  const plate = typeof asset.numberPlate === 'string' ? asset.numberPlate.trim() : '';
  if (plate) return plate;
  return typeof asset.serial === 'string' ? asset.serial.trim() : '';
}

/** '' for work in progress; else the first of the available-for-use, purchase and take-on dates. */
export function depreciationStartDate(asset: Asset): string {
  if (isWorkInProgress(asset)) return '';
  for (const d of [asset.availableForUseDate, asset.purchaseDate, asset.takeOnDate]) if (filled(d)) return d;
  return '';
}

export function hasTakeOnBalances(asset: Asset): boolean {
  return filled(asset.takeOnDate) && (present(asset.takeOnAccDepreciation) || present(asset.takeOnCarryingAmount));
}

/** The date the asset joins the register; '' when it never does. */
export function recognitionDate(asset: Asset): string {
  if (hasTakeOnBalances(asset)) return asset.takeOnDate!;
  if (filled(asset.purchaseDate)) return asset.purchaseDate;
  return filled(asset.takeOnDate) ? asset.takeOnDate : '';
}

export function isLegacyTakeOn(asset: Asset): boolean {
  return hasTakeOnBalances(asset) && !isCapitalisedFromWip(asset);
}

export function isOnRegisterBy(asset: Asset, iso: string): boolean {
  const recognised = recognitionDate(asset);
  return recognised !== '' && recognised <= iso;
}

export function isHeldAt(asset: Asset, iso: string): boolean {
  return isOnRegisterBy(asset, iso) && (!filled(asset.disposalDate) || asset.disposalDate > iso);
}

export function isRecognisedByYearEnd(asset: Asset, fyEndMonth: number, fy: number): boolean {
  return isOnRegisterBy(asset, financialYearEndIso(fy, fyEndMonth));
}

export function isHeldAtYearEnd(asset: Asset, fyEndMonth: number, fy: number): boolean {
  return isHeldAt(asset, financialYearEndIso(fy, fyEndMonth));
}

export function isHeldDuringYear(asset: Asset, fyEndMonth: number, fy: number): boolean {
  if (!isRecognisedByYearEnd(asset, fyEndMonth, fy)) return false;
  return !filled(asset.disposalDate) || asset.disposalDate > previousYearEndIso(fy, fyEndMonth);
}

export function takeOnDateInFuture(asset: Asset, today: string): boolean {
  return filled(asset.takeOnDate) && asset.takeOnDate > today;
}

export const takeOnLifeMismatchText =
  'Imported opening balances do not appear to align with the selected useful life or depreciation rate. The app will preserve the imported cost, accumulated depreciation, and carrying amount as take-on balances. Review future depreciation terms before finalising.';

/** Whether the take-on accumulated depreciation strays from straight line over the life: a review signal. */
export function takeOnLifeMismatch(asset: Asset): boolean {
  const purchase = dayOf(asset.purchaseDate);
  const takeOn = dayOf(asset.takeOnDate);
  const cost = asset.cost ?? NaN;
  const life = asset.usefulLife ?? NaN;
  const recordedRaw = asset.takeOnAccDepreciation;
  if (!purchase || !takeOn || !(cost > 0) || !(life > 0) || typeof recordedRaw !== 'number') return false;
  const depreciable = cost - (asset.residualValue ?? 0);
  if (!(depreciable > 0) || !(asset.takeOnDate! > asset.purchaseDate!)) return false;
  const days = daysBetween(purchase, takeOn);
  const annual = depreciable / life;
  const expected = Math.min(depreciable, (annual * days) / 365);
  const recorded = Math.min(Math.max(recordedRaw, 0), depreciable);
  const tolerance = Math.max(0.01 * life, annual, 0.01);
  return Math.abs(expected - recorded) > tolerance;
}

// ---- Tax state

export type TaxState = 'not_applicable' | 'no_allowance' | 'deferral_excluded' | 'unconfirmed' | 'supplied';

export const taxStateLabels: Record<TaxState, string> = {
  not_applicable: 'Not yet applicable',
  no_allowance: 'No allowance',
  deferral_excluded: 'Excluded by election',
  unconfirmed: 'Needs tax info',
  supplied: 'Tax supplied',
};

export const supersededLabelReason =
  'Tax treatment recorded as the superseded Section 11(f) label. Select Section 11(g) at lease term on this asset to resolve.';

const takeOnAllowancesMissing = (asset: Asset) => filled(asset.takeOnDate) && !present(asset.takeOnAccTaxAllowances);

export function taxState(asset: Asset): TaxState {
  if (isWorkInProgress(asset)) return 'not_applicable';
  if (!assetClassHasTaxAllowance(asset.assetClass)) return 'no_allowance';
  if (asset.taxDeferralExcluded === true) return 'deferral_excluded';
  if (asset.taxUnconfirmed === true) return 'unconfirmed';
  if (asset.noAllowanceDeclared === true) return 'no_allowance';
  if (!isCurrentTreatment(asset.taxTreatment) || takeOnAllowancesMissing(asset)) return 'unconfirmed';
  return 'supplied';
}

/** Why an asset needs tax information; null when its state is not unconfirmed. */
export function taxStateReason(asset: Asset): string | null {
  if (taxState(asset) !== 'unconfirmed') return null;
  if (asset.taxUnconfirmed === true) return 'Tax treatment marked as unconfirmed';
  if (asset.taxTreatment === supersededLeaseholdLabel) return supersededLabelReason;
  if (takeOnAllowancesMissing(asset) && filled(asset.taxTreatment)) return 'Take-on accumulated tax allowances not provided';
  if (assetOrigin(asset) === 'imported') return 'Imported asset missing tax information';
  return 'No tax treatment captured';
}

/** The tax states of the assets not disposed. */
export function countTaxStates(assets: readonly Asset[]): Record<TaxState, number> {
  const counts: Record<TaxState, number> = {
    not_applicable: 0,
    no_allowance: 0,
    deferral_excluded: 0,
    unconfirmed: 0,
    supplied: 0,
  };
  for (const a of assets) if (a.disposed !== true) counts[taxState(a)]++;
  return counts;
}

// ---- Patches

export function declareNoAllowancePatch(flag: boolean): AssetPatch {
  if (!flag) return { noAllowanceDeclared: undefined };
  return {
    noAllowanceDeclared: true,
    taxUnconfirmed: undefined,
    taxTreatment: undefined,
    taxPeriod: undefined,
    s12cNewOrUnused: undefined,
  };
}

/** Choosing a treatment clears the no-allowance declaration and the unconfirmed mark, and the 12C answer unless 12C. */
export function chooseTreatmentPatch(label: string, s12cNewOrUnused?: boolean): AssetPatch {
  const patch: AssetPatch = { taxTreatment: label, noAllowanceDeclared: undefined, taxUnconfirmed: undefined };
  if (label !== section12cLabel) patch.s12cNewOrUnused = undefined;
  else if (s12cNewOrUnused !== undefined) patch.s12cNewOrUnused = s12cNewOrUnused;
  return patch;
}

export function deferralExclusionPatch(flag: boolean): AssetPatch {
  return { taxDeferralExcluded: flag ? true : undefined };
}

export function depreciationCompletePatch(flag: boolean): AssetPatch {
  return { depreciationCompleteAtTakeOn: flag ? true : undefined };
}

// ---- Guards

export const registrationDatesMessage =
  'Dates cannot be modified after registration. To correct a WIP transfer date, use Reverse Transfer then transfer again. To discard a still-WIP asset, cancel it from the WIP page and re-add it.';

export function assertDatesUnchanged(patch: AssetPatch): Outcome<void> {
  for (const key of ['purchaseDate', 'availableForUseDate', 'takeOnDate'] as const) {
    if (key in patch) return refuse(registrationDatesMessage);
  }
  return succeed(undefined);
}

/** The fields that say what tax position an asset held: a disposed asset still takes them, since confirming them corrects no recorded cost, date or proceeds. */
const taxPositionFields: ReadonlySet<string> = new Set(['taxTreatment', 'taxPeriod', 's12cNewOrUnused', 'taxUnconfirmed', 'noAllowanceDeclared', 'takeOnAccTaxAllowances']);

export const isTaxPositionPatch = (patch: AssetPatch): boolean => {
  const keys = Object.keys(patch);
  return keys.length > 0 && keys.every((k) => taxPositionFields.has(k));
};

export function assertNotDisposed(asset: Asset, patch?: AssetPatch): Outcome<void> {
  if (asset.disposed === true && !(patch !== undefined && isTaxPositionPatch(patch)))
    return refuse('Disposed assets are locked. Use Reverse Disposal to make a correction.');
  return succeed(undefined);
}

export function reverseDepreciationComplete(asset: Asset, reason: string, now: Date): Outcome<Asset> {
  if (asset.depreciationCompleteAtTakeOn !== true) return succeed(asset);
  if (reason.trim() === '') return refuse('A reason for reversing depreciation-complete status is required.');
  const next = applyPatch(asset, depreciationCompletePatch(false));
  const entry: ChangeEntry = {
    timestamp: recordStamp(now),
    field: 'depreciationCompleteAtTakeOn',
    oldValue: true,
    newValue: null,
    reason,
  };
  return succeed({ ...next, changeHistory: [...(asset.changeHistory ?? []), entry] });
}

/** The history entry recording the user's Section 11(g) attestation for a leasehold improvement. */
export function taxAttestationEntry(now: Date): ChangeEntry {
  const instant = now.toISOString();
  return {
    timestamp: recordStamp(now),
    field: 'tax_attestation',
    oldValue: null,
    newValue: { Event: 'TaxAttestation', Class: leaseholdClass, UserConfirmed: true, Timestamp: instant },
    reason: `[Event: TaxAttestation][Class: ${leaseholdClass}][UserConfirmed: True][Timestamp: ${instant}]`,
  };
}
