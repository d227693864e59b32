// A company's year at the size users keep it, for tests and benchmarks of
// the company backup: ten tanks, each with a posted weekly sheet in every
// week of 2026 (520 sheets) of fifty issues (26,000 issues and capture rows)
// to 200 machines, half mixed-use bakkies and half tractors, one supplier
// delivery a sheet, twelve monthly claim periods (December selected). The
// week count and the issues a sheet scale it down for quick tests.

import { newClaimDocument, syncSelectedPeriod, type DieselDocument, type StoredRecord } from '../../document/claimDocument';
import { periodKey } from '../../document/periodKey';
import { captureRow } from '../../rules/capture/testDocument';
import { createWeeklySheet } from '../../rules/sheets/weeklySheet';

export interface YearCompanySize {
  tanks: number;
  weeks: number;
  issuesPerSheet: number;
  machines: number;
}

export const USERS_YEAR: YearCompanySize = { tanks: 10, weeks: 52, issuesPerSheet: 50, machines: 200 };

const stamp = '2026-12-31T16:00:00.000Z';
const pad = (n: number, width: number) => String(n).padStart(width, '0');
const machineCode = (m: number) => (m % 2 === 0 ? `BK${pad(m, 3)}` : `TR${pad(m, 3)}`);
const day = (iso: string, plus: number) => {
  const d = new Date(`${iso}T00:00:00.000Z`);
  d.setUTCDate(d.getUTCDate() + plus);
  return d.toISOString().slice(0, 10);
};
const monthEnd = (month: number) => new Date(Date.UTC(2026, month, 0)).toISOString().slice(0, 10);

export function yearCompany(size: YearCompanySize = USERS_YEAR): DieselDocument {
  const base = newClaimDocument(new Date(stamp));
  const machines = Array.from({ length: size.machines }, (_, m) => m);
  const tanks = Array.from({ length: size.tanks }, (_, t) => t);
  const movements: StoredRecord[] = [];
  const sheets: StoredRecord[] = [];
  const captureRows: StoredRecord[] = [];
  const purchases: StoredRecord[] = [];
  const posted = (fields: StoredRecord): StoredRecord => ({ status: 'posted', memo: '', createdAt: stamp, postedAt: stamp, ...fields });
  for (const t of tanks) {
    movements.push(
      posted({ id: `mv-open-${t}`, type: 'opening', date: '2025-12-28', litresMl: 20_000_000, sourceAccountId: 'acc-opening', destinationAccountId: `acc-tank-${t}`, memo: 'Opening dip' }),
    );
  }
  let issue = 0;
  for (let w = 1; w <= size.weeks; w += 1) {
    const isoWeek = `2026-W${pad(w, 2)}`;
    for (const t of tanks) {
      const sheet = createWeeklySheet(`sheet-${isoWeek}-${t}`, 'KRF', `TA${t + 1}`, `tank-${t}`, `acc-tank-${t}`, isoWeek, 50, stamp);
      const weekStart = String(sheet.weekStart);
      const purchaseId = `purchase-${isoWeek}-${t}`;
      const delivered = size.issuesPerSheet * 100_000;
      purchases.push({ id: purchaseId, date: weekStart, supplier: 'Karoo Fuel Supplies', invoiceNumber: `INV-${isoWeek}-${t}`, litresMl: delivered, destinationKind: 'tank', destinations: [] });
      movements.push(posted({ id: `mv-${purchaseId}`, type: 'purchase', date: weekStart, litresMl: delivered, purchaseId, sourceAccountId: 'acc-supplier', destinationAccountId: `acc-tank-${t}` }));
      for (let r = 0; r < size.issuesPerSheet; r += 1, issue += 1) {
        const m = machines[issue % machines.length];
        const date = day(weekStart, r % 7);
        const litres = 60 + (issue % 80);
        const row = captureRow(String(sheet.id), r + 1, { date, assetCode: machineCode(m), litres });
        const rowId = row.id;
        captureRows.push(row as unknown as StoredRecord);
        movements.push(
          posted({
            id: `mv-${rowId}`,
            type: 'tank_issue',
            date,
            litresMl: litres * 1000,
            sourceAccountId: `acc-tank-${t}`,
            destinationAccountId: `acc-${machineCode(m)}`,
            sheetId: sheet.id,
            sheetRowId: rowId,
            activityId: 'act-orchard',
            activityCode: 'ORCH',
          }),
        );
      }
      sheets.push({ ...sheet, status: 'Posted', closeBlock: { ...sheet.closeBlock, foremanSignaturePresent: true, physicalClosingLitres: 20_000, dipAt: `${sheet.weekEnd}T17:00:00.000Z` } });
    }
  }
  const periods = Array.from({ length: 12 }, (_, i) => {
    const start = `2026-${pad(i + 1, 2)}-01`;
    const end = monthEnd(i + 1);
    return { id: `period-2026-${pad(i + 1, 2)}`, periodType: 'Monthly', startDate: start, endDate: end, label: periodKey(start, end, 'Monthly'), status: 'Draft', reviewerNotes: '' };
  });
  return syncSelectedPeriod({
    ...base,
    onboardingComplete: true,
    business: { id: 'biz-karoo', name: 'Karoo Farms', vatNumber: '4123456789', sector: 'Farming', contactName: 'Kim', reviewerInitials: 'KF', notes: '', dieselRefundRegistered: true },
    accounts: [
      ...base.accounts,
      { id: 'acc-opening', kind: 'opening_balance', label: 'Opening balance', active: true },
      ...tanks.map((t) => ({ id: `acc-tank-${t}`, kind: 'tank', label: `Tank ${t + 1}`, entityId: `tank-${t}`, active: true })),
      ...machines.map((m) => ({ id: `acc-${machineCode(m)}`, kind: 'asset', label: machineCode(m), entityId: `asset-${machineCode(m)}`, active: true })),
    ],
    tanks: tanks.map((t) => ({ id: `tank-${t}`, code: `TA${t + 1}`, name: `Tank ${t + 1}`, location: 'Yard', capacityLitres: 30_000, accountId: `acc-tank-${t}`, active: true })),
    assets: machines.map((m) => ({
      id: `asset-${machineCode(m)}`,
      code: machineCode(m),
      name: m % 2 === 0 ? `Farm bakkie ${m}` : `Tractor ${m}`,
      assetType: m % 2 === 0 ? 'Bakkie' : 'Tractor',
      accountId: `acc-${machineCode(m)}`,
      defaultUsage: m % 2 === 0 ? 'mixed' : 'eligible',
      active: true,
    })),
    operators: [{ id: 'op-1', code: 'YH', name: 'Yard hand', active: true }],
    activities: [{ id: 'act-orchard', code: 'ORCH', name: 'Orchard work', defaultEligibility: 'qualifying', active: true }],
    periods,
    selectedPeriodId: 'period-2026-12',
    purchases,
    movements,
    sheets,
    captureRows,
  } as unknown as DieselDocument);
}
