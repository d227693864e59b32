// Turning a journal report's bytes into a grid of cells: the CSV reader, the
// cell readings every reader shares, and the legacy xls route through the
// native grid command. Nothing here writes anything.

import type { JournalReportGrid } from '../records';
import { cellText, normaliseCellDate, parseCellAmount, type CellValue } from './journalValues';
import { mapRows, type ProgressListener } from './readProgress';

/** One cell of a report grid. */
export interface ReportCell {
  text: string;
  number: number | null;
  date: string | null;
}

export type Grid = ReportCell[][];

export interface SheetGrid {
  name: string;
  grid: Grid;
}

/** A failed read as the report result carries it. */
export interface ReportReadFailure {
  ok: false;
  reason: string;
  detail: string[];
}

export type LegacyReader = (bytes: Uint8Array) => Promise<JournalReportGrid>;

export const TOO_LARGE = 'This journal report is too large for the desktop preview.';
export const FORMULA_WITHOUT_VALUE = '[formula without cached value]';
const DAMAGED_FILE =
  'The file is damaged, password protected, or not an Excel workbook. Open it in Excel and save it again as .xlsx, or export the report as CSV.';

/** The workbook limits a CSV report is held to as well. */
export const CSV_LIMITS = { maxBytes: 52_428_800, maxRecords: 250_000, maxFields: 256, maxCells: 5_000_000 };

// ---------------------------------------------------------------- cells

export const text_only_cell = (text: string): ReportCell => ({ text, number: null, date: null });

const isRecord = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null;

export function to_report_cell(value: CellValue): ReportCell {
  if (isRecord(value) && !(value instanceof Date) && typeof value.error === 'string') return text_only_cell(value.error);
  if (isRecord(value) && !(value instanceof Date) && ('formula' in value || 'sharedFormula' in value)) {
    const result = value.result;
    if (result === undefined || result === null) return text_only_cell(FORMULA_WITHOUT_VALUE);
    return to_report_cell(result);
  }
  const text = cellText(value).trim();
  // A text value reads as its trimmed self already: no second reading.
  if (typeof value === 'string') return { text, number: parseCellAmount(text), date: normaliseCellDate(text) };
  return {
    text,
    number: parseCellAmount(value) ?? parseCellAmount(text),
    date: normaliseCellDate(value) ?? normaliseCellDate(text),
  };
}

export function is_empty_row(row: readonly ReportCell[] | undefined): boolean {
  return row === undefined || row.every((cell) => cell.text === '');
}

export function native_rows_to_grid(rows: readonly (readonly string[])[]): Grid {
  return rows.map((row) => row.map((text) => to_report_cell(text)));
}

// ---------------------------------------------------------------- kinds of file

export const is_raw_biff_stream = (bytes: Uint8Array) => bytes.length >= 8 && bytes[0] === 0x09 && bytes[1] === 0x04;

export const is_ole_compound_file = (bytes: Uint8Array) =>
  bytes.length >= 8 && bytes[0] === 0xd0 && bytes[1] === 0xcf && bytes[2] === 0x11 && bytes[3] === 0xe0;

/**
 * Text with a comma or semicolon in its first 4,096 bytes, no zero byte and
 * strict UTF-8. A character cut by the boundary still lets the prefix count.
 */
export function looks_like_csv(bytes: Uint8Array): boolean {
  if (bytes.length === 0) return false;
  if (bytes[0] === 0x50 && bytes[1] === 0x4b) return false;
  if (bytes[0] === 0xd0 && bytes[1] === 0xcf) return false;
  const head = bytes.subarray(0, 4096);
  if (head.includes(0)) return false;
  let text: string;
  try {
    text = new TextDecoder('utf-8', { fatal: true }).decode(head, { stream: head.length < bytes.length });
  } catch {
    return false;
  }
  return text.includes(',') || text.includes(';');
}

// ---------------------------------------------------------------- CSV

export function choose_csv_delimiter(text: string): ',' | ';' {
  const lines = text.split(/\r?\n/, 20);
  let semicolons = 0;
  let commas = 0;
  for (const line of lines) {
    for (const ch of line) {
      if (ch === ';') semicolons += 1;
      else if (ch === ',') commas += 1;
    }
  }
  return semicolons >= 1 && semicolons >= commas ? ';' : ',';
}

const tooLarge = (): never => {
  throw new Error(TOO_LARGE);
};

/** The records of a CSV text; throws the too-large sentence past the CSV limits. */
export function split_csv_records(text: string, delimiter: string): string[][] {
  const records: string[][] = [];
  let record: string[] = [];
  let field = '';
  let quoted = false;
  let cells = 0;
  const endField = () => {
    record.push(field);
    field = '';
    if (record.length > CSV_LIMITS.maxFields) tooLarge();
    cells += 1;
    if (cells > CSV_LIMITS.maxCells) tooLarge();
  };
  const endRecord = () => {
    endField();
    records.push(record);
    record = [];
    if (records.length > CSV_LIMITS.maxRecords) tooLarge();
  };
  for (let i = 0; i < text.length; i += 1) {
    const ch = text[i];
    if (quoted) {
      if (ch === '"') {
        if (text[i + 1] === '"') {
          field += '"';
          i += 1;
        } else quoted = false;
      } else field += ch;
      continue;
    }
    if (ch === '"' && field === '') quoted = true;
    else if (ch === delimiter) endField();
    else if (ch === '\n') endRecord();
    else if (ch === '\r') {
      if (text[i + 1] === '\n') i += 1;
      endRecord();
    } else field += ch;
  }
  if (field !== '' || record.length > 0) endRecord();
  return records;
}

