// Writes the tax computation's sheet model as xlsx bytes: one style per row
// (title, subtitle, section, header, total or body), the money format on
// numbers, columns as wide as their longest line, panes frozen below the
// header rows and the page one sheet wide. Text cells go through safeText,
// so no cell is ever read as a formula.

// Static: the export's writer is part of the main script, so the page ships no separate chunk for it.
import ExcelJS from 'exceljs';
import { bodyCellStyle, headerCellStyle, palette, safeText, totalCellStyle } from '@ledvik/ui-shared/workbook';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import type { Sheet, SheetCell } from './model';

/** Rand with thousands separators, negatives red in brackets, zero a dash. */
export const taxMoneyFormat = '#,##0.00;[Red](#,##0.00);"-"';

export const taxWorkbookCreator = 'Ledvik Tax Return Builder';

/** A sheet name a spreadsheet accepts: : \ / ? * [ ] made spaces, white space collapsed, "Sheet <n>" when empty, at most 31 characters. */
export function workbookSheetName(name: string, position: number): string {
  const cleaned = name
    .replace(/[:\\/?*[\]]/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  return Array.from(cleaned || `Sheet ${position}`)
    .slice(0, 31)
    .join('');
}

type RowStyle = 'title' | 'subtitle' | 'section' | 'header' | 'total' | 'body';

function rowStyles(sheet: Sheet): RowStyle[] {
  const { layout } = sheet;
  const sections = new Set(layout.sectionRows ?? []);
  const headers = new Set(layout.headerRows ?? []);
  const totals = new Set(layout.totalRows ?? []);
  return sheet.rows.map((_, i) =>
    i === layout.title
      ? 'title'
      : i === layout.subtitle
        ? 'subtitle'
        : sections.has(i)
          ? 'section'
          : headers.has(i)
            ? 'header'
            : totals.has(i)
              ? 'total'
              : 'body',
  );
}

/** The cell's value as the sheet holds it: a text through safeText, a number as it is. */
const cellValue = (cell: SheetCell): string | number | null => (typeof cell === 'number' ? cell : safeText(cell));

/** Each column as wide as its longest line of text plus 2, from 10 to 68. */
export function columnWidths(rows: readonly (readonly (string | number | null)[])[], width: number): number[] {
  const longest = Array<number>(width).fill(0);
  for (const row of rows) {
    row.forEach((value, column) => {
      if (value === null || value === '') return;
      const line = Math.max(...String(value).split(/\r\n|\r|\n/).map((l) => l.length));
      if (column >= longest.length) longest.push(...Array<number>(column + 1 - longest.length).fill(0));
      longest[column] = Math.max(longest[column]!, line);
    });
  }
  return longest.map((l) => Math.min(68, Math.max(10, l + 2)));
}

function styleRow(row: ExcelJS.Row, style: RowStyle, width: number): void {
  const upTo = Math.max(width, row.cellCount);
  const each = (f: (cell: ExcelJS.Cell) => void) => {
    for (let column = 1; column <= upTo; column += 1) f(row.getCell(column));
  };
  const first = row.getCell(1);
  switch (style) {
    case 'title':
      row.height = 26;
      first.font = { bold: true, color: { argb: palette.navy }, size: 14 };
      first.alignment = { ...first.alignment, vertical: 'middle' };
      return;
    case 'subtitle':
      row.height = 18;
      first.font = { color: { argb: palette.muted }, size: 10, italic: true };
      first.alignment = { ...first.alignment, vertical: 'middle', wrapText: false };
      return;
    case 'section':
      row.height = 22;
      first.font = { bold: true, color: { argb: palette.text }, size: 11 };
      first.alignment = { ...first.alignment, vertical: 'middle' };
      return;
    case 'header':
      row.height = 30;
      each((cell) => {
        cell.font = { ...headerCellStyle.font };
        cell.fill = { ...headerCellStyle.fill! };
        cell.alignment = { ...cell.alignment, ...headerCellStyle.alignment };
        cell.border = { ...headerCellStyle.border };
      });
      return;
    case 'total':
      row.height = 20;
      each((cell) => {
        cell.font = { ...totalCellStyle.font };
        cell.fill = { ...totalCellStyle.fill! };
        cell.border = { ...totalCellStyle.border };
      });
      return;
    case 'body':
      each((cell) => {
        cell.font = { ...bodyCellStyle.font };
        cell.alignment = { ...cell.alignment, ...bodyCellStyle.alignment };
        cell.border = { ...bodyCellStyle.border };
      });
  }
}

function writeSheet(book: ExcelJS.Workbook, sheet: Sheet, position: number): void {
  const ws = book.addWorksheet(workbookSheetName(sheet.name, position));
  const width = sheet.rows.reduce((w, r) => Math.max(w, r.length), 0);
  const money = sheet.layout.moneyColumns ? new Set(sheet.layout.moneyColumns) : null;
  const styles = rowStyles(sheet);
  const values = sheet.rows.map((r) => r.map(cellValue));
  values.forEach((cells, i) => {
    const row = ws.addRow(cells);
    cells.forEach((value, column) => {
      if (typeof value !== 'number') return;
      const cell = row.getCell(column + 1);
      cell.alignment = { horizontal: 'right' };
      if (!money || money.has(column)) cell.numFmt = taxMoneyFormat;
    });
    styleRow(row, styles[i]!, width);
  });
  columnWidths(values, width).forEach((w, column) => {
    ws.getColumn(column + 1).width = w;
  });
  const headers = sheet.layout.headerRows ?? [];
  const frozenBelow = headers.length > 0 ? Math.max(...headers) + 1 : 0;
  ws.views = [frozenBelow > 0 ? { state: 'frozen', xSplit: 0, ySplit: frozenBelow, showGridLines: false } : { showGridLines: false }];
  ws.pageSetup = {
    ...ws.pageSetup,
    orientation: width > 5 ? 'landscape' : 'portrait',
    fitToPage: true,
    fitToWidth: 1,
    fitToHeight: 0,
    margins: { left: 0.4, right: 0.4, top: 0.6, bottom: 0.6, header: 0.3, footer: 0.3 },
  };
}

/** The sheet model as xlsx bytes. */
export async function writeTaxWorkbook(model: readonly Sheet[], now: Date = new Date()): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook();
  book.creator = taxWorkbookCreator;
  book.created = now;
  model.forEach((sheet, i) => writeSheet(book, sheet, i + 1));
  return writeFinishedWorkbook(book);
}
