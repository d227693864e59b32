// The year-end report model against its baseline in the same run:
// buildYearEndReportModel over 500 prime-linked loans of 400 movements each
// against calculateLoan alone on the same loans and tables.
// Run with `npx vitest bench --run ui/shared/src/loan-model/report/report.bench.ts`.
import { bench, describe } from 'vitest';
import { addDays } from '../calendar';
import { calculateLoan, interestStartDate, makeMovement } from '../balances';
import { newLoanStore } from '../store';
import type { Entity, Loan, LoanStore } from '../types';
import { buildYearEndReportModel } from './report';

const stamp = '2026-01-01T00:00:00.000Z';
const anchor = '2023-02-28';
const reportingDate = '2026-02-28';

function primeLoan(n: number): Loan {
  const id = `loan-${n}`;
  return {
    id, entityId: 'entity-1', counterpartyId: n % 2 === 0 ? 'holder' : 'bank', direction: n % 2 === 0 ? 'receivable' : 'payable',
    name: `Loan ${n}`, inceptionDate: null, originalAmountCents: null, secured: false, securityDetails: null,
    verifiedBalance: { amountCents: 500_000_000n, asAtDate: anchor, evidence: 'Confirmation', recordedAt: stamp },
    termVersions: [
      { kind: 'interest-rate', id: `${id}-rate`, effectiveFrom: anchor, rateType: 'prime-linked', rateScaled: null, marginScaled: 10_000n, note: null, recordedAt: stamp },
      {
        kind: 'interest-terms', id: `${id}-terms`, effectiveFrom: anchor, note: null, recordedAt: stamp,
        terms: { accrualBasis: 'actual/365', accrualFrequency: 'daily', capitalizationFrequency: 'monthly', capitalizationBoundary: null, capitalizationFirstDate: null },
      },
      { kind: 'repayment-terms', id: `${id}-repay`, effectiveFrom: anchor, terms: { kind: 'on-demand' }, note: null, recordedAt: stamp },
    ],
    movements: Array.from({ length: 400 }, (_, i) =>
      makeMovement({
        id: `${id}-m${String(i).padStart(4, '0')}`, date: addDays(anchor, (i * 1_095) / 400 + 1 | 0), deltaCents: i % 2 === 0 ? 100_000n : -60_000n,
        description: 'Advance', sourceReference: `JNL ${i}`, recordedAt: stamp,
      })),
    archived: null, createdAt: stamp, updatedAt: stamp,
  };
}

const entity: Entity = {
  id: 'entity-1', name: 'Example', registrationNumber: null, taxReferenceNumber: null, financialYearEnd: { month: 2, day: 28 },
  reportingContact: null, addressLines: [], entityType: 'company', archived: null,
};
const party = (id: string, classification: 'shareholder' | 'bank') => ({
  id, name: id, classification, registrationNumber: null, linkedEntityId: null, contactName: null, contactEmail: null,
  connectedPerson: null, naturalPersonInstigated: null,
});
const store: LoanStore = {
  ...newLoanStore(stamp), activeEntityId: 'entity-1', entities: [entity],
  counterparties: [party('holder', 'shareholder'), party('bank', 'bank')],
  loans: Array.from({ length: 500 }, (_, n) => primeLoan(n)),
};

describe('500 prime-linked loans of 400 movements to a year end', () => {
  bench('buildYearEndReportModel', () => {
    const model = buildYearEndReportModel(store, 'entity-1', reportingDate, stamp);
    if (model.loans.length !== 500 || model.loans.some((r) => r.calculation === null)) throw new Error('incomplete');
  }, { iterations: 5, warmupIterations: 1 });
  bench('calculateLoan alone on the same loans', () => {
    for (const loan of store.loans) {
      calculateLoan(loan, interestStartDate(loan), reportingDate, store.taxRates.primeRates, store.taxRates.officialRates, entity);
    }
  }, { iterations: 5, warmupIterations: 1 });
});
