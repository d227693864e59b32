import { describe, expect, it } from 'vitest';
import { transferFromWip, unconfirmedPresentationNotice, type Asset } from '../model';
import { buildRegisterSchedule } from './schedule';
import { Q } from '../model/exactFigures.test-support';
import { buildAfsPpeNote, buildPpeMovementNote, hasClassTransfers, movementColumns, transferRowLabel, type PpeMovementRow } from './ppeNote';

const feb = 2;
const fy = 2026; // 1 March 2025 to 28 February 2026
const now = new Date('2026-01-10T08:00:00Z');
const wipName = 'WIP / Capital Work in Progress';

function capitalised(a: Asset, date: string): Asset {
  const done = transferFromWip(a, date, { todayIso: '2026-01-10', now });
  if (!done.ok) throw new Error(done.message);
  return done.value;
}

const rowOf = (rows: readonly PpeMovementRow[], name: string) => {
  const r = rows.find((x) => x.className === name);
  if (!r) throw new Error(`no row ${name}`);
  return r;
};

/** Each row rolls from its opening to its closing net book value, to the cent. */
function expectRollForward(rows: readonly PpeMovementRow[]) {
  for (const r of rows) {
    const moved = Q.of(Math.round(r.openNBV * 100), 100)
      .add(Q.of(Math.round(r.adds * 100), 100))
      .add(Q.of(Math.round(r.transfers * 100), 100))
      .sub(Q.of(Math.round(r.dispNBV * 100), 100))
      .sub(Q.of(Math.round(r.depCharge * 100), 100));
    expect([r.className, moved.cents()]).toEqual([r.className, r.closeNBV]);
  }
}

describe('work in progress in the note', () => {
  const plant: Asset = { code: 'MACH0001', name: 'Press', assetClass: 'Machinery', status: 'WIP', wipNotInUse: true, purchaseDate: '2025-01-10', cost: 50000.5, residualValue: 5000.5, usefulLife: 10 };
  const kiln: Asset = { code: 'MACH0002', name: 'Kiln', assetClass: 'Machinery', status: 'WIP', wipNotInUse: true, purchaseDate: '2025-04-01', cost: 8000, residualValue: 800, usefulLife: 8 };

  it('moves opening work in progress capitalised in the year through transfers, not additions', () => {
    const rows = buildPpeMovementNote([capitalised(plant, '2025-06-01')], fy, feb, 'Monthly', {});
    expect(rows.map((r) => r.className)).toEqual([wipName, 'Machinery']);
    expect(rowOf(rows, wipName)).toMatchObject({ openGross: 50000.5, openNBV: 50000.5, adds: 0, transfers: -50000.5, closeGross: 0, closeNBV: 0 });
    // Depreciated from the month after capitalisation: July to February, 8 months of 4,500 a year.
    const accum = Q.of(45000).div(10).mul(8).div(12).cents();
    expect(rowOf(rows, 'Machinery')).toMatchObject({ adds: 0, transfers: 50000.5, closeGross: 50000.5, closeAccum: accum, depCharge: accum });
    expect(transferRowLabel(rows)).toBe('Transfers from work in progress');
    expectRollForward(rows);
  });

  it('shows work in progress acquired and capitalised within the year as an addition at cost', () => {
    const rows = buildPpeMovementNote([capitalised(kiln, '2025-08-01')], fy, feb, 'Monthly', {});
    expect(rows.map((r) => r.className)).toEqual(['Machinery']);
    expect(rowOf(rows, 'Machinery')).toMatchObject({ adds: 8000, transfers: 0, openGross: 0, closeGross: 8000 });
    expectRollForward(rows);
  });

  it('keeps work in progress still open at the year end at cost in the work-in-progress row', () => {
    const rows = buildPpeMovementNote([kiln], fy, feb, 'Monthly', {});
    expect(rows).toEqual([{ className: wipName, openGross: 0, openAccum: 0, openNBV: 0, adds: 8000, transfers: 0, dispNBV: 0, depCharge: 0, closeGross: 8000, closeAccum: 0, closeNBV: 8000 }]);
  });
});

