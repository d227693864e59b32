// The building blocks every sheet of the statement workbook is made of:
// section headings, label and fact lists, notes, long text, tables and the
// selection-method cell. Each block writes from the sheet's next free row
// and leaves the blank row that follows it. Styles, palette, money format
// and the text guard are the shell's shared workbook look.

import type { Cell, Row, Worksheet } from 'exceljs';

import { exactCents, moneyFormat, palette, safeText, styleBodyRow, styleHeaderRow, styleTotalRow } from '@ledvik/ui-shared/workbook';

/** A value a block writes: text (guarded), a money text, a number, true or false, or nothing. */
export type BlockValue = string | number | boolean | null | undefined | { money: string | null | undefined } | { date: string };

/** A money cell of an amount text (the shared rule: exact cents as a number, any other text as guarded text). */
export const money = (text: string | null | undefined): BlockValue => ({ money: text });
/** A date cell of a text whose first ten characters form a real YYYY-MM-DD date; other texts stay text. */
export const dateValue = (text: string): BlockValue => ({ date: text });

/** The row the next block starts on. */
export const nextRow = (sheet: Worksheet): number => sheet.rowCount + 1;

const realDate = /^(\d{4})-(\d{2})-(\d{2})/;

/** The UTC midnight of a "YYYY-MM-DD…" text, or null when those ten characters are no real date. */
export function dateOf(text: string): Date | null {
  const match = realDate.exec(text);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(Date.UTC(year, month - 1, day));
  return date.getUTCFullYear() === year && date.getUTCMonth() === month - 1 && date.getUTCDate() === day ? date : null;
}

/** Writes one value into a cell with the shared rules. */
export function writeValue(cell: Cell, value: BlockValue): void {
  if (value === null || value === undefined) {
    cell.value = null;
  } else if (typeof value === 'boolean') {
    cell.value = value ? 'Yes' : 'No';
  } else if (typeof value === 'number') {
    cell.value = value;
  } else if (typeof value === 'string') {
    cell.value = safeText(value);
  } else if ('money' in value) {
    const amount = exactCents(value.money);
    cell.value = amount;
    if (typeof amount === 'number') {
      cell.numFmt = moneyFormat;
      cell.alignment = { ...cell.alignment, horizontal: 'right' };
    }
  } else {
    const date = dateOf(value.date);
    if (date === null) {
      cell.value = safeText(value.date);
    } else {
      cell.value = date;
      cell.numFmt = 'yyyy-mm-dd';
    }
  }
}

function merge(sheet: Worksheet, row: number, from: number, to: number): void {
  if (to > from) sheet.mergeCells(row, from, row, to);
}

/** Bold 11-point heading in the text colour, 22 high, merged across `columns`. */
export function sectionHeading(sheet: Worksheet, text: string, columns: number): void {
  const at = nextRow(sheet);
  const cell = sheet.getCell(at, 1);
  cell.value = safeText(text);
  cell.font = { bold: true, size: 11, color: { argb: palette.text } };
  sheet.getRow(at).height = 22;
  merge(sheet, at, 1, columns);
}

/** Labels in column 1, values merged from column 2 to the last column; a hair line under every cell. */
export function labelList(sheet: Worksheet, entries: readonly (readonly [string, BlockValue])[], columns: number): void {
  for (const [label, value] of entries) {
    const at = nextRow(sheet);
    const labelCell = sheet.getCell(at, 1);
    labelCell.value = safeText(label);
    labelCell.font = { bold: true, size: 10, color: { argb: palette.text } };
    const valueCell = sheet.getCell(at, 2);
    writeValue(valueCell, value);
    valueCell.font = { size: 10, color: { argb: palette.text } };
    valueCell.alignment = { ...valueCell.alignment, vertical: 'top', wrapText: true };
    for (let c = 1; c <= columns; c += 1) sheet.getCell(at, c).border = { bottom: { style: 'hair', color: { argb: palette.border } } };
    merge(sheet, at, 2, columns);
  }
  sheet.addRow([]);
}

/** Label over columns 1 and 2 (bold, muted), value over columns 3 to 6, 28 high; a blank row follows. */
export function factList(sheet: Worksheet, entries: readonly (readonly [string, BlockValue])[]): void {
  for (const [label, value] of entries) {
    const at = nextRow(sheet);
    const labelCell = sheet.getCell(at, 1);
    labelCell.value = safeText(label);
    labelCell.font = { bold: true, size: 10, color: { argb: palette.muted } };
    labelCell.alignment = { vertical: 'top', wrapText: true };
    const valueCell = sheet.getCell(at, 3);
    writeValue(valueCell, value);
    valueCell.font = { size: 10, color: { argb: palette.text } };
    valueCell.alignment = { ...valueCell.alignment, vertical: 'top', wrapText: true };
    sheet.getRow(at).height = 28;
    merge(sheet, at, 1, 2);
    merge(sheet, at, 3, 6);
  }
  sheet.addRow([]);
}

