// A safe copy read back as texts, sheet by sheet, for the CSV and Markdown
// outputs: the used range, at most 20,000 rows of it, formulas as their cached
// results and dates as the local calendar day.

import type ExcelJS from 'exceljs';
import type { WorkbookWarning } from '../project';
import { cell_text, is_formula_cell, is_merged_part, load_workbook, value_text } from '../scan';
import type { SheetText } from './records';

export const MAX_TEXT_ROWS = 20_000;

export const INVALID_DATE_MESSAGE = 'A document date was missing or invalid and was left blank in the export. Scanning and export continued.';

const two = (n: number) => String(n).padStart(2, '0');

/** The calendar day of a date in local time, or null when it is not a real date. */
export function date_text(date: Date): string | null {
  if (Number.isNaN(date.getTime())) return null;
  return `${String(date.getFullYear()).padStart(4, '0')}-${two(date.getMonth() + 1)}-${two(date.getDate())}`;
}

function resultText(result: unknown): string | Date {
  if (result instanceof Date) return result;
  if (result === null || result === undefined) return '';
  if (typeof result === 'object' && typeof (result as { error?: unknown }).error === 'string') return (result as { error: string }).error;
  return typeof result === 'object' ? value_text(result) : String(result);
}

function cellText(cell: ExcelJS.Cell, sheet: string, fileName: string, warnings: WorkbookWarning[]): string {
  if (is_merged_part(cell)) return '';
  const raw = is_formula_cell(cell) ? resultText(cell.result) : cell.value instanceof Date ? cell.value : cell_text(cell);
  if (!(raw instanceof Date)) return raw;
  const text = date_text(raw);
  if (text !== null) return text;
  warnings.push({ code: 'invalid-date', message: INVALID_DATE_MESSAGE, file: fileName, sheet, cell: cell.address });
  return '';
}

function sheetText(sheet: ExcelJS.Worksheet, fileName: string, warnings: WorkbookWarning[]): SheetText {
  const name = sheet.name;
  const texts = new Map<number, Map<number, string>>();
  let usedRows = 0;
  let usedColumns = 0;
  sheet.eachRow({ includeEmpty: false }, (row, rowNumber) => {
    const line = new Map<number, string>();
    row.eachCell({ includeEmpty: false }, (cell) => {
      const text = cellText(cell, name, fileName, warnings);
      if (text === '') return;
      const col = Number(cell.col);
      line.set(col, text);
      usedColumns = Math.max(usedColumns, col);
    });
    if (line.size === 0) return;
    texts.set(rowNumber, line);
    usedRows = Math.max(usedRows, rowNumber);
  });
  const taken = Math.min(usedRows, MAX_TEXT_ROWS);
  const rows: string[][] = [];
  for (let r = 1; r <= taken; r += 1) {
    const line = texts.get(r);
    const row: string[] = new Array<string>(usedColumns).fill('');
    if (line) for (const [col, text] of line) row[col - 1] = text;
    rows.push(row);
  }
  return { name, hidden: sheet.state !== 'visible', rows, truncated: usedRows > MAX_TEXT_ROWS, usedRows, usedColumns };
}

export async function sheet_texts(bytes: Uint8Array, fileName = ''): Promise<{ sheets: SheetText[]; warnings: WorkbookWarning[] }> {
  const workbook = await load_workbook(bytes);
  const warnings: WorkbookWarning[] = [];
  const sheets = workbook.worksheets.map((sheet) => sheetText(sheet, fileName, warnings));
  return { sheets, warnings };
}
