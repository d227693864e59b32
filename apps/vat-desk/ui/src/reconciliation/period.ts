// One VAT period's return against its books: the books checks, the VAT the
// books imply and the VAT the control account shows, the differences left
// after the reconciling items, the warnings a reviewer must see and the
// period's status; the same over the whole year, and the test of the income
// lines against the control account.
//
// Amounts are rand numbers rounded to cents where stated (roundToCents)
// and compared within half a cent. A blank figure is null and never zero.

import { amountsAgree, centTolerance, roundToCents } from '../vat201/amounts';
import { boxValue } from '../vat201/boxes';
import { hasAcceptedUnresolvedItem, importOutcomeLabel, openGatingItems, unresolvedWarnings, vat201ReviewItems, type ImportOutcome } from '../period_import/periodImport';
import {
  localUser,
  newRecordId,
  nowStamp,
  type BooksAdjustment,
  type PeriodBooks,
  type PeriodReconcilingItem,
  type VatPeriod,
} from '../document/document';
import { vatNumbersMatch } from '../periods/periods';

export const vatRate = 0.15;
export const vatFraction = 0.15 / 1.15;

export type PeriodStatus =
  | 'Incomplete'
  | 'Review required'
  | 'Component mismatch'
  | 'Unexplained difference'
  | 'Reconciled with accepted items'
  | 'Reconciled';

export type Basis = 'derived' | 'control' | null;

export interface PeriodReconciliation {
  vat201ImportOutcome: ImportOutcome;
  vat201OutputVat: number | null;
  vat201InputVat: number | null;
  vat201Net: number | null;
  booksOutputVat: number | null;
  booksInputVat: number | null;
  booksNet: number | null;
  outputDifference: number | null;
  inputDifference: number | null;
  outputUnexplained: number | null;
  inputUnexplained: number | null;
  outputBasis: Basis;
  inputBasis: Basis;
  derivedOutputVat: number | null;
  derivedInputVat: number | null;
  derivedOutputBase: number | null;
  derivedInputBase: number | null;
  controlOutputVat: number | null;
  controlInputVat: number | null;
  controlOutputDifference: number | null;
  controlInputDifference: number | null;
  difference: number | null;
  reconItemsTotal: number;
  unexplained: number | null;
  reconItemsCount: number;
  derivedStatus: PeriodStatus;
  reviewWarnings: string[];
  hasBooksEntered: boolean;
  vatNumberMismatch: boolean;
}

const finite = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const finiteOrNull = (v: unknown): number | null => (finite(v) ? v : null);

/** More than half a cent away from zero. */
export function isMaterial(amount: number | null): boolean {
  return amount !== null && Math.abs(amount) > centTolerance;
}

/** a − b rounded to cents, or null when either is blank. */
function roundedDifference(a: number | null, b: number | null): number | null {
  return a === null || b === null ? null : roundToCents(a - b);
}

/** An amount as warnings write it: two decimals, no grouping, a minus for negatives. */
export function warningAmount(amount: number): string {
  const text = roundToCents(amount).toFixed(2);
  return text === '-0.00' ? '0.00' : text;
}

// ---- Books --------------------------------------------------------------------------------------

export const booksMessages = {
  negativeOutput: 'Output VAT per books cannot be negative. Record a reversal or adjustment separately with a classification and reason.',
  negativeInput: 'Input VAT per books cannot be negative. Record a reversal or adjustment separately with a classification and reason.',
  adjustmentAmount: 'Every books VAT adjustment must have a non-zero numeric amount.',
  adjustmentReason: 'Every books VAT adjustment or reversal requires a reason.',
  adjustmentClassification: 'The books adjustment classification must match its VAT component.',
} as const;

function negativeControl(value: number | null | undefined): boolean {
  return value !== null && value !== undefined && (!finite(value) || value < 0);
}

/** What is wrong with the books, each message once; empty when they can be used. */
export function validateBooks(books: PeriodBooks): string[] {
  const messages: string[] = [];
  if (negativeControl(books.booksOutputVat)) messages.push(booksMessages.negativeOutput);
  if (negativeControl(books.booksInputVat)) messages.push(booksMessages.negativeInput);
  for (const a of books.adjustments) {
    if (!finite(a.amount) || a.amount === 0) messages.push(booksMessages.adjustmentAmount);
    if (typeof a.reason !== 'string' || a.reason.trim() === '') messages.push(booksMessages.adjustmentReason);
    if ((a.classification === 'output_reversal' && a.component !== 'output') || (a.classification === 'input_reversal' && a.component !== 'input')) {
      messages.push(booksMessages.adjustmentClassification);
    }
  }
  return [...new Set(messages)];
}

