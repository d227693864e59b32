// The check an xlsx workbook passes before any spreadsheet reader sees it:
// the file's size and zip signature, the zip directory (file entries, the
// workbook part, no macro project, declared sizes), the shared package check
// (counted inflation across entries, no document type declarations, the
// cancel signal), then a tag scan of every worksheet that knows its rows,
// cells and repeated coordinates before a reader builds a model.
// A refusal throws an Error whose message is one of the WORKBOOK_* codes.

import { PackageCheckError, checkZipPackage, readZipDirectory, type PackageEntry } from './packageCheck';
import { attribute } from './xmlText';

export interface XlsxLimits {
  maxCompressedBytes: number;
  /** Expanded size, declared and actual, summed over all entries. */
  maxExpandedBytes: number;
  /** Populated rows summed over all worksheets. */
  maxPopulatedRows: number;
  /** Cells in one row, and the highest used column. */
  maxUsedColumns: number;
  /** File entries, folders not counted. */
  maxZipEntries: number;
  /** Highest physical row of a sheet, when set. */
  maxPhysicalRows?: number;
  /** Highest row times the larger of the highest used column and 12, when set. */
  maxGridCells?: number;
}

export type WorkbookCode =
  | 'WORKBOOK_TOO_LARGE'
  | 'WORKBOOK_MALFORMED'
  | 'WORKBOOK_EXPANSION_LIMIT'
  | 'WORKBOOK_ROW_LIMIT'
  | 'WORKBOOK_COLUMN_LIMIT'
  | 'WORKBOOK_CELL_LIMIT'
  | 'WORKBOOK_DUPLICATE_CELL'
  | 'WORKBOOK_UNSUPPORTED_CONTENT'
  | 'WORKBOOK_CANCELLED';

/** Refuses a workbook: throws an Error whose message is the code. */
export const refuseWorkbook = (code: WorkbookCode): never => {
  throw new Error(code);
};
const refuse = refuseWorkbook;

export interface PreflightOptions {
  /** Entries besides the worksheets whose inflated bytes the check hands back. */
  keep?: (name: string) => boolean;
  signal?: AbortSignal;
}

export const WORKSHEET_PART = /^xl\/worksheets\/[^/]+\.xml$/i;
const LAST_SHEET_ROW = 1_048_576;

/** Column letters read in base 26 (A = 1). */
export function columnNumber(letters: string): number {
  let n = 0;
  for (let i = 0; i < letters.length; i += 1) n = n * 26 + (letters.charCodeAt(i) - 64);
  return n;
}

/** Packs a column and row into one key (columns past 16384 are kept as 16384). */
export const CELL_KEY_BASE = 16_385;

/**
 * A cell reference of upper-case letters then digits as row * CELL_KEY_BASE
 * + column (leading zeros of the row ignored), or -1 when it is not one.
 */
export function cellKey(reference: string): number {
  let i = 0;
  let column = 0;
  for (let code = reference.charCodeAt(0); code >= 65 && code <= 90; code = reference.charCodeAt(++i)) column = Math.min(column * 26 + (code - 64), 16_384);
  const letters = i;
  let row = 0;
  for (let code = reference.charCodeAt(i); code >= 48 && code <= 57; code = reference.charCodeAt(++i)) row = row * 10 + (code - 48);
  if (letters === 0 || i === letters || i !== reference.length) return -1;
  return row * CELL_KEY_BASE + column;
}

/** Strict UTF-8 text of a part, or the malformed refusal. */
export function partText(bytes: Uint8Array): string {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return refuse('WORKBOOK_MALFORMED');
  }
}

/** The text without XML comments and CDATA sections. */
export const withoutCommentsAndCdata = (text: string): string =>
  text.replace(/<!--[\s\S]*?-->/g, '').replace(/<!\[CDATA\[[\s\S]*?\]\]>/g, '');

