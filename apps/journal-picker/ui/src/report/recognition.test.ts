import { describe, expect, it } from 'vitest';
import { parse_account_transactions } from './legacyGrammars';
import {
  LEGACY_GRAMMARS,
  NEEDS_CORRECTION,
  NOT_A_LISTING,
  NO_TWO_LINE_JOURNAL,
  choose_report_sheet,
  legacy_score,
  recognise_journal_report,
  sheet_start_line,
  source_fingerprint,
  type JournalReportResult,
} from './recognition';
import { text_only_cell } from './reportGrid';
import { gridOf } from './testGrid';
import { DENSE_LISTING, FLAT_REGISTER, JOURNAL_ID_LISTING } from './grammars/fixtures';

const NOT_A_LISTING_LINES = [
  'It did not match Account Transactions (#19609 / Total #19609), the two-row Batch ID layout, or a Journal Report of ID blocks that net to zero.',
];

const accountBlock = (id: string, amount = '100.00', date = '01/03/2024') => [
  [`#${id}`],
  [date, 'MJ', 'Accrual', amount, '', 'Bank (1000)'],
  [date, 'MJ', 'Accrual', '', amount, 'Sales (4000)'],
  [`Total #${id}`],
];
// Rows that two grammars read alike, so that their scores tie: each posting
// row holds its amount where Account Transactions or the ID blocks look for it
// and again in column 8 for the two-row journal, beside its Batch ID row.
const sharedWithTwoRow = (opening: string[], debitAt: number) => {
  const posting = (amount: string, signed: string, side: 0 | 1) => {
    const row = ['01/03/2024', '', '', '', '', '', '', signed];
    row[debitAt - 1 + side] = amount;
    return row;
  };
  const batch = ['', '0/0', '100', ''];
  return [opening, posting('50.00', '50.00', 0), batch, posting('50.00', '-50.00', 1), batch];
};
const idBlock = (id: string) => [[`ID ${id} Accrual`], ['Bank', '10.00', ''], ['Sales', '', '10.00']];

const failed = (result: JournalReportResult) => {
  if (result.ok) throw new Error('expected a failure');
  return result;
};
const succeeded = (result: JournalReportResult) => {
  if (!result.ok) throw new Error(`expected a success: ${result.reason} ${result.detail.join(' ')}`);
  return result;
};

