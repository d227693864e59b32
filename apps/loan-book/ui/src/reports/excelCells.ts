// The cell-level rules of the loan book's workbooks: amounts in rand only
// while Excel holds their cents exactly, texts never read as formulas, the
// palette and formats, merged ranges the row-height fitter can see, and the
// fitter itself.

import type { Worksheet } from 'exceljs';
import { palette as suitePalette, safeText } from '@ledvik/ui-shared/workbook';

/** ARGB colours of the loan book's workbooks. */
export const palette = {
  ...suitePalette,
  amber: 'FFFEF3C7',
  red: 'FFFEE2E2',
  green: 'FFDCFCE7',
} as const;

export const moneyFormat = '#,##0.00;[Red](#,##0.00);"-"';
export const rateFormat = '0.0000%';
export const programName = 'Loan Book';
export const xlsxContentType = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';
/** The logo is placed this many pixels square. */
export const LOAN_PACK_LOGO_PX = 54;
export const defaultRowHeight = 18;
export const tallestRow = 409;

export const excelPrecisionMessage =
  "This amount exceeds Excel's 15-digit cent precision. The workbook was not generated because silently changing money is not acceptable.";
const largestCents = 999_999_999_999_999n;

export class WorkbookRefusal extends Error {
  constructor(message: string) {
    super(message);
    this.name = 'WorkbookRefusal';
  }
}

/** The amount in rand as a number; refused past 15 digits of cents. */
export function excelMoney(cents: bigint): number {
  if (cents > largestCents || cents < -largestCents) throw new WorkbookRefusal(excelPrecisionMessage);
  return Number(cents) / 100;
}

/** Text safe to put in a cell: "" for none, an apostrophe before a leading =, +, - or @. */
export function safeExcelText(text: string | null | undefined): string {
  return safeText(text) ?? '';
}

// ---- merged ranges ------------------------------------------------------------------

interface Span {
  top: number;
  left: number;
  bottom: number;
  right: number;
}

const spans = new WeakMap<Worksheet, Map<string, Span>>();

/** Merges a range (1-based rows and columns) and remembers it for the fitter. */
export function mergeRange(sheet: Worksheet, top: number, left: number, bottom: number, right: number): void {
  if (bottom > top || right > left) sheet.mergeCells(top, left, bottom, right);
  let mine = spans.get(sheet);
  if (!mine) {
    mine = new Map();
    spans.set(sheet, mine);
  }
  mine.set(`${top}:${left}`, { top, left, bottom, right });
}

// ---- row heights ------------------------------------------------------------------

/** The characters a line holds in a cell `width` characters wide at a font size. */
export const charactersPerLine = (width: number, size: number): number => Math.max(8, Math.floor((width * 10) / size));

/** The lines a text takes at that many characters per line. */
export function fittedLineCount(text: string, perLine: number): number {
  return text.split('\n').reduce((sum, line) => sum + Math.max(1, Math.ceil(line.length / perLine)), 0);
}

/** The height each of `rows` spanned rows needs for that many lines at a font size, at most 409. */
export function fittedRowHeight(lines: number, size: number, rows = 1): number {
  return Math.min(tallestRow, Math.ceil((lines * (size + 3) + 8) / rows));
}

/**
 * Every text cell (the first cell of a merge, or unmerged) sized for its text:
 * a text of more than one line, or one already wrapping, is wrapped at the top
 * and its rows raised to fit, never lowered.
 */
export function fitLoanRowHeights(sheet: Worksheet): void {
  const merged = spans.get(sheet) ?? new Map<string, Span>();
  const widthOf = (column: number) => sheet.getColumn(column).width ?? 8;
  sheet.eachRow({ includeEmpty: false }, (row, rowNumber) => {
    row.eachCell({ includeEmpty: false }, (cell, column) => {
      if (typeof cell.value !== 'string') return;
      if (cell.isMerged && cell.master.address !== cell.address) return;
      const span = merged.get(`${rowNumber}:${column}`) ?? { top: rowNumber, left: column, bottom: rowNumber, right: column };
      let width = 0;
      for (let c = span.left; c <= span.right; c += 1) width += widthOf(c);
      const size = cell.font?.size ?? 11;
      const lines = fittedLineCount(cell.value, charactersPerLine(width, size));
      if (lines <= 1 && !cell.alignment?.wrapText) return;
      cell.alignment = { ...cell.alignment, wrapText: true, vertical: 'top' };
      const rows = span.bottom - span.top + 1;
      const needed = fittedRowHeight(lines, size, rows);
      for (let r = span.top; r <= span.bottom; r += 1) {
        const target = sheet.getRow(r);
        const current = target.height ?? defaultRowHeight;
        if (needed > current) target.height = needed;
      }
    });
  });
}