const PLAIN_NUMBER = /^-?\d+(\.\d+)?$/;
const COMMA_DECIMAL = /^(\d{1,3}(?:[ .]\d{3})+|\d+),(\d+)$/;
const THOUSANDS_ONLY = /^\d{1,3},\d{3}$/;
const POINT_DECIMAL = /^(\d{1,3}(?:[ ,]\d{3})+|\d+)(?:\.(\d+))?$/;

const wrapped = (text: string) => text.length >= 2 && text.startsWith('(') && text.endsWith(')');

/** A CSV amount written for people, as plain text such as -1234.56; none when it is no such amount. */
export function parse_csv_amount_text(field: string): string | null {
  let text = field.replace(/[\u00a0\u202f]/g, ' ').trim();
  if (text === '') return null;
  let negative = false;
  let marked = false;
  if (wrapped(text)) {
    negative = !negative;
    text = text.slice(1, -1).trim();
    marked = true;
  }
  if (text.endsWith('-')) {
    negative = !negative;
    text = text.slice(0, -1).trim();
    marked = true;
  }
  if (text.startsWith('-')) {
    negative = !negative;
    text = text.slice(1).trim();
    marked = true;
  }
  let rand = false;
  if (/^[Rr]/.test(text)) {
    rand = true;
    text = text.slice(1).trimStart();
    if (wrapped(text)) {
      negative = !negative;
      text = text.slice(1, -1).trim();
    }
  }
  if (!/^\d[\d ,.]*$/.test(text)) return null;
  let whole: string;
  let fraction: string | undefined;
  const comma = COMMA_DECIMAL.exec(text);
  if (comma && !THOUSANDS_ONLY.test(text)) {
    [, whole, fraction] = comma;
  } else {
    const point = POINT_DECIMAL.exec(text);
    if (!point) return null;
    [, whole, fraction] = point;
  }
  const separated = /[ ,.]/.test(whole);
  if (!rand && fraction === undefined && !separated && !marked) return null;
  const digits = whole.replace(/[ ,.]/g, '');
  return `${negative ? '-' : ''}${digits}${fraction === undefined ? '' : `.${fraction}`}`;
}

export function csv_cell(field: string): ReportCell {
  const t = field.trim();
  // Every amount and date form begins with a digit, a bracket, a minus or a rand mark.
  if (t === '' || !/^[\d(Rr-]/.test(t)) return text_only_cell(t);
  if (PLAIN_NUMBER.test(t)) return { ...to_report_cell(Number(t)), text: t };
  const amount = parse_csv_amount_text(t);
  if (amount !== null) return { ...to_report_cell(amount), text: t };
  return to_report_cell(t);
}

/** The grid of a CSV file, its rows read told to the listener; throws on bytes that are not UTF-8 and past the CSV limits. */
export function read_csv_grid(bytes: Uint8Array, listener?: ProgressListener): Grid {
  if (bytes.length > CSV_LIMITS.maxBytes) tooLarge();
  let text = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes);
  if (text.startsWith('\ufeff')) text = text.slice(1);
  return mapRows(split_csv_records(text, choose_csv_delimiter(text)), (record) => record.map(csv_cell), listener);
}

// ---------------------------------------------------------------- failures

const BARE_CODE = /^[A-Z][A-Z0-9_]{3,}$/;
const CODE_WORD = /\b[A-Z]{3,}_[A-Z_]+/;

export function explain_read_failure(error: unknown): string {
  const message =
    error instanceof Error ? error.message : isRecord(error) && typeof error.message === 'string' ? error.message : String(error);
  const trimmed = message.trim();
  return BARE_CODE.test(trimmed) || CODE_WORD.test(trimmed) ? DAMAGED_FILE : message;
}

// ---------------------------------------------------------------- legacy xls

export type LegacyGridResult = { ok: true; name: string; grid: Grid } | ReportReadFailure;

export async function read_legacy_xls_grid(
  bytes: Uint8Array,
  fileName: string,
  legacyReader: LegacyReader | undefined,
): Promise<LegacyGridResult> {
  if (!legacyReader) {
    return {
      ok: false,
      reason: 'This is an older Excel .xls file.',
      detail: [`File: ${fileName}`, 'Open it in the desktop Journal Picker, or save the report as .xlsx and import that.'],
    };
  }
  let answer: JournalReportGrid;
  try {
    answer = await legacyReader(bytes);
  } catch (failure) {
    if (isRecord(failure) && typeof failure.message === 'string' && failure.message !== '') {
      return { ok: false, reason: failure.message, detail: [`File: ${fileName}`] };
    }
    throw failure;
  }
  return { ok: true, name: answer.name, grid: native_rows_to_grid(answer.rows) };
}