describe('recognise_journal_report', () => {
  it('reads an Account Transactions sheet with its completeness and issues', () => {
    const grid = gridOf([['Account Transactions'], ...accountBlock('1'), ...accountBlock('2'), ...accountBlock('5'), ['#6'], ['Total #6']]);
    const result = succeeded(recognise_journal_report(grid, 'Sheet1', null));
    expect(result).toMatchObject({
      format: 'format1',
      formatLabel: 'Account Transactions (# journal / Total #)',
      sheetName: 'Sheet1',
      issues: [{ row: 14, message: 'Journal #6 had no posting lines.' }],
      completeness: { journalCount: 3, numericIdMin: '1', numericIdMax: '5', gaps: [{ afterId: '2', beforeId: '5', missingCount: 2 }] },
    });
    expect(result.journals.map((j) => j.journalId)).toEqual(['1', '2', '5']);
    expect(result).not.toHaveProperty('importEvidence');
    expect(result).not.toHaveProperty('workbookSheets');
  });

  it.each<[string, string[][]]>([
    ['no rows', []],
    ['blank cells', [['', ''], [], ['  ']]],
  ])('calls a sheet of %s empty', (_name, rows) => {
    expect(recognise_journal_report(gridOf(rows), 'S', null)).toEqual({
      ok: false,
      reason: 'The sheet is empty.',
      detail: ['There were no cells with text to read.'],
    });
  });

  it('tells what a title-only sheet begins with', () => {
    expect(recognise_journal_report(gridOf([['Trial balance'], [], ['Acme', '', 'March 2024']]), 'S', null)).toEqual({
      ok: false,
      reason: NOT_A_LISTING,
      detail: [...NOT_A_LISTING_LINES, 'The sheet begins: Trial balance / Acme | March 2024'],
    });
  });

  it('writes the sheet-start line from the first four texts of the first 12 rows', () => {
    const rows = Array.from({ length: 14 }, (_, i) => (i % 3 === 0 ? [] : [`r${i + 1}`, '', `x${i + 1}`]));
    expect(sheet_start_line(gridOf(rows))).toBe('The sheet begins: r2 | x2 / r3 | x3 / r5 | x5 / r6 | x6');
    expect(sheet_start_line(gridOf([[''], []]))).toBe('The first rows did not look like a journal header.');
  });

  it('says a merged title once, as the reader gives it in every cell of the merge', () => {
    const title = 'Acme (Pty) Ltd — Journal listing';
    expect(sheet_start_line(gridOf([Array(8).fill(title), ['Date', 'Journal', '', 'Amount']]))).toBe(`The sheet begins: ${title} / Date | Journal | Amount`);
  });

  it('accepts one balanced journal of two lines at a score of 4 and refuses a single unbalanced line at 2.5', () => {
    const balanced = gridOf(accountBlock('7'));
    expect(legacy_score(parse_account_transactions(balanced), 2)).toBe(4);
    expect(succeeded(recognise_journal_report(balanced, 'S', null)).journals).toHaveLength(1);

    const single = gridOf([['#7'], ['01/03/2024', 'MJ', 'x', '100.00', '', 'Bank']]);
    expect(legacy_score(parse_account_transactions(single), 1)).toBe(2.5);
    expect(recognise_journal_report(single, 'S', null)).toEqual({
      ok: false,
      reason: NO_TWO_LINE_JOURNAL,
      detail: ['The best match was Account Transactions (# journal / Total #).', 'A journal needs at least two posting lines before sampling can start.'],
    });
  });

  it('takes 6 points off a candidate whose lines are far fewer than the rows with numbers', () => {
    const lines = Array.from({ length: 20 }, (_, i) => [
      ['01/03/2024', '', 'a', `${i + 1}.00`, '', 'Bank'],
      ['01/03/2024', '', 'a', '', `${i + 1}.00`, 'Sales'],
    ]).flat();
    const noise = (n: number) => Array.from({ length: n }, (_, i) => ['note', String(i + 1)]);
    const reading = parse_account_transactions(gridOf([['#1'], ...lines]));
    expect([legacy_score(reading, 80), legacy_score(reading, 81), legacy_score(reading, 100)]).toEqual([7, 1, 1]);
    expect(legacy_score(reading, 0)).toBe(7);

    expect(succeeded(recognise_journal_report(gridOf([...noise(40), ['#1'], ...lines]), 'S', null)).format).toBe('format1');
    expect(failed(recognise_journal_report(gridOf([...noise(60), ['#1'], ...lines]), 'S', null)).reason).toBe(NOT_A_LISTING);
  });

  it.each<[string, string[][], string]>([
    ['Account Transactions over the two-row journal', [...sharedWithTwoRow(['#9'], 4), ['Total #9']], 'format1'],
    ['the two-row journal over ID blocks', sharedWithTwoRow(['ID 9'], 2), 'format2'],
    ['Account Transactions over ID blocks', [...idBlock('9'), [], ...accountBlock('9')], 'format1'],
  ])('breaks equal scores for %s', (_name, rows, format) => {
    const grid = gridOf(rows);
    const numericRows = grid.filter((row) => row.some((cell) => cell.number !== null && cell.number !== 0)).length;
    const scores = LEGACY_GRAMMARS.map((grammar) => legacy_score(grammar.parse(grid), numericRows));
    expect(scores.filter((score) => score === 4)).toHaveLength(2);
    expect(succeeded(recognise_journal_report(grid, 'S', null)).format).toBe(format);
  });

  it('refuses a dated row whose debit is an Excel error even when no grammar reads it', () => {
    const grid = gridOf([['Date', 'Description', 'Debit', 'Credit'], ['01/03/2024', 'a', '5', ''], ['02/03/2024', 'b', 'x', ''], ...accountBlock('1')]);
    grid[2][2] = text_only_cell('#REF!');
    expect(recognise_journal_report(grid, 'S', null)).toEqual({
      ok: false,
      reason: NEEDS_CORRECTION,
      detail: ['Row 3: a selected amount is an Excel error or has no cached formula value.'],
    });
  });

  it('leaves undated rows and columns without an amount heading to the grammars', () => {
    const grid = gridOf([['Date', 'Source', 'Memo', 'Debit (ZAR)'], ['', '', 'n/a', 'n/a'], ['01/03/2024', 'n/a', 'n/a', ''], ...accountBlock('1')]);
    expect(succeeded(recognise_journal_report(grid, 'S', null)).format).toBe('format1');
  });

  it('turns what a grammar raises into the needs-correction failure', () => {
    const unreadable = gridOf([['#1'], ['01/03/2024', '', 'a', 'n/a', '', 'Bank']]);
    expect(failed(recognise_journal_report(unreadable, 'S', null)).detail).toEqual([
      'Row 2: a selected amount is unreadable or has unsupported precision. Correct the source; no amount was rounded or replaced with zero.',
    ]);
    const huge = '60000000000000.00';
    const overflow = gridOf([...accountBlock('1', huge), ...accountBlock('2', huge)]);
    expect(recognise_journal_report(overflow, 'S', null)).toEqual({
      ok: false,
      reason: NEEDS_CORRECTION,
      detail: ['Journal totals exceed the exact integer-cent range.'],
    });
  });
});

