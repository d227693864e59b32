import { describe, expect, it } from 'vitest';
import { migrateClaimDocument, newClaimDocument, syncSelectedPeriod, type ClaimPeriod, type DieselDocument } from './claimDocument';

const NOW = new Date('2027-01-02T08:00:00.000Z');

function period(id: string, extra: Partial<ClaimPeriod> = {}): ClaimPeriod {
  return {
    id,
    periodType: 'Monthly',
    startDate: '2026-07-01',
    endDate: '2026-07-31',
    label: '2026-07',
    status: 'Draft',
    reviewerNotes: '',
    ...extra,
  };
}

const tankAccounts = [
  { id: 'acc-supplier', kind: 'supplier', label: 'Supplier', active: true },
  { id: 'acc-unexplained', kind: 'unexplained_variance', label: 'Unexplained variance', active: true },
  { id: 'acc-tank-a', kind: 'tank', label: 'Tank A', active: true },
  { id: 'acc-tank-b', kind: 'tank', label: 'Tank B', active: true },
];
const weeks = [
  { id: 'tw-1', tankAccountId: 'acc-tank-a', weekStart: '2026-07-06', weekEnd: '2026-07-12' },
  { id: 'tw-2', tankAccountId: 'acc-tank-a', weekStart: '2026-07-13', weekEnd: '2026-07-19' },
];

