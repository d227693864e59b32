// The building blocks of the opening-balance working paper's sheets: title,
// section and field rows and tables over a sheet of a fixed number of
// columns, on the suite's one workbook look (palette, money format, text
// cells that never read as formulas, exact cents, page set-up, row styles
// and fitted heights).
//
//   const sheet = new PaperSheet(book.addWorksheet('Review'), [13, 38, 19], 'Opening Balance Test');
//   sheet.title('Opening Balance Test · review');
//   sheet.fields([['Entity', 'Acme'], ['Saved revision', 4]]);
//   sheet.table(['Account', 'Amount'], [['1000', '12.50']], [2]);
//   sheet.finish();

import type { Row, Worksheet } from 'exceljs';
import { parseExactAmount, reportAmount } from '@ledvik/ui-shared/opening-balance';
import { exactCents, fitRowHeights, moneyFormat, safeText, setUpSheet, styleBodyRow, styleHeaderRow, styleTotalRow } from '@ledvik/ui-shared/workbook';

export const UNSAFE_AMOUNT_NOTE = 'Exact source amount preserved as text because numeric conversion was unsafe.';
export const SOURCE_AMOUNT_INVALID = 'SOURCE_AMOUNT_INVALID';

/** A cell's value as the sheets hold it: text, a number, or empty. */
export type CellValue = string | number | null;

/** Any value as text that a spreadsheet never reads as a formula; null or empty gives an empty cell. */
export const textCell = (value: unknown): string | null => safeText(value);

/**
 * An amount text as a number of whole cents over 100 when it has at most two
 * decimals and its cents lie within plus or minus 2^53 − 1; otherwise the
 * text (as textCell). Empty gives an empty cell.
 */
export const amountCell = (text: string | null | undefined): number | string | null => exactCents(text);

const AMOUNT_SHAPE = /^-?(0|[1-9][0-9]*)(\.[0-9]+)?$/;

/**
 * An amount inside a sentence: "Not available" for none; "0" for zero, the
 * whole part grouped in threes with spaces, two decimals (all of them for an
 * exact amount with more), negatives in brackets. A text that is no amount
 * stops the build with "SOURCE_AMOUNT_INVALID".
 */
export function amountDisplay(text: string | null | undefined): string {
  if (text === null || text === undefined) return 'Not available';
  const trimmed = text.trim();
  if (!AMOUNT_SHAPE.test(trimmed)) throw new Error(SOURCE_AMOUNT_INVALID);
  if ((trimmed.split('.')[1]?.length ?? 0) > 2) parseExactAmount(trimmed);
  return reportAmount(trimmed);
}

const columnLetters = (column: number): string => {
  let out = '';
  for (let n = column; n > 0; n = Math.floor((n - 1) / 26)) out = String.fromCharCode(65 + ((n - 1) % 26)) + out;
  return out;
};

/** One sheet of the working paper, `widths.length` columns wide. */
export class PaperSheet {
  readonly sheet: Worksheet;
  readonly columns: number;

  constructor(sheet: Worksheet, widths: readonly number[], footerTitle: string) {
    this.sheet = sheet;
    this.columns = widths.length;
    setUpSheet(sheet, footerTitle);
    widths.forEach((width, index) => {
      sheet.getColumn(index + 1).width = width;
    });
  }

  /** Row 1: the title over every column, header style, 34 points high. */
  title(text: string): Row {
    const row = this.sheet.getRow(1);
    row.getCell(1).value = textCell(text);
    this.sheet.mergeCells(1, 1, 1, this.columns);
    styleHeaderRow(row, this.columns);
    row.height = 34;
    return row;
  }

  /** A row with the text over every column, section style. */
  section(text: string): Row {
    const row = this.sheet.addRow([textCell(text)]);
    this.sheet.mergeCells(row.number, 1, row.number, this.columns);
    styleTotalRow(row, this.columns);
    return row;
  }

  /** One row per pair: the label in bold, the value (a number stays a number) over the other columns. */
  fields(pairs: readonly (readonly [string, CellValue | undefined])[]): void {
    for (const [label, value] of pairs) {
      const row = this.sheet.addRow([textCell(label), typeof value === 'number' ? value : textCell(value)]);
      if (this.columns > 2) this.sheet.mergeCells(row.number, 2, row.number, this.columns);
      styleBodyRow(row, this.columns);
      row.getCell(1).font = { ...row.getCell(1).font, bold: true, size: 10 };
    }
  }

  /**
   * A header row of the headings, then one body row per entry. Numbers stay
   * numbers and texts become text cells; in the money columns (1-based) an
   * entry's amount text becomes an amount cell: a number in the money
   * format, or text with the note that it was kept exact.
   */
  table(headings: readonly string[], rows: readonly (readonly CellValue[])[], moneyColumns: readonly number[] = []): void {
    const width = headings.length;
    styleHeaderRow(this.sheet.addRow(headings.map((heading) => textCell(heading))), width);
    const money = new Set(moneyColumns);
    for (const values of rows) {
      const cells = values.map((value, index) => {
        if (money.has(index + 1) && typeof value === 'string') return amountCell(value);
        return typeof value === 'number' ? value : textCell(value);
      });
      const row = this.sheet.addRow(cells);
      styleBodyRow(row, width);
      for (const column of money) this.markMoney(row, column);
    }
  }

  /** A row of values already converted; numbers in the given columns get the money format. */
  row(values: readonly CellValue[], numberColumns: readonly number[], style: 'body' | 'section' = 'body'): Row {
    const row = this.sheet.addRow([...values]);
    if (style === 'body') styleBodyRow(row, this.columns);
    else styleTotalRow(row, this.columns);
    for (const column of numberColumns) if (typeof row.getCell(column).value === 'number') row.getCell(column).numFmt = moneyFormat;
    return row;
  }

  private markMoney(row: Row, column: number): void {
    const cell = row.getCell(column);
    if (typeof cell.value === 'number') cell.numFmt = moneyFormat;
    else if (typeof cell.value === 'string') cell.note = UNSAFE_AMOUNT_NOTE;
  }

  /** Repeats rows `first` to `last` at the top of every printed page. */
  printTitles(first: number, last: number = first): void {
    this.sheet.pageSetup.printTitlesRow = `${first}:${last}`;
  }

  /** Fits the row heights; run once the sheet is written. */
  fit(): void {
    fitRowHeights(this.sheet);
  }

  /** The print area from A1 to the last row and the last used column. */
  setPrintArea(): void {
    let last = 1;
    this.sheet.eachRow({ includeEmpty: false }, (row) => {
      row.eachCell({ includeEmpty: false }, (_cell, column) => {
        last = Math.max(last, column);
      });
    });
    this.sheet.pageSetup.printArea = `A1:${columnLetters(last)}${Math.max(1, this.sheet.rowCount)}`;
  }
}
