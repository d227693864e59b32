// SARS capital allowances on each asset from its stored tax treatment: the
// accumulated allowances at a year end or a date, the tax value, the tax
// rundown row of a year, and at a disposal the recoupment, the scrapping
// allowance or a possible capital gain. The accounting cost is the tax cost
// in every figure; a recorded `taxCost` is only kept for reference.

import {
  assetClassHasTaxAllowance,
  defaultTaxPeriod,
  section12cLabel,
  supersededLeaseholdLabel,
  taxTreatmentLabels,
} from './assetClasses';
import {
  depreciationStartDate,
  isLegacyTakeOn,
  isOnRegisterBy,
  isRecognisedByYearEnd,
  recognitionDate,
  taxState,
  type Asset,
} from './asset';
import { isIsoDate } from './calendar';
import {
  financialYearEndIso,
  financialYearOf,
  financialYearOfMonth,
  firstYearAfterMonth,
} from './fiscalYears';
import { capAt, cents, isFiniteNumber } from './money';
import { isCapitalisedFromWip, wipTransferDate } from './wip';

/** How a stored treatment label computes; null for any other text or none. */
export type AllowanceRule = 'wearAndTear' | 'leasehold' | 'farming12B' | 'solar12B' | 'buildings13quin' | 'farmingPara12' | 'plant12C';

const rules: Record<string, AllowanceRule> = {
  [taxTreatmentLabels[0]]: 'wearAndTear',
  [taxTreatmentLabels[1]]: 'farming12B',
  [taxTreatmentLabels[2]]: 'solar12B',
  [taxTreatmentLabels[3]]: 'buildings13quin',
  [taxTreatmentLabels[4]]: 'farmingPara12',
  [taxTreatmentLabels[5]]: 'leasehold',
  [supersededLeaseholdLabel]: 'leasehold',
  [taxTreatmentLabels[6]]: 'plant12C',
};

/** The rule of a stored treatment, matched by its label text; the superseded 11(f) label computes as 11(g). */
export function allowanceRule(label: unknown): AllowanceRule | null {
  return typeof label === 'string' && Object.prototype.hasOwnProperty.call(rules, label) ? rules[label]! : null;
}

/** Year-by-year rates as fractions of cost. */
const farming12BRates = [0.5, 0.3, 0.2];
const plant12CNewRates = [0.4, 0.2, 0.2, 0.2];
const plant12CUsedRates = [0.2, 0.2, 0.2, 0.2, 0.2];
const buildings13quinRate = 0.05;
const buildings13quinYears = 20;
const leaseWriteOffLimit = 25;

const filled = (v: unknown): v is string => typeof v === 'string' && v !== '';
const positive = (v: unknown): v is number => isFiniteNumber(v) && v > 0;

/** The Section 11(e) write-off period: the asset's own period above 0, else its class default. */
export function taxWriteOffPeriod(asset: Asset): number {
  return positive(asset.taxPeriod) ? asset.taxPeriod : defaultTaxPeriod(asset.assetClass);
}

/** The leasehold write-off period: the lease term above 0, at most 25 years; 0 when none can be computed. */
export function leaseWriteOffPeriod(asset: Asset): number {
  return positive(asset.leaseTermYears) ? Math.min(asset.leaseTermYears, leaseWriteOffLimit) : 0;
}

const yearOf = (iso: string) => Number(iso.slice(0, 4));
const monthOf = (iso: string) => Number(iso.slice(5, 7));
const monthIndex = (iso: string) => yearOf(iso) * 12 + monthOf(iso);

/** The year of allowance a financial year is for the asset, 1 for the year it came into use; 0 without a start date. */
export function taxYearIndex(asset: Asset, fyEndMonth: number, fy: number): number {
  const start = depreciationStartDate(asset);
  if (!filled(start)) return 0;
  return 1 + fy - financialYearOfMonth(yearOf(start), monthOf(start), fyEndMonth);
}

/** The sum of a profile's rates over years `from` to `to` (years outside the profile add nothing). */
function rateSum(rates: readonly number[], from: number, to: number): number {
  let sum = 0;
  for (let year = Math.max(from, 1); year <= Math.min(to, rates.length); year++) sum += rates[year - 1]!;
  return sum;
}

