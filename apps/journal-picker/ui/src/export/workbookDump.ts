// The evidence workbook read back into plain values for its tests: every
// sheet's set-up, views, filter, merges, column widths, row heights and every
// cell that holds a value or a style, with the style as a spreadsheet library
// reads it. Two workbooks with equal dumps show the same to their reader.

import ExcelJS from 'exceljs';

export interface SheetDump {
  name: string;
  properties: unknown;
  views: unknown;
  pageSetup: unknown;
  footer: unknown;
  autoFilter: unknown;
  merges: string[];
  widths: Array<number | null>;
  /** Each row's height and cells; a cell's style is its number in the book's list of styles. */
  rows: Array<{ row: number; height: number | null; cells: Array<{ at: string; value: unknown; style: number }> }>;
}

export interface BookDump {
  creator: string;
  /** The distinct cell styles, in the order the cells first use them. */
  styles: unknown[];
  sheets: SheetDump[];
}

/** A value without its undefined members, keys in order, so that equal looks compare equal. */
function plain(value: unknown): unknown {
  if (value === null || typeof value !== 'object') return value;
  if (Array.isArray(value)) return value.map(plain);
  const out: Record<string, unknown> = {};
  for (const key of Object.keys(value).sort()) {
    const member = (value as Record<string, unknown>)[key];
    if (member !== undefined) out[key] = plain(member);
  }
  return out;
}

/** A cell's style as plain values; an empty border and a fill of no pattern are the same as none. */
function lookOf(cell: ExcelJS.Cell): Record<string, unknown> {
  const style = plain(cell.style) as Record<string, unknown>;
  const border = style.border as Record<string, unknown> | undefined;
  if (border !== undefined && Object.keys(border).length === 0) delete style.border;
  const fill = style.fill as { pattern?: string } | undefined;
  if (fill !== undefined && fill.pattern === 'none') delete style.fill;
  return style;
}

const PAGE_KEYS = ['paperSize', 'orientation', 'fitToPage', 'fitToWidth', 'fitToHeight', 'printArea', 'printTitlesRow', 'printTitlesColumn', 'margins'] as const;

function sheetDump(sheet: ExcelJS.Worksheet, styleNumber: (style: unknown) => number): SheetDump {
  const page: Record<string, unknown> = {};
  for (const key of PAGE_KEYS) page[key] = (sheet.pageSetup as Record<string, unknown>)[key];
  const widths: Array<number | null> = [];
  for (let c = 1; c <= sheet.columnCount; c += 1) widths.push(sheet.getColumn(c).width ?? null);
  const rows: SheetDump['rows'] = [];
  for (let n = 1; n <= sheet.rowCount; n += 1) {
    const row = sheet.getRow(n);
    const cells: SheetDump['rows'][number]['cells'] = [];
    row.eachCell({ includeEmpty: true }, (cell) => {
      const style = lookOf(cell);
      const value = cell.isMerged && cell.master.address !== cell.address ? { merged: cell.master.address } : (cell.value ?? null);
      if (value === null && Object.keys(style).length === 0) return;
      cells.push({ at: cell.address, value: plain(value), style: styleNumber(style) });
    });
    rows.push({ row: n, height: row.height ?? null, cells });
  }
  return {
    name: sheet.name,
    properties: plain({ defaultRowHeight: sheet.properties.defaultRowHeight, tabColor: sheet.properties.tabColor }),
    views: plain(sheet.views),
    pageSetup: plain(page),
    footer: sheet.headerFooter?.oddFooter ?? null,
    autoFilter: plain(sheet.autoFilter ?? null),
    merges: [...((sheet.model as unknown as { merges?: string[] }).merges ?? [])].sort(),
    widths,
    rows,
  };
}

/** The workbook's bytes read back. */
export async function dumpWorkbook(bytes: Uint8Array): Promise<BookDump> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes as unknown as ArrayBuffer);
  const styles: unknown[] = [];
  const numbers = new Map<string, number>();
  const styleNumber = (style: unknown) => {
    const key = JSON.stringify(style);
    let n = numbers.get(key);
    if (n === undefined) {
      n = styles.push(style) - 1;
      numbers.set(key, n);
    }
    return n;
  };
  const sheets = book.worksheets.map((sheet) => sheetDump(sheet, styleNumber));
  return { creator: book.creator, styles, sheets };
}
