import { afterEach, describe, expect, it } from 'vitest';
import { captureRow, NOW, sheetOf, withSheets } from '../capture/testDocument';
import { company, issue, july, reportOf } from './testCompany';
import type { DieselDocument } from '../../document/claimDocument';
import type { LitreMovement } from '../ledger/ledger';
import {
  buildReviewContext,
  canonicalJson,
  checkMeterEvidence,
  checkPurchaseTrail,
  eligibilityTotals,
  issueEligibilityLookup,
  MIXED_USE_NOTICE,
  periodEligibilityReview,
  periodIssues,
  type ReviewEvent,
} from './rules';

describe('automatic classification', () => {
  it('a complete issue of an eligible machine is fully eligible and automatic', () => {
    const doc = company([issue('a')]);
    expect(reportOf(doc).lines).toEqual([{ movementId: 'a', litresMl: 50_000, bucket: 'fully_eligible', failedTests: [], blockingFacts: [] }]);
    const review = periodEligibilityReview(doc, july(doc));
    expect(review.lines.map((l) => [l.status, l.allocationSource, l.eligibleMl, l.unresolvedMl])).toEqual([['automatic_eligible', 'automatic', 50_000, 0]]);
    expect([review.classifiedEligibleMl, review.conservationOk, review.signoffBlockers]).toEqual([50_000, true, []]);
  });

  it('a mixed machine is "mixed", unreviewed, and all its litres unresolved', () => {
    const doc = company([issue('a', { destinationAccountId: 'acc-bk01' })], [{ assetCode: 'BK01' }]);
    expect(reportOf(doc).lines[0]).toMatchObject({ bucket: 'mixed', failedTests: [MIXED_USE_NOTICE], blockingFacts: [] });
    const review = periodEligibilityReview(doc, july(doc));
    expect(review.lines.map((l) => [l.status, l.unresolvedMl])).toEqual([['unreviewed', 50_000]]);
    expect(review.signoffBlockers).toEqual(['Sign-off is blocked: 1 issue still need accountant attention.']);
  });

  it('a non-eligible machine on an unsigned sheet gives both reasons and waits for review', () => {
    const base = company([issue('a')]);
    const doc = {
      ...base,
      assets: base.assets.map((a) => (a.code === 'TR01' ? { ...a, defaultUsage: 'non_eligible' } : a)),
      sheets: base.sheets.map((s) => ({ ...s, closeBlock: { ...(s.closeBlock as object), foremanSignaturePresent: false } })),
    };
    expect(reportOf(doc).lines[0]).toMatchObject({
      bucket: 'non_eligible',
      failedTests: ['Asset default usage is non-eligible', 'Sheet not signed/imported'],
      blockingFacts: ['Sheet not signed/imported'],
    });
    expect(periodEligibilityReview(doc, july(doc)).lines[0]!.status).toBe('unreviewed');
  });

  it('an unknown machine is pending even with a non-qualifying activity', () => {
    const doc = company([issue('a', { destinationAccountId: 'acc-loss', activityId: 'act-2', activityCode: 'ROAD' })]);
    expect(reportOf(doc).lines[0]).toMatchObject({
      bucket: 'pending_review',
      failedTests: ['Activity is not eligible under the rules', 'Asset unknown'],
    });
  });

  it('an empty period has zero totals, conserves, and cannot be signed off', () => {
    const doc = company([]);
    const review = periodEligibilityReview(doc, july(doc));
    expect([review.allocatedIssueMl, review.unresolvedMl, review.conservationOk, review.canSignOff, review.signoffBlockers]).toEqual([
      0,
      0,
      true,
      false,
      ['There are no issue rows in this period to sign off.'],
    ]);
    expect(periodIssues(doc, '2026-07-31', '2026-07-01')).toEqual([]);
  });
});