const plant12CRates = (asset: Asset) => (asset.s12cNewOrUnused === true ? plant12CNewRates : plant12CUsedRates);

/** The months-based write-off period of a treatment apportioned by months; null for the others. */
function monthlyPeriod(rule: AllowanceRule | null, asset: Asset): number | null {
  if (rule === 'wearAndTear') return taxWriteOffPeriod(asset);
  if (rule === 'leasehold') return leaseWriteOffPeriod(asset);
  return null;
}

const hasTakeOnAllowances = (asset: Asset) => filled(asset.takeOnDate) && isFiniteNumber(asset.takeOnAccTaxAllowances);

/** Whether the asset can carry any allowance at all. */
function attractsAllowance(asset: Asset): boolean {
  return (
    assetClassHasTaxAllowance(asset.assetClass) &&
    asset.noAllowanceDeclared !== true &&
    filled(depreciationStartDate(asset)) &&
    positive(asset.cost)
  );
}

function takeOnRuleAtYearEnd(asset: Asset, fyEndMonth: number, fy: number, n: number): number {
  const cost = asset.cost!;
  const takeOnDate = asset.takeOnDate!;
  if (financialYearEndIso(fy, fyEndMonth) < takeOnDate) return 0;
  const opening = Math.min(asset.takeOnAccTaxAllowances!, cost);
  const first = firstYearAfterMonth(yearOf(takeOnDate), monthOf(takeOnDate), fyEndMonth);
  if (fy < first || n < 1) return cents(opening);
  const f = taxYearIndex(asset, fyEndMonth, first);
  const rule = allowanceRule(asset.taxTreatment);
  const period = monthlyPeriod(rule, asset);
  if (period !== null) {
    if (period <= 0) return cents(opening);
    const perYear = cost / period;
    const months = Math.max(0, first * 12 + fyEndMonth - monthIndex(takeOnDate));
    return capAt(opening + (perYear * months) / 12 + perYear * (fy - first), cost);
  }
  switch (rule) {
    case 'farming12B':
      return capAt(opening + cost * rateSum(farming12BRates, f, n), cost);
    case 'plant12C':
      return capAt(opening + cost * rateSum(plant12CRates(asset), f, n), cost);
    case 'solar12B':
    case 'farmingPara12':
      return f <= 1 ? cost : cents(opening);
    case 'buildings13quin': {
      const years = Math.max(0, Math.min(n, buildings13quinYears) - Math.min(f - 1, buildings13quinYears));
      return capAt(opening + cost * buildings13quinRate * years, cost);
    }
    default:
      return cents(opening);
  }
}

/** Accumulated allowances at the end of a financial year, rounded to cents. */
export function accumulatedAllowancesAtYearEnd(asset: Asset, fyEndMonth: number, fy: number): number {
  if (!attractsAllowance(asset)) return 0;
  const n = taxYearIndex(asset, fyEndMonth, fy);
  if (hasTakeOnAllowances(asset)) return takeOnRuleAtYearEnd(asset, fyEndMonth, fy, n);
  if (n < 1) return 0;
  const cost = asset.cost!;
  const rule = allowanceRule(asset.taxTreatment);
  const period = monthlyPeriod(rule, asset);
  if (period !== null) {
    if (period <= 0) return 0;
    const start = depreciationStartDate(asset);
    const perYear = cost / period;
    const firstFy = financialYearOfMonth(yearOf(start), monthOf(start), fyEndMonth);
    const firstYearMonths = firstFy * 12 + fyEndMonth - monthIndex(start) + 1;
    return capAt((perYear * firstYearMonths) / 12 + perYear * (n - 1), cost);
  }
  switch (rule) {
    case 'farming12B':
      return capAt(cost * rateSum(farming12BRates, 1, n), cost);
    case 'solar12B':
    case 'farmingPara12':
      return cost;
    case 'buildings13quin':
      return capAt(cost * buildings13quinRate * Math.min(n, buildings13quinYears), cost);
    case 'plant12C':
      return capAt(cost * rateSum(plant12CRates(asset), 1, n), cost);
    default:
      return 0;
  }
}