describe('migrateClaimDocument', () => {
  const cases: { name: string; stored: unknown; check: (d: DieselDocument) => void }[] = [
    {
      name: 'a legacy locked single period becomes the locked, selected migrated period with its attribution',
      stored: {
        period: {
          start: '2026-07-01',
          end: '2026-07-31',
          label: '',
          lock: { locked: true, lockedAt: '2026-08-02T10:00:00.000Z', lockedBy: 'AB' },
        },
      },
      check: (d) => {
        expect(d.periods).toHaveLength(1);
        expect(d.periods[0]).toMatchObject({
          id: 'period-migrated-1',
          periodType: 'Monthly',
          startDate: '2026-07-01',
          endDate: '2026-07-31',
          label: '2026-07',
          status: 'Locked',
          reviewerNotes: '',
          lockMetadata: { lockedAt: '2026-08-02T10:00:00.000Z', lockedBy: 'AB', unlockReason: undefined },
        });
        expect(d.selectedPeriodId).toBe('period-migrated-1');
        expect(d.period.lock.locked).toBe(true);
        expect(d.period.lock.lockedBy).toBe('AB');
        expect(d.period.start).toBe('2026-07-01');
      },
    },
    {
      name: 'a stored legacy label replaces the derived one',
      stored: { defaultVatPeriodType: 'Bi-monthly', period: { start: '2026-07-01', end: '2026-08-31', label: 'Winter' } },
      check: (d) => {
        expect(d.periods[0]).toMatchObject({ label: 'Winter', periodType: 'Bi-monthly', status: 'Draft' });
      },
    },
    {
      name: 'a selection naming a removed period selects the first',
      stored: { periods: [period('period-a'), period('period-b')], selectedPeriodId: 'period-gone' },
      check: (d) => expect(d.selectedPeriodId).toBe('period-a'),
    },
    {
      name: 'with no periods a selection that names none becomes empty and the mirror is empty',
      stored: { selectedPeriodId: 'period-gone', period: { start: '', end: '', label: 'old' } },
      check: (d) => {
        expect(d.selectedPeriodId).toBe('');
        expect(d.period).toMatchObject({ start: '', end: '', label: '', lock: { locked: false } });
      },
    },
    {
      name: 'eligibleUnderRules false gives non_qualifying and the legacy member goes',
      stored: {
        activities: [
          { id: 'act-1', eligibleUnderRules: false },
          { id: 'act-2', eligibleUnderRules: true },
          { id: 'act-3' },
          { id: 'act-4', eligibleUnderRules: false, defaultEligibility: 'review' },
        ],
      },
      check: (d) => {
        expect(d.activities).toEqual([
          { id: 'act-1', defaultEligibility: 'non_qualifying' },
          { id: 'act-2', defaultEligibility: 'qualifying' },
          { id: 'act-3', defaultEligibility: 'review' },
          { id: 'act-4', defaultEligibility: 'review' },
        ]);
      },
    },
    {
      name: 'an unknown default usage becomes pending_review; known ones stay',
      stored: { assets: [{ id: 'a1', defaultUsage: 'unknown' }, { id: 'a2', defaultUsage: 'mixed' }, { id: 'a3' }] },
      check: (d) => expect(d.assets.map((a) => a.defaultUsage)).toEqual(['pending_review', 'mixed', 'pending_review']),
    },
    {
      name: 'a posted movement on the printed id of one sheet is re-pointed; of two it is left',
      stored: {
        sheets: [
          { id: 'sheet-rec-1', identity: { sheetId: 'WS-ONE' } },
          { id: 'sheet-rec-2', identity: { sheetId: 'WS-TWO' } },
          { id: 'sheet-rec-3', identity: { sheetId: 'WS-TWO' } },
        ],
        movements: [
          { id: 'm1', status: 'posted', sheetId: 'WS-ONE' },
          { id: 'm2', status: 'posted', sheetId: 'WS-TWO' },
          { id: 'm3', status: 'draft', sheetId: 'WS-ONE' },
          { id: 'm4', status: 'posted', sheetId: 'sheet-rec-2' },
        ],
      },
      check: (d) =>
        expect(d.movements.map((m) => m.sheetId)).toEqual(['sheet-rec-1', 'WS-TWO', 'WS-ONE', 'sheet-rec-2']),
    },
    {
      name: 'a tank to unexplained variance inside one week gains its week, and so does its reversal',
      stored: {
        accounts: tankAccounts,
        tankWeeks: weeks,
        movements: [
          { id: 'v1', type: 'variance', date: '2026-07-14', sourceAccountId: 'acc-tank-a', destinationAccountId: 'acc-unexplained' },
          { id: 'r1', type: 'reversal', date: '2026-07-14', reversesMovementId: 'v1', sourceAccountId: 'acc-unexplained', destinationAccountId: 'acc-tank-a' },
          { id: 'v2', type: 'variance', date: '2026-07-14', sourceAccountId: 'acc-tank-a', destinationAccountId: 'acc-tank-b' },
          { id: 'v3', type: 'variance', date: '2026-07-30', sourceAccountId: 'acc-tank-a', destinationAccountId: 'acc-unexplained' },
          { id: 'v4', type: 'variance', date: '2026-07-06', sourceAccountId: 'acc-unexplained', destinationAccountId: 'acc-tank-a', tankWeekId: 'tw-kept' },
        ],
      },
      check: (d) => expect(d.movements.map((m) => m.tankWeekId)).toEqual(['tw-2', 'tw-2', undefined, undefined, 'tw-kept']),
    },
    {
      name: 'import-run shapes are repaired',
      stored: {
        weeklyPdfImports: [
          {
            id: 'run-1',
            pageNumbers: 'x',
            pageProvenance: [{ alignment: {}, registrationMarks: null }, { page: 2 }],
            recognition: { recognitionDurationMs: Number.NaN },
          },
          { id: 'run-2', pageNumbers: [1], pageProvenance: 'bad', rows: [{ id: 'r' }], close: { sourcePageNumber: 2, fields: { a: 1 } } },
        ],
      },
      check: (d) => {
        expect(d.weeklyPdfImports).toEqual([
          {
            id: 'run-1',
            pageNumbers: [],
            pageProvenance: [{ alignment: {}, registrationMarks: [], warnings: [] }, { page: 2 }],
            recognition: { recognitionDurationMs: 0, warnings: [] },
            rows: [],
            close: { sourcePageNumber: 3, fields: {} },
          },
          { id: 'run-2', pageNumbers: [1], rows: [{ id: 'r' }], close: { sourcePageNumber: 2, fields: { a: 1 } } },
        ]);
      },
    },
    {
      name: 'a stored value that is not a list of runs or events becomes empty',
      stored: { weeklyPdfImports: {}, vat201ReviewEvents: 'x', assetFuelObservations: null },
      check: (d) => {
        expect(d.weeklyPdfImports).toEqual([]);
        expect(d.vat201ReviewEvents).toEqual([]);
        expect(d.assetFuelObservations).toEqual([]);
      },
    },
    {
      name: 'an unknown top-level member is kept, and stored members are carried',
      stored: { futureMember: { a: [1, 2] }, refundRatePerLitre: 3.5, updatedAt: '2026-01-01T00:00:00.000Z', schemaVersion: 3 },
      check: (d) => {
        expect(d.futureMember).toEqual({ a: [1, 2] });
        expect(d.refundRatePerLitre).toBe(3.5);
        expect(d.updatedAt).toBe('2026-01-01T00:00:00.000Z');
        expect(d.schemaVersion).toBe(5);
      },
    },
    {
      name: 'business is overlaid on the new business; capture-row times become text',
      stored: { business: { name: 'Karoo Farms', contactName: null }, captureRows: [{ id: 'c1', time: 7 }, { id: 'c2', time: '07:00' }] },
      check: (d) => {
        expect(d.business).toMatchObject({ id: 'biz-1', name: 'Karoo Farms', sector: 'Farming', contactName: '', reviewerInitials: '' });
        expect(d.captureRows.map((r) => r.time)).toEqual(['', '07:00']);
      },
    },
  ];

  it.each(cases)('$name', ({ stored, check }) => check(migrateClaimDocument(stored, NOW)));

  it('brings nothing to a new document, and a migrated document migrates to itself', () => {
    expect(migrateClaimDocument(undefined, NOW)).toEqual(newClaimDocument(NOW));
    const once = migrateClaimDocument(cases[7]!.stored, NOW);
    expect(migrateClaimDocument(JSON.parse(JSON.stringify(once)), NOW)).toEqual(JSON.parse(JSON.stringify(once)));
  });
});

