// What the reports screen shows, as pure values: the year's figures for every
// tab, the cells' texts, the reversal check, the deferred-tax gate's
// treatment choices and requests, and the take-on election panel.

import {
  assetClassDepreciates,
  chooseTreatmentPatch,
  declareNoAllowancePatch,
  deferredTaxSchedule,
  formatAmount,
  orderClasses,
  registerDepreciationPolicy,
  section12cLabel,
  takeOnElectionCoverage,
  takeOnElectionSlogan,
  taxOptionsForClass,
  taxStateReason,
  yearEndLabel,
  type Asset,
  type AssetPatch,
  type DeferredTaxOffender,
  type DeferredTaxSchedule,
  type DeferredTaxTotals,
  type RegisterDocument,
} from '../model';
import { yearContext } from './common';
import { buildPpeMovementNote, type PpeMovementRow } from './ppeNote';
import { depreciationMethodText } from './schedule';
import {
  buildDisposalSchedule,
  buildEstimateChangeSchedule,
  buildLeasedAssetSchedule,
  buildTaxRundown,
  buildTemporaryDifferenceSchedule,
  type DisposalSchedule,
  type EstimateChangeSchedule,
  type LeasedAssetSchedule,
  type TaxRundown,
  type TemporaryDifferenceSchedule,
} from './schedules';
import { failureText } from '@ledvik/ui-shared/failure';

export type ReportTab = 'ppe' | 'disposed' | 'tax' | 'deferred' | 'leased' | 'ias8';

export const reportTabs: ReadonlyArray<[ReportTab, string]> = [
  ['ppe', 'PPE Note'],
  ['disposed', 'Disposed Assets'],
  ['tax', 'Tax Rundown'],
  ['deferred', 'Deferred Tax'],
  ['leased', 'Leased Assets'],
  ['ias8', 'IAS 8 Disclosure'],
];

export const noYearEndMessage = 'Configure the financial year-end month in Setup to generate reports.';
export const noAssetsMessage = 'Add assets to the register to generate reports.';

/** What the screen shows instead of its tabs: nothing, a set-up message, or null when the tabs show. */
export function reportsFrameMessage(register: RegisterDocument | null): string | null | undefined {
  if (register === null) return undefined;
  if (register.fyEndMonth === null) return noYearEndMessage;
  if (register.assets.length === 0) return noAssetsMessage;
  return null;
}

/** "<n> <word>" with "s" unless n is 1. */
export const countOf = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

export interface Cell {
  text: string;
  tone?: 'muted' | 'red' | 'green';
}

/** An amount cell: nil shows "—" muted, else the money text. */
export function amountText(value: number): Cell {
  return value === 0 ? { text: '—', tone: 'muted' } : { text: formatAmount(value) };
}

/** A signed cell: a positive value with a plus sign in red, a negative one in green, nil "—". */
export function signedText(value: number): Cell {
  if (value === 0) return { text: '—', tone: 'muted' };
  return value > 0 ? { text: `+${formatAmount(value)}`, tone: 'red' } : { text: formatAmount(value), tone: 'green' };
}

/** A bracketed amount: the absolute amount in brackets, nil "—". */
export function bracketText(value: number): Cell {
  return value === 0 ? { text: '—', tone: 'muted' } : { text: `(${formatAmount(Math.abs(value))})` };
}

// ---- The year's figures

export interface ReportFigures {
  fy: number;
  fyEndMonth: number;
  companyName: string;
  closingLabel: string;
  priorLabel: string;
  ppeRows: PpeMovementRow[];
  /** The distinct method texts at the year-end of the assets whose class depreciates. */
  methodTexts: string[];
  bookBasis: { code: string; name: string; method: string }[];
  disposals: DisposalSchedule;
  taxRundown: TaxRundown;
  deferredNote: DeferredTaxSchedule;
  temporaryDifferences: TemporaryDifferenceSchedule;
  leased: LeasedAssetSchedule;
  ias8: EstimateChangeSchedule;
}

