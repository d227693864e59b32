// Full disposals: the book outcome at the disposal date, the presentation
// the dispose dialog and the reports show (book and tax side by side), the
// record a disposal writes into the asset and its history, its reversal,
// and the recommended journals for an acquisition and a disposal.

import { assetClassDepreciates } from './assetClasses';
import { applyPatch, taxState, type Asset, type AssetPatch, type ChangeEntry } from './asset';
import { accumulatedDepreciationAt, accumulatedDepreciationAtYearEnd, assetComputation } from './depreciation';
import { financialYearOf } from './fiscalYears';
import { cents, nonBlankText, plainAmount, recordStamp, refuse, succeed, type Outcome } from './money';
import type { BookPolicy } from './register';
import { disposalTaxOutcome, taxRundownRow, type DisposalResultType, type DisposalTaxOutcome, type TaxRundownRow } from './tax';
import { checkDisposalDate, type CaptureWindow } from './workingYear';

export interface BookDisposalOutcome {
  cost: number;
  accumDep: number;
  carrying: number;
  proceeds: number;
  profitLoss: number;
  resultWord: 'PROFIT' | 'LOSS';
}

const filled = (v: unknown): v is string => typeof v === 'string' && v !== '';

/** The engine's inputs for a disposal: the start falls back to the purchase date. */
function disposalComputation(asset: Asset, convention: string, fyEndMonth: number, policy: BookPolicy) {
  const c = assetComputation(asset, { ...policy, convention, fyEndMonth });
  if (c.start === '' && filled(asset.purchaseDate)) c.start = asset.purchaseDate;
  return c;
}

function accumulatedAtDisposal(asset: Asset, iso: string, convention: string, fyEndMonth: number, policy: BookPolicy): number {
  if (!assetClassDepreciates(asset.assetClass)) return 0;
  const c = disposalComputation(asset, convention, fyEndMonth, policy);
  return accumulatedDepreciationAt(c.start, c.cost, c.residual, c.life, iso, c.options);
}

/** Accumulated depreciation, carrying amount and profit or loss of disposing of the asset on a date. */
export function bookDisposalOutcome(
  asset: Asset,
  proceeds: number,
  disposalDate: string,
  convention = 'Monthly',
  fyEndMonth = 2,
  policy: BookPolicy = {},
): BookDisposalOutcome {
  const cost = asset.cost ?? 0;
  const accumDep = accumulatedAtDisposal(asset, disposalDate, convention, fyEndMonth, policy);
  const carrying = cents(cost - accumDep);
  const profitLoss = cents(proceeds - carrying);
  return { cost, accumDep, carrying, proceeds, profitLoss, resultWord: profitLoss >= 0 ? 'PROFIT' : 'LOSS' };
}

export interface DisposalPresentation {
  financialYear: number;
  disposal: BookDisposalOutcome;
  recoupment: DisposalTaxOutcome;
  taxPosition: TaxRundownRow;
  book: {
    originalCost: number;
    priorAccumulatedDepreciation: number;
    currentPeriodDepreciation: number;
    totalAccumulatedDepreciation: number;
    carryingAmount: number;
    proceeds: number;
    profitLoss: number;
    gain: number;
    loss: number;
  };
  tax: {
    treatment: string;
    taxCost: number;
    priorAccumulatedAllowances: number;
    currentYearAllowance: number;
    totalAccumulatedAllowances: number;
    taxValueBeforeDisposal: number;
    proceeds: number;
    recoupment: number;
    scrappingAllowance: number;
    potentialCapitalGain: number;
    status: 'unconfirmed' | 'confirmed';
    resultType: DisposalResultType;
    scrappingNote?: string;
  };
}

