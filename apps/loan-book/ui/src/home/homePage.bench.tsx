// The home page's first paint (the register date, both registers' totals
// and the page drawn) for the active entity of a store of 5 entities of 200
// loans each, against `registerTotal` of both directions of that store
// alone, in one run: the page's own cost is the gap.
// Run with `npx vitest bench --run apps/loan-book/ui/src/home/homePage.bench.tsx`.
import { bench, describe } from 'vitest';
import { renderToStaticMarkup } from 'react-dom/server';
import { addMonths, makeMovement, newLoanStore, type Entity, type Loan, type LoanStore } from '@ledvik/ui-shared/loan-model';
import { registerTotal } from '../registers/registers';
import { HomePage } from './HomePage';
import { registerProjection, shownRegisterDate } from '../book/reportingDates';
import type { Book } from '../book/book';

const stamp = '2026-01-01T00:00:00.000Z';
const anchor = '2025-02-28';
const today = '2026-06-30';

const entities: Entity[] = Array.from({ length: 5 }, (_, e) => ({
  id: `entity-${e}`, name: `Entity ${e}`, registrationNumber: null, taxReferenceNumber: null, financialYearEnd: { month: 2, day: 28 },
  reportingContact: null, addressLines: [], entityType: 'company', archived: null,
}));

function loanOf(entity: Entity, n: number): Loan {
  const id = `${entity.id}-loan-${n}`;
  return {
    id, entityId: entity.id, counterpartyId: `${id}-cp`, direction: n % 2 === 0 ? 'receivable' : 'payable', name: `Loan ${n}`,
    inceptionDate: null, originalAmountCents: null, secured: false, securityDetails: null,
    verifiedBalance: { amountCents: 10_000_000n + BigInt(n) * 1_000n, asAtDate: anchor, evidence: null, recordedAt: stamp },
    termVersions: [
      { kind: 'interest-rate', id: `${id}-rate`, effectiveFrom: anchor, rateType: 'prime-linked', rateScaled: null, marginScaled: -10_000n, note: null, recordedAt: stamp },
      {
        kind: 'interest-terms', id: `${id}-terms`, effectiveFrom: anchor, note: null, recordedAt: stamp,
        terms: { accrualBasis: 'actual/365', accrualFrequency: 'daily', capitalizationFrequency: 'annual', capitalizationBoundary: 'entity-year-end', capitalizationFirstDate: null },
      },
      { kind: 'repayment-terms', id: `${id}-repay`, effectiveFrom: anchor, terms: { kind: 'on-demand' }, note: null, recordedAt: stamp },
    ],
    movements: Array.from({ length: 6 }, (_, i) => makeMovement({
      id: `${id}-m${i}`, date: addMonths('2025-03-15', i), deltaCents: -50_000n, description: 'Repayment', recordedAt: stamp,
    })),
    archived: null, createdAt: stamp, updatedAt: stamp,
  };
}

const loans = entities.flatMap((e) => Array.from({ length: 200 }, (_, n) => loanOf(e, n)));
const store: LoanStore = {
  ...newLoanStore(stamp), entities, activeEntityId: entities[0]!.id, loans,
  counterparties: loans.map((l) => ({
    id: l.counterpartyId, name: `Counterparty of ${l.id}`, classification: 'shareholder', registrationNumber: null,
    linkedEntityId: null, contactName: null, contactEmail: null, connectedPerson: true, naturalPersonInstigated: null,
  })),
};
const book: Book = {
  store, saving: false, message: null,
  commitStore: async () => true, commitLoanChange: async () => true, commitChange: async () => true,
};
const date = shownRegisterDate(store, null, today);
const projection = registerProjection(store, date)!;
const note = registerTotal(store, entities[0]!.id, 'receivable', projection).basisNote;
if (!note.startsWith('As at ') || note.includes('cannot')) throw new Error(`Every loan of the benchmark should project: ${note}`);

describe('home of 5 entities of 200 loans', () => {
  bench('home page first paint', () => {
    const shown = shownRegisterDate(store, null, today);
    renderToStaticMarkup(
      <HomePage book={book} entityId={entities[0]!.id} projection={registerProjection(store, shown)}
        dateBar={{ date: shown, onDate: () => undefined, onExport: () => undefined }} open={() => undefined} addLoan={() => undefined} />,
    );
  });
  bench('registerTotal of both directions alone (baseline)', () => {
    registerTotal(store, entities[0]!.id, 'receivable', projection);
    registerTotal(store, entities[0]!.id, 'payable', projection);
  });
});
