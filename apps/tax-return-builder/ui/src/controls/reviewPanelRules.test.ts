import { describe, expect, it } from 'vitest';
import { buildReviewRegister, type ReviewItem } from '../review';
import { acceptedLine, acceptedToggleText, reviewCountLine, reviewPanelView } from './reviewPanelRules';

const item = (id: string, source: ReviewItem['source'], severity: ReviewItem['severity'] = 'advisory'): ReviewItem => ({
  id,
  source,
  sourceLabel: source,
  tab: 'current',
  message: id,
  howToFix: '',
  severity,
  fingerprint: 'f',
});

const register = buildReviewRegister(
  [item('c1', 'cgt'), item('c2', 'cgt', 'blocking'), item('c3', 'cgt'), item('s1', 's6quat'), item('d1', 'deferred-tax', 'blocking')],
  [
    { id: 'c3', fingerprint: 'f', acceptedAt: '2026-02-28T10:00:00.000Z', acceptedBy: 'T. Preparer', reason: 'checked' },
    { id: 'c2', fingerprint: 'f', acceptedAt: '2026-02-28T10:00:00.000Z' },
  ],
);

describe('the review warnings panel', () => {
  it.each([
    [undefined, '4 open · 2 must be fixed · 1 accepted'],
    ['cgt', '2 open · 1 must be fixed · 1 accepted'],
    [['s6quat'], '1 open'],
    [['s6quat', 'deferred-tax'], '2 open · 1 must be fixed'],
  ])('%j counts %j', (sources, line) => {
    expect(reviewCountLine(reviewPanelView(register, sources))).toBe(line);
  });

  it('a blocking item is never accepted, however its acceptance was stored', () => {
    expect(reviewPanelView(register, 'cgt').open.map((i) => i.id)).toEqual(['c1', 'c2']);
  });

  it('words the accepted list', () => {
    expect([acceptedToggleText(false, 1), acceptedToggleText(true, 2)]).toEqual(['Show 1 accepted item', 'Hide 2 accepted items']);
    const [accepted] = reviewPanelView(register, 'cgt').accepted;
    expect(acceptedLine(accepted!)).toBe('Accepted 2026/02/28 by T. Preparer — checked');
    expect(acceptedLine({ ...accepted!, acceptance: { ...accepted!.acceptance, acceptedBy: undefined, reason: undefined } })).toBe('Accepted 2026/02/28');
  });
});
