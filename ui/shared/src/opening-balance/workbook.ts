// Reading a picked prior-year workbook into the cells every later step of the
// opening-balance import works on. The package passes the suite's workbook
// preflight under this import's limits first (size, entries, macro projects,
// counted inflation, worksheet tags); the parts are then read by tag
// patterns: each cell's value, type letter, number format, formula, bold
// font (its own style, its row's or its column's), and each sheet's hidden
// rows, columns and state. Every failure is a Error named by a WORKBOOK_* code.

import { CELL_KEY_BASE, WORKSHEET_PART, cellKey, walkRowAndCellTags, partText, preflightWorkbook, refuseWorkbook, withoutCommentsAndCdata, type XlsxLimits } from '../zip/xlsxPreflight';
import { columnLetters as zeroBasedLetters } from '../display/display';
import { attribute, runTexts, unescapeXml } from '../zip/xmlText';

const columnLetters = (column: number) => zeroBasedLetters(column - 1);

export type SourceRole = 'priorAuditedClosing' | 'clientOpeningComparative';

/** The native picker's answer: the token naming the held bytes, the file name and its byte count. */
export interface PickedWorkbook {
  token: string;
  basename: string;
  size: number;
}

export type CellType = 'n' | 's' | 'b' | 'e' | 'd' | 'z';

export interface SourceCell {
  address: string;
  rowNumber: number;
  columnNumber: number;
  formatted: string;
  raw?: number | boolean | string;
  numberFormat?: string;
  cellType: CellType;
  formula?: string;
  hasCachedValue: boolean;
  bold?: true;
}

export interface SheetVisibility {
  hiddenRows: number[];
  hiddenColumnRanges: { first: number; last: number }[];
  hiddenSheet: boolean;
}

export interface SourceSheet {
  sheetName: string;
  usedRange: string | null;
  merges: string[];
  cells: SourceCell[];
  visibility: SheetVisibility;
}

export interface OpeningWorkbook {
  role: SourceRole;
  byteFingerprint: string;
  sheets: SourceSheet[];
}

export const MIB = 1024 * 1024;

/** The limits of this import; the physical-row and grid-cell limits are not set. */
export const openingWorkbookLimits: XlsxLimits = {
  maxCompressedBytes: 25 * MIB,
  maxExpandedBytes: 100 * MIB,
  maxPopulatedRows: 100_000,
  maxUsedColumns: 256,
  maxZipEntries: 4096,
};

const WORKBOOK_MESSAGES: Record<string, string> = {
  WORKBOOK_UNSUPPORTED_TYPE: 'Choose an .xlsx workbook.',
  WORKBOOK_TOO_LARGE: 'That workbook exceeds the 25 MiB file limit.',
  WORKBOOK_MALFORMED: 'That workbook could not be read as an Excel workbook.',
  WORKBOOK_PROTECTED:
    'That workbook is protected with a password, so it cannot be read. Open it in Excel, remove the password (File, Info, Protect Workbook, Encrypt with Password, then clear the password), save it and choose it again.',
  WORKBOOK_READ_FAILED: 'The selected workbook could not be read.',
  WORKBOOK_SELECTION_EXPIRED: 'The selected workbook is no longer available. Choose it again.',
  WORKBOOK_EXPANSION_LIMIT: 'That workbook expands beyond the supported size.',
  WORKBOOK_ROW_LIMIT: 'That workbook has more rows than this import supports.',
  WORKBOOK_COLUMN_LIMIT: 'That workbook has more columns than this import supports.',
  WORKBOOK_UNSUPPORTED_CONTENT: 'That workbook contains unsupported active content.',
  WORKBOOK_CANCELLED: 'Workbook import cancelled.',
};
const OTHER_FAILURE = 'The workbook could not be opened. Choose it again.';

/** The sentence shown for a workbook code; any other code or failure gets the generic one. */
export function workbookMessage(code: string): string {
  return Object.hasOwn(WORKBOOK_MESSAGES, code) ? WORKBOOK_MESSAGES[code] : OTHER_FAILURE;
}

/** The sentence for anything a read threw: its code's sentence, else the generic one. */
export function workbookFailureMessage(error: unknown): string {
  const code = error instanceof Error ? error.message : typeof error === 'object' && error !== null ? String((error as { code?: unknown }).code) : '';
  return workbookMessage(code);
}

