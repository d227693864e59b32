// The review of a stored VATSA statement: each movement's classification
// confirmed or corrected beside its printed row, the evidence set accepted
// by a named preparer, or the statement rejected. Every action checks the
// statement's state and the reviewer's texts, records one review event, and
// returns a new record; the record given is never changed. A classification
// change reruns the statement checks. Supersession is the store's.

import { differenceCents, sumCents, validateStatementModel } from '../statements/checks';
import {
  groupedUnderControls,
  type ClassificationCorrection,
  type CorrectionField,
  type StatementModel,
  type Stream,
  type TransactionType,
} from '../statements/model';
import { nextEventId, onlyActiveStatement, required, type ReviewAction, type StatementRecord } from '../statements/store';

export const reviewMessages = {
  onlyActive: onlyActiveStatement,
  awaitingReview: 'Only an active statement awaiting review can be changed.',
  taxPeriodFormat: 'Confirmed tax period must use SARS CCYYMM format.',
  unknownTransaction: 'The selected VATSA transaction is unavailable.',
  notReconciled: 'Only a fully reconciled VATSA evidence set can be accepted.',
} as const;

// ---- Groups -------------------------------------------------------------------------------------

export interface GroupReconciliation {
  controlId: string;
  stream: Stream;
  taxPeriod: string;
  transactionIds: string[];
  /** The control's figure less the sum over the group's movements; null when unavailable. */
  residuals: { taxCents: number | null; penaltyCents: number | null; interestCents: number | null };
  /** The group has movements and every residual is nil. */
  reconciles: boolean;
}

/** Each VAT or Diesel balance control's group of movements against its printed components, in control order. */
export function reconcileStatementGroups(model: StatementModel): GroupReconciliation[] {
  const grouped = groupedUnderControls(model.transactions);
  const out: GroupReconciliation[] = [];
  for (const control of model.controls) {
    if ((control.controlType !== 'vat_balance' && control.controlType !== 'diesel_balance') || control.taxPeriod === null) continue;
    const members = grouped.get(control.id) ?? [];
    const residual = (field: 'tax' | 'penalty' | 'interest') => differenceCents(control[field].cents, sumCents(members.map((t) => t.rawRow[field].cents)));
    const residuals = { taxCents: residual('tax'), penaltyCents: residual('penalty'), interestCents: residual('interest') };
    out.push({
      controlId: control.id,
      stream: control.stream,
      taxPeriod: control.taxPeriod,
      transactionIds: members.map((t) => t.id),
      residuals,
      reconciles: members.length > 0 && residuals.taxCents === 0 && residuals.penaltyCents === 0 && residuals.interestCents === 0,
    });
  }
  return out;
}

// ---- Actions ------------------------------------------------------------------------------------

/** Refuses a record that is out of active use, or one already accepted or rejected by a reviewer. */
function guardOpenForReview(record: StatementRecord): void {
  if (!record.active || record.reviewStatus === 'superseded') throw new Error(reviewMessages.onlyActive);
  if (record.reviewStatus === 'accepted' || (record.reviewStatus === 'rejected' && record.rejectedAt !== null)) throw new Error(reviewMessages.awaitingReview);
}

function appendEvent(out: StatementRecord, before: StatementRecord, action: ReviewAction, transactionId: string | null, actionBy: string, actionAt: string, reason: string): void {
  out.reviewEvents.push({ id: nextEventId(before), action, statementId: before.id, transactionId, actionBy, actionAt, reason });
}

export interface ClassificationReview {
  confirmedType: TransactionType;
  confirmedStream: Stream;
  confirmedTaxPeriod: string;
  reason: string;
  actionBy: string;
  actionAt: string;
}

/**
 * The record with one movement's classification confirmed, or corrected
 * where it differs from the proposal (one correction per differing field),
 * and the checks rerun: the statement takes the new outcome and stays active.
 */
