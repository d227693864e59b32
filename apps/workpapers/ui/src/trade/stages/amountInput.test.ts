import { describe, expect, it } from 'vitest';

import { cleanAmount, digitsOnly, groupedTyping, shownAmount } from './amountInput';

describe('trade amount inputs', () => {
  it.each([
    ['1,234.567', '1234.56'],
    ['R 1 000', '1000'],
    ['-12-3', '-123'],
    ['12.3.4', '12.34'],
    ['-', '-'],
    ['', ''],
    ['abc', ''],
    ['1.', '1.'],
    ['--5', '-5'],
    ['5-', '5'],
  ])('keeps %j as %j', (typed, stored) => {
    expect(cleanAmount(typed)).toBe(stored);
  });

  it('shows typing with comma groups and a trailing point', () => {
    expect(groupedTyping('1234567.')).toBe('1,234,567.');
    expect(groupedTyping('-1234.5')).toBe('-1,234.5');
    expect(groupedTyping('-')).toBe('-');
  });

  it.each([
    ['1234.5', 'plain', '1,234.50'],
    ['-1234.5', 'plain', '-1,234.50'],
    ['1234.5', 'rand', 'R1,234.50'],
    ['-1234.5', 'rand', '(R1,234.50)'],
    ['-', 'rand', '-'],
    ['', 'plain', ''],
  ] as const)('shows %j (%s) as %j', (text, style, shown) => {
    expect(shownAmount(text, style)).toBe(shown);
  });

  it('keeps only the digits of a count', () => {
    expect(digitsOnly('36a5')).toBe('365');
  });
});