/** The control account's output or input VAT after its adjustments; null for invalid books or a blank control figure. */
export function booksComponentVat(books: PeriodBooks, component: 'output' | 'input'): number | null {
  if (validateBooks(books).length > 0) return null;
  const control = component === 'output' ? books.booksOutputVat : books.booksInputVat;
  if (!finite(control)) return null;
  const adjusted = books.adjustments.filter((a) => a.component === component).reduce((sum, a) => sum + a.amount, control);
  return roundToCents(adjusted);
}

/** The control net: control output less control input, else the migrated net figure; null for invalid books. */
export function booksControlNet(books: PeriodBooks): number | null {
  if (validateBooks(books).length > 0) return null;
  const output = booksComponentVat(books, 'output');
  const input = booksComponentVat(books, 'input');
  if (output !== null && input !== null) return roundToCents(output - input);
  return finite(books.booksNetVat) ? roundToCents(books.booksNetVat) : null;
}

export interface DerivedBooksVat {
  outputVat: number | null;
  inputVat: number | null;
  outputBase: number | null;
  inputBase: number | null;
  inputAwaitingVatablePurchases: boolean;
}

/** The VAT the income and purchase lines imply at the standard rate. */
export function deriveBooksVat(books: PeriodBooks): DerivedBooksVat {
  const outputLines = [books.booksStandardRatedTurnover, books.booksOtherIncome, books.booksProceedsOnAssetsSold].filter(finite);
  const outputBase = outputLines.length === 0 ? null : roundToCents(outputLines.reduce((s, v) => s + v, 0));
  const vatable = finiteOrNull(books.booksVatablePurchases);
  const capital = finiteOrNull(books.booksCapitalAssetsPurchased);
  const inputBase = vatable === null ? null : roundToCents(vatable + (capital ?? 0));
  const spend = [books.booksCapitalAssetsPurchased, books.booksCostOfSales, books.booksOtherExpenses].some(finite);
  return {
    outputVat: outputBase === null ? null : roundToCents(outputBase * vatRate),
    inputVat: inputBase === null ? null : roundToCents(inputBase * vatRate),
    outputBase,
    inputBase,
    inputAwaitingVatablePurchases: vatable === null && spend,
  };
}

const enteredFields = [
  'booksOutputVat',
  'booksInputVat',
  'booksStandardRatedTurnover',
  'booksZeroRatedTurnover',
  'booksExemptIncome',
  'booksOtherIncome',
  'booksProceedsOnAssetsSold',
  'booksCapitalAssetsPurchased',
  'booksVatablePurchases',
  'booksNetVat',
] as const;

/** Any figure that counts as books work, or an adjustment; cost of sales and other expenses alone do not. */
export function hasBooksEntered(books: PeriodBooks): boolean {
  return enteredFields.some((f) => books[f] !== null && books[f] !== undefined) || books.adjustments.length > 0;
}

// ---- Reconciling items --------------------------------------------------------------------------

export const itemMessages = {
  description: 'Every reconciling item needs a clear description.',
  amount: 'Every reconciling item needs a non-zero signed amount.',
  owner: 'Every reconciling item needs a preparer or action owner.',
} as const;

const blank = (text: unknown) => typeof text !== 'string' || text.trim() === '';

/** Why the item cannot be accepted yet; empty when it can. */
export function reconcilingItemProblems(item: PeriodReconcilingItem): string[] {
  const problems: string[] = [];
  if (blank(item.description)) problems.push(itemMessages.description);
  if (!finite(item.amount) || item.amount === 0) problems.push(itemMessages.amount);
  if (blank(item.actionBy)) problems.push(itemMessages.owner);
  return problems;
}

function missingParts(item: PeriodReconcilingItem): string[] {
  const parts: string[] = [];
  if (blank(item.description)) parts.push('a description');
  if (!finite(item.amount) || item.amount === 0) parts.push('a non-zero signed amount');
  if (blank(item.actionBy)) parts.push('an action owner');
  return parts;
}

function joinedParts(parts: readonly string[]): string {
  if (parts.length <= 1) return parts.join('');
  return `${parts.slice(0, -1).join(', ')} and ${parts[parts.length - 1]!}`;
}

