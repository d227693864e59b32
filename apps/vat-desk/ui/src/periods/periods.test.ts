import { describe, expect, it } from 'vitest';
import { createPeriod, generatePeriods } from '../document/document';
import {
  biMonthlyPeriodCodes,
  financialYearMonths,
  monthName,
  periodDates,
  periodLabel,
  periodTypeLabel,
  validatePeriodCode,
  vatNumberDigits,
  vatNumbersMatch,
} from './periods';

const shape = 'VAT period must be six numeric digits in CCYYMM format, for example 202506.';
const year = 'VAT period year is not valid.';
const month = 'VAT period month must be between 01 and 12.';

describe('period codes', () => {
  it.each([
    ['202506', null, 2025, 6],
    [' 202506 ', null, 2025, 6],
    ['20255', shape, null, null],
    ['2025-06', shape, null, null],
    ['2025061', shape, null, null],
    ['', shape, null, null],
    ['189912', year, 1899, 12],
    ['190001', null, 1900, 1],
    ['999912', null, 9999, 12],
    ['202513', month, 2025, 13],
    ['202500', month, 2025, 0],
  ])('%j checks as %j', (code, error, y, m) => {
    expect(validatePeriodCode(code)).toEqual({ valid: error === null, error, year: y, month: m });
  });

  it('refuses an invalid code in the period factory with the same message', () => {
    expect(() => createPeriod('20255', 'monthly')).toThrow(shape);
    expect(() => createPeriod('189912', 'monthly')).toThrow(year);
    expect(() => createPeriod('202513', 'custom')).toThrow(month);
    expect(() => periodDates('2025-06', 'monthly')).toThrow(shape);
  });

  it.each([
    ['202506', 'Jun 2025'],
    ['202401', 'Jan 2024'],
    ['202513', '202513'],
    ['2025-06', '2025-06'],
    ['not a code', 'not a code'],
  ])('labels %j as %j', (code, label) => {
    expect(periodLabel(code)).toBe(label);
  });

  it('names months and period types', () => {
    expect([1, 3, 12, 13].map(monthName)).toEqual(['January', 'March', 'December', '13']);
    expect(['monthly', 'bi-monthly', 'custom', 'weekly'].map(periodTypeLabel)).toEqual([
      'Monthly VAT periods',
      'Bi-monthly VAT periods',
      'Custom VAT periods',
      'Monthly VAT periods',
    ]);
  });
});

describe('the periods of a financial year', () => {
  it('runs a February year end for 2024 from March 2023 to February 2024, ending on the leap day', () => {
    expect(financialYearMonths(2024, 2)).toEqual(['202303', '202304', '202305', '202306', '202307', '202308', '202309', '202310', '202311', '202312', '202401', '202402']);
    const periods = generatePeriods(2024, 2, 'monthly');
    expect(periods.map((p) => p.periodCode)).toEqual(financialYearMonths(2024, 2));
    expect([periods[0]!.periodStart, periods[0]!.periodEnd]).toEqual(['2023-03-01', '2023-03-31']);
    expect([periods[11]!.periodStart, periods[11]!.periodEnd]).toEqual(['2024-02-01', '2024-02-29']);
  });

  it('runs bi-monthly periods to the year-end month, the last from the first of January', () => {
    expect(biMonthlyPeriodCodes(2024, 2)).toEqual(['202304', '202306', '202308', '202310', '202312', '202402']);
    const periods = generatePeriods(2024, 2, 'bi-monthly');
    expect(periods.map((p) => [p.periodCode, p.periodStart, p.periodEnd])).toEqual([
      ['202304', '2023-03-01', '2023-04-30'],
      ['202306', '2023-05-01', '2023-06-30'],
      ['202308', '2023-07-01', '2023-08-31'],
      ['202310', '2023-09-01', '2023-10-31'],
      ['202312', '2023-11-01', '2023-12-31'],
      ['202402', '2024-01-01', '2024-02-29'],
    ]);
  });

  it.each([
    ['202501', 'bi-monthly', '2024-12-01', '2025-01-31'],
    ['202502', 'monthly', '2025-02-01', '2025-02-28'],
    ['202502', 'custom', '2025-02-01', '2025-02-28'],
    ['190002', 'monthly', '1900-02-01', '1900-02-28'],
    ['200002', 'bi-monthly', '2000-01-01', '2000-02-29'],
  ] as const)('dates %s (%s) from %s to %s', (code, type, start, end) => {
    expect(periodDates(code, type)).toEqual({ periodStart: start, periodEnd: end });
  });

  it('runs a December year end from January to December of the same year, and makes no custom periods', () => {
    expect(financialYearMonths(2025, 12)).toEqual(['202501', '202502', '202503', '202504', '202505', '202506', '202507', '202508', '202509', '202510', '202511', '202512']);
    expect(generatePeriods(2025, 12, 'custom')).toEqual([]);
  });

  it('makes an empty period record', () => {
    const period = createPeriod(' 202506 ', 'monthly');
    expect(period).toMatchObject({
      periodCode: '202506',
      periodStart: '2025-06-01',
      periodEnd: '2025-06-30',
      vat201Imported: false,
      vat201SourceFileName: null,
      vat201ImportWarnings: [],
      vat201ManuallyEdited: false,
      vat201ActiveSourceId: null,
      vat201Sources: [],
      vat201ManualOverrides: [],
      reviewAcceptances: [],
      reconItems: [],
      status: 'Incomplete',
      notes: '',
    });
    expect(Object.values(period.vat201).every((v) => v === null)).toBe(true);
    expect(period.books).toMatchObject({ booksOutputVat: null, booksNetVat: null, adjustments: [], notes: '' });
    expect(period.id).toMatch(/^[0-9a-f-]{36}$/);
  });
});

describe('VAT numbers', () => {
  it.each([
    ['12-345 678 90123', '1234567890'],
    ['4123456789', '4123456789'],
    ['VAT 41 23', '4123'],
    ['', ''],
  ])('keeps the digits of %j: %j', (typed, kept) => {
    expect(vatNumberDigits(typed)).toBe(kept);
  });

  it.each([
    ['4123 456 789', '4123456789', true],
    ['4123456789', '4999999999', false],
    ['', '4123456789', true],
    [null, '4123456789', true],
    ['4123456789', ' - ', true],
  ])('%j and %j match: %j', (a, b, match) => {
    expect(vatNumbersMatch(a, b)).toBe(match);
  });
});
