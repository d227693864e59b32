import { describe, expect, it } from 'vitest';
import { goOn, isGuarded, navigate, startNavigation, stay, type GuardFacts, type Navigation, type PageView } from './navigation';

const all: GuardFacts = { hosted: true, bothSources: true, mappingCurrent: true, closingReviewFormed: true, hasClosing: true };
const at = (view: PageView): Navigation => ({ ...startNavigation(), view });

describe('moving between the views', () => {
  it('with a movement review pending, Compare raises a leave request; go on switches, stay keeps the view', () => {
    const asked = navigate(at('movements'), 'reconciliation', true);
    expect(asked).toEqual({ nav: { view: 'movements', pending: 'reconciliation', leaveRequest: 1 }, leave: false });
    expect(goOn(asked.nav)).toEqual({ nav: { view: 'reconciliation', pending: null, leaveRequest: 1 }, leave: false });
    expect(stay(asked.nav)).toEqual({ view: 'movements', pending: null, leaveRequest: 1 });
  });

  it('leaving from a guarded screen first returns to Compare, then leaves', () => {
    const asked = navigate(at('procedures'), 'exit', true);
    expect(asked.leave).toBe(false);
    expect(goOn(asked.nav)).toEqual({ nav: { view: 'reconciliation', pending: null, leaveRequest: 1 }, leave: true });
  });

  it('moves at once from Compare or an unguarded screen, and a screen back action goes to Compare', () => {
    expect(navigate(startNavigation(), 'procedures', true)).toEqual({ nav: at('procedures'), leave: false });
    expect(navigate(at('explain'), 'closing', false)).toEqual({ nav: at('closing'), leave: false });
    expect(navigate(startNavigation(), 'exit', false)).toEqual({ nav: startNavigation(), leave: true });
    expect(goOn(at('explain')).nav.view).toBe('reconciliation');
  });

  it.each<[PageView, Partial<GuardFacts>, boolean]>([
    ['procedures', {}, true],
    ['procedures', { hosted: false }, false],
    ['reconciliation', {}, false],
    ['explain', { closingReviewFormed: false }, false],
    ['explain', { mappingCurrent: false }, true],
    ['closing', { mappingCurrent: false }, false],
    ['closing', { closingReviewFormed: false }, false],
    ['closingDetail', { closingReviewFormed: false }, true],
    ['closingDetail', { bothSources: false }, false],
    ['movements', { hasClosing: false }, false],
    ['movements', {}, true],
  ])('%s with %o is guarded: %s', (view, facts, guarded) => {
    expect(isGuarded(view, { ...all, ...facts })).toBe(guarded);
  });
});
