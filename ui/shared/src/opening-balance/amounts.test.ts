import { describe, expect, it } from 'vitest';
import {
  amountCents,
  centsToAmount,
  entryAmount,
  formatExactAmount,
  isJournalReady,
  listAmount,
  parseExactAmount,
  readAmount,
  readExactAmount,
  reportAmount,
  sumExactAmounts,
  type AmountOptions,
} from './amounts';

describe('the standard reading', () => {
  it.each<[unknown, AmountOptions, string]>([
    ['(1 234.50)', {}, '-1234.50'],
    ['R 1,234', {}, '1234'],
    ['\u00a0R\u00a01\u00a0234.5 ', {}, '1234.50'],
    ['+12', {}, '12'],
    ['- 7.05', {}, '-7.05'],
    ['-0.00', {}, '0'],
    ['(0)', {}, '0'],
    [-0, {}, '0'],
    [0.1 + 0.2, {}, '0.30'],
    [-1234.5, {}, '-1234.50'],
    [1234.56, {}, '1234.56'],
    [null, { blankAsZero: true }, '0'],
    [undefined, { blankAsZero: true }, '0'],
    ['  ', { blankAsZero: true }, '0'],
    ['-', { dashAsZero: true }, '0'],
    ['\u2013', { dashAsZero: true }, '0'],
    ['\u2014', { dashAsZero: true }, '0'],
    ['12345678901234567890123.45', {}, '12345678901234567890123.45'],
  ])('%j with %j reads %j', (value, options, amount) => {
    expect(readAmount(value, options)).toEqual({ amount });
  });

  it.each<[unknown, AmountOptions, string]>([
    ['1 234,50', {}, 'AMOUNT_FORMAT'],
    [1234.5600000001, {}, 'AMOUNT_FORMAT'],
    [0.005, {}, 'AMOUNT_FORMAT'],
    ['12.345', {}, 'AMOUNT_FORMAT'],
    ['1,23,456', {}, 'AMOUNT_FORMAT'],
    ['-(5)', {}, 'AMOUNT_SIGN'],
    ['5-', {}, 'AMOUNT_SIGN'],
    ['-', {}, 'AMOUNT_DASH'],
    ['\u2014', { blankAsZero: true }, 'AMOUNT_DASH'],
    [null, {}, 'AMOUNT_MISSING'],
    ['', { dashAsZero: true }, 'AMOUNT_MISSING'],
    [true, {}, 'AMOUNT_UNSUPPORTED'],
    [Number.NaN, {}, 'AMOUNT_UNSUPPORTED'],
    [Number.POSITIVE_INFINITY, {}, 'AMOUNT_UNSUPPORTED'],
    [2 ** 53, {}, 'AMOUNT_UNSAFE_NUMBER'],
  ])('%j with %j is %s', (value, options, problem) => {
    expect(readAmount(value, options)).toEqual({ problem });
  });

  it('turns canonical text into cents and back', () => {
    expect([amountCents('1.50'), amountCents('-1'), amountCents('0.05')]).toEqual([150n, -100n, 5n]);
    expect([centsToAmount(150n), centsToAmount(100n), centsToAmount(0n), centsToAmount(-5n)]).toEqual(['1.50', '1', '0', '-0.05']);
  });
});

describe('the exact reading', () => {
  it.each<[unknown, string | undefined]>([
    ['12.3456', '12.3456'],
    ['12.3400', '12.34'],
    ['(1.123456789012)', '-1.123456789012'],
    ['+2.000', '2'],
    [12.3456, '12.3456'],
    ['1.5', '1.50'],
    ['1.1234567890123', undefined],
    ['1,234.567', undefined],
    [1e300, undefined],
    [true, undefined],
  ])('%j reads %j', (value, exact) => {
    expect(readExactAmount(value)).toBe(exact);
  });

  it('is journal ready only at two decimals or fewer', () => {
    expect([isJournalReady('12.3456'), isJournalReady('12.34'), isJournalReady('-7'), isJournalReady('0.000000000001')]).toEqual([false, true, true, false]);
  });

  it('writes canonical exact texts, sums exactly and refuses stored text outside the grammar', () => {
    expect(['1.5', '2.000', '1.123', '-0.00', '0.100000000000', '-12.5', '0.000000000001', '-10.10', '7'].map((t) => formatExactAmount(parseExactAmount(t)))).toEqual([
      '1.50',
      '2',
      '1.123',
      '0',
      '0.10',
      '-12.50',
      '0.000000000001',
      '-10.10',
      '7',
    ]);
    expect(sumExactAmounts(['0.1', '0.2', '-0.300000000001'])).toBe('-0.000000000001');
    expect(sumExactAmounts(['99999999999999999999.999999999999', '0.000000000001'])).toBe('100000000000000000000');
    for (const bad of ['1.', '.5', '1.1234567890123', '1e3', ' 1', '+1', '']) expect(() => parseExactAmount(bad)).toThrow('SOURCE_AMOUNT_INVALID');
  });
});

describe('display forms', () => {
  it.each([
    ['-1234567.5', '\u22121,234,567.50', '(1 234 567.50)', '-R 1,234,567.5'],
    ['1234.50', '1,234.50', '1 234.50', 'R 1,234.50'],
    ['0', '0.00', '0', 'R 0'],
    ['-12.3456', '\u221212.3456', '(12.3456)', '-R 12.3456'],
  ])('%s is %s in lists, %s in reports and %s in fields', (amount, list, report, entry) => {
    expect([listAmount(amount), reportAmount(amount), entryAmount(amount)]).toEqual([list, report, entry]);
  });

  it('shows no amount as a dash in lists', () => {
    expect([listAmount(null), listAmount(undefined), listAmount('')]).toEqual(['\u2014', '\u2014', '\u2014']);
  });
});
