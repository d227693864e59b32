import { describe, expect, it } from 'vitest';
import { buildClientCandidate } from './candidate';
import type { ImportSelection } from './selection';
import { readOpeningWorkbook } from './workbook';
import { row, workbookBytes } from './workbookFixture';

const DATE = '2023-02-28';
const SELECTION: ImportSelection = {
  role: 'clientOpeningComparative',
  provider: 'client',
  sheetName: 'TB',
  balanceDate: DATE,
  reportDate: null,
  headerRow: 1,
  firstDataRow: 2,
  codeColumn: null,
  descriptionColumn: null,
  combinedColumn: 1,
  signedBalanceColumn: 2,
  debitColumn: null,
  creditColumn: null,
  blankAsZero: false,
  dashAsZero: false,
  confirmed: true,
};

type Rows = (string | number | null)[][];
const HEADER = ['Account', 'Balance 28 Feb 2023', 'Notes'];
const block = (page: string): Rows => [['Acme (Pty) Ltd', '01/03/2023 10:15:00'], ['Trial Balance', page], HEADER];

async function furnitureRows(rows: Rows): Promise<number[]> {
  const book = await readOpeningWorkbook(workbookBytes({ sheets: [{ name: 'TB', rows: rows.map((v, i) => row(i + 1, v)).join('') }] }), 'clientOpeningComparative');
  const built = await buildClientCandidate(book, SELECTION, DATE, { basename: 'tb.xlsx', scope: 'unknown', profitRepresentation: 'unknown', closingBasis: 'uncertain' }, 1);
  return built.rows.filter((r) => r.issues.includes('REPEATED_TB_PAGE_FURNITURE')).map((r) => r.sourceRowNumber);
}

describe('repeated page headings of a combined client trial balance', () => {
  it.each([
    ['pages 2 and 3 of 3', block('Page 2 of 3'), block('Page 3 of 3'), [3, 4, 5, 7, 8, 9]],
    ['one repeated page', block('Page 2 of 3'), [], []],
    ['two blocks both page 2', block('Page 2 of 3'), block('Page 2 of 3'), []],
    ['a page number written 02', block('Page 02 of 3'), block('Page 3 of 3'), []],
    ['another page count', block('Page 2 of 3'), block('Page 3 of 4'), []],
  ])('%s', async (_case, first, second, expected) => {
    const rows: Rows = [HEADER, ['1000 Cash at bank', 10], ...first, ['2000 Trade payables', -4], ...second, ['3000 Loan', -6]];
    expect(await furnitureRows(rows)).toEqual(expected);
  });
});
