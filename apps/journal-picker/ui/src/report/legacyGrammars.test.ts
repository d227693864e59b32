import { describe, expect, it } from 'vitest';
import {
  is_error_cell,
  parse_account_transactions,
  parse_id_block_report,
  parse_two_row_general_journal,
  read_selected_amount,
} from './legacyGrammars';
import { FORMULA_WITHOUT_VALUE, csv_cell, text_only_cell } from './reportGrid';
import { gridOf } from './testGrid';

const UNREADABLE = (row: number) =>
  `Row ${row}: a selected amount is unreadable or has unsupported precision. Correct the source; no amount was rounded or replaced with zero.`;
const EXCEL_ERROR = (row: number) => `Row ${row}: a selected amount is an Excel error or has no cached formula value.`;

const lineSummary = (journals: { journalId: string; lines: { debitCents: number; creditCents: number; sourceRow: number }[] }[]) =>
  journals.map((j) => [j.journalId, j.lines.map((l) => [l.sourceRow, l.debitCents, l.creditCents])]);

describe('read_selected_amount', () => {
  it.each<[string, number | null]>([
    ['', null],
    ['-', null],
    ['\u2013', null],
    ['\u2014', null],
    ['1,234.50', 123450],
    ['(12.00)', -1200],
    ['0', 0],
  ])('reads %j as %j', (text, cents) => expect(read_selected_amount(csv_cell(text), 7)).toBe(cents));

  it('treats a missing cell as absent', () => expect(read_selected_amount(undefined, 3)).toBeNull());

  it.each([['#REF!'], ['#n/a'], ['#DIV/0!'], [FORMULA_WITHOUT_VALUE]])('refuses the error %j', (text) => {
    expect(() => read_selected_amount(text_only_cell(text), 9)).toThrow(EXCEL_ERROR(9));
  });

  it.each([['n/a'], ['12.345'], ['1.2.3']])('refuses the unreadable %j', (text) => {
    expect(() => read_selected_amount(csv_cell(text), 4)).toThrow(UNREADABLE(4));
  });

  it('refuses a number beyond the exact range', () => {
    expect(() => read_selected_amount({ text: 'x', number: 2 ** 54, date: null }, 2)).toThrow(UNREADABLE(2));
  });

  it('knows error cells by text, ignoring case', () => {
    expect([is_error_cell(' #null! '), is_error_cell('#NAME?'), is_error_cell('#ERR'), is_error_cell('[formula without cached value] x')]).toEqual([
      true,
      true,
      false,
      false,
    ]);
  });
});

const ACCOUNT_HEADING = ['Date', 'Source', 'Description', 'Debit (ZAR)', 'Credit (ZAR)', 'Account'];

