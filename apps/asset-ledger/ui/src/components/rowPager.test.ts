import { describe, expect, it } from 'vitest';
import { pagerLine, rowPage } from './rowPager';

const rows = (n: number) => Array.from({ length: n }, (_, i) => i);

describe('the row pager', () => {
  const cases: Array<[number, number, number, number, number, string | null]> = [
    [250, 0, 0, 1, 100, 'Showing 1–100 of 250 assets'],
    [250, 2, 2, 201, 250, 'Showing 201–250 of 250 assets'],
    [250, 9, 2, 201, 250, 'Showing 201–250 of 250 assets'],
    [150, 5, 1, 101, 150, 'Showing 101–150 of 150 assets'],
    [100, 1, 0, 1, 100, null],
    [0, 0, 0, 0, 0, null],
  ];
  it.each(cases)('%i rows, page %i wanted: page %i shows %i–%i', (count, wanted, page, first, last, line) => {
    const shown = rowPage(rows(count), wanted);
    expect([shown.page, shown.first, shown.last, shown.visible.length]).toEqual([page, first, last, count === 0 ? 0 : last - first + 1]);
    expect(shown.visible[0]).toBe(count === 0 ? undefined : first - 1);
    expect(pagerLine(shown, 'assets')).toBe(line);
  });
  it('groups large numbers', () => {
    expect(pagerLine(rowPage(rows(20000), 199), 'assets')).toMatch(/^Showing 19\s901–20\s000 of 20\s000 assets$/);
  });
});
