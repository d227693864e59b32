import { describe, expect, it } from 'vitest';
import { shownCents, sumCents } from '../money';
import { shownAmount, shownDate, sourceLabel } from './shownValues';

describe("the Smart Import review shows amounts in the program's money form, rounded exactly first", () => {
  it.each([
    [10000, 'R10 000.00'],
    [1234567.891, 'R1 234 567.89'],
    [-5000, '-R5 000.00'],
    [0, 'R0.00'],
    [1.005, 'R1.01'],
    [2.675, 'R2.68'],
    [-0.125, '-R0.13'],
    [0.1 + 0.2, 'R0.30'],
    [1e21, 'R1 000 000 000 000 000 000 000.00'],
  ] as const)('%s as %s', (amount, shown) => {
    expect(shownAmount(amount)).toBe(shown);
  });

  it.each([
    [undefined, undefined, '-'],
    [undefined, '—', '—'],
    [Number.NaN, undefined, '-'],
  ] as const)('no amount (%s) as its mark', (amount, mark, shown) => {
    expect(shownAmount(amount, mark)).toBe(shown);
  });

  it('adds amounts exactly before showing the total', () => {
    expect(shownCents(sumCents([0.1, 0.2, 1.005, -0.01]))).toBe('R1.30');
    expect(shownCents(sumCents(Array.from({ length: 10 }, () => 0.1)))).toBe('R1.00');
    expect(shownCents(sumCents([12500, -12500]))).toBe('R0.00');
  });
});

describe('the Smart Import review shows dates as the date fields take them', () => {
  it.each([
    ['2015-01-10', '10/01/2015'],
    ['2024-02-29', '29/02/2024'],
    [undefined, '-'],
    ['', '-'],
  ] as const)('%s as %s', (date, shown) => {
    expect(shownDate(date)).toBe(shown);
  });
});

describe('where a row\'s class came from, in plain words', () => {
  it.each([
    ['class_column', 'Class column'],
    ['section_heading', 'Section heading'],
    ['sheet_name', 'Sheet name'],
    ['description_fallback', 'Description keywords'],
    ['user_override', 'Your choice'],
    ['unknown', 'Not found'],
    [undefined, 'Not found'],
    ['some_new_source', 'Some new source'],
  ] as const)('%s as "%s"', (source, label) => {
    expect(sourceLabel(source)).toBe(label);
  });
});
