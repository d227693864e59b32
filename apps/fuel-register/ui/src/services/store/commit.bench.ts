// A commit and a load of a claim document with 100 000 movements, each
// against its baseline in the same run: one commit (the normaliser, the
// fresh updatedAt and the serialisation the save sends) against
// JSON.stringify of the document alone; migrateClaimDocument of the stored
// text against JSON.parse of it alone.
// Run with `npx vitest bench --run apps/fuel-register/ui/src/services/store/commit.bench.ts`.
import { bench, describe } from 'vitest';
import { migrateClaimDocument, newClaimDocument, syncSelectedPeriod, type DieselDocument } from '../../document/claimDocument';

const NOW = new Date('2027-01-02T08:00:00.000Z');

function bigDocument(): DieselDocument {
  const doc = newClaimDocument(NOW);
  const tanks = Array.from({ length: 4 }, (_, t) => ({ id: `tank-${t}`, code: `T${t}`, location: '' }));
  const accounts = [...doc.accounts, ...tanks.map((t) => ({ id: `acc-${t.id}`, kind: 'tank', label: t.code, active: true }))];
  const tankWeeks = tanks.flatMap((t) =>
    Array.from({ length: 52 }, (_, w) => {
      const start = new Date(Date.UTC(2026, 0, 5 + 7 * w)).toISOString().slice(0, 10);
      const end = new Date(Date.UTC(2026, 0, 11 + 7 * w)).toISOString().slice(0, 10);
      return { id: `tw-${t.id}-${w}`, tankAccountId: `acc-${t.id}`, weekStart: start, weekEnd: end };
    }),
  );
  const movements = Array.from({ length: 100_000 }, (_, i) => ({
    id: `m-${i}`,
    type: i % 50 === 0 ? 'variance' : 'tank_issue',
    status: 'posted',
    date: new Date(Date.UTC(2026, 0, 5 + (i % 360))).toISOString().slice(0, 10),
    litresMl: 1000 + (i % 997),
    sourceAccountId: `acc-tank-${i % 4}`,
    destinationAccountId: i % 50 === 0 ? 'acc-unexplained' : `acc-asset-${i % 40}`,
    sheetId: `sheet-${i % 200}`,
    createdAt: NOW.toISOString(),
  }));
  const periods = [{ id: 'period-1', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' }];
  return { ...doc, tanks, accounts, tankWeeks, movements, periods, selectedPeriodId: 'period-1' };
}

const doc = bigDocument();
const text = JSON.stringify(doc);

describe('one commit of a 100 000-movement document', () => {
  bench('commit: normaliser, updatedAt and serialisation', () => {
    const next = { ...syncSelectedPeriod(doc), updatedAt: new Date().toISOString() };
    JSON.stringify(next);
  });
  bench('baseline: JSON.stringify alone', () => {
    JSON.stringify(doc);
  });
});

describe('loading a 100 000-movement document', () => {
  bench('migrateClaimDocument of the parsed text', () => {
    migrateClaimDocument(JSON.parse(text), NOW);
  });
  bench('baseline: JSON.parse alone', () => {
    JSON.parse(text);
  });
});
