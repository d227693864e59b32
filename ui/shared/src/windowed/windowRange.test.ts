import { describe, expect, it } from 'vitest';
import { itemTops, windowRange } from './windowRange';

describe('windowRange', () => {
  const heights = [100, 50, 200, 100, 100];
  const tops = itemTops(heights.length, (i) => heights[i]!);

  it('puts each item below the ones before it', () => {
    expect([...tops]).toEqual([0, 100, 150, 350, 450, 550]);
  });

  it.each([
    ['the top, no margin', 0, 120, 0, { start: 0, end: 2 }],
    ['inside the third item', 200, 100, 0, { start: 2, end: 3 }],
    ['an edge shared by two items', 150, 200, 0, { start: 2, end: 4 }],
    ['widened by the margin', 200, 100, 60, { start: 1, end: 4 }],
    ['past the end', 2000, 100, 0, { start: 4, end: 5 }],
  ])('%s', (_name, top, height, margin, range) => {
    expect(windowRange(tops, top, height, margin)).toEqual(range);
  });

  it('an empty list draws nothing', () => {
    expect(windowRange(itemTops(0, () => 10), 0, 100, 50)).toEqual({ start: 0, end: 0 });
  });
});
