import { describe, expect, it } from 'vitest';
import { shownCents, sumCents } from '../money';
import { shownAmount, shownDate, sourceLabel } from './shownValues';

describe('the Smart Import review shows amounts in the money form', () => {
  it.each([
    [10000, 'R 10,000.00'],
    [1234567.891, 'R 1,234,567.89'],
    [-5000, '-R 5,000.00'],
    [0, 'R 0.00'],
    [1.005, 'R 1.01'],
    [2.675, 'R 2.68'],
    [-0.125, '-R 0.13'],
    [0.1 + 0.2, 'R 0.30'],
    [1e21, 'R 1,000,000,000,000,000,000,000.00'],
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
    expect(shownCents(sumCents([0.1, 0.2, 1.005, -0.01]))).toBe('R 1.30');
    expect(shownCents(sumCents(Array.from({ length: 10 }, () => 0.1)))).toBe('R 1.00');
    expect(shownCents(sumCents([12500, -12500]))).toBe('R 0.00');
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