/** Book and tax figures of disposing of the asset on a date for some proceeds, as the dialog and the reports show them. */
export function presentDisposal(
  asset: Asset,
  disposalDate: string,
  proceeds: number,
  fyEndMonth: number,
  convention = 'Monthly',
  policy: BookPolicy = {},
): DisposalPresentation {
  const financialYear = financialYearOf(disposalDate, fyEndMonth);
  const disposal = bookDisposalOutcome(asset, proceeds, disposalDate, convention, fyEndMonth, policy);
  const outcome = disposalTaxOutcome(asset, disposalDate, proceeds, fyEndMonth);
  const taxPosition = taxRundownRow({ ...asset, disposed: true, disposalDate, proceeds }, fyEndMonth, financialYear);
  let prior = 0;
  if (assetClassDepreciates(asset.assetClass)) {
    const c = disposalComputation(asset, convention, fyEndMonth, policy);
    prior = cents(accumulatedDepreciationAtYearEnd(c.start, c.cost, c.residual, c.life, fyEndMonth, financialYear - 1, c.options));
  }
  const total = cents(disposal.accumDep);
  const profitLoss = cents(disposal.profitLoss);
  return {
    financialYear,
    disposal,
    recoupment: outcome,
    taxPosition,
    book: {
      originalCost: cents(disposal.cost),
      priorAccumulatedDepreciation: prior,
      currentPeriodDepreciation: cents(Math.max(total - prior, 0)),
      totalAccumulatedDepreciation: total,
      carryingAmount: cents(disposal.carrying),
      proceeds: cents(proceeds),
      profitLoss,
      gain: cents(Math.max(profitLoss, 0)),
      loss: cents(Math.max(-profitLoss, 0)),
    },
    tax: {
      treatment: filled(asset.taxTreatment) ? asset.taxTreatment : 'None / not applicable',
      taxCost: cents(asset.cost ?? 0),
      priorAccumulatedAllowances: taxPosition.openingAccumAllowances,
      currentYearAllowance: taxPosition.currentYearWearAndTear,
      totalAccumulatedAllowances: taxPosition.accumulatedTaxAllowancesToDisposalDate,
      taxValueBeforeDisposal: cents(outcome.taxValueAtDisposal),
      proceeds: cents(proceeds),
      recoupment: cents(outcome.recoupment),
      scrappingAllowance: cents(outcome.scrappingAllowance),
      potentialCapitalGain: cents(outcome.capitalGainAmount),
      status: taxState(asset) === 'unconfirmed' ? 'unconfirmed' : 'confirmed',
      resultType: outcome.resultType,
      ...(outcome.scrappingNote !== undefined ? { scrappingNote: outcome.scrappingNote } : {}),
    },
  };
}

// ---- Recording and reversing

export const disposalTypes = ['sold', 'scrapped', 'written_off', 'stolen', 'other'] as const;
export type DisposalType = (typeof disposalTypes)[number];

export interface DisposalDetails {
  disposalType?: string;
  disposalReason?: string;
  disposalBuyerReference?: string;
  disposalJournalReference?: string;
  section11oClaimed?: boolean;
}

/** The figures the user was shown when the disposal was confirmed. */
export interface DisposalImpact {
  accumDep: number;
  nbv: number;
  taxBase: number;
  taxResultType: DisposalResultType;
  recoupment: number;
  scrappingAllowance: number;
  capitalGainAmount: number;
}

export interface DisposalEntry {
  proceeds: number;
  disposalDate: string;
  profitLoss: number;
  impact?: DisposalImpact;
  details?: DisposalDetails;
}

const trimmedOrAbsent = (v: unknown) => (typeof v === 'string' && v.trim() !== '' ? v.trim() : undefined);
const withoutAbsent = (record: Record<string, unknown>) =>
  Object.fromEntries(Object.entries(record).filter(([, v]) => v !== undefined));

function disposalReasonText(type: string, entry: DisposalEntry, reason: string | undefined, claimed: boolean | undefined): string {
  const r = (amount: number) => `R${plainAmount(amount)}`;
  const parts = [`Disposed on ${entry.disposalDate} as ${type}. Proceeds: ${r(entry.proceeds)}.`]; // stored form
  if (reason !== undefined) parts.push(` Reason: ${reason}.`);
  const impact = entry.impact;
  if (impact) parts.push(` Acc. Depreciation: ${r(impact.accumDep)}. NBV: ${r(impact.nbv)}. Tax Base: ${r(impact.taxBase)}.`);
  parts.push(` ${entry.profitLoss >= 0 ? 'Profit' : 'Loss'} on disposal: ${r(Math.abs(entry.profitLoss))}.`);
  if (impact?.taxResultType === 'recoupment' || impact?.taxResultType === 'capital_gain_flag') {
    parts.push(` S8(4)(a) Recoupment: ${r(impact.recoupment)}.`);
    if (impact.taxResultType === 'capital_gain_flag' && impact.capitalGainAmount > 0) {
      parts.push(` Capital gain exposure: ${r(impact.capitalGainAmount)}.`);
    }
  } else if (impact?.taxResultType === 'scrapping_allowance') {
    parts.push(` S11(o) Scrapping Allowance: ${r(impact.scrappingAllowance)}.`);
  }
  if (claimed === true) {
    parts.push(' S11(o) election claimed; qualifying conditions (including expected useful life of 10 years or less) attested by the preparer.');
  } else if (claimed === false) {
    parts.push(' S11(o) election declined; no scrapping allowance deducted.');
  }
  parts.push(' Asset locked from future depreciation cycles.');
  return parts.join('');
}