describe('parse_account_transactions', () => {
  it('reads # blocks with their lines, codes, dates and descriptions', () => {
    const { journals, issues } = parse_account_transactions(
      gridOf([
        ['Account Transactions'],
        ['For the period 1 March 2024 to 31 March 2024'],
        ACCOUNT_HEADING,
        ['#19609'],
        ['15/03/2024', 'Manual Journal', 'Accrual', '1,000.00', '', 'Accrued expenses (2100)'],
        ['15/03/2024', 'Manual Journal', '', '', '1,000.00', 'Bank'],
        ['Total #19609', '', '', '1,000.00', '1,000.00'],
        [],
        ['# 19610 '],
        ['16/03/2024', 'Manual Journal', 'Reverse', '-5.00', '5.00', 'Sales (4000)'],
        ['Total # 19610'],
      ]),
    );
    expect(issues).toEqual([]);
    expect(lineSummary(journals)).toEqual([
      ['19609', [[5, 100000, 0], [6, 0, 100000]]],
      ['19610', [[10, 0, 500]]],
    ]);
    const [first, second] = journals;
    expect(first).toMatchObject({
      date: '2024-03-15',
      source: 'Manual Journal',
      description: 'Accrual',
      postedBy: null,
      postedOn: null,
      balances: true,
      debitTotalCents: 100000,
    });
    expect(first.lines[0]).toMatchObject({ accountCode: '2100', accountName: 'Accrued expenses (2100)', description: 'Accrual', reference: null });
    expect(first.lines[1]).toMatchObject({ accountCode: null, accountName: 'Bank', description: null });
    // A negative debit becomes 0.
    expect(second).toMatchObject({ debitTotalCents: 0, creditTotalCents: 500, balances: false });
  });

  it('takes the user column and the first non-empty user of a journal', () => {
    const { journals } = parse_account_transactions(
      gridOf([
        ['Date', 'Description', 'Debit', 'Credit', 'Account', 'Posted by'],
        ['#1'],
        ['01/03/2024', 'a', '10', '', 'Bank', ''],
        ['01/03/2024', 'b', '', '10', 'Sales', 'kim'],
        ['01/03/2024', 'c', '', '0', 'Sales', 'lee'],
      ]),
    );
    expect(journals[0]).toMatchObject({ postedBy: 'kim', description: 'a' });
    expect(journals[0].lines.map((l) => [l.description, l.accountName, l.debitCents, l.creditCents])).toEqual([
      ['a', 'Bank', 1000, 0],
      ['b', 'Sales', 0, 1000],
      ['c', 'Sales', 0, 0],
    ]);
  });

  it('raises issues for rows without amounts and journals without lines', () => {
    const { journals, issues } = parse_account_transactions(
      gridOf([
        ACCOUNT_HEADING,
        ['#5'],
        ['01/03/2024', '', 'no amount', '', '', 'Bank'],
        ['', '', 'just a note'],
        ['Total #5'],
        ['#6'],
        ['01/03/2024', '', 'x', '-', '-', ''],
        ['01/03/2024', '', 'y', '1', '', 'Bank'],
      ]),
    );
    expect(issues).toEqual([
      { row: 3, message: 'Journal #5: row has no debit or credit.' },
      { row: 2, message: 'Journal #5 had no posting lines.' },
      { row: 7, message: 'Journal #6: row has no debit or credit.' },
    ]);
    expect(lineSummary(journals)).toEqual([['6', [[8, 100, 0]]]]);
  });

  it('stops on a word in a debit cell of a journal row, not on a dash', () => {
    const rows = [ACCOUNT_HEADING, ['#1'], ['01/03/2024', '', 'a', '-', '5', 'Bank'], ['01/03/2024', '', 'b', 'n/a', '', 'Bank']];
    expect(() => parse_account_transactions(gridOf(rows))).toThrow(UNREADABLE(4));
  });

  it('ignores rows outside a journal, even unreadable ones', () => {
    const { journals } = parse_account_transactions(gridOf([ACCOUNT_HEADING, ['01/03/2024', '', 'a', 'n/a', '', 'Bank']]));
    expect(journals).toEqual([]);
  });

  it('falls back to fixed columns without a heading row', () => {
    const { journals } = parse_account_transactions(gridOf([['#7'], ['01/03/2024', 'MJ', 'Rent', '250.00', '', 'Rent (6100)']]));
    expect(journals[0].lines[0]).toMatchObject({ date: '2024-03-01', description: 'Rent', debitCents: 25000, accountCode: '6100' });
  });

  it('keeps unbalanced namesakes apart too', () => {
    const { journals } = parse_account_transactions(
      gridOf([ACCOUNT_HEADING, ['#45'], ['01/03/2024', '', 'a', '10', '', 'Bank'], ['#45'], ['01/03/2024', '', 'a', '', '10', 'Sales']]),
    );
    expect(journals.map((j) => [j.journalId, j.balances])).toEqual([
      ['45@row3', false],
      ['45@row5', false],
    ]);
  });

  it('reads a journal printed twice once and keeps two different namesakes apart', () => {
    const block = (id: string, amount: string) => [
      [`#${id}`],
      ['01/03/2024', '', 'a', amount, '', 'Bank'],
      ['01/03/2024', '', 'a', '', amount, 'Sales'],
    ];
    const { journals, issues } = parse_account_transactions(
      gridOf([ACCOUNT_HEADING, ...block('45', '10'), ...block('45', '10'), ...block('46', '1'), ...block('46', '2')]),
    );
    expect(journals.map((j) => [j.journalId, j.sourceJournalId])).toEqual([
      ['45', undefined],
      ['46@row9', '46'],
      ['46@row12', '46'],
    ]);
    expect(issues.map((i) => i.message)).toEqual([
      'Journal 45 is printed again with the same lines; it is read once.',
      'Duplicate journal number 46: 2 different journals use it (rows 9, 12). Each is kept as a separate journal.',
    ]);
  });
});

const TWO_ROW_HEADING = ['Date', 'Account', 'Account Name', 'Reference', 'Description', '', '', 'Amount'];
const amountRow = (date: string, account: string, name: string, ref: string, description: string, amount: string) => [
  date,
  account,
  name,
  ref,
  description,
  '',
  '',
  amount,
];
const batchRow = (batch: string, user: string) => ['', '0/0', batch, user];

