// The scan: every text-bearing place of a workbook with its neighbourhood,
// and the detections found in them, ready for the mapping vault.

import type ExcelJS from 'exceljs';
import { detect_sensitive_values, looks_like_person_name, type DetectionContext } from '../detect';
import type { LocatedDetection, LocationKind, WorkbookWarning } from '../project';
import { cell_text, comment_text, formula_literals, is_formula_cell, is_header_label, is_header_row, is_heading_row, is_merged_part, read_formula, type Cell } from './cells';
import { load_workbook, WRITER_DEFAULT_AUTHOR } from './load';
import { LARGE_WORKBOOK_CELLS, messages, SCAN_CELL_BUDGET, scanBudgetExceeded, warning } from './warnings';

export interface SheetInfo {
  name: string;
  hidden: boolean;
  merges: string[];
  rowCount: number;
  colCount: number;
}

export type ScannedKind = 'string' | 'number' | 'hyperlink' | 'note' | 'formula' | 'formulaResult';

export interface ScannedText {
  sheet: string;
  address: string;
  row: number;
  col: number;
  contextLeft?: string;
  contextHeader?: string;
  text: string;
  kind: ScannedKind;
  formula?: string;
}

export interface WorkbookScan {
  fileName: string;
  sheets: SheetInfo[];
  cells: ScannedText[];
  metadata: Record<string, string>;
  warnings: WorkbookWarning[];
}

export const PROPERTY_NAMES = ['creator', 'lastModifiedBy', 'title', 'subject', 'keywords', 'category', 'description', 'manager', 'company'] as const;

/** The workbook's document properties that hold text. */
export function document_properties(workbook: ExcelJS.Workbook): Record<string, string> {
  const properties: Record<string, string> = {};
  const source = workbook as unknown as Record<string, unknown>;
  for (const name of PROPERTY_NAMES) {
    const value = source[name];
    if (typeof value === 'string' && value.trim() !== '') properties[name] = value;
  }
  return properties;
}

/** The merged ranges of a sheet, as A1 ranges. */
export function sheet_merges(sheet: ExcelJS.Worksheet): string[] {
  const merges = (sheet as unknown as { _merges?: Record<string, { range?: string }> })._merges ?? {};
  return Object.values(merges).map((merge) => merge.range ?? '').filter((range) => range !== '');
}

/** A number or a date: what a row of headings never holds. */
function is_figure(cell: Cell): boolean {
  const value = is_formula_cell(cell) ? (cell.result as unknown) : cell.value;
  return typeof value === 'number' || value instanceof Date;
}

/** The cells a row holds, merged cells once at their top-left, in column order. */
function rowCells(row: ExcelJS.Row): Cell[] {
  const cells: Cell[] = [];
  row.eachCell({ includeEmpty: false }, (cell) => {
    if (!is_merged_part(cell)) cells.push(cell);
  });
  return cells;
}