describe('choose_report_sheet', () => {
  const cover = { name: 'Cover', grid: gridOf([['Acme journal report']]) };
  const data = { name: 'Data', grid: gridOf(accountBlock('1')) };

  it('takes the first sheet that reads', () => {
    const chosen = choose_report_sheet([cover, data], null);
    expect([chosen.name, chosen.result.ok]).toEqual(['Data', true]);
  });

  it('gives the first sheet and its failure when none reads', () => {
    const chosen = choose_report_sheet([cover, { name: 'Blank', grid: [] }], null);
    expect(chosen.name).toBe('Cover');
    expect(failed(chosen.result).reason).toBe(NOT_A_LISTING);
  });
});

describe('source_fingerprint', () => {
  it.each<[string, string]>([
    ['', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
    ['abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
  ])('hashes %j', async (text, hex) => {
    expect(await source_fingerprint(new TextEncoder().encode(text))).toBe(hex);
  });
});

describe('the heading-led grammars', () => {
  it('are offered the sheet first, the batch listing before the flat register and the journal listing', () => {
    const batch = [['Journal ID', 'Date', 'Account', 'Debit', 'Credit'], ...DENSE_LISTING.slice(1)];
    expect(recognise_journal_report(gridOf(batch), 'Batches', null)).toMatchObject({ ok: true, format: 'format6', sheetName: 'Batches' });
    expect(recognise_journal_report(gridOf(FLAT_REGISTER), 'Register', null)).toMatchObject({
      ok: false,
      reason: 'Confirm the flat-register journal grouping and full report scope.',
    });
    expect(recognise_journal_report(gridOf(JOURNAL_ID_LISTING), 'Listing', null)).toMatchObject({ ok: true, format: 'format4', sheetName: 'Listing' });
  });

  it('give a final verdict: a refused listing is not scored by the positional layouts', () => {
    const rows = [...JOURNAL_ID_LISTING, ['J3', '2024-03-03', '', 'Bank', '1.00', '']];
    expect(recognise_journal_report(gridOf(rows), 'Listing', null)).toEqual({
      ok: false,
      reason: NEEDS_CORRECTION,
      detail: ['Row 7: selected account is missing; a populated row cannot be silently omitted.'],
    });
  });
});
