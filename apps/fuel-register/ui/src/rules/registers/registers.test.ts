import { describe, expect, it } from 'vitest';
import { newClaimDocument, migrateClaimDocument, type DieselDocument } from '../../document/claimDocument';
import { setupComplete } from '../../document/setup';
import {
  addActivity,
  addAsset,
  addCommonActivities,
  assetCodeKey,
  createAsset,
  editActivity,
  nextAssetCode,
  observationErrors,
  offersCommonActivities,
  reviewerStamp,
  type Asset,
  type ObservationDraft,
} from './registers';
import { newSampleDemoDocument } from './sampleDemo';

const now = new Date('2026-07-10T08:00:00.000Z');
const machine = (code: string): Asset => ({ id: `asset-${code}`, code, name: code, assetType: 'Tractor', accountId: `acc-${code}`, defaultUsage: 'eligible', active: true });

describe('machine codes', () => {
  it('gives the next number of the type, whatever the case of the codes held', () => {
    expect(nextAssetCode([machine('TR01'), machine('tr07')], 'Tractor')).toBe('TR08');
    expect(nextAssetCode([], 'Bakkie')).toBe('BK01');
    expect(nextAssetCode([machine('TR09')], 'Tractor')).toBe('TR10');
  });

  it.each([
    ['TR-01', 'TR01'],
    ['tr01', 'TR01'],
    ['\u0422R01', 'TR01'], // Cyrillic capital Te
    [' t r 0 1 ', 'TR01'],
  ])('%s is the same machine code as %s', (a, b) => {
    expect(assetCodeKey(a)).toBe(assetCodeKey(b));
    const made = createAsset([machine(b)], [], { name: 'Another', assetType: 'Tractor', code: a });
    expect(made).toEqual({ ok: false, errors: [`Asset code ${b} is already in use.`] });
  });

  it('defaults a Bakkie to mixed use and makes its account', () => {
    const made = createAsset([], [], { name: ' Farm bakkie ', assetType: 'Bakkie' }, 1000);
    expect(made.ok && made.value).toEqual({
      asset: { id: 'asset-bk01-1000', code: 'BK01', name: 'Farm bakkie', assetType: 'Bakkie', accountId: 'acc-asset-bk01-1000', defaultUsage: 'mixed', active: true },
      account: { id: 'acc-asset-bk01-1000', kind: 'asset', label: 'Farm bakkie', entityId: 'asset-bk01-1000', active: true },
    });
  });

  it('lists a missing name and a taken code together', () => {
    expect(createAsset([machine('TR01')], [], { name: ' ', assetType: 'Tractor', code: 'tr01' })).toEqual({
      ok: false,
      errors: ['Asset name is required.', 'Asset code TR01 is already in use.'],
    });
  });
});

describe('activities', () => {
  const withIssue = (activity: { activityId?: string; activityCode?: string }, status = 'posted'): DieselDocument => {
    const doc = addActivity(newClaimDocument(now), { code: 'orch', name: 'Orchard', defaultEligibility: 'qualifying' }, 'act-1', now);
    if (!doc.ok) throw new Error('fixture');
    return { ...doc.value.doc, movements: [{ id: 'm1', type: 'tank_issue', status, litresMl: 1000, ...activity }] };
  };

  it.each([
    ['a posted issue by code only', withIssue({ activityCode: ' orch ' }), false],
    ['a posted issue by id', withIssue({ activityId: 'act-1' }), false],
    ['a voided issue', withIssue({ activityCode: 'ORCH' }, 'voided'), true],
    ['an issue of another activity id', withIssue({ activityId: 'act-9', activityCode: 'ORCH' }), true],
  ])('code change with %s', (_label, doc, allowed) => {
    const edited = editActivity(doc, 'act-1', { code: 'ORCHARD', name: 'Orchard', defaultEligibility: 'qualifying' }, now);
    expect(edited.ok).toBe(allowed);
    if (!allowed) expect(edited).toEqual({ ok: false, errors: ['Activity code cannot change after posted usage exists.'] });
  });

  it('offers the common activities only when none exist, and skips codes already present', () => {
    const empty = newClaimDocument(now);
    expect(offersCommonActivities(empty)).toBe(true);
    const one = addActivity(empty, { code: 'pump', name: 'Mine', defaultEligibility: 'review' }, 'act-0', now);
    if (!one.ok) throw new Error('fixture');
    expect(offersCommonActivities(one.value.doc)).toBe(false);
    const all = addCommonActivities(one.value.doc, (code) => `act-${code}`, now);
    expect(all.activities.map((a) => a.code)).toEqual(['PUMP', 'FIELD', 'ORCH', 'ROAD']);
    expect(all.activities[3]).toEqual({ id: 'act-ROAD', code: 'ROAD', name: 'Public road / bakkie travel', defaultEligibility: 'non_qualifying', active: true });
  });
});