const cancelled = (signal: AbortSignal | undefined) => {
  if (signal?.aborted) refuseWorkbook('WORKBOOK_CANCELLED');
};

// ---------------------------------------------------------------------------
// Package parts

const STYLE_PARTS = /^xl\/(workbook\.xml|_rels\/workbook\.xml\.rels|styles\.xml|sharedStrings\.xml)$/i;

type Parts = Map<string, Uint8Array>;

/** A part by exact name, else case-insensitively. */
function findPart(parts: Parts, name: string): Uint8Array | undefined {
  const exact = parts.get(name);
  if (exact) return exact;
  const lower = name.toLowerCase();
  for (const [key, bytes] of parts) if (key.toLowerCase() === lower) return bytes;
  return undefined;
}

/** A part's text with comments and CDATA removed; a document type declaration is malformed. */
function partXml(bytes: Uint8Array): string {
  const text = partText(bytes);
  if (/<!doctype|<!entity/i.test(text)) refuseWorkbook('WORKBOOK_MALFORMED');
  return withoutCommentsAndCdata(text);
}

const startTags = (xml: string, tag: string) => xml.matchAll(new RegExp(`<(?:[\\w.-]+:)?${tag}(?=[\\s/>])([^>]*)>`, 'g'));
const elementBodies = (xml: string, tag: string) =>
  xml.matchAll(new RegExp(`<(?:[\\w.-]+:)?${tag}(?=[\\s/>])([^>]*?)(?:/>|>([\\s\\S]*?)</(?:[\\w.-]+:)?${tag}>)`, 'g'));
const bodyPatterns = new Map<string, RegExp>();
function firstBody(xml: string, tag: string): string | undefined {
  let pattern = bodyPatterns.get(tag);
  if (!pattern) {
    pattern = new RegExp(`<(?:[\\w.-]+:)?${tag}(?=[\\s/>])[^>]*>([\\s\\S]*?)</(?:[\\w.-]+:)?${tag}>`);
    bodyPatterns.set(tag, pattern);
  }
  return pattern.exec(xml)?.[1];
}

interface SheetEntry {
  name: string;
  state: string | undefined;
  part: string | undefined;
}

/** The workbook's sheets in order, each mapped through its relationship to a part path. */
function workbookSheets(workbookXml: string, relsXml: string): SheetEntry[] {
  const targets = new Map<string, string>();
  for (const m of startTags(relsXml, 'Relationship')) {
    const id = attribute(m[1], 'Id');
    const target = attribute(m[1], 'Target')?.replace(/\\/g, '/');
    if (!id || target === undefined) continue;
    targets.set(id, target.startsWith('/') ? target.slice(1) : `xl/${target.replace(/^\.\//, '')}`);
  }
  const sheets: SheetEntry[] = [];
  for (const m of startTags(firstBody(workbookXml, 'sheets') ?? '', 'sheet')) {
    const name = attribute(m[1], 'name');
    if (name === undefined) refuseWorkbook('WORKBOOK_MALFORMED');
    const id = attribute(m[1], 'r:id') ?? /(?:^|\s)[\w.-]+:id\s*=\s*(?:"([^"]*)"|'([^']*)')/.exec(m[1])?.slice(1).find((v) => v !== undefined);
    sheets.push({ name: name!, state: attribute(m[1], 'state'), part: id !== undefined ? targets.get(unescapeXml(id)) : undefined });
  }
  return sheets;
}

// ---------------------------------------------------------------------------
// Styles

const BUILT_IN_FORMATS: Record<number, string> = {
  1: '0', 2: '0.00', 3: '#,##0', 4: '#,##0.00', 9: '0%', 10: '0.00%', 11: '0.00E+00', 12: '# ?/?', 13: '# ??/??',
  14: 'mm-dd-yy', 15: 'd-mmm-yy', 16: 'd-mmm', 17: 'mmm-yy', 18: 'h:mm AM/PM', 19: 'h:mm:ss AM/PM', 20: 'h:mm', 21: 'h:mm:ss',
  22: 'm/d/yy h:mm', 37: '#,##0 ;(#,##0)', 38: '#,##0 ;[Red](#,##0)', 39: '#,##0.00;(#,##0.00)', 40: '#,##0.00;[Red](#,##0.00)',
  45: 'mm:ss', 46: '[h]:mm:ss', 47: 'mmss.0', 48: '##0.0E+0', 49: '@',
};

