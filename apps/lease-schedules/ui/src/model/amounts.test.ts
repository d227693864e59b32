import { describe, expect, it } from 'vitest';
import { committedMoney, committedPercent, formatMoney, parseAmountText } from './amounts';

describe('money field', () => {
  it.each([
    ['1 250,50', '5', '1250.5'],
    ['(100)', '5', '0'],
    ['abc', '42.1', '42.1'],
    ['', '42.1', '0'],
    ['   ', '42.1', '0'],
    ['1e13', '7', '7'],
    ['10000000000000', '7', '999999999999.99'],
    ['0.125', '7', '0.13'],
    ['R 1,234.565', '7', '1234.57'],
    ['-12', '7', '0'],
  ])('leaving with %j over %j holds %j', (typed, previous, held) => {
    expect(committedMoney(typed, previous)).toBe(held);
  });

  it('reads with the kit reader', () => {
    expect(parseAmountText('1 250,50')).toEqual({ kind: 'amount', text: '1250.50' });
  });
});

describe('percent field', () => {
  it.each([
    ['-1', 5, 100, 5, 'Enter a rate of 0% or more. The previous value has not changed.'],
    ['101', 5, 100, 5, 'Enter a rate of 100% or less. The previous value has not changed.'],
    ['100', 5, 99.99, 5, 'Enter a rate of 99.99% or less. The previous value has not changed.'],
    ['12.125', 5, 100, 12.13, null],
    ['', 5, 100, 0, null],
    ['x', 5, 100, 5, null],
  ])('leaving with %j over %d (max %d) holds %d with %j', (typed, previous, max, value, message) => {
    expect(committedPercent(typed, previous, max)).toEqual({ value, message });
  });
});

describe('formatMoney', () => {
  it.each([
    [undefined, 'ZAR', '—'],
    [null, 'ZAR', '—'],
    [Number.NaN, 'ZAR', '—'],
    ['abc', 'ZAR', '—'],
    ['-1234.5', 'ZAR', '-R 1,234.50'],
    [-1234.5, 'ZAR', '-R 1,234.50'],
    [5, 'USD', 'USD 5.00'],
    [5, '', '5.00'],
    ['-0.001', 'ZAR', 'R 0.00'],
    [1e21, 'ZAR', ''],
    ['1250000', 'ZAR', 'R 1,250,000.00'],
  ])('%j in %j is %j', (amount, currency, text) => {
    expect(formatMoney(amount as number | string | null | undefined, currency)).toBe(text);
  });
});
