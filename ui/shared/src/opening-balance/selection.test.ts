import { describe, expect, it } from 'vitest';
import { checkSelectionPeriod, datesInText, readYearEndDate, selectionIssues, type ImportSelection } from './selection';
import type { SourceCell, SourceSheet } from './workbook';

function sheetOf(name: string, rows: string[][]): SourceSheet {
  const cells: SourceCell[] = [];
  rows.forEach((texts, r) =>
    texts.forEach((text, c) => {
      if (text !== '') {
        const address = `${String.fromCharCode(65 + c)}${r + 1}`;
        cells.push({ address, rowNumber: r + 1, columnNumber: c + 1, formatted: text, raw: text, cellType: 's', hasCachedValue: true });
      }
    }),
  );
  const width = Math.max(...rows.map((r) => r.length));
  return {
    sheetName: name,
    usedRange: `A1:${String.fromCharCode(64 + width)}${rows.length}`,
    merges: [],
    cells,
    visibility: { hiddenRows: [], hiddenColumnRanges: [], hiddenSheet: false },
  };
}

const REQUIRED = '2024-02-29';
const caseware = sheetOf('FTB', [
  ['Final trial balance', '', '', '', ''],
  ['Year end: February 29, 2024', '', '', '', ''],
  ['Account', 'Prelim', 'Rep', 'Rep 02/23', 'YTD movement'],
  ['1000 Cash', '5', '5', '4', '1'],
]);
const client = sheetOf('TB', [
  ['Code', 'Description', 'Closing 2024-02-29', 'Closing 2023-02-28', 'Budget'],
  ['1000', 'Cash', '5', '4', '3'],
]);

const prior: ImportSelection = {
  role: 'priorAuditedClosing',
  provider: 'caseware',
  sheetName: 'FTB',
  balanceDate: REQUIRED,
  reportDate: REQUIRED,
  reportDateEvidence: { address: 'A2', text: 'Year end: February 29, 2024' },
  headerRow: 3,
  firstDataRow: 4,
  codeColumn: null,
  descriptionColumn: null,
  combinedColumn: 1,
  signedBalanceColumn: 3,
  debitColumn: null,
  creditColumn: null,
  blankAsZero: false,
  dashAsZero: false,
  confirmed: true,
};
const clientSelection: ImportSelection = {
  ...prior,
  role: 'clientOpeningComparative',
  provider: 'client',
  sheetName: 'TB',
  reportDate: null,
  reportDateEvidence: undefined,
  headerRow: 1,
  firstDataRow: 2,
  codeColumn: 1,
  descriptionColumn: 2,
  combinedColumn: null,
};

const CASES: [string, SourceSheet, ImportSelection, string[]][] = [
    ['a sound prior selection', caseware, prior, []],
    ['a sound client selection', client, clientSelection, []],
    ['an unconfirmed one', client, { ...clientSelection, confirmed: false }, ['SELECTION_UNCONFIRMED']],
    ['a data row of zero', client, { ...clientSelection, firstDataRow: 0 }, ['DATA_ROW_INVALID', 'HEADER_ROW_INVALID']],
    ['a header row below the data', client, { ...clientSelection, headerRow: 3 }, ['HEADER_ROW_INVALID']],
    ['code, name and combined together', client, { ...clientSelection, combinedColumn: 4, signedBalanceColumn: 3 }, ['ACCOUNT_COLUMNS_INVALID']],
    ['a signed column beside a debit', client, { ...clientSelection, debitColumn: 4 }, ['AMOUNT_COLUMNS_INVALID', 'SELECTED_COLUMN_PERIOD_MISMATCH']],
    ['a column past the used range', client, { ...clientSelection, signedBalanceColumn: 6 }, ['COLUMN_OUTSIDE_SHEET']],
    ['one column in two roles', client, { ...clientSelection, signedBalanceColumn: 2 }, ['COLUMN_COLLISION']],
    ['the client role on the prior side', caseware, { ...prior, provider: 'client' }, ['WRONG_SOURCE_ROLE']],
    ['another sheet', caseware, { ...prior, sheetName: 'Other' }, ['SHEET_MISMATCH']],
    ['another prior date', caseware, { ...prior, balanceDate: '2024-02-28' }, ['WRONG_PRIOR_DATE']],
    ['another client date', client, { ...clientSelection, balanceDate: '2024-02-28' }, ['WRONG_CLIENT_OPENING_DATE']],
    ['a report date before the balance date', caseware, { ...prior, reportDate: '2023-02-28' }, ['REPORT_PERIOD_MISMATCH', 'REPORT_YEAR_END_EVIDENCE_MISMATCH', 'SELECTED_COLUMN_PERIOD_MISMATCH']],
    ['a later report date without its evidence', caseware, { ...prior, reportDate: '2025-02-28', reportDateEvidence: undefined }, ['REPORT_PERIOD_MISMATCH', 'SELECTED_COLUMN_PERIOD_MISMATCH']],
    ['evidence whose text differs', caseware, { ...prior, reportDateEvidence: { address: 'A2', text: 'Year end: 2024-02-29' } }, ['REPORT_YEAR_END_EVIDENCE_MISMATCH']],
    ['evidence of a missing cell', caseware, { ...prior, reportDateEvidence: { address: 'E9', text: 'Year end: February 29, 2024' } }, ['REPORT_YEAR_END_EVIDENCE_MISMATCH']],
    ['a YTD column', caseware, { ...prior, signedBalanceColumn: 5 }, ['MOVEMENT_COLUMN_SELECTED']],
    ['a budget column', client, { ...clientSelection, signedBalanceColumn: 5 }, ['MOVEMENT_COLUMN_SELECTED']],
    ['rep of another month', caseware, { ...prior, signedBalanceColumn: 4 }, ['SELECTED_COLUMN_PERIOD_MISMATCH']],
    ['a prelim column on a reporting header', caseware, { ...prior, signedBalanceColumn: 2 }, ['REPORTING_COLUMN_REQUIRED']],
    ['a heading dated another day', client, { ...clientSelection, signedBalanceColumn: 4 }, ['SELECTED_COLUMN_PERIOD_MISMATCH']],
];
const PERIOD_CODES = ['REPORT_PERIOD_MISMATCH', 'MOVEMENT_COLUMN_SELECTED', 'SELECTED_COLUMN_PERIOD_MISMATCH', 'REPORTING_COLUMN_REQUIRED'];

