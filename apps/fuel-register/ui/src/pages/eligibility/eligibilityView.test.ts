import { describe, expect, it } from 'vitest';
import { NOW } from '../../rules/capture/testDocument';
import { company, issue, july } from '../../rules/classification/testCompany';
import type { DieselDocument } from '../../document/claimDocument';
import { appendBatch, prepareBatchReview, prepareReviewEvent } from '../../rules/review-items/itemReview';
import { SIGNOFF_SAVED } from '../../rules/signoff/signoff';
import { generateWeekLabel, startNextLabel } from '../../pieces/dialogs/WeekDoneDialog';
import { assetTypeChoices, batchSaved, FILTERS, matchesFilter, mixedWaitingSheets, PERIOD_CHANGED, periodPosition, previewKey, saveSignoff, signoffBlocker } from './eligibilityView';

const at = NOW.toISOString();
const mixed = (id: string, litresMl = 10_000) => issue(id, { destinationAccountId: 'acc-bk01', litresMl });
const registered = (doc: DieselDocument): DieselDocument => ({ ...doc, business: { ...doc.business, vatNumber: '4123456789', dieselRefundRegistered: true } });
const position = (doc: DieselDocument) => periodPosition(doc, NOW)!;

/** Two mixed bakkie issues and an eligible tractor issue on one sheet. */
const threeLines = () => registered(company([mixed('bk1', 12_345), mixed('bk2', 20_000), issue('tr1')], [{ assetCode: 'BK01' }, { assetCode: 'BK01' }, {}]));

function batched(doc: DieselDocument, percentage = 33.33): DieselDocument {
  const r = prepareBatchReview({ review: position(doc).review, eligiblePercentage: percentage, note: 'Logbook split', batchId: 'batch-1', reviewerInitials: 'AB', reviewedAt: at });
  if (!r.ok) throw new Error(r.message);
  return appendBatch(doc, r.events);
}

describe('eligibility page filters', () => {
  it('counts each line where the page shows it, automatic lines in no filter', () => {
    const doc = batched(registered(company([mixed('bk1'), issue('tr1'), issue('pend', { activityId: 'act-gone', activityCode: 'NOPE' })], [{ assetCode: 'BK01' }, {}, { activityCode: 'NOPE' }])));
    const lines = position(doc).review.lines;
    const byFilter = Object.fromEntries(FILTERS.map((f) => [f, lines.filter((l) => matchesFilter(l, f)).map((l) => l.movement.id)]));
    expect(lines.map((l) => [l.movement.id, l.status, l.systemResult.bucket])).toEqual([
      ['bk1', 'current_final', 'mixed'],
      ['pend', 'unreviewed', 'pending_review'],
      ['tr1', 'automatic_eligible', 'fully_eligible'],
    ]);
    expect(byFilter).toEqual({ needs_review: ['pend'], unreviewed: ['pend'], stale: [], pending: ['pend'], mixed: ['bk1'], manual: ['bk1'], all: ['bk1', 'pend'] });
  });
});

describe('sign-off blocker card', () => {
  it.each([
    ['two mixed lines', threeLines(), 'Sign-off is blocked: 2 mixed-use issues still need an eligible percentage and rationale.', 'Review attention items'],
    ['one mixed line', registered(company([mixed('bk1')], [{ assetCode: 'BK01' }])), 'Sign-off is blocked: 1 mixed-use issue still needs an eligible percentage and rationale.', 'Review the item'],
    ['no issue lines', registered(company([])), 'There are no issue rows in this period to sign off.', 'Open weekly sheets'],
  ])('%s', (_name, doc, summary, action) => {
    const card = signoffBlocker(position(doc).review)!;
    expect([card.title, card.summary, card.primaryAction.label]).toEqual(['Period sign-off is blocked', summary, action]);
  });

  it('names one stale review, and a locked period before anything else', () => {
    const doc = batched(registered(company([mixed('bk1')], [{ assetCode: 'BK01' }])));
    const changed = { ...doc, activities: doc.activities.map((a) => (a.id === 'act-1' ? { ...a, defaultEligibility: 'review' } : a)) };
    expect(signoffBlocker(position(changed).review)!.summary).toBe('Sign-off is blocked: 1 stale review must be replaced.');
    const locked = { ...changed, periods: changed.periods.map((p) => (p.id === 'p-jul' ? { ...p, status: 'Locked' } : p)) };
    expect(signoffBlocker(position(locked).review)).toMatchObject({ title: 'Period sign-off is read-only', summary: 'This claim period is locked.', primaryAction: { label: 'Review locked period' } });
    expect(signoffBlocker(position(batched(threeLines())).review)).toBeNull();
  });
});

