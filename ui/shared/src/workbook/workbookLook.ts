// The one look of every workbook a workpapers page writes: the palette, the
// rand money format, text cells that show exactly as typed and are never
// read as formulas,
// amounts as exact cents, the page set-up and footer, the header, body and
// total row styles, and row heights that fit wrapped text, for sheets that
// exceljs holds and (as plain styles and a sheet set-up) for sheets the
// streaming writer writes. Each exporter's sheets, columns and texts are its
// own.
//
//   const sheet = book.addWorksheet('Lead schedule');
//   setUpSheet(sheet, 'Acme Trading · Revenue WP');
//   styleHeaderRow(sheet.addRow(['Account', 'Amount']), 2);
//   const row = sheet.addRow([safeText(name), exactAmount(amount)]);
//   row.getCell(2).numFmt = moneyFormat;
//   styleBodyRow(row, 2);
//   fitRowHeights(sheet);

import type { Row, Style, Workbook, Worksheet } from 'exceljs';
import type { BorderSide, CellStyle, PageSetup, SheetSetup } from './workbookWriter';

/** ARGB colours, alpha first. */
export const palette = {
  navy: 'FF0F1B2D',
  teal: 'FF14B8A6',
  warm: 'FFEFF4F7',
  border: 'FFCBD5E1',
  white: 'FFFFFFFF',
  text: 'FF17202A',
  muted: 'FF52606D',
} as const;

/** Amounts in rand: R and a space before each, negatives in brackets, zero as 0.00. */
export const moneyFormat = '"R "#,##0.00;"R "(#,##0.00);"R "0.00';

/** Default row height, points. */
export const defaultRowHeight = 18;
/** The tallest row fitRowHeights makes, points (the spreadsheet's own limit). */
export const maxRowHeight = 409;

// ---- Cell values ------------------------------------------------------------------

/** Whether a text begins (after any white space) with =, +, - or @, as a formula a user types does. */
export const looksLikeFormula = (text: string): boolean => /^\s*[=+\-@]/.test(text);

/**
 * The value as text for a cell, exactly as typed: null when missing or
 * empty. The workbook writers store every text as a text cell (a shared or
 * inline string), never as a formula, so "=A1", "+27 82", "-5" and "@home"
 * show as they stand; the streaming writer also gives them the quote-prefix
 * style, so that a spreadsheet keeps them text when the cell is edited.
 */
export function safeText(value: unknown): string | null {
  if (value === null || value === undefined) return null;
  const text = String(value);
  return text === '' ? null : text;
}

const decimalShape = /^(-?)(0|[1-9][0-9]*)(?:\.([0-9]+))?$/;
const largestExactCents = 9007199254740991n;

interface DecimalParts {
  sign: '' | '-';
  whole: string;
  fraction: string; // at most two digits
}

/** The parts of an exact decimal of at most two places, or null. */
function centsParts(text: string): DecimalParts | null {
  const match = decimalShape.exec(text.trim());
  if (!match) return null;
  const fraction = match[3] ?? '';
  if (fraction.length > 2) return null;
  return { sign: match[1] === '-' ? '-' : '', whole: match[2]!, fraction };
}

/**
 * The amount as a number when the text is an exact decimal of at most two
 * places whose cents a double holds exactly; otherwise the text through
 * safeText (null when missing or empty).
 */
export function exactCents(text: string | null | undefined): number | string | null {
  if (text === null || text === undefined || text === '') return null;
  const parts = centsParts(text);
  if (!parts) return safeText(text);
  const cents = BigInt(`${parts.sign}${parts.whole}${parts.fraction.padEnd(2, '0')}`);
  const size = cents < 0n ? -cents : cents;
  if (size > largestExactCents) return safeText(text);
  return Number(cents) / 100;
}

/**
 * Like exactCents, keeping a number only when its digits (without leading
 * and trailing zeros) number at most 15 and it writes back, with two
 * decimals, as exactly the text given (so minus zero stays text).
 */
export function exactAmount(text: string | null | undefined): number | string | null {
  const value = exactCents(text);
  if (typeof value !== 'number') return value;
  const parts = centsParts(text ?? '')!;
  const canonical = `${parts.sign}${parts.whole}.${parts.fraction.padEnd(2, '0')}`;
  const digits = `${parts.whole}${parts.fraction}`.replace(/^0+/, '').replace(/0+$/, '');
  if (digits.length <= 15 && value.toFixed(2) === canonical) return value;
  return safeText(text);
}

// ---- Styles ---------------------------------------------------------------------

/**
 * Gives every cell of the book whose style equals another's the same style
 * object, just before the book is written: the writer resolves a style once
 * for each object it meets, so a sheet of many cells styled alike costs one
 * resolution per distinct style instead of one per cell. Nothing may change
 * a cell's style afterwards (it would change every cell sharing it).
 */
export function shareCellStyles(book: Workbook): void {
  const shared = new Map<string, Partial<Style>>();
  book.eachSheet((sheet) => {
    sheet.eachRow({ includeEmpty: false }, (row) => {
      row.eachCell({ includeEmpty: true }, (cell) => {
        const style = cell.style;
        if (style === undefined || style === null) return;
        const key = JSON.stringify(style);
        const same = shared.get(key);
        if (same === undefined) shared.set(key, style);
        else if (same !== style) cell.style = same;
      });
    });
  });
}

// ---- Sheets and rows -----------------------------------------------------------

/** A footer text as the header-and-footer codes read it: an ampersand doubled. */
function footerCodeText(text: string): string {
  return text.replace(/&/g, '&&');
}

/** The footer codes: the text left and right, "Page n of m" centred, all 9 points. */
export function footerCodes(footer: string): string {
  const text = footerCodeText(footer);
  return `&L&9${text}&C&9Page &P of &N&R&9${text}`;
}

