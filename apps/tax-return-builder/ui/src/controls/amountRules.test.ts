import { describe, expect, it } from 'vitest';
import { amountEditText, amountFieldText, commitTypedAmount, invalidAmountMessage, negativePaymentMessage, negativeStatement, refuseNegativePayment, wholeRand, wholeRandBracketed, wholeRandDeducted } from './amountRules';

const nb = (text: string) => text.replace(/ /g, '\u00a0');

describe('typed amounts', () => {
  it.each([
    ['1 234,56', 1234.56],
    ['1,234', 1234],
    ['1.234.567', 1234567],
    ['(R500)', -500],
    ['R-500', -500],
    ['r 1\u00a0000', 1000],
    ["1'000.5", 1000.5],
    ['12.5.6', 125.6],
    ['-0', 0],
    ['1,5', 1.5],
    ['1.234,5', 1234.5],
    ['1,234.5', 1234.5],
    ['.5', 0.5],
    ['5.', 5],
  ])('%s commits %s', (typed, value) => {
    const commit = commitTypedAmount(typed, 10);
    expect(commit).toEqual({ kind: 'commit', value });
    if (commit.kind === 'commit') expect(Object.is(commit.value, -0)).toBe(false);
  });

  it.each(['-R-5', 'R', 'abc', '1,2.3,4', '1.2.3.4x', '--5', '(R)'])('%s is refused with the message', (typed) => {
    expect(commitTypedAmount(typed, 10)).toEqual({ kind: 'error', message: invalidAmountMessage });
  });

  it('blank commits 0, but a missing value stays missing', () => {
    expect(commitTypedAmount('  ', 10)).toEqual({ kind: 'commit', value: 0 });
    expect(commitTypedAmount('', undefined)).toEqual({ kind: 'none' });
    expect(commitTypedAmount('', null)).toEqual({ kind: 'none' });
  });

  it("the caller's check stops the commit with its message", () => {
    const check = (v: number) => (v > 100 ? 'At most 100.' : undefined);
    expect(commitTypedAmount('101', 1, check)).toEqual({ kind: 'error', message: 'At most 100.' });
    expect(commitTypedAmount('100', 1, check)).toEqual({ kind: 'commit', value: 100 });
  });

  it.each<[string, ReturnType<typeof commitTypedAmount>]>([
    ['-280000', { kind: 'error', message: negativePaymentMessage }],
    ['(R 280 000)', { kind: 'error', message: negativePaymentMessage }],
    ['280 000', { kind: 'commit', value: 280000 }],
    ['0', { kind: 'commit', value: 0 }],
  ])('a payment the computation deducts, typed %s', (typed, commit) => {
    expect(commitTypedAmount(typed, 5, refuseNegativePayment)).toEqual(commit);
  });
});

describe('shown amounts', () => {
  it.each([
    [-1234.5, {}, '-R 1,234.50'],
    [1234567.891, {}, 'R 1,234,567.89'],
    [0, {}, 'R 0.00'],
    [0, { blankForZero: true }, ''],
    [5, { symbol: '$' }, '$ 5.00'],
    [-1234.5, { kind: 'plain' as const }, '-1,234.5'],
    [-1234.5, { kind: 'screen' as const }, nb('-R 1 234')],
    [2450000.4, { kind: 'screen' as const }, nb('R 2 450 000')],
    [undefined, {}, ''],
    [Number.NaN, {}, ''],
    [1e21, {}, ''],
    // Cents rounded halves towards +∞, the sign taken after rounding.
    [-0.015, {}, '-R 0.01'],
    [-0.005, {}, 'R 0.00'],
    [-2500.005, {}, '-R 2,500.00'],
    [0.125, {}, 'R 0.13'],
    [-0.125, {}, '-R 0.12'],
  ])('%s with %o shows %j', (value, options, shown) => {
    expect(amountFieldText(value, options)).toBe(shown);
  });

  it('editing offers the raw value, empty for 0 or none', () => {
    expect([amountEditText(1234.5), amountEditText(0), amountEditText(undefined)]).toEqual(['1234.5', '', '']);
  });

  it('the negative statement uses the true minus sign', () => {
    expect(negativeStatement(-1234, 0)).toBe('Entered as \u22121,234.00; used as 0.00.');
    expect(negativeStatement(-5.5, -5.5)).toBe('Entered as \u22125.50; used as \u22125.50.');
  });
});

describe('whole rand', () => {
  it.each([
    [1234567, 'R 1 234 567', 'R 1 234 567', '(R 1 234 567)'],
    [-1234.5, '-R 1 234', '(R 1 234)', '(R 1 234)'],
    [-1234.6, '-R 1 235', '(R 1 235)', '(R 1 235)'],
    [0.5, 'R 1', 'R 1', '(R 1)'],
    [-0.4, 'R 0', 'R 0', '(R 0)'],
    [999.5, 'R 1 000', 'R 1 000', '(R 1 000)'],
  ])('%s: %s, bracketed %s, deducted %s', (value, plain, bracketed, deducted) => {
    expect(wholeRand(value)).toBe(nb(plain));
    expect(wholeRandBracketed(value)).toBe(nb(bracketed));
    expect(wholeRandDeducted(value)).toBe(nb(deducted));
  });
});
