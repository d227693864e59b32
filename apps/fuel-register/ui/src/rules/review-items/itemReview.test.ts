import { describe, expect, it } from 'vitest';
import { NOW } from '../capture/testDocument';
import { periodEligibilityReview, type ReviewLine } from '../classification/rules';
import { company, issue, july } from '../classification/testCompany';
import type { DieselDocument } from '../../document/claimDocument';
import { apportion } from './apportion';
import { ITEM_CHANGED, lineKey, prepareBatchReview, prepareReviewEvent, saveItemReview, type ReviewRequest } from './itemReview';

describe('apportion', () => {
  it.each([
    [12_345, 33.33, { ok: true, eligiblePercentage: 33.33, eligibleMl: 4_114, nonEligibleMl: 8_231 }],
    [12_345, 33.333, { ok: false, message: 'Eligible percentage supports at most two decimal places.' }],
    [10_000, 0.5, { ok: true, eligiblePercentage: 0.5, eligibleMl: 50, nonEligibleMl: 9_950 }],
    [10_000, 99.5, { ok: true, eligiblePercentage: 99.5, eligibleMl: 9_950, nonEligibleMl: 50 }],
    [Number.MAX_SAFE_INTEGER, 99.99, { ok: true, eligiblePercentage: 99.99, eligibleMl: 9_006_298_534_815_516, nonEligibleMl: 900_719_925_475 }],
    [1.5, 50, { ok: false, message: 'Issue millilitres must be a safe non-negative integer.' }],
    [-1, 50, { ok: false, message: 'Issue millilitres must be a safe non-negative integer.' }],
    [100, Number.NaN, { ok: false, message: 'Enter an eligible percentage.' }],
    [100, 100.01, { ok: false, message: 'Eligible percentage must be between 0% and 100%.' }],
  ])('%s ml at %s %%', (ml, pct, expected) => {
    expect(apportion(ml, pct)).toEqual(expected);
  });
});

const automaticDoc = () => company([issue('a')]);
const mixedDoc = (ids = ['a']) =>
  company(
    ids.map((id, i) => issue(id, { destinationAccountId: 'acc-bk01', date: `2026-07-0${7 + i}`, litresMl: 12_345 })),
    ids.map(() => ({ assetCode: 'BK01' })),
  );
const lineOf = (doc: DieselDocument, id = 'a'): ReviewLine => periodEligibilityReview(doc, july(doc)).lines.find((l) => l.movement.id === id)!;
const request = (doc: DieselDocument, change: Partial<ReviewRequest>): ReviewRequest => ({
  eventId: 'eligibility-review-1',
  period: july(doc),
  line: lineOf(doc),
  decision: 'confirm_eligible',
  reviewerInitials: ' ab ',
  reviewedAt: NOW.toISOString(),
  note: '',
  ...change,
});
const message = (r: ReturnType<typeof prepareReviewEvent>) => (r.ok ? 'ok' : r.message);
const append = (doc: DieselDocument, r: ReturnType<typeof prepareReviewEvent>): DieselDocument => {
  if (!r.ok) throw new Error(r.message);
  return { ...doc, eligibilityReviewEvents: [...doc.eligibilityReviewEvents, r.event] };
};

