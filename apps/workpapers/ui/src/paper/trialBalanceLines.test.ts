import { describe, expect, it } from 'vitest';

import {
  checkTrialBalanceLines,
  exactCents,
  inexactAmountTexts,
  isExactCent,
  isTotalRow,
  lineLabel,
  reviewedClosingSourceProblem,
  reviewedImportSource,
  selectedAccountProblems,
} from './trialBalanceLines';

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

describe('the set check keeps its order', () => {
  it('names a missing row before blank codes, and blank codes before repeats', () => {
    expect(checkTrialBalanceLines([line('1', 'A', '1'), undefined])).toBe('The trial balance has a row without a text account code, description or amount.');
    expect(checkTrialBalanceLines([line('4000', 'Sales', '1'), line('4000', 'Sales', '2'), line('', 'Rent', '3')])).toBe(
      'These rows have no account code. No code was invented and no row was dropped: (blank code) Rent: closing 3.',
    );
    expect(
      checkTrialBalanceLines([line('B', 'x', '1'), line('A', 'y', '1'), line('A', 'y', '1'), line('B', 'x', '1'), line('B', 'x', '1')]),
    ).toBe('These account codes are repeated, so the rows were not merged: B appears 3 times; A appears 2 times. Descriptions that match on different codes stay separate.');
  });
});

describe('a balance paper source and its accounts', () => {
  const fingerprint = 'b'.repeat(64);
  const selection = { sourceFingerprint: fingerprint, sheetName: 'TB', currentMeasureId: 'm', currentRole: 'closing', currentDate: '2026-02-28', periodStart: null, priorMeasureId: null, priorDate: null, scopeConfirmed: true };
  const answer = { lines: [line('1000', 'Bank', '12.5'), line('1100', 'Debtors', '12.345')], measureEvidence: { selection } };
  const source = reviewedImportSource('C:\\Clients\\tb.xlsx', answer);

  it('is built from the selected import and named by the last path component', () => {
    expect(source).toEqual({ name: 'tb.xlsx', fingerprint, origin: 'reviewed-import', lines: answer.lines, evidence: answer.measureEvidence });
    expect(reviewedImportSource('/home/a/b/tb.xlsx', answer).name).toBe('tb.xlsx');
  });

  it.each([
    ['another year end', { currentDate: '2025-02-28' }],
    ['a movement', { currentRole: 'movement' }],
    ['another file', { sourceFingerprint: 'c'.repeat(64) }],
    ['an unconfirmed scope', { scopeConfirmed: false }],
  ])('refuses %s', (_name, change) => {
    expect(reviewedClosingSourceProblem({ ...source, evidence: { selection: { ...selection, ...change } } }, '2026-02-28')).toBe(
      'Use a reviewed closing trial balance for this year end.',
    );
  });

  it('takes a reviewed closing source whose lines pass the set check', () => {
    expect(reviewedClosingSourceProblem(source, '2026-02-28')).toBeNull();
    expect(reviewedClosingSourceProblem({ ...source, lines: [] }, '2026-02-28')).toBe('The trial balance has no account rows.');
    expect(reviewedClosingSourceProblem(null, '2026-02-28')).toBe('Use a reviewed closing trial balance for this year end.');
  });

  it('names selected accounts that are missing or not exact cents', () => {
    expect(selectedAccountProblems(answer.lines, ['1000', '1100', '9999'])).toEqual([
      '1100 Debtors: closing 12.345 is not an exact cent. The stored amount was kept and was not rounded. It cannot be selected.',
      '9999 is not in the imported trial balance.',
    ]);
  });
});
