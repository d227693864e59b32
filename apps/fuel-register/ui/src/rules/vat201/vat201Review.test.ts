import { describe, expect, it } from 'vitest';
import { rateShown } from '../../pages/vat201/Vat201Page';
import { NOW } from '../capture/testDocument';
import { periodEligibilityReview } from '../classification/rules';
import { july } from '../classification/testCompany';
import type { DieselDocument } from '../../document/claimDocument';
import { enterPeriodRate } from '../refunds/rates';
import { prepareReviewEvent } from '../review-items/itemReview';
import { readyClaim, vat201Of } from './testClaim';
import {
  EXPORT_COMPLETE_REVIEW,
  EXPORT_INVALID_REVERSAL,
  EXPORT_NO_PERIOD,
  EXPORT_NO_REVIEW,
  EXPORT_STALE_REVIEW,
  exportBlockers,
  openVat201Confirmation,
  prepareVat201Review,
  saveVat201Review,
  VAT201_CHANGED_BEFORE_SAVE,
  vat201BlockerCard,
  type Vat201Blocker,
  type Vat201Review,
} from './vat201Review';

const at = NOW.toISOString();
const withOverride = (doc: DieselDocument, issueId: string, status: string, reviewerNote: string): DieselDocument => ({
  ...doc,
  auditOverrides: [...doc.auditOverrides, { issueId, status, reviewerNote, updatedAt: at }],
});
const setJuly = (doc: DieselDocument, fields: Record<string, unknown>): DieselDocument => ({
  ...doc,
  periods: doc.periods.map((p) => (p.id === 'p-jul' ? { ...p, ...fields } : p)),
});

function reviewed(doc: DieselDocument): DieselDocument {
  const report = vat201Of(doc);
  const opened = openVat201Confirmation(report);
  if (!opened.ok) throw new Error(opened.message);
  const saved = saveVat201Review(doc, (d) => vat201Of(d), opened.key, 'vat201-review-1', ' lv ', at, ' Invoices and dips checked ');
  if (!saved.ok) throw new Error(saved.message);
  return saved.doc;
}

const gate = (doc: DieselDocument, review: Vat201Review = vat201Of(doc)) =>
  exportBlockers({ doc, selectedPeriod: review.period, periodPurchases: doc.purchases as { id: string }[], vat201Review: review });

const ids = (blockers: readonly Vat201Blocker[]) => blockers.map((b) => b.id);