/** This year's allowance: the accumulated figure's growth over the year. */
export function currentYearAllowance(asset: Asset, fyEndMonth: number, fy: number): number {
  return cents(accumulatedAllowancesAtYearEnd(asset, fyEndMonth, fy) - accumulatedAllowancesAtYearEnd(asset, fyEndMonth, fy - 1));
}

/** Cost less the accumulated allowances at a year end; 0 before the asset is on the register. */
export function taxValueAtYearEnd(asset: Asset, fyEndMonth: number, fy: number): number {
  if (!isRecognisedByYearEnd(asset, fyEndMonth, fy)) return 0;
  return cents((asset.cost ?? 0) - accumulatedAllowancesAtYearEnd(asset, fyEndMonth, fy));
}

/**
 * Accumulated allowances at a date, as a disposal takes them: 11(e) and 11(g)
 * count the start month and the date's month in full; the other treatments
 * carry the full allowance of the financial year that contains the date.
 */
export function accumulatedAllowancesAt(asset: Asset, isoDate: string, fyEndMonth: number): number {
  if (!isOnRegisterBy(asset, isoDate) || !attractsAllowance(asset)) return 0;
  const cost = asset.cost!;
  const period = monthlyPeriod(allowanceRule(asset.taxTreatment), asset);
  if (period === null) return accumulatedAllowancesAtYearEnd(asset, fyEndMonth, financialYearOf(isoDate, fyEndMonth));
  const takeOn = isFiniteNumber(asset.takeOnAccTaxAllowances) ? asset.takeOnAccTaxAllowances : 0;
  if (period <= 0) return Math.min(takeOn, cost);
  const perYear = cost / period;
  const figure = hasTakeOnAllowances(asset)
    ? Math.min(takeOn, cost) + (perYear * Math.max(0, monthIndex(isoDate) - monthIndex(asset.takeOnDate!))) / 12
    : (perYear * Math.max(0, monthIndex(isoDate) - monthIndex(depreciationStartDate(asset)) + 1)) / 12;
  return figure >= cost - 1e-9 ? cost : figure;
}

export type DisposalResultType = 'none' | 'tax_unconfirmed' | 'recoupment' | 'capital_gain_flag' | 'scrapping_allowance';

export interface DisposalTaxOutcome {
  taxValueAtDisposal: number;
  recoupment: number;
  scrappingAllowance: number;
  capitalGainAmount: number;
  capitalGainFlag: boolean;
  resultType: DisposalResultType;
  scrappingNote?: string;
}

export const section13quinScrappingNote =
  'Section 11(o) does not apply to Section 13quin buildings. The shortfall below tax value is not deductible as a scrapping allowance — review the capital gains tax treatment manually.';
export const scrappingDeclinedNote = 'Section 11(o) scrapping allowance not claimed (election declined at disposal).';

const noOutcome = (resultType: DisposalResultType, taxValueAtDisposal = 0): DisposalTaxOutcome => ({
  taxValueAtDisposal,
  recoupment: 0,
  scrappingAllowance: 0,
  capitalGainAmount: 0,
  capitalGainFlag: false,
  resultType,
});

/** The tax outcome of disposing of the asset on a date for some proceeds. */
export function disposalTaxOutcome(asset: Asset, disposalDate: string, proceeds: number, fyEndMonth: number): DisposalTaxOutcome {
  const state = taxState(asset);
  if (state === 'unconfirmed') return noOutcome('tax_unconfirmed');
  if (state !== 'supplied' || !isIsoDate(disposalDate)) return noOutcome('none');
  const cost = asset.cost ?? 0;
  const allowances = accumulatedAllowancesAt(asset, disposalDate, fyEndMonth);
  const taxValue = cents(Math.max(cost - allowances, 0));
  if (proceeds > cost) {
    return {
      ...noOutcome('capital_gain_flag', taxValue),
      recoupment: cents(Math.max(cost - taxValue, 0)),
      capitalGainAmount: cents(proceeds - cost),
      capitalGainFlag: true,
    };
  }
  if (proceeds >= taxValue) {
    const recoupment = cents(Math.max(Math.min(proceeds - taxValue, cost - taxValue), 0));
    return { ...noOutcome(recoupment > 0 ? 'recoupment' : 'none', taxValue), recoupment };
  }
  if (allowanceRule(asset.taxTreatment) === 'buildings13quin') {
    return { ...noOutcome('none', taxValue), scrappingNote: section13quinScrappingNote };
  }
  if (asset.section11oClaimed === false) return { ...noOutcome('none', taxValue), scrappingNote: scrappingDeclinedNote };
  return { ...noOutcome('scrapping_allowance', taxValue), scrappingAllowance: cents(taxValue - proceeds) };
}

