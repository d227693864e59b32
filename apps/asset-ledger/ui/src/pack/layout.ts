// The layout operations every sheet of the audit pack is made of: the page
// set-up, the title band, section headings, tables with their header, body,
// total, filter and frozen header, labelled values and coloured callouts.
// Each returns the next row to write on.
//
//   setUpSheet(sheet, 'Acme — FY 2026');
//   let at = writeSheetTitle(sheet, 'Leased Assets', 'Acme — assets held under lease at 28 February 2026.');
//   at = writeTable(sheet, at, ['Asset code', 'Cost'], [['LV01', 1200]], { formats: { 2: packFormats.money } });

import type { Cell, CellValue, Row, Style, Worksheet } from 'exceljs';
import { defaultRowHeight, palette as suitePalette, safeText, sheetPage, styleBodyRow, styleHeaderRow, styleTotalRow } from '@ledvik/ui-shared/workbook';

/** ARGB colours of the pack: the suite's, and the callouts' amber, red and green. */
export const packPalette = {
  ...suitePalette,
  amber: 'FFFEF3C7',
  red: 'FFFEE2E2',
  green: 'FFDCFCE7',
} as const;

export const packFormats = {
  money: '#,##0.00;[Red](#,##0.00);"-"',
  years: '#,##0.0" yrs";@',
  date: 'yyyy-mm-dd',
} as const;

/** What a table cell may hold; texts are guarded and amounts that are not finite left blank. */
export type PackCell = string | number | boolean | Date | null | undefined;

const solid = (argb: string) => ({ type: 'pattern' as const, pattern: 'solid' as const, fgColor: { argb } });
const hair = { style: 'hair' as const, color: { argb: packPalette.border } };

/** A cell's value: text through safeText, a number only when finite, nothing else stored. */
export function cellValue(value: PackCell): CellValue {
  if (value === null || value === undefined) return null;
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'boolean' || value instanceof Date) return value;
  return safeText(value);
}

/** The footer codes: the text on the left, the page in the centre and the program on the right, all 9 points. */
export function packFooter(text: string): string {
  return `&L&9${text.replace(/&/g, '&&')}&C&9Page &P of &N&R&9Ledvik Asset Ledger`;
}

/** Landscape A4, one page wide, narrow margins, rows 18 points, the footer. */
export function setUpSheet(sheet: Worksheet, footer: string): void {
  sheet.properties.defaultRowHeight = defaultRowHeight;
  sheet.pageSetup = { ...sheet.pageSetup, ...sheetPage, fitToPage: true, margins: { ...sheetPage.margins } };
  sheet.headerFooter = { ...sheet.headerFooter, oddFooter: packFooter(footer) };
}

/** The title band across A to H, the subtitle below it; content starts on row 4. */
export function writeSheetTitle(sheet: Worksheet, title: string, subtitle: string): number {
  sheet.mergeCells('A1:H1');
  const head = sheet.getCell('A1');
  head.value = cellValue(title);
  head.font = { bold: true, size: 14, color: { argb: packPalette.white } };
  head.fill = solid(packPalette.navy);
  head.alignment = { vertical: 'middle' };
  sheet.getRow(1).height = 26;
  sheet.mergeCells('A2:H2');
  const sub = sheet.getCell('A2');
  sub.value = cellValue(subtitle);
  sub.font = { italic: true, size: 10, color: { argb: packPalette.muted } };
  sub.alignment = { vertical: 'top', wrapText: true };
  sheet.getRow(2).height = 30;
  return 4;
}

export function writeSectionHeading(sheet: Worksheet, row: number, text: string): number {
  const cell = sheet.getCell(row, 1);
  cell.value = cellValue(text);
  cell.font = { bold: true, size: 11, color: { argb: packPalette.text } };
  sheet.getRow(row).height = 22;
  return row + 1;
}

export interface TableOptions {
  /** Number formats by column number (from 1). */
  formats?: Readonly<Record<number, string>>;
  /** Widths from column A; each only ever widens its column. */
  widths?: readonly number[];
  total?: readonly PackCell[];
  /** On unless false: a filter over the table, the view frozen below its header and grid lines hidden. */
  filter?: boolean;
  emptyMessage?: string;
  /** Columns merged in the header and every body row: from `from` to `to` (5 unless given). */
  merge?: { from: number; to?: number };
}

/** How the suite styles a header, body or total row's cells (and sets the row's height). */
type RowStyling = (row: Row, columnCount: number) => void;

/**
 * The styles of a table's cells, each made once for its row styling, number
 * format and whether it holds a number, and then shared by every cell alike.
 * A cell's style is what filling it and styling its row would give it; the
 * style object is shared, so a cell styled afterwards is given a new object,
 * never a changed one.
 */
class TableStyles {
  /** By row styling: the row height it sets, and by number format ('' for none) the style of a text cell and of a number cell. */
  private readonly made = new Map<RowStyling, { height: number | undefined; byFormat: Map<string, (Partial<Style> | undefined)[]> }>();

  private looksOf(styling: RowStyling) {
    let looks = this.made.get(styling);
    if (looks === undefined) {
      // The row's height, as the styling sets it on a row of no cells.
      const sized = { cellCount: 0, getCell: () => ({}) } as unknown as Row;
      styling(sized, 0);
      this.made.set(styling, (looks = { height: sized.height, byFormat: new Map() }));
    }
    return looks;
  }

