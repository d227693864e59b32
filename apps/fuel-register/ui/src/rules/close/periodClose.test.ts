import { describe, expect, it } from 'vitest';
import { NOW, sheetOf, testDocument } from '../capture/testDocument';
import type { ClaimPeriod, DieselDocument } from '../../document/claimDocument';
import type { WeeklySheet } from '../sheets/weeklySheet';
import {
  closeChecks,
  closeCleanWeeks,
  cleanWeeksMessage,
  lockSelectedPeriod,
  resolutionButtons,
  resolveException,
  startNextClaimPeriod,
  unlockSelectedPeriod,
} from './periodClose';

const july = (doc: DieselDocument) => doc.periods.find((p) => p.id === 'p-jul') as ClaimPeriod;

describe('lock and unlock', () => {
  it('locking again after a reasoned unlock carries the new lock time and initials and no unlock reason', () => {
    const locked = lockSelectedPeriod(testDocument(), '2026-08-01T09:00:00.000Z', 'AB');
    expect(july(locked)).toMatchObject({ status: 'Locked', lockMetadata: { lockedAt: '2026-08-01T09:00:00.000Z', lockedBy: 'AB' } });
    expect(locked.period.lock).toEqual({ locked: true, lockedAt: '2026-08-01T09:00:00.000Z', lockedBy: 'AB' });
    const unlocked = unlockSelectedPeriod(locked, '2026-08-02T10:00:00.000Z', 'CD', 'Correct supplier invoice allocation');
    expect(july(unlocked).status).toBe('InReview');
    // Another reviewer's unlock keeps the time of the lock and names the unlocking reviewer.
    expect(july(unlocked).lockMetadata).toEqual({ lockedAt: '2026-08-01T09:00:00.000Z', lockedBy: 'CD', unlockReason: '2026-08-02T10:00:00.000Z by CD: Correct supplier invoice allocation' });
    expect(unlocked.period.lock.locked).toBe(false);
    const again = lockSelectedPeriod(unlocked, '2026-08-03T11:00:00.000Z', 'EF');
    expect(july(again).lockMetadata).toEqual({ lockedAt: '2026-08-03T11:00:00.000Z', lockedBy: 'EF' });
    expect(again.periods.find((p) => p.id === 'p-jun')).toEqual(testDocument().periods[0]);
  });

  it('locks the older single period when no period is stored', () => {
    const doc = { ...testDocument(), periods: [], selectedPeriodId: '', period: { start: '2026-07-01', end: '2026-07-31', label: '2026-07', lock: { locked: false } } };
    const locked = lockSelectedPeriod(doc, 't1', 'AB');
    expect(locked.period.lock).toEqual({ locked: true, lockedAt: 't1', lockedBy: 'AB' });
    expect(unlockSelectedPeriod(locked, 't2', 'CD', 'Fix').period.lock).toEqual({ locked: false, lockedAt: 't1', lockedBy: 'CD', unlockReason: 't2 by CD: Fix' });
  });
});

// Week 28 of tank 1 (1 000 L opening, no movements in the week) with the given dip; a sheet of the week.
function weekDoc(sheets: WeeklySheet[], weeks: { id: string; iso: string; start: string; end: string; physical: number | null; accepted: number | null }[], extra: Partial<DieselDocument> = {}): DieselDocument {
  const base = testDocument();
  return {
    ...base,
    sheets: sheets as unknown as DieselDocument['sheets'],
    tankWeeks: weeks.map((w) => ({ id: w.id, tankAccountId: 'acc-tank1', tankEntityId: 'tank-1', isoWeek: w.iso, weekStart: w.start, weekEnd: w.end, openingMl: 1_000_000, physicalClosingMl: w.physical, acceptedClosingMl: w.accepted, notes: '' })),
    ...extra,
  };
}

const W28 = { id: 'tw-28', iso: '2026-W28', start: '2026-07-06', end: '2026-07-12' };
const W10 = { id: 'tw-10', iso: '2026-W10', start: '2026-03-02', end: '2026-03-08' };

