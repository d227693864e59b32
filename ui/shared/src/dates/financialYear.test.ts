import { describe, expect, it } from 'vitest';

import { priorYearEnd, yearFirstDay } from './financialYear';

// The same cases as the native core's dates test.
const cases: readonly [yearEnd: string, prior: string, first: string][] = [
  ['2025-02-28', '2024-02-29', '2024-03-01'], // last day of February before a leap February
  ['2024-02-29', '2023-02-28', '2023-03-01'],
  ['2026-02-28', '2025-02-28', '2025-03-01'],
  ['2001-02-28', '2000-02-29', '2000-03-01'], // 2000 is a leap year
  ['1901-02-28', '1900-02-28', '1900-03-01'], // 1900 is not
  ['2024-02-28', '2023-02-28', '2023-03-01'], // not the month's last day in 2024
  ['2025-02-27', '2024-02-27', '2024-02-28'],
  ['2025-03-31', '2024-03-31', '2024-04-01'],
  ['2025-06-30', '2024-06-30', '2024-07-01'],
  ['2024-12-31', '2023-12-31', '2024-01-01'],
  ['2025-06-15', '2024-06-15', '2024-06-16'],
];

describe('the prior year end and the year\u2019s first day', () => {
  it.each(cases)('%s', (yearEnd, prior, first) => {
    expect(priorYearEnd(yearEnd)).toBe(prior);
    expect(yearFirstDay(yearEnd)).toBe(first);
  });

  it.each(['2025-02-29', '2025-13-31', '2025-2-28', '', 'yesterday', '0001-12-31'])('none for %j', (text) => {
    expect(priorYearEnd(text)).toBeNull();
    expect(yearFirstDay(text)).toBeNull();
  });
});
