import { describe, expect, it } from 'vitest';
import { interleaveTips, tipIndexAt } from './tips';

describe('tipIndexAt', () => {
  it('stays quiet, then starts at the chosen tip and walks on, wrapping', () => {
    const cases: Array<[number, number | null]> = [
      [0, null],
      [3999, null],
      [4000, 5],
      [11999, 5],
      [12000, 6],
      [20000, 0],
      [28000, 1],
    ];
    for (const [ms, index] of cases) expect(tipIndexAt(ms, 5, 7), `${ms} ms`).toBe(index);
  });

  it('shows nothing without tips', () => {
    expect(tipIndexAt(60000, 0, 0)).toBeNull();
  });
});

describe('interleaveTips', () => {
  it('puts a light line after every second standard line', () => {
    expect(interleaveTips(['s1', 's2', 's3', 's4', 's5'], ['l1', 'l2', 'l3'])).toEqual([
      's1', 's2', 'l1', 's3', 's4', 'l2', 's5', 'l3',
    ]);
  });
});
