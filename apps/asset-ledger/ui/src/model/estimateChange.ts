// Changes in accounting estimate: a revised remaining life, residual value
// or method, effective from a date in the working year and applied
// prospectively from the carrying amount at that date. The asset keeps the
// change it supersedes, so every earlier year still computes from the
// estimates that applied then; its history records old and new values.

import {
  applyPatch,
  assertDatesUnchanged,
  depreciationStartDate,
  reverseDepreciationComplete,
  taxAttestationEntry,
  type Asset,
  type AssetPatch,
  type BookMethod,
  type ChangeEntry,
  type StoredEstimateChange,
} from './asset';
import { assetClassDepreciates, validateResidualAgainstCost, validateResidualValue } from './assetClasses';
import { addDays, addMonths, dayOf, isIsoDate, isoOf } from './calendar';
import { bookOptions, carryingAmountAt, missingRateWarning, yearsBetween, type DepreciationPolicy } from './depreciation';
import { financialYearBounds, financialYearInProgress, registerFyEndMonth } from './fiscalYears';
import { cents, isFiniteNumber, nonBlankText, plainAmount, recordStamp, refuse, succeed, type Outcome } from './money';
import type { RegisterDocument } from './register';
import { isWipStatus } from './wip';
import { markRestatedYears } from './workingYear';

export interface EstimateChangeParams {
  newUsefulLifeRemaining: number;
  newResidualValue?: number;
  /** "YYYY-MM-DD"; today when absent. */
  effectiveDate?: string;
  reason: string;
  /** Today's date, "YYYY-MM-DD"; the UTC date when absent. */
  today?: string;
  workingFyYear?: number;
  /** The register's book policy. */
  method?: BookMethod;
  diminishingBalanceRate?: number;
  convention?: string;
  newMethod?: BookMethod;
  newDiminishingBalanceRate?: number;
  /** The instant stamped on the history entry; now when absent. */
  now?: Date;
}

export interface EstimateChangeRecorded {
  assets: Asset[];
  message: string;
}

const isMethod = (v: unknown): v is BookMethod => v === 'StraightLine' || v === 'DiminishingBalance';
const round4 = (x: number) => Math.round(x * 10000) / 10000;
const utcToday = () => new Date().toISOString().slice(0, 10);

/** Whether the change chooses or keeps an explicit method rather than the plain straight-line revision. */
export function isMethodAwareChange(asset: Asset, params: Pick<EstimateChangeParams, 'method' | 'newMethod'>): boolean {
  return (
    params.method !== undefined ||
    params.newMethod !== undefined ||
    isMethod(asset.depreciationMethod) ||
    isMethod(asset.estimateChangeMethod)
  );
}

/** The asset's latest change as the stored object the next change keeps; none without one. */
function storedChange(asset: Asset): StoredEstimateChange | undefined {
  if (!nonBlankText(asset.estimateChangeDate)) return undefined;
  const stored: StoredEstimateChange = { date: asset.estimateChangeDate };
  if (asset.estimateChangeCarryingAmount !== undefined) stored.carryingAmount = asset.estimateChangeCarryingAmount;
  if (asset.estimateChangeResidualValue !== undefined) stored.residualValue = asset.estimateChangeResidualValue;
  if (asset.estimateChangeUsefulLifeRemaining !== undefined) stored.usefulLifeRemaining = asset.estimateChangeUsefulLifeRemaining;
  if (asset.estimateChangeMethod !== undefined) stored.method = asset.estimateChangeMethod;
  if (asset.estimateChangeDiminishingBalanceRate !== undefined) stored.diminishingBalanceRate = asset.estimateChangeDiminishingBalanceRate;
  if (asset.estimateChangeConvention !== undefined) stored.convention = asset.estimateChangeConvention;
  if (asset.estimateChangePrevious !== undefined) stored.previous = asset.estimateChangePrevious;
  return stored;
}

