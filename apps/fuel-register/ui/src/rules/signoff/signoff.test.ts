import { describe, expect, it } from 'vitest';
import { NOW } from '../capture/testDocument';
import { periodEligibilityReview } from '../classification/rules';
import { company, issue, july } from '../classification/testCompany';
import type { DieselDocument } from '../../document/claimDocument';
import { prepareReviewEvent } from '../review-items/itemReview';
import { applySignoff, prepareSignoff, signoffState, type SignoffEvent } from './signoff';

const at = NOW.toISOString();
const reviewOf = (doc: DieselDocument) => periodEligibilityReview(doc, july(doc));
const state = (doc: DieselDocument) => signoffState(doc, reviewOf(doc));

function reviewed(doc: DieselDocument, id: string, note = ''): DieselDocument {
  const line = reviewOf(doc).lines[0]!;
  const r = prepareReviewEvent({ eventId: id, period: july(doc), line, decision: 'confirm_eligible', reviewerInitials: 'AB', reviewedAt: at, note });
  if (!r.ok) throw new Error(r.message);
  return { ...doc, eligibilityReviewEvents: [...doc.eligibilityReviewEvents, r.event] };
}

function signed(doc: DieselDocument, id: string): { doc: DieselDocument; event: SignoffEvent } {
  const r = prepareSignoff(doc, id, reviewOf(doc), ' lv ', at, ' period checked ');
  if (!r.ok) throw new Error(r.message);
  return { doc: applySignoff(doc, r.event), event: r.event };
}

const withStatus = (doc: DieselDocument, status: string): DieselDocument => ({ ...doc, periods: doc.periods.map((p) => (p.id === july(doc).id ? { ...p, status } : p)) });

describe('period sign-off', () => {
  it('goes stale when a review is replaced, and signing again names the prior sign-off', () => {
    const base = reviewed(company([issue('a')]), 'eligibility-review-1');
    expect(state(base).status).toBe('ready_to_sign_off');
    const first = signed(base, 'eligibility-signoff-1');
    expect(first.event).toMatchObject({ reviewerInitials: 'LV', note: 'period checked', issueMovementIds: ['a'], currentReviewEventIds: ['eligibility-review-1'] });
    expect('priorSignoffEventId' in first.event).toBe(false);
    expect(state(first.doc).status).toBe('signed_off');
    expect(prepareSignoff(first.doc, 'x', reviewOf(first.doc), 'LV', at, '')).toEqual({ ok: false, message: 'The current eligibility review is already signed off.' });
    const replaced = reviewed(first.doc, 'eligibility-review-2', 'Re-checked');
    expect(state(replaced).status).toBe('signed_off_stale');
    const again = signed(replaced, 'eligibility-signoff-2');
    expect(again.event.priorSignoffEventId).toBe('eligibility-signoff-1');
    expect(state(again.doc).status).toBe('signed_off');
  });

  it('keeps an old event without automatic totals current while both are zero', () => {
    const base = reviewed(company([issue('a')]), 'eligibility-review-1');
    const { event } = signed(base, 'eligibility-signoff-1');
    expect(reviewOf(base).automaticallyEligibleMl).toBe(0);
    // An older program wrote the snapshot and fingerprint without the two automatic totals.
    const { automaticallyEligibleMl: _e, automaticallyNonEligibleMl: _n, ...legacySnapshot } = event.snapshot;
    const legacyFingerprint = event.signoffFingerprint.replace(',"automaticallyEligibleMl":0,"automaticallyNonEligibleMl":0', '');
    expect(legacyFingerprint).not.toBe(event.signoffFingerprint);
    const old = { ...event, snapshot: legacySnapshot, signoffFingerprint: legacyFingerprint };
    expect(state({ ...base, eligibilitySignoffEvents: [old] }).status).toBe('signed_off');
    // The same old event over an automatic line is not current.
    const automatic = company([issue('a')]);
    const fresh = signed(automatic, 'eligibility-signoff-1').event;
    const { automaticallyEligibleMl: _a, automaticallyNonEligibleMl: _b, ...stripped } = fresh.snapshot;
    expect(state({ ...automatic, eligibilitySignoffEvents: [{ ...fresh, snapshot: stripped }] }).status).toBe('signed_off_stale');
  });

  it.each([
    ['Draft', 'InReview'],
    ['InReview', 'InReview'],
    ['Exported', 'Exported'],
  ])('signing a %s period leaves it %s', (before, after) => {
    const doc = withStatus(company([issue('a')]), before);
    expect(july(signed(doc, 'eligibility-signoff-1').doc).status).toBe(after);
  });

  it.each([
    [(d: DieselDocument) => withStatus(d, 'Locked'), 'LV', 'This claim period is locked and sign-off is read-only.'],
    [(d: DieselDocument) => d, '  ', 'Reviewer initials are required.'],
    [(_d: DieselDocument) => company([issue('a', { destinationAccountId: 'acc-bk01' })], [{ assetCode: 'BK01' }]), 'LV', 'Sign-off is blocked: 1 issue still need accountant attention.'],
  ])('refuses %#: %s', (make, initials, message) => {
    const doc = make(company([issue('a')]));
    expect(prepareSignoff(doc, 'eligibility-signoff-1', reviewOf(doc), initials, at, '')).toEqual({ ok: false, message });
  });
});