export interface ClearingAmount {
  residual: number;
  amount: number;
}

/** The amount a new item of the area needs to clear what is left; null when nothing material is left. */
export function clearingAmount(computed: PeriodReconciliation, area: string): ClearingAmount | null {
  const residual = area === 'output' ? computed.outputUnexplained : area === 'input' ? computed.inputUnexplained : computed.unexplained;
  if (residual === null || !isMaterial(residual)) return null;
  return { residual, amount: area === 'input' ? roundToCents(-residual) : residual };
}

/** A new reconciling item of the period: the defaults, overlaid with what is given. */
export function newReconcilingItem(periodCode: string, partial: Partial<PeriodReconcilingItem> = {}): PeriodReconcilingItem {
  return {
    id: newRecordId(),
    periodCode,
    area: 'other',
    description: '',
    amount: 0,
    type: 'other',
    resolved: false,
    resolvedAt: null,
    notes: '',
    sourceReference: '',
    actionBy: localUser,
    createdAt: nowStamp(),
    ...partial,
  };
}

/** A new books adjustment: an output "other_adjustment" of 0 with no reason, overlaid with what is given. */
export function newBooksAdjustment(partial: Partial<BooksAdjustment> = {}): BooksAdjustment {
  return { id: newRecordId(), component: 'output', classification: 'other_adjustment', amount: 0, reason: '', createdAt: nowStamp(), ...partial };
}

// ---- The period --------------------------------------------------------------------------------

const spendLine = 'Of the above, carrying input VAT';