/** Records the full disposal of an asset; the date is checked against the asset and the capture window first. */
export function recordDisposal(
  assets: readonly Asset[],
  code: string,
  entry: DisposalEntry,
  window: CaptureWindow,
  now: Date = new Date(),
): Outcome<Asset[]> {
  const position = assets.findIndex((a) => a.code === code);
  if (position < 0) return refuse('Asset not found.');
  const asset = assets[position]!;
  const dateCheck = checkDisposalDate(asset, entry.disposalDate, window);
  if (!dateCheck.ok) return dateCheck;
  const details = entry.details ?? {};
  const type: DisposalType = (disposalTypes as readonly string[]).includes(details.disposalType ?? '')
    ? (details.disposalType as DisposalType)
    : 'other';
  const texts = {
    disposalReason: trimmedOrAbsent(details.disposalReason),
    disposalBuyerReference: trimmedOrAbsent(details.disposalBuyerReference),
    disposalJournalReference: trimmedOrAbsent(details.disposalJournalReference),
  };
  const claimed = typeof details.section11oClaimed === 'boolean' ? details.section11oClaimed : undefined;
  const patch: AssetPatch = {
    disposed: true,
    disposalDate: entry.disposalDate,
    disposalType: type,
    ...texts,
    ...(claimed !== undefined ? { section11oClaimed: claimed } : {}),
    proceeds: entry.proceeds,
    profitLoss: entry.profitLoss,
  };
  const impact = entry.impact;
  const newValue = withoutAbsent({
    disposalDate: entry.disposalDate,
    disposalType: type,
    ...texts,
    section11oClaimed: claimed,
    proceeds: entry.proceeds,
    profitLoss: entry.profitLoss,
    ...(impact
      ? {
          accumDepAtDisposal: impact.accumDep,
          nbvAtDisposal: impact.nbv,
          taxBaseAtDisposal: impact.taxBase,
          taxResultType: impact.taxResultType,
          recoupment: impact.recoupment,
          scrappingAllowance: impact.scrappingAllowance,
          capitalGainAmount: impact.capitalGainAmount,
        }
      : {}),
  });
  const history: ChangeEntry = {
    timestamp: recordStamp(now),
    field: 'disposal',
    oldValue: { disposed: false },
    newValue,
    reason: disposalReasonText(type, entry, texts.disposalReason, claimed),
  };
  const next = { ...applyPatch(asset, patch), changeHistory: [...(asset.changeHistory ?? []), history] };
  return succeed(assets.map((a, i) => (i === position ? next : a)));
}

const disposalFields = [
  'disposed',
  'disposalDate',
  'proceeds',
  'profitLoss',
  'disposalType',
  'disposalReason',
  'disposalBuyerReference',
  'disposalJournalReference',
] as const;

/** Returns a disposed asset to held; the disposal entry stays in the history beside the reversal. */
export function reverseRecordedDisposal(assets: readonly Asset[], code: string, reason: string, now: Date = new Date()): Outcome<Asset[]> {
  const position = assets.findIndex((a) => a.code === code);
  if (position < 0) return refuse('Asset not found.');
  const asset = assets[position]!;
  if (asset.disposed !== true) return refuse('Asset is not disposed.');
  if (!nonBlankText(reason)) return refuse('A reason is required to reverse a disposal.');
  const patch: AssetPatch = { disposed: false, section11oClaimed: undefined };
  const before: Record<string, unknown> = {};
  for (const field of disposalFields) {
    before[field] = asset[field];
    if (field !== 'disposed') (patch as Record<string, unknown>)[field] = undefined;
  }
  const history: ChangeEntry = {
    timestamp: recordStamp(now),
    field: 'disposal_reversed',
    oldValue: withoutAbsent(before),
    newValue: { disposed: false },
    reason: reason.trim(),
  };
  const next = { ...applyPatch(asset, patch), changeHistory: [...(asset.changeHistory ?? []), history] };
  return succeed(assets.map((a, i) => (i === position ? next : a)));
}

// ---- Recommended journals

export interface JournalLine {
  account: string;
  debit: number | null;
  credit: number | null;
}

export function acquisitionJournal(className: string, cost: number | undefined): JournalLine[] {
  if (typeof cost !== 'number' || !(cost > 0)) return [];
  const name = typeof className === 'string' && className.trim() !== '' ? className : 'Asset';
  return [
    { account: `Property, Plant & Equipment — ${name}`, debit: cost, credit: null },
    { account: 'Bank / Creditor', debit: null, credit: cost },
  ];
}

export function disposalJournal(
  _className: string,
  figures: { cost: number; accumDep: number; proceeds: number; profitLoss: number },
): JournalLine[] {
  const lines: JournalLine[] = [
    { account: 'Bank / Debtor', debit: figures.proceeds, credit: null },
    { account: 'Accumulated Depreciation', debit: figures.accumDep, credit: null },
    { account: 'Property, Plant & Equipment — Cost', debit: null, credit: figures.cost },
  ];
  if (figures.profitLoss > 0) lines.push({ account: 'Profit on Disposal', debit: null, credit: figures.profitLoss });
  else if (figures.profitLoss < 0) lines.push({ account: 'Loss on Disposal', debit: Math.abs(figures.profitLoss), credit: null });
  return lines;
}