describe('meter evidence', () => {
  it('two same-day fills on two sheets are ambiguous only when the later one captured a meter', () => {
    const make = (meter: number | null) => {
      const doc = company([issue('a'), issue('b', { sheetId: 'sh-2', sheetRowId: 'row-sh-2-b' })], [{ meterReading: 100 }]);
      const second = sheetOf('sh-2', '2026-W28', 'Posted', true);
      return withSheets(doc, [second], [captureRow('sh-2', 1, { id: 'row-sh-2-b', meterReading: meter })]);
    };
    const withMeter = make(120);
    expect(checkMeterEvidence(withMeter, withMeter.movements.find((m) => m.id === 'b') as unknown as LitreMovement).presentAndNonDecreasing).toBe(false);
    const without = make(null);
    expect(checkMeterEvidence(without, without.movements.find((m) => m.id === 'b') as unknown as LitreMovement).presentAndNonDecreasing).toBe(true);
  });

  it.each([
    [99, false],
    [100, true],
    [101, true],
  ])('a later meter of %d against a prior 100 passes: %s', (meter, passes) => {
    const doc = company([issue('a'), issue('b', { date: '2026-07-08' })], [{ meterReading: 100 }, { meterReading: meter }]);
    const later = doc.movements.find((m) => m.id === 'b') as unknown as LitreMovement;
    expect(checkMeterEvidence(doc, later)).toMatchObject({ priorMovementId: 'a', priorMeterReading: 100, meterReading: meter, presentAndNonDecreasing: passes });
    expect(reportOf(doc).lines[1]!.bucket).toBe(passes ? 'fully_eligible' : 'pending_review');
  });
});

describe('purchase trail', () => {
  it('a purchase with two direct-asset destinations and only one posted fill fails', () => {
    const purchase = {
      id: 'pur-1',
      date: '2026-07-07',
      supplier: 'Garage',
      invoiceNumber: 'INV-1',
      litresMl: 80_000,
      destinationKind: 'split',
      destinations: [
        { kind: 'direct_asset', entityId: 'asset-tr01', accountId: 'acc-tr01', litresMl: 50_000 },
        { kind: 'direct_asset', entityId: 'asset-bk01', accountId: 'acc-bk01', litresMl: 30_000 },
      ],
      sourceDocumentReference: '',
    };
    const fill = issue('g', { type: 'garage_fill', sourceAccountId: 'acc-supplier', purchaseId: 'pur-1', sheetId: undefined, sheetRowId: undefined, activityId: undefined, activityCode: undefined });
    const doc = company([fill], [], { purchases: [purchase] });
    expect(checkPurchaseTrail(doc, fill)?.trailComplete).toBe(false);
    expect(reportOf(doc).lines[0]!.failedTests).toContain('Purchase trail incomplete');
    const both = { ...doc, movements: [...doc.movements, { ...fill, id: 'g2', destinationAccountId: 'acc-bk01', litresMl: 30_000 }] };
    expect(checkPurchaseTrail(both, fill)?.trailComplete).toBe(true);
  });
});

