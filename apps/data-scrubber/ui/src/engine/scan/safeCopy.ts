// The safe copy: the workbook written again with every approved value
// replaced by its placeholder, formulas carrying one flattened, chosen sheets
// left out, document properties cleared, and every change reported.

import type ExcelJS from 'exceljs';
import { is_placeholder_shape } from '../detect';
import type { WorkbookWarning } from '../project';
import { comment_text, formula_literals, is_formula_cell, is_merged_part, read_formula, value_text, type Cell } from './cells';
import { count_embedded_objects, object_count, strip_embedded_objects } from './embedded';
import { load_workbook } from './load';
import type { Replacer } from './replacer';
import { messages, warning } from './warnings';

export interface SafeCopyOptions {
  omitSheets?: readonly string[];
  stripEmbeddedObjects?: boolean;
}

export const SCRUBBER_AUTHOR = 'Ledvik Data Scrubber';
const CLEARED_PROPERTIES = ['title', 'subject', 'keywords', 'category', 'description', 'manager', 'company'] as const;

type Plain = Record<string, unknown>;
const isObject = (value: unknown): value is Plain => typeof value === 'object' && value !== null && !(value instanceof Date);
const invalidValue = (value: unknown) => (value instanceof Date && Number.isNaN(value.getTime())) || (typeof value === 'number' && !Number.isFinite(value));

interface CellScrub {
  fileName: string;
  sheet: string;
  replacer: Replacer;
  warnings: WorkbookWarning[];
  /** Master address → the cells that share its formula. */
  clones: Map<string, Cell[]>;
}

function sharedMaster(cell: Cell): string | undefined {
  const shared = (cell as unknown as { model: Plain }).model.sharedFormula;
  return typeof shared === 'string' ? shared : undefined;
}

/** Gives the cells sharing this cell's formula their own formula before this one goes. */
function unshareClones(cell: Cell, scrub: CellScrub): void {
  for (const clone of scrub.clones.get(cell.address) ?? []) {
    const formula = read_formula(clone);
    if (formula !== null) clone.value = { formula, result: clone.result } as ExcelJS.CellFormulaValue;
  }
  scrub.clones.delete(cell.address);
}

function scrubFormula(cell: Cell, scrub: CellScrub): number {
  const { replacer, sheet, fileName } = scrub;
  const at = cell.address;
  const result = cell.result as unknown;
  if (invalidValue(result)) {
    unshareClones(cell, scrub);
    cell.value = null;
    scrub.warnings.push(warning('invalid-formula-result', messages.invalidFormulaResult(sheet, at), fileName, sheet, at));
    return 0;
  }
  const formula = read_formula(cell);
  const literals = formula === null ? [] : formula_literals(formula);
  const resultText = typeof result === 'string' || typeof result === 'number' || typeof result === 'boolean' ? String(result) : '';
  const applied = replacer.apply(resultText);
  const inLiteral = literals.some((literal) => replacer.containsSensitive(literal));
  const changed = applied.count > 0;
  const numeric = replacer.matchesNumberType(resultText) || literals.some((literal) => replacer.matchesNumberType(literal));
  const count = changed ? applied.count : inLiteral ? 1 : 0;
  const flattened = () => {
    const message = numeric ? messages.formulaFlattenedNumeric(sheet, at, applied.text) : messages.formulaFlattened(sheet, at, applied.text);
    scrub.warnings.push(warning('formula-flattened', message, fileName, sheet, at));
  };
  if (formula === null) {
    unshareClones(cell, scrub);
    if (inLiteral || changed) {
      cell.value = applied.text === '' ? null : applied.text;
      scrub.warnings.push(warning('shared-formula-broken', messages.sharedFormulaFlattened(sheet, at), fileName, sheet, at));
      flattened();
      return count;
    }
    cell.value = result === undefined || isObject(result) ? null : (result as ExcelJS.CellValue);
    scrub.warnings.push(warning('shared-formula-broken', messages.sharedFormulaKept(sheet, at), fileName, sheet, at));
    return 0;
  }
  if (!inLiteral && !changed) return 0;
  unshareClones(cell, scrub);
  cell.value = applied.text;
  flattened();
  return count;
}