export function confirmClassification(record: StatementRecord, transactionId: string, input: ClassificationReview): StatementRecord {
  guardOpenForReview(record);
  const actionBy = required(input.actionBy, 'Reviewer name');
  const reason = required(input.reason, 'Classification reason');
  const taxPeriod = input.confirmedTaxPeriod.trim();
  if (!/^\d{6}$/.test(taxPeriod)) throw new Error(reviewMessages.taxPeriodFormat);
  const out = structuredClone(record);
  const transaction = out.model.transactions.find((t) => t.id === transactionId);
  if (!transaction) throw new Error(reviewMessages.unknownTransaction);

  const eventNumber = record.reviewEvents.length + 1;
  const compared: [CorrectionField, string | null, string][] = [
    ['type', transaction.proposedType, input.confirmedType],
    ['stream', transaction.proposedStream, input.confirmedStream],
    ['tax_period', transaction.proposedTaxPeriod, taxPeriod],
  ];
  const corrections: ClassificationCorrection[] = compared
    .filter(([, proposed, confirmed]) => proposed !== confirmed)
    .map(([field, previousValue, correctedValue], i) => ({
      id: `${record.id}:classification-correction:${eventNumber}:${i + 1}`,
      field,
      previousValue,
      correctedValue,
      reason,
      actionBy,
      actionAt: input.actionAt,
    }));
  const corrected = corrections.length > 0;
  const grouping = transaction.classificationEvidence.find((e) => e.rule === 'period_balance_grouping') ?? null;
  transaction.corrections.push(...corrections);
  transaction.classificationEvidence.push({
    rule: corrected ? 'manual_correction' : 'manual_confirmation',
    detail: reason,
    sourcePage: transaction.rawRow.sourcePage,
    sourceRow: transaction.rawRow.sourceRow,
    sourceControlId: grouping?.sourceControlId ?? null,
  });
  transaction.confirmedType = input.confirmedType;
  transaction.confirmedStream = input.confirmedStream;
  transaction.confirmedTaxPeriod = taxPeriod;
  transaction.classificationStatus = corrected ? 'corrected' : 'confirmed';

  out.validation = validateStatementModel(out.model);
  out.validationOutcome = out.validation.outcome;
  out.reviewStatus = out.validation.outcome;
  out.active = true;
  appendEvent(out, record, corrected ? 'classification_corrected' : 'classification_confirmed', transaction.id, actionBy, input.actionAt, reason);
  return out;
}

export interface ReviewDecision {
  actionBy: string;
  reason: string;
  actionAt: string;
}

/** The record accepted by a named preparer; only while the rerun checks leave it ready for user review. */
export function acceptStatement(record: StatementRecord, input: ReviewDecision): StatementRecord {
  guardOpenForReview(record);
  const actionBy = required(input.actionBy, 'Named preparer');
  const reason = required(input.reason, 'Acceptance reason');
  const validation = validateStatementModel(record.model);
  if (validation.outcome !== 'ready_for_user_review') throw new Error(reviewMessages.notReconciled);
  const out = structuredClone(record);
  out.validation = validation;
  out.validationOutcome = validation.outcome;
  out.reviewStatus = 'accepted';
  out.acceptedBy = actionBy;
  out.acceptedAt = input.actionAt;
  appendEvent(out, record, 'statement_accepted', null, actionBy, input.actionAt, reason);
  return out;
}

/** The record rejected by a reviewer and taken out of active use; its source and history stay. */
export function rejectStatement(record: StatementRecord, input: ReviewDecision): StatementRecord {
  guardOpenForReview(record);
  const actionBy = required(input.actionBy, 'Reviewer name');
  const reason = required(input.reason, 'Rejection reason');
  const out = structuredClone(record);
  out.reviewStatus = 'rejected';
  out.active = false;
  out.rejectedBy = actionBy;
  out.rejectedAt = input.actionAt;
  out.rejectionReason = reason;
  appendEvent(out, record, 'statement_rejected', null, actionBy, input.actionAt, reason);
  return out;
}
