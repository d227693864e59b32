// Readiness before export: what no safe copy can fix on its own (blockers),
// what it will flatten (the flatten preview) and the embedded objects it
// would have to strip.

import type ExcelJS from 'exceljs';
import type { ScrubberClient } from '../../nativeClient';
import { replacement_rules, type ScrubSession } from '../project';
import { formula_literals, is_formula_cell, read_formula } from './cells';
import { count_embedded_objects, object_count } from './embedded';
import { load_workbook } from './load';
import { build_replacer, type Replacer } from './replacer';
import { blockerMessages } from './warnings';

export type BlockerCode = 'sensitive-sheet-name' | 'sensitive-formula' | 'sensitive-formula-result' | 'external-formula' | 'sensitive-defined-name' | 'embedded-object';

export interface ExportBlocker {
  code: BlockerCode;
  file: string;
  sheet?: string;
  cell?: string;
  numericShaped?: boolean;
  message: string;
}

export interface FlattenPreviewSheet {
  fileName: string;
  sheet: string;
  cellCount: number;
  numberTypeCellCount: number;
}

export interface FlattenPreview {
  cellCount: number;
  numberTypeCellCount: number;
  sheets: FlattenPreviewSheet[];
}

export type SheetAction = 'flatten' | 'omit';

export interface EmbeddedObjectPreview {
  fileCount: number;
  imageCount: number;
  files: { fileName: string; imageCount: number }[];
}

/** Sheets with at least this many numeric-shaped flattened cells are left out by default. */
export const OMIT_FROM_NUMERIC_CELLS = 5;

const EXTERNAL_REFERENCE = /\[[^\]]*\.[A-Za-z][A-Za-z0-9]*\]/u;

function resultText(result: unknown): string {
  if (result === null || result === undefined || result instanceof Date) return '';
  if (typeof result === 'object') return JSON.stringify(result);
  return String(result);
}

function sheetBlockers(sheet: ExcelJS.Worksheet, file: string, replacer: Replacer, out: ExportBlocker[]): void {
  const name = sheet.name;
  if (replacer.containsSensitive(name)) out.push({ code: 'sensitive-sheet-name', file, sheet: name, message: blockerMessages.sensitiveSheetName(file, name) });
  sheet.eachRow({ includeEmpty: false }, (row) =>
    row.eachCell({ includeEmpty: false }, (cell) => {
      if (!is_formula_cell(cell)) return;
      const at = cell.address;
      const formula = read_formula(cell) ?? '';
      const literals = formula_literals(formula);
      const result = resultText(cell.result);
      const numericShaped = replacer.matchesNumberType(result) || literals.some((literal) => replacer.matchesNumberType(literal));
      if (literals.some((literal) => replacer.containsSensitive(literal))) {
        out.push({ code: 'sensitive-formula', file, sheet: name, cell: at, numericShaped, message: blockerMessages.sensitiveFormula(file, name, at) });
      }
      if (replacer.containsSensitive(result)) {
        out.push({ code: 'sensitive-formula-result', file, sheet: name, cell: at, numericShaped, message: blockerMessages.sensitiveFormulaResult(file, name, at) });
      }
      if (EXTERNAL_REFERENCE.test(formula)) out.push({ code: 'external-formula', file, sheet: name, cell: at, message: blockerMessages.externalFormula(file, name, at) });
    }),
  );
}

/** The workbook's blockers; `loaded`, when given, is the workbook as `load_workbook` read these bytes (it is only read here). */
export async function export_blockers(bytes: Uint8Array, file: string, replacer: Replacer, loaded?: ExcelJS.Workbook): Promise<ExportBlocker[]> {
  const workbook = loaded ?? (await load_workbook(bytes));
  const out: ExportBlocker[] = [];
  for (const sheet of workbook.worksheets) sheetBlockers(sheet, file, replacer, out);
  const definedNames = JSON.stringify((workbook.definedNames as unknown as { model: unknown }).model ?? []);
  if (replacer.containsSensitive(definedNames)) out.push({ code: 'sensitive-defined-name', file, message: blockerMessages.sensitiveDefinedName(file) });
  const objects = object_count(await count_embedded_objects(bytes));
  if (objects > 0) out.push({ code: 'embedded-object', file, message: blockerMessages.embeddedObject(file, objects) });
  return out;
}