function scrubValue(cell: Cell, scrub: CellScrub): number {
  const { replacer, sheet, fileName } = scrub;
  const value = cell.value as unknown;
  if (invalidValue(value)) {
    cell.value = null;
    scrub.warnings.push(warning('invalid-date', messages.invalidDate(sheet, cell.address), fileName, sheet, cell.address));
    return 0;
  }
  if (is_formula_cell(cell)) return scrubFormula(cell, scrub);
  if (typeof value === 'string') {
    const applied = replacer.apply(value);
    if (applied.count > 0) cell.value = applied.text;
    return applied.count;
  }
  if (typeof value === 'number') {
    const applied = replacer.apply(String(value));
    if (applied.count === 0 || !is_placeholder_shape(applied.text)) return 0;
    cell.value = applied.text;
    scrub.warnings.push(warning('numeric-cell-replaced', messages.numericCellReplaced(sheet, cell.address, applied.text), fileName, sheet, cell.address));
    return applied.count;
  }
  if (!isObject(value)) return 0;
  if (Array.isArray(value.richText)) {
    let total = 0;
    const runs = (value.richText as Plain[]).map((run) => {
      const applied = replacer.apply(typeof run.text === 'string' ? run.text : '');
      total += applied.count;
      return applied.count > 0 ? { ...run, text: applied.text } : run;
    });
    if (total > 0) cell.value = { ...value, richText: runs } as unknown as ExcelJS.CellRichTextValue;
    return total;
  }
  if (typeof value.hyperlink === 'string') {
    const display = replacer.apply(value_text(value));
    if (replacer.containsSensitive(value.hyperlink)) {
      const target = replacer.apply(value.hyperlink);
      cell.value = display.count > 0 ? display.text : target.text;
      return Math.max(1, display.count > 0 ? display.count : target.count);
    }
    if (display.count > 0) cell.value = { ...value, text: display.text } as ExcelJS.CellHyperlinkValue;
    return display.count;
  }
  return 0;
}

function scrubComment(cell: Cell, replacer: Replacer): number {
  const note = cell.note as unknown;
  if (typeof note === 'string') {
    const applied = replacer.apply(note);
    if (applied.count > 0) cell.note = applied.text;
    return applied.count;
  }
  if (!isObject(note) || !Array.isArray(note.texts)) return 0;
  let total = 0;
  const texts = (note.texts as Plain[]).map((run) => {
    const applied = replacer.apply(typeof run.text === 'string' ? run.text : '');
    total += applied.count;
    return applied.count > 0 ? { ...run, text: applied.text } : run;
  });
  if (total > 0) cell.note = { ...note, texts } as unknown as ExcelJS.Comment;
  return total;
}

function sheetCells(sheet: ExcelJS.Worksheet): Cell[] {
  const cells: Cell[] = [];
  sheet.eachRow({ includeEmpty: false }, (row) =>
    row.eachCell({ includeEmpty: false }, (cell) => {
      if (!is_merged_part(cell)) cells.push(cell);
    }),
  );
  return cells;
}

export async function make_safe_copy(
  bytes: Uint8Array,
  fileName: string,
  replacer: Replacer,
  options: SafeCopyOptions = {},
  /** The workbook as `load_workbook` read these bytes, untouched; the copy is made in it. */
  loaded?: ExcelJS.Workbook,
): Promise<{ data: Uint8Array; replaced: number; warnings: WorkbookWarning[] }> {
  // The reader's package check comes first; the package is counted after it.
  const workbook = loaded ?? (await load_workbook(bytes));
  const warnings: WorkbookWarning[] = [];
  let objects = 0;
  if (options.stripEmbeddedObjects) {
    objects = object_count(await count_embedded_objects(bytes));
    const model = workbook as unknown as { media?: unknown[] };
    if (Array.isArray(model.media)) model.media.length = 0;
    for (const sheet of workbook.worksheets) (sheet as unknown as { _media?: unknown[] })._media = [];
  }
  const omit = new Set(options.omitSheets ?? []);
  let replaced = 0;
  for (const sheet of [...workbook.worksheets]) {
    const name = sheet.name;
    if (omit.has(name)) {
      workbook.removeWorksheet(sheet.id);
      warnings.push(warning('sheet-omitted', messages.sheetOmitted(name), fileName, name));
      continue;
    }
    if (replacer.containsSensitive(name)) warnings.push(warning('sheet-name-sensitive', messages.sheetNameSensitive(name), fileName, name));
    const cells = sheetCells(sheet);
    const clones = new Map<string, Cell[]>();
    for (const cell of cells) {
      const master = sharedMaster(cell);
      if (master !== undefined) clones.set(master, [...(clones.get(master) ?? []), cell]);
    }
    const scrub: CellScrub = { fileName, sheet: name, replacer, warnings, clones };
    for (const cell of cells) {
      replaced += scrubValue(cell, scrub);
      if (comment_text(cell) !== '') replaced += scrubComment(cell, replacer);
    }
  }
  const properties = workbook as unknown as Record<string, unknown>;
  properties.creator = SCRUBBER_AUTHOR;
  properties.lastModifiedBy = SCRUBBER_AUTHOR;
  for (const name of CLEARED_PROPERTIES) properties[name] = '';
  let data: Uint8Array = new Uint8Array(await workbook.xlsx.writeBuffer());
  if (options.stripEmbeddedObjects) {
    data = await strip_embedded_objects(data);
    if (objects > 0) warnings.push(warning('embedded-objects-stripped', messages.embeddedStripped(fileName, objects), fileName));
  }
  return { data, replaced, warnings };
}