describe('parse_two_row_general_journal', () => {
  it('pairs amount rows with the Batch ID row below or above, and groups by Batch ID', () => {
    const { journals, issues } = parse_two_row_general_journal(
      gridOf([
        TWO_ROW_HEADING,
        amountRow('01/03/2024', '1000', 'Bank', 'R1', 'Deposit', '150.00'),
        batchRow('4711', 'kim'),
        batchRow('4712', 'lee'),
        amountRow('02/03/2024', '4000', 'Sales', 'R2', 'Sale', '-80.00'),
        ['Entry type: normal'],
        amountRow('01/03/2024', '4000', 'Sales', 'R1', '', '-150.00'),
        batchRow('4711', 'pat'),
        ['Total for period', '', '', '', '', '', '', '70.00'],
      ]),
    );
    expect(issues).toEqual([]);
    expect(lineSummary(journals)).toEqual([
      ['4711', [[2, 15000, 0], [7, 0, 15000]]],
      ['4712', [[5, 0, 8000]]],
    ]);
    expect(journals[0]).toMatchObject({ postedBy: 'kim', description: 'Deposit', source: 'General Journal', date: '2024-03-01', balances: true });
    expect(journals[0].lines[0]).toMatchObject({ accountCode: '1000', accountName: 'Bank', reference: 'R1', description: 'Deposit' });
    expect(journals[0].lines[1].description).toBeNull();
  });

  it('takes the amount from column 8, then 7, then 6, then the last cell', () => {
    const rows = [
      ['01/03/2024', '1', 'A', '', '', '3.00', '2.00', ''],
      batchRow('100', ''),
      ['01/03/2024', '1', 'A', '', '', '3.00', '', '', '', '9.00'],
      batchRow('100', ''),
      ['01/03/2024', '1', 'A', '', '', '', '', '', '', '9.00'],
      batchRow('100', ''),
    ];
    expect(parse_two_row_general_journal(gridOf(rows)).journals[0].lines.map((l) => l.debitCents)).toEqual([200, 300, 900]);
  });

  it('stops on an error in the amount place of a paired row rather than take the next column', () => {
    const grid = gridOf([['01/03/2024', '1', 'A', '', '', '', '3.00', 'x'], batchRow('100', '')]);
    grid[0][7] = text_only_cell('#N/A');
    expect(() => parse_two_row_general_journal(grid)).toThrow(EXCEL_ERROR(1));
    // Unpaired, the row is only reported.
    const lone = gridOf([['01/03/2024', '1', 'A', '', '', '', '3.00', 'x']]);
    lone[0][7] = text_only_cell('#N/A');
    expect(parse_two_row_general_journal(lone).issues).toEqual([{ row: 1, message: 'Amount row had no matching Batch ID / user row next to it.' }]);
  });

  it('leaves the first of two amount rows unpaired and reports other lone rows', () => {
    const { journals, issues } = parse_two_row_general_journal(
      gridOf([
        amountRow('01/03/2024', '1000', 'Bank', '', '', '5.00'),
        amountRow('01/03/2024', '4000', 'Sales', '', '', '-5.00'),
        batchRow('200', ''),
        [],
        batchRow('201', ''),
        ['Period: March'],
        ['x', '', 'y', '', '', '', '', '12.00'],
      ]),
    );
    expect(issues).toEqual([
      { row: 1, message: 'Amount row had no matching Batch ID / user row next to it.' },
      { row: 5, message: 'Batch ID row had no matching posting row next to it.' },
      { row: 7, message: 'Row looks like a posting but could not be paired as a Format 2 two-row journal.' },
    ]);
    expect(lineSummary(journals)).toEqual([['200', [[2, 0, 500]]]]);
  });

  it('takes a dated row with a zero period as metadata, and refuses a row without a batch of 3 to 6 digits', () => {
    const rows = [['01/03/2024', '00 / 000', '123456', 'kim'], amountRow('01/03/2024', '1', 'A', '', '', '1.00'), ['', '0/0', '12', 'x']];
    const { journals, issues } = parse_two_row_general_journal(gridOf(rows));
    expect(journals.map((j) => [j.journalId, j.postedBy])).toEqual([['123456', 'kim']]);
    expect(issues).toEqual([]);
  });
});