/** The period's return against its books, for the client of that VAT number. */
export function reconcilePeriod(period: VatPeriod, clientVatNumber: string | null): PeriodReconciliation {
  const code = period.periodCode;
  const imported = period.vat201Imported === true;
  const box13 = imported ? finiteOrNull(boxValue(period.vat201, '13')) : null;
  const box19 = imported ? finiteOrNull(boxValue(period.vat201, '19')) : null;
  const box20 = imported ? finiteOrNull(boxValue(period.vat201, '20')) : null;
  const vat201OutputVat = box13 === null ? null : roundToCents(box13);
  const vat201InputVat = box19 === null ? null : roundToCents(box19);
  const vat201Net = box20 === null ? null : roundToCents(box20);

  const books = period.books;
  const validation = validateBooks(books);
  const controlOutputVat = booksComponentVat(books, 'output');
  const controlInputVat = booksComponentVat(books, 'input');
  const derived = deriveBooksVat(books);
  const booksOutputVat = derived.outputVat ?? controlOutputVat;
  const booksInputVat = derived.inputVat ?? controlInputVat;
  const outputBasis: Basis = derived.outputVat !== null ? 'derived' : controlOutputVat !== null ? 'control' : null;
  const inputBasis: Basis = derived.inputVat !== null ? 'derived' : controlInputVat !== null ? 'control' : null;
  const booksNet = booksOutputVat !== null && booksInputVat !== null ? roundToCents(booksOutputVat - booksInputVat) : booksControlNet(books);

  const items = period.reconItems;
  const amountOf = (i: PeriodReconcilingItem) => (finite(i.amount) ? i.amount : 0);
  const totalOf = (list: readonly PeriodReconcilingItem[]) => list.reduce((s, i) => s + amountOf(i), 0);
  const reconItemsTotal = roundToCents(totalOf(items));
  const outputItems = totalOf(items.filter((i) => i.area === 'output'));
  const inputItems = totalOf(items.filter((i) => i.area === 'input'));

  const difference = roundedDifference(vat201Net, booksNet);
  const unexplained = difference === null ? null : roundToCents(difference - reconItemsTotal);
  const outputDifference = roundedDifference(vat201OutputVat, booksOutputVat);
  const inputDifference = roundedDifference(vat201InputVat, booksInputVat);
  const outputUnexplained = outputDifference === null ? null : roundToCents(outputDifference - outputItems);
  const inputUnexplained = inputDifference === null ? null : roundToCents(inputDifference + inputItems);
  const vatNumberMismatch = imported && !vatNumbersMatch(period.vat201.vatNumber, clientVatNumber);
  const entered = hasBooksEntered(books);
  const componentBlank = imported && entered && (vat201OutputVat === null || vat201InputVat === null);
  const effectiveMissing = entered && (booksOutputVat === null || booksInputVat === null);

  const reviewItems = vat201ReviewItems(period);
  const incompleteItems = items.filter((i) => missingParts(i).length > 0);
  const unresolvedItems = items.filter((i) => !i.resolved);
  const awaitingAcceptance = unresolvedItems.filter((i) => missingParts(i).length === 0).length;

  const warnings: string[] = [...unresolvedWarnings(reviewItems)];
  if (vatNumberMismatch) {
    warnings.push(`${code}: VAT number on VAT201 (${(period.vat201.vatNumber ?? '').replace(/\D/g, '')}) does not match client VAT number.`);
  }
  if (isMaterial(unexplained)) warnings.push(`${code}: unexplained difference of ${warningAmount(unexplained!)} remains after recon items.`);
  if (imported && vat201Net === null) warnings.push(`${code}: VAT201 Box 20 is missing; reconciliation remains incomplete.`);
  if (componentBlank) warnings.push(`${code}: VAT201 output or input component is missing; a clean component reconciliation is not possible.`);
  if (derived.inputAwaitingVatablePurchases && controlInputVat === null) {
    warnings.push(
      `${code}: spend is captured but "${spendLine}" is blank, so the input side of the reconciliation cannot be worked out. Enter the VAT-coded subtotal, or an explicit 0.00 if nothing that month carried input VAT.`,
    );
  }
  if (effectiveMissing) {
    warnings.push(
      `${code}: the reconciliation needs revenue and VAT-bearing purchases for the period, or an explicit output and input VAT control figure, including explicit zero where applicable.`,
    );
  }
  for (const message of validation) warnings.push(`${code}: ${message}`);
  if (isMaterial(outputUnexplained)) warnings.push(`${code}: output VAT component difference is ${warningAmount(outputUnexplained!)} after output reconciling items.`);
  if (isMaterial(inputUnexplained)) warnings.push(`${code}: input VAT component difference is ${warningAmount(inputUnexplained!)} after input reconciling items.`);
  for (const item of incompleteItems) warnings.push(`${code}: finish the reconciling item — it still needs ${joinedParts(missingParts(item))}.`);
  if (awaitingAcceptance > 0) warnings.push(`${code}: ${awaitingAcceptance} reconciling item(s) require acceptance.`);

  const reviewNeeded =
    vatNumberMismatch ||
    effectiveMissing ||
    (imported && openGatingItems(reviewItems).length > 0) ||
    validation.length > 0 ||
    incompleteItems.length > 0 ||
    unresolvedItems.length > 0 ||
    componentBlank;
  const componentMismatch = isMaterial(outputUnexplained) || isMaterial(inputUnexplained);

  let derivedStatus: PeriodStatus;
  if (!imported || vat201Net === null || !entered || booksNet === null) derivedStatus = reviewNeeded ? 'Review required' : 'Incomplete';
  else if (reviewNeeded) derivedStatus = 'Review required';
  else if (componentMismatch) derivedStatus = 'Component mismatch';
  else if (isMaterial(unexplained)) derivedStatus = 'Unexplained difference';
  else if (items.some((i) => i.resolved) || hasAcceptedUnresolvedItem(reviewItems)) derivedStatus = 'Reconciled with accepted items';
  else derivedStatus = 'Reconciled';

  return {
    vat201ImportOutcome: importOutcomeLabel(period),
    vat201OutputVat,
    vat201InputVat,
    vat201Net,
    booksOutputVat,
    booksInputVat,
    booksNet,
    outputDifference,
    inputDifference,
    outputUnexplained,
    inputUnexplained,
    outputBasis,
    inputBasis,
    derivedOutputVat: derived.outputVat,
    derivedInputVat: derived.inputVat,
    derivedOutputBase: derived.outputBase,
    derivedInputBase: derived.inputBase,
    controlOutputVat,
    controlInputVat,
    controlOutputDifference: roundedDifference(vat201OutputVat, controlOutputVat),
    controlInputDifference: roundedDifference(vat201InputVat, controlInputVat),
    difference,
    reconItemsTotal,
    unexplained,
    reconItemsCount: items.length,
    derivedStatus,
    reviewWarnings: [...new Set(warnings)],
    hasBooksEntered: entered,
    vatNumberMismatch,
  };
}

// ---- The year ----------------------------------------------------------------------------------

export type YearStatus = 'Review required' | 'Incomplete' | 'Complete';

export interface YearSummary {
  totalVat201Net: number | null;
  totalBooksNet: number | null;
  netDifference: number | null;
  unexplainedDifference: number | null;
  reviewWarnings: string[];
  periodsWithBooks: number;
  incompletePeriods: number;
  yearStatus: YearStatus;
}

