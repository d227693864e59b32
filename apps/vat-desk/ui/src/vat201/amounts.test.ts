import { describe, expect, it } from 'vitest';
import { formatCents, formatMoney, parseAmountCents, parseAmountText, parsePrintedAmount, readsAsOneAmount, roundToCents } from './amounts';
import { boxCaption, boxField, boxLabel, boxValue, boxValueStatus, emptyVat201Values, measureCaption, vat201Boxes, vat201Sections } from './boxes';

describe('typed amounts', () => {
  it.each<[string, number | 'invalid' | 'blank', number | 'invalid' | 'blank']>([
    ['(1 234,50)', -1234.5, -123450],
    ['R-500', -500, -50000],
    ['-R500', -500, -50000],
    ['-R-5', 'invalid', 'invalid'],
    ['(-5)', 5, 500],
    ['(5)', -5, -500],
    ['-0,00', 0, 0],
    ['12.345', 12.345, 'invalid'],
    ['1,23', 1.23, 123],
    ['1.234', 1.234, 'invalid'],
    ['1,234', 1234, 123400],
    ['1.234.567', 1234567, 123456700],
    ['1,234,567', 1234567, 123456700],
    ['1.234,567', 1234.567, 'invalid'],
    ["1'234", 1234, 123400],
    ['.5', 0.5, 50],
    ['5.', 5, 500],
    ['abc', 'invalid', 'invalid'],
    ['-', 'invalid', 'invalid'],
    ['   ', 'blank', 'blank'],
    ['90071992547409.92', 90071992547409.92, 'invalid'],
    ['90071992547409.91', 90071992547409.91, 9007199254740991],
  ])('%j reads as %s, in cents %s', (typed, number, cents) => {
    const n = parseAmountText(typed);
    const c = parseAmountCents(typed);
    if (typeof number === 'number') expect(n).toEqual({ kind: 'value', value: number });
    else expect(n).toEqual({ kind: number, value: null });
    if (typeof cents === 'number') expect(c).toEqual({ kind: 'value', cents });
    else expect(c).toEqual({ kind: cents, cents: null });
  });

  it('never gives a zero a sign', () => {
    expect(Object.is(parseAmountText('-0,00').value, 0)).toBe(true);
    expect(Object.is(parseAmountCents('(0)').cents, 0)).toBe(true);
  });
});

describe('printed amounts', () => {
  it.each<[string, number | null]>([
    ['1 234 567.89', 1234567.89],
    ['12,5', 12.5],
    ['1,234', 1234],
    ['1.234', 1234],
    ['1.234.567', 1234567],
    ['1.234,56', 1234.56],
    ['1,234.567', null],
    ['1.23.4', null],
    ['(150.00)', -150],
    ['-150.00', -150],
    ['\u2212150.00', -150],
    ['R 1 234.56', 1234.56],
    ['1 234,56 R', 1234.56],
    ['(-5)', -5],
    ['5-', null],
    ['+5', null],
    ['1.2345', 12345],
    ['Rand 5', null],
    ['', null],
    ['R', null],
  ])('%j is %s', (printed, value) => {
    expect(parsePrintedAmount(printed)).toBe(value);
  });
});

describe('printed amounts read as one amount in order', () => {
  // Text the printed-amount reading takes (so "000.00 115" would read 115)
  // is one amount only with its digit groups in their order.
  it.each<[string, boolean]>([
    ['1 250 000.00', true],
    ['115 000.00', true],
    ['115\u00a0000.00', true],
    ['1,250,000.00', true],
    ['1.234,56', true],
    ['1 234,56 R', true],
    ['R 81 183.13', true],
    ['(150.00)', true],
    ['-750.00', true],
    ['\u2212 750.00', true],
    ['1234.56', true],
    ['12,5', true],
    ['0.00', true],
    ['0', true],
    ['1 500', true],
    ['000.00 115', false],
    ['000.00 250 1', false],
    ['183.13 81', false],
    ['250 000.00 1', false],
    ['000.00', false],
    ['0 500.00', false],
    ['1 25 000.00', false],
    ['1 2500.00', false],
    ['1.234.56', false],
    ['1,234,56', false],
    ['1 234,567.00', false],
    ['1.2345', false],
    ['', false],
  ])('%j: %s', (printed, one) => {
    expect(readsAsOneAmount(printed)).toBe(one);
  });
});

describe('money display', () => {
  it.each<[number | null, string, string]>([
    [0, 'R', 'R 0.00'],
    [-1234.5, 'R', '-R 1,234.50'],
    [1234567.891, 'R', 'R 1,234,567.89'],
    [0.125, 'R', 'R 0.13'],
    [5, '', '5.00'],
    [5, 'ZAR', 'ZAR 5.00'],
    [null, 'R', ''],
    [Number.NaN, 'R', ''],
    [1e21, 'R', ''],
  ])('formatMoney(%s, %j) is %j', (amount, prefix, shown) => {
    expect(formatMoney(amount, prefix)).toBe(shown);
  });

  it('shows cents exactly and refuses what is not a safe integer', () => {
    expect(formatCents(-5)).toBe('-R 0.05');
    expect(formatCents(123456789)).toBe('R 1,234,567.89');
    expect(formatCents(Number.MAX_SAFE_INTEGER)).toBe('R 90,071,992,547,409.91');
    expect(formatCents(0, '')).toBe('0.00');
    expect(formatCents(1.5)).toBe('');
    expect(formatCents(2 ** 53)).toBe('');
  });

  it('rounds halves upwards', () => {
    expect(roundToCents(2.675 + 0.0000001)).toBe(2.68);
    expect(roundToCents(-0.125)).toBe(-0.12);
    expect(roundToCents(0.125)).toBe(0.13);
  });
});

describe('box vocabulary', () => {
  it('reaches a box in either case and names an unknown one', () => {
    expect(boxField('1a')).toBe('standardRateCapitalBox1A');
    expect(boxField('1A')).toBe('standardRateCapitalBox1A');
    expect(boxField('99')).toBeUndefined();
    expect(boxLabel('99')).toBe('VAT201 box 99');
    expect(boxCaption('13')).toBe('Box 13 — Total output tax');
    expect(measureCaption('litres')).toBe('Litres');
    expect(measureCaption('other')).toBe('Value excluding VAT');
  });

  it('gives a box its status, a manual adjustment first', () => {
    expect([boxValueStatus(5, true), boxValueStatus(null, false), boxValueStatus(0, false), boxValueStatus(-3, false)]).toEqual([
      'Manually adjusted',
      'Blank on VAT201',
      'Calculated/imported zero',
      'Imported value',
    ]);
  });

  it('starts a record with all 36 fields null, and every box in exactly one section', () => {
    const values = emptyVat201Values();
    expect(Object.keys(values)).toHaveLength(36);
    expect(Object.values(values).every((v) => v === null)).toBe(true);
    expect(boxValue(values, '4')).toBeNull();
    const sectioned = vat201Sections.flatMap((s) => [...s.boxes]);
    expect([...sectioned].sort()).toEqual(vat201Boxes.map((b) => b.code).sort());
    expect(new Set(sectioned).size).toBe(31);
  });
});