/** Every tab's figures for one year, from the schedules. */
export function reportFigures(register: RegisterDocument, fy: number): ReportFigures | null {
  const fyEndMonth = register.fyEndMonth;
  if (fyEndMonth === null) return null;
  const settings = register.registerSettings;
  const convention = settings.depreciationConvention || 'Monthly';
  const policy = registerDepreciationPolicy(settings);
  const assets = register.assets;
  const ctx = yearContext(fy, fyEndMonth, convention, policy);
  const bookBasis = assets.map((a) => ({ code: a.code, name: a.name, method: depreciationMethodText(a, policy, ctx.end) }));
  const methodTexts: string[] = [];
  assets.forEach((a, i) => {
    const m = bookBasis[i]!.method;
    if (assetClassDepreciates(a.assetClass) && !methodTexts.includes(m)) methodTexts.push(m);
  });
  const electedOn = settings.takeOnTaxDeferralElectedOn ?? null;
  return {
    fy,
    fyEndMonth,
    companyName: settings.companyName ?? '',
    closingLabel: yearEndLabel(fy, fyEndMonth),
    priorLabel: yearEndLabel(fy - 1, fyEndMonth),
    ppeRows: buildPpeMovementNote(assets, fy, fyEndMonth, convention, policy),
    methodTexts,
    bookBasis,
    disposals: buildDisposalSchedule(assets, fyEndMonth, fy, convention, policy),
    taxRundown: buildTaxRundown(assets, fyEndMonth, fy),
    deferredNote: deferredTaxSchedule(assets, fyEndMonth, fy, register.taxRate, electedOn, { policy, convention }),
    temporaryDifferences: buildTemporaryDifferenceSchedule(assets, fyEndMonth, fy, register.taxRate ?? null, electedOn, policy),
    leased: buildLeasedAssetSchedule(assets, fyEndMonth, fy, convention, policy),
    ias8: buildEstimateChangeSchedule(assets, fyEndMonth, fy, convention, policy),
  };
}

export const ppeFootnoteTail =
  '. Figures shown in brackets denote deductions from carrying amount. Amounts are stated in South African Rand (ZAR) and rounded to the nearest cent. This note is prepared in accordance with IAS 16 — Property, Plant & Equipment.';

/** A printed amount: nil "—"; in a bracketed column, and for any negative amount, the absolute amount in brackets. */
export const printedAmount = (v: number, bracket = false) => (v === 0 ? '—' : bracket || v < 0 ? `(${formatAmount(Math.abs(v))})` : formatAmount(v));

export const ppeFootnote = (methods: readonly string[]) => `${methods.join('. ')}${ppeFootnoteTail}`;
export const ppePrintFootnote = (methods: readonly string[]) =>
  `${methods.join('. ')}. Amounts are stated in South African Rand (ZAR). Figures in brackets denote deductions from carrying amount.`;

// ---- Reversing a disposal

export const reasonRequiredMessage = 'A reason is required to reverse a disposal.';

/** The reason to send, or the refusal when it is blank. */
export function reversalReason(typed: string): { reason: string } | { error: string } {
  const reason = typed.trim();
  return reason === '' ? { error: reasonRequiredMessage } : { reason };
}

/** Sends a reversal with its reason; the refusal or failure text, or null once reversed. Nothing is sent for a blank reason. */
export async function submitReversal(code: string, typed: string, reverse: (code: string, reason: string) => Promise<void>): Promise<string | null> {
  const checked = reversalReason(typed);
  if ('error' in checked) return checked.error;
  try {
    await reverse(code, checked.reason);
    return null;
  } catch (e) {
    return `Could not reverse disposal: ${failureText(e)}`;
  }
}

// ---- The deferred-tax gate

export interface TreatmentChoice {
  value: string;
  label: string;
  patch: AssetPatch;
}

/** The treatments offered for a class, Section 12C twice: new/unused and used. */
export function treatmentChoices(className: string, isFarmingEntity: boolean): TreatmentChoice[] {
  return taxOptionsForClass(className, isFarmingEntity).flatMap((o): TreatmentChoice[] =>
    o.label === section12cLabel
      ? [
          { value: `${o.key}:new`, label: `${o.label} — new/unused`, patch: chooseTreatmentPatch(o.label, true) },
          { value: `${o.key}:used`, label: `${o.label} — used`, patch: chooseTreatmentPatch(o.label, false) },
        ]
      : [{ value: String(o.key), label: o.label, patch: chooseTreatmentPatch(o.label) }],
  );
}