describe('close all clean weeks', () => {
  it.each([
    ['a clean posted sheet with its dip unaccepted', 'Posted', 1_000_000, null, 1, 'Reviewed', 1_000_000],
    ['a clean posted sheet with its dip already accepted', 'Posted', 1_000_000, 1_000_000, 1, 'Reviewed', 1_000_000],
    ['a clean reviewed sheet with its dip accepted', 'Reviewed', 1_000_000, 1_000_000, 0, 'Reviewed', 1_000_000],
  ])('%s', (_name, status, physical, accepted, closed, after, acceptedAfter) => {
    const doc = weekDoc([sheetOf('sh-1', '2026-W28', status as WeeklySheet['status'])], [{ ...W28, physical, accepted }]);
    const r = closeCleanWeeks(doc, 't-close');
    expect(r.closedCount).toBe(closed);
    expect((r.doc.sheets[0] as unknown as WeeklySheet).status).toBe(after);
    expect(r.doc.tankWeeks[0]).toMatchObject({ acceptedClosingMl: acceptedAfter });
    expect(r.classifications[0]).toMatchObject({ clean: true, alreadyClosed: closed === 0 });
    if (closed === 0) expect(r.doc).toBe(doc);
    else expect((r.doc.sheets[0] as unknown as WeeklySheet).updatedAt).toBe('t-close');
  });

  it('closes a clean sheet of another, unlocked period too', () => {
    const doc = weekDoc([sheetOf('sh-m', '2026-W10', 'Posted')], [{ ...W10, physical: 1_000_000, accepted: null }]);
    const r = closeCleanWeeks(doc, 't-close');
    expect(r.closedSheetIds).toEqual(['sh-m']);
    expect(r.doc.tankWeeks[0]).toMatchObject({ acceptedClosingMl: 1_000_000, acceptedAt: 't-close' });
  });

  it('counts every dirty reason in order and reports the result', () => {
    const doc = weekDoc(
      [
        sheetOf('sh-unsigned', '2026-W28', 'Printed', false),
        sheetOf('sh-var', '2026-W29', 'Posted'),
        sheetOf('sh-nodip', '2026-W30', 'Posted'),
        sheetOf('sh-old', '2026-W31', 'Replaced', false),
      ],
      [
        { ...W28, physical: 1_000_000, accepted: null },
        { id: 'tw-29', iso: '2026-W29', start: '2026-07-13', end: '2026-07-19', physical: 990_000, accepted: null },
        { id: 'tw-30', iso: '2026-W30', start: '2026-07-20', end: '2026-07-26', physical: null, accepted: null },
      ],
      { exceptions: [{ id: 'ex-1', kind: 'tank_variance', status: 'Open', title: 'W29 short', detail: '', relatedTankWeekId: 'tw-29', createdAt: 't', updatedAt: 't' }] },
    );
    const r = closeCleanWeeks(doc, 't-close');
    expect(r.classifications.map((c) => [c.sheetId, c.dirtyReasons])).toEqual([
      ['sh-unsigned', ['unsigned', 'not_posted']],
      ['sh-var', ['variance', 'open_exception']],
      ['sh-nodip', ['missing_dip']],
    ]);
    expect(r.dirtyReasonCounts).toEqual([
      { code: 'unsigned', label: 'Not signed', count: 1 },
      { code: 'not_posted', label: 'Not posted yet', count: 1 },
      { code: 'missing_dip', label: 'Missing closing dip', count: 1 },
      { code: 'variance', label: 'Variance not zero', count: 1 },
      { code: 'open_exception', label: 'Open exception', count: 1 },
    ]);
    expect([r.closedCount, r.attentionCount, r.doc]).toEqual([0, 3, doc]);
    expect(cleanWeeksMessage(r)).toBe('Closed 0 clean weeks. 3 still need attention.');
    expect(cleanWeeksMessage({ closedCount: 1, attentionCount: 0 })).toBe('Closed 1 clean week. 0 still need attention.');
  });
});

describe('close checks', () => {
  it('holds asset receipts against tank issues and names unbalanced purchases', () => {
    const mv = (id: string, dest: string) => ({ id, type: 'tank_issue', status: 'posted', date: '2026-07-07', litresMl: 40_000, sourceAccountId: 'acc-tank1', destinationAccountId: dest });
    const base = testDocument();
    const doc = {
      ...base,
      movements: [...base.movements, mv('i1', 'acc-tr01'), mv('i2', 'acc-loss'), { ...mv('i3', 'acc-tr01'), status: 'voided' }, { ...mv('i4', 'acc-tr01'), date: '2026-06-07' }],
      purchases: [{ id: 'pur-1', date: '2026-07-02', invoiceNumber: 'INV-9', litresMl: 500_000 }],
    };
    const checks = closeChecks(doc, july(doc));
    expect(checks.lines).toEqual([
      { passed: false, text: 'Purchase INV-9 destinations do not balance.' },
      { passed: false, text: 'Asset receipts 40000 ml ≠ tank issues 80000 ml.' },
      { passed: true, text: 'No open exceptions.' },
    ]);
    expect(checks.ready).toBe(false);
    const clean = closeChecks({ ...doc, movements: doc.movements.filter((m) => m.id !== 'i2'), purchases: [] }, july(doc));
    expect(clean.lines.map((l) => l.text)).toEqual(['Purchase destination reconciliation balances.', 'Asset receipts match tank issues.', 'No open exceptions.']);
    expect(clean.ready).toBe(true);
  });
});