function scanSheet(sheet: ExcelJS.Worksheet, fileName: string, scan: WorkbookScan, before: number, budget: number): number {
  const name = sheet.name;
  let visited = 0;
  let rowCount = 0;
  let colCount = 0;
  let hasNotes = false;
  const headings = new Map<number, string>();
  const texts = new Map<number, Map<number, string>>();
  let seen = before;
  // The row the columns' headings stand in: the first that reads as a
  // table's headings, below any title, blank rows and notes; else row 1.
  let headingRow = 0;
  sheet.eachRow({ includeEmpty: false }, (row, rowNumber) => {
    const line = new Map<number, string>();
    const cells = rowCells(row);
    seen += cells.length;
    if (seen > budget) throw new Error(scanBudgetExceeded(fileName, budget));
    for (const cell of cells) line.set(Number(cell.col), cell_text(cell));
    texts.set(rowNumber, line);
    if (headingRow === 0 && is_heading_row(cells.map((cell) => ({ text: line.get(Number(cell.col)) ?? '', figure: is_figure(cell) })))) headingRow = rowNumber;
  });
  if (headingRow === 0) headingRow = 1;

  sheet.eachRow({ includeEmpty: false }, (row, rowNumber) => {
    const cells = rowCells(row);
    if (cells.length === 0) return;
    rowCount = Math.max(rowCount, rowNumber);
    const line = texts.get(rowNumber)!;
    const header = is_header_row([...line.values()]);
    const push = (cell: Cell, text: string, kind: ScannedKind, context: boolean, formula?: string) => {
      const col = Number(cell.col);
      const entry: ScannedText = { sheet: name, address: cell.address, row: rowNumber, col, text, kind };
      if (context) {
        const left = line.get(col - 1);
        if (left !== undefined && left !== '') entry.contextLeft = left;
        const heading = rowNumber > headingRow ? headings.get(col) : undefined;
        if (heading !== undefined) entry.contextHeader = heading;
      }
      if (formula !== undefined) entry.formula = formula;
      scan.cells.push(entry);
    };
    for (const cell of cells) {
      visited += 1;
      const col = Number(cell.col);
      colCount = Math.max(colCount, col);
      if (is_formula_cell(cell)) {
        const formula = read_formula(cell);
        if (formula === null) scan.warnings.push(warning('shared-formula-broken', messages.sharedFormulaScan(name, cell.address), fileName, name, cell.address));
        const text = formula ?? '';
        for (const literal of formula_literals(text)) {
          if (literal.length < 3 || !/\p{L}/u.test(literal)) continue;
          push(cell, literal, 'formula', true, text);
          scan.warnings.push(warning('formula-string-literal', messages.formulaLiteral(name, cell.address, literal), fileName, name, cell.address));
        }
        const result = cell.result as unknown;
        if ((typeof result === 'string' || typeof result === 'number' || typeof result === 'boolean') && String(result).trim() !== '') {
          push(cell, String(result), 'formulaResult', true, text);
        }
      } else if (typeof cell.value === 'number') {
        const value = cell.value;
        if (Number.isInteger(value) && Math.abs(value) >= 1_000_000) push(cell, BigInt(value).toString(), 'number', true);
      } else {
        const target = cell.hyperlink as unknown;
        if (typeof target === 'string' && target !== '') push(cell, target, 'hyperlink', true);
        const text = line.get(col) ?? '';
        // A heading is never a value: the cells of a header row, and a text
        // that is itself a heading anywhere, are read without their
        // neighbours, so that "Account number" beside "Bank" is not taken
        // for an account.
        if (text.trim() !== '') push(cell, text, 'string', !(header || is_header_label(text)));
      }
      const note = comment_text(cell);
      if (note.trim() !== '') {
        hasNotes = true;
        push(cell, note, 'note', true);
      }
    }
    if (rowNumber === headingRow) for (const [col, text] of line) if (text.trim() !== '') headings.set(col, text);
    if (header) for (const [col, text] of line) if (is_header_label(text)) headings.set(col, text);
  });
  scan.sheets.push({ name, hidden: sheet.state !== 'visible', merges: sheet_merges(sheet), rowCount, colCount });
  if (hasNotes) scan.warnings.push(warning('notes-present', messages.notesPresent(name), fileName, name));
  return visited;
}

/** The scan of a loaded workbook; one with more cells than `budget` is refused by name. */
export function scan_loaded_workbook(workbook: ExcelJS.Workbook, fileName: string, budget = SCAN_CELL_BUDGET): WorkbookScan {
  const scan: WorkbookScan = { fileName, sheets: [], cells: [], metadata: {}, warnings: [] };
  let visited = 0;
  for (const sheet of workbook.worksheets) {
    if (sheet.state !== 'visible') scan.warnings.push(warning('hidden-sheet', messages.hiddenSheet(sheet.name), fileName, sheet.name));
    visited += scanSheet(sheet, fileName, scan, visited, budget);
  }
  scan.metadata = document_properties(workbook);
  const names = Object.keys(scan.metadata);
  if (names.length > 0) scan.warnings.push(warning('metadata-present', messages.metadataPresent(names), fileName));
  if (visited > LARGE_WORKBOOK_CELLS) scan.warnings.push(warning('large-workbook', messages.largeWorkbook(visited), fileName));
  return scan;
}