const FORMULA_CODES: ReadonlySet<BlockerCode> = new Set(['sensitive-formula', 'sensitive-formula-result']);

export function split_blockers(blockers: readonly ExportBlocker[], options: { stripEmbeddedObjects?: boolean } = {}): { hardBlockers: ExportBlocker[]; flattenPreview: FlattenPreview } {
  const hardBlockers = blockers.filter((b) => !FORMULA_CODES.has(b.code) && !(b.code === 'embedded-object' && options.stripEmbeddedObjects));
  const cells = new Map<string, { fileName: string; sheet: string; numeric: boolean }>();
  for (const blocker of blockers) {
    if (!FORMULA_CODES.has(blocker.code)) continue;
    const key = JSON.stringify([blocker.file, blocker.sheet, blocker.cell]);
    const known = cells.get(key);
    if (known) known.numeric ||= !!blocker.numericShaped;
    else cells.set(key, { fileName: blocker.file, sheet: blocker.sheet ?? '', numeric: !!blocker.numericShaped });
  }
  const sheets = new Map<string, FlattenPreviewSheet>();
  for (const cell of cells.values()) {
    const key = JSON.stringify([cell.fileName, cell.sheet]);
    const sheet = sheets.get(key) ?? { fileName: cell.fileName, sheet: cell.sheet, cellCount: 0, numberTypeCellCount: 0 };
    sheet.cellCount += 1;
    if (cell.numeric) sheet.numberTypeCellCount += 1;
    sheets.set(key, sheet);
  }
  const list = [...sheets.values()];
  return {
    hardBlockers,
    flattenPreview: {
      cellCount: cells.size,
      numberTypeCellCount: list.reduce((sum, sheet) => sum + sheet.numberTypeCellCount, 0),
      sheets: list,
    },
  };
}

export const sheet_action_key = (fileName: string, sheet: string) => `${fileName}::${sheet}`;

export function default_sheet_action(sheet: FlattenPreviewSheet): SheetAction {
  return sheet.numberTypeCellCount >= OMIT_FROM_NUMERIC_CELLS ? 'omit' : 'flatten';
}

export function resolve_sheet_actions(sheets: readonly FlattenPreviewSheet[], chosen: Readonly<Record<string, SheetAction>>): Record<string, SheetAction> {
  const actions: Record<string, SheetAction> = {};
  for (const sheet of sheets) {
    const key = sheet_action_key(sheet.fileName, sheet.sheet);
    actions[key] = chosen[key] ?? default_sheet_action(sheet);
  }
  return actions;
}

type ReadClient = Pick<ScrubberClient, 'readFileBytes'>;

export async function preview_flattening(client: ReadClient, session: ScrubSession): Promise<FlattenPreview> {
  const replacer = build_replacer(replacement_rules(session.vault));
  const blockers: ExportBlocker[] = [];
  for (const file of session.files) {
    if (file.status === 'error') continue;
    blockers.push(...(await export_blockers(await client.readFileBytes(file.path), file.fileName, replacer)));
  }
  return split_blockers(blockers).flattenPreview;
}

export async function preview_embedded_objects(client: ReadClient, session: ScrubSession): Promise<EmbeddedObjectPreview> {
  const files: { fileName: string; imageCount: number }[] = [];
  for (const file of session.files) {
    if (file.status === 'error') continue;
    const imageCount = object_count(await count_embedded_objects(await client.readFileBytes(file.path)));
    if (imageCount > 0) files.push({ fileName: file.fileName, imageCount });
  }
  return { fileCount: files.length, imageCount: files.reduce((sum, file) => sum + file.imageCount, 0), files };
}