describe('exception resolution', () => {
  const exception = { id: 'ex-1', kind: 'tank_variance', status: 'Open', title: 'W28 short', detail: '', createdAt: 't', updatedAt: 't' };
  it.each([
    ['tank_variance', 0, 'Explained', 'Record tank variance review', 'Meter re-read', 'Meter re-read'],
    ['tank_variance', 1, 'Approved', 'Accept tank variance adjustment control', '  ', 'Reviewed'],
    ['missing_sheet', 0, 'Explained', 'Mark Explained', '', 'Reviewed'],
    ['missing_sheet', 1, 'Approved', 'Mark Approved', 'Office copy found', 'Office copy found'],
  ])('%s button %i → %s', (kind, index, status, action, typed, reason) => {
    const button = resolutionButtons(kind)[index]!;
    expect([button.toStatus, button.action]).toEqual([status, action]);
    const at = new Date('2026-08-01T09:00:00.000Z');
    const r = resolveException({ ...exception, kind }, { at, by: 'AB', action: button.action, reason: typed, toStatus: button.toStatus });
    expect(r).toEqual({ ...exception, kind, status, updatedAt: at.toISOString(), resolutions: [{ id: `res-${at.getTime()}`, at: at.toISOString(), by: 'AB', action, reason, toStatus: status }] });
  });
});

describe('start the next claim period', () => {
  const ids = () => {
    let n = 0;
    return (prefix: string) => `${prefix}-${++n}`;
  };
  const febDoc = (type: string) => {
    const base = testDocument();
    return {
      ...base,
      defaultVatPeriodType: type,
      periods: [{ id: 'p-feb', periodType: 'Monthly', startDate: '2025-02-01', endDate: '2025-02-28', label: '2025-02', status: 'Locked', reviewerNotes: '' }],
      selectedPeriodId: 'p-feb',
      rateRules: [{ id: 'rate-feb', kind: 'refund_rate_per_litre', effectiveFrom: '2025-02-01', value: 3.9, notes: '' }],
    };
  };

  it.each([
    ['Monthly', '2025-03-31', 'March ready. 6 weekly sheets created.', ['2025-W09', '2025-W10', '2025-W11', '2025-W12', '2025-W13', '2025-W14']],
    ['Bi-monthly', '2025-04-30', 'March to April ready. 10 weekly sheets created.', ['2025-W09', '2025-W10', '2025-W11', '2025-W12', '2025-W13', '2025-W14', '2025-W15', '2025-W16', '2025-W17', '2025-W18']],
  ])('after February 2025 with the %s default ends on %s', (type, end, message, weeks) => {
    const r = startNextClaimPeriod(febDoc(type), { now: NOW, makeId: ids() });
    if (!r.ok) throw new Error(r.message);
    expect(r.period).toMatchObject({ periodType: type, startDate: '2025-03-01', endDate: end, status: 'Draft' });
    expect([r.doc.selectedPeriodId, r.message, r.weeksCovered, r.rateRuleCarried]).toEqual([r.period.id, message, weeks, true]);
    expect(r.doc.rateRules.at(-1)).toMatchObject({ effectiveFrom: '2025-03-01', value: 3.9, notes: 'Carried forward from prior period' });
    expect(r.doc.tankWeeks).toHaveLength(weeks.length);
  });

  it('reuses the stored period and adds no sheet twice when started again from the earlier period', () => {
    const first = startNextClaimPeriod(febDoc('Monthly'), { now: NOW, makeId: ids() });
    if (!first.ok) throw new Error(first.message);
    const back = { ...first.doc, selectedPeriodId: 'p-feb' };
    const second = startNextClaimPeriod(back, { now: NOW, makeId: ids() });
    if (!second.ok) throw new Error(second.message);
    expect(second.period.id).toBe(first.period.id);
    expect(second.doc.periods).toHaveLength(2);
    expect([second.sheetsCreated, second.rateRuleCarried, second.message]).toEqual([0, false, 'March ready. 0 weekly sheets created.']);
    expect(second.doc.sheets).toHaveLength(first.doc.sheets.length);
  });

  it.each([
    [(d: DieselDocument) => ({ ...d, selectedPeriodId: 'gone' }), 'Select a claim period before starting the next one.'],
    [(d: DieselDocument) => ({ ...d, periods: d.periods.map((p) => ({ ...p, endDate: '2025-02-31x' })) }), 'Could not generate the next claim period from the selected end date.'],
  ])('refuses %#', (change, message) => {
    expect(startNextClaimPeriod(change(febDoc('Monthly')), { now: NOW })).toEqual({ ok: false, message });
  });
});
