import { describe, expect, it } from 'vitest';
import { newClaimDocument, type DieselDocument } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import { editActivityChecked, editAsset, operatorList, renameOperator, setActivityActive, setAssetActive, setOperatorActive } from './registerEdits';
import { addActivity, addAsset, addOperator } from './registers';
import { breakdown, issuedAfterObservationMl, issueToAsset, issueUnderActivity, meterPoints, reviewedSelectedIssues, staleReviewQuestion, usageSummary, usageTrend } from './usage';

const now = new Date('2026-07-10T08:00:00.000Z');

function issue(id: string, date: string, to: string, change: Partial<LitreMovement> = {}): LitreMovement {
  return { id, type: 'tank_issue', status: 'posted', date, litresMl: 100000, sourceAccountId: 'acc-tank', destinationAccountId: to, memo: '', createdAt: `${date}T08:00:00.000Z`, postedAt: `${date}T08:00:00.000Z`, ...change } as LitreMovement;
}

function farm(): DieselDocument {
  let doc = newClaimDocument(now);
  const asset = addAsset(doc, { name: 'Main tractor', assetType: 'Tractor', id: 'asset-tr01' }, now);
  if (!asset.ok) throw new Error();
  doc = asset.value.doc;
  const activity = addActivity(doc, { code: 'FIELD', name: 'Field work', defaultEligibility: 'qualifying' }, 'act-1', now);
  if (!activity.ok) throw new Error();
  doc = activity.value.doc;
  const operator = addOperator(doc, { code: 'yh', name: 'Yard hand' }, 'operator-1', now);
  if (!operator.ok) throw new Error();
  return {
    ...operator.value.doc,
    tanks: [{ id: 'tank-1', code: 'TA1', name: 'Bulk', accountId: 'acc-tank', active: true }],
    accounts: [...operator.value.doc.accounts, { id: 'acc-tank', kind: 'tank', label: 'Bulk', entityId: 'tank-1', active: true }],
    movements: [
      issue('m1', '2026-06-10', 'acc-asset-tr01', { activityCode: ' field ' }),
      issue('m2', '2026-07-03', 'acc-asset-tr01', { activityId: 'act-1' }),
      issue('m3', '2026-07-04', 'acc-asset-tr01', { status: 'voided', voidedByMovementId: 'r3' }),
      issue('m4', '2026-07-05', 'acc-asset-tr01', { activityCode: 'ROAD' }),
    ],
    periods: [
      { id: 'june', periodType: 'Monthly', startDate: '2026-06-01', endDate: '2026-06-30', label: 'June 2026', status: 'Locked', reviewerNotes: '' },
      { id: 'july', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: 'July 2026', status: 'Draft', reviewerNotes: '' },
    ],
    selectedPeriodId: 'july',
  };
}

const errorsOf = (r: { ok: boolean; errors?: string[] }) => (r.ok ? [] : (r.errors ?? []));
const edit = { name: 'Big tractor', assetType: 'Tractor' as const, defaultUsage: 'eligible' as const, capacity: '' };