describe('VAT201 review', () => {
  it('is ready on the full claim, and its save appends one event and stamps the checklist', () => {
    const doc = readyClaim();
    expect(vat201Of(doc).status).toBe('ready_to_review');
    const after = reviewed(doc);
    expect(after.vat201ReviewEvents).toHaveLength(1);
    expect(after.vat201ReviewEvents[0]).toMatchObject({ id: 'vat201-review-1', periodId: 'p-jul', reviewerInitials: 'LV', note: 'Invoices and dips checked', refundRate: 3.5, eligibilitySignoffEventId: 'eligibility-signoff-1' });
    expect('priorVat201ReviewEventId' in (after.vat201ReviewEvents[0] as object)).toBe(false);
    expect(after.checklist.vat201ReviewedAt).toBe(at);
    const report = vat201Of(after);
    expect(report.status).toBe('reviewed_current');
    expect(gate(after, report)).toEqual([]);
    expect(openVat201Confirmation(report)).toEqual({ ok: false, message: 'The VAT201 review is already current for this period.' });
  });

  it('blocks a claim without purchases on the readiness check even when no issue row is raised', () => {
    const doc = readyClaim((d) => ({ ...d, purchases: [] }));
    const report = vat201Of(doc, []);
    expect(report.blockers).toEqual([
      {
        id: 'readiness:purchases-in-period',
        message: 'At least one purchase in the selected period: No diesel purchases fall inside 2026-07-01 to 2026-07-31. A claim needs supported purchase invoices for the period.',
        nonBypassable: false,
      },
    ]);
    expect([report.canReview, report.status]).toEqual([false, 'blocked']);
  });

  it.each([
    ['accepted with a note', 'AcceptedRisk', 'Coupon book shows the fill', [], 1],
    ['accepted without a note', 'AcceptedRisk', '', ['Tank issue a has no covering tank week needs a reviewer reason before the risk can be accepted.'], 0],
    ['resolved while still raised', 'Resolved', 'Fixed', ['Tank issue a has no covering tank week is still produced by the live source records. Correct the source facts, or explicitly accept the remaining risk with a reason.'], 0],
    ['left open', 'Open', '', ['Tank issue a has no covering tank week must be resolved or accepted as a risk with a reason.'], 0],
  ])('a High issue %s', (_name, status, note, messages, risks) => {
    const doc = withOverride(readyClaim((d) => ({ ...d, tankWeeks: [] })), 'tank-issue-week-missing:a', status, note);
    const report = vat201Of(doc);
    expect(report.blockers.map((b) => b.message)).toEqual(messages);
    expect(report.blockers.every((b) => !b.nonBypassable)).toBe(true);
    expect(report.acceptedRisks).toHaveLength(risks);
    if (risks) expect(report.acceptedRisks[0]).toEqual({ issueId: 'tank-issue-week-missing:a', title: 'Tank issue a has no covering tank week', severity: 'High', reviewerNote: 'Coupon book shows the fill' });
  });

  it('keeps a Critical issue a blocker whatever its override', () => {
    const doc = withOverride(readyClaim((d) => ({ ...d, business: { ...d.business, vatNumber: ' ' } })), 'client-vat-missing:biz-1', 'AcceptedRisk', 'Vendor confirmed by phone');
    const report = vat201Of(doc);
    expect(report.blockers).toEqual([{ id: 'audit:client-vat-missing:biz-1', message: 'VAT number missing is a critical control and must be corrected in the source records.', nonBypassable: true }]);
    expect(report.acceptedRisks).toHaveLength(1);
    expect(report.canReview).toBe(false);
  });

  it('goes stale when the rate changes after a review, closing the export gate', () => {
    const after = enterPeriodRate(reviewed(readyClaim()), '2026-07-01', '3.6', () => 'rate-2');
    const report = vat201Of(after);
    expect(report.status).toBe('reviewed_stale');
    expect(report.latestReview?.id).toBe('vat201-review-1');
    expect(gate(after, report)).toEqual([EXPORT_STALE_REVIEW, EXPORT_COMPLETE_REVIEW]);
    const opened = openVat201Confirmation(report);
    if (!opened.ok) throw new Error(opened.message);
    const again = saveVat201Review(after, (d) => vat201Of(d), opened.key, 'vat201-review-2', 'LV', at, 'New rate checked');
    expect(again.ok && again.event.priorVat201ReviewEventId).toBe('vat201-review-1');
  });

  it('stays current when the period is locked after the review, the export gate open', () => {
    const locked = setJuly(reviewed(readyClaim()), { status: 'Locked', lockMetadata: { lockedAt: at, lockedBy: 'LV' } });
    const report = vat201Of(locked);
    expect(ids(report.blockers)).toEqual(['period-locked']);
    expect(report.status).toBe('reviewed_current');
    expect(gate(locked, report)).toEqual([]);
    expect(prepareVat201Review('vat201-review-2', report, 'LV', at, 'x')).toEqual({ ok: false, message: 'This claim period is locked and VAT201 review is read-only.' });
  });

  it('accepts a review saved before the automatic totals existed while they are zero and manual equals classified', () => {
    // One human-confirmed line: both automatic totals are 0.
    const human = readyClaim((d) => {
      const line = periodEligibilityReview(d, july(d)).lines[0]!;
      const r = prepareReviewEvent({ eventId: 'eligibility-review-1', period: july(d), line, decision: 'confirm_eligible', reviewerInitials: 'AB', reviewedAt: at, note: '' });
      if (!r.ok) throw new Error(r.message);
      return { ...d, eligibilityReviewEvents: [r.event] };
    });
    const doc = reviewed(human);
    const event = doc.vat201ReviewEvents[0] as Record<string, unknown> & { vat201Fingerprint: string; claimSummarySnapshot: Record<string, unknown>; readinessSnapshot: { checks: { id: string; passed: boolean; detail: string }[] } };
    const modernPending = 'Every issue litre has a current automatic or final human allocation.';
    const modernConservation = 'Classified eligible, classified non-eligible, and unresolved portions reconcile exactly to issued millilitres.';
    const legacyPending = 'Every issue litre has a current final item review.';
    const legacyConservation = 'Reviewed eligible, reviewed non-eligible, and unresolved portions reconcile exactly to issued millilitres.';
    // What an older program stored: no automatic or manual members, the older passed details.
    const fingerprint = event.vat201Fingerprint
      .replace('"automaticallyEligibleMl":0,"automaticallyNonEligibleMl":0,', '')
      .replace(/"(automatically|manuallyReviewed)(Non)?EligibleIssueLitres":[0-9.]+,/g, '')
      .replace(modernPending, legacyPending)
      .replace(modernConservation, legacyConservation);
    expect(fingerprint).not.toBe(event.vat201Fingerprint);
    const { automaticallyEligibleIssueLitres: _a, automaticallyNonEligibleIssueLitres: _b, manuallyReviewedEligibleIssueLitres: _c, manuallyReviewedNonEligibleIssueLitres: _d, ...snapshot } = event.claimSummarySnapshot;
    const checks = event.readinessSnapshot.checks.map((c) =>
      c.id === 'pending-review' ? { ...c, detail: legacyPending } : c.id === 'eligibility-conservation' ? { ...c, detail: legacyConservation } : c,
    );
    const legacy = { ...event, vat201Fingerprint: fingerprint, claimSummarySnapshot: snapshot, readinessSnapshot: { ...event.readinessSnapshot, checks } };
    expect(vat201Of({ ...doc, vat201ReviewEvents: [legacy] }).status).toBe('reviewed_current');
    // The older fingerprint with the modern snapshot is not a match.
    expect(vat201Of({ ...doc, vat201ReviewEvents: [{ ...event, vat201Fingerprint: fingerprint }] }).status).toBe('reviewed_stale');
  });

  it('lists blockers in their order and leads the card by priority', () => {
    const claim = readyClaim((d) => ({ ...d, business: { ...d.business, dieselRefundRegistered: false }, rateRules: [], refundRatePerLitre: 0 }));
    const staleSignoff = claim.eligibilitySignoffEvents.map((e) => ({ ...(e as object), signoffFingerprint: 'diesel-eligibility-signoff-v1:{}' }));
    const doc = setJuly({ ...claim, eligibilitySignoffEvents: staleSignoff }, { status: 'Locked' });
    const report = vat201Of(doc);
    expect(ids(report.blockers)).toEqual(['period-locked', 'eligibility-signoff', 'refund-rate', 'audit:client-not-registered:biz-1']);
    expect(report.blockers[1]!.message).toBe('The period eligibility sign-off is stale and must be completed again.');
    const card = vat201BlockerCard(report);
    expect(card).toEqual({
      blocker: report.blockers[1],
      title: "VAT201 review is blocked: sign off the selected period's eligibility review first.",
      action: 'Go to eligibility review',
      others: [report.blockers[0]!.message, report.blockers[2]!.message, report.blockers[3]!.message],
    });
  });

  it.each([
    [['period-locked', 'refund-rate'], 'refund-rate', 'Enter refund rate'],
    [['audit:x', 'period-locked'], 'period-locked', 'Review locked period'],
    [['readiness:open-exceptions', 'audit:x'], 'readiness:open-exceptions', 'Review reconciliation'],
    [['audit:x'], 'audit:x', 'Review audit controls'],
    [['stale-eligibility', 'selected-period-changed'], 'selected-period-changed', 'Manage claim periods'],
    [['unresolved-eligibility'], 'unresolved-eligibility', 'Go to eligibility review'],
  ])('card over %j leads with %s', (blockerIds, lead, action) => {
    const blockers = blockerIds.map((id) => ({ id, message: `${id} message`, nonBypassable: true }));
    expect(vat201BlockerCard({ blockers, status: 'blocked' })).toMatchObject({ blocker: { id: lead }, action });
  });

  it('refuses a save when the facts changed between preview and save, changing nothing', () => {
    const doc = readyClaim();
    const opened = openVat201Confirmation(vat201Of(doc));
    if (!opened.ok) throw new Error(opened.message);
    const changed = enterPeriodRate(doc, '2026-07-01', '3.6', () => 'rate-2');
    expect(saveVat201Review(changed, (d) => vat201Of(d), opened.key, 'vat201-review-1', 'LV', at, 'Checked')).toEqual({ ok: false, message: VAT201_CHANGED_BEFORE_SAVE });
  });

  it.each([
    ['vat201-review-1', ' ', 'Checked', 'Reviewer initials are required.'],
    ['vat201-review-1', 'LV', '  ', 'Add a VAT201 review note describing the support checked.'],
    [' ', 'LV', 'Checked', 'A VAT201 review event ID is required.'],
  ])('prepare refuses %j %j %j', (id, initials, note, message) => {
    expect(prepareVat201Review(id, vat201Of(readyClaim()), initials, at, note)).toEqual({ ok: false, message });
  });
});

