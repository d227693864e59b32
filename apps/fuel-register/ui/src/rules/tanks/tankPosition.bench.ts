// The position of a tank with 100,000 movements and the posting of a
// purchase into it, against their baseline in the same run: one pass that
// sums the tank's litres alone.
// Run with `npx vitest bench --run apps/fuel-register/ui/src/rules/tanks/tankPosition.bench.ts`.
import { bench, describe } from 'vitest';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import { postPurchase, type Purchase } from '../ledger/purchases';
import { createWeeklySheet } from '../sheets/weeklySheet';
import { isoWeekOf } from '../sheets/isoWeek';
import { ensureTankWeek } from './tankWeeks';
import { tankPosition } from './tankPosition';

const at = '2026-01-01T00:00:00.000Z';

function busyTank(): DieselDocument {
  let doc = newClaimDocument(new Date(at));
  doc.tanks = [{ id: 'tank-1', code: 'TA1', name: 'Bulk', location: '', capacityLitres: 10_000_000, accountId: 'acc-tank-1', active: true }];
  doc.accounts = [...doc.accounts, { id: 'acc-tank-1', kind: 'tank', label: 'Bulk', entityId: 'tank-1', active: true }, { id: 'acc-tr01', kind: 'asset', label: 'TR01', entityId: 'tr01', active: true }];
  const movements: LitreMovement[] = [];
  // 100,000 movements over 2017 to 2026: deliveries and the issues after each.
  const start = Date.parse('2017-01-02T00:00:00.000Z');
  for (let i = 0; i < 100_000; i++) {
    const date = new Date(start + Math.floor(i / 30) * 86_400_000).toISOString().slice(0, 10);
    const delivery = i % 10 === 0;
    movements.push({
      id: `m-${i}`,
      type: delivery ? 'purchase' : 'tank_issue',
      status: 'posted',
      date,
      litresMl: delivery ? 900_000 : 100_000,
      sourceAccountId: delivery ? 'acc-supplier' : 'acc-tank-1',
      destinationAccountId: delivery ? 'acc-tank-1' : 'acc-tr01',
      memo: '',
      createdAt: at,
      postedAt: at,
    });
  }
  doc.movements = movements;
  // One tank week per ISO week of the movements.
  const weeks = [...new Set(movements.map((m) => isoWeekOf(m.date)))];
  for (const w of weeks) {
    const sheet = createWeeklySheet(`s-${w}`, 'BOER', 'TA1', 'tank-1', 'acc-tank-1', w, 20, at);
    doc = ensureTankWeek(doc, sheet).doc;
  }
  return doc;
}

const doc = busyTank();
const purchase: Purchase = {
  id: 'p-bench',
  date: '2026-12-01',
  supplier: 'Fuel Co',
  invoiceNumber: 'INV-9',
  litresMl: 100_000,
  amountExVat: '0.00',
  vatAmount: '0.00',
  amountInclVat: '0.00',
  destinationKind: 'tank',
  destinations: [{ kind: 'tank', entityId: 'tank-1', accountId: 'acc-tank-1', litresMl: 100_000 }],
  sourceDocumentReference: '',
  notes: '',
  createdAt: at,
  updatedAt: at,
};
const registers = { tanks: doc.tanks as { id: string }[], assets: [], portableBatches: [] };

describe(`tank with 100,000 movements and ${doc.tankWeeks.length} tank weeks`, () => {
  bench('tankPosition', () => {
    tankPosition(doc, 'tank-1');
  });
  bench("a purchase's posting", () => {
    postPurchase(purchase, 'acc-supplier', doc.accounts, doc.movements as LitreMovement[], [], registers, new Date(at));
  });
  bench("baseline: one pass summing the tank's litres", () => {
    let total = 0;
    for (const m of doc.movements as LitreMovement[]) {
      if (m.destinationAccountId === 'acc-tank-1') total += m.litresMl;
      else if (m.sourceAccountId === 'acc-tank-1') total -= m.litresMl;
    }
    if (total === Number.NaN) throw new Error('unreachable');
  });
});
