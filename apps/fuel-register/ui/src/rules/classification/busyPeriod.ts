// A busy claim period for benchmarks: one tank, 50 tractors (every fifth
// mixed use) with hour meters, and LEDVIK_BENCH_ISSUES (default 20,000)
// issues spread over July 2026 on posted, signed weekly sheets.

import type { CaptureRow } from '../capture/captureRows';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import { createWeeklySheet } from '../sheets/weeklySheet';
import { isoWeekOf } from '../sheets/isoWeek';

const at = '2026-07-01T00:00:00.000Z';
// LEDVIK_BENCH_ISSUES sets another count, to see how the time grows with it.
export const ISSUES = Number(process.env.LEDVIK_BENCH_ISSUES ?? 20_000);
export const MACHINES = 50;

export function busyPeriod(): DieselDocument {
  const doc = newClaimDocument(new Date(at));
  doc.tanks = [{ id: 'tank-1', code: 'TA1', name: 'Bulk', location: '', capacityLitres: 10_000_000, accountId: 'acc-tank-1', active: true }];
  doc.accounts = [...doc.accounts, { id: 'acc-tank-1', kind: 'tank', label: 'Bulk', entityId: 'tank-1', active: true }];
  doc.activities = [{ id: 'act-1', code: 'ORCH', name: 'Orchard work', defaultEligibility: 'qualifying', active: true }];
  for (let k = 0; k < MACHINES; k++) {
    const code = `TR${String(k).padStart(2, '0')}`;
    doc.accounts.push({ id: `acc-${code}`, kind: 'asset', label: code, entityId: `asset-${code}`, active: true });
    doc.assets.push({ id: `asset-${code}`, code, name: code, assetType: 'Tractor', accountId: `acc-${code}`, defaultUsage: k % 5 === 0 ? 'mixed' : 'eligible', active: true });
  }
  const sheets = new Map<string, ReturnType<typeof createWeeklySheet>>();
  const rows: CaptureRow[] = [];
  const movements: LitreMovement[] = [];
  const rowNumbers = new Map<string, number>();
  const meters = new Array<number>(MACHINES).fill(1000);
  const start = Date.parse('2026-07-01T00:00:00.000Z');
  for (let i = 0; i < ISSUES; i++) {
    const date = new Date(start + Math.floor((i * 31) / ISSUES) * 86_400_000).toISOString().slice(0, 10);
    const week = isoWeekOf(date);
    let sheet = sheets.get(week);
    if (!sheet) {
      sheet = { ...createWeeklySheet(`s-${week}`, 'BOER', 'TA1', 'tank-1', 'acc-tank-1', week, 20, at), status: 'Posted' };
      sheet.closeBlock.foremanSignaturePresent = true;
      sheets.set(week, sheet);
    }
    const n = (rowNumbers.get(week) ?? 0) + 1;
    rowNumbers.set(week, n);
    const machine = i % MACHINES;
    meters[machine] += 3;
    const code = `TR${String(machine).padStart(2, '0')}`;
    const rowId = `r-${i}`;
    rows.push({ id: rowId, sheetId: sheet.id, rowNumber: n, date, time: '', assetCode: code, litres: 50, meterReading: meters[machine]!, operatorCode: '', activityCode: 'ORCH', locationCode: '', voided: false, voidInitials: '', notes: '' });
    movements.push({ id: `m-${i}`, type: 'tank_issue', status: 'posted', date, litresMl: 50_000, sourceAccountId: 'acc-tank-1', destinationAccountId: `acc-${code}`, sheetId: sheet.id, sheetRowId: rowId, activityId: 'act-1', activityCode: 'ORCH', memo: '', createdAt: at, postedAt: at });
  }
  doc.sheets = [...sheets.values()] as unknown as DieselDocument['sheets'];
  doc.captureRows = rows as unknown as DieselDocument['captureRows'];
  doc.movements = movements as unknown as DieselDocument['movements'];
  return doc;
}