/** The remaining life the carrying amount implies at the rate the asset has been depreciating; none when it cannot be measured. */
export function priorRemainingLife(asset: Asset, carryingAmount: number): number | undefined {
  if (nonBlankText(asset.estimateChangeDate)) {
    const life = asset.estimateChangeUsefulLifeRemaining;
    const changeCarrying = asset.estimateChangeCarryingAmount;
    if (!isFiniteNumber(life) || life <= 0 || !isFiniteNumber(changeCarrying)) return undefined;
    const residual = asset.estimateChangeResidualValue ?? 0;
    if (changeCarrying <= residual) return 0;
    return round4(Math.max(0, (carryingAmount - residual) / ((changeCarrying - residual) / life)));
  }
  const life = asset.usefulLife;
  if (!isFiniteNumber(life) || life <= 0) return undefined;
  const cost = asset.cost ?? 0;
  const residual = asset.residualValue ?? 0;
  if (cost <= residual) return 0;
  return round4(Math.max(0, (carryingAmount - residual) / ((cost - residual) / life)));
}

/** A diminishing-balance asset's prior remaining life, measured by the time elapsed since its life was last set. */
function elapsedRemainingLife(asset: Asset, effectiveDate: string, convention: string | undefined, fyEndMonth: number): number | undefined {
  const previous = nonBlankText(asset.estimateChangeDate);
  const takeOn = nonBlankText(asset.takeOnDate) ? asset.takeOnDate : '';
  const start = depreciationStartDate(asset);
  const baseDate = previous ? asset.estimateChangeDate! : takeOn || start;
  const baseLife = previous ? asset.estimateChangeUsefulLifeRemaining : asset.usefulLife;
  const base = dayOf(baseDate);
  if (!base || !isFiniteNumber(baseLife)) return undefined;
  const rule = (previous ? asset.estimateChangeConvention : undefined) ?? convention ?? 'Monthly';
  let from = base;
  if (previous || takeOn !== '') from = rule === 'Daily' ? addDays(base, 1) : addMonths({ ...base, day: 1 }, 1);
  let elapsed = yearsBetween(isoOf(from), effectiveDate, rule, fyEndMonth);
  const freshTakeOn = asset.takeOnAccDepreciation === 0 && start === takeOn;
  if (!previous && takeOn !== '' && asset.remainingUsefulLifeConfirmedAtTakeOn !== true && start !== '' && !freshTakeOn) {
    elapsed += yearsBetween(start, takeOn, rule, fyEndMonth);
  }
  return round4(Math.max(0, baseLife - elapsed));
}

const validRate = (rate: unknown) => isFiniteNumber(rate) && rate > 0 && rate <= 100;

