import { describe, expect, it } from 'vitest';
import { canonicalDecimalText } from '@ledvik/ui-shared/decimal';
import { amountBound, commaList, readTypedAmount, readWholeNumber, requiredText, wholeValue } from './entry';

describe('reading a whole number', () => {
  it.each([
    ['5', 5],
    [' 5 ', 5],
    ['5.0', 5],
    ['1e3', 1000],
    ['1E3', 1000],
    ['+7', 7],
    ['2.50e1', 25],
    ['0001', 1],
    ['9007199254740991', 9007199254740991],
    ['90071992547409.91e2', 9007199254740991],
  ] as const)('takes %j as %d', (typed, value) => {
    expect(wholeValue(typed)).toBe(value);
  });

  it.each([
    '',
    '  ',
    '0',
    '0.0',
    '-1',
    '2.5',
    '1e-1',
    // one past the largest, and a value that a float would round to the largest
    '9007199254740992',
    '9007199254740991.4',
    '1e400',
    '0x10',
    'Infinity',
    'NaN',
    '1,000',
    '5 5',
    '.',
    'e3',
  ])('refuses %j', (typed) => {
    expect(wholeValue(typed)).toBeNull();
    expect(() => readWholeNumber(typed, 'Rule points')).toThrow('Rule points must be a whole number of at least 1.');
  });
});

describe('the small readings', () => {
  it('trims required text and names an empty one', () => {
    expect(requiredText('  Cut-off  ', 'Purpose')).toBe('Cut-off');
    expect(() => requiredText(' \t', 'Purpose')).toThrow('Purpose is required.');
  });

  it('writes a plain decimal canonically and leaves other text alone', () => {
    expect(['75000.00', '0.50', '-0.0', '12', ' 3.10 ', 'R 5'].map(canonicalDecimalText)).toEqual(['75000', '0.5', '0', '12', '3.1', 'R 5']);
  });

  it('splits a comma list, dropping blanks and later repeats', () => {
    expect(commaList(' b, a,, b ,c , a')).toEqual(['b', 'a', 'c']);
    expect(commaList(' , ')).toEqual([]);
  });
});

describe('reading an amount as typed', () => {
  it.each([
    ['R 12 500,75', '12500.75'],
    ['(500)', '-500'],
    ['12500.75', '12500.75'],
    ['1,234.56', '1234.56'],
    ['1.234,56', '1234.56'],
    ['1,234', '1234'],
    ['1,5', '1.5'],
    ['12,50', '12.5'],
    ['1.234.567', '1234567'],
    ['1.234.56', '1234.56'],
    ["1'000'000", '1000000'],
    ['1.5', '1.5'],
    ['12.', '12'],
    ['.5', '0.5'],
    ['r100', '100'],
    ['-R100', '-100'],
    ['R-100', '-100'],
    ['+R 100', '100'],
    ['(R 1 000,00)', '-1000'],
    ['(-100)', '100'],
    ['-0,00', '0'],
    ['00012.300', '12.3'],
    ['1\u00a0000', '1000'],
  ])('reads %j as %j', (typed, plain) => {
    expect(readTypedAmount(typed)).toBe(plain);
  });

  it.each(['', 'R', '-R-100', '+R-5', '--5', '12a', '1.2.3,4,5', '1,2,3.4.5', '(', '()', 'R R 5', '5-'])('cannot read %j', (typed) => {
    expect(readTypedAmount(typed)).toBeNull();
  });

  it('stores a bound as its plain text, blank as none and unreadable text as typed', () => {
    expect(amountBound('  ')).toBeNull();
    expect(amountBound(' R 12 500,75 ')).toBe('12500.75');
    expect(amountBound(' twelve ')).toBe('twelve');
  });
});
