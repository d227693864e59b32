// The year-end SARS account control: the SARS position at the financial
// reporting date taken from an accepted VATSA statement, where the date
// SARS processed a movement decides whether it is in (never its tax
// period), compared with the books VAT control balance under the sign basis
// the preparer states. Every problem is a rejection or review reason; an
// amount is supported only when nothing is left open. Nothing here posts or
// proposes a journal.

import { daysInMonth } from '@ledvik/ui-shared/dates';
import { differenceCents, sumCents, validateStatementModel } from '../statements/checks';
import { effectiveTaxPeriod, groupedUnderControls, type StatementTransaction } from '../statements/model';
import { failsOnlyOnClassification, shownReviewStatus, type StatementRecord, type StatementStore, type YearEndControl, type YearEndReconcilingItem } from '../statements/store';
import type { VatClient } from '../document/document';

export const yearEndRejections = {
  identity: 'The year-end control does not identify its source statement.',
  reportingDate: 'The financial reporting date is invalid.',
  coverage: 'The source statement does not cover the financial reporting date.',
  validation: 'The VATSA source no longer passes evidence validation.',
  emptyGroup: 'A VAT or Diesel control group has no movement evidence.',
  processingDate: 'Every SARS movement needs a safe transaction or processing date for year-end use.',
  membership: 'Every SARS movement must belong to exactly one controlled VAT or Diesel stream.',
  arithmetic: 'The reporting-date SARS arithmetic is incomplete or unsafe.',
  itemAmount: 'A manual year-end reconciling item has an unsafe amount.',
  booksAmount: 'The books VAT control balance has an unsafe amount.',
} as const;

export const yearEndReviews = {
  notAccepted: 'A named preparer must accept the VATSA evidence set first.',
  itemEvidence: 'Every manual year-end reconciling item needs who, when, why and source evidence.',
  booksMissing: 'Enter the books VAT control balance at year-end.',
  signBasis: 'Confirm the books-to-SARS sign basis.',
  unexplained: 'The books-to-SARS year-end difference remains unexplained.',
  presentation: 'Confirm the accounting presentation as asset or liability.',
  preparation: 'Named preparer evidence and preparation time are required.',
} as const;

export const accountingPresentationLabels = {
  asset_receivable: 'VAT asset / receivable',
  liability_payable: 'VAT liability / payable',
} as const;

export type CutoffInclusion = 'included_at_reporting_date' | 'excluded_post_year_end_pre_year_end' | 'excluded_post_year_end' | 'invalid_processing_date';

export interface CutoffRow {
  transactionId: string;
  processingDate: string | null;
  taxPeriod: string | null;
  stream: 'vat' | 'diesel';
  movementCents: number | null;
  penaltyCents: number | null;
  interestCents: number | null;
  inclusion: CutoffInclusion;
}

export type YearEndStatus = 'complete' | 'review_required' | 'rejected';

export interface YearEndControlResult {
  schemaVersion: 1;
  controlId: string;
  statementId: string;
  reportingDate: string;
  statementIssueDate: string;
  statementPeriodStart: string;
  statementPeriodEnd: string;
  status: YearEndStatus;
  cutoffRows: CutoffRow[];
  postYearEndPreYearEndTransactions: CutoffRow[];
  invalidProcessingDateTransactionIds: string[];
  sarsAccountBalanceAtReportingDateCents: number | null;
  vatStreamBalanceCents: number | null;
  dieselStreamBalanceCents: number | null;
  includedPenaltyMovementCents: number | null;
  includedInterestMovementCents: number | null;
  unallocatedPaymentsCents: number | null;
  booksVatControlBalanceCents: number | null;
  booksBalanceSignConvention: YearEndControl['booksBalanceSignConvention'];
  comparableBooksBalanceCents: number | null;
  reconcilingItems: YearEndReconcilingItem[];
  manualReconcilingItemsTotalCents: number | null;
  adjustedSarsPositionCents: number | null;
  unexplainedDifferenceCents: number | null;
  rawSarsSign: 'negative' | 'positive' | 'zero' | null;
  accountingPresentation: YearEndControl['accountingPresentation'];
  accountingPresentationLabel: (typeof accountingPresentationLabels)[keyof typeof accountingPresentationLabels] | null;
  finalSupportedAmountCents: number | null;
  preparedBy: string;
  preparedAt: string | null;
  reviewReasons: string[];
  rejectionReasons: string[];
  automaticPostingAllowed: false;
}

// ---- Dates --------------------------------------------------------------------------------------

