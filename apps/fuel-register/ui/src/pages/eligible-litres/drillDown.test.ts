import { createElement } from 'react';
import { stampText } from '../../rules/dates/stamps';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { NOW } from '../../rules/capture/testDocument';
import { periodEligibilityReview } from '../../rules/classification/rules';
import { company, issue, july } from '../../rules/classification/testCompany';
import type { DieselDocument } from '../../document/claimDocument';
import { prepareReviewEvent } from '../../rules/review-items/itemReview';
import { drillDownRows } from './drillDown';
import { EligibleLitresPage } from './EligibleLitresPage';

// An automatic tractor fill, a mixed bakkie fill reviewed at 33.33 %, a fill
// into a machine account whose machine is gone and one into the tank's own account.
function claim(): DieselDocument {
  const base = company([
    issue('a'),
    issue('b', { destinationAccountId: 'acc-bk01', litresMl: 12_345 }),
    issue('c', { destinationAccountId: 'acc-gone', activityId: undefined, activityCode: 'OLD' }),
    issue('d', { destinationAccountId: 'acc-opening', sheetId: undefined, sheetRowId: undefined }),
  ]);
  const doc = { ...base, accounts: [...base.accounts, { id: 'acc-gone', kind: 'asset', label: 'XX01', active: true, entityId: 'asset-gone' }] } as DieselDocument;
  const line = periodEligibilityReview(doc, july(doc)).lines.find((l) => l.movement.id === 'b')!;
  const r = prepareReviewEvent({ eventId: 'eligibility-review-1', period: july(doc), line, decision: 'mixed_apportionment', eligiblePercentage: 33.33, reviewerInitials: 'lv', reviewedAt: NOW.toISOString(), note: 'Half the trips are to town' });
  if (!r.ok) throw new Error(r.message);
  return { ...doc, eligibilityReviewEvents: [r.event] };
}

describe('issue drill-down', () => {
  it('names the machine, the decision behind the figures and the records each line links to', () => {
    const doc = claim();
    const rows = drillDownRows(doc, periodEligibilityReview(doc, july(doc)).lines);
    expect(rows.map((r) => [r.movementId, r.machine, r.activity, r.sheet, r.status, r.humanDecision, r.assetId, r.activityId])).toEqual([
      ['a', 'TR01 Main tractor', 'ORCH', 'BOER-TA1-2026-W28', 'Automatically classified 100%', 'Automatic; available for override', 'asset-tr01', 'act-1'],
      ['b', 'BK01 Farm bakkie', 'ORCH', 'BOER-TA1-2026-W28', 'Current', 'Mixed apportionment', 'asset-bk01', 'act-1'],
      ['c', 'Unknown asset', 'OLD', 'BOER-TA1-2026-W28', 'Needs accountant attention', 'No human decision', null, null],
      ['d', 'No linked asset', 'ORCH', 'n/a', 'Needs accountant attention', 'No human decision', null, 'act-1'],
    ]);
    const b = rows[1]!;
    expect([b.originalMl, b.eligibleMl, b.nonEligibleMl, b.unresolvedMl, b.reviewer]).toEqual([12_345, 4_114, 8_231, 0, `LV · ${stampText(NOW.toISOString())}`]);
    expect(rows[0]!.systemReasons).toBe('All current deterministic checks passed.');
    expect(rows[2]!.systemReasons).not.toBe('All current deterministic checks passed.');
  });

  it('offers the review, asset and activity of each line on the page, disabled where nothing is linked', () => {
    const html = renderToStaticMarkup(createElement(EligibleLitresPage, { doc: claim(), now: () => NOW }));
    const items = html.split('<li aria-label="Issue ').slice(1).map((li) => li.split('</li>')[0]!);
    expect(items.map((li) => [li.slice(0, 1), [...li.matchAll(/<button type="button"( disabled="")?>([^<]+)<\/button>/g)].map((m) => `${m[2]}${m[1] ? ' (disabled)' : ''}`)])).toEqual([
      ['a', ['Review item', 'Asset detail', 'Activity detail']],
      ['b', ['Review item', 'Asset detail', 'Activity detail']],
      ['c', ['Review item', 'Asset detail (disabled)', 'Activity detail (disabled)']],
      ['d', ['Review item', 'Asset detail (disabled)', 'Activity detail']],
    ]);
    expect(items[1]).toContain('<dt>Original issue</dt><dd>12.345 L</dd>');
    expect(items[1]).toContain('<dt>Human decision</dt><dd>Mixed apportionment</dd>');
    expect(html).toContain('<p>Eligibility sign-off: not ready. Exact allocation conservation: Passed.</p>');
  });
});
