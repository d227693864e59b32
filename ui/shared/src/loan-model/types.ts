// The loan store's records as held in memory (cents and rates as BigInt).

import type { TaxRates } from './rates';
import type { YearEnd } from './calendar';

export type EntityType = 'company' | 'close-corporation' | 'trust' | 'natural-person' | 'partnership' | 'other';
export const entityTypes: readonly EntityType[] = ['company', 'close-corporation', 'trust', 'natural-person', 'partnership', 'other'];

export interface ArchiveMark {
  archivedAt: string;
  reason: string | null;
}

export interface Entity {
  id: string;
  name: string;
  registrationNumber: string | null;
  taxReferenceNumber: string | null;
  financialYearEnd: YearEnd;
  reportingContact: string | null;
  addressLines: string[];
  entityType: EntityType | null;
  archived: ArchiveMark | null;
}

export type Classification =
  | 'shareholder' | 'group-company' | 'trust' | 'other-related-party'
  | 'bank' | 'unrelated-company' | 'unrelated-natural-person' | 'other-third-party';
export const classifications: readonly Classification[] = [
  'shareholder', 'group-company', 'trust', 'other-related-party',
  'bank', 'unrelated-company', 'unrelated-natural-person', 'other-third-party',
];

export interface Counterparty {
  id: string;
  name: string;
  classification: Classification;
  registrationNumber: string | null;
  linkedEntityId: string | null;
  contactName: string | null;
  contactEmail: string | null;
  connectedPerson: boolean | null;
  naturalPersonInstigated: boolean | null;
}

export type Direction = 'receivable' | 'payable';

export interface VerifiedBalance {
  amountCents: bigint;
  asAtDate: string;
  evidence: string | null;
  recordedAt: string;
}

export type RateType = 'none' | 'fixed' | 'prime-linked' | 'official-rate-linked';
export type AccrualBasis = 'actual/365' | 'actual/366' | 'actual/360' | 'actual/actual';
export type AccrualFrequency = 'daily' | 'monthly' | 'annual';
export type CapitalizationFrequency = 'never' | 'monthly' | 'quarterly' | 'semi-annual' | 'annual' | 'at-maturity';
export type CapitalizationBoundary = 'loan-anniversary' | 'entity-year-end' | 'explicit-date';
export type PaymentFrequency = 'monthly' | 'quarterly' | 'semi-annual' | 'annual';
export type InstalmentComposition = 'total-payment' | 'capital-only';

export interface InterestTerms {
  accrualBasis: AccrualBasis;
  accrualFrequency: AccrualFrequency;
  capitalizationFrequency: CapitalizationFrequency;
  capitalizationBoundary: CapitalizationBoundary | null;
  capitalizationFirstDate: string | null;
}

export type RepaymentTerms =
  | { kind: 'on-demand' }
  | { kind: 'no-plan'; note: string | null }
  | {
      kind: 'fixed-instalment';
      instalmentCents: bigint;
      frequency: PaymentFrequency;
      firstPaymentDate: string;
      maturityDate: string | null;
      instalmentComposition: InstalmentComposition;
    }
  | {
      kind: 'fixed-maturity';
      maturityDate: string;
      interestPaymentFrequency: PaymentFrequency | null;
      firstInterestPaymentDate: string | null;
    }
  | { kind: 'scheduled-capital'; repayments: { date: string; capitalCents: bigint }[] };

interface TermBase {
  id: string;
  effectiveFrom: string;
  note: string | null;
  recordedAt: string;
}

export interface InterestRateVersion extends TermBase {
  kind: 'interest-rate';
  rateType: RateType;
  rateScaled: bigint | null;
  marginScaled: bigint | null;
}

export interface InterestTermsVersion extends TermBase {
  kind: 'interest-terms';
  terms: InterestTerms;
}

export interface RepaymentTermsVersion extends TermBase {
  kind: 'repayment-terms';
  terms: RepaymentTerms;
}

export type TermVersion = InterestRateVersion | InterestTermsVersion | RepaymentTermsVersion;

export interface CapitalMovement {
  id: string;
  date: string;
  deltaCents: bigint;
  origin: 'manual' | 'gl-import';
  description: string | null;
  sourceReference: string | null;
  debitCents: bigint | null;
  creditCents: bigint | null;
  importBatchId: string | null;
  sourceRowIndex: number | null;
  reversed: boolean;
  recordedAt: string;
}

export interface Loan {
  id: string;
  entityId: string;
  counterpartyId: string;
  direction: Direction;
  name: string;
  inceptionDate: string | null;
  originalAmountCents: bigint | null;
  secured: boolean;
  securityDetails: string | null;
  verifiedBalance: VerifiedBalance;
  termVersions: TermVersion[];
  movements: CapitalMovement[];
  archived: ArchiveMark | null;
  createdAt: string;
  updatedAt: string;
}

export type AuditEventKind =
  | 'loan-created' | 'loan-updated' | 'loan-details-updated' | 'loan-archived' | 'loan-restored'
  | 'counterparty-updated' | 'entity-updated' | 'entity-archived' | 'entity-restored'
  | 'official-rate-changed' | 'tax-rate-changed' | 'verified-balance-recorded'
  | 'interest-rate-changed' | 'interest-terms-changed' | 'repayment-terms-changed'
  | 'capital-movement-added' | 'capital-movement-reversed'
  | 'gl-import-batch-applied' | 'gl-import-batch-reversed'
  | 'balance-verified' | 'terms-reviewed' | 'calculation-refreshed' | 'store-recovered';
export const auditEventKinds: readonly AuditEventKind[] = [
  'loan-created', 'loan-updated', 'loan-details-updated', 'loan-archived', 'loan-restored',
  'counterparty-updated', 'entity-updated', 'entity-archived', 'entity-restored',
  'official-rate-changed', 'tax-rate-changed', 'verified-balance-recorded',
  'interest-rate-changed', 'interest-terms-changed', 'repayment-terms-changed',
  'capital-movement-added', 'capital-movement-reversed',
  'gl-import-batch-applied', 'gl-import-batch-reversed',
  'balance-verified', 'terms-reviewed', 'calculation-refreshed', 'store-recovered',
];

export type PayloadValue = string | number | boolean | null;

export interface LoanAuditEvent {
  id: string;
  kind: AuditEventKind;
  occurredAt: string;
  actor: { kind: 'user' | 'system'; label: string };
  entityId: string | null;
  loanId: string | null;
  revision: number | null;
  payload: Record<string, PayloadValue>;
}

export interface LoanStore {
  schemaVersion: 1;
  revision: number;
  activeEntityId: string | null;
  updatedAt: string;
  entities: Entity[];
  counterparties: Counterparty[];
  loans: Loan[];
  auditEvents: LoanAuditEvent[];
  taxRates: TaxRates;
}

/** What every recorded change is given by its caller. */
export interface EventContext {
  now: string;
  eventId: string;
  revision: number;
}

export function userEvent(
  context: EventContext,
  kind: AuditEventKind,
  entityId: string | null,
  loanId: string | null,
  payload: Record<string, PayloadValue>,
): LoanAuditEvent {
  return {
    id: context.eventId,
    kind,
    occurredAt: context.now,
    actor: { kind: 'user', label: 'Accountant' },
    entityId,
    loanId,
    revision: context.revision,
    payload,
  };
}
