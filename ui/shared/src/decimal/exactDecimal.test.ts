import { describe, expect, it } from 'vitest';
import {
  compareDecimals,
  randAmountText,
  readAmount,
  decimalText,
  groupedDecimalText,
  multiplyDecimals,
  parseDecimal,
  productToCents,
  requireDecimal,
  roundHalfAwayFromZero,
  subtractDecimals,
  sumDecimalTexts,
} from './exactDecimal';

describe('exact decimals', () => {
  it.each([
    ['-0.004', '0.00'],
    ['1234.565', '1 234.57'],
    ['-1234.565', '-1 234.57'],
    ['0.005', '0.01'],
    ['1000000', '1 000 000.00'],
    ['12x', '12x'],
    ['1,000', '1,000'],
  ])('shows %s as %s', (text, shown) => {
    expect(groupedDecimalText(text)).toBe(shown);
  });

  it('groups with another separator and places', () => {
    expect(groupedDecimalText('1250000', { separator: ',' })).toBe('1,250,000.00');
    expect(groupedDecimalText('2.5', { places: 0 })).toBe('3');
  });

  it('sums at the largest scale and refuses text that is not a plain decimal', () => {
    expect(sumDecimalTexts(['0.1', '0.2', '-0.30'])).toBe('0.00');
    expect(sumDecimalTexts(['9007199254740993', '1.5'])).toBe('9007199254740994.5');
    expect(sumDecimalTexts([])).toBe('0');
    expect(() => sumDecimalTexts(['1', '12x'])).toThrow("Not a canonical decimal: '12x'");
    for (const bad of ['', ' 1', '1.', '.5', '+1', '1e3']) expect(parseDecimal(bad)).toBeNull();
  });

  it('compares and subtracts across scales and rounds halves away from zero', () => {
    expect(compareDecimals(requireDecimal('1.50'), requireDecimal('1.5'))).toBe(0);
    expect(compareDecimals(requireDecimal('-2'), requireDecimal('1.99'))).toBe(-1);
    expect(decimalText(subtractDecimals(requireDecimal('100'), requireDecimal('0.01')))).toBe('99.99');
    expect(decimalText(roundHalfAwayFromZero(requireDecimal('-2.345'), 2))).toBe('-2.35');
    expect(decimalText(roundHalfAwayFromZero(requireDecimal('-0.004'), 2))).toBe('0.00');
  });

  it.each([
    ['11.40', '17.8522', '203.52'],
    ['-11.40', '17.8522', '-203.52'],
    ['0.5', '0.01', '0.01'],
    ['-0.5', '0.01', '-0.01'],
    ['-0.001', '1', '0.00'],
    ['9007199254740993', '3', '27021597764222979.00'],
  ])('multiplies %s by %s to cents as %s', (a, b, product) => {
    expect(decimalText(productToCents(requireDecimal(a), requireDecimal(b)))).toBe(product);
  });

  it('multiplies exactly at the sum of the scales', () => {
    expect(decimalText(multiplyDecimals(requireDecimal('11.40'), requireDecimal('17.8522')))).toBe('203.515080');
    const product = (a: string, b: string) => decimalText(multiplyDecimals(requireDecimal(a), requireDecimal(b)));
    expect(product('150000', '1.00')).toBe('150000.00');
    expect(product('3', '17.8522')).toBe('53.5566');
    expect(product('-0.05', '0.1')).toBe('-0.005');
    expect(decimalText(roundHalfAwayFromZero(multiplyDecimals(requireDecimal('-0.05'), requireDecimal('0.1')), 2))).toBe('-0.01');
    expect(product('99999999999999.99', '99999999999999.99')).toBe('9999999999999998000000000000.0001');
  });
});

describe('typed amounts', () => {
  it.each([
    ['R 1 250 000,5', '1250000.5'],
    ['(1,000.00)', '-1000.00'],
    ['1.234.567', '1234567'],
    ['1.234.56', '1234.56'],
    ['1,234,567', '1234567'],
    ['1,5', '1.5'],
    ['1,234', '1234'],
    ['1.234,56', '1234.56'],
    ['r-5', '-5'],
    ['-R5', '-5'],
    ['(-R 5)', '5'],
    ["1'000.50", '1000.50'],
    ['\u00a0R\u00a01\u00a0000 ', '1000'],
    ['5.', '5'],
    ['.5', '0.5'],
    ['-0.00', '0.00'],
    ['+12', '12'],
    ['00012.10', '12.10'],
    ['1 234,56', '1234.56'],
    ['(5 000.00)', '-5000.00'],
    ['-0,5', '-0.5'],
    ['120 500,00', '120500.00'],
    ['R1,234,567.89', '1234567.89'],
  ])('reads %j as %s', (typed, canonical) => {
    expect(readAmount(typed)).toEqual({ kind: 'amount', text: canonical });
  });

  it.each(['+R-5', '-R+5', 'R', '12x', '1.2.3,4,5', '--5', '()', '1e3', 'R 5 R', '12o,500.00', '1.234,5.6'])('refuses %j', (typed) => {
    expect(readAmount(typed)).toEqual({ kind: 'invalid' });
    expect(readAmount(typed, { groupedThousands: true })).toEqual({ kind: 'invalid' });
  });

  it.each([
    ['1.2.3', '12.3'],
    ['12.5.6', '125.6'],
    ['1,2345', '12345'],
    ['12,34.50', '1234.50'],
  ])('reads %j as %s unless thousands must stand in groups of three', (typed, canonical) => {
    expect(readAmount(typed)).toEqual({ kind: 'amount', text: canonical });
    expect(readAmount(typed, { groupedThousands: true })).toEqual({ kind: 'invalid' });
  });

  it.each([
    ['1 234,56', '1234.56'],
    ['1.234.567', '1234567'],
    ['R1,234,567.89', '1234567.89'],
  ])('reads %j as %s with thousands in groups of three', (typed, canonical) => {
    expect(readAmount(typed, { groupedThousands: true })).toEqual({ kind: 'amount', text: canonical });
  });

  it('keeps a blank blank', () => {
    expect(readAmount(' \u00a0 ')).toEqual({ kind: 'blank' });
  });

  it.each([
    ['1250000', 'R 1,250,000.00'],
    ['-1000.005', '-R 1,000.01'],
    ['-0.001', 'R 0.00'],
    ['0.5', 'R 0.50'],
    ['abc', 'abc'],
  ])('shows %s as %s', (text, shown) => {
    expect(randAmountText(text)).toBe(shown);
  });
});
