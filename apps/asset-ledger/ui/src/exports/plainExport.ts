// The plain workbook of rows: one sheet of records keyed by their column
// headers, optional extra sheets, an optional disclaimer above the table,
// written to bytes and saved through the native save dialog.

import ExcelJS from 'exceljs';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import type { SaveTarget } from './saveTarget';

export type CellValue = string | number | boolean | null | undefined;
export type ExportRow = Readonly<Record<string, CellValue>>;

export interface ExtraSheet {
  sheetName: string;
  /** A sheet already laid out (with its own styles). */
  worksheet?: (book: ExcelJS.Workbook, sheetName: string) => void;
  rows?: readonly ExportRow[];
  headers?: readonly string[];
}

export interface ExcelExportOptions {
  sheetName?: string;
  title?: string;
  headers?: readonly string[];
  disclaimer?: string;
  extraSheets?: readonly ExtraSheet[];
}

export interface ExcelExportRequest {
  rows: readonly ExportRow[];
  defaultPath: string;
  options?: ExcelExportOptions;
}

/** The fields of the rows in the order they first occur. */
export function columnsOf(rows: readonly ExportRow[]): string[] {
  const seen = new Set<string>();
  for (const row of rows) for (const key of Object.keys(row)) seen.add(key);
  return [...seen];
}

const cell = (value: CellValue) => (value === undefined ? null : value);

/** Rows under a header row 1 (columns as they first occur); without rows, the given headers alone. */
function layRows(sheet: ExcelJS.Worksheet, rows: readonly ExportRow[], headers: readonly string[] | undefined): void {
  if (rows.length === 0) {
    if (headers && headers.length > 0) sheet.addRow([...headers]);
    return;
  }
  const columns = columnsOf(rows);
  sheet.addRow(columns);
  for (const row of rows) sheet.addRow(columns.map((c) => cell(row[c])));
}

/** The workbook of a plain export, as the save step writes it. */
export function plainExportWorkbook(rows: readonly ExportRow[], options: ExcelExportOptions = {}): ExcelJS.Workbook {
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet(options.sheetName ?? 'Export');
  if (options.disclaimer) {
    sheet.getCell('A1').value = options.disclaimer;
    const headers = options.headers ?? (rows.length > 0 ? Object.keys(rows[0]!) : []);
    if (headers.length > 0) {
      sheet.getRow(3).values = [, ...headers] as ExcelJS.CellValue[];
      rows.forEach((row, k) => {
        sheet.getRow(4 + k).values = [, ...headers.map((h) => cell(row[h]))] as ExcelJS.CellValue[];
      });
    } else {
      rows.forEach((row, k) => {
        sheet.getRow(3 + k).values = [, ...Object.values(row).map(cell)] as ExcelJS.CellValue[];
      });
    }
  } else {
    layRows(sheet, rows, options.headers);
  }
  for (const extra of options.extraSheets ?? []) {
    if (extra.worksheet) {
      extra.worksheet(book, extra.sheetName);
      continue;
    }
    layRows(book.addWorksheet(extra.sheetName), extra.rows ?? [], extra.headers);
  }
  return book;
}

/** The workbook's xlsx bytes. */
export async function workbookBytes(book: ExcelJS.Workbook): Promise<Uint8Array> {
  return writeFinishedWorkbook(book);
}

/** Writes the bytes, then asks where: true when saved, false when the dialog was cancelled. */
export async function saveWorkbookBytes(
  bytes: Uint8Array,
  defaultPath: string,
  title: string,
  target: SaveTarget,
): Promise<boolean> {
  const path = await target.choosePath(defaultPath, title);
  if (path === null) return false;
  await target.write(path, bytes);
  return true;
}

/** True when written, false when the user cancelled the dialog. */
export async function saveExcelExport(
  rows: readonly ExportRow[],
  defaultPath: string,
  options: ExcelExportOptions = {},
  target: SaveTarget,
): Promise<boolean> {
  const bytes = await workbookBytes(plainExportWorkbook(rows, options));
  return saveWorkbookBytes(bytes, defaultPath, options.title ?? 'Save Excel export', target);
}
