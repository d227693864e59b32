import { describe, expect, it } from 'vitest';
import { loadOpeningBalanceEngine, priorYearEndOf, reimportTrialBalance, type ReimportedAccount, type ReimportWorkbook } from './reimport';
import { row, workbookBytes } from '../../../../../../ui/shared/src/opening-balance/workbookFixture';

type Line = (string | number | null)[];
const sheet = (name: string, lines: Line[]) => ({ name, rows: lines.map((l, i) => row(i + 1, l)).join('') });
const book = (name: string, sheets: { name: string; rows: string }[]): ReimportWorkbook => ({ name, bytes: workbookBytes({ sheets }) });

const CLIENT_HEAD = ['Account', 'Description', 'Debit balance', 'Credit balance'];
const EXACT_HEAD = ['Account', 'Description', 'Debit', 'Credit'];
const YE = '2025-02-28';
const PYE = '2024-02-28';
const LINES: Line[] = [
  ['1000', 'Bank', 150.25, null],
  ['2000', 'Capital', null, 150.25],
];
const client = (head: Line = CLIENT_HEAD, lines: Line[] = LINES) => book('client.xlsx', [sheet('TB', [head, ...lines])]);
const prior = (head: Line = EXACT_HEAD, lines: Line[] = LINES) => book('prior.xlsx', [sheet('TB', [head, ...lines])]);
const HEADER_ISSUE = (file: string, sheetName: string, texts: string) =>
  `${file}: ${sheetName}: the engine's header row does not show the Debit and Credit columns (${texts}).`;

async function failure(run: Promise<unknown>): Promise<string> {
  try {
    await run;
  } catch (error) {
    return (error as Error).message;
  }
  throw new Error('the re-import did not fail');
}

describe('reading the two workbooks', () => {
  it.each([
    ['client "Debit balance", prior exact', CLIENT_HEAD, EXACT_HEAD, null],
    ['exact headings on both sides', EXACT_HEAD, EXACT_HEAD, null],
    ['lower-case exact headings', EXACT_HEAD, ['Account', 'Description', 'debit', ' CREDIT '], null],
    ['"Debit balance" in the prior workbook', CLIENT_HEAD, CLIENT_HEAD, HEADER_ISSUE('prior.xlsx', 'TB', 'Account, Description, Debit balance, Credit balance')],
    ['no debit word in the client workbook', ['Account', 'Description', 'Balance'], EXACT_HEAD, HEADER_ISSUE('client.xlsx', 'TB', 'Account, Description, Balance')],
  ])('%s', async (_case, clientHead, priorHead, message) => {
    const run = reimportTrialBalance(client(clientHead), prior(priorHead), YE, PYE);
    if (message === null) expect((await run).map((a) => a.id)).toEqual(['exact:1000', 'exact:2000']);
    else expect(await failure(run)).toBe(message);
  });

  it('names a sheet without a header row "no header"', async () => {
    const numbers = book('client.xlsx', [sheet('Numbers', [[1000, 5], [2000, -5]])]);
    expect(await failure(reimportTrialBalance(numbers, prior(), YE, PYE))).toBe(HEADER_ISSUE('client.xlsx', 'Numbers', 'no header'));
  });

  it('drops the first sheet\'s issue once the second sheet is the trial balance', async () => {
    const twoSheets = book('client.xlsx', [sheet('Notes', [['Prepared by the client']]), sheet('TB', [CLIENT_HEAD, ...LINES])]);
    const accounts = await reimportTrialBalance(twoSheets, prior(), YE, PYE);
    expect(accounts.map((a) => [a.id, a.current, a.prior])).toEqual([
      ['exact:1000', '150.25', '150.25'],
      ['exact:2000', '-150.25', '-150.25'],
    ]);
  });

  it('joins the issues of every sheet, the current file first, then the prior', async () => {
    const current = book('client.xlsx', [sheet('Notes', [['Memo']]), sheet('Other', [['Code', 'Amount']])]);
    const audited = book('prior.xlsx', [sheet('TB', [CLIENT_HEAD, ...LINES])]);
    expect(await failure(reimportTrialBalance(current, audited, YE, PYE))).toBe(
      [HEADER_ISSUE('client.xlsx', 'Notes', 'no header'), HEADER_ISSUE('client.xlsx', 'Other', 'Code, Amount'), HEADER_ISSUE('prior.xlsx', 'TB', 'Account, Description, Debit balance, Credit balance')].join(' '),
    );
  });

  it('reports the builder\'s issues for a sheet whose columns are found but whose rows the engine refuses', async () => {
    const audited = prior(EXACT_HEAD, [...LINES, ['3000', 'Loan', 'see note', null]]);
    expect(await failure(reimportTrialBalance(client(), audited, YE, PYE))).toBe('prior.xlsx: TB: UNRESOLVED_NUMERIC_ROWS');
  });

  it('names the file with the engine\'s workbook message when the bytes are no workbook', async () => {
    const broken: ReimportWorkbook = { name: 'broken.xlsx', bytes: new TextEncoder().encode('not a workbook') };
    const engine = await loadOpeningBalanceEngine();
    let expected = '';
    try {
      await engine.readOpeningWorkbook(broken.bytes, 'clientOpeningComparative');
    } catch (error) {
      expected = engine.workbookFailureMessage(error);
    }
    expect(expected).not.toBe('');
    expect(await failure(reimportTrialBalance(broken, prior(), YE, PYE))).toBe(`broken.xlsx: ${expected}`);
  });

  it('says the engine did not accept a workbook that has no sheet to note', async () => {
    const load = async () => {
      const engine = await loadOpeningBalanceEngine();
      return { ...engine, readOpeningWorkbook: async (_bytes: Uint8Array, role: 'clientOpeningComparative' | 'priorAuditedClosing') => ({ role, byteFingerprint: 'f', sheets: [] }) };
    };
    expect(await failure(reimportTrialBalance(client(), prior(), YE, PYE, load))).toBe(
      'client.xlsx: The opening-balance engine did not accept this workbook. prior.xlsx: The opening-balance engine did not accept this workbook.',
    );
  });
});