const two = (n: number) => String(n).padStart(2, '0');

/** Whether the text is YYYY-MM-DD naming a day that exists. */
export function isRealDay(text: unknown): text is string {
  if (typeof text !== 'string') return false;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!m) return false;
  const [year, month, day] = [Number(m[1]), Number(m[2]), Number(m[3])];
  return month >= 1 && month <= 12 && day >= 1 && day <= daysInMonth(year, month);
}

/** A time stamp that starts with a real day and that the platform reads as a time. */
function isReadableTime(text: unknown): boolean {
  return typeof text === 'string' && isRealDay(text.slice(0, 10)) && !Number.isNaN(Date.parse(text));
}

/** The last day of a CCYYMM tax period, or null when the text is not one. */
function periodLastDay(code: string | null): string | null {
  const m = /^(\d{4})(\d{2})$/.exec(code ?? '');
  if (!m) return null;
  const [year, month] = [Number(m[1]), Number(m[2])];
  if (month < 1 || month > 12) return null;
  return `${m[1]}-${m[2]}-${two(daysInMonth(year, month))}`;
}

// ---- The control --------------------------------------------------------------------------------

export const yearEndControlId = (statementId: string) => `vatsa-year-end-${statementId}`;

/** The unsaved control of a statement: the last day of the client's financial year, every other field empty. */
export function defaultYearEndControl(client: Pick<VatClient, 'financialYear' | 'financialYearEndMonth'>, statementId: string): YearEndControl {
  const { financialYear: year, financialYearEndMonth: month } = client;
  const dated = Number.isSafeInteger(year) && year >= 0 && year <= 9999 && Number.isInteger(month) && month >= 1 && month <= 12;
  return {
    schemaVersion: 1,
    id: yearEndControlId(statementId),
    statementId,
    reportingDate: dated ? `${String(year).padStart(4, '0')}-${two(month)}-${two(daysInMonth(year, month))}` : '',
    booksVatControlBalanceCents: null,
    booksBalanceSignConvention: null,
    reconcilingItems: [],
    accountingPresentation: null,
    preparedBy: '',
    preparedAt: null,
  };
}

/** The statement's stored control, else its default. */
export function yearEndControlOf(store: StatementStore, client: Pick<VatClient, 'financialYear' | 'financialYearEndMonth'>, statementId: string): YearEndControl {
  const stored = store.yearEndControls.find((c) => c.statementId === statementId);
  return stored ? structuredClone(stored) : defaultYearEndControl(client, statementId);
}

/** The store with the statement's control replaced, or appended when it has none. */
function withControl(store: StatementStore, control: YearEndControl): StatementStore {
  const out = structuredClone(store);
  const at = out.yearEndControls.findIndex((c) => c.statementId === control.statementId);
  if (at >= 0) out.yearEndControls[at] = structuredClone(control);
  else out.yearEndControls.push(structuredClone(control));
  return out;
}

export type YearEndEdit = Partial<Pick<YearEndControl, 'reportingDate' | 'booksVatControlBalanceCents' | 'booksBalanceSignConvention' | 'reconcilingItems' | 'accountingPresentation' | 'preparedBy'>>;

/**
 * The store with an edit of the control applied. Any change, an added or
 * removed item included, clears the recorded preparation time: the control
 * must be prepared again.
 */
export function editYearEndControl(store: StatementStore, control: YearEndControl, edit: YearEndEdit): StatementStore {
  return withControl(store, { ...structuredClone(control), ...structuredClone(edit), preparedAt: null });
}

export interface YearEndItemEntry {
  description: string;
  amountCents: number;
  reason: string;
  evidenceReference: string;
}

/** The store with a manual reconciling item appended to the control, the control's preparer as its author. */
export function addYearEndReconcilingItem(store: StatementStore, control: YearEndControl, entry: YearEndItemEntry, now: Date): StatementStore {
  const item: YearEndReconcilingItem = {
    id: `${control.id}:item:${now.getTime().toString(36)}`,
    description: entry.description.trim(),
    amountCents: entry.amountCents,
    reason: entry.reason.trim(),
    evidenceReference: entry.evidenceReference.trim(),
    actionBy: control.preparedBy.trim(),
    createdAt: now.toISOString(),
  };
  return editYearEndControl(store, control, { reconcilingItems: [...control.reconcilingItems, item] });
}

