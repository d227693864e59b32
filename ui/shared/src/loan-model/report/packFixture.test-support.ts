// The store the loan reports' tests share: two entities (one without loans), a
// payable to a bank, a related receivable at prime that crosses the prime cut
// of 30 May 2025 with a capital advance at an unchanged rate, two more related
// receivables for the section 64E(4) results, and a loan named "-Dr Smith"
// whose 31-day months end on a half cent.

import { calculateLoan, makeMovement, recordVerification } from '../balances';
import { basis, loan, rate, repayment, stamp } from '../fixtures.test-support';
import { newLoanStore } from '../store';
import type { Counterparty, Entity, Loan, LoanAuditEvent, LoanStore } from '../types';

export const reportingDate = '2026-02-28';
export const generatedAt = '2026-03-02T09:15:00.000Z';

export const karoo: Entity = {
  id: 'entity-karoo', name: 'Karoo Holdings (Pty) Ltd', registrationNumber: '2010/123456/07', taxReferenceNumber: null,
  financialYearEnd: { month: 2, day: 28 }, reportingContact: null, addressLines: [], entityType: 'company', archived: null,
};
export const empty: Entity = {
  id: 'entity-empty', name: 'Empty Trading CC', registrationNumber: null, taxReferenceNumber: null,
  financialYearEnd: { month: 2, day: 28 }, reportingContact: null, addressLines: [], entityType: 'close-corporation', archived: null,
};

const party = (id: string, name: string, classification: Counterparty['classification'], more: Partial<Counterparty> = {}): Counterparty => ({
  id, name, classification, registrationNumber: null, linkedEntityId: null, contactName: null, contactEmail: null,
  connectedPerson: null, naturalPersonInstigated: null, ...more,
});

export const counterparties: Counterparty[] = [
  party('cp-bank', 'Zebra Bank', 'bank', { registrationNumber: '1962/000738/06', contactName: 'Thandi Mokoena', contactEmail: 'thandi@zebra.example' }),
  party('cp-sipho', 'Sipho Dlamini', 'shareholder', { connectedPerson: true, contactName: 'Sipho Dlamini', contactEmail: 'sipho@example.org' }),
  party('cp-lerato', 'Lerato Dlamini', 'shareholder', { connectedPerson: true }),
  party('cp-pieter', 'Pieter Botha', 'shareholder'),
  party('cp-smith', 'Smith Medical Practice', 'unrelated-natural-person', { contactName: 'J Smith', contactEmail: 'smith@example.org' }),
];

const onDemand = repayment('2025-01-01', { kind: 'on-demand' });
const anchor = (amountCents: bigint) => ({ amountCents, asAtDate: '2025-02-28', evidence: 'Signed 2025 confirmation', recordedAt: stamp });

/** R 36 518.25 at 10% over 31 days is exactly 31 015.5 cents. */
export const halfCentBalance = 3_651_825n;

export const loans: Loan[] = [
  loan({
    id: 'bank', entityId: karoo.id, counterpartyId: 'cp-bank', direction: 'payable', name: 'Bank facility',
    verifiedBalance: anchor(100_000_000n), termVersions: [rate('2025-01-01', 'fixed', 90_000n), basis('2025-01-01'), onDemand],
  }),
  loan({
    id: 'director', entityId: karoo.id, counterpartyId: 'cp-sipho', name: 'Director loan',
    verifiedBalance: anchor(50_000_000n), termVersions: [rate('2025-01-01', 'prime-linked', null, 0n), basis('2025-01-01'), onDemand],
    movements: [makeMovement({ id: 'advance', date: '2025-04-15', deltaCents: 10_000_000n, recordedAt: stamp, description: 'Further advance' })],
  }),
  loan({
    id: 'free', entityId: karoo.id, counterpartyId: 'cp-lerato', name: 'Lerato interest-free loan',
    verifiedBalance: anchor(20_000_000n), termVersions: [rate('2025-01-01', 'none', null), onDemand],
  }),
  loan({
    id: 'botha', entityId: karoo.id, counterpartyId: 'cp-pieter', name: 'Botha loan',
    verifiedBalance: anchor(5_000_000n), termVersions: [rate('2025-01-01', 'fixed', 50_000n), basis('2025-01-01'), onDemand],
  }),
  loan({
    id: 'smith', entityId: karoo.id, counterpartyId: 'cp-smith', name: '-Dr Smith',
    verifiedBalance: anchor(halfCentBalance), termVersions: [rate('2025-01-01', 'fixed', 100_000n), basis('2025-01-01'), onDemand],
  }),
];

function agreeingAt(store: LoanStore, l: Loan, date: string, n: number): LoanAuditEvent {
  const calc = calculateLoan(l, '2025-03-01', date, store.taxRates.primeRates, store.taxRates.officialRates, karoo);
  const cents = calc.calculatedBalanceCents;
  const text = `${cents / 100n}.${(cents % 100n).toString().padStart(2, '0')}`;
  return recordVerification(l, calc, text, date, { now: `2026-03-01T00:00:0${n}.000Z`, eventId: `verified-${n}`, revision: n }).event;
}

/** The shared store, with agreeing verifications at the reporting date for every loan; `change` edits it first. */
export function packStore(change: (store: LoanStore) => LoanStore = (s) => s): LoanStore {
  const base = change({
    ...newLoanStore(stamp), revision: 12, activeEntityId: karoo.id, entities: [karoo, empty], counterparties, loans, auditEvents: [],
  });
  const events = base.loans.flatMap((l, i) => {
    try {
      return [agreeingAt(base, l, reportingDate, i)];
    } catch {
      return []; // a loan a test made unable to calculate
    }
  });
  return { ...base, auditEvents: [...base.auditEvents, ...events] };
}

/** A loan that cannot calculate: a fixed rate with no interest terms. */
export const brokenLoan: Loan = loan({
  id: 'broken', entityId: karoo.id, counterpartyId: 'cp-bank', direction: 'payable', name: 'Overdraft',
  verifiedBalance: anchor(1_000_000n), termVersions: [rate('2025-01-01', 'fixed', 90_000n), onDemand],
});