/**
 * Walks a worksheet's row and cell start tags (with or without a namespace
 * prefix) in order. The visitor gets whether the tag is a row, its attribute
 * text, where the tag ends, whether it closes itself and its prefix ("" or
 * "x:"); it may answer a position to go on from, to step over a cell's body.
 */
export function walkRowAndCellTags(
  xml: string,
  visit: (isRow: boolean, attributes: string, tagEnd: number, selfClosing: boolean, prefix: string) => number | void,
): void {
  let at = xml.indexOf('<');
  while (at >= 0) {
    let nameStart = at + 1;
    let end = nameStart;
    // The tag name, with a prefix when a ":" comes before the first delimiter.
    for (;;) {
      const code = xml.charCodeAt(end);
      if (code === 58) nameStart = end + 1;
      else if (code === 32 || code === 62 || code === 47 || code === 9 || code === 10 || code === 13 || Number.isNaN(code) || code === 60) break;
      end += 1;
    }
    const length = end - nameStart;
    const isRow = length === 3 && xml.startsWith('row', nameStart);
    if (isRow || (length === 1 && xml.charCodeAt(nameStart) === 99)) {
      const close = xml.indexOf('>', end);
      if (close < 0) return;
      const selfClosing = xml.charCodeAt(close - 1) === 47;
      const attributes = xml.slice(end, selfClosing ? close - 1 : close);
      const next = visit(isRow, attributes, close + 1, selfClosing, xml.slice(at + 1, nameStart));
      at = xml.indexOf('<', typeof next === 'number' ? next : close + 1);
    } else at = xml.indexOf('<', at + 1);
  }
}

/** Scans one worksheet; gives how many populated rows it holds. */
function scanWorksheet(text: string, earlierRows: number, limits: XlsxLimits): number {
  const populated = new Set<number>();
  // Cells in ascending order cannot repeat one another; the set of seen cells is built only once the order breaks.
  const keys: number[] = [];
  let seen: Set<number> | null = null;
  let lastKey = -1;
  let lastRow = -1;
  let anonymous = 0;
  let highestRow = 0;
  let highestColumn = 0;
  let cellsInRow = 0;
  walkRowAndCellTags(text, (isRow, attributes) => {
    const r = attribute(attributes, 'r');
    if (isRow) {
      if (r !== undefined) {
        if (!/^\d+$/.test(r)) refuse('WORKBOOK_MALFORMED');
        const row = Number(r);
        highestRow = Math.max(highestRow, row);
        populated.add(row);
      } else {
        anonymous += 1;
        populated.add(-anonymous);
      }
      cellsInRow = 0;
    } else {
      cellsInRow += 1;
      if (cellsInRow > limits.maxUsedColumns) refuse('WORKBOOK_COLUMN_LIMIT');
      if (r !== undefined) {
        // Leading zeros are ignored: B07 and B7 are one cell.
        const key = cellKey(r);
        if (key < 0) return refuse('WORKBOOK_MALFORMED');
        const row = Math.floor(key / CELL_KEY_BASE);
        const column = key % CELL_KEY_BASE;
        if (row < 1 || row > LAST_SHEET_ROW) refuse('WORKBOOK_MALFORMED');
        if (column > limits.maxUsedColumns) refuse('WORKBOOK_COLUMN_LIMIT');
        if (seen === null && key <= lastKey) seen = new Set(keys);
        if (seen !== null) {
          if (seen.has(key)) refuse('WORKBOOK_DUPLICATE_CELL');
          seen.add(key);
        } else keys.push(key);
        lastKey = key;
        highestRow = Math.max(highestRow, row);
        highestColumn = Math.max(highestColumn, column);
        if (row !== lastRow) populated.add(row);
        lastRow = row;
      }
    }
    if (earlierRows + populated.size > limits.maxPopulatedRows) refuse('WORKBOOK_ROW_LIMIT');
    if (limits.maxPhysicalRows !== undefined && highestRow > limits.maxPhysicalRows) refuse('WORKBOOK_ROW_LIMIT');
    if (limits.maxGridCells !== undefined && highestRow * Math.max(highestColumn, 12) > limits.maxGridCells) refuse('WORKBOOK_CELL_LIMIT');
  });
  return populated.size;
}

