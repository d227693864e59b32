// The loan workspace's logic apart from its page: what it can open, the
// health line, the tabs, the withdrawal choices and the calculation that
// the interest tab, "Record this calculation" and the verification use.

import {
  calculateLoan, calculationStatus, isRelatedParty, loanWithdrawalOutcome,
  type Counterparty, type Entity, type Loan, type LoanCalculation, type LoanStore,
} from '@ledvik/ui-shared/loan-model';
import { registerRows } from '../registers/registers';
import { interestStartDate } from '@ledvik/ui-shared/loan-model';

export type Opened =
  | { kind: 'missing-loan' }
  | { kind: 'missing-counterparty'; loan: Loan }
  | { kind: 'open'; loan: Loan; counterparty: Counterparty; entity: Entity };

/** The live loan with its counterparty and entity, or why it cannot be opened. */
export function openLoan(store: LoanStore, loanId: string): Opened {
  const loan = store.loans.find((l) => l.id === loanId && l.archived === null);
  const entity = loan && store.entities.find((e) => e.id === loan.entityId);
  if (!loan || !entity) return { kind: 'missing-loan' };
  const counterparty = store.counterparties.find((c) => c.id === loan.counterpartyId);
  if (!counterparty) return { kind: 'missing-counterparty', loan };
  return { kind: 'open', loan, counterparty, entity };
}

export const loanNotFound = { title: 'Loan not found', text: 'This loan is no longer in the active workspace.' };
export const counterpartyNotFound = {
  title: 'Counterparty not found', text: 'This loan cannot be opened safely because its counterparty record is missing.',
};

export type Tab = 'Overview' | 'Timeline' | 'Movements' | 'Interest' | 'Official rate' | 'Repayment' | 'Terms' | 'Activity';

/** The tabs in order; "Official rate" only for a receivable from a related counterparty. */
export function workspaceTabs(loan: Loan, counterparty: Counterparty): Tab[] {
  const official = loan.direction === 'receivable' && isRelatedParty(counterparty.classification);
  return ['Overview', 'Timeline', 'Movements', 'Interest', ...(official ? (['Official rate'] as Tab[]) : []), 'Repayment', 'Terms', 'Activity'];
}

/** The register row of the loan at its reporting date (null when it is not on the register). */
export function loanRow(store: LoanStore, loan: Loan, entity: Entity, reportingDate: string) {
  const rows = registerRows(store, loan.entityId, loan.direction, null, /^\d{4}-\d{2}-\d{2}$/.test(reportingDate) ? { date: reportingDate, entity } : null);
  return rows.find((r) => r.loan.id === loan.id) ?? null;
}

/** The health line: the calculation status, else the row's healthy status, else the review prompt. */
export function healthLine(store: LoanStore, loan: Loan, entity: Entity, reportingDate: string): string {
  const status = calculationStatus(store.auditEvents, loan.id, loan, reportingDate);
  if (status !== null) return status.detail === '' ? status.heading : `${status.heading}. ${status.detail}`;
  const row = loanRow(store, loan, entity, reportingDate);
  if (row !== null && row.statusTone === 'healthy') return row.statusLabel;
  return 'Open the timeline and terms before relying on this balance.';
}

/** Whether the loan offers only removal, or removal and archiving. */
export function withdrawalChoices(store: LoanStore, loanId: string): { hasHistory: boolean; offers: ('delete' | 'archive')[] } {
  const hasHistory = loanWithdrawalOutcome(store, loanId) === 'archive';
  return { hasHistory, offers: hasHistory ? ['delete', 'archive'] : ['delete'] };
}

export type Calculated = { ok: true; calculation: LoanCalculation } | { ok: false; message: string };

/** The loan's calculation from the day after the verified date through the reporting date. */
export function calculateThrough(store: LoanStore, loan: Loan, entity: Entity, reportingDate: string): Calculated {
  try {
    return {
      ok: true,
      calculation: calculateLoan(loan, interestStartDate(loan), reportingDate, store.taxRates.primeRates, store.taxRates.officialRates, entity),
    };
  } catch (error) {
    return { ok: false, message: error instanceof Error ? error.message : '' };
  }
}

export const noValidPeriod = 'Enter a valid calculation period after the verified balance date.';
export const verifyWithoutCalculation = 'Open Calculate interest and enter a valid calculation period first.';
export const verifySubmitWithoutCalculation = 'Refresh a valid calculation period before verifying the balance.';