const reviewStatuses: readonly PeriodStatus[] = ['Review required', 'Component mismatch', 'Unexplained difference'];

/** The periods' reconciliations added up; a total is null unless every period has its figure. */
export function summariseYear(periods: readonly VatPeriod[], clientVatNumber: string | null): YearSummary {
  const computed = periods.map((p) => reconcilePeriod(p, clientVatNumber));
  // The VAT201 and books totals need at least one period; the unexplained
  // difference of a year without periods is nil.
  const totalOf = (pick: (c: PeriodReconciliation) => number | null, emptyTotal: number | null = null): number | null => {
    if (computed.length === 0) return emptyTotal;
    let sum = 0;
    for (const c of computed) {
      const v = pick(c);
      if (v === null) return null;
      sum += v;
    }
    return roundToCents(sum);
  };
  const totalVat201Net = totalOf((c) => c.vat201Net);
  const totalBooksNet = totalOf((c) => c.booksNet);
  const incompletePeriods = computed.filter((c) => c.vat201Net === null || c.booksNet === null || c.unexplained === null).length;
  const yearStatus: YearStatus = computed.some((c) => reviewStatuses.includes(c.derivedStatus))
    ? 'Review required'
    : incompletePeriods > 0
      ? 'Incomplete'
      : 'Complete';
  return {
    totalVat201Net,
    totalBooksNet,
    netDifference: roundedDifference(totalVat201Net, totalBooksNet),
    unexplainedDifference: totalOf((c) => c.unexplained, 0),
    reviewWarnings: computed.flatMap((c) => c.reviewWarnings),
    periodsWithBooks: computed.filter((c) => c.booksNet !== null).length,
    incompletePeriods,
    yearStatus,
  };
}

// ---- Income against the control account ---------------------------------------------------------

export type IncomeTestStatus = 'not-testable' | 'awaiting-control-account' | 'agrees' | 'differs';

export interface IncomeTest {
  status: IncomeTestStatus;
  expectedOutputVat: number | null;
  controlAccountOutputVat: number | null;
  difference: number | null;
  standardRatedBase: number | null;
  looksVatInclusive: boolean;
  suggestedExclusiveBase: number | null;
  ordinaryExplanations: string[];
}

export const ordinaryIncomeExplanations = [
  'An asset was sold and posted at the profit on disposal rather than the full proceeds. VAT is due on the proceeds.',
  'The client accounts on the payments basis, so income and the VAT on it fall in different periods.',
  'Invoicing near the period end sits on the other side of the cut-off.',
] as const;

/** The output VAT the income lines imply against the raw control figure (its adjustments not applied). */
export function testIncomeAgainstControl(books: PeriodBooks): IncomeTest {
  const control = finiteOrNull(books.booksOutputVat);
  const lines = [books.booksStandardRatedTurnover, books.booksOtherIncome, books.booksProceedsOnAssetsSold].filter(finite);
  const result: IncomeTest = {
    status: 'not-testable',
    expectedOutputVat: null,
    controlAccountOutputVat: control,
    difference: null,
    standardRatedBase: null,
    looksVatInclusive: false,
    suggestedExclusiveBase: null,
    ordinaryExplanations: [],
  };
  if (lines.length === 0) return result;
  const base = roundToCents(lines.reduce((s, v) => s + v, 0));
  const expected = roundToCents(base * vatRate);
  if (control === null) return { ...result, status: 'awaiting-control-account', standardRatedBase: base, expectedOutputVat: expected };
  const difference = roundToCents(expected - control);
  const agrees = !isMaterial(difference);
  const inclusiveReading = roundToCents(base * vatFraction);
  const looksVatInclusive = !agrees && amountsAgree(inclusiveReading, control);
  return {
    ...result,
    status: agrees ? 'agrees' : 'differs',
    expectedOutputVat: expected,
    difference,
    standardRatedBase: base,
    looksVatInclusive,
    suggestedExclusiveBase: looksVatInclusive ? roundToCents(base - inclusiveReading) : null,
    ordinaryExplanations: agrees
      ? []
      : looksVatInclusive
        ? [
            `The income lines look like they were entered including VAT. Read that way they imply ${warningAmount(inclusiveReading)}, which is exactly your control account. Re-enter them excluding VAT.`,
          ]
        : [...ordinaryIncomeExplanations],
  };
}