describe('machine edits', () => {
  it.each([
    { name: 'a name change keeps the code and moves the label', change: edit, message: 'Asset details updated.' },
    { name: 'a capacity entry is checked', change: { ...edit, capacity: '-4' }, errors: ['Capacity must be a positive number of litres.'] },
    { name: 'a classification change under a locked period is refused', change: { ...edit, defaultUsage: 'mixed' as const }, errors: ['Classification cannot change while affected period June 2026 is locked. Unlock through Exceptions / close first.'] },
  ])('$name', ({ change, message, errors }) => {
    const doc = farm();
    const result = editAsset(doc, 'asset-tr01', change, now);
    if (errors) return expect(errorsOf(result)).toEqual(errors);
    if (!result.ok) throw new Error(result.errors.join());
    expect(result.value.message).toBe(message);
    expect(result.value.doc.assets[0]).toMatchObject({ code: 'TR01', name: 'Big tractor' });
    expect(result.value.doc.accounts.find((a) => a.id === 'acc-asset-tr01')?.label).toBe('Big tractor');
  });

  it('reports a classification change once no locked period holds the issues', () => {
    const doc = { ...farm(), periods: farm().periods.map((p) => ({ ...p, status: 'Draft' })) };
    const result = editAsset(doc, 'asset-tr01', { ...edit, defaultUsage: 'mixed' }, now);
    expect(result.ok && result.value.message).toBe('Asset updated. Existing fingerprints now determine which reviews and sign-offs are stale.');
  });

  it('refuses deactivation while an unposted capture row names the code, in any case', () => {
    const doc = { ...farm(), periods: [], sheets: [{ id: 's1', status: 'Draft' }, { id: 's2', status: 'Posted' }] };
    const withRow = (sheetId: string, extra: object = {}) => ({ ...doc, captureRows: [{ id: 'r1', sheetId, assetCode: 'tr01', litres: 20, ...extra }] });
    expect(errorsOf(setAssetActive(withRow('s1'), 'asset-tr01', false, now))).toEqual(['TR01 is used in an unposted capture row. Correct or post that row before deactivating the asset.']);
    expect(setAssetActive(withRow('s1', { voided: true }), 'asset-tr01', false, now).ok).toBe(true);
    const posted = setAssetActive(withRow('s2'), 'asset-tr01', false, now);
    if (!posted.ok) throw new Error();
    expect(posted.value.message).toBe('TR01 deactivated. Posted history and account linkage were preserved.');
    expect([posted.value.doc.assets[0]!.active, posted.value.doc.accounts.find((a) => a.id === 'acc-asset-tr01')!.active]).toEqual([false, false]);
  });

  it('refuses a status change while a locked period holds an issue to the machine', () => {
    expect(errorsOf(setAssetActive(farm(), 'asset-tr01', false, now))).toEqual(['Status cannot change because June 2026 contains this asset and is locked. Unlock it through Exceptions / close first.']);
  });
});

describe('activity and operator edits', () => {
  it('freezes the code of an activity that a posted issue names by code only, and checks its classification against locked periods', () => {
    const doc = farm();
    expect(errorsOf(editActivityChecked(doc, 'act-1', { code: 'FLD', name: 'Field work', defaultEligibility: 'qualifying' }, now))).toEqual(['Activity code cannot change after posted usage exists.']);
    expect(errorsOf(editActivityChecked(doc, 'act-1', { code: 'FIELD', name: 'Field work', defaultEligibility: 'review' }, now))).toEqual([
      'Classification cannot change while affected period June 2026 is locked. Unlock through Exceptions / close first.',
    ]);
    expect(errorsOf(setActivityActive(doc, 'act-1', false, now))).toEqual(['Status cannot change because June 2026 contains this activity and is locked. Unlock it through Exceptions / close first.']);
  });

  it('renames an operator, keeps its code, and lists active operators first', () => {
    const doc = farm();
    const renamed = renameOperator(doc, 'operator-1', '  Jan  ', now);
    if (!renamed.ok) throw new Error();
    expect(renamed.value.message).toBe('YH operator name updated.');
    expect(errorsOf(renameOperator(doc, 'operator-1', ' ', now))).toEqual(['Operator name is required.']);
    expect(errorsOf(renameOperator(doc, 'nobody', 'A', now))).toEqual(['Operator was not found.']);
    const added = addOperator(renamed.value.doc, { code: 'AA', name: 'Anna' }, 'operator-2', now);
    if (!added.ok) throw new Error();
    const off = setOperatorActive(added.value.doc, 'operator-2', false, now);
    if (!off.ok) throw new Error();
    expect(off.value.message).toBe('AA deactivated. Retained history was preserved.');
    const listed = operatorList(off.value.doc);
    expect([listed.operators.map((o) => o.code), listed.count]).toEqual([['YH', 'AA'], '1 active · 1 inactive']);
  });
});