describe('a dated class transfer splits the charge', () => {
  // 6,000 over 5 years in use since 1 February 2023: 100 a month; moved from Computer to Office equipment on 1 September 2024.
  const moved: Asset = {
    code: 'COMP0001',
    name: 'Server',
    assetClass: 'Office equipment',
    purchaseDate: '2023-02-01',
    cost: 6000,
    usefulLife: 5,
    changeHistory: [
      { timestamp: '2024-09-01 09:00:00', field: 'assetClass', oldValue: 'Computer', newValue: 'Office equipment', reason: 'Moved', classification: { mode: 'transfer', effectiveDate: '2024-09-01' } },
    ],
  };
  const monthly = Q.of(6000).div(5).div(12);
  const byAugust = monthly.mul(19); // February 2023 to August 2024

  it.each([
    // End month 1: the year opens after 12 months; end month 2: after 13.
    [1, monthly.mul(12)],
    [2, monthly.mul(13)],
  ])('with year-end month %i', (endMonth, opening) => {
    const rows = buildPpeMovementNote([moved], 2025, endMonth, 'Monthly', {});
    const charge = monthly.mul(12);
    const before = byAugust.sub(opening);
    const carried = opening.add(before);
    const computer = rowOf(rows, 'Computer');
    const officeRow = rowOf(rows, 'Office equipment');
    expect(computer).toMatchObject({
      openGross: 6000,
      openAccum: opening.cents(),
      depCharge: before.cents(),
      classTransferGross: -6000,
      classTransferAccum: -carried.cents(),
      transfers: -Q.of(6000).sub(carried).cents(),
      closeGross: 0,
    });
    expect(officeRow).toMatchObject({
      openGross: 0,
      depCharge: charge.sub(before).cents(),
      classTransferGross: 6000,
      classTransferAccum: carried.cents(),
      transfers: Q.of(6000).sub(carried).cents(),
      closeGross: 6000,
      closeAccum: opening.add(charge).cents(),
    });
    expect(rows.reduce((t, r) => t + (r.classTransferGross ?? 0), 0)).toBe(0);
    expect(rows.reduce((t, r) => t + (r.classTransferAccum ?? 0), 0)).toBe(0);
    expect(rows.reduce((t, r) => t + r.transfers, 0)).toBe(0);
    expect(hasClassTransfers(rows)).toBe(true);
    expect(transferRowLabel(rows)).toBe('Transfers between classes and work in progress');
    expectRollForward(rows);
  });

  it('gives the split the issue names: 700 and 500, then 600 and 600', () => {
    const split = (m: number) => ['Computer', 'Office equipment'].map((c) => rowOf(buildPpeMovementNote([moved], 2025, m, 'Monthly', {}), c).depCharge);
    expect(split(1)).toEqual([700, 500]);
    expect(split(2)).toEqual([600, 600]);
  });
});

