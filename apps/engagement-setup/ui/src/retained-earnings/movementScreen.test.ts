import { describe, expect, it } from 'vitest';
import type { MovementPaper } from '../sections/records';
import type { MovementGroup } from '../movements/candidates';
import { groupRows, movementDirty, nonzeroOpen, startingReview } from './movementScreen';

const group = (id: string, difference: string, descriptions: string[] = []): MovementGroup => ({
  id,
  priorRowIds: [],
  clientRowIds: [],
  priorDerived: '0',
  clientDerived: difference,
  difference,
  rawDifference: difference,
  category: 'other',
  family: null,
  descriptions,
});

describe('the movement review screen', () => {
  it('orders the groups nonzero first then by id, searches ids and descriptions in lower case, and shows at most 200', () => {
    const groups = [group('g-3', '0', ['Bank']), group('g-10', '5', ['Loan']), group('g-2', '-5', ['Trade BANK'])];
    expect(groupRows(groups, '').rows.map((g) => g.id)).toEqual(['g-10', 'g-2', 'g-3']);
    expect(groupRows(groups, 'bank').rows.map((g) => g.id)).toEqual(['g-2', 'g-3']);
    const many = Array.from({ length: 250 }, (_, i) => group(`g-${i}`, '1'));
    expect([groupRows(many, '').rows.length, groupRows(many, '').matched]).toEqual([200, 250]);
    expect(nonzeroOpen(groups)).toBe(2);
  });

  it('starts from the saved review, else a new one, and is dirty only once it differs', () => {
    const saved: MovementPaper = { methodVersion: 'opening-balance-movements-v1', revision: 2, binding: 'b', decisions: [], events: [] };
    expect(startingReview(saved, 'other')).toBe(saved);
    const fresh = startingReview(null, '');
    expect([fresh.binding, fresh.revision, movementDirty(fresh, null)]).toEqual(['unavailable', 0, false]);
    expect(movementDirty({ ...fresh, revision: 1 }, null)).toBe(true);
    const reordered = Object.fromEntries(Object.entries(saved).reverse()) as unknown as MovementPaper;
    expect([movementDirty(reordered, saved), movementDirty({ ...saved, binding: 'c' }, saved)]).toEqual([false, true]);
  });
});
