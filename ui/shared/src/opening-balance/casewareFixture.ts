// Test fixtures only: a small CaseWare working trial balance report (title,
// year-end line, Account / Prelim / Adj's / Reclass / Rep headings on row 3,
// bold numbered group lines, a repeated heading, Printed and Page lines and
// the Net Income (Loss) line), written with bold group captions.
import type { ImportSelection } from './selection';
import { row, workbookBytes } from './workbookFixture';

export type FixtureRows = (string | number | null)[][];

export const CASEWARE_ROWS: FixtureRows = [
  ['Final Trial Balance - Acme'],
  ['Year end: February 28, 2023'],
  ['Account', 'Prelim', "Adj's", 'Reclass', 'Rep'],
  ['1 Assets', null, null, null, 350],
  ['1.1 Current assets', null, null, null, 150],
  ['1000 Bank', 100, 0, 0, 100],
  ['1100 Debtors', 50, 0, 0, 50],
  ['1.2 Non-current assets', null, null, null, 200],
  ['1500 Equipment', 200, 0, 0, 200],
  ['Account', null, null, null, 'Rep'],
  ['2 Liabilities', null, null, null, -80],
  ['2.1 Creditors', null, null, null, -80],
  ['2000 Trade creditors', -80, 0, 0, -80],
  ['Printed 01/03/2023 10:15'],
  ['Page 1'],
  ['Net Income (Loss)', null, null, null, 270],
];

/** The rows whose account caption is bold: the numbered group lines. */
export const CASEWARE_GROUP_ROWS = [4, 5, 8, 11, 12];

const STYLES = '<fonts count="2"><font/><font><b/></font></fonts><cellXfs count="3"><xf fontId="0"/><xf fontId="1"/><xf fontId="0" numFmtId="2" applyNumberFormat="1"/></cellXfs>';

/** The workbook of these rows on a sheet "WTB", group captions in bold and the numbers at `twoDecimals` (addresses) shown as 0.00. */
export function casewareWorkbook(rows: FixtureRows = CASEWARE_ROWS, bold: readonly number[] = CASEWARE_GROUP_ROWS, twoDecimals: readonly string[] = []): Uint8Array {
  const xml = rows
    .map((values, i) => {
      const r = i + 1;
      let plain = row(r, values);
      for (const address of twoDecimals) plain = plain.replace(`<c r="${address}"><v>`, `<c r="${address}" s="2"><v>`);
      return bold.includes(r) ? plain.replace(`<c r="A${r}" t="inlineStr">`, `<c r="A${r}" s="1" t="inlineStr">`) : plain;
    })
    .join('');
  return workbookBytes({ sheets: [{ name: 'WTB', rows: xml }], styles: STYLES });
}

export const casewareSelection = (balanceDate: string, patch: Partial<ImportSelection> = {}): ImportSelection => ({
  role: 'priorAuditedClosing',
  provider: 'caseware',
  sheetName: 'WTB',
  balanceDate,
  reportDate: balanceDate,
  headerRow: 3,
  firstDataRow: 4,
  codeColumn: null,
  descriptionColumn: null,
  combinedColumn: 1,
  signedBalanceColumn: 5,
  debitColumn: null,
  creditColumn: null,
  blankAsZero: false,
  dashAsZero: false,
  confirmed: true,
  ...patch,
});

const HEAD: FixtureRows = [['Final Trial Balance - Acme'], ['Year end: February 28, 2023'], ['Account', 'Prelim', "Adj's", 'Reclass', 'Rep']];

