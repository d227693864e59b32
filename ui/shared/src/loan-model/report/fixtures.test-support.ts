// A small entity with four loans that the report tests build on.

import { calculateLoan, makeMovement, makeReversal, markReversed, recordVerification } from '../balances';
import { basis, loan, rate, repayment, stamp } from '../fixtures.test-support';
import { newLoanStore } from '../store';
import type { Counterparty, Entity, Loan, LoanAuditEvent, LoanStore } from '../types';

export const entity: Entity = {
  id: 'entity-1', name: 'Karoo Holdings', registrationNumber: null, taxReferenceNumber: null, financialYearEnd: { month: 2, day: 28 },
  reportingContact: null, addressLines: [], entityType: 'company', archived: null,
};
const party = (id: string, name: string, classification: Counterparty['classification']): Counterparty => ({
  id, name, classification, registrationNumber: null, linkedEntityId: null, contactName: null, contactEmail: null,
  connectedPerson: null, naturalPersonInstigated: null,
});
export const move = (id: string, date: string, deltaCents: bigint, description: string | null = null) =>
  makeMovement({ id, date, deltaCents, recordedAt: stamp, description });

const onDemand = repayment('2025-12-31', { kind: 'on-demand' });
const reversed = move('m-1', '2026-01-15', 50_000n, 'Advance');
export const loans: Loan[] = [
  loan({ id: 'shareholder', name: 'Director loan', counterpartyId: 'cp-zulu', termVersions: [rate('2025-12-31', 'prime-linked', null, -120_000n), basis('2025-12-31'), onDemand] }),
  loan({ id: 'fixed', name: 'Bridging loan', counterpartyId: 'cp-alpha', termVersions: [rate('2025-12-31', 'fixed', 100_000n), basis('2025-12-31'), onDemand] }),
  loan({
    id: 'free', name: 'Family loan', counterpartyId: 'cp-alpha', termVersions: [rate('2025-12-31', 'none', null), onDemand],
    movements: [markReversed(reversed), makeReversal(reversed, 'm-2', '2026-01-20T00:00:00.000Z'), move('m-3', '2026-02-01', -20_000n)],
  }),
  loan({ id: 'payable', name: 'Bank facility', direction: 'payable', counterpartyId: 'cp-zulu-bank', termVersions: [rate('2025-12-31', 'fixed', 90_000n), basis('2025-12-31'), onDemand] }),
];

export function makeStore(events: LoanAuditEvent[] = [], changed: Loan[] = loans): LoanStore {
  return {
    ...newLoanStore(stamp), revision: 7, activeEntityId: entity.id, entities: [entity],
    counterparties: [party('cp-zulu', 'Zulu Shareholder', 'shareholder'), party('cp-alpha', 'Alpha Traders', 'unrelated-company'), party('cp-zulu-bank', 'Zebra Bank', 'bank')],
    loans: changed, auditEvents: events,
  };
}

let eventNumber = 0;
export function verify(l: Loan, date: string, external: (balance: bigint) => bigint, now = `2026-03-01T00:00:0${eventNumber % 10}.000Z`): LoanAuditEvent {
  const store = makeStore();
  const calc = calculateLoan(l, '2026-01-01', date, store.taxRates.primeRates, store.taxRates.officialRates, entity);
  const cents = external(calc.calculatedBalanceCents);
  eventNumber += 1;
  return recordVerification(l, calc, (Number(cents) / 100).toFixed(2), date, { now, eventId: `event-${eventNumber}`, revision: eventNumber }).event;
}
export const agreeing = (l: Loan, date = '2026-02-28') => verify(l, date, (b) => b);
export const allAgreeing = (date = '2026-02-28') => loans.map((l) => agreeing(l, date));

