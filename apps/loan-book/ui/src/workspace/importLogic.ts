// The movement import's logic apart from its dialog: the period it starts
// with and its hint, the confirmations a review needs, when "Apply
// movements" may run, and the change that applies or reverses a batch.
// Reading, proposing, reviewing, applying and reversing are the loan model's.

import {
  applyDispositions, applyImport, earlierImports, effectiveAnchorDate, firstMovementDate, formatCents, formatDateLong, isIsoDate, makeId,
  reverseImport, reviewImport,
  type ImportReview, type ImportWarning, type LedgerGrid, type Loan, type LoanStore, type MappingProposal, type RowDispositions,
} from '@ledvik/ui-shared/loan-model';
import { eventContext, type LoanChange } from '../book/commit';

export const importNotSaved = 'The import was not saved. No movements were applied. Review the workspace message and try again.';
export const reversalNotSaved = 'The reversal was not saved. No data was changed. Review the workspace message and try again.';
export const readFailed = 'Ledvik could not read that workbook. No data was changed.';
export const reviewFailed = 'Ledvik could not review this import. No data was changed.';

/** The period the dialog opens with: the loan's first movement date through the screen's reporting date, else today. */
export function importPeriodDefaults(loan: Loan, reportingDate: string, today: string): { start: string; end: string } {
  return { start: firstMovementDate(loan), end: isIsoDate(reportingDate) ? reportingDate : today };
}

/** A typed start earlier than the first movement date is taken back to it; anything else stands. */
export function clampedStart(loan: Loan, typed: string): string {
  const first = firstMovementDate(loan);
  return isIsoDate(typed) && typed < first ? first : typed;
}

/** The hint under the period start. */
export function periodStartHint(loan: Loan): string {
  const anchor = effectiveAnchorDate(loan);
  if (anchor !== loan.verifiedBalance.asAtDate) {
    return `This loan was added on ${formatDateLong(anchor)}. The movement period can start on ${formatDateLong(firstMovementDate(loan))}.`;
  }
  return `Trusted balance verified ${formatDateLong(loan.verifiedBalance.asAtDate)}. Movements before that are already in it.`;
}

export type ReviewOutcome = { ok: true; review: ImportReview } | { ok: false; message: string } | null;

/** The review of the chosen mapping over the period, against the loan's earlier imports. */
export function reviewOf(
  store: LoanStore,
  loan: Loan,
  read: { grid: LedgerGrid; fileName: string; sourceFingerprint: string } | null,
  proposal: MappingProposal | null,
  mappingIndex: number | null,
  period: { start: string; end: string },
): ReviewOutcome {
  if (read === null || proposal === null || mappingIndex === null) return null;
  const mapping = proposal.mappings[mappingIndex];
  if (mapping === undefined) return null;
  try {
    return { ok: true, review: reviewImport(read.grid, mapping, loan, period, read.fileName, read.sourceFingerprint, earlierImports(store.auditEvents, loan.id)) };
  } catch (error) {
    return { ok: false, message: (error instanceof Error && error.message) || reviewFailed };
  }
}

/** The mapping box shows when the proposal was ambiguous, another mapping was chosen, or the running balance needs a look. */
export function mappingConfirmationShown(proposal: MappingProposal, mappingIndex: number, review: ImportReview | null): boolean {
  return proposal.ambiguous || proposal.recommendedIndex !== mappingIndex || (review?.warnings.some((w) => w.code === 'running-balance') ?? false);
}

export function overlapConfirmationShown(review: ImportReview | null): boolean {
  return review?.warnings.some((w) => w.code === 'period-overlap') ?? false;
}

export interface Confirmations {
  mapping: boolean;
  interest: boolean;
  overlap: boolean;
}

export const noConfirmations: Confirmations = { mapping: false, interest: false, overlap: false };

/** "Apply movements" runs only on an unblocked review with an included row and every box shown ticked. */
export function canApply(proposal: MappingProposal, mappingIndex: number, review: ImportReview | null, dispositions: RowDispositions, ticked: Confirmations): boolean {
  if (review === null || !review.canApply) return false;
  if (applyDispositions(review, dispositions).included.length === 0) return false;
  if (mappingConfirmationShown(proposal, mappingIndex, review) && !ticked.mapping) return false;
  if (overlapConfirmationShown(review) && !ticked.overlap) return false;
  return ticked.interest;
}

/** The applied batch with a new batch id; its movements are the batch id, "-row-" and the source row. */
export function importChange(
  store: LoanStore,
  loan: Loan,
  review: ImportReview,
  proposal: MappingProposal,
  mappingIndex: number,
  dispositions: RowDispositions,
  ticked: Confirmations,
): LoanChange {
  const batchId = makeId('gl-import');
  const made = applyImport(loan, review, {
    ...eventContext(store, 'event-import'),
    batchId,
    movementId: (row) => `${batchId}-row-${row}`,
    interestNotDoubleCountedConfirmed: ticked.interest,
    overlapReviewed: ticked.overlap,
    mappingConfirmed: mappingConfirmationShown(proposal, mappingIndex, review) ? ticked.mapping : true,
    rowDispositions: dispositions,
  });
  return { loan: made.loan, events: [made.event] };
}

/** The batch reversed as a whole: a reversing entry "reversal-" + the movement's id for each active movement. */
export function reversalChange(store: LoanStore, loan: Loan, batchId: string): LoanChange {
  const made = reverseImport(loan, batchId, { ...eventContext(store, 'event-import-reversal'), movementId: (id) => `reversal-${id}` });
  return { loan: made.loan, events: [made.event] };
}

const severityPrefix: Record<ImportWarning['severity'], string> = { block: 'Resolve before applying', review: 'Review', info: 'Period note' };

export const warningText = (w: ImportWarning): string => `${severityPrefix[w.severity]}: ${w.message}`;

export function runningBalanceLabel(review: ImportReview): string {
  return review.runningBalanceAgrees === null ? 'Not supplied' : review.runningBalanceAgrees ? 'Reconciles' : 'Does not reconcile';
}

export const centsLabel = (cents: bigint | null): string => (cents === null ? '—' : `R ${formatCents(cents)}`);