/** Report layouts whose group lines only the report's wider figures prove: rows (from row 4 on), bold rows, and what each group line becomes. */
export const CASEWARE_PROOFS: { name: string; rows: FixtureRows; bold: number[]; expect: Record<number, string[]> }[] = [
  {
    // Group 1.3 printed inside group 2 counts under group 1, and then every group adds up.
    name: 'a group printed under another depth-1 group',
    rows: [...HEAD, ['1 Assets', null, null, null, 150], ['1000 Bank', 100, 0, 0, 100], ['2 Liabilities', null, null, null, -100], ['2000 Loan', -100, 0, 0, -100], ['1.3 Debtors', null, null, null, 50], ['1300 Debtors', 50, 0, 0, 50]],
    bold: [4, 6, 8],
    expect: { 4: ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_LEAF_RECONCILED'], 6: ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_LEAF_RECONCILED'], 8: ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_LEAF_RECONCILED'] },
  },
  {
    name: 'summary lines repeating the following and the preceding sibling section',
    rows: [...HEAD, ['1 Assets', null, null, null, 100], ['1.1 Cash summary', null, null, null, 100], ['1.2 Cash', null, null, null, 100], ['1000 Bank', 100, 0, 0, 100], ['1.3 Cash repeated', null, null, null, 100]],
    bold: [4, 5, 6, 8],
    expect: {
      4: ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_LEAF_RECONCILED'],
      5: ['CASEWARE_GROUP_FOLLOWING_SECTION_RECONCILED'],
      6: ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_LEAF_RECONCILED'],
      8: ['CASEWARE_GROUP_PRECEDING_SECTION_RECONCILED'],
    },
  },
  {
    // Group 1 has no accounts; its line 1.1 repeats line 2.1 of the next section.
    name: 'a line repeating the same line of the parallel section',
    rows: [...HEAD, ['1 Gross', null, null, null, 100], ['1.1 Sales', null, null, null, 100], ['2 Net', null, null, null, 100], ['2.1 Sales', null, null, null, 100], ['4000 Sales', 100, 0, 0, 100]],
    bold: [4, 5, 6, 7],
    expect: {
      4: ['CASEWARE_GROUP_FOLLOWING_SECTION_RECONCILED'],
      5: ['CASEWARE_GROUP_WITHOUT_DETAIL', 'CASEWARE_GROUP_ADJACENT_SECTION_RECONCILED'],
      6: ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_CHILDREN_RECONCILED', 'CASEWARE_GROUP_LEAF_RECONCILED'],
      7: ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_LEAF_RECONCILED'],
    },
  },
  {
    // A nil line 1.3 beside two reconciled siblings, zero in both reported columns.
    name: 'a nil group proved by its reconciled siblings',
    rows: [
      ['Final Trial Balance - Acme'],
      ['Year end: February 28, 2023'],
      ['Account', 'Prelim', "Adj's", 'Reclass', 'Rep', 'Rep 02/22'],
      ['1 Assets', null, null, null, 150, 120],
      ['1.1 Cash', null, null, null, 100, 80],
      ['1000 Bank', 100, 0, 0, 100, 80],
      ['1.2 Debtors', null, null, null, 50, 40],
      ['1100 Debtors', 50, 0, 0, 50, 40],
      ['1.3 Inventory', null, null, null, 0, 0],
    ],
    bold: [4, 5, 7, 9],
    expect: {
      4: ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_CHILDREN_RECONCILED', 'CASEWARE_GROUP_LEAF_RECONCILED'],
      5: ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_LEAF_RECONCILED'],
      7: ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_LEAF_RECONCILED'],
      9: ['CASEWARE_GROUP_EMPTY', 'CASEWARE_GROUP_EMPTY_HIERARCHY_PROVED'],
    },
  },
  {
    // FAVEH is taken as the code: it sits under a dotted group and FA100 begins with its letters.
    name: 'an account code of five capitals vouched for by another code',
    rows: [...HEAD, ['1 Assets', null, null, null, 150], ['1.1 Fixed assets', null, null, null, 150], ['FA100 Equipment', 100, 0, 0, 100], ['FAVEH Motor vehicles', 50, 0, 0, 50]],
    bold: [4, 5],
    expect: { 4: ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_CHILDREN_RECONCILED', 'CASEWARE_GROUP_LEAF_RECONCILED'], 5: ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_LEAF_RECONCILED'] },
  },
];