/** Landscape A4, one page wide and as many high as needed, narrow margins. */
export const sheetPage: PageSetup = {
  orientation: 'landscape',
  fitToWidth: 1,
  fitToHeight: 0,
  paperSize: 9,
  margins: { left: 0.25, right: 0.25, top: 0.5, bottom: 0.5, header: 0.2, footer: 0.2 },
};

/** Landscape A4, one page wide, the footer left and right, page numbers centred, no grid lines. */
export function setUpSheet(sheet: Worksheet, footer: string): void {
  sheet.properties.defaultRowHeight = defaultRowHeight;
  sheet.pageSetup = { ...sheet.pageSetup, ...sheetPage, fitToPage: true, margins: { ...sheetPage.margins } };
  sheet.headerFooter = { ...sheet.headerFooter, oddFooter: footerCodes(footer) };
  sheet.views = [{ showGridLines: false }];
}

/** The same page, footer, row height and hidden grid lines for a sheet the streaming writer writes. */
export function sheetSetup(widths: readonly number[], footer: string): SheetSetup {
  return { widths, defaultRowHeight, page: sheetPage, footer: footerCodes(footer), showGridLines: false };
}

function eachStyledCell(row: Row, columnCount: number, style: (cell: ReturnType<Row['getCell']>) => void): void {
  const last = Math.max(columnCount, row.cellCount);
  for (let column = 1; column <= last; column += 1) style(row.getCell(column));
}

const thin = (argb: string): BorderSide => ({ style: 'thin', color: { argb } });

/** Header cells: bold white on navy, vertically centred and wrapped, thin borders. */
export const headerCellStyle: CellStyle = {
  font: { bold: true, color: { argb: palette.white }, size: 10 },
  fill: { type: 'pattern', pattern: 'solid', fgColor: { argb: palette.navy } },
  alignment: { vertical: 'middle', wrapText: true },
  border: { top: thin(palette.border), left: thin(palette.border), bottom: thin(palette.border), right: thin(palette.border) },
};
export const headerRowHeight = 30;

/** Body cells: text colour, top-aligned and wrapped, a hair line below. */
export const bodyCellStyle: CellStyle = {
  font: { color: { argb: palette.text }, size: 10 },
  alignment: { vertical: 'top', wrapText: true },
  border: { bottom: { style: 'hair', color: { argb: palette.border } } },
};

/** Total cells: bold on the warm fill, a thin navy rule above and a double one below. */
export const totalCellStyle: CellStyle = {
  font: { bold: true, color: { argb: palette.text }, size: 10 },
  fill: { type: 'pattern', pattern: 'solid', fgColor: { argb: palette.warm } },
  border: { top: thin(palette.navy), bottom: { style: 'double', color: { argb: palette.navy } } },
};
export const totalRowHeight = 20;

/** Bold white on navy, 30 points high, wrapped, thin borders. */
export function styleHeaderRow(row: Row, columnCount: number): void {
  row.height = headerRowHeight;
  const { font, fill, alignment, border } = headerCellStyle;
  eachStyledCell(row, columnCount, (cell) => {
    cell.font = { ...font };
    cell.fill = { ...fill! };
    cell.alignment = { ...alignment };
    cell.border = { ...border };
  });
}

/** Body text, top-aligned and wrapped (horizontal alignment kept), a hair line below. */
export function styleBodyRow(row: Row, columnCount: number): void {
  const { font, alignment, border } = bodyCellStyle;
  eachStyledCell(row, columnCount, (cell) => {
    cell.font = { ...font };
    cell.alignment = { ...cell.alignment, ...alignment };
    cell.border = { ...border };
  });
}

/** Bold on the warm fill, 20 points high, a thin navy rule above and a double one below. */
export function styleTotalRow(row: Row, columnCount: number): void {
  row.height = totalRowHeight;
  const { font, fill, border } = totalCellStyle;
  eachStyledCell(row, columnCount, (cell) => {
    cell.font = { ...font };
    cell.fill = { ...fill! };
    cell.border = { ...border };
  });
}

/** A column's width in characters; a column without one counts 9. */
function columnWidth(sheet: Worksheet, column: number): number {
  return sheet.getColumn(column).width ?? 9;
}

/** The lines a wrapped text takes in a cell `width` characters wide. */
export function wrappedLineCount(text: string, width: number): number {
  const perLine = Math.max(8, width - 2);
  if (!text.includes('\n')) return Math.max(1, Math.ceil(text.length / perLine));
  return text.split('\n').reduce((sum, line) => sum + Math.max(1, Math.ceil(line.length / perLine)), 0);
}

/** A row's height once a wrapped text `width` characters wide is in it: 6 points and 15 a line, never lower than `height`. */
export function fittedHeight(height: number, text: string, width: number): number {
  return Math.max(height, 6 + 15 * wrappedLineCount(text, width));
}

/** Every row as high as its tallest wrapped text needs (6 points and 15 a line), at most 409. */
export function fitRowHeights(sheet: Worksheet): void {
  sheet.eachRow({ includeEmpty: true }, (row) => {
    let height = row.height ?? defaultRowHeight;
    row.eachCell({ includeEmpty: false }, (cell, column) => {
      // A cell another cell's merge covers is drawn by that cell.
      if (cell.isMerged && cell.master.address !== cell.address) return;
      let width = columnWidth(sheet, column);
      for (let right = column + 1; right <= 16384; right += 1) {
        const next = row.getCell(right);
        if (!next.isMerged || next.master.address !== cell.address) break;
        width += columnWidth(sheet, right);
      }
      if (!cell.alignment?.wrapText || typeof cell.value !== 'string') return;
      height = fittedHeight(height, cell.value, width);
    });
    row.height = Math.min(height, maxRowHeight);
  });
}
