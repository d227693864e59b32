// The SARS Account screen's rules apart from drawing: the evidence with one
// statement changed by a review action (and the active statement that
// follows from it), which review actions are open for a statement, the
// transaction filters and the check counts. The actions themselves are the
// statement review's.

import { acceptStatement, confirmClassification, rejectStatement, type ClassificationReview, type ReviewDecision } from '../../sars_account/review';
import { effectiveStream, effectiveTaxPeriod, effectiveType, type StatementTransaction } from '../../statements/model';
import { supersedeStatement, type StatementRecord, type StatementStore } from '../../statements/store';
import { failureText } from '@ledvik/ui-shared/failure';

export const sarsMessages = {
  classified: 'Classification review recorded separately from the printed source evidence.',
  accepted: 'Evidence set accepted with named preparer evidence.',
  rejected: 'Statement rejected. Its source and review history were retained.',
  superseded: 'Statement marked as superseded. The original statement remains in history.',
  selectFirst: 'Select a transaction before recording a classification review.',
} as const;

/** A review action's outcome: the new evidence and its message, or the action's refusal as it stands. */
export type ReviewOutcome = { kind: 'changed'; store: StatementStore; message: string } | { kind: 'refused'; message: string };

function attempt(run: () => { store: StatementStore; message: string }): ReviewOutcome {
  try {
    return { kind: 'changed', ...run() };
  } catch (failure) {
    return { kind: 'refused', message: failureText(failure) };
  }
}

function replaced(store: StatementStore, record: StatementRecord): StatementStore {
  return { ...store, statements: store.statements.map((s) => (s.id === record.id ? record : s)) };
}

export function classifyInStore(store: StatementStore, record: StatementRecord, transactionId: string | null, input: ClassificationReview): ReviewOutcome {
  if (transactionId === null) return { kind: 'refused', message: sarsMessages.selectFirst };
  return attempt(() => ({ store: replaced(store, confirmClassification(record, transactionId, input)), message: sarsMessages.classified }));
}

export function acceptInStore(store: StatementStore, record: StatementRecord, input: ReviewDecision): ReviewOutcome {
  return attempt(() => ({ store: replaced(store, acceptStatement(record, input)), message: sarsMessages.accepted }));
}

/** Rejected: when it was the active statement none is active any more. */
export function rejectInStore(store: StatementStore, record: StatementRecord, input: ReviewDecision): ReviewOutcome {
  return attempt(() => {
    const next = replaced(store, rejectStatement(record, input));
    return { store: store.activeStatementId === record.id ? { ...next, activeStatementId: null } : next, message: sarsMessages.rejected };
  });
}

/** Superseded: the replacement becomes active when it is stored, else none is active when this one was. */
export function supersedeInStore(store: StatementStore, record: StatementRecord, replacementId: string, input: ReviewDecision): ReviewOutcome {
  return attempt(() => {
    const replacement = replacementId.trim();
    const next = replaced(store, supersedeStatement(record, { supersededByStatementId: replacement, actionBy: input.actionBy, reason: input.reason, actionAt: input.actionAt }));
    const activeStatementId = next.statements.some((s) => s.id === replacement)
      ? replacement
      : store.activeStatementId === record.id
        ? null
        : store.activeStatementId;
    return { store: { ...next, activeStatementId }, message: sarsMessages.superseded };
  });
}

/** Review actions are locked without a statement, or for one inactive, accepted, rejected by a reviewer or superseded. */
export function reviewLocked(record: StatementRecord | null): boolean {
  if (record === null || !record.active) return true;
  if (record.reviewStatus === 'accepted' || record.reviewStatus === 'superseded') return true;
  // Rejected by a reviewer is final; rejected by its checks while still in
  // use (only its classifications fail) stays open to review.
  return record.reviewStatus === 'rejected' && record.rejectedAt !== null;
}

export function supersessionLocked(record: StatementRecord | null): boolean {
  return record === null || !record.active;
}

export function acceptHint(record: StatementRecord | null): string | null {
  if (record === null) return null;
  if (record.validationOutcome !== 'ready_for_user_review') return 'Resolve the validation findings in Evidence detail before accepting this evidence set.';
  if (!reviewLocked(record)) return null;
  return record.reviewStatus === 'accepted' ? 'This evidence set has already been accepted.' : 'Acceptance is unavailable for this statement status.';
}

export interface TransactionFilters {
  period: string;
  stream: string;
  type: string;
  unresolvedOnly: boolean;
}

export const allFilters: TransactionFilters = { period: 'all', stream: 'all', type: 'all', unresolvedOnly: false };

/** A movement that still needs a person: unresolved or proposed, of unknown type, or without its stream or tax period. */
export function needsResolution(t: StatementTransaction): boolean {
  return (
    t.classificationStatus === 'unresolved' ||
    t.classificationStatus === 'proposed' ||
    effectiveType(t) === 'unknown' ||
    effectiveStream(t) === null ||
    effectiveTaxPeriod(t) === null
  );
}

export function filterTransactions(transactions: readonly StatementTransaction[], f: TransactionFilters): StatementTransaction[] {
  return transactions.filter(
    (t) =>
      (f.period === 'all' || effectiveTaxPeriod(t) === f.period) &&
      (f.stream === 'all' || effectiveStream(t) === f.stream) &&
      (f.type === 'all' || effectiveType(t) === f.type) &&
      (!f.unresolvedOnly || needsResolution(t)),
  );
}

export function filterPeriods(transactions: readonly StatementTransaction[]): string[] {
  return [...new Set(transactions.map(effectiveTaxPeriod).filter((p): p is string => p !== null))].sort();
}

export function checkCounts(record: StatementRecord): { pass: number; manual: number; fail: number } {
  const counts = { pass: 0, manual: 0, fail: 0 };
  for (const c of record.validation.checks) counts[c.result] += 1;
  return counts;
}

/** "1 printed or derived control" / "<n> printed or derived controls". */
export function controlCountText(n: number): string {
  return `${n} printed or derived control${n === 1 ? '' : 's'}`;
}

/** Where a check's evidence sits: "Document", "Page <n>" or "Page <n> / row <m>". */
export function checkSource(page: number | null, row: number | null): string {
  if (page === null) return 'Document';
  return row === null ? `Page ${page}` : `Page ${page} / row ${row}`;
}
