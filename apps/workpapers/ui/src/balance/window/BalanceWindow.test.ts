import { describe, expect, it } from 'vitest';
import { isNonMonthEnd } from './BalanceWindow';

describe('the non-month-end reporting date', () => {
  it.each([
    ['2025-06-15', true],
    ['2024-02-28', true],
    ['2024-02-29', false],
    ['2025-02-28', false],
    ['2025-12-31', false],
    ['2025-02-30', false],
    ['not a date', false],
  ])('%s asks for a reason: %s', (yearEnd, asks) => {
    expect(isNonMonthEnd(yearEnd)).toBe(asks);
  });
});