describe('syncSelectedPeriod', () => {
  it('mirrors the selected period and takes the lock from its metadata', () => {
    const doc = {
      ...newClaimDocument(NOW),
      periods: [
        period('p1'),
        period('p2', {
          startDate: '2026-08-01',
          endDate: '2026-08-31',
          label: '2026-08',
          status: 'Locked',
          lockMetadata: { lockedAt: '2026-09-01T00:00:00.000Z', lockedBy: 'CD', unlockReason: 'typo' },
        }),
      ],
      selectedPeriodId: 'p2',
    };
    const synced = syncSelectedPeriod(doc);
    expect(synced.selectedPeriodId).toBe('p2');
    expect(synced.period).toEqual({
      start: '2026-08-01',
      end: '2026-08-31',
      label: '2026-08',
      lock: { locked: true, lockedAt: '2026-09-01T00:00:00.000Z', lockedBy: 'CD', unlockReason: 'typo' },
    });
    expect(syncSelectedPeriod({ ...doc, selectedPeriodId: 'nope' }).selectedPeriodId).toBe('p1');
    expect(syncSelectedPeriod({ ...doc, selectedPeriodId: 'nope' }).period.lock.locked).toBe(false);
  });

  it('without a period keeps the selection and the lock', () => {
    const doc = {
      ...newClaimDocument(NOW),
      selectedPeriodId: 'kept',
      period: { start: '2026-07-01', end: '2026-07-31', label: 'x', lock: { locked: true, lockedBy: 'AB' } },
    };
    const synced = syncSelectedPeriod(doc);
    expect(synced.selectedPeriodId).toBe('kept');
    expect(synced.period).toEqual({ start: '', end: '', label: '', lock: { locked: true, lockedBy: 'AB' } });
  });
});
