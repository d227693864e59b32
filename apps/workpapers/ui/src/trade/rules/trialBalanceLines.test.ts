import { describe, expect, it } from 'vitest';

import { checkTrialBalanceLines, exactCents, inexactAmountTexts, isExactCent, isTotalRow, lineLabel } from './trialBalanceLines';

const line = (accountCode: string, accountName: string, current: string, prior = '') => ({ accountCode, accountName, current, prior });

describe('trial-balance line checks', () => {
  it.each(['100', '-0.5', '1234.56'])('reads %j as an exact cent', (text) => expect(isExactCent(text)).toBe(true));
  it.each(['', ' 100', '1,234.00', '+5', '1.', '.5', '1.234', '(100)'])('does not read %j as an exact cent', (text) => {
    expect(isExactCent(text)).toBe(false);
    expect(exactCents(text)).toBeNull();
  });

  it('gives the first problem of a set of lines', () => {
    expect(checkTrialBalanceLines([])).toBe('The trial balance has no account rows.');
    expect(checkTrialBalanceLines([{ ...line('1', 'A', '1'), prior: null }])).toBe('The trial balance has a row without a text account code, description or amount.');
    expect(checkTrialBalanceLines([line('  ', 'Sales', '12.5'), line('', '', '')])).toBe(
      'These rows have no account code. No code was invented and no row was dropped: (blank code) Sales: closing 12.5; (blank code) (no description): closing (blank).',
    );
    expect(checkTrialBalanceLines([line('4000', 'Sales', '1'), line('4000', 'Sales', '2'), line('4000 ', 'Sales', '3')])).toBe(
      'These account codes are repeated, so the rows were not merged: 4000 appears 2 times. Descriptions that match on different codes stay separate.',
    );
    expect(checkTrialBalanceLines([line('4000', 'Sales', '1'), line('4000 ', 'Sales', '3')])).toBeNull();
    expect(lineLabel(line('4000', 'Sales', '1', ' 7.1'))).toBe('4000 Sales: closing 1, comparative  7.1');
  });

  it('lists the amounts that are not exact cents', () => {
    expect(inexactAmountTexts([line('4000', 'Sales', '100.005'), line('4100', 'Other', '8', '7.1'), line('4200', 'Rent', '', '1,0')])).toEqual([
      '4000 Sales: closing 100.005 is not an exact cent. The stored amount was kept and was not rounded.',
      '4200 Rent: closing (blank) is not an exact cent; comparative 1,0 is not an exact cent. The stored amount was kept and was not rounded.',
    ]);
  });

  it.each([
    ['', 'GRAND TOTAL', true],
    ['Total', 'Totals', true],
    ['9999', 'Total', false],
    ['', '', false],
    [' totaal ', 'groot totaal', true],
  ])('takes code %j and name %j as a total row: %s', (code, name, total) => {
    expect(isTotalRow(line(code, name, '1'))).toBe(total);
  });
});
