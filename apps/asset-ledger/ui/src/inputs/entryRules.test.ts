import { describe, expect, it } from 'vitest';
import { readDateEntry, monthMoveAllowed } from '@ledvik/ui-shared/dates';
import { randAmountText, readAmount } from '@ledvik/ui-shared/decimal';
import { tidyYearText } from './yearField';
import { limitedText, moneyCommitText, moneyDisplayText } from './moneyEntry';

const short = { shortDayMonth: true } as const;

describe('a date typed into an asset form', () => {
  const cases: Array<[string, string | null]> = [
    ['3/4/2024', '2024-04-03'],
    ['03/04/2024', '2024-04-03'],
    ['2024-04-03', '2024-04-03'],
    ['29/2/2024', '2024-02-29'],
    ['31/02/2024', 'There is no 31/02 in 2024.'],
    ['31/2/2026', 'There is no 31/2 in 2026.'],
    ['2026-02-30', 'There is no 30/02 in 2026.'],
    ['0/4/2024', 'There is no 0/4 in 2024.'],
    ['3/13/2024', 'There is no month 13.'],
    ['31/12/1899', null],
    ['1/1/2101', null],
    ['1/1/1900', '1900-01-01'],
    ['31/12/2100', '2100-12-31'],
    ['03042024', null],
    ['2024/04/03', null],
    ['3-4-2024', null],
    ['3/4/24', null],
  ];
  // A date of the wrong shape is refused with the shape's message, a day or
  // month that does not exist by name, as typed.
  it.each(cases)('%s reads as %s', (typed, read) => {
    const entry = readDateEntry(typed, short);
    const message = read === null ? 'Please enter the date as dd/mm/yyyy.' : /^\d{4}-/.test(read) ? null : read;
    expect(entry).toEqual(message !== null ? { kind: 'problem', message } : { kind: 'date', iso: read });
  });
  it('blank is no date, and the shape message may be given', () => {
    expect(readDateEntry('  ', short)).toEqual({ kind: 'empty' });
    expect(readDateEntry('soon', { ...short, shapeMessage: 'Not a date.' })).toEqual({ kind: 'problem', message: 'Not a date.' });
    // A field with its own message says it for a day that does not exist too.
    expect(readDateEntry('31/02/2025', { ...short, shapeMessage: 'Not a date.' })).toEqual({ kind: 'problem', message: 'Not a date.' });
  });
});

describe('calendar moves within bounds', () => {
  const bounds = { earliest: '2025-03-01', latest: '2025-06-30' };
  const cases: Array<[string, number, boolean]> = [
    ['Next year', 12, false],
    ['Previous year', -12, false],
    ['Next month', 1, true],
    ['Previous month', -1, false],
  ];
  it.each(cases)('%s from March 2025: %s', (_name, n, allowed) => {
    expect(monthMoveAllowed({ year: 2025, month: 3, day: 15 }, n, bounds)).toBe(allowed);
  });
  it('the calendar years still limit without bounds', () => {
    expect(monthMoveAllowed({ year: 2100, month: 12, day: 1 }, 1, {})).toBe(false);
    expect(monthMoveAllowed({ year: 1900, month: 1, day: 31 }, -1, {})).toBe(false);
    expect(monthMoveAllowed({ year: 2000, month: 6, day: 30 }, 12, {})).toBe(true);
  });
});

describe('an amount typed into an asset form', () => {
  const cases: Array<[string, string | null]> = [
    ['(1 234,56)', '-1234.56'],
    ['R1.234.567', '1234567'],
    ['1,234', '1234'],
    ['1,23', '1.23'],
    ['R-5', '-5'],
    ['-R5', '-5'],
    ['-R-5', null],
    ['-0.00', '0.00'],
    ['.5', '0.5'],
    ["1'000", '1000'],
  ];
  it.each(cases)('%s reads as %s', (typed, text) => {
    expect(readAmount(typed)).toEqual(text === null ? { kind: 'invalid' } : { kind: 'amount', text });
  });
  it('shows with the symbol and two places', () => {
    expect(randAmountText('0.00')).toBe('R 0.00');
    expect(randAmountText('-1234.5')).toBe('-R 1,234.50');
    expect(randAmountText('-R-5')).toBe('-R-5');
  });
});

describe('year fields tidied on leaving', () => {
  const cases: Array<[string, string]> = [
    ['R 1,234', '1234'],
    ['007', '7'],
    ['1,234,567.5', '1234567.5'],
    ['12,34', '12,34'],
    ['0', '0'],
    ['five', 'five'],
    [' 10 ', '10'],
  ];
  it.each(cases)('%s becomes %s', (typed, tidied) => expect(tidyYearText(typed)).toBe(tidied));
});

describe('the money input', () => {
  const commits: Array<[string, string]> = [
    ['', ''],
    ['  ', ''],
    ['(1 234,56)', '-1234.56'],
    ['-0.00', '0.00'],
    ['-R-5', '-R-5'],
    ['R 1,234.5', '1234.5'],
  ];
  it.each(commits)('%s commits %s', (typed, text) => expect(moneyCommitText(typed)).toBe(text));
  const shown: Array<[string, string]> = [
    ['0.00', 'R 0.00'],
    ['-1234.5', '-R 1,234.50'],
    ['', ''],
    ['-R-5', '-R-5'],
    ['1000000000000000000000', ''],
    ['999999999999999999999.99', 'R 999,999,999,999,999,999,999.99'],
  ];
  it.each(shown)('%s shows as %s', (stored, text) => expect(moneyDisplayText(stored)).toBe(text));
  it('another symbol', () => expect(moneyDisplayText('-5', '$')).toBe('-$ 5.00'));
});

describe('free texts of the asset forms', () => {
  it('warns above 50 characters and cuts at 300', () => {
    expect(limitedText('a'.repeat(50))).toEqual({ text: 'a'.repeat(50), long: false });
    expect(limitedText('a'.repeat(60))).toEqual({ text: 'a'.repeat(60), long: true });
    expect(limitedText('a'.repeat(400)).text).toHaveLength(300);
  });
});
