// Reading every sheet of a checked xlsx report into grids with exceljs.

import type ExcelJS from 'exceljs';
import { TOO_LARGE, to_report_cell, type Grid, type ReportCell, type SheetGrid } from './reportGrid';
import { ROWS_BETWEEN_REPORTS, type ProgressListener } from './readProgress';
import { read_sheet_xml } from './sheetXml';
import { check_xlsx_archive, reportXlsxLimits } from './xlsxCheck';

const MIN_WIDTH = 12;

/** The bottom row and right column of a sheet's dimension, as exceljs records it. */
function dimensionEnd(sheet: ExcelJS.Worksheet): { bottom: number; right: number } {
  const dimensions = sheet.dimensions as unknown as { bottom?: number; right?: number } | undefined;
  return { bottom: dimensions?.bottom ?? 0, right: dimensions?.right ?? 0 };
}

/** One exceljs sheet as a grid from A1, at least 12 columns wide, its rows read told to the listener; throws past the grid limits. */
export function sheet_to_grid(sheet: ExcelJS.Worksheet, listener?: ProgressListener): Grid {
  const { bottom, right } = dimensionEnd(sheet);
  const height = Math.max(sheet.rowCount, bottom);
  const width = Math.max(sheet.columnCount, right, MIN_WIDTH);
  if (height > reportXlsxLimits.maxPhysicalRows || width > reportXlsxLimits.maxUsedColumns || height * width > reportXlsxLimits.maxGridCells) {
    throw new Error(TOO_LARGE);
  }
  const grid: Grid = [];
  for (let r = 1; r <= height; r += 1) {
    const row = sheet.getRow(r);
    const cells: ReportCell[] = [];
    for (let c = 1; c <= width; c += 1) cells.push(to_report_cell(row.getCell(c).value));
    grid.push(cells);
    if (listener && r % ROWS_BETWEEN_REPORTS === 0 && r < height) listener({ step: 'rows', done: r, total: height });
  }
  listener?.({ step: 'rows', done: height, total: height });
  return grid;
}

/** Every worksheet in workbook order; throws on a refused, unreadable or sheetless workbook. */
export async function read_xlsx_sheets(bytes: Uint8Array, listener?: ProgressListener): Promise<SheetGrid[]> {
  await check_xlsx_archive(bytes, reportXlsxLimits);
  const { default: Excel } = await import('exceljs');
  const workbook = new Excel.Workbook();
  try {
    await workbook.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  } catch (primary) {
    // The stand-in reads a copy; when it fails too or finds no sheet, the primary reader's error stands.
    const sheets = await read_sheet_xml(bytes.slice()).catch(() => []);
    if (sheets.length === 0) throw primary;
    return sheets;
  }
  if (workbook.worksheets.length === 0) throw new Error('The workbook has no worksheets.');
  return workbook.worksheets.map((sheet) => ({ name: sheet.name, grid: sheet_to_grid(sheet, listener) }));
}
