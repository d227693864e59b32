import { describe, expect, it } from 'vitest';
import { amountValue, displayAmount, formatAmount, groupThousands, readAmountText } from './amountEntry';

describe('readAmountText', () => {
  it.each([
    ['R 1 234 567.89', { value: '1234567.89' }],
    ['r5,800,000', { value: '5800000' }],
    ['\u00a0R\u00a01\u00a0250.50 ', { value: '1250.50' }],
    ['0', { value: '0' }],
    ['', { problem: 'Please enter an amount.' }],
    ['R , ', { problem: 'Please enter an amount.' }],
    ['-5', { problem: 'An amount cannot be negative.' }],
    ['1.2.3', { problem: 'That amount has more than one decimal point.' }],
    ['1,234 567', { problem: 'Please enter an amount using digits only.' }],
    ['12.345', { problem: 'Please enter an amount using digits only.' }],
    ['12,34', { problem: 'Please enter an amount using digits only.' }],
    ['1234,567', { problem: 'Please enter an amount using digits only.' }],
    ['5e3', { problem: 'Please enter an amount using digits only.' }],
  ])('%j', (typed, reading) => {
    expect(readAmountText(typed)).toEqual(reading);
  });

  it('gives the value alone, or empty text', () => {
    expect(amountValue('R 4,640,000')).toBe('4640000');
    expect(amountValue('abc')).toBe('');
  });
});

describe('showing amounts', () => {
  it.each([
    ['-1234.5', '(1 234.50)'],
    ['0.00', '0'],
    ['-0', '0'],
    ['12', '12.00'],
    ['1234567.891', '1 234 567.89'],
  ])('formatAmount(%j) is %j', (decimal, shown) => {
    expect(formatAmount(decimal)).toBe(shown);
  });

  it.each([
    ['1234567.5', 'R 1,234,567.5'],
    ['R 5 800 000', 'R 5,800,000'],
    ['1250.50', 'R 1,250.50'],
    ['  twelve ', 'twelve'],
  ])('displayAmount(%j) is %j', (typed, shown) => {
    expect(displayAmount(typed)).toBe(shown);
  });

  it('groups digits in threes from the right', () => {
    expect(groupThousands('1234567')).toBe('1 234 567');
    expect(groupThousands('123')).toBe('123');
  });
});