interface CellStyle {
  numberFormat: string | undefined;
  isDate: boolean;
  bold: boolean;
}

function isDateFormat(id: number, code: string | undefined): boolean {
  if ((id >= 14 && id <= 22) || (id >= 45 && id <= 47)) return true;
  if (code === undefined) return false;
  const bare = code.replace(/"[^"]*"/g, '').replace(/\\./g, '').replace(/\[[^\]]*\]/g, '').replace(/_.|\*./g, '');
  return /[dmyhs]/i.test(bare) && !/^general$/i.test(bare.trim());
}

/** Each cell format's number format, date-ness and bold font; an unreadable styles part gives none. */
function readStyles(stylesXml: string | undefined): CellStyle[] {
  if (stylesXml === undefined) return [];
  const formats = new Map<number, string>();
  for (const m of startTags(firstBody(stylesXml, 'numFmts') ?? '', 'numFmt')) {
    const id = Number(attribute(m[1], 'numFmtId'));
    const code = attribute(m[1], 'formatCode');
    if (Number.isInteger(id) && code !== undefined) formats.set(id, code);
  }
  const fonts = [...elementBodies(firstBody(stylesXml, 'fonts') ?? '', 'font')].map((m) => {
    const b = /<(?:[\w.-]+:)?b(?=[\s/>])([^>]*)>/.exec(m[2] ?? '');
    if (!b) return false;
    const val = attribute(b[1].replace(/\/$/, ''), 'val');
    return val !== '0' && val !== 'false';
  });
  return [...startTags(firstBody(stylesXml, 'cellXfs') ?? '', 'xf')].map((m) => {
    const id = Number(attribute(m[1], 'numFmtId') ?? '0');
    const fontId = Number(attribute(m[1], 'fontId') ?? '0');
    const code = formats.get(id) ?? BUILT_IN_FORMATS[id];
    return { numberFormat: id === 0 ? undefined : code, isDate: isDateFormat(id, code), bold: fonts[fontId] === true };
  });
}

// ---------------------------------------------------------------------------
// Worksheets

const LAST_ROW = 1_048_576;