/** The store with one manual reconciling item removed from the control. */
export function removeYearEndReconcilingItem(store: StatementStore, control: YearEndControl, itemId: string): StatementStore {
  return editYearEndControl(store, control, { reconcilingItems: control.reconcilingItems.filter((i) => i.id !== itemId) });
}

/** The store with the control's preparation recorded at the given time: the only way `preparedAt` is set. */
export function recordYearEndPreparation(store: StatementStore, control: YearEndControl, preparedAt: string): StatementStore {
  return withControl(store, { ...structuredClone(control), preparedAt });
}

// ---- The computation ----------------------------------------------------------------------------

const blank = (text: unknown) => typeof text !== 'string' || text.trim() === '';
const distinct = (reasons: readonly string[]) => [...new Set(reasons)];

function signOf(cents: number | null): YearEndControlResult['rawSarsSign'] {
  if (cents === null) return null;
  return cents < 0 ? 'negative' : cents > 0 ? 'positive' : 'zero';
}

/** The SARS position of the statement at the control's reporting date against the books; pure, never throws. */
export function computeYearEndControl(record: StatementRecord, control: YearEndControl): YearEndControlResult {
  const rejections: string[] = [];
  const reviews: string[] = [];
  const { source } = record.model;

  // Identity and scope.
  if (control.statementId !== record.id) rejections.push(yearEndRejections.identity);
  const dated = isRealDay(control.reportingDate);
  const reportingDate = dated ? control.reportingDate : null;
  if (reportingDate === null) rejections.push(yearEndRejections.reportingDate);
  else if (reportingDate < source.statementPeriodStart || reportingDate > source.statementPeriodEnd) rejections.push(yearEndRejections.coverage);

  // The evidence behind it.
  // A statement kept in use while movements of a type no rule knows wait for
  // the reviewer's confirmation is open to review, not rejected: the control
  // waits for its acceptance.
  const validation = validateStatementModel(record.model);
  const awaitsConfirmation = shownReviewStatus(record) === 'full_manual_review_required' && failsOnlyOnClassification(validation);
  if (validation.outcome === 'rejected' && !awaitsConfirmation) rejections.push(yearEndRejections.validation);
  if (record.reviewStatus !== 'accepted') reviews.push(yearEndReviews.notAccepted);

  // The cut-off of each VAT and Diesel group.
  const grouped = groupedUnderControls(record.model.transactions);
  const cutoffRows: CutoffRow[] = [];
  const memberships = new Map<string, number>();
  const streamBalances: Record<'vat' | 'diesel', (number | null)[]> = { vat: [], diesel: [] };
  for (const balance of record.model.controls) {
    if (balance.controlType !== 'vat_balance' && balance.controlType !== 'diesel_balance') continue;
    const stream = balance.controlType === 'vat_balance' ? 'vat' : 'diesel';
    const members = grouped.get(balance.id) ?? [];
    if (members.length === 0) {
      rejections.push(yearEndRejections.emptyGroup);
      streamBalances[stream].push(null);
      continue;
    }
    const first = members[0]!;
    const opening = differenceCents(first.rawRow.accountBalance.cents, first.rawRow.transactionValue.cents);
    const included: (number | null)[] = [];
    for (const t of members) {
      memberships.set(t.id, (memberships.get(t.id) ?? 0) + 1);
      const row = cutoffRow(t, stream, reportingDate);
      cutoffRows.push(row);
      if (row.inclusion === 'included_at_reporting_date') included.push(row.movementCents);
    }
    streamBalances[stream].push(sumCents([opening, ...included]));
  }
  const invalidDates = cutoffRows.filter((r) => r.inclusion === 'invalid_processing_date');
  if (invalidDates.length > 0) rejections.push(yearEndRejections.processingDate);
  if (record.model.transactions.some((t) => memberships.get(t.id) !== 1)) rejections.push(yearEndRejections.membership);

  // The reporting-date figures.
  const includedRows = cutoffRows.filter((r) => r.inclusion === 'included_at_reporting_date');
  const vatStream = sumCents(streamBalances.vat);
  const dieselStream = sumCents(streamBalances.diesel);
  const sarsBalance = sumCents([vatStream, dieselStream]);
  const penalties = sumCents(includedRows.map((r) => r.penaltyCents));
  const interest = sumCents(includedRows.map((r) => r.interestCents));
  const unallocated = record.model.controls.find((c) => c.controlType === 'unallocated_payments')?.accountBalance.cents ?? null;
  if ([sarsBalance, vatStream, dieselStream, penalties, interest].some((v) => v === null)) rejections.push(yearEndRejections.arithmetic);

  // The preparer's reconciling items.
  const items = control.reconcilingItems;
  if (items.some((i) => !Number.isSafeInteger(i.amountCents))) rejections.push(yearEndRejections.itemAmount);
  if (items.some((i) => [i.id, i.description, i.reason, i.evidenceReference, i.actionBy].some(blank) || !isReadableTime(i.createdAt))) {
    reviews.push(yearEndReviews.itemEvidence);
  }
  const itemsTotal = sumCents(items.map((i) => i.amountCents));
  const adjusted = sumCents([sarsBalance, itemsTotal]);

  // The books against the adjusted SARS position.
  const books = control.booksVatControlBalanceCents;
  const booksSafe = books !== null && Number.isSafeInteger(books);
  if (books !== null && !booksSafe) rejections.push(yearEndRejections.booksAmount);
  if (books === null) reviews.push(yearEndReviews.booksMissing);
  const basis = control.booksBalanceSignConvention;
  if (basis === null) reviews.push(yearEndReviews.signBasis);
  const comparable = !booksSafe ? null : basis === 'same_as_sars_raw' ? books : basis === 'inverse_of_sars_raw' ? differenceCents(0, books) : null;
  const unexplained = differenceCents(comparable, adjusted);
  if (unexplained !== null && unexplained !== 0) reviews.push(yearEndReviews.unexplained);

  // The preparer's conclusion.
  const presentation = control.accountingPresentation;
  if (presentation === null) reviews.push(yearEndReviews.presentation);
  if (blank(control.preparedBy) || !isReadableTime(control.preparedAt)) reviews.push(yearEndReviews.preparation);

  const rejectionReasons = distinct(rejections);
  const reviewReasons = distinct(reviews);
  const status: YearEndStatus = rejectionReasons.length > 0 ? 'rejected' : reviewReasons.length > 0 ? 'review_required' : 'complete';
  return {
    schemaVersion: 1,
    controlId: control.id,
    statementId: record.id,
    reportingDate: control.reportingDate,
    statementIssueDate: source.issueDate,
    statementPeriodStart: source.statementPeriodStart,
    statementPeriodEnd: source.statementPeriodEnd,
    status,
    cutoffRows,
    postYearEndPreYearEndTransactions: cutoffRows.filter((r) => r.inclusion === 'excluded_post_year_end_pre_year_end'),
    invalidProcessingDateTransactionIds: invalidDates.map((r) => r.transactionId),
    sarsAccountBalanceAtReportingDateCents: sarsBalance,
    vatStreamBalanceCents: vatStream,
    dieselStreamBalanceCents: dieselStream,
    includedPenaltyMovementCents: penalties,
    includedInterestMovementCents: interest,
    unallocatedPaymentsCents: unallocated,
    booksVatControlBalanceCents: books,
    booksBalanceSignConvention: basis,
    comparableBooksBalanceCents: comparable,
    reconcilingItems: structuredClone(items),
    manualReconcilingItemsTotalCents: itemsTotal,
    adjustedSarsPositionCents: adjusted,
    unexplainedDifferenceCents: unexplained,
    rawSarsSign: signOf(sarsBalance),
    accountingPresentation: presentation,
    accountingPresentationLabel: presentation === null ? null : accountingPresentationLabels[presentation],
    finalSupportedAmountCents: status === 'complete' && adjusted !== null ? Math.abs(adjusted) : null,
    preparedBy: control.preparedBy,
    preparedAt: control.preparedAt,
    reviewReasons,
    rejectionReasons,
    automaticPostingAllowed: false,
  };
}

function cutoffRow(t: StatementTransaction, stream: 'vat' | 'diesel', reportingDate: string | null): CutoffRow {
  const row = t.rawRow;
  const processingDate = row.parsedDate;
  const taxPeriod = effectiveTaxPeriod(t);
  const periodEnd = periodLastDay(taxPeriod);
  const inclusion: CutoffInclusion = !isRealDay(processingDate)
    ? 'invalid_processing_date'
    : reportingDate !== null && processingDate <= reportingDate
      ? 'included_at_reporting_date'
      : reportingDate !== null && periodEnd !== null && periodEnd <= reportingDate
        ? 'excluded_post_year_end_pre_year_end'
        : 'excluded_post_year_end';
  return {
    transactionId: t.id,
    processingDate,
    taxPeriod,
    stream,
    movementCents: row.transactionValue.cents,
    penaltyCents: row.penalty.cents,
    interestCents: row.interest.cents,
    inclusion,
  };
}