/** Records a change in accounting estimate on the asset of the code, in a new list; the given list is left as it was. */
export function recordEstimateChange(
  assets: readonly Asset[],
  code: string,
  fyEndMonth: number,
  params: EstimateChangeParams,
): Outcome<EstimateChangeRecorded> {
  const reason = typeof params.reason === 'string' ? params.reason.trim() : '';
  if (reason === '') return refuse('A reason for the change in accounting estimate is required.');
  const wanted = code.toLowerCase();
  const position = assets.findIndex((a) => typeof a.code === 'string' && a.code.toLowerCase() === wanted);
  if (position < 0) return refuse(`No asset found with code ${code}.`);
  const asset = assets[position]!;
  if (!assetClassDepreciates(asset.assetClass)) return refuse(`${asset.assetClass} does not depreciate; there is no estimate to change.`);
  if (asset.disposed === true) return refuse('Cannot change estimate on a disposed asset.');
  const today = params.today ?? utcToday();
  if (isWipStatus(asset) || (nonBlankText(asset.availableForUseDate) && asset.availableForUseDate > today)) {
    return refuse('Cannot change estimate on a work-in-progress asset.');
  }
  const effective = params.effectiveDate ?? today;
  if (!isIsoDate(effective)) return refuse('Effective date must be in YYYY-MM-DD format.');
  const workingFy =
    isFiniteNumber(params.workingFyYear) && params.workingFyYear > 0 ? params.workingFyYear : financialYearInProgress(fyEndMonth, today);
  const [fyStart, fyEnd] = financialYearBounds(workingFy, fyEndMonth);
  if (effective < fyStart || effective > fyEnd) {
    return refuse(`Effective date must fall in FY${workingFy}, the financial year this register is open for capture in.`);
  }
  const start = depreciationStartDate(asset);
  if (start !== '' && effective < start) {
    return refuse(`Effective date (${effective}) cannot be before the asset's depreciation start date (${start}).`);
  }
  const methodAware = isMethodAwareChange(asset, params);
  const life = params.newUsefulLifeRemaining;
  if (!isFiniteNumber(life) || life <= 0 || (!methodAware && !Number.isInteger(life))) {
    return refuse(
      methodAware ? 'Remaining useful life must be a positive number of years.' : 'Remaining useful life must be a positive whole number of years.',
    );
  }
  const previous = storedChange(asset);
  if (previous && effective <= previous.date!) return refuse('Effective date must be after the previous change in estimate.');

  const policy = { ...(params.method ? { method: params.method } : {}), ...(params.diminishingBalanceRate !== undefined ? { rate: params.diminishingBalanceRate } : {}) };
  const book = bookOptions(asset, policy);
  const previousMethod = previous && isMethod(previous.method) ? previous.method : undefined;
  const currentMethod: BookMethod = previousMethod ?? book.method ?? 'StraightLine';
  const newMethod: BookMethod = params.newMethod ?? currentMethod;
  const currentRate = previousMethod ? previous!.diminishingBalanceRate : book.rate;
  const newRate = params.newDiminishingBalanceRate ?? currentRate;
  if (methodAware && newMethod === 'DiminishingBalance' && life > 1 && !validRate(newRate)) return refuse(missingRateWarning);

  const carryingPolicy: DepreciationPolicy = methodAware
    ? { ...policy, ...(params.convention !== undefined ? { convention: params.convention } : {}), fyEndMonth }
    : { convention: 'Monthly', fyEndMonth };
  const carrying = cents(carryingAmountAt(asset, effective, carryingPolicy));
  const prior =
    methodAware && currentMethod === 'DiminishingBalance'
      ? elapsedRemainingLife(asset, effective, params.convention, fyEndMonth)
      : priorRemainingLife(asset, carrying);

  let residual: number;
  if (params.newResidualValue !== undefined) {
    const allowed = validateResidualValue(asset.assetClass, params.newResidualValue);
    if (!allowed.ok) return allowed;
    residual = params.newResidualValue;
  } else {
    residual = previous?.residualValue ?? asset.residualValue ?? 0;
  }
  const belowCarrying = validateResidualAgainstCost(residual, carrying);
  if (!belowCarrying.ok) return belowCarrying;

  const priorResidual = previous ? (previous.residualValue ?? 0) : (asset.residualValue ?? 0);
  const entry: ChangeEntry = {
    timestamp: recordStamp(params.now ?? new Date()),
    field: 'estimate_change',
    oldValue: {
      usefulLifeRemaining: null,
      ...(prior !== undefined ? { priorRemainingUsefulLife: prior } : {}),
      residualValue: priorResidual,
      method: methodAware ? currentMethod : 'Straight-line',
      ...(methodAware && currentMethod === 'DiminishingBalance' ? { diminishingBalanceRate: currentRate } : {}),
    },
    newValue: {
      effectiveDate: effective,
      carryingAmount: carrying,
      usefulLifeRemaining: life,
      residualValue: residual,
      method: methodAware ? newMethod : 'Straight-line',
      ...(methodAware && newMethod === 'DiminishingBalance' ? { diminishingBalanceRate: newRate } : {}),
    },
    reason,
  };
  const patch: AssetPatch = {
    estimateChangeDate: effective,
    estimateChangeCarryingAmount: carrying,
    estimateChangeResidualValue: residual,
    estimateChangeUsefulLifeRemaining: life,
    estimateChangeMethod: methodAware ? newMethod : 'Straight-line',
  };
  if (methodAware) {
    patch.depreciationMethod = currentMethod;
    patch.diminishingBalanceRate = currentRate;
    patch.estimateChangeDiminishingBalanceRate = newMethod === 'DiminishingBalance' ? newRate : undefined;
    patch.estimateChangeConvention = params.convention ?? 'Monthly';
    patch.estimateChangePrevious = previous;
  }
  const changed: Asset = { ...applyPatch(asset, patch), changeHistory: [...(asset.changeHistory ?? []), entry] };
  return succeed({
    assets: assets.map((a, i) => (i === position ? changed : a)),
    message: `Change in accounting estimate recorded: carrying amount of R${plainAmount(carrying)} at ${effective} will now depreciate to R${plainAmount(residual)} over ${life} remaining ${Number(life) === 1 ? 'year' : 'years'}.`,
  });
}