describe('sign-off through the frozen preview', () => {
  it('saves against an unchanged key and refuses once a review, or a tank-week row of the register, changed the position', () => {
    const ready = batched(threeLines());
    const key = previewKey(position(ready));
    const saved = saveSignoff(ready, key, 'eligibility-signoff-1', ' cd ', ' checked ', NOW);
    expect(saved.ok && [saved.doc.eligibilitySignoffEvents.length, july(saved.doc).status, saved.doc.eligibilitySignoffEvents[0]]).toEqual([
      1,
      'InReview',
      expect.objectContaining({ reviewerInitials: 'CD', note: 'checked', issueMovementIds: ['bk1', 'bk2', 'tr1'] }),
    ]);
    expect(SIGNOFF_SAVED).toBe('Period eligibility sign-off saved. The item review set and exact litre snapshot are retained.');

    // A replaced review after the preview.
    const line = position(ready).review.lines[0]!;
    const replaced = prepareReviewEvent({ eventId: 'eligibility-review-9', period: july(ready), line, decision: 'mixed_apportionment', eligiblePercentage: 50, reviewerInitials: 'AB', reviewedAt: at, note: 'Half' });
    if (!replaced.ok) throw new Error(replaced.message);
    const changed = { ...ready, eligibilityReviewEvents: [...ready.eligibilityReviewEvents, replaced.event] };
    expect(previewKey(position(changed))).not.toBe(key);
    expect(saveSignoff(changed, key, 'eligibility-signoff-1', 'CD', '', NOW)).toEqual({ ok: false, message: PERIOD_CHANGED });

    // A tank week of the period without an accepted dip adds a High row to the register.
    const week = { id: 'tw-x', tankAccountId: 'acc-tank1', tankEntityId: 'tank-1', isoWeek: '2026-W28', weekStart: '2026-07-06', weekEnd: '2026-07-12', openingMl: 1_000_000, physicalClosingMl: null, acceptedClosingMl: null };
    const withWeek = { ...ready, tankWeeks: [week] as unknown as DieselDocument['tankWeeks'] };
    const highRisk = JSON.parse(previewKey(position(withWeek))).highRisk as { id: string }[];
    expect(highRisk.map((r) => r.id)).toContain('tank-week-closing-unaccepted:tw-x');
    expect(JSON.parse(key).highRisk.map((r: { id: string }) => r.id)).not.toContain('tank-week-closing-unaccepted:tw-x');
    expect(saveSignoff(withWeek, key, 'eligibility-signoff-1', 'CD', '', NOW)).toEqual({ ok: false, message: PERIOD_CHANGED });
  });
});

describe('mixed-use batch', () => {
  it('offers the machine types by litres and reports the count set', () => {
    const doc = registered(company([mixed('bk1', 5_000), issue('tr1', { destinationAccountId: 'acc-bk02', litresMl: 9_000 }), mixed('bk2', 6_000)], [{ assetCode: 'BK01' }, { assetCode: 'BK02' }, { assetCode: 'BK01' }]));
    const withTruck = {
      ...doc,
      accounts: [...doc.accounts, { id: 'acc-bk02', kind: 'asset', label: 'BK02', active: true, entityId: 'asset-bk02' }],
      assets: [...doc.assets, { id: 'asset-bk02', code: 'BK02', name: 'Truck', assetType: 'Truck', accountId: 'acc-bk02', defaultUsage: 'mixed', active: true }],
    } as DieselDocument;
    expect(assetTypeChoices(position(withTruck).review)).toEqual([
      { assetType: 'Bakkie', count: 2, litresMl: 11_000 },
      { assetType: 'Truck', count: 1, litresMl: 9_000 },
    ]);
    expect([batchSaved(1, 33.33), batchSaved(3, 50)]).toEqual(['1 issue set to 33.33% farming. Change any one below if needed.', '3 issues set to 50% farming. Change any one below if needed.']);
  });
});

describe('week-done prompt', () => {
  it('tracks the sheets whose mixed-use lines have no review yet, until the last one gets one', () => {
    const doc = threeLines();
    expect([...mixedWaitingSheets(position(doc).review)]).toEqual(['sh-1']);
    const one = prepareReviewEvent({ eventId: 'eligibility-review-1', period: july(doc), line: position(doc).review.lines.find((l) => l.movement.id === 'bk1')!, decision: 'mixed_apportionment', eligiblePercentage: 40, reviewerInitials: 'AB', reviewedAt: at, note: 'Trips' });
    if (!one.ok) throw new Error(one.message);
    const half = { ...doc, eligibilityReviewEvents: [one.event] };
    expect([...mixedWaitingSheets(position(half).review)]).toEqual(['sh-1']);
    expect([...mixedWaitingSheets(position(batched(doc)).review)]).toEqual([]);
  });

  it.each([
    [{ nextWeek: '2026-W30', followingPeriodLabel: 'August 2026' }, 'Generate next week (W30)', 'Start next claim period (August 2026)'],
    [{ nextWeek: null, followingPeriodLabel: null }, 'Generate another week', 'Start next claim period'],
  ])('labels its buttons for %o', (proposal, week, period) => {
    expect([generateWeekLabel(proposal), startNextLabel(proposal)]).toEqual([week, period]);
  });
});