const cancelled = (signal: AbortSignal | undefined) => {
  if (signal?.aborted) refuse('WORKBOOK_CANCELLED');
};

export interface PreflightResult {
  /** The package's entries, the worksheets and kept parts with their bytes. */
  entries: PackageEntry[];
  /** Each worksheet part's text, comments and CDATA sections removed. */
  worksheets: Map<string, string>;
}

/** The worksheet text the scan reads: strict UTF-8 that begins with "<" and declares no document type. */
export function worksheetText(bytes: Uint8Array): string {
  const text = partText(bytes);
  if (!/^\s*</.test(text) || /<!doctype/i.test(text)) refuse('WORKBOOK_MALFORMED');
  return withoutCommentsAndCdata(text);
}

/** The package's entries and worksheet texts when it passes; otherwise throws its refusal. */
export async function preflightWorkbook(bytes: Uint8Array, limits: XlsxLimits, options: PreflightOptions = {}): Promise<PreflightResult> {
  const { signal } = options;
  cancelled(signal);
  if (bytes.length > limits.maxCompressedBytes) refuse('WORKBOOK_TOO_LARGE');
  if (bytes.length < 4 || bytes[0] !== 0x50 || bytes[1] !== 0x4b || bytes[2] !== 0x03 || bytes[3] !== 0x04) {
    refuse('WORKBOOK_MALFORMED');
  }
  let directory: ReturnType<typeof readZipDirectory>;
  try {
    directory = readZipDirectory(bytes, Number.MAX_SAFE_INTEGER);
  } catch {
    return refuse('WORKBOOK_MALFORMED');
  }
  const files = directory.filter((entry) => !entry.name.endsWith('/'));
  if (files.length > limits.maxZipEntries) refuse('WORKBOOK_EXPANSION_LIMIT');
  if (!files.some((entry) => entry.name === 'xl/workbook.xml')) refuse('WORKBOOK_MALFORMED');
  let declared = 0;
  for (const entry of files) {
    if (entry.name.toLowerCase().endsWith('/vbaproject.bin')) refuse('WORKBOOK_UNSUPPORTED_CONTENT');
    if (!Number.isSafeInteger(entry.declaredSize) || entry.declaredSize < 0) refuse('WORKBOOK_MALFORMED');
    declared += entry.declaredSize;
    if (declared > limits.maxExpandedBytes) refuse('WORKBOOK_EXPANSION_LIMIT');
  }
  let entries: PackageEntry[];
  try {
    entries = await checkZipPackage(
      bytes,
      { maxEntries: limits.maxZipEntries, maxEntryBytes: limits.maxExpandedBytes, maxTotalBytes: limits.maxExpandedBytes },
      { keep: (name) => WORKSHEET_PART.test(name) || (options.keep?.(name) ?? false), signal },
    );
  } catch (error) {
    if (error instanceof PackageCheckError && error.refusal === 'cancelled') return refuse('WORKBOOK_CANCELLED');
    return refuse(error instanceof PackageCheckError && error.refusal === 'limit' ? 'WORKBOOK_EXPANSION_LIMIT' : 'WORKBOOK_MALFORMED');
  }
  let rows = 0;
  const worksheets = new Map<string, string>();
  for (const entry of entries) {
    if (!entry.bytes || !WORKSHEET_PART.test(entry.name)) continue;
    const text = worksheetText(entry.bytes);
    worksheets.set(entry.name, text);
    rows += scanWorksheet(text, rows, limits);
  }
  if (worksheets.size === 0) refuse('WORKBOOK_MALFORMED');
  cancelled(signal);
  return { entries, worksheets };
}