const pad2 = (n: number) => String(n).padStart(2, '0');
const utcDate = (d: Date) => `${d.getUTCFullYear()}-${pad2(d.getUTCMonth() + 1)}-${pad2(d.getUTCDate())}`;
const localDate = (d: Date) => `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;

function serialDate(serial: number, date1904: boolean): Date {
  return new Date(Math.round((serial - 25569 + (date1904 ? 1462 : 0)) * 86_400_000));
}

interface ColumnStyle {
  min: number;
  max: number;
  style: number;
}

const truthy = (value: string | undefined) => value === '1' || value === 'true';

/** What the package-level parts say of styles and sheets: each cell format, and each sheet's state and part. */
export interface WorkbookStyles {
  styles: CellStyle[];
  sheets: SheetEntry[];
}

/**
 * Reads the workbook, its relationships and its styles for fonts, cell
 * formats and sheet states; each worksheet's bold cells, hidden rows and
 * columns are read in the same pass as its cells. An unreadable package
 * gives no styles and no sheets rather than failing.
 */
export function scanWorkbookStyles(parts: Parts, signal?: AbortSignal): WorkbookStyles {
  cancelled(signal);
  try {
    const workbook = findPart(parts, 'xl/workbook.xml');
    const rels = findPart(parts, 'xl/_rels/workbook.xml.rels');
    if (!workbook || !rels) return { styles: [], sheets: [] };
    const stylesPart = findPart(parts, 'xl/styles.xml');
    return { sheets: workbookSheets(partXml(workbook), partXml(rels)), styles: readStyles(stylesPart ? partXml(stylesPart) : undefined) };
  } catch {
    return { styles: [], sheets: [] };
  }
}

interface ParseContext {
  shared: string[];
  /** Number formats and dates, from the styles part. */
  styles: CellStyle[];
  /** Bold fonts, from the style scan (none when it could not read the package). */
  boldStyles: CellStyle[];
  date1904: boolean;
}

const VALUE = /<(?:[\w.-]+:)?v(?:\s[^>]*)?>([\s\S]*?)<\/(?:[\w.-]+:)?v>/;
const FORMULA = /<(?:[\w.-]+:)?f(?=[\s/>])[^>]*?(?:\/>|>([\s\S]*?)<\/(?:[\w.-]+:)?f>)/;

const letterCache: string[] = [];
const lettersOf = (column: number) => (letterCache[column] ??= columnLetters(column));

function readCell(
  reference: string | undefined,
  type: string | undefined,
  styleIndex: number,
  body: string,
  loneValue: string | undefined,
  row: number,
  column: number,
  context: ParseContext,
): SourceCell {
  // A reference without leading zeros in its row is the address as it stands.
  const address = reference !== undefined && /[A-Z][1-9]/.test(reference) ? reference : `${lettersOf(column)}${row}`;
  const style = context.styles[styleIndex];
  const numberFormat = style?.numberFormat;
  // The common body is a lone <v>...</v>; anything else goes through the patterns.
  // The common body, a lone <v>...</v>, arrives read; anything else goes through the patterns.
  const valueText = loneValue ?? (body === '' ? undefined : VALUE.exec(body)?.[1]);
  const formulaMatch = body === '' ? null : FORMULA.exec(body);
  const formula = formulaMatch?.[1] !== undefined && formulaMatch[1] !== '' ? unescapeXml(formulaMatch[1]) : undefined;
  const cell: SourceCell = { address, rowNumber: row, columnNumber: column, formatted: '', cellType: 'n', hasCachedValue: false };
  if (numberFormat !== undefined) cell.numberFormat = numberFormat;
  if (formula !== undefined) cell.formula = formula;
  let raw: number | boolean | string | undefined;
  let formatted = '';
  if (type === 'inlineStr') {
    const inline = firstBody(body, 'is');
    cell.cellType = 's';
    if (inline !== undefined) raw = runTexts(inline);
  } else if (valueText !== undefined) {
    const text = unescapeXml(valueText);
    switch (type) {
      case 's': {
        const index = Number(text);
        if (!Number.isInteger(index) || index < 0 || index >= context.shared.length) refuseWorkbook('WORKBOOK_MALFORMED');
        cell.cellType = 's';
        raw = context.shared[index];
        break;
      }
      case 'str':
        cell.cellType = 's';
        raw = text;
        break;
      case 'b':
        cell.cellType = 'b';
        raw = text.trim() === '1' || text.trim() === 'true';
        break;
      case 'e':
        cell.cellType = 'e';
        raw = text.trim();
        break;
      case 'd': {
        const date = new Date(text.trim());
        if (Number.isNaN(date.getTime())) refuseWorkbook('WORKBOOK_MALFORMED');
        cell.cellType = 'd';
        raw = utcDate(date);
        formatted = localDate(date);
        break;
      }
      default: {
        const trimmed = text.trim();
        const n = Number(trimmed);
        if (trimmed === '' || !Number.isFinite(n)) refuseWorkbook('WORKBOOK_MALFORMED');
        if (style?.isDate) {
          const date = serialDate(n, context.date1904);
          if (Number.isNaN(date.getTime())) refuseWorkbook('WORKBOOK_MALFORMED');
          cell.cellType = 'd';
          raw = utcDate(date);
          formatted = localDate(date);
        } else raw = n;
      }
    }
  } else if (formula === undefined) {
    cell.cellType = 'z';
    return cell;
  }
  if (raw !== undefined) {
    cell.raw = raw;
    cell.hasCachedValue = true;
    cell.formatted = (formatted || String(raw)).trim();
  }
  return cell;
}

function sheetColumns(xml: string): { columns: ColumnStyle[]; hidden: { first: number; last: number }[] } {
  const columns: ColumnStyle[] = [];
  const hidden: { first: number; last: number }[] = [];
  for (const m of startTags((xml.includes('cols>') ? firstBody(xml, 'cols') : undefined) ?? '', 'col')) {
    const min = Number(attribute(m[1], 'min'));
    const max = Number(attribute(m[1], 'max'));
    if (!Number.isInteger(min) || !Number.isInteger(max)) continue;
    const style = Number(attribute(m[1], 'style') ?? '0');
    if (Number.isInteger(style)) columns.push({ min, max, style });
    if (truthy(attribute(m[1], 'hidden')) && min >= 1 && min <= max && max <= 16_384) hidden.push({ first: min, last: max });
  }
  return { columns, hidden };
}

function readSheet(name: string, xml: string, context: ParseContext, hiddenSheet: boolean): SourceSheet {
  const { columns, hidden: hiddenColumnRanges } = sheetColumns(xml);
  // The style a cell without its own `s` takes from its column.
  const columnStyle: number[] = [];
  for (const c of columns) for (let k = Math.max(1, c.min); k <= Math.min(c.max, 16_384); k += 1) columnStyle[k] ??= c.style;
  const bold = (index: number) => context.boldStyles[index]?.bold === true;
  const hiddenRows: number[] = [];
  const cells: SourceCell[] = [];
  let row = 0;
  let column = 0;
  let rowStyle: number | undefined;
  let sorted = true;
  let lastKey = 0;
  walkRowAndCellTags(xml, (isRow, attributes, tagEnd, selfClosing, prefix) => {
    if (isRow) {
      const r = attribute(attributes, 'r');
      const s = attribute(attributes, 's');
      const customFormat = attribute(attributes, 'customFormat');
      const hidden = attribute(attributes, 'hidden');
      row = r !== undefined ? Number(r) : row + 1;
      column = 0;
      if (truthy(hidden) && r !== undefined && /^\d+$/.test(r) && row >= 1 && row <= LAST_ROW) hiddenRows.push(row);
      rowStyle = customFormat === '1' ? Number(s ?? '0') : undefined;
      return;
    }
    let body = '';
    let loneValue: string | undefined;
    let next = tagEnd;
    if (!selfClosing) {
      const closing = prefix === '' ? '</c>' : `</${prefix}c>`;
      const valueEnd = xml.startsWith('<v>', tagEnd) ? xml.indexOf('</v>', tagEnd + 3) : -1;
      if (valueEnd >= 0 && xml.startsWith(closing, valueEnd + 4) && xml.indexOf('<', tagEnd + 3) === valueEnd) {
        loneValue = xml.slice(tagEnd + 3, valueEnd);
        next = valueEnd + 4 + closing.length;
      } else {
        const end = xml.indexOf(closing, tagEnd);
        if (end < 0) return refuseWorkbook('WORKBOOK_MALFORMED');
        body = xml.slice(tagEnd, end);
        next = end + closing.length;
      }
    }
    const r = attribute(attributes, 'r');
    const s = attribute(attributes, 's');
    const t = attribute(attributes, 't');
    if (r !== undefined) {
      const key = cellKey(r);
      if (key < 0) return refuseWorkbook('WORKBOOK_MALFORMED');
      row = Math.floor(key / CELL_KEY_BASE);
      column = key % CELL_KEY_BASE;
    } else {
      column += 1;
      if (row < 1) row = 1;
    }
    if (row < 1 || row > LAST_ROW) refuseWorkbook('WORKBOOK_MALFORMED');
    const ownStyle = s !== undefined ? Number(s) : 0;
    const cell = readCell(r, t, ownStyle, body, loneValue, row, column, context);
    // Bold: the cell's own style, else its row's custom format, else its column's style.
    const styleForFont = s !== undefined ? ownStyle : rowStyle !== undefined ? rowStyle : (columnStyle[column] ?? 0);
    if (r !== undefined && bold(styleForFont)) cell.bold = true;
    const key = row * 16_384 + column;
    if (key <= lastKey) sorted = false;
    lastKey = key;
    cells.push(cell);
    return next;
  });
  if (!sorted) {
    cells.sort((a, b) => a.rowNumber - b.rowNumber || a.columnNumber - b.columnNumber);
    for (let i = 1; i < cells.length; i += 1) {
      if (cells[i].rowNumber === cells[i - 1].rowNumber && cells[i].columnNumber === cells[i - 1].columnNumber) refuseWorkbook('WORKBOOK_DUPLICATE_CELL');
    }
  }
  let usedRange: string | null = null;
  if (cells.length > 0) {
    let top = Infinity;
    let left = Infinity;
    let bottom = 0;
    let right = 0;
    for (const cell of cells) {
      top = Math.min(top, cell.rowNumber);
      bottom = Math.max(bottom, cell.rowNumber);
      left = Math.min(left, cell.columnNumber);
      right = Math.max(right, cell.columnNumber);
    }
    usedRange = `${columnLetters(left)}${top}:${columnLetters(right)}${bottom}`;
  }
  const merges: string[] = [];
  for (const m of startTags((xml.includes('mergeCells') ? firstBody(xml, 'mergeCells') : undefined) ?? '', 'mergeCell')) {
    const ref = attribute(m[1], 'ref');
    if (ref !== undefined) merges.push(ref.toUpperCase());
  }
  return { sheetName: name, usedRange, merges, cells, visibility: { hiddenRows, hiddenColumnRanges, hiddenSheet } };
}

async function sha256Hex(bytes: Uint8Array): Promise<string> {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes as BufferSource));
  let hex = '';
  for (const byte of digest) hex += byte.toString(16).padStart(2, '0');
  return hex;
}

/** Reads picked workbook bytes for a role; throws an Error whose message is a WORKBOOK_* code. */
// A password-protected .xlsx is not a zip package but a compound document
// holding the encrypted package under this stream name (UTF-16 in its directory).
const COMPOUND_DOCUMENT = [0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1];
const ENCRYPTED_STREAM = new Uint8Array([...'EncryptedPackage'].flatMap((c) => [c.charCodeAt(0), 0]));

function holds(bytes: Uint8Array, needle: Uint8Array): boolean {
  outer: for (let i = 0; i + needle.length <= bytes.length; i += 1) {
    for (let j = 0; j < needle.length; j += 1) if (bytes[i + j] !== needle[j]) continue outer;
    return true;
  }
  return false;
}

/** Whether the bytes are a password-protected workbook: a compound document holding an encrypted package. */
export function isProtectedWorkbook(bytes: Uint8Array): boolean {
  if (bytes.length < COMPOUND_DOCUMENT.length || COMPOUND_DOCUMENT.some((b, i) => bytes[i] !== b)) return false;
  return holds(bytes, ENCRYPTED_STREAM);
}

export async function readOpeningWorkbook(bytes: Uint8Array, role: SourceRole, signal?: AbortSignal): Promise<OpeningWorkbook> {
  if (bytes.length <= openingWorkbookLimits.maxCompressedBytes && isProtectedWorkbook(bytes)) throw new Error('WORKBOOK_PROTECTED');
  const { entries, worksheets } = await preflightWorkbook(bytes, openingWorkbookLimits, { keep: (name) => STYLE_PARTS.test(name), signal });
  cancelled(signal);
  const parts: Parts = new Map(entries.filter((e) => e.bytes).map((e) => [e.name, e.bytes!]));
  const workbookPart = findPart(parts, 'xl/workbook.xml');
  const relsPart = findPart(parts, 'xl/_rels/workbook.xml.rels');
  if (!workbookPart || !relsPart) return refuseWorkbook('WORKBOOK_MALFORMED');
  const workbookXml = partXml(workbookPart);
  const sheetList = workbookSheets(workbookXml, partXml(relsPart));
  const sharedPart = findPart(parts, 'xl/sharedStrings.xml');
  const stylesPart = findPart(parts, 'xl/styles.xml');
  const shared = sharedPart ? [...elementBodies(partXml(sharedPart), 'si')].map((m) => runTexts(m[2] ?? '')) : [];
  const styles = readStyles(stylesPart ? partXml(stylesPart) : undefined);
  const date1904 = truthy(attribute(/<(?:[\w.-]+:)?workbookPr(?=[\s/>])([^>]*)>/.exec(workbookXml)?.[1] ?? '', 'date1904'));
  const readable = sheetList.filter((sheet) => sheet.part !== undefined && WORKSHEET_PART.test(sheet.part));
  const texts = readable.map((sheet) => {
    const part = sheet.part!;
    const text = worksheets.get(part) ?? [...worksheets].find(([name]) => name.toLowerCase() === part.toLowerCase())?.[1];
    return text ?? refuseWorkbook('WORKBOOK_MALFORMED');
  });
  cancelled(signal);
  const byteFingerprint = await sha256Hex(bytes);
  cancelled(signal);
  const scan = scanWorkbookStyles(parts, signal);
  const hiddenSheets = new Set(scan.sheets.filter((s) => s.state === 'hidden' || s.state === 'veryHidden').map((s) => s.part));
  const context: ParseContext = { shared, styles, boldStyles: scan.styles, date1904 };
  const sheets = readable.map((sheet, i) => {
    cancelled(signal);
    return readSheet(sheet.name, texts[i], context, hiddenSheets.has(sheet.part));
  });
  return { role, byteFingerprint, sheets };
}
