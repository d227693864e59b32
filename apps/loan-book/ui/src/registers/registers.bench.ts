// registerRows of 500 receivables projected to one date against calculateLoan
// of the same 500 loans alone, in one run: the register's own cost is the gap.
// Run with `npx vitest bench --run apps/loan-book/ui/src/registers/registers.bench.ts`.
import { bench, describe } from 'vitest';
import { addMonths, calculateLoan, interestStartDate, makeMovement, newLoanStore, type Entity, type Loan, type LoanStore } from '@ledvik/ui-shared/loan-model';
import { registerRows } from './registers';

const stamp = '2026-01-01T00:00:00.000Z';
const entity: Entity = {
  id: 'entity-1', name: 'Karoo Holdings', registrationNumber: null, taxReferenceNumber: null, financialYearEnd: { month: 2, day: 28 },
  reportingContact: null, addressLines: [], entityType: 'company', archived: null,
};
const anchor = '2025-02-28';
const projectionDate = '2026-02-28';

function monthlyLoan(n: number): Loan {
  const id = `loan-${String(n).padStart(3, '0')}`;
  return {
    id, entityId: entity.id, counterpartyId: `cp-${n}`, direction: 'receivable', name: `Loan ${n}`, inceptionDate: null, originalAmountCents: null,
    secured: false, securityDetails: null,
    verifiedBalance: { amountCents: 10_000_000n + BigInt(n) * 1_000n, asAtDate: anchor, evidence: null, recordedAt: stamp },
    termVersions: [
      { kind: 'interest-rate', id: `${id}-rate`, effectiveFrom: anchor, rateType: 'prime-linked', rateScaled: null, marginScaled: 10_000n, note: null, recordedAt: stamp },
      {
        kind: 'interest-terms', id: `${id}-terms`, effectiveFrom: anchor, note: null, recordedAt: stamp,
        terms: { accrualBasis: 'actual/365', accrualFrequency: 'daily', capitalizationFrequency: 'monthly', capitalizationBoundary: null, capitalizationFirstDate: null },
      },
      { kind: 'repayment-terms', id: `${id}-repay`, effectiveFrom: anchor, terms: { kind: 'on-demand' }, note: null, recordedAt: stamp },
    ],
    movements: Array.from({ length: 12 }, (_, i) => makeMovement({
      id: `${id}-m${i}`, date: addMonths('2025-03-15', i % 11),
      deltaCents: -50_000n, description: 'Repayment', recordedAt: stamp,
    })),
    archived: null, createdAt: stamp, updatedAt: stamp,
  };
}

const loans = Array.from({ length: 500 }, (_, i) => monthlyLoan(i));
const store: LoanStore = {
  ...newLoanStore(stamp), entities: [entity], activeEntityId: entity.id, loans,
  counterparties: loans.map((l, i) => ({
    id: l.counterpartyId, name: `Counterparty ${String(i).padStart(3, '0')}`, classification: 'shareholder', registrationNumber: null,
    linkedEntityId: null, contactName: null, contactEmail: null, connectedPerson: true, naturalPersonInstigated: null,
  })),
};
if (registerRows(store, entity.id, 'receivable', null, { date: projectionDate, entity }).some((r) => r.projectionIssue !== null)) {
  throw new Error('Every loan of the benchmark should project.');
}

describe('500 loans projected to one date', () => {
  bench('registerRows', () => {
    registerRows(store, entity.id, 'receivable', null, { date: projectionDate, entity });
  });
  bench('calculateLoan alone (baseline)', () => {
    for (const loan of loans) calculateLoan(loan, interestStartDate(loan), projectionDate, store.taxRates.primeRates, store.taxRates.officialRates, entity);
  });
});
