import { describe, expect, it } from 'vitest';
import {
  compareDecimals,
  decimalText,
  groupedDecimalText,
  parseDecimal,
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
});
