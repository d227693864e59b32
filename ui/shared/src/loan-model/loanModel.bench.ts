// The loan model at its limits, each against its baseline in the same run:
// calculateLoan of a daily loan at 25 000 segments with 2 000 movements against
// 25 000 interestForDays calls alone; decode and encode of a 2 000-loan,
// 100 000-movement store against JSON.parse and JSON.stringify of its text.
// Run with `npx vitest bench --run ui/shared/src/loan-model/loanModel.bench.ts`.
import { bench, describe } from 'vitest';
import { addDays } from './calendar';
import { calculateLoan, makeMovement } from './balances';
import { decodeLoanStore, encodeLoanStore } from './codec';
import { interestForDays } from './money';
import { newLoanStore } from './store';
import type { Loan, LoanStore } from './types';

const stamp = '2026-01-01T00:00:00.000Z';
const start = '1950-01-01';
const end = addDays(start, 24_999);

function dailyLoan(id: string, movements: number, spacing: number): Loan {
  return {
    id, entityId: 'entity-1', counterpartyId: 'counterparty-1', direction: 'receivable', name: `Loan ${id}`, inceptionDate: null,
    originalAmountCents: null, secured: false, securityDetails: null,
    verifiedBalance: { amountCents: 100_000_000n, asAtDate: addDays(start, -1), evidence: 'Confirmation', recordedAt: stamp },
    termVersions: [
      { kind: 'interest-rate', id: `${id}-rate`, effectiveFrom: addDays(start, -1), rateType: 'fixed', rateScaled: 117_500n, marginScaled: null, note: null, recordedAt: stamp },
      {
        kind: 'interest-terms', id: `${id}-terms`, effectiveFrom: addDays(start, -1), note: null, recordedAt: stamp,
        terms: { accrualBasis: 'actual/365', accrualFrequency: 'daily', capitalizationFrequency: 'monthly', capitalizationBoundary: null, capitalizationFirstDate: null },
      },
      { kind: 'repayment-terms', id: `${id}-repay`, effectiveFrom: addDays(start, -1), terms: { kind: 'on-demand' }, note: null, recordedAt: stamp },
    ],
    movements: Array.from({ length: movements }, (_, i) =>
      makeMovement({
        id: `${id}-m${String(i).padStart(5, '0')}`, date: addDays(start, i * spacing + 1), deltaCents: i % 2 === 0 ? 1_000_00n : -50_000n,
        description: 'Advance', sourceReference: `JNL ${i}`, debitCents: 1_000_00n, recordedAt: stamp,
      })),
    archived: null, createdAt: stamp, updatedAt: stamp,
  };
}

const loan = dailyLoan('loan-big', 2_000, 12);

function bigStore(): LoanStore {
  const store = newLoanStore(stamp);
  return {
    ...store,
    activeEntityId: 'entity-1',
    entities: [{ id: 'entity-1', name: 'Example', registrationNumber: null, taxReferenceNumber: null, financialYearEnd: { month: 2, day: 28 }, reportingContact: null, addressLines: [], entityType: 'company', archived: null }],
    counterparties: [{ id: 'counterparty-1', name: 'Holder', classification: 'shareholder', registrationNumber: null, linkedEntityId: null, contactName: null, contactEmail: null, connectedPerson: null, naturalPersonInstigated: null }],
    loans: Array.from({ length: 2_000 }, (_, i) => dailyLoan(`loan-${i}`, 50, 30)),
  };
}

const storeText = encodeLoanStore(bigStore());
const decoded = decodeLoanStore(storeText);
if (decoded.kind !== 'decoded') throw new Error(decoded.message);
const parsed = JSON.parse(storeText);

describe('interest at 25 000 daily segments', () => {
  bench('calculateLoan, 2 000 movements', () => {
    const result = calculateLoan(loan, start, end, [], [], null);
    if (result.interest.segments.length !== 25_000) throw new Error('segments');
  }, { iterations: 5, warmupIterations: 1 });
  bench('25 000 interestForDays calls alone', () => {
    let total = 0n;
    for (let i = 0; i < 25_000; i++) total += interestForDays(100_000_000n + BigInt(i), 117_500n, 1, 365);
    if (total === 0n) throw new Error('total');
  }, { iterations: 5, warmupIterations: 1 });
});

describe(`store of 2 000 loans and 100 000 movements (${(storeText.length / 1_048_576).toFixed(1)} MiB)`, () => {
  bench('decodeLoanStore', () => {
    if (decodeLoanStore(storeText).kind !== 'decoded') throw new Error('refused');
  }, { iterations: 5, warmupIterations: 1 });
  bench('JSON.parse of the same text', () => {
    JSON.parse(storeText);
  }, { iterations: 5, warmupIterations: 1 });
  bench('encodeLoanStore (with its self-check)', () => {
    encodeLoanStore(decoded.store);
  }, { iterations: 5, warmupIterations: 1 });
  bench('JSON.stringify of the parsed text', () => {
    JSON.stringify(parsed, null, 2);
  }, { iterations: 5, warmupIterations: 1 });
});
