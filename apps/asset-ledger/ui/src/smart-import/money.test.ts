import { describe, expect, it } from 'vitest';
import { decimalText } from '@ledvik/ui-shared/decimal';
import { centsOf, randText, sumCents, withinCents } from './money';

describe('review amounts', () => {
  it.each<[number, string]>([
    [1.005, '1.01'],
    [-0.025, '-0.03'],
    [1234.5, '1234.50'],
    [1e-7, '0.00'],
    [-5e-3, '-0.01'],
    [1.5e21, '1500000000000000000000.00'],
  ])('%s rounds half away from zero to %s', (n, text) => {
    expect(decimalText(centsOf(n)!)).toBe(text);
  });

  it('rounds each amount before adding and leaves out absent ones', () => {
    expect(randText(sumCents([0.005, 0.005, undefined, Number.NaN]))).toBe('R0.02');
    expect(randText(sumCents([-12_500]))).toBe('-R12 500.00');
  });

  it('compares within a number of cents', () => {
    expect([withinCents(sumCents([10.01]), sumCents([10]), 1), withinCents(sumCents([10.02]), sumCents([10]), 1)]).toEqual([true, false]);
  });
});
