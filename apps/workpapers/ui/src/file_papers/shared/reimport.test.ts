import { describe, expect, it } from 'vitest';
import { priorYearEndOf, reimportTrialBalance, type ReimportWorkbook } from './reimport';
import { row, workbookBytes } from '../../../../../../ui/shared/src/opening-balance/workbookFixture';

type Line = (string | number | null)[];
const sheet = (name: string, lines: Line[]) => ({ name, rows: lines.map((l, i) => row(i + 1, l)).join('') });
const book = (name: string, sheets: { name: string; rows: string }[]): ReimportWorkbook => ({ name, bytes: workbookBytes({ sheets }) });

const CLIENT_HEAD = ['Account', 'Description', 'Debit balance', 'Credit balance'];
const PRIOR_HEAD = ['Account', 'Description', 'Debit', 'Credit'];
const YE = '2025-02-28';
const PYE = '2024-02-28';

describe('reimportTrialBalance', () => {
  it('maps a pair', async () => {
    const current = book('client.xlsx', [sheet('TB', [CLIENT_HEAD, ['1000', 'Bank', 150.25, null], ['2000', 'Capital', null, 150.25]])]);
    const prior = book('prior.xlsx', [sheet('TB', [PRIOR_HEAD, ['1000', 'Bank', 100, null], ['2000', 'Capital', null, 100]])]);
    const out = await reimportTrialBalance(current, prior, YE, PYE);
    expect(out).toEqual([]);
  });
});