describe('parse_id_block_report', () => {
  it('reads compact blocks with the poster, posting date and description from the header', () => {
    const { journals, issues } = parse_id_block_report(
      gridOf([
        ['Journal Report'],
        ['From 1 March 2024'],
        ['ID 301 Month-end accrual (Posted by Kim Smith on 15/03/2024)', '', '14/03/2024'],
        ['Account', 'Debit', 'Credit'],
        ['Rent (6100)', '1,000.00', ''],
        ['Accruals', '', '(1,000.00)'],
        ['Total', '1,000.00', '1,000.00'],
        [],
        ['Stray', '5.00', ''],
        ['id 302 Reversal'],
        ['Bank', '-', '0'],
        ['', '5.00', ''],
      ]),
    );
    expect(lineSummary(journals)).toEqual([['301', [[5, 100000, 0], [6, 0, 100000]]]]);
    expect(journals[0]).toMatchObject({
      postedBy: 'Kim Smith',
      postedOn: '2024-03-15',
      description: 'Month-end accrual',
      date: '2024-03-14',
      source: 'Manual Journal',
      balances: true,
    });
    expect(journals[0].lines[0]).toMatchObject({ accountCode: '6100', accountName: 'Rent (6100)', description: 'Month-end accrual', date: '2024-03-14' });
    expect(issues).toEqual([{ row: 10, message: 'Journal ID 302 had no posting lines.' }]);
  });

  it('reads the headed layout with its code, posted-on and posted-by columns', () => {
    const { journals } = parse_id_block_report(
      gridOf([
        ['Date', 'Ref', 'Account Code', 'Account', 'Debit', 'Credit', 'Posted On', 'Posted By'],
        ['ID 9 Payroll'],
        ['28/03/2024', '', '7000', 'Salaries', '500.00', '', '29/03/2024', 'lee'],
        ['28/03/2024', '', '', 'Bank (1000)', '', '500.00', '', 'kim'],
      ]),
    );
    expect(journals[0]).toMatchObject({ postedBy: 'lee', postedOn: '2024-03-29', date: '2024-03-28', description: 'Payroll' });
    expect(journals[0].lines.map((l) => [l.accountCode, l.accountName])).toEqual([
      ['7000', 'Salaries'],
      ['1000', 'Bank (1000)'],
    ]);
  });

  it('finds the wide layout from the first block when no heading row says', () => {
    const { journals } = parse_id_block_report(
      gridOf([
        ['ID 12 Wages'],
        [],
        ['01/03/2024', '', '7000', '', '300.00', '', '02/03/2024', 'pat'],
        ['01/03/2024', '', '', 'Bank', '', '-300.00', '', ''],
      ]),
    );
    // The blank row after the header closes the block before its lines.
    expect(journals).toEqual([]);
    const wide = parse_id_block_report(
      gridOf([
        ['ID 12 Wages'],
        ['01/03/2024', '', '7000', '', '300.00', '', '02/03/2024', 'pat'],
        ['01/03/2024', '', '', 'Bank', '', '-300.00', '', ''],
      ]),
    ).journals[0];
    expect(wide).toMatchObject({ postedBy: 'pat', postedOn: '2024-03-02', balances: true });
    // A printed negative becomes its magnitude; an account without a code keeps the code none.
    expect(wide.lines.map((l) => [l.accountCode, l.accountName, l.debitCents, l.creditCents])).toEqual([
      ['7000', '7000', 30000, 0],
      [null, 'Bank', 0, 30000],
    ]);
  });

  it('ends a block at a blank row, so a later line is ignored', () => {
    const { journals } = parse_id_block_report(gridOf([['ID 1'], ['Bank', '10', ''], [], ['Sales', '', '10']]));
    expect(lineSummary(journals)).toEqual([['1', [[2, 1000, 0]]]]);
  });

  it('joins two blocks of one number when either does not balance, and keeps balanced namesakes apart', () => {
    const joined = parse_id_block_report(gridOf([['ID 45'], ['Bank', '10', ''], [], ['ID 45'], ['Sales', '', '10']]));
    expect(lineSummary(joined.journals)).toEqual([['45', [[2, 1000, 0], [5, 0, 1000]]]]);
    expect(joined.journals[0].balances).toBe(true);
    expect(joined.issues).toEqual([]);
    const apart = parse_id_block_report(
      gridOf([['ID 45'], ['Bank', '10', ''], ['Sales', '', '10'], [], ['ID 45'], ['Bank', '20', ''], ['Sales', '', '20']]),
    );
    expect(apart.journals.map((j) => j.journalId)).toEqual(['45@row2', '45@row6']);
  });

  it('stops on an error in a debit cell of a block line', () => {
    const grid = gridOf([['ID 1'], ['Bank', '', '']]);
    grid[1][1] = text_only_cell('#VALUE!');
    expect(() => parse_id_block_report(grid)).toThrow(EXCEL_ERROR(2));
  });
});
