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