export interface TaxRundownRow {
  assetCode: string;
  assetName: string;
  className: string;
  cost: number;
  openingAccumAllowances: number;
  openingTaxBase: number;
  additions: number;
  status: 'held' | 'disposed';
  currentYearWearAndTear: number;
  accumulatedTaxAllowancesToDisposalDate: number;
  taxValueAtDisposal: number;
  disposalDate: string | null;
  disposalProceeds: number | null;
  section11oAllowance: number;
  recoupment: number;
  potentialCapitalGain: number;
  closingTaxBase: number;
}

/** The date the asset came onto the register for the additions column; '' for a legacy take-on. */
function additionDate(asset: Asset): string {
  if (isLegacyTakeOn(asset)) return '';
  if (isCapitalisedFromWip(asset)) return wipTransferDate(asset);
  return recognitionDate(asset);
}

/** One asset's line of the tax rundown for a financial year. */
export function taxRundownRow(asset: Asset, fyEndMonth: number, fy: number): TaxRundownRow {
  const cost = asset.cost ?? 0;
  const inYear = (iso: string) => isIsoDate(iso) && financialYearOf(iso, fyEndMonth) === fy;
  const opening = cents(accumulatedAllowancesAtYearEnd(asset, fyEndMonth, fy - 1));
  const base = {
    assetCode: asset.code,
    assetName: asset.name,
    className: asset.assetClass,
    cost,
    openingAccumAllowances: opening,
    openingTaxBase: isRecognisedByYearEnd(asset, fyEndMonth, fy - 1) ? cents(cost - opening) : 0,
    additions: inYear(additionDate(asset)) ? cost : 0,
  };
  const disposalDate = filled(asset.disposalDate) ? asset.disposalDate : '';
  if (inYear(disposalDate)) {
    const proceeds = asset.proceeds ?? 0;
    const allowances = accumulatedAllowancesAt(asset, disposalDate, fyEndMonth);
    const outcome = disposalTaxOutcome(asset, disposalDate, proceeds, fyEndMonth);
    return {
      ...base,
      status: 'disposed',
      currentYearWearAndTear: cents(allowances - opening),
      accumulatedTaxAllowancesToDisposalDate: cents(allowances),
      taxValueAtDisposal: outcome.taxValueAtDisposal,
      disposalDate,
      disposalProceeds: proceeds,
      section11oAllowance: outcome.scrappingAllowance,
      recoupment: outcome.recoupment,
      potentialCapitalGain: outcome.capitalGainAmount,
      closingTaxBase: 0,
    };
  }
  // The year's figures from one accumulated figure: the same as the current-year allowance and the tax value.
  const closing = accumulatedAllowancesAtYearEnd(asset, fyEndMonth, fy);
  const taxValue = isRecognisedByYearEnd(asset, fyEndMonth, fy) ? cents(cost - closing) : 0;
  return {
    ...base,
    status: 'held',
    currentYearWearAndTear: cents(closing - opening),
    accumulatedTaxAllowancesToDisposalDate: cents(closing),
    taxValueAtDisposal: taxValue,
    disposalDate: null,
    disposalProceeds: null,
    section11oAllowance: 0,
    recoupment: 0,
    potentialCapitalGain: 0,
    closingTaxBase: taxValue,
  };
}

/** The message that stops an export while Section 12C plant still waits on its new-or-used answer; null when none does. */
export function section12cExportBlock(assets: readonly Asset[]): string | null {
  const codes = assets
    .filter((a) => a.disposed !== true && a.taxTreatment === section12cLabel && typeof a.s12cNewOrUnused !== 'boolean')
    .map((a) => a.code);
  if (codes.length === 0) return null;
  return `Export is blocked until New versus Used is answered for Section 12C plant: ${codes.join(', ')}.`;
}