  /** The style of a cell of `numFmt` (or none), holding a number or not, in a row styled by `styling`. */
  of(styling: RowStyling, numFmt: string | undefined, number: boolean): Partial<Style> {
    const { byFormat } = this.looksOf(styling);
    let styles = byFormat.get(numFmt ?? '');
    if (styles === undefined) byFormat.set(numFmt ?? '', (styles = [undefined, undefined]));
    let style = styles[number ? 1 : 0];
    if (style === undefined) {
      // The style the real cell's setters would build, built on a row of one cell that is the style itself.
      const made: Partial<Style> = {};
      if (numFmt) made.numFmt = numFmt;
      if (number) made.alignment = { horizontal: 'right' };
      styling({ cellCount: 1, getCell: () => made } as unknown as Row, 1);
      styles[number ? 1 : 0] = style = made;
    }
    return style;
  }

  /** The row filled with `values` and styled as `styling` styles a row `columnCount` wide. */
  fill(row: Row, values: readonly PackCell[], formats: Readonly<Record<number, string>> | null, styling: RowStyling, columnCount: number): void {
    const { height } = this.looksOf(styling);
    if (height !== undefined) row.height = height;
    for (let k = 0; k < values.length; k += 1) {
      if (!(k in values)) continue;
      const value = values[k];
      const cell = row.getCell(k + 1);
      const stored = cellValue(value);
      cell.value = stored;
      const numFmt = formats?.[k + 1] || (value instanceof Date ? packFormats.date : undefined);
      cell.style = this.of(styling, numFmt, typeof stored === 'number');
    }
    const last = Math.max(columnCount, row.cellCount);
    for (let column = values.length + 1; column <= last; column += 1) row.getCell(column).style = this.of(styling, undefined, false);
  }
}

/** A table: the header row, its rows (or the empty message), the total row; the next free row after one blank. */
export function writeTable(
  sheet: Worksheet,
  at: number,
  headers: readonly string[],
  rows: readonly (readonly PackCell[])[],
  options: TableOptions = {},
): number {
  const count = headers.length;
  const merge = (r: number) => {
    if (options.merge) sheet.mergeCells(r, options.merge.from, r, options.merge.to ?? 5);
  };
  const styles = new TableStyles();
  styles.fill(sheet.getRow(at), headers, null, styleHeaderRow, count);
  merge(at);
  let r = at + 1;
  if (rows.length === 0) {
    styles.fill(sheet.getRow(r), [options.emptyMessage ?? 'No records in this scope.'], null, styleBodyRow, count);
    r += 1;
  } else {
    const formats = options.formats ?? {};
    for (const values of rows) {
      styles.fill(sheet.getRow(r), values, formats, styleBodyRow, count);
      merge(r);
      r += 1;
    }
    if (options.total) {
      styles.fill(sheet.getRow(r), options.total, formats, styleTotalRow, count);
      r += 1;
    }
  }
  (options.widths ?? []).forEach((width, k) => {
    const column = sheet.getColumn(k + 1);
    if ((column.width ?? 0) < width) column.width = width;
  });
  if (options.filter !== false && rows.length > 0) {
    const lastBody = at + rows.length;
    sheet.autoFilter = { from: { row: at, column: 1 }, to: { row: lastBody, column: count } };
    sheet.views = [{ state: 'frozen', xSplit: 0, ySplit: at, showGridLines: false }];
  }
  return r + 1;
}

/** Labels in column A and their values merged from B to the last column; one blank row follows. */
export function writeKeyValues(sheet: Worksheet, at: number, pairs: readonly (readonly [string, PackCell])[], lastColumn: number): number {
  let r = at;
  for (const [label, value] of pairs) {
    const name = sheet.getCell(r, 1);
    name.value = cellValue(label);
    name.font = { bold: true, size: 10 };
    name.border = { bottom: hair };
    sheet.mergeCells(r, 2, r, lastColumn);
    const cell: Cell = sheet.getCell(r, 2);
    cell.value = cellValue(value);
    cell.font = { size: 10 };
    cell.alignment = { wrapText: true, vertical: 'top', horizontal: 'left' };
    for (let c = 2; c <= lastColumn; c += 1) sheet.getCell(r, c).border = { bottom: hair };
    r += 1;
  }
  return r + 1;
}

/** A label on a coloured fill in column A and its text beside it to the last column; the row two below. */
export function writeCallout(sheet: Worksheet, at: number, label: string, text: string, fill: string, lastColumn: number): number {
  const name = sheet.getCell(at, 1);
  name.value = cellValue(label);
  name.fill = solid(fill);
  name.font = { bold: true, size: 10 };
  name.alignment = { wrapText: true, vertical: 'middle' };
  sheet.mergeCells(at, 2, at, lastColumn);
  const body = sheet.getCell(at, 2);
  body.value = cellValue(text);
  body.fill = solid(fill);
  body.font = { size: 10 };
  body.alignment = { wrapText: true };
  sheet.getRow(at).height = 30;
  return at + 2;
}
