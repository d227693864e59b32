// A small company for the tests of capture, posting and classification:
// one tank TA1 holding a given stock, machines TR01 (eligible, 400 L tank)
// and BK01 (mixed), activities ORCH (qualifying) and ROAD (non-qualifying),
// operator YH, and the July 2026 period selected.

import { newClaimDocument, syncSelectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { createWeeklySheet, type SheetStatus, type WeeklySheet } from '../sheets/weeklySheet';
import type { CaptureRow } from './captureRows';

export const NOW = new Date('2026-07-20T08:00:00.000Z');

export function testDocument(stockLitres = 1000): DieselDocument {
  const doc = newClaimDocument(NOW);
  return syncSelectedPeriod({
    ...doc,
    onboardingComplete: true,
    business: { ...doc.business, name: 'Boerdery Farms', reviewerInitials: 'AB' },
    accounts: [
      ...doc.accounts,
      { id: 'acc-tank1', kind: 'tank', label: 'Bulk Tank 1', active: true, entityId: 'tank-1' },
      { id: 'acc-tr01', kind: 'asset', label: 'TR01', active: true, entityId: 'asset-tr01' },
      { id: 'acc-bk01', kind: 'asset', label: 'BK01', active: true, entityId: 'asset-bk01' },
      { id: 'acc-opening', kind: 'opening_balance', label: 'Opening balance', active: true },
    ],
    tanks: [{ id: 'tank-1', code: 'TA1', name: 'Bulk Tank 1', location: 'Homestead', capacityLitres: 5000, accountId: 'acc-tank1', active: true }],
    assets: [
      { id: 'asset-tr01', code: 'TR01', name: 'Main tractor', assetType: 'Tractor', accountId: 'acc-tr01', defaultUsage: 'eligible', tankCapacityLitres: 400, active: true },
      { id: 'asset-bk01', code: 'BK01', name: 'Farm bakkie', assetType: 'Bakkie', accountId: 'acc-bk01', defaultUsage: 'mixed', active: true },
    ],
    activities: [
      { id: 'act-1', code: 'ORCH', name: 'Orchard work', defaultEligibility: 'qualifying', active: true },
      { id: 'act-2', code: 'ROAD', name: 'Public road', defaultEligibility: 'non_qualifying', active: true },
    ],
    operators: [{ id: 'op-1', code: 'YH', name: 'Yard hand', active: true }],
    movements:
      stockLitres > 0
        ? [
            {
              id: 'mv-open',
              type: 'opening',
              status: 'posted',
              date: '2026-06-30',
              litresMl: stockLitres * 1000,
              sourceAccountId: 'acc-opening',
              destinationAccountId: 'acc-tank1',
              memo: 'Opening dip',
              createdAt: NOW.toISOString(),
              postedAt: NOW.toISOString(),
            },
          ]
        : [],
    periods: [
      { id: 'p-jun', periodType: 'Monthly', startDate: '2026-06-01', endDate: '2026-06-30', label: '2026-06', status: 'Draft', reviewerNotes: '' },
      { id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' },
    ],
    selectedPeriodId: 'p-jul',
  });
}

export function sheetOf(id: string, isoWeek = '2026-W28', status: SheetStatus = 'Printed', signed = true): WeeklySheet {
  const sheet = createWeeklySheet(id, 'BOER', 'TA1', 'tank-1', 'acc-tank1', isoWeek, 20, NOW.toISOString());
  return { ...sheet, status, closeBlock: { ...sheet.closeBlock, foremanSignaturePresent: signed } };
}

export function captureRow(sheetId: string, n: number, fields: Partial<CaptureRow> = {}): CaptureRow {
  return {
    id: `row-${sheetId}-${n}`,
    sheetId,
    rowNumber: n,
    date: '2026-07-07',
    time: '',
    assetCode: 'TR01',
    litres: 50,
    meterReading: null,
    operatorCode: 'YH',
    activityCode: 'ORCH',
    locationCode: '',
    voided: false,
    voidInitials: '',
    notes: '',
    ...fields,
  };
}

export const withSheets = (doc: DieselDocument, sheets: WeeklySheet[], rows: CaptureRow[] = []): DieselDocument => ({
  ...doc,
  sheets: [...doc.sheets, ...(sheets as unknown as DieselDocument['sheets'])],
  captureRows: [...doc.captureRows, ...(rows as unknown as DieselDocument['captureRows'])],
});