export interface GateClass {
  className: string;
  offenders: DeferredTaxOffender[];
  choices: TreatmentChoice[];
}

/** The offenders by class: built-in classes in display order, then the others. */
export function gateClasses(offenders: readonly DeferredTaxOffender[], isFarmingEntity: boolean): GateClass[] {
  return orderClasses(offenders.map((o) => o.assetClass)).map((className) => ({
    className,
    offenders: offenders.filter((o) => o.assetClass === className),
    choices: treatmentChoices(className, isFarmingEntity),
  }));
}

export interface BulkUpdate {
  codes: string[];
  patch: AssetPatch;
  reason: string;
}

export const classTreatmentUpdate = (group: GateClass, choice: TreatmentChoice): BulkUpdate => ({
  codes: group.offenders.map((o) => o.code),
  patch: choice.patch,
  reason: `Tax treatment set for all unconfirmed ${group.className} assets`,
});

export const classNoAllowanceUpdate = (group: GateClass): BulkUpdate => ({
  codes: group.offenders.map((o) => o.code),
  patch: declareNoAllowancePatch(true),
  reason: `No tax allowance declared for all unconfirmed ${group.className} assets`,
});

export const assetTreatmentUpdate = (code: string, choice: TreatmentChoice): BulkUpdate => ({
  codes: [code],
  patch: choice.patch,
  reason: 'Tax treatment set from the deferred tax review',
});

export const assetNoAllowanceUpdate = (code: string): BulkUpdate => ({
  codes: [code],
  patch: declareNoAllowancePatch(true),
  reason: 'No tax allowance declared from the deferred tax review',
});

// ---- The take-on election panel

export interface ElectionPanel {
  slogan: string;
  covered: string;
  coveredCount: number;
  notCoveredHeading: string | null;
  notCoveredLines: string[];
  moreLine: string | null;
}

export const nothingToCoverText =
  'Nothing to cover. No take-on asset is currently waiting on a tax position, so this election would exclude nothing.';
export const notCoveredExplanation =
  'Their tax position is knowable, so this election deliberately leaves them alone. They will continue to hold deferred tax back until resolved.';
export const electionConfirmation = 'I have read the consequences above and I am recording this election for this register.';
export const electionFootnote =
  'This election is recorded with today’s date and shown wherever tax output appears. Any excluded asset can be brought back individually at any time by supplying its tax data.';

/** The panel's texts for the register's assets and the number of times the panel has been opened. */
export function electionPanel(assets: readonly Asset[], openings: number): ElectionPanel {
  const coverage = takeOnElectionCoverage(assets);
  const n = coverage.notCoveredCount;
  const shown = coverage.notCovered.slice(0, 8);
  return {
    slogan: takeOnElectionSlogan(openings),
    coveredCount: coverage.coveredCount,
    covered: coverage.coveredCount === 0 ? nothingToCoverText : `${countOf(coverage.coveredCount, 'take-on asset')} will be excluded from deferred tax.`,
    notCoveredHeading: n === 0 ? null : `${n} asset${n === 1 ? ' is' : 's are'} not covered`,
    notCoveredLines: shown.map((a) => [a.code, a.name, taxStateReason(a) ?? ""].join(' — ')),
    moreLine: n > shown.length ? `and ${n - shown.length} more` : null,
  };
}

/** Whether "Record this election" can be pressed. */
export const canRecordElection = (panel: ElectionPanel, confirmed: boolean, busy: boolean) => confirmed && !busy && panel.coveredCount > 0;

/** "YYYY-MM-DD" of a local date. */
export const isoDate = (d: Date) => `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;

// ---- The deferred tax note

/** The closing line of the note: its label, the absolute net position and the rate. */
export function deferredNetLine(totals: DeferredTaxTotals, taxRate: number): { label: string; amount: string; rate: string } {
  const label =
    totals.netLabel === 'liability' ? 'Total Deferred Tax Liability' : totals.netLabel === 'asset' ? 'Total Deferred Tax Asset' : 'Total Net Deferred Tax';
  return { label, amount: formatAmount(Math.abs(totals.netPosition)), rate: `@ ${taxRate}%` };
}
