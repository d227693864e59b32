// The labels the activity list shows for each recorded event kind.

import type { AuditEventKind } from '@ledvik/ui-shared/loan-model';

export const eventLabels: Record<AuditEventKind, string> = {
  'loan-created': 'Loan created', 'loan-updated': 'Loan updated', 'loan-details-updated': 'Loan details corrected',
  'loan-archived': 'Loan archived', 'loan-restored': 'Loan restored', 'counterparty-updated': 'Counterparty corrected',
  'entity-updated': 'Entity corrected', 'entity-archived': 'Entity archived', 'entity-restored': 'Entity restored',
  'official-rate-changed': 'SARS official rate changed', 'tax-rate-changed': 'Tax rate changed',
  'verified-balance-recorded': 'Trusted balance restated', 'interest-rate-changed': 'Interest rate changed',
  'interest-terms-changed': 'Interest basis changed', 'repayment-terms-changed': 'Repayment terms changed',
  'capital-movement-added': 'Capital movement added', 'capital-movement-reversed': 'Capital movement reversed',
  'gl-import-batch-applied': 'GL import applied', 'gl-import-batch-reversed': 'GL import reversed',
  'balance-verified': 'Balance verified', 'terms-reviewed': 'Terms reviewed', 'calculation-refreshed': 'Interest recorded',
  'store-recovered': 'Store recovered',
};