describe('management fuel observations', () => {
  const draft = (change: Partial<ObservationDraft>): ObservationDraft => ({
    kind: 'manual_estimate',
    observedAt: '2026-07-10T08:00',
    recordedBy: 'lv',
    estimatedLitres: 10,
    note: 'Gauge',
    ...change,
  });
  it.each([
    ['marked empty with 5 L', { kind: 'marked_empty' as const, estimatedLitres: 5, note: '' }, ['A marked-empty observation must record 0 litres.']],
    ['450 L on a 400 L tank', { estimatedLitres: 450 }, ['Estimate cannot exceed the known 400 L capacity.']],
    ['an estimate of 0 without a note', { estimatedLitres: 0, note: ' ' }, ['A manual estimate must be greater than 0 litres.', 'A note is required for a manual estimate.']],
    ['no time nor initials', { observedAt: '', recordedBy: '' }, ['Observation date and time are required.', 'Reviewer initials are required.']],
    ['a negative estimate', { estimatedLitres: -1 }, ['Estimated litres must be a valid non-negative amount.']],
    ['marked empty at 0 L', { kind: 'marked_empty' as const, estimatedLitres: 0, note: '' }, []],
  ])('%s', (_label, change, errors) => {
    expect(observationErrors({ tankCapacityLitres: 400 }, draft(change))).toEqual(errors);
  });
});

describe('set-up test', () => {
  it('needs an active tank besides the name and VAT number', () => {
    const named = { ...newClaimDocument(now), onboardingComplete: true, business: { ...newClaimDocument(now).business, name: 'Farm', vatNumber: '4123456789' } };
    expect(setupComplete(named)).toBe(false);
    const added = addAsset(named, { name: 'Tractor', assetType: 'Tractor' }, now);
    expect(added.ok && setupComplete(added.value.doc)).toBe(false);
    expect(setupComplete({ ...named, tanks: [{ id: 't', active: false }] })).toBe(false);
    expect(setupComplete({ ...named, tanks: [{ id: 't', active: true }] })).toBe(true);
  });
});

describe('reviewer stamp', () => {
  it.each([
    [{ reviewerInitials: ' lv ', contactName: 'Anna Smit' }, 'LV'],
    [{ reviewerInitials: '', contactName: 'Anna' }, 'ANN'],
    [{ reviewerInitials: '', contactName: ' Anna van der Merwe ' }, 'AM'],
    [{ reviewerInitials: '', contactName: '' }, ''],
  ])('%o stamps %s', (business, stamp) => {
    expect(reviewerStamp(business)).toBe(stamp);
  });
});

describe('sample farm demo', () => {
  it('is set up, survives migration unchanged and holds its week', () => {
    const demo = newSampleDemoDocument(now);
    expect(setupComplete(demo)).toBe(true);
    expect(migrateClaimDocument(JSON.parse(JSON.stringify(demo)), now)).toEqual(demo);
    expect(demo.sheets).toHaveLength(1);
    expect(demo.sheets[0]).toMatchObject({ id: 'sheet-w28', identity: { sheetId: expect.stringContaining('BOER'), tankCode: 'TA1', isoWeek: '2026-W28' }, weekStart: '2026-07-06', weekEnd: '2026-07-12' });
    expect(demo.tankWeeks[0]).toMatchObject({ id: 'tw-w28', weekStart: '2026-07-06', weekEnd: '2026-07-12', openingMl: 1_000_000 });
    expect(demo.period).toMatchObject({ start: '2026-07-01', end: '2026-07-31' });
    expect(demo.movements).toEqual([]);
  });
});
