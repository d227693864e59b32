import { describe, expect, it } from 'vitest';

import { heldAsTyped, storedTypedAmount as storedAmount } from '../../paper/amounts';
import { groupedTyping, shownAmount } from './amountInput';

describe('trade amount inputs', () => {
  it.each([
    ['1 234,56', '1234.56'],
    ['(5 000.00)', '-5000.00'],
    ['-0,5', '-0.5'],
    ['120 500,00', '120500.00'],
    ['R 1,000', '1000'],
    ['1,234.5', '1234.5'],
    ['', ''],
    ['  ', ''],
  ])('stores %j as the amount %j', (typed, stored) => {
    expect(storedAmount(typed)).toBe(stored);
    expect(heldAsTyped(stored)).toBe(false);
  });

  it.each(['12o,500.00', '1.2.3', '1,234.567', '-', 'abc', '--5', '(5 000.00'])('keeps %j as typed', (typed) => {
    expect(storedAmount(typed)).toBe(typed);
    expect(heldAsTyped(typed)).toBe(true);
    expect(shownAmount(typed, 'plain')).toBe(typed);
  });

  it('shows the typing form with comma groups and the stored decimals', () => {
    expect(groupedTyping('1234567.5')).toBe('1,234,567.5');
    expect(groupedTyping('-1234.5')).toBe('-1,234.5');
    expect(groupedTyping('12o')).toBe('12o');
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
});