describe('mapping the prior rows to the current rows', () => {
  const pick = (a: ReimportedAccount) => [a.id.replace(/^(prior|current):.*:TB:(\d+)$/, '$1:row$2'), a.code, a.name, a.current, a.prior];

  it('pairs unique codes, then lists the unmatched prior rows, then the unmatched current rows, and no report total', async () => {
    const current = client(CLIENT_HEAD, [
      ['1000', 'Bank current account', 150.25, null],
      ['3000', 'Loan', null, 40],
      ['3000', 'Loan second line', null, 10],
      ['4000', 'New account', 0.75, null],
      ['2000', 'Capital', null, 101],
      [null, 'Total', 151, 151],
    ]);
    const audited = prior(EXACT_HEAD, [
      ['1000', 'Bank', 100, null],
      ['3000', 'Loan', null, 50],
      ['5000', 'Closed account', 1, null],
      ['2000', 'Capital', null, 51],
      [null, 'Total', 101, 101],
    ]);
    const accounts = await reimportTrialBalance(current, audited, YE, PYE);
    expect(accounts.map(pick)).toEqual([
      ['exact:1000', '1000', 'Bank current account', '150.25', '100'],
      ['exact:2000', '2000', 'Capital', '-101', '-51'],
      ['prior:row3', '3000', 'Loan', null, '-50'],
      ['prior:row4', '5000', 'Closed account', null, '1'],
      ['current:row3', '3000', 'Loan', '-40', null],
      ['current:row4', '3000', 'Loan second line', '-10', null],
      ['current:row5', '4000', 'New account', '0.75', null],
    ]);
    for (const a of accounts) {
      expect([a.sectionId, a.sectionName]).toEqual(['unsectioned', 'Not yet in a section']);
      expect('accountType' in a).toBe(false);
    }
  });

  it('ends the re-import with the engine\'s code when the mapping check fails', async () => {
    const load = async () => {
      const engine = await loadOpeningBalanceEngine();
      return {
        ...engine,
        evaluateMapping: () => {
          throw new Error('MAPPING_CONSERVATION');
        },
      };
    };
    expect(await failure(reimportTrialBalance(client(), prior(), YE, PYE, load))).toBe('MAPPING_CONSERVATION');
  });
});

describe('account types', () => {
  it('reads an "Account Type" column in any case, a later row winning, the current workbook before the prior', async () => {
    const current = client(['Account', 'Description', 'Debit balance', 'Credit balance', '  account TYPE '], [
      ['1000', 'Bank', 150.25, null, 'Asset'],
      ['2000', 'Capital', null, 150.25, 'Equity'],
      ['2000', 'Capital reserve', null, 0, 'Owners equity'],
    ]);
    const audited = prior(['Account', 'Description', 'Debit', 'Credit', 'Account Type'], [
      ['1000', 'Bank', 100, null, 'Cash'],
      ['2000', 'Capital', null, 90, 'Capital'],
      ['6000', 'Sales', null, 10, 'Income'],
    ]);
    const accounts = await reimportTrialBalance(current, audited, YE, PYE);
    expect(Object.fromEntries(accounts.map((a) => [a.code, a.accountType]))).toEqual({ '1000': 'Asset', '2000': 'Owners equity', '6000': 'Income' });
  });
});

describe('priorYearEndOf', () => {
  it.each([
    ['2025-02-28', '2024-02-29'],
    ['2024-02-29', '2023-02-28'],
    ['2025-06-30', '2024-06-30'],
    ['28/02/2025', '28/02/2025'],
    ['', ''],
  ])('%s gives %s', (yearEnd, expected) => {
    expect(priorYearEndOf(yearEnd)).toBe(expected);
  });
});
