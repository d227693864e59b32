import { describe, expect, it } from 'vitest';
import {
  formatCents, formatCentsPlain, formatRand, formatRatePercent, interestForDays, normaliseNumericText,
  parseRandAmount, parseRatePercent, roundedDivide,
} from './money';
import { addDays, addMonths, addYears, dateFromDayNumber, dayNumber, formatDateLong, formatYearEndDay, nextOccurrenceAfter, parseIsoDate } from './calendar';

describe('rand amounts', () => {
  it.each([
    ['0,00', 0n], ['(0.00)', 0n], ['-0.5', -50n], ['1,234', 123400n], ['1,23', 123n], ['R 1 234,56', 123456n],
    ['1,234.56', 123456n], ['1234', 123400n], ['-R1234.5', -123450n], ['(1 234.56)', -123456n], ['R (1 234.56)', -123456n],
    ['1.234.567', 123456700n], ['1.234,56', 123456n], ['12,345,678', 1234567800n],
  ])('%s is %s cents', (text, cents) => {
    expect(parseRandAmount(text)).toBe(cents);
  });

  it.each([
    ['1.234', '1.234 has more than two decimal places. Cents are the smallest unit Loan Book stores.'],
    ['1,2345', '1,2345 has ambiguous separators. Use 1234.56 or 1 234,56; no amount was changed.'],
    ['1.234,567', '1.234,567 has ambiguous separators. Use 1234.56 or 1 234,56; no amount was changed.'],
    ['+R-5', '+R-5 is not a rand amount.'],
    ['abc', 'abc is not a rand amount.'],
    ['1.2.3', '1.2.3 is not a rand amount.'],
  ])('%s is refused', (text, message) => {
    expect(() => parseRandAmount(text)).toThrow(message);
    try {
      parseRandAmount(text);
    } catch (error) {
      expect((error as Error).name).toBe('MoneyParseError');
    }
  });

  it('normalises leniently and never puts a minus on zero', () => {
    expect(normaliseNumericText('  ')).toEqual({ kind: 'blank' });
    expect(normaliseNumericText('-0,00')).toEqual({ kind: 'value', text: '0.00' });
    expect(normaliseNumericText('R-')).toEqual({ kind: 'invalid' });
  });

  it.each([
    [-123456n, '(1 234.56)', '-1234.56'], [0n, '0.00', '0.00'], [-5n, '(0.05)', '-0.05'], [123456789n, '1 234 567.89', '1234567.89'],
  ])('formats %s', (cents, grouped, plain) => {
    expect(formatCents(cents)).toBe(grouped);
    expect(formatCentsPlain(cents)).toBe(plain);
  });

  it('shows a money box at rest', () => {
    expect(formatRand('')).toBe('');
    expect(formatRand('-1234.5')).toBe('-R 1 234.50');
  });
});

describe('rounding and interest', () => {
  it.each([[5n, 2n, 3n], [-5n, 2n, -3n], [5n, -2n, -3n], [4n, 3n, 1n], [-4n, -3n, 1n]])('%s / %s = %s', (n, d, q) => {
    expect(roundedDivide(n, d)).toBe(q);
  });

  it('refuses a zero denominator and bad day counts', () => {
    expect(() => roundedDivide(1n, 0n)).toThrow('Division by zero in an exact money calculation.');
    expect(() => interestForDays(1n, 1n, 1.5, 365)).toThrow('Day count 1.5 is not a non-negative whole number.');
    expect(() => interestForDays(1n, 1n, 1, 0)).toThrow('Day-count denominator 0 is not positive.');
  });

  it('R 100 000.00 at 11.75% for 31 days on 365 is 99 795 cents', () => {
    expect(interestForDays(10_000_000n, parseRatePercent('11.75'), 31, 365)).toBe(99_795n);
  });

  it('keeps the widest products exact', () => {
    const huge = 99_999_999_999_999n;
    expect(interestForDays(huge, 1_000_000n, 365, 365)).toBe(huge);
  });
});

describe('rates', () => {
  it.each([['11.75', 117500n, '11.75'], [7, 70000n, '7'], ['.5', 5000n, '0.5'], ['7.125', 71250n, '7.125'], ['8.2500', 82500n, '8.25']])(
    '%s', (input, scaled, text) => {
      expect(parseRatePercent(input)).toBe(scaled);
      expect(formatRatePercent(scaled)).toBe(text);
    },
  );

  it('refuses five decimals and signs', () => {
    expect(() => parseRatePercent('11.12345')).toThrow('"11.12345"% cannot be stored exactly. Loan Book holds rates to four decimal places of a percent.');
    expect(() => parseRatePercent(' -1 ')).toThrow('"-1" is not an interest rate percentage.');
    expect(() => parseRatePercent('.')).toThrow('"." is not an interest rate percentage.');
    expect(formatRatePercent(-5000n)).toBe('-0.5');
  });
});

describe('calendar', () => {
  it('adds months to month ends and refuses the year 10000', () => {
    expect(addMonths('2024-01-31', 1)).toBe('2024-02-29');
    expect(addYears('2024-02-29', 1)).toBe('2025-02-28');
    expect(addYears('2023-02-28', 1)).toBe('2024-02-28');
    expect(() => addDays('9999-12-31', 1)).toThrow('Year 10000 is outside the supported calendar range 1-9999.');
    expect(() => addDays('2026-01-01', 0.5)).toThrow('0.5 is not a whole number of days.');
  });

  it('parses dates strictly', () => {
    expect(() => parseIsoDate('2026-02-29')).toThrow('2026-02-29 has day 29, which that month does not have.');
    expect(parseIsoDate(' 2028-02-29 ')).toBe('2028-02-29');
    expect(() => parseIsoDate('2026-13-01')).toThrow('2026-13-01 has month 13.');
    expect(() => parseIsoDate('1/2/2026')).toThrow('"1/2/2026" is not a YYYY-MM-DD date.');
  });

  it('counts days exactly both ways', () => {
    expect(dayNumber('1970-01-01')).toBe(0);
    expect(dayNumber('2000-03-01')).toBe(11017);
    for (const n of [-719162, -1, 0, 59, 11016, 20000, 2932896]) expect(dayNumber(dateFromDayNumber(n))).toBe(n);
    expect(dateFromDayNumber(-719162)).toBe('0001-01-01');
    expect(dateFromDayNumber(2932896)).toBe('9999-12-31');
  });

  it('labels', () => {
    expect(formatDateLong('2026-04-03')).toBe('3 April 2026');
    expect(formatYearEndDay({ month: 2, day: 29 })).toBe('29 February');
    expect(nextOccurrenceAfter('2025-02-28', '2000-02-29')).toBe('2026-02-28');
    expect(nextOccurrenceAfter('2027-01-01', '2000-02-29')).toBe('2027-02-28');
  });
});