/** One italic 10-point muted line merged across `columns`, wrapped; a blank row follows. */
export function note(sheet: Worksheet, text: string, columns: number): void {
  const at = nextRow(sheet);
  const cell = sheet.getCell(at, 1);
  cell.value = safeText(text);
  cell.font = { italic: true, size: 10, color: { argb: palette.muted } };
  cell.alignment = { wrapText: true, vertical: 'top' };
  merge(sheet, at, 1, columns);
  sheet.addRow([]);
}

const columnWidthOf = (sheet: Worksheet, column: number): number => sheet.getColumn(column).width ?? 9;

/** The text cut into lines: at each line feed, or after max(8, floor((width - 2) × 0.8)) characters. */
export function longTextLines(text: string, width: number): string[] {
  const perLine = Math.max(8, Math.floor((width - 2) * 0.8));
  const lines: string[] = [];
  for (const paragraph of text.split('\n')) {
    if (paragraph.length === 0) lines.push('');
    for (let at = 0; at < paragraph.length; at += perLine) lines.push(paragraph.slice(at, at + perLine));
  }
  return lines;
}

/** Rows of at most 20 lines, each merged across `columns`, 10 point, wrapped, top-aligned; a blank row follows. */
export function longText(sheet: Worksheet, text: string, columns: number): void {
  let width = 0;
  for (let c = 1; c <= columns; c += 1) width += columnWidthOf(sheet, c);
  const lines = longTextLines(text, width);
  for (let at = 0; at < lines.length; at += 20) {
    const row = nextRow(sheet);
    const cell = sheet.getCell(row, 1);
    cell.value = safeText(lines.slice(at, at + 20).join('\n'));
    cell.font = { size: 10, color: { argb: palette.text } };
    cell.alignment = { wrapText: true, vertical: 'top' };
    merge(sheet, row, 1, columns);
  }
  sheet.addRow([]);
}

export interface TableOptions {
  widths?: readonly number[];
  total?: readonly BlockValue[];
  autoFilter?: boolean;
  /** A column index (0-based) whose cells are selection-method cells. */
  selectionColumn?: number;
  rowHeight?: number;
}

/** A header row, body rows, an optional total row; the rows written, for placing pictures. */
export function table(sheet: Worksheet, headings: readonly string[], rows: readonly (readonly BlockValue[])[], options: TableOptions = {}): { header: number; body: number[] } {
  const columns = headings.length;
  options.widths?.forEach((width, i) => {
    const column = sheet.getColumn(i + 1);
    column.width = Math.max(column.width ?? 0, width);
  });
  const header = sheet.addRow(headings.map((h) => safeText(h)));
  styleHeaderRow(header, columns);
  const body: number[] = [];
  for (const values of rows) {
    const row = sheet.addRow([]);
    values.forEach((value, i) => writeValue(row.getCell(i + 1), value));
    styleBodyRow(row, columns);
    if (options.selectionColumn !== undefined) selectionMethodCell(row.getCell(options.selectionColumn + 1));
    if (options.rowHeight !== undefined) row.height = options.rowHeight;
    body.push(row.number);
  }
  if (options.total) {
    const row: Row = sheet.addRow([]);
    options.total.forEach((value, i) => writeValue(row.getCell(i + 1), value));
    styleTotalRow(row, columns);
  }
  if (options.autoFilter) {
    sheet.autoFilter = { from: { row: header.number, column: 1 }, to: { row: body.length > 0 ? body[body.length - 1]! : header.number, column: columns } };
    sheet.views = [{ state: 'frozen', ySplit: header.number, showGridLines: false }];
  }
  sheet.addRow([]);
  return { header: header.number, body };
}

const selectionFills: Readonly<Record<string, string>> = {
  'Tested in full, not sampled': 'FFE7EFE8',
  'Monetary unit sampling': 'FFE6EEF5',
  'Random selection': 'FFEEEAF5',
  'Stratified selection': 'FFF4EEDC',
};

/** Filled by its text; bold 10-point navy, wrapped, indented 1. */
export function selectionMethodCell(cell: Cell): void {
  const text = typeof cell.value === 'string' ? cell.value : '';
  cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: selectionFills[text] ?? 'FFF0F1F2' } };
  cell.font = { bold: true, size: 10, color: { argb: palette.navy } };
  cell.alignment = { ...cell.alignment, wrapText: true, indent: 1 };
}
