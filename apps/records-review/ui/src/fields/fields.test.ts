import { describe, expect, it } from 'vitest';
import { addMonths, calendarDay, yearInRange } from '@ledvik/ui-shared/dates';
import {
  amountToCents,
  centsToAmount,
  compareAmounts,
  formatAccounting,
  formatDisplayDate,
  formatRand,
  parseAmount,
  parseTypedDate,
  percentOfAmount,
} from './fields';

const shape = 'Please enter the date as dd/mm/yyyy.';

describe('typed dates', () => {
  it.each([
    ['31/02/2024', null, 'There is no 31/02 in 2024.'],
    ['29/02/2024', '2024-02-29', null],
    ['29/02/2100', null, 'There is no 29/02 in 2100.'],
    ['2025/03/31', '2025-03-31', null],
    ['2025-03/31', '2025-03-31', null],
    ['31032025', '2025-03-31', null],
    ['31031825', null, shape],
    ['1/3/2025', null, shape],
    ['00/05/2025', null, 'There is no 00/05 in 2025.'],
    ['15/13/2025', null, 'There is no month 13.'],
    ['  ', '', null],
  ])('%s', (typed, iso, problem) => {
    expect(parseTypedDate(typed)).toEqual({ iso, problem });
  });

  it('shows only a yyyy-mm-dd text as dd/mm/yyyy', () => {
    expect(formatDisplayDate('2025-02-28')).toBe('28/02/2025');
    expect(formatDisplayDate('2025-2-28')).toBe('');
  });

  it('keeps the calendar within 1900 to 2100 while typing accepts 2150', () => {
    expect(yearInRange(addMonths({ year: 2100, month: 1, day: 1 }, 12).year)).toBe(false);
    expect(yearInRange(addMonths({ year: 2100, month: 12, day: 1 }, 1).year)).toBe(false);
    expect(yearInRange(addMonths({ year: 2100, month: 11, day: 1 }, 1).year)).toBe(true);
    expect(yearInRange(addMonths({ year: 1900, month: 1, day: 1 }, -1).year)).toBe(false);
    expect(parseTypedDate('01/01/2150')).toEqual({ iso: '2150-01-01', problem: null });
    // The calendar opens on today for a value it cannot show.
    expect(calendarDay('2150-01-01')).toBeNull();
    expect(calendarDay('2100-12-31')).toEqual({ year: 2100, month: 12, day: 31 });
  });
});

describe('typed amounts', () => {
  it.each([
    ['R 1 234 567.50', '1234567.50'],
    ['r1 234 567.5', '1234567.5'],
    ['1,234,567.50', '1234567.50'],
    ['1234567.5', '1234567.5'],
    ['\u00a0R\u00a01\u00a0234 ', '1234'],
  ])('accepts %j', (typed, value) => {
    expect(parseAmount(typed)).toEqual({ value, problem: null });
  });

  it.each([
    ['12,34', 'Please enter an amount using digits only.'],
    ['1.234', 'Please enter an amount using digits only.'],
    ['.5', 'Please enter an amount using digits only.'],
    ['1 234,5', 'Please enter an amount using digits only.'],
    ['1,23,456', 'Please enter an amount using digits only.'],
    ['1  234', 'Please enter an amount using digits only.'],
    ['-1', 'An amount cannot be negative.'],
    ['R -1', 'An amount cannot be negative.'],
    ['1.2.3', 'That amount has more than one decimal point.'],
    ['', 'Please enter an amount.'],
    ['R ', 'Please enter an amount.'],
  ])('refuses %j', (typed, problem) => {
    expect(parseAmount(typed)).toEqual({ value: null, problem });
  });
});

describe('cents', () => {
  it('reads and writes signed amounts exactly', () => {
    expect(amountToCents('-1.50')).toBe(-150n);
    expect(centsToAmount(-150n)).toBe('-1.50');
    expect(amountToCents('0.5')).toBe(50n);
    expect(amountToCents('12.345')).toBe(1234n);
    expect(centsToAmount(123400n)).toBe('1234');
    expect(centsToAmount(5n)).toBe('0.05');
    expect(amountToCents('90071992547409931.23')).toBe(9007199254740993123n);
  });

  it('takes a share cut towards zero', () => {
    expect(percentOfAmount('12345.67', 80)).toBe('9876.53');
    expect(percentOfAmount('12345.67', 3)).toBe('370.37');
    expect(percentOfAmount('-0.99', 50)).toBe('-0.49');
  });

  it('compares by cents', () => {
    expect(compareAmounts('10', '10.00')).toBe(0);
    expect(compareAmounts('9.99', '10')).toBe(-1);
    expect(compareAmounts('1000', '999.9')).toBe(1);
  });
});

describe('amount display', () => {
  it.each([
    ['1234567.5', 'R 1 234 567.5'],
    ['1234', 'R 1 234'],
    ['999.00', 'R 999.00'],
  ])('rand %s', (amount, shown) => {
    expect(formatRand(amount)).toBe(shown);
  });

  it.each([
    ['1234', '1 234.00'],
    ['-1234.5', '(1 234.50)'],
    ['0.00', '0'],
    ['-0.00', '0'],
    ['0', '0'],
    ['0.000', '0.00'],
    ['1234567.891', '1 234 567.89'],
  ])('accounting %s', (amount, shown) => {
    expect(formatAccounting(amount)).toBe(shown);
  });
});
