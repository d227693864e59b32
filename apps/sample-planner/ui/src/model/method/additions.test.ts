import { describe, expect, it } from 'vitest';
import { builtUnitIds, manualAddition, stratumFromForm } from './additions';

const form = (over: object = {}) => ({ stratumId: ' s1 ', name: ' Large ', minimumInclusive: '', maximumExclusive: '', requestedSize: '5', ...over });

describe('adding a stratum', () => {
  it('stores typed bounds as their plain amounts', () => {
    expect(stratumFromForm(form({ minimumInclusive: 'R 12 500,75', maximumExclusive: '(500)', requestedSize: '5.0' }))).toEqual({
      stratumId: 's1',
      name: 'Large',
      membership: { membership: 'amount_band', minimumInclusive: '12500.75', maximumExclusive: '-500' },
      requestedSize: 5,
    });
  });

  it('sends blank bounds as none and unreadable ones as typed', () => {
    expect(stratumFromForm(form({ maximumExclusive: ' lots ' })).membership).toEqual({
      membership: 'amount_band',
      minimumInclusive: null,
      maximumExclusive: 'lots',
    });
  });

  it.each([
    [{ stratumId: ' ' }, 'Stratum ID and name are required.'],
    [{ name: '' }, 'Stratum ID and name are required.'],
    [{ requestedSize: '0' }, 'Requested representative residual stratum count must be a whole number of at least 1.'],
    [{ requestedSize: '' }, 'Requested representative residual stratum count must be a whole number of at least 1.'],
  ])('refuses %j', (over, message) => {
    expect(() => stratumFromForm(form(over))).toThrow(message);
  });
});

describe('adding a manual item', () => {
  const preview = {
    debit: { population: { units: [{ unitId: 'd1' }, { unitId: 'd2' }] }, preview: {} },
    credit: { population: { units: [{ unitId: 'c1' }] }, preview: {} },
  };
  const now = new Date('2025-03-01T10:00:00.123Z');

  it('knows the unit ids of both built sides, and none before a build', () => {
    expect([...builtUnitIds(preview)!]).toEqual(['d1', 'd2', 'c1']);
    expect(builtUnitIds({ debit: null, credit: { population: { units: [] } } })).toEqual(new Set());
    expect(builtUnitIds({ debit: null, credit: null, skippedSides: [] })).toBeNull();
    expect(builtUnitIds(null)).toBeNull();
  });

  it.each([
    [{ unitId: ' ', reason: 'Large' }, new Set(['d1']), 'Manual unit ID and reason are required.'],
    [{ unitId: 'd1', reason: '' }, new Set(['d1']), 'Manual unit ID and reason are required.'],
    [{ unitId: 'd1', reason: 'Large' }, null, 'Build the debit and credit populations first, then add a stable unit ID from that list.'],
    [{ unitId: 'x9', reason: 'Large' }, new Set(['d1']), 'That unit ID is not in this population. Add only a stable unit ID from the built sample list.'],
  ])('refuses %j', (typed, ids, error) => {
    expect(manualAddition(typed, ids, 'AB', now)).toEqual({ error });
  });

  it('adds a unit of the built sides with the preparer and the time, as often as asked', () => {
    const ids = builtUnitIds(preview);
    const made = manualAddition({ unitId: ' c1 ', reason: ' Director loan ' }, ids, 'AB', now);
    expect(made).toEqual({ addition: { unitId: 'c1', actor: 'AB', reason: 'Director loan', addedAt: '2025-03-01T10:00:00.123Z' } });
    expect(manualAddition({ unitId: 'c1', reason: 'Again' }, ids, 'AB', now)).toHaveProperty('addition');
  });
});
