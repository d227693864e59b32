// The fictional capture company of the fuel guide's pictures, built by the
// fuel register's own document code: one tank, the tractor, bakkie and
// generator, the orchard and road activities, a July 2026 period, one
// supplier purchase, and the posted week 30 sheet whose four issues come to
// 2,275 L, with the week's accepted closing dip 12 L below expected stock
// and the shortage exception it raised. The record ids are those the
// guide's slides open.

import { newClaimDocument, syncSelectedPeriod, type DieselDocument } from '../../apps/fuel-register/ui/src/document/claimDocument';
import { periodKey } from '../../apps/fuel-register/ui/src/document/periodKey';
import { createWeeklySheet } from '../../apps/fuel-register/ui/src/rules/sheets/weeklySheet';

export const companyName = 'Guide Sample Farm (Pty) Ltd';

type Movement = DieselDocument['movements'][number];

export function guideCaptureCompany(stamp: string): DieselDocument {
  const base = newClaimDocument(new Date(stamp));
  const sheet = createWeeklySheet('guide-sheet-w30', 'GSF', 'TA1', 'tank-1', 'acc-tank1', '2026-W30', 20, stamp);
  const posted = { ...sheet, status: 'Posted', closeBlock: { ...sheet.closeBlock, foremanSignaturePresent: true, physicalClosingLitres: 2713, dipAt: '2026-07-26T17:00:00.000Z' } };
  const issues: [string, string, string, string, number, string][] = [
    ['guide-movement-tractor-1', 'acc-tractor', 'TR01', 'guide-activity-orchard', 1200, '2026-07-20'],
    ['guide-movement-tractor-2', 'acc-tractor', 'TR01', 'guide-activity-orchard', 600, '2026-07-22'],
    ['guide-movement-bakkie', 'acc-bakkie', 'BK01', 'guide-activity-orchard', 275, '2026-07-23'],
    ['guide-movement-generator', 'acc-generator', 'GE01', 'act-road', 200, '2026-07-24'],
  ];
  const rows = issues.map(([id, , assetCode, activityId, litres, date], i) => ({
    id: `row-${id}`,
    sheetId: sheet.id,
    rowNumber: i + 1,
    date,
    time: '',
    assetCode,
    litres,
    meterReading: null,
    operatorCode: 'YH',
    activityCode: activityId === 'act-road' ? 'ROAD' : 'ORCH',
    locationCode: '',
    voided: false,
    voidInitials: '',
    notes: '',
  }));
  const movement = (fields: Partial<Movement> & { id: string }): Movement => ({ status: 'posted', memo: '', createdAt: stamp, postedAt: stamp, ...fields }) as Movement;
  return syncSelectedPeriod({
    ...base,
    onboardingComplete: true,
    business: {
      id: 'biz-guide-sample',
      contactName: 'Sample Contact',
      reviewerInitials: 'GS',
      name: companyName,
      vatNumber: '4000000001',
      dieselRefundRegistered: true,
      sector: 'Farming',
      notes: 'Fictional capture company of the guide pictures',
    },
    accounts: [
      ...base.accounts,
      { id: 'acc-tank1', kind: 'tank', label: 'Sample bulk tank', entityId: 'tank-1', active: true },
      { id: 'acc-tractor', kind: 'asset', label: 'TR01', entityId: 'guide-asset-tractor', active: true },
      { id: 'acc-bakkie', kind: 'asset', label: 'BK01', entityId: 'guide-asset-bakkie', active: true },
      { id: 'acc-generator', kind: 'asset', label: 'GE01', entityId: 'guide-asset-generator', active: true },
      { id: 'acc-opening', kind: 'opening_balance', label: 'Opening balance', active: true },
    ],
    tanks: [{ id: 'tank-1', code: 'TA1', name: 'Sample bulk tank', location: 'Sample yard', capacityLitres: 5000, accountId: 'acc-tank1', active: true }],
    assets: [
      { id: 'guide-asset-tractor', code: 'TR01', name: 'Sample tractor', assetType: 'Tractor', accountId: 'acc-tractor', defaultUsage: 'eligible', tankCapacityLitres: 400, active: true },
      { id: 'guide-asset-bakkie', code: 'BK01', name: 'Sample bakkie', assetType: 'Bakkie', accountId: 'acc-bakkie', defaultUsage: 'mixed', active: true },
      { id: 'guide-asset-generator', code: 'GE01', name: 'Sample generator', assetType: 'Generator', accountId: 'acc-generator', defaultUsage: 'non_eligible', active: true },
    ],
    operators: [{ id: 'op-1', code: 'YH', name: 'Sample yard hand', active: true }],
    activities: [
      { id: 'guide-activity-orchard', code: 'ORCH', name: 'Sample orchard work', defaultEligibility: 'qualifying', active: true },
      { id: 'act-road', code: 'ROAD', name: 'Sample public road trips', defaultEligibility: 'non_qualifying', active: true },
    ],
    locations: [{ id: 'loc-1', code: 'HOME', name: 'Sample home block', active: true }],
    periods: [
      { id: 'guide-period-2026-07', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: periodKey('2026-07-01', '2026-07-31', 'Monthly'), status: 'Draft', reviewerNotes: '' },
      { id: 'guide-period-2026-08', periodType: 'Monthly', startDate: '2026-08-01', endDate: '2026-08-31', label: periodKey('2026-08-01', '2026-08-31', 'Monthly'), status: 'Draft', reviewerNotes: '' },
    ],
    selectedPeriodId: 'guide-period-2026-07',
    defaultVatPeriodType: 'Monthly',
    refundRatePerLitre: 0,
    tankVarianceTolerancePercent: 2,
    purchases: [
      { id: 'guide-purchase-1', date: '2026-07-21', supplier: 'Sample Fuel Supplier', invoiceNumber: 'SAMPLE-INV-0730', litresMl: 2_000_000, destinationKind: 'tank', destinations: [] },
    ] as unknown as DieselDocument['purchases'],
    movements: [
      movement({ id: 'guide-movement-opening', type: 'opening', date: '2026-06-30', litresMl: 3_000_000, sourceAccountId: 'acc-opening', destinationAccountId: 'acc-tank1', memo: 'Opening dip' }),
      movement({ id: 'guide-movement-purchase', type: 'purchase', date: '2026-07-21', litresMl: 2_000_000, purchaseId: 'guide-purchase-1', sourceAccountId: 'acc-supplier', destinationAccountId: 'acc-tank1' }),
      ...issues.map(([id, account, , activityId, litres, date]) =>
        movement({ id, type: 'tank_issue', date, litresMl: litres * 1000, sourceAccountId: 'acc-tank1', destinationAccountId: account, sheetId: sheet.id, sheetRowId: `row-${id}`, activityId, activityCode: activityId === 'act-road' ? 'ROAD' : 'ORCH' }),
      ),
    ],
    sheets: [posted as unknown as DieselDocument['sheets'][number]],
    captureRows: rows as unknown as DieselDocument['captureRows'],
    tankWeeks: [
      {
        id: 'guide-tank-week-w30',
        tankAccountId: 'acc-tank1',
        tankEntityId: 'tank-1',
        isoWeek: '2026-W30',
        weekStart: sheet.weekStart,
        weekEnd: sheet.weekEnd,
        openingMl: 3_000_000,
        physicalClosingMl: 2_713_000,
        acceptedClosingMl: 2_713_000,
        acceptedAt: stamp,
        acceptedBy: 'GS',
        notes: '',
      },
    ] as unknown as DieselDocument['tankWeeks'],
    exceptions: [
      { id: 'guide-exception-shortage', kind: 'tank_variance', status: 'Open', title: 'Week 30 shortage of 12 L', detail: 'The accepted closing dip is 12 L below expected stock.', relatedTankWeekId: 'guide-tank-week-w30', createdAt: stamp, updatedAt: stamp },
    ] as unknown as DieselDocument['exceptions'],
  });
}