describe('reviews and their fingerprints', () => {
  const confirmed = (doc: DieselDocument, movementId: string): ReviewEvent => {
    const report = reportOf(doc);
    const line = report.lines.find((l) => l.movementId === movementId)!;
    const context = buildReviewContext(doc, july(doc), doc.movements.find((m) => m.id === movementId) as unknown as LitreMovement, line);
    return {
      id: 'ev-1',
      periodId: 'p-jul',
      movementId,
      decision: 'mixed_apportionment',
      reviewerInitials: 'AB',
      reviewedAt: NOW.toISOString(),
      note: 'Half farm use',
      systemBucket: line.bucket,
      systemReasons: line.failedTests,
      systemBlockingFacts: [],
      reviewInputFingerprint: context.reviewInputFingerprint,
      source: 'individual',
      eligibleMl: 25_000,
      nonEligibleMl: 25_000,
      unresolvedMl: 0,
      movementLitresMl: 50_000,
      eligiblePercentage: 50,
    };
  };

  it('a review turns stale when the activity treatment changes', () => {
    const plain = company([issue('a', { destinationAccountId: 'acc-bk01' })], [{ assetCode: 'BK01' }]);
    const doc = { ...plain, eligibilityReviewEvents: [confirmed(plain, 'a')] };
    const current = periodEligibilityReview(doc, july(doc));
    expect([current.lines[0]!.status, current.reviewedMixedEligibleMl, current.canSignOff]).toEqual(['current_final', 25_000, true]);
    const changed = { ...doc, activities: doc.activities.map((a) => (a.id === 'act-1' ? { ...a, defaultEligibility: 'review' } : a)) };
    const stale = periodEligibilityReview(changed, july(changed));
    expect([stale.lines[0]!.status, stale.staleReviewMl, stale.unresolvedMl]).toEqual(['stale', 50_000, 50_000]);
    expect(stale.signoffBlockers).toContain('Stale item reviews must be reviewed again.');
  });

  it('an issue-linked exception blocks while open, and its status changes the fingerprint', () => {
    const exception = (status: string) => [{ id: 'ex-1', kind: 'missing_evidence', status, relatedMovementId: 'a' }];
    const open = company([issue('a')], [], { exceptions: exception('Open') });
    const resolved = company([issue('a')], [], { exceptions: exception('Resolved') });
    expect(reportOf(open).lines[0]!.failedTests).toEqual(['Open exception attached']);
    expect(reportOf(resolved).lines[0]!.bucket).toBe('fully_eligible');
    const fingerprint = (doc: DieselDocument) => periodEligibilityReview(doc, july(doc)).lines[0]!.context.reviewInputFingerprint;
    const explained = company([issue('a')], [], { exceptions: exception('Explained') });
    expect(fingerprint(resolved)).not.toBe(fingerprint(explained));
    expect(fingerprint(resolved)).toBe(fingerprint(company([issue('a')], [], { exceptions: exception('Resolved') })));
  });

  it('the lookup and totals the machine and activity pages read', () => {
    const doc = company([issue('a'), issue('b', { destinationAccountId: 'acc-bk01', date: '2026-07-08' })], [{}, { assetCode: 'BK01' }]);
    const lookup = issueEligibilityLookup(doc, july(doc));
    expect(lookup('a')).toMatchObject({ systemBucket: 'fully_eligible', reviewStatus: 'automatic_eligible', eligibleMl: 50_000 });
    expect(lookup('elsewhere')).toMatchObject({ systemBucket: 'outside_period', reviewStatus: 'outside_selected_period' });
    expect(eligibilityTotals(['a', 'b'].map((id) => ({ litresMl: 50_000, eligibility: lookup(id) })))).toMatchObject({
      provisionalSystemEligibleMl: 50_000,
      automaticEligibleMl: 50_000,
      unreviewedMl: 50_000,
      unresolvedMl: 50_000,
    });
  });
});

describe('canonical JSON', () => {
  const original = String.prototype.localeCompare;
  afterEach(() => {
    String.prototype.localeCompare = original;
  });

  it('drops absent members, writes NaN and infinities as null, and keeps arrays in order', () => {
    expect(canonicalJson({ b: undefined, a: [3, NaN, undefined, Infinity], c: null, d: () => 1 })).toBe('{"a":[3,null,null,null],"c":null,"d":null}');
  });

  it('orders keys by one fixed collator, whatever the page compares texts with', () => {
    const value = { b: 1, B: 2, a: { z: 1, é: 2, e: 3 }, '10': 4, '9': 5 };
    const expected = '{"10":4,"9":5,"a":{"e":3,"é":2,"z":1},"b":1,"B":2}';
    expect(canonicalJson(value)).toBe(expected);
    String.prototype.localeCompare = function (this: string, other: string) {
      return -original.call(this, other, 'sv');
    };
    expect(canonicalJson(value)).toBe(expected);
  });
});