describe('usageSummary', () => {
  it('sums the effective issues in scope per machine and per activity, with unknown codes apart', () => {
    const doc = farm();
    const period = usageSummary(doc, 'selected_period');
    expect(period.rows.map((r) => r.movement.id)).toEqual(['m2', 'm4']);
    expect(period.assets.map((g) => [g.code, g.count, g.totalMl, g.firstDate, g.lastDate])).toEqual([['TR01', 2, 200000, '2026-07-03', '2026-07-05']]);
    const all = usageSummary(doc, 'all_history');
    expect(all.activities.map((g) => [g.key, g.code, g.count])).toEqual([
      ['act-1', 'FIELD', 2],
      ['unknown-code:ROAD', 'ROAD', 1],
    ]);
    expect(all.rows.map((r) => [r.source, r.sourceText])[0]).toEqual(['controlled_tank', 'TA1 — Bulk']);
    expect(usageTrend(period.rows, 'selected_period')).toEqual([{ key: '2026-W27', totalMl: 200000 }]);
    expect(usageTrend(all.rows, 'all_history')).toEqual([
      { key: '2026-06', totalMl: 100000 },
      { key: '2026-07', totalMl: 200000 },
    ]);
  });

  it('breaks the rows down by location and operator from their capture rows, unknown ones apart, and keeps valid meter readings', () => {
    const base = farm();
    const doc: DieselDocument = {
      ...base,
      locations: [{ id: 'loc-1', code: 'HOME', name: 'Home farm', active: true }],
      captureRows: [
        { id: 'row-2', sheetId: 's1', locationCode: ' home ', operatorCode: 'yh', meterReading: 1200 },
        { id: 'row-4', sheetId: 's1', locationCode: 'RIVER', meterReading: -1 },
      ],
      movements: (base.movements as LitreMovement[]).map((m) => (m.id === 'm2' ? { ...m, sheetRowId: 'row-2', litresMl: 300000 } : m.id === 'm4' ? { ...m, sheetRowId: 'row-4' } : m)),
    };
    const rows = usageSummary(doc, 'selected_period').rows;
    expect(breakdown(doc, rows, 'location').map((g) => [g.code, g.label, g.totalMl])).toEqual([
      ['HOME', 'Home farm', 300000],
      ['UNKNOWN', 'Unknown / not captured', 100000],
    ]);
    expect(breakdown(doc, rows, 'operator').map((g) => [g.code, g.label])).toEqual([
      ['YH', 'Yard hand'],
      ['UNKNOWN', 'Unknown / not captured'],
    ]);
    expect(breakdown(doc, rows, 'activity').map((g) => [g.code, g.label])).toEqual([
      ['FIELD', 'Field work'],
      ['ROAD', 'Unknown activity'],
    ]);
    expect(meterPoints(rows).map((r) => [r.movement.id, r.meterReading])).toEqual([['m2', 1200]]);
  });

  it("counts the selected period's reviewed issues a change can make stale, and asks with their number", () => {
    const base = farm();
    const events = [
      { periodId: 'july', movementId: 'm2', decision: 'eligible' },
      { periodId: 'june', movementId: 'm4', decision: 'eligible' },
      { periodId: 'july', movementId: 'm3', decision: 'eligible' },
      { periodId: 'july', movementId: 'm4', id: 'malformed' },
    ];
    const doc = { ...base, eligibilityReviewEvents: events };
    const asset = doc.assets[0] as never;
    expect(reviewedSelectedIssues(doc, issueToAsset(asset))).toBe(2);
    expect(reviewedSelectedIssues(doc, issueUnderActivity({ id: 'act-1', code: 'FIELD' }))).toBe(1);
    expect(reviewedSelectedIssues({ ...doc, selectedPeriodId: '' }, issueToAsset(asset))).toBe(0);
    expect(staleReviewQuestion.assetClassification(1)).toBe(
      'Changing type or usual use can make 1 selected-period reviewed issue, eligibility sign-off and VAT201 review stale. Existing review history will be preserved. Continue?',
    );
    expect(staleReviewQuestion.activityStatus(2)).toBe(
      'Changing active status can make 2 selected-period reviewed issues, eligibility sign-off and VAT201 review stale. Existing history will be preserved. Continue?',
    );
  });

  it('counts the issues after an observation by later calendar dates only', () => {
    const doc = farm();
    const asset = doc.assets[0] as never;
    // Noon UTC is the same calendar day in every time zone from UTC−11 to UTC+11.
    expect(issuedAfterObservationMl(doc, asset, '2026-07-03T12:00:00.000Z')).toBe(100000);
    expect(issuedAfterObservationMl(doc, asset, '2026-07-02T12:00:00.000Z')).toBe(200000);
    expect(issuedAfterObservationMl(doc, asset, '2026-07-05T12:00:00.000Z')).toBe(0);
  });
});
