// The check an xlsx report passes before any spreadsheet reader sees it: the
// shared package check (counted inflation, no document type declarations)
// under the report limits, then a tag scan of every worksheet that knows its
// rows, columns, cells and repeated coordinates before a reader builds a model.
// A refusal throws an Error whose message is one of the WORKBOOK_* codes.

import { PackageCheckError, checkZipPackage, readZipDirectory } from '@ledvik/ui-shared/zip';

export interface XlsxLimits {
  maxCompressedBytes: number;
  maxExpandedBytes: number;
  maxPopulatedRows: number;
  maxUsedColumns: number;
  maxZipEntries: number;
  maxPhysicalRows: number;
  maxGridCells: number;
}

export const reportXlsxLimits: XlsxLimits = {
  maxCompressedBytes: 52_428_800,
  maxExpandedBytes: 314_572_800,
  maxPopulatedRows: 250_000,
  maxUsedColumns: 256,
  maxZipEntries: 4_096,
  maxPhysicalRows: 250_000,
  maxGridCells: 5_000_000,
};

const refuse = (code: string): never => {
  throw new Error(code);
};

const WORKSHEET = /^xl\/worksheets\/[^/]+\.xml$/i;
const TAG = /<(?:[A-Za-z_][\w.-]*:)?(row|c)(?=[\s/>])([^>]*)>/g;
const REFERENCE_ATTRIBUTE = /(?:^|\s)r\s*=\s*(?:"([^"]*)"|'([^']*)')/;
const CELL_REFERENCE = /^([A-Z]+)(\d+)$/;
const LAST_SHEET_ROW = 1_048_576;

function columnNumber(letters: string): number {
  let n = 0;
  for (const ch of letters) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n;
}

/** Scans one worksheet; gives how many populated rows it holds. */
function scanWorksheet(bytes: Uint8Array, earlierRows: number, limits: XlsxLimits): number {
  let text: string;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    return refuse('WORKBOOK_MALFORMED');
  }
  if (!/^\s*</.test(text) || /<!doctype/i.test(text)) refuse('WORKBOOK_MALFORMED');
  text = text.replace(/<!--[\s\S]*?-->/g, '').replace(/<!\[CDATA\[[\s\S]*?\]\]>/g, '');
  const populated = new Set<string>();
  const seen = new Set<string>();
  let anonymous = 0;
  let highestRow = 0;
  let highestColumn = 0;
  let cellsInRow = 0;
  for (const match of text.matchAll(TAG)) {
    const reference = REFERENCE_ATTRIBUTE.exec(match[2]);
    const r = reference ? (reference[1] ?? reference[2]) : undefined;
    if (match[1] === 'row') {
      if (r !== undefined) {
        if (!/^\d+$/.test(r)) refuse('WORKBOOK_MALFORMED');
        highestRow = Math.max(highestRow, Number(r));
        populated.add(r);
      } else {
        anonymous += 1;
        populated.add(`#${anonymous}`);
      }
      cellsInRow = 0;
    } else {
      cellsInRow += 1;
      if (cellsInRow > limits.maxUsedColumns) refuse('WORKBOOK_COLUMN_LIMIT');
      if (r !== undefined) {
        const cell = CELL_REFERENCE.exec(r);
        if (!cell) return refuse('WORKBOOK_MALFORMED');
        const row = Number(cell[2]);
        if (row < 1 || row > LAST_SHEET_ROW) refuse('WORKBOOK_MALFORMED');
        const key = `${cell[1]}${row}`;
        if (seen.has(key)) refuse('WORKBOOK_DUPLICATE_CELL');
        seen.add(key);
        highestRow = Math.max(highestRow, row);
        highestColumn = Math.max(highestColumn, columnNumber(cell[1]));
        if (highestColumn > limits.maxUsedColumns) refuse('WORKBOOK_COLUMN_LIMIT');
        populated.add(cell[2]);
      }
    }
    if (earlierRows + populated.size > limits.maxPopulatedRows) refuse('WORKBOOK_ROW_LIMIT');
    if (highestRow > limits.maxPhysicalRows) refuse('WORKBOOK_ROW_LIMIT');
    if (highestRow * Math.max(highestColumn, 12) > limits.maxGridCells) refuse('WORKBOOK_CELL_LIMIT');
  }
  return populated.size;
}

/** The bytes unchanged when they pass; otherwise throws the refusal's code. */
export async function check_xlsx_archive(bytes: Uint8Array, limits: XlsxLimits = reportXlsxLimits): Promise<Uint8Array> {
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
  let entries: Awaited<ReturnType<typeof checkZipPackage>>;
  try {
    entries = await checkZipPackage(
      bytes,
      { maxEntries: Number.MAX_SAFE_INTEGER, maxEntryBytes: limits.maxExpandedBytes, maxTotalBytes: limits.maxExpandedBytes },
      { keep: (name) => WORKSHEET.test(name) },
    );
  } catch (error) {
    return refuse(error instanceof PackageCheckError && error.refusal === 'limit' ? 'WORKBOOK_EXPANSION_LIMIT' : 'WORKBOOK_MALFORMED');
  }
  let rows = 0;
  let worksheets = 0;
  for (const entry of entries) {
    if (!entry.bytes) continue;
    worksheets += 1;
    rows += scanWorksheet(entry.bytes, rows, limits);
  }
  if (worksheets === 0) refuse('WORKBOOK_MALFORMED');
  return bytes;
}