describe('final export gate', () => {
  const stub = (fields: Partial<Vat201Review>): Vat201Review => ({ currentReview: null, latestReview: null, anyStoredReview: false, blockers: [], ...fields }) as Vat201Review;

  it('asks for a period first', () => {
    const doc = readyClaim();
    expect(exportBlockers({ doc, selectedPeriod: undefined, periodPurchases: [], vat201Review: stub({}) })).toEqual([EXPORT_NO_PERIOD]);
  });

  it('refuses an invalid purchase reversal even with a current review', () => {
    const doc = reviewed(readyClaim());
    const broken = { ...doc, movements: [...doc.movements, { id: 'mv-route', type: 'purchase', status: 'voided', date: '2026-07-02', litresMl: 500_000, purchaseId: 'pur-1', sourceAccountId: 'acc-supplier', destinationAccountId: 'acc-tank1', voidedByMovementId: 'mv-gone' }] };
    expect(gate(broken, vat201Of(doc))).toEqual([EXPORT_INVALID_REVERSAL]);
  });

  it.each([
    [true, EXPORT_STALE_REVIEW],
    [false, EXPORT_NO_REVIEW],
  ])('with a stored review %s: the review text, every blocker once, the closing sentence', (stored, first) => {
    const blockers = [
      { id: 'a', message: 'First.', nonBypassable: true },
      { id: 'b', message: 'First.', nonBypassable: false },
      { id: 'c', message: EXPORT_COMPLETE_REVIEW, nonBypassable: false },
      { id: 'd', message: 'Second.', nonBypassable: false },
    ];
    const review = stub({ anyStoredReview: stored, blockers });
    expect(exportBlockers({ doc: readyClaim(), selectedPeriod: july(readyClaim()), periodPurchases: [], vat201Review: review })).toEqual([first, 'First.', EXPORT_COMPLETE_REVIEW, 'Second.']);
  });
});

describe('rate at period start', () => {
  it.each([
    [3.5, 'R 3.50 / L'],
    [3.9325, 'R 3.9325 / L'],
    [1.00005, 'R 1.0001 / L'],
    [4.01255, 'R 4.0126 / L'],
    [3.93255, 'R 3.9326 / L'],
    [2.00045, 'R 2.0005 / L'],
    [5, 'R 5.00 / L'],
  ])('%s reads %s', (rate, text) => {
    expect(rateShown(rate)).toBe(text);
  });
});
