// The first content of the sample farm demo: a set-up farm with one tank,
// two machines, an operator, two activities, a location, a July claim period
// and the sheet and tank week of one ISO week.

import { newClaimDocument, syncSelectedPeriod, type DieselDocument } from '../../document/claimDocument';
import { periodKey } from '../../document/periodKey';
import { createWeeklySheet } from '../sheets/weeklySheet';

/** The sample farm demo's document, stamped with the given time. */
export function newSampleDemoDocument(now: Date): DieselDocument {
  const base = newClaimDocument(now);
  const stamp = now.toISOString();
  const sheet = createWeeklySheet('sheet-w28', 'BOER', 'TA1', 'tank-1', 'acc-tank1', '2026-W28', 20, stamp);
  return syncSelectedPeriod({
    ...base,
    onboardingComplete: true,
    business: {
      id: 'biz-ledvik-demo',
      contactName: 'Ledvo',
      reviewerInitials: 'LV',
      name: 'Ledvik (Pty) Ltd',
      vatNumber: '4123456789',
      dieselRefundRegistered: true,
      sector: 'Farming',
      notes: 'Demo for ledger + weekly sheets',
    },
    accounts: [
      ...base.accounts,
      { id: 'acc-tank1', kind: 'tank', label: 'Bulk Tank 1', entityId: 'tank-1', active: true },
      { id: 'acc-tr01', kind: 'asset', label: 'TR01', entityId: 'asset-tr01', active: true },
      { id: 'acc-bk01', kind: 'asset', label: 'BK01', entityId: 'asset-bk01', active: true },
    ],
    tanks: [{ id: 'tank-1', code: 'TA1', name: 'Bulk Tank 1', location: 'Homestead', capacityLitres: 5000, accountId: 'acc-tank1', active: true }],
    assets: [
      { id: 'asset-tr01', code: 'TR01', name: 'Main tractor', assetType: 'Tractor', accountId: 'acc-tr01', defaultUsage: 'eligible', tankCapacityLitres: 400, active: true },
      { id: 'asset-bk01', code: 'BK01', name: 'Farm bakkie', assetType: 'Bakkie', accountId: 'acc-bk01', defaultUsage: 'mixed', active: true },
    ],
    operators: [{ id: 'op-1', code: 'YH', name: 'Yard hand', active: true }],
    activities: [
      { id: 'act-1', code: 'ORCH', name: 'Orchard work', defaultEligibility: 'qualifying', active: true },
      { id: 'act-2', code: 'ROAD', name: 'Public road', defaultEligibility: 'non_qualifying', active: true },
    ],
    locations: [{ id: 'loc-1', code: 'HOME', name: 'Home farm', active: true }],
    periods: [
      {
        id: 'period-demo-2026-07',
        periodType: 'Monthly',
        startDate: '2026-07-01',
        endDate: '2026-07-31',
        label: periodKey('2026-07-01', '2026-07-31', 'Monthly'),
        status: 'Draft',
        reviewerNotes: '',
      },
    ],
    selectedPeriodId: 'period-demo-2026-07',
    defaultVatPeriodType: 'Monthly',
    refundRatePerLitre: 0,
    tankVarianceTolerancePercent: 2,
    sheets: [sheet as unknown as DieselDocument['sheets'][number]],
    tankWeeks: [
      {
        id: 'tw-w28',
        tankAccountId: 'acc-tank1',
        tankEntityId: 'tank-1',
        isoWeek: '2026-W28',
        weekStart: sheet.weekStart,
        weekEnd: sheet.weekEnd,
        openingMl: 1_000_000,
        physicalClosingMl: null,
        acceptedClosingMl: null,
        notes: '',
      },
    ],
  });
}