export async function scan_workbook(bytes: Uint8Array, fileName: string, budget = SCAN_CELL_BUDGET): Promise<WorkbookScan> {
  return scan_loaded_workbook(await load_workbook(bytes), fileName, budget);
}

const IGNORED_PROPERTY_VALUES = new Set(
  ['user', 'admin', 'administrator', 'microsoft office user', 'windows user', 'unknown', 'openpyxl', 'apache poi', WRITER_DEFAULT_AUTHOR].map((v) => v.toLowerCase()),
);
const PERSON_PROPERTIES = new Set(['creator', 'lastModifiedBy', 'manager']);

const KIND_OF: Record<ScannedKind, LocationKind> = {
  string: 'cell',
  number: 'cell',
  hyperlink: 'hyperlink',
  note: 'note',
  formula: 'formula',
  formulaResult: 'formulaResult',
};
const REASON_SUFFIX: Partial<Record<ScannedKind, string>> = {
  formula: ' (inside formula - sanitized export blocker)',
  formulaResult: ' (cached formula result - sanitized export blocker)',
};

/** How many texts the detector reads between two reports of how far it has come. */
export const TEXTS_PER_REPORT = 5_000;

/** The detections of a scan; `onTexts` hears how many of its texts are read so far. */
export function detections_of_scan(scan: WorkbookScan, onTexts?: (read: number, total: number) => void): LocatedDetection[] {
  const out: LocatedDetection[] = [];
  let read = 0;
  for (const text of scan.cells) {
    if (onTexts && read % TEXTS_PER_REPORT === 0) onTexts(read, scan.cells.length);
    read += 1;
    const context: DetectionContext = { left: text.contextLeft ?? null, header: text.contextHeader ?? null };
    for (const found of detect_sensitive_values(text.text, context)) {
      const detection: LocatedDetection = {
        rawValue: found.rawValue,
        entityType: found.entityType,
        confidence: found.confidence,
        reason: found.reason + (REASON_SUFFIX[text.kind] ?? ''),
        location: { file: scan.fileName, sheet: text.sheet, cell: text.address, kind: KIND_OF[text.kind] },
      };
      if (text.kind === 'number') detection.heldAsNumber = true;
      out.push(detection);
    }
  }
  for (const sheet of scan.sheets) {
    for (const found of detect_sensitive_values(sheet.name)) {
      out.push({ ...pick(found), reason: `${found.reason} (sheet name - reported only)`, location: { file: scan.fileName, sheet: sheet.name, kind: 'sheetName' } });
    }
  }
  for (const [name, value] of Object.entries(scan.metadata)) {
    if (IGNORED_PROPERTY_VALUES.has(value.trim().toLowerCase())) continue;
    const location = { file: scan.fileName, sheet: `metadata:${name}`, kind: 'metadata' as const };
    const found = detect_sensitive_values(value);
    for (const one of found) out.push({ ...pick(one), location });
    if (found.length === 0 && PERSON_PROPERTIES.has(name) && looks_like_person_name(value)) {
      out.push({ rawValue: value, entityType: 'Person', confidence: 'medium', reason: `workbook metadata field "${name}"`, location });
    }
  }
  return out;
}

function pick(found: { rawValue: string; entityType: LocatedDetection['entityType']; confidence: LocatedDetection['confidence']; reason: string }) {
  return { rawValue: found.rawValue, entityType: found.entityType, confidence: found.confidence, reason: found.reason };
}

export function detections_of_file_name(fileName: string): LocatedDetection[] {
  const dot = fileName.lastIndexOf('.');
  const stem = dot > 0 ? fileName.slice(0, dot) : fileName;
  return detect_sensitive_values(stem).map((found) => ({ ...pick(found), location: { file: fileName, kind: 'fileName' as const } }));
}