describe('the year roll-forward and the financial-statement note', () => {
  const takeOn: Asset = {
    code: 'OFFI0002',
    name: 'Desk set',
    assetClass: 'Office equipment',
    purchaseDate: '2022-01-01',
    takeOnDate: '2025-06-30',
    takeOnAccDepreciation: 4000,
    takeOnCarryingAmount: 6000,
    cost: 10000,
    usefulLife: 5,
  };
  const soldLastYear: Asset = { code: 'COMP0009', name: 'Laptop', assetClass: 'Computer', purchaseDate: '2022-03-01', cost: 3000.3, usefulLife: 3, disposed: true, disposalDate: '2024-10-01', proceeds: 100 };
  const held: Asset = { code: 'OFFI0001', name: 'Copier', assetClass: 'Office equipment', purchaseDate: '2024-06-01', cost: 9000.09, usefulLife: 3 };
  const soldThisYear: Asset = { code: 'OFFI0003', name: 'Shredder', assetClass: 'Office equipment', purchaseDate: '2023-06-01', cost: 1200, usefulLife: 4, disposed: true, disposalDate: '2025-11-20', proceeds: 300 };
  const assets = [takeOn, soldLastYear, held, soldThisYear];

  it('puts a take-on inside the year in the opening columns, not additions', () => {
    const office = rowOf(buildPpeMovementNote([takeOn], fy, feb, 'Monthly', {}), 'Office equipment');
    expect(office).toMatchObject({ openGross: 10000, openAccum: 4000, openNBV: 6000, adds: 0 });
    expect(office.closeAccum).toBe(Q.of(4000).add(Q.of(2000).mul(8).div(12)).cents());
  });

  it('balances the charge on every row: closing less opening accumulated plus accumulated on disposals', () => {
    const rows = buildPpeMovementNote(assets, fy, feb, 'Monthly', {});
    // The shredder: 300 a year from June 2023, 30 months to November 2025.
    const onDisposals = Q.of(300).mul(30).div(12);
    const office = rowOf(rows, 'Office equipment');
    expect(office.dispNBV).toBe(Q.of(1200).sub(onDisposals).cents());
    for (const r of rows) {
      const disposed = r.className === 'Office equipment' ? onDisposals : Q.of(0);
      const expected = Q.of(Math.round(r.closeAccum * 100), 100).sub(Q.of(Math.round(r.openAccum * 100), 100)).add(disposed);
      expect([r.className, r.depCharge]).toEqual([r.className, expected.cents()]);
    }
    for (const f of movementColumns) expect(Number.isFinite(office[f])).toBe(true);
    expectRollForward(rows);
  });

  it('lists a class disposed of last year in the prior reconciliation only, with comparatives equal to this year’s opening', () => {
    const note = buildAfsPpeNote(assets, fy, feb, 'Monthly', {});
    expect([note.currentYearLabel, note.priorYearLabel]).toEqual(['2026', '2025']);
    expect(note.classes.map((c) => c.className)).toEqual(['Office equipment', 'Computer']);
    expect(note.classes[1]).toEqual({ className: 'Computer', currentCost: 0, currentAccumDep: 0, currentCarrying: 0, priorCost: 0, priorAccumDep: 0, priorCarrying: 0 });
    const prior = note.priorReconciliation.find((r) => r.className === 'Computer')!;
    const current = note.currentReconciliation.find((r) => r.className === 'Computer')!;
    // 1,000.10 a year from March 2022: 24 months by February 2024, 32 to October 2024 (the disposal month counts).
    const annual = Q.of(300030, 100).div(3);
    expect(prior).toMatchObject({ opening: Q.of(300030, 100).sub(annual.mul(2)).cents(), disposals: -Q.of(300030, 100).sub(annual.mul(32).div(12)).cents(), closing: 0 });
    expect(current).toEqual({ className: 'Computer', opening: 0, additions: 0, disposals: 0, transfers: 0, depreciation: 0, closing: 0 });
    note.classes.forEach((c, i) => {
      expect(c.priorCarrying).toBe(note.currentReconciliation[i]!.opening);
      expect(c.currentCarrying).toBe(note.currentReconciliation[i]!.closing);
    });
    expect(note.currentTotals.className).toBe('Total');
    expect(note.currentTotals.closing).toBe(note.totals.currentCarrying);
  });
});

describe('class changes waiting for confirmation', () => {
  const unconfirmed: Asset = {
    code: 'OFFI0004',
    name: 'Printer',
    assetClass: 'Office equipment',
    purchaseDate: '2024-06-01',
    cost: 900,
    usefulLife: 3,
    changeHistory: [{ timestamp: '2025-04-01 09:00:00', field: 'assetClass', oldValue: 'Computer', newValue: 'Office equipment', reason: 'Moved' }],
  };
  const plain: Asset = { ...unconfirmed, code: 'OFFI0005', changeHistory: [] };

  it('notes the presentation on the closing class row and on the schedule row, only where there is one', () => {
    const rows = buildPpeMovementNote([unconfirmed], fy, feb, 'Monthly', {});
    expect(rows.map((r) => [r.className, r.classificationNote])).toEqual([['Office equipment', unconfirmedPresentationNotice]]);
    expect(buildPpeMovementNote([plain], fy, feb, 'Monthly', {})[0]).not.toHaveProperty('classificationNote');
    const [withNote, without] = buildRegisterSchedule([unconfirmed, plain], feb, fy, 'Monthly', {}).groups[0]!.rows;
    expect(withNote!.classification).toBe(unconfirmedPresentationNotice);
    expect(without).not.toHaveProperty('classification');
  });
});
