// Reading a ledger export into a grid of cell texts. xlsx is read here (after
// the zip package check) with ExcelJS; xls and CSV cells come from the
// program's native reading commands, passed in as `readCells`. Both give the
// same cells, and one step turns cells into the grid.

import { checkZipPackage } from '../../zip/packageCheck';
import { serialDate, type LedgerGrid } from '../ledgerImport';

export interface WorkbookCell {
  /** One-based row and column. */
  row: number;
  column: number;
  /** The cell's formatted text. */
  text: string;
  /** The numeric value of a numeric cell, else null. */
  number: number | null;
}

export interface WorkbookCells {
  sheetNames: string[];
  sheetName: string;
  cells: WorkbookCell[];
}

export interface LedgerFile {
  name: string;
  bytes: Uint8Array;
}

export type ReadCells = (file: LedgerFile, sheetName: string | null) => Promise<WorkbookCells>;

export interface LedgerWorkbook {
  grid: LedgerGrid;
  sheetNames: string[];
  sourceFingerprint: string;
}

const noSheet = 'The workbook does not contain a readable worksheet.';
const dayMonthYear = /^\d{1,2}[/.-]\d{1,2}[/.-]\d{2,4}$/;

/** Cells to the grid: the used range from the cells themselves, blank rows kept, dates repaired. */
export function gridFromCells(cells: WorkbookCells): LedgerGrid {
  let rows = 1;
  let columns = 1;
  for (const c of cells.cells) {
    if (c.row > rows) rows = c.row;
    if (c.column > columns) columns = c.column;
  }
  const grid: string[][] = Array.from({ length: rows }, () => Array<string>(columns).fill(''));
  for (const c of cells.cells) {
    let text = c.text;
    if (c.number !== null && dayMonthYear.test(text.trim()) && Math.abs(c.number - Math.round(c.number)) <= 0.000001) {
      text = serialDate(Math.round(c.number)) ?? text;
    }
    grid[c.row - 1]![c.column - 1] = text;
  }
  return { sheetName: cells.sheetName, rows: grid };
}

export async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = await crypto.subtle.digest('SHA-256', bytes as BufferSource);
  return [...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

/** A number as its cell format shows it: decimals and thousands grouping of the format's first section. */
export function formatNumberCell(value: number, format: string | undefined): string {
  const section = (format ?? '').split(';')[0] ?? '';
  const decimals = /\.([0#]+)/.exec(section)?.[1]?.length;
  if (decimals === undefined && !/[#0]/.test(section)) return String(value);
  let text = value.toFixed(decimals ?? 0);
  if (section.includes(',')) {
    const negative = text.startsWith('-');
    const [whole, fraction] = (negative ? text.slice(1) : text).split('.');
    text = `${negative ? '-' : ''}${whole!.replace(/\B(?=(\d{3})+(?!\d))/g, ',')}${fraction === undefined ? '' : `.${fraction}`}`;
  }
  return text;
}

const excelEpochMs = Date.UTC(1899, 11, 30);

async function readXlsxCells(bytes: Uint8Array, sheetName: string | null): Promise<WorkbookCells> {
  await checkZipPackage(bytes);
  const { default: ExcelJS } = await import('exceljs');
  const workbook = new ExcelJS.Workbook();
  await workbook.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  const sheets = workbook.worksheets;
  const sheet = (sheetName === null ? undefined : sheets.find((s) => s.name === sheetName)) ?? sheets[0];
  if (!sheet) throw new Error(noSheet);
  const cells: WorkbookCell[] = [];
  sheet.eachRow({ includeEmpty: false }, (row, rowNumber) => {
    row.eachCell({ includeEmpty: false }, (cell, columnNumber) => {
      const value = cell.value;
      if (value instanceof Date) {
        const serial = (value.getTime() - excelEpochMs) / 86_400_000;
        const whole = Math.abs(serial - Math.round(serial)) <= 0.000001;
        cells.push({ row: rowNumber, column: columnNumber, text: (whole ? serialDate(Math.round(serial)) : null) ?? String(serial), number: serial });
      } else if (typeof value === 'number') {
        cells.push({ row: rowNumber, column: columnNumber, text: formatNumberCell(value, cell.numFmt), number: value });
      } else if (value !== null && value !== undefined) {
        cells.push({ row: rowNumber, column: columnNumber, text: cell.text, number: null });
      }
    });
  });
  return { sheetNames: sheets.map((s) => s.name), sheetName: sheet.name, cells };
}

export async function readLedgerWorkbook(file: LedgerFile, sheetName: string | null, readCells: ReadCells): Promise<LedgerWorkbook> {
  const xlsx = file.name.toLowerCase().endsWith('.xlsx');
  const cells = xlsx ? await readXlsxCells(file.bytes, sheetName) : await readCells(file, sheetName);
  if (cells.sheetNames.length === 0) throw new Error(noSheet);
  return { grid: gridFromCells(cells), sheetNames: cells.sheetNames, sourceFingerprint: await sha256Hex(file.bytes) };
}