describe('selection issues', () => {
  it.each(CASES)('%s', (_name, sheet, selection, issues) => {
    expect(selectionIssues(sheet, selection, REQUIRED)).toEqual(issues);
  });

  it.each(CASES.filter(([, , selection]) => selection.balanceDate === REQUIRED))('the period checks alone of %s', (_name, sheet, selection, issues) => {
    const header = sheet.cells.filter((c) => c.rowNumber === selection.headerRow);
    expect(checkSelectionPeriod(selection, REQUIRED, header).sort()).toEqual(issues.filter((code) => PERIOD_CODES.includes(code)).sort());
  });

  it('reads a heading date with its month written out or in three letters', () => {
    const headings = ['Closing balance 28 Feb 2025', 'Balance 29 Feb 2024', 'Balance February 29, 2024', 'Closing 30 Sept 2023', 'Balance', 'Balance 29 Febr 2024'];
    const sheet = sheetOf('TB', [['Code', 'Description', ...headings], ['1000', 'Cash', ...headings.map(() => '5')]]);
    const issuesOf = (column: number) => selectionIssues(sheet, { ...clientSelection, signedBalanceColumn: column }, REQUIRED);
    expect(headings.map((_, i) => issuesOf(i + 3))).toEqual([['SELECTED_COLUMN_PERIOD_MISMATCH'], [], [], ['SELECTED_COLUMN_PERIOD_MISMATCH'], [], []]);
    expect(headings.map((h) => datesInText(h))).toEqual([['2025-02-28'], ['2024-02-29'], ['2024-02-29'], ['2023-09-30'], [], []]);
  });

  it('takes a two-digit rep year in the required century, and needs a report date on or after the required date', () => {
    const february = sheetOf('FTB', [['Account', 'Prelim', 'Rep 2/24'], ['1000 Cash', '1', '1']]);
    const selection = { ...prior, headerRow: 1, firstDataRow: 2, reportDateEvidence: undefined };
    expect(selectionIssues(february, selection, REQUIRED)).toEqual([]);
    expect(selectionIssues(february, { ...selection, reportDate: null }, REQUIRED)).toEqual(['SELECTED_COLUMN_PERIOD_MISMATCH']);
  });
});

describe('year-end dates in a text', () => {
  it.each<[string, boolean, string | null]>([
    ['Balance at 28 February 2024', false, '2024-02-28'],
    ['Balance 28 Feb 2024', false, null],
    ['Balance 28 Feb 2024', true, '2024-02-28'],
    ['Year end: 31/03/2024, printed 05/04/2024', false, '2024-03-31'],
    ['3/1/2024', false, '2024-01-03'],
    ['2024-13-01', false, null],
    ['Year end: February 29, 2024', false, '2024-02-29'],
  ])('%j (lenient %s) is %j', (text, lenient, date) => {
    expect(readYearEndDate(text, lenient)).toBe(date);
  });
});