describe('item reviews', () => {
  it('confirms an automatic eligible line without a note and refuses excluding it without one', () => {
    const doc = automaticDoc();
    const confirmed = prepareReviewEvent(request(doc, {}));
    expect(confirmed).toMatchObject({ ok: true, event: { reviewerInitials: 'AB', eligibleMl: 50_000, nonEligibleMl: 0, unresolvedMl: 0, source: 'individual', note: '' } });
    expect(confirmed.ok && 'priorReviewEventId' in confirmed.event).toBe(false);
    expect(message(prepareReviewEvent(request(doc, { decision: 'exclude' })))).toBe('A rationale is required to override an automatic classification.');
    const stored = append(doc, confirmed);
    expect(lineOf(stored).status).toBe('current_final');
  });

  it('needs a note for a second review and records the prior one', () => {
    const doc = append(automaticDoc(), prepareReviewEvent(request(automaticDoc(), {})));
    expect(message(prepareReviewEvent(request(doc, { eventId: 'eligibility-review-2' })))).toBe('Add a note when changing or replacing a prior review.');
    const second = prepareReviewEvent(request(doc, { eventId: 'eligibility-review-2', note: 'Re-checked the sheet' }));
    expect(second).toMatchObject({ ok: true, event: { priorReviewEventId: 'eligibility-review-1' } });
    expect(lineOf(append(doc, second)).currentReview?.id).toBe('eligibility-review-2');
  });

  it.each([
    [0, 'Use Confirm non-eligible for 0% or Confirm 100% eligible for 100%. Mixed-use apportionment must be between 1% and 99%.'],
    [100, 'Use Confirm non-eligible for 0% or Confirm 100% eligible for 100%. Mixed-use apportionment must be between 1% and 99%.'],
    [33.333, 'Eligible percentage supports at most two decimal places.'],
    [null, 'Enter an eligible percentage.'],
    [0.5, 'ok'],
    [99.5, 'ok'],
  ])('a mixed apportionment at %s %%: %s', (pct, expected) => {
    const doc = mixedDoc();
    expect(message(prepareReviewEvent(request(doc, { decision: 'mixed_apportionment', eligiblePercentage: pct, note: 'Orchard share' })))).toBe(expected);
  });

  it('treats a stored mixed review as current only while its percentage reproduces its portions and its note is there', () => {
    const doc = mixedDoc();
    const prepared = prepareReviewEvent(request(doc, { decision: 'mixed_apportionment', eligiblePercentage: 33.33, note: 'Orchard share' }));
    expect(prepared).toMatchObject({ ok: true, event: { eligiblePercentage: 33.33, eligibleMl: 4_114, nonEligibleMl: 8_231 } });
    if (!prepared.ok) return;
    const status = (event: object) => lineOf({ ...doc, eligibilityReviewEvents: [event] }).status;
    expect(status(prepared.event)).toBe('current_final');
    expect(status({ ...prepared.event, eligibleMl: 4_115, nonEligibleMl: 8_230 })).toBe('stale');
    expect(status({ ...prepared.event, eligiblePercentage: 33.333 })).toBe('stale');
    expect(status({ ...prepared.event, note: '  ' })).toBe('stale');
  });

  it('refuses a save when the line changed after it was shown', () => {
    const doc = mixedDoc();
    const key = lineKey(lineOf(doc));
    const changed = { ...doc, activities: doc.activities.map((a) => (a.id === 'act-1' ? { ...a, defaultEligibility: 'review' } : a)) };
    const draft = { eventId: 'eligibility-review-1', movementId: 'a', decision: 'mixed_apportionment' as const, eligiblePercentage: 50, reviewerInitials: 'AB', reviewedAt: NOW.toISOString(), note: 'Share' };
    expect(saveItemReview(changed, july(changed), key, draft)).toEqual({ ok: false, message: ITEM_CHANGED });
    expect(ITEM_CHANGED).toBe('This item changed before the review was saved. Review the refreshed facts and try again.');
    const saved = saveItemReview(doc, july(doc), key, draft);
    expect(saved.ok && saved.doc.eligibilityReviewEvents.length).toBe(1);
  });
});

describe('batch review', () => {
  it('fails on the first candidate with an empty note and prepares nothing', () => {
    const doc = mixedDoc(['a', 'b']);
    const review = periodEligibilityReview(doc, july(doc));
    const batch = { review, eligiblePercentage: 40, batchId: 'batch-1', reviewerInitials: 'AB', reviewedAt: NOW.toISOString() };
    expect(prepareBatchReview({ ...batch, note: ' ' })).toEqual({ ok: false, message: 'Enter the rationale for the mixed-use percentage. The app does not choose the legal percentage.' });
    const ok = prepareBatchReview({ ...batch, note: 'Orchard share' });
    expect(ok.ok && ok.events.map((e) => [e.id, e.batchId, e.source, e.eligibleMl])).toEqual([
      ['review-batch-1-0', 'batch-1', 'batch', 4_938],
      ['review-batch-1-1', 'batch-1', 'batch', 4_938],
    ]);
  });
});
