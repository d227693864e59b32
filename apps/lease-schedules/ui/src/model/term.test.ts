import { describe, expect, it } from 'vitest';
import { contractEndForTerm, endDateForTermText, periodEntryHint, switchPeriodMode, termMonthsBetween, irregularPeriodHint, irregularPeriod } from './term';

describe('whole-month rule', () => {
  it.each([
    ['2026-03-01', 60, '2031-02-28'],
    ['2026-01-15', 36, '2029-01-14'],
    ['2026-01-31', 1, '2026-02-27'],
    ['2024-02-29', 12, '2025-03-01'],
    ['2026-08-31', 6, '2027-03-01'],
  ])('%s plus %d months ends %s', (start, term, end) => {
    expect(contractEndForTerm(start, term)).toBe(end);
    expect(endDateForTermText(start, String(term))).toBe(end);
  });

  it.each([
    ['2026-03-01', '2031-02-28', 60],
    ['2026-01-15', '2026-01-20', 1],
    ['2026-03-01', '2031-03-01', 60],
    ['2026-03-01', '2026-02-28', null],
    ['2026-02-30', '2027-01-01', null],
  ])('from %s to %s is %j months', (start, end, term) => {
    expect(termMonthsBetween(start, end)).toBe(term);
  });

  it.each(['12.5', '0', '-3', '', 'ten'])('term text %j clears the end date', (text) => {
    expect(endDateForTermText('2026-03-01', text)).toBe('');
  });

  it('a term without a start date leaves the end date empty', () => {
    expect(endDateForTermText('', '12')).toBe('');
  });
});

describe('switching the period entry', () => {
  const dates = { startDate: '2026-03-01', contractEndDate: '2031-03-01' };

  it('to term mode puts the term in and moves the end to the whole month', () => {
    expect(switchPeriodMode('endDate', 'term', dates, false)).toEqual({ mode: 'term', termText: '60', contractEndDate: '2031-02-28' });
  });

  it('to the mode already set does nothing', () => {
    expect(switchPeriodMode('term', 'term', dates, false)).toBeNull();
  });

  it('is disabled for a locked irregular period, with its hint', () => {
    expect(irregularPeriod(dates, true)).toBe(true);
    expect(switchPeriodMode('endDate', 'term', dates, true)).toBeNull();
    expect(periodEntryHint(irregularPeriod(dates, true), true)).toBe(irregularPeriodHint);
  });

  it('for a locked whole-month period only changes the display', () => {
    expect(switchPeriodMode('endDate', 'term', { startDate: '2026-03-01', contractEndDate: '2031-02-28' }, true)).toEqual({ mode: 'term', termText: '60' });
  });
});