export interface AssetEstimateChange {
  newUsefulLifeRemaining: number;
  newResidualValue?: number;
  effectiveDate?: string;
  newMethod?: BookMethod;
  newDiminishingBalanceRate?: number;
  /** Other field edits made in the same form. */
  otherUpdates?: AssetPatch;
  generalReason?: string;
}

export interface AssetEstimateChangeOptions {
  reverseDepreciationComplete?: boolean;
  recordTaxAttestation?: boolean;
  today?: string;
  now?: Date;
}

/** The register-store action: the change with the form's other edits, on a copy of the register; a refusal changes nothing. */
export function applyAssetEstimateChange(
  register: RegisterDocument,
  code: string,
  change: AssetEstimateChange,
  reason: string,
  options: AssetEstimateChangeOptions = {},
): Outcome<RegisterDocument> {
  const fyEndMonth = registerFyEndMonth(register);
  const generalReason = nonBlankText(change.generalReason) ? change.generalReason : reason;
  const settings = register.registerSettings;
  const versioned = settings.bookDepreciationVersion === 1;
  const now = options.now ?? new Date();
  const today = options.today ?? now.toISOString().slice(0, 10);
  const params: EstimateChangeParams = {
    newUsefulLifeRemaining: change.newUsefulLifeRemaining,
    reason,
    today,
    now,
    ...(change.newResidualValue !== undefined ? { newResidualValue: change.newResidualValue } : {}),
    ...(change.effectiveDate !== undefined ? { effectiveDate: change.effectiveDate } : {}),
    ...(isFiniteNumber(register.workingFyYear) ? { workingFyYear: register.workingFyYear } : {}),
  };
  if (versioned || change.newMethod !== undefined) {
    params.method = settings.defaultDepreciationMethod ?? 'StraightLine';
    if (settings.diminishingBalanceRate !== undefined) params.diminishingBalanceRate = settings.diminishingBalanceRate;
    params.convention = settings.depreciationConvention;
    if (change.newMethod !== undefined) params.newMethod = change.newMethod;
    if (change.newDiminishingBalanceRate !== undefined) params.newDiminishingBalanceRate = change.newDiminishingBalanceRate;
  }
  const recorded = recordEstimateChange([...register.assets], code, fyEndMonth, params);
  if (!recorded.ok) return recorded;
  const wanted = code.toLowerCase();
  const position = recorded.value.assets.findIndex((a) => typeof a.code === 'string' && a.code.toLowerCase() === wanted);
  let asset = recorded.value.assets[position]!;
  const others = change.otherUpdates ?? {};
  if (Object.keys(others).length > 0) {
    const datesKept = assertDatesUnchanged(others);
    if (!datesKept.ok) return datesKept;
    const stamp = recordStamp(now);
    const entries: ChangeEntry[] = Object.entries(others).map(([field, value]) => ({
      timestamp: stamp,
      field,
      oldValue: (asset as unknown as Record<string, unknown>)[field] ?? null,
      newValue: value ?? null,
      reason: generalReason,
    }));
    asset = { ...applyPatch(asset, others), changeHistory: [...(asset.changeHistory ?? []), ...entries] };
  }
  if (options.reverseDepreciationComplete) {
    const reversed = reverseDepreciationComplete(asset, generalReason, now);
    if (!reversed.ok) return reversed;
    asset = reversed.value;
  }
  if (options.recordTaxAttestation) asset = { ...asset, changeHistory: [...(asset.changeHistory ?? []), taxAttestationEntry(now)] };
  const assets = recorded.value.assets.map((a, i) => (i === position ? asset : a));
  return succeed(markRestatedYears({ ...register, assets }, asset.estimateChangeDate!, today));
}
