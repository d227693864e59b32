import { describe, expect, it } from 'vitest';
import { rowId } from '../comparison/testSources';
import { closingState } from '../closing/closingBasis';
import { pair } from '../closing/testClosing';
import type { SetupPaper } from '../records';
import type { ClosingPaper } from '../sections/records';
import type { BridgeSideView } from '../bridge/bridge';
import { bridgeFigures, classifiedPaper, confirmedBridgePaper, paperAllowsMovements, shownDate, transferredAnswerText } from './bridgeScreen';

function paperWith(change: (closing: ClosingPaper) => ClosingPaper = (c) => c): SetupPaper {
  const { prior, client, mapping, closing } = pair();
  return { priorSource: prior, clientSource: client, mapping, closing: change(closing), priorClosingDate: '2024-02-29' };
}
const keyOf = (paper: SetupPaper) => {
  const { prior, client, mapping } = pair();
  return closingState(prior, client, mapping, paper.closing as ClosingPaper).key;
};

describe('the bridge screen and the closing paper it saves', () => {
  it('confirms only the side without a usable saved review and withdraws the detailed confirmation', () => {
    const paper = paperWith((c) => ({ ...c, clientReview: { ...c.clientReview, confirmed: false }, confirmationKey: 'earlier key' }));
    const figures = bridgeFigures(paper, {});
    expect(figures?.view.audited.saved).not.toBeNull();
    const confirmed = confirmedBridgePaper(paper, (figures as NonNullable<typeof figures>).view, '  B. Reviewer ', '2024-06-01');
    expect(confirmed.priorReview).toEqual((paper.closing as ClosingPaper).priorReview);
    expect([confirmed.clientReview.confirmed, confirmed.clientReview.coverageConfirmed, confirmed.clientReview.actor, confirmed.clientReview.reviewedOn]).toEqual([
      true,
      true,
      'B. Reviewer',
      '2024-06-01',
    ]);
    expect([confirmed.confirmationKey, confirmed.confirmedBy, confirmed.confirmedOn]).toEqual([null, '', '']);
  });

  it('saves a classification into its side only, and refuses a row the side does not have', () => {
    const paper = paperWith();
    const view = (bridgeFigures(paper, {}) as NonNullable<ReturnType<typeof bridgeFigures>>).view;
    const classified = classifiedPaper(paper, view, 'client', rowId('c', 2), 'otherEquity');
    expect(classified.clientReview.accountClasses?.[rowId('c', 2)]).toBe('otherEquity');
    expect(classified.priorReview).toEqual((paper.closing as ClosingPaper).priorReview);
    expect(classified.confirmationKey).toBeNull();
    expect(() => classifiedPaper(paper, view, 'prior', [rowId('c', 2)], 'balanceSheet')).toThrow('CLASSIFICATION_ROW_MISSING');
  });

  it('opens movements only on a confirmed closing state, and never on a paper whose bridge cannot be worked out', () => {
    const confirmed = paperWith();
    confirmed.closing = { ...(confirmed.closing as ClosingPaper), confirmationKey: keyOf(confirmed) };
    expect(paperAllowsMovements(confirmed)).toBe(true);
    expect(paperAllowsMovements(paperWith())).toBe(false);
    expect(paperAllowsMovements({ ...confirmed, mapping: null })).toBe(false);
  });

  it('answers "Already transferred?" from the saved review, else the proposal', () => {
    const side = (basis: string, bridge: boolean, saved = false) =>
      ({ bridge: bridge ? {} : null, saved: saved ? { basis } : null, inference: { review: { basis: saved ? 'uncertain' : basis } } }) as unknown as BridgeSideView;
    const cases: [BridgeSideView, string][] = [
      [side('closed', false), 'Needs your answer'],
      [side('closed', true), 'Yes, already in retained income'],
      [side('partlyClosed', true, true), 'Partly; only the open balances are added'],
      [side('unclosed', true), 'Not yet; the open balances are added'],
      [side('uncertain', true), 'Not yet; the open balances are added'],
    ];
    for (const [view, want] of cases) expect(transferredAnswerText(view)).toBe(want);
    expect([shownDate('2024-02-29'), shownDate('1/3/2024'), shownDate('')]).toEqual(['29/02/2024', '', '']);
  });
});
