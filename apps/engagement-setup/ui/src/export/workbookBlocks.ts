// The building blocks of the opening-balance working paper's sheets: title,
// section and field rows and tables over a sheet of a fixed number of
// columns, on the suite's one workbook look (palette, money format, text
// cells that never read as formulas, exact cents, page set-up, row styles
// and fitted heights). Rows go straight to the streaming writer, each as
// high as its wrapped texts need, so a sheet of any length is never held
// in memory.
//
//   const book = new WorkbookWriter({ creator: 'Ledvik Audit' });
//   const sheet = new PaperSheet(book, 'Review', [13, 38, 19], 'Opening Balance Test');
//   sheet.title('Opening Balance Test · review');
//   sheet.fields([['Entity', 'Acme'], ['Saved revision', 4]]);
//   sheet.table(['Account', 'Amount'], [['1000', '12.50']], [2]);
//   sheet.end();

import { parseExactAmount, reportAmount } from '@ledvik/ui-shared/opening-balance';
import {
  bodyCellStyle,
  defaultRowHeight,
  exactCents,
  fittedHeight,
  headerCellStyle,
  headerRowHeight,
  maxRowHeight,
  moneyFormat,
  safeText,
  sheetSetup,
  totalCellStyle,
  totalRowHeight,
} from '@ledvik/ui-shared/workbook';
import { columnName, type SheetWriter, type WorkbookWriter, type WrittenCell } from '@ledvik/ui-shared/workbook/writer';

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

/** The height of the title row, points. */
const TITLE_HEIGHT = 34;

/** One sheet of the working paper, `widths.length` columns wide. */
export class PaperSheet {
  readonly columns: number;
  private readonly sheet: SheetWriter;
  private readonly widths: readonly number[];
  private readonly header: number;
  private readonly body: number;
  private readonly label: number;
  private readonly bodyMoney: number;
  private readonly total: number;
  private readonly totalMoney: number;

  constructor(book: WorkbookWriter, name: string, widths: readonly number[], footerTitle: string) {
    this.sheet = book.addSheet(name, sheetSetup(widths, footerTitle));
    this.columns = widths.length;
    this.widths = widths;
    this.header = book.style(headerCellStyle);
    this.body = book.style(bodyCellStyle);
    this.label = book.style({ ...bodyCellStyle, font: { ...bodyCellStyle.font, bold: true, size: 10 } });
    this.bodyMoney = book.style({ ...bodyCellStyle, numFmt: moneyFormat });
    this.total = book.style(totalCellStyle);
    this.totalMoney = book.style({ ...totalCellStyle, numFmt: moneyFormat });
  }

  /** The number of the last row written. */
  get rowCount(): number {
    return this.sheet.rowCount;
  }

  /** Row 1: the title over every column, header style, 34 points high. */
  title(text: string): number {
    return this.put([textCell(text)], this.styles(this.header, this.columns), TITLE_HEIGHT, true, [1, this.columns], 1);
  }

  /** A row with the text over every column, section style. */
  section(text: string): number {
    return this.put([textCell(text)], this.styles(this.total, this.columns), totalRowHeight, false, [1, this.columns]);
  }

  /** One row per pair: the label in bold, the value (a number stays a number) over the other columns. */
  fields(pairs: readonly (readonly [string, CellValue | undefined])[]): void {
    for (const [label, value] of pairs) {
      const styles = this.styles(this.body, this.columns);
      styles[0] = this.label;
      const cells = [textCell(label), typeof value === 'number' ? value : textCell(value)];
      this.put(cells, styles, defaultRowHeight, true, this.columns > 2 ? [2, this.columns] : undefined);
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
    this.put(
      headings.map((heading) => textCell(heading)),
      this.styles(this.header, width),
      headerRowHeight,
      true,
    );
    const money = new Set(moneyColumns);
    for (const values of rows) {
      const cells = values.map((value, index) => {
        if (money.has(index + 1) && typeof value === 'string') return amountCell(value);
        return typeof value === 'number' ? value : textCell(value);
      });
      const styles = this.styles(this.body, Math.max(width, cells.length));
      const noted: number[] = [];
      for (const column of money) {
        const cell = cells[column - 1];
        if (typeof cell === 'number') styles[column - 1] = this.bodyMoney;
        else if (typeof cell === 'string') noted.push(column);
      }
      const at = this.put(cells, styles, defaultRowHeight, true);
      for (const column of noted) this.sheet.note(at, column, UNSAFE_AMOUNT_NOTE);
    }
  }

  /** A row of values already converted; numbers in the given columns get the money format. */
  row(values: readonly CellValue[], numberColumns: readonly number[], style: 'body' | 'section' = 'body'): number {
    const body = style === 'body';
    const styles = this.styles(body ? this.body : this.total, Math.max(this.columns, values.length));
    for (const column of numberColumns) if (typeof values[column - 1] === 'number') styles[column - 1] = body ? this.bodyMoney : this.totalMoney;
    return this.put([...values], styles, body ? defaultRowHeight : totalRowHeight, body);
  }

  /** Repeats rows `first` to `last` at the top of every printed page. */
  printTitles(first: number, last: number = first): void {
    this.sheet.printTitlesRow = `${first}:${last}`;
  }

  /** Ends the sheet, its print area from A1 to the last row and the last used column. */
  end(): void {
    this.sheet.printArea = `A1:${columnName(Math.max(1, this.sheet.lastUsedColumn))}${Math.max(1, this.sheet.rowCount)}`;
    this.sheet.end();
  }

  private styles(style: number, count: number): number[] {
    return new Array<number>(count).fill(style);
  }

  private widthOf(column: number): number {
    return this.widths[column - 1] ?? 9;
  }

  /**
   * Writes a row as high as its tallest wrapped text needs (`base` at
   * least, 409 at most), a merge's first cell as wide as the columns it
   * covers.
   */
  private put(cells: WrittenCell[], styles: readonly number[], base: number, wraps: boolean, merge?: readonly [number, number], at?: number): number {
    let height = base;
    if (wraps) {
      for (let i = 0; i < cells.length; i += 1) {
        const value = cells[i];
        if (typeof value !== 'string' || value === '') continue;
        const column = i + 1;
        let width = this.widthOf(column);
        if (merge && column === merge[0]) for (let right = column + 1; right <= merge[1]; right += 1) width += this.widthOf(right);
        height = fittedHeight(height, value, width);
      }
    }
    const row = this.sheet.row(cells, styles, Math.min(height, maxRowHeight), at);
    if (merge) this.sheet.merge(row, merge[0], merge[1]);
    return row;
  }
}
