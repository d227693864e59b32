// Reading an import file into staged rows: every usable sheet of a workbook
// (or the one sheet of a CSV file) as the native readers answer it, staged
// row by row and then checked across rows for totals, impossible take-on
// figures and duplicates. Staging is a generator that reports progress and
// yields to the window between slices, so a large register can be read
// without freezing the window and can be abandoned.

import { assetClassHasTaxAllowance } from '../model/assetClasses';
import type { Asset } from '../model/asset';
import type { CsvGrid, GridCell, GridSheet, WorkbookGrid } from '../records';
import {
  confirmedRemainingLifeDecision,
  mergeTaxUpdate,
  parseImportRow,
  pauseDepreciationDecision,
  validateImportRow,
  type ImportMode,
  type StagedImportRow,
  type ValidationContext,
} from './rows';
import { isTotalRow, mapImportHeaders, matchAssetClass, sheetColumn, totalWordHeads, type ImportField } from './vocabulary';

export interface ImportReadResult {
  rows: StagedImportRow[];
  unmappedHeaders: string[];
  parseErrors: string[];
  /** The workbook's own custom classes, which a row's class column may name; a row is checked again with them. */
  customClasses: string[];
}

export interface ImportProgress {
  checked: number;
  total: number;
}

export interface ReadOptions {
  signal?: AbortSignal;
  onProgress?: (progress: ImportProgress) => void;
}

/** One sheet as the import reads it: rows of cell texts, row 1 first. */
export interface ImportSheet {
  name: string;
  hidden: boolean;
  rows: string[][];
  /** The first and last row holding a value (from 1), or 0 when the sheet is empty. */
  firstRow: number;
  lastRow: number;
}

const skippedSheetNames = new Set([
  'Import Summary',
  'Detail — All Rows',
  'Detail — Decisions',
  'Smart Import Review',
  'Smart Import Disposals',
  'Smart Import Disposal Rows',
  'Smart Import Later Disposals',
  'Smart Import Summary',
  'Smart Import Exceptions',
  'Smart Import Decisions',
  'Smart Import Custom Classes',
  'Smart Import Reconciliation',
  'Smart Import Anomalies',
]);
const skippedLooseNames =
  /^(?:read ?me|expected(?: results?)?|results?|instructions?|notes?|summary|manifest|test plan|expected ppe note)$/;

/** Whether a sheet is never read as an asset sheet. */
export function isSkippedSheet(name: string): boolean {
  return skippedSheetNames.has(name) || skippedLooseNames.test(name.trim().toLowerCase());
}

export const reviewOnlyNotice =
  "⚠ REVIEW ONLY — DELETE THIS SHEET BEFORE RUNNING A NORMAL IMPORT. It is not an asset-class tab. Ledvik's importer skips it by name, but do not rename it or copy it into an import workbook.";

export const noAssetRowsMessage = 'No asset rows found in any worksheet.';
export const movementRegisterMessage =
  'Ledvik detected a movement or roll-forward register. This layout shows additions, disposals, transfers or depreciation movements rather than one complete asset record per row, so it cannot safely be treated as a normal asset-listing sheet. Ledvik will keep it out of the clean asset import. You can select another asset-listing sheet, continue with other valid sheets, use guided mapping where it applies, or keep this movement sheet as supporting information outside the import.';
export const unsupportedFileMessage = (name: string): string =>
  `Unsupported file type "${name}". Please upload a .xlsx, .csv, or .txt file.`;

/** The sheets of a workbook's answer, all that staging reads of it. */
export type GridSheets = Pick<WorkbookGrid, 'sheets'>;

/** The name ends in .xlsx, .csv or .txt, in any case. */
export function isImportableFileName(name: string): boolean {
  return /\.(?:xlsx|csv|txt)$/i.test(name);
}

const calendarDate = /^\d{4}-\d{2}-\d{2}(?: \d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?)?$/;

/** A grid cell's text as the import reads it: a date as YYYY-MM-DD, a number as stored, other texts trimmed. */
export function gridCellText(cell: GridCell): string {
  if (cell.number !== null && calendarDate.test(cell.text)) return cell.text.slice(0, 10);
  return cell.number !== null ? cell.text : cell.text.trim();
}

/** A grid sheet as rows of cell texts (empty cells as empty text), row 1 first. */
export function readSheetGrid(sheet: Pick<GridSheet, 'name' | 'cells'> & Partial<Pick<GridSheet, 'hidden'>>): ImportSheet {
  const rows: string[][] = [];
  let firstRow = 0;
  let lastRow = 0;
  for (const cell of sheet.cells) {
    const r = cell.row - 1;
    while (rows.length <= r) rows.push([]);
    const row = rows[r]!;
    while (row.length < cell.column - 1) row.push('');
    row[cell.column - 1] = gridCellText(cell);
    if (firstRow === 0 || cell.row < firstRow) firstRow = cell.row;
    if (cell.row > lastRow) lastRow = cell.row;
  }
  // The rows are filled from their first column on, so that none has a hole.
  return { name: sheet.name, hidden: sheet.hidden ?? false, rows, firstRow, lastRow };
}

/** The cells or rows a reader lays out or stages between two of its pauses. */
const gridStep = 100_000;

type SourceRecord = Record<string, string>;

/** The sheet's records under the headings of its first row (row 2 under the review-only notice). */
export function sheetRecords(sheet: ImportSheet): { headings: string[]; records: SourceRecord[] } {
  if (sheet.firstRow === 0) return { headings: [], records: [] };
  let headingRow = sheet.firstRow - 1;
  if ((sheet.rows[0]?.[0] ?? '') === reviewOnlyNotice) headingRow = Math.max(headingRow, 1);
  const headings = numberedHeadings(sheet.rows[headingRow] ?? []);
  const records: SourceRecord[] = [];
  for (let r = headingRow + 1; r < sheet.lastRow; r++) {
    const row = sheet.rows[r] ?? [];
    const record: SourceRecord = {};
    headings.forEach((h, c) => {
      if (h !== '') record[h] = row[c] ?? '';
    });
    record[sheetColumn] = sheet.name;
    records.push(record);
  }
  return { headings: headings.filter((h) => h !== ''), records };
}

// ---------------------------------------------------------------- custom classes and decisions

interface WorkbookDecisions {
  customClasses: Map<string, string>; // sheet name -> custom class
  honourRededer: boolean;
}

function readDecisions(sheetNamed: (name: string) => ImportSheet | undefined): WorkbookDecisions {
  const decisionsSheet = sheetNamed('Detail — Decisions') ?? sheetNamed('Smart Import Decisions');
  const actions = decisionsSheet ? sheetRecords(decisionsSheet).records.map((r) => r.Action ?? '') : [];
  const customClasses = new Map<string, string>();
  const customSheet = sheetNamed('Smart Import Custom Classes');
  if (customSheet && customSheet.firstRow !== 0) {
    for (const record of sheetRecords(customSheet).records) {
      const sheetName = (record['Sheet Name'] ?? '').trim();
      const custom = (record['Custom Asset Class'] ?? '').trim();
      if (sheetName && custom && actions.includes(`Created custom asset class (${custom})`)) customClasses.set(sheetName, custom);
    }
  }
  const honourRededer = actions.some(
    (a) =>
      a.includes('Included without purchase dates — depreciation paused and Register Health flagged') ||
      a.includes('Used confirmed remaining useful life prospectively from the take-on date'),
  );
  return { customClasses, honourRededer };
}

// ---------------------------------------------------------------- sheet kinds

function isMovementRegister(name: string, headings: readonly string[], records: readonly SourceRecord[]): boolean {
  const lowerName = name.toLowerCase();
  if (/movement|roll forward|roll-forward/.test(lowerName)) return true;
  const parts = [lowerName, ...headings.map((h) => h.toLowerCase())];
  for (const r of records.slice(0, 20)) {
    for (const [k, v] of Object.entries(r)) if (k !== sheetColumn) parts.push(v.toLowerCase());
  }
  const text = parts.join(' ');
  return (
    text.includes('opening balance') &&
    text.includes('closing balance') &&
    /additions?|disposals?|transfers?|reclassification|movement/.test(text)
  );
}

const lifeOrTakeOn: readonly ImportField[] = ['purchaseDate', 'takeOnDate', 'takeOnAccDepreciation', 'takeOnCarryingAmount', 'usefulLife'];

function isAssetSheet(name: string, headings: readonly string[]): boolean {
  const map = mapImportHeaders(headings);
  const classNamed = map.assetClass !== undefined || (name !== '' && matchAssetClass(name).kind === 'match');
  return map.cost !== undefined && (map.name !== undefined || classNamed) && lifeOrTakeOn.some((f) => map[f] !== undefined);
}

// ---------------------------------------------------------------- staging

interface StagingFile {
  registerAssets: readonly Asset[];
  context: ValidationContext | undefined;
  mode: ImportMode;
  customClassSet: ReadonlySet<string>;
  honourRededer: boolean;
  nextRowNumber: number;
  unmapped: string[];
  /** Kept only when the file's rows may be checked across again after their sheets'. */
  keys: DuplicateKeyCache | undefined;
}

function isBlankRecord(record: SourceRecord): boolean {
  for (const k in record) if (k !== sheetColumn && record[k]!.trim() !== '') return false;
  return true;
}

/**
 * One sheet's staging: its records staged as they come (a blank record
 * counted but not staged), then its rows checked across once the sheet has
 * ended and handed on.
 */
class SheetStaging {
  /** The records given so far, blank ones counted. */
  given = 0;
  private readonly headers: Partial<Record<ImportField, string>>;
  private readonly byCode = new Map<string, Asset>();
  private readonly sheetRows: StagedImportRow[] = [];
  private readonly checks: CrossRowChecks;

  constructor(
    private readonly file: StagingFile,
    private readonly sheetKey: string,
    private readonly sheetName: string | undefined,
    private readonly customClass: string | undefined,
    headings: readonly string[],
    expectedRows = 0,
  ) {
    this.checks = new CrossRowChecks(file.mode, file.keys, expectedRows);
    this.headers = mapImportHeaders(headings);
    const mapped = new Set(Object.values(this.headers));
    for (const h of headings) if (!mapped.has(h) && !file.unmapped.includes(h)) file.unmapped.push(h);
    for (const a of file.registerAssets) {
      const key = (a.code ?? '').toLowerCase();
      if (key && !this.byCode.has(key)) this.byCode.set(key, a);
    }
  }

  /** Stages the next records, yielding the count given after every 500. */
  *add(records: readonly SourceRecord[]): Generator<number, void, void> {
    const { file, byCode } = this;
    for (let at = 0; at < records.length; at++) {
      const record = records[at]!;
      const i = this.given++;
      if (!isBlankRecord(record)) {
        const parsed = parseImportRow(record, this.headers, this.sheetName, this.customClass, file.honourRededer);
        const existing = parsed.code && byCode.size > 0 ? byCode.get(parsed.code.toLowerCase()) : undefined;
        const row: StagedImportRow = {
          id: `${this.sheetKey}_${i}`,
          rowNumber: file.nextRowNumber++,
          raw: record,
          parsed: existing ? mergeTaxUpdate(existing, parsed, record, this.headers) : parsed,
          status: existing ? 'tax_update' : 'valid',
          errors: [],
          warnings: [],
          fieldWarnings: [],
          legacyFlags: [],
        };
        if (existing) {
          row.existingCode = existing.code;
          row.isUpdate = true;
        }
        const staged = validateImportRow(row, file.context, file.mode, file.customClassSet);
        this.checks.add(staged);
        this.sheetRows.push(staged);
      }
      if (this.given % 500 === 0) yield this.given;
    }
  }

  /** Checks the sheet's rows across and hands them to `out`, pausing between steps. */
  *finish(out: StagedImportRow[]): Generator<void, void, void> {
    yield* this.checks.finish();
    for (let i = 0; i < this.sheetRows.length; i++) {
      out.push(this.sheetRows[i]!);
      if ((i + 1) % gridStep === 0) yield;
    }
  }
}

/** Stages a sheet's records whole, yielding the count given after every 500 and pausing as its checks run. */
function* stageSheet(
  file: StagingFile,
  sheetKey: string,
  sheetName: string | undefined,
  customClass: string | undefined,
  headings: readonly string[],
  records: readonly SourceRecord[],
  out: StagedImportRow[],
): Generator<number, void, void> {
  const staging = new SheetStaging(file, sheetKey, sheetName, customClass, headings, records.length);
  yield* staging.add(records);
  for (const step of staging.finish(out)) {
    void step;
    yield records.length;
  }
}

/** The first and last row holding a value (from 1), or 0 and 0 for no cells. */
function usedRows(cells: readonly GridCell[]): { firstRow: number; lastRow: number } {
  let firstRow = 0;
  let lastRow = 0;
  for (let i = 0; i < cells.length; i++) {
    const cell = cells[i]!;
    if (firstRow === 0 || cell.row < firstRow) firstRow = cell.row;
    if (cell.row > lastRow) lastRow = cell.row;
  }
  return { firstRow, lastRow };
}

/**
 * A sheet's rows laid out from its cells as the pieces of the sheet come
 * (each piece whole rows, in order), as readSheetGrid lays them: cell texts
 * from the first column on, no holes. Rows already read are let go.
 */
class LaidRows {
  /** The cells laid so far. */
  laid = 0;
  private rows: string[][] = [];
  /** The row (from 0) that rows[0] is. */
  private base = 0;

  /** Lays a piece's cells, pausing after every `gridStep` cells of the sheet. */
  *lay(cells: readonly GridCell[]): Generator<void, void, void> {
    for (let i = 0; i < cells.length; i++) {
      const cell = cells[i]!;
      const r = cell.row - 1 - this.base;
      // A piece never goes back to rows already read.
      if (r < 0) continue;
      while (this.rows.length <= r) this.rows.push([]);
      const row = this.rows[r]!;
      while (row.length < cell.column - 1) row.push('');
      row[cell.column - 1] = gridCellText(cell);
      if (++this.laid % gridStep === 0) yield;
    }
  }

  /** Row `r` (from 0), empty when no cell is on it. */
  row(r: number): string[] {
    return this.rows[r - this.base] ?? [];
  }

  /** Lets the rows before `r` (from 0) go. */
  release(r: number): void {
    const n = r - this.base;
    if (n <= 0) return;
    this.rows = n >= this.rows.length ? [] : this.rows.slice(n);
    this.base = r;
  }
}

/** The last row (from 1) of a piece's cells, 0 for none. */
function lastRowOf(cells: readonly GridCell[]): number {
  let last = 0;
  for (let i = 0; i < cells.length; i++) if (cells[i]!.row > last) last = cells[i]!.row;
  return last;
}

/** The sheets of a workbook as they come, in workbook order, each with the rows holding its values. */
export type WorkbookOutlineSheets = readonly { name: string; firstRow: number; lastRow: number }[];

/** What staging yields when it has read every piece it was given and needs the next ones. */
export const moreSheets = Symbol('more sheets');
export type WorkbookStep = ImportProgress | typeof moreSheets;

/**
 * The next pieces of a file the program holds open: sheets in order, each
 * whole or in pieces of whole rows (`more` on every piece but a sheet's last).
 */
export type SheetPieces = readonly (Pick<GridSheet, 'name' | 'cells'> & { more?: boolean })[];

const decisionSheetNames = ['Detail — Decisions', 'Smart Import Decisions', 'Smart Import Custom Classes'];

/** A sheet's headings: its cells' texts, a repeated heading numbered from its second (Cost, Cost_1, …). */
function numberedHeadings(cells: readonly string[]): string[] {
  const seen = new Map<string, number>();
  return cells.map((h) => {
    if (h === '') return '';
    const n = seen.get(h) ?? 0;
    seen.set(h, n + 1);
    return n === 0 ? h : `${h}_${n}`;
  });
}

/** What a workbook sheet turned out to be once its headings and first records were read. */
type SheetKind = 'unknown' | 'asset' | 'other';

/**
 * A sheet that may hold assets, read piece by piece: its records are made as
 * their rows come, under the headings of its first row (row 2 under the
 * review-only notice); once its headings and first 20 records are in, it is
 * told for a movement register, an asset sheet or neither, and `onKind`
 * hears which. `read` gives an asset sheet's records as they are made; the
 * others' are let go.
 */
class RecordedSheet {
  kind: SheetKind = 'unknown';
  /** Told for a movement register, which is reported once and read no further. */
  movement = false;
  headings: string[] = [];
  private readonly laid = new LaidRows();
  private numbered: string[] | undefined;
  private nextRow = 0;
  private early: SourceRecord[] = [];

  constructor(
    readonly name: string,
    private readonly firstRow: number,
    private readonly onKind: (sheet: RecordedSheet) => void,
  ) {}

  /**
   * Reads a piece, then makes the records of every row through `through`
   * (from 1: the piece's last row, or the sheet's last once it has ended),
   * pausing between steps; gives the records an asset sheet made.
   */
  *read(cells: readonly GridCell[], through: number, ended: boolean): Generator<void, SourceRecord[], void> {
    yield* this.laid.lay(cells);
    const records: SourceRecord[] = [];
    if (this.numbered === undefined) {
      let headingRow = this.firstRow - 1;
      if (this.laid.row(0)[0] === reviewOnlyNotice) headingRow = Math.max(headingRow, 1);
      if (through - 1 < headingRow && !ended) return records;
      this.numbered = numberedHeadings(this.laid.row(headingRow));
      this.headings = this.numbered.filter((h) => h !== '');
      this.nextRow = headingRow + 1;
    }
    const numbered = this.numbered;
    const wanted = this.kind !== 'other';
    for (let r = this.nextRow; r < through; r++) {
      if (wanted) {
        const row = this.laid.row(r);
        const record: SourceRecord = {};
        for (let c = 0; c < numbered.length; c++) {
          const h = numbered[c]!;
          if (h !== '') record[h] = row[c] ?? '';
        }
        record[sheetColumn] = this.name;
        records.push(record);
      }
      if ((r + 1) % gridStep === 0) yield;
    }
    if (through > this.nextRow) {
      this.laid.release(through);
      this.nextRow = through;
    }
    if (this.kind === 'unknown') {
      const early = this.early.length === 0 ? records : this.early.concat(records);
      if (early.length < 20 && !ended) {
        this.early = early;
        return [];
      }
      this.movement = isMovementRegister(this.name, this.headings, early);
      this.kind = !this.movement && isAssetSheet(this.name, this.headings) ? 'asset' : 'other';
      this.early = [];
      this.onKind(this);
      return this.kind === 'asset' ? early : [];
    }
    return this.kind === 'asset' ? records : [];
  }
}

/**
 * Stages the sheets of a workbook given a piece at a time; yields progress
 * values, and `moreSheets` whenever it needs the next pieces, which the
 * caller hands back through `next` (every sheet of the outline comes, in
 * order, each whole or in pieces of whole rows). An asset sheet is staged as
 * its pieces come, unless a decisions sheet comes after it in the workbook:
 * then it waits until the decisions are read, which its classes and dates
 * depend on. A piece's cells are let go once its records are made.
 */
export function* stageWorkbookInBatches(
  outline: WorkbookOutlineSheets,
  registerAssets: readonly Asset[],
  context: ValidationContext | undefined,
  mode: ImportMode = 'strict',
): Generator<WorkbookStep, ImportReadResult, SheetPieces | undefined> {
  yield { checked: 0, total: 0 };
  const mayHoldAssets = (s: WorkbookOutlineSheets[number]) => !isSkippedSheet(s.name) && s.firstRow !== 0;
  let total = outline.reduce((n, s) => n + (mayHoldAssets(s) ? s.lastRow - s.firstRow : 0), 0);
  yield { checked: 0, total };
  let lastDecisions = -1;
  outline.forEach((s, i) => {
    if (decisionSheetNames.includes(s.name)) lastDecisions = i;
  });
  const parseErrors: string[] = [];
  const decisionSheets = new Map<string, ImportSheet>();
  let file: StagingFile | undefined;
  let customClasses = new Map<string, string>();
  const stagingFile = (): StagingFile => {
    if (file) return file;
    const decisions = readDecisions((name) => decisionSheets.get(name));
    file = {
      registerAssets,
      context,
      mode,
      customClassSet: new Set(decisions.customClasses.values()),
      honourRededer: decisions.honourRededer,
      nextRowNumber: 1,
      unmapped: [],
      keys: outline.filter(mayHoldAssets).length > 1 ? new Map() : undefined,
    };
    customClasses = decisions.customClasses;
    return file;
  };
  const rows: StagedImportRow[] = [];
  let assetSheets = 0;
  // Records given to the staging of earlier sheets, and of the sheet being read.
  let checked = 0;
  const progress = (given: number): ImportProgress => {
    if (checked + given > total) total = checked + given;
    return { checked: checked + given, total };
  };
  // Asset sheets read before the last decisions sheet, with their records, staged once it is read.
  const waiting: { key: string; name: string; headings: string[]; records: SourceRecord[] }[] = [];
  function* stageWaiting(): Generator<ImportProgress, void, void> {
    const staged = stagingFile();
    for (const sheet of waiting.splice(0)) {
      const stage = stageSheet(staged, sheet.key, sheet.name, customClasses.get(sheet.name), sheet.headings, sheet.records, rows);
      for (let step = stage.next(); !step.done; step = stage.next()) yield progress(step.value);
      checked += sheet.records.length;
    }
  }

  let index = 0;
  let decisionCells: GridCell[] | undefined;
  let reading: RecordedSheet | undefined;
  let staging: SheetStaging | undefined;
  let waitingRecords: SourceRecord[] | undefined;
  let skipping = false;
  while (index < outline.length) {
    const batch = yield moreSheets;
    if (!batch || batch.length === 0) break;
    for (const piece of batch) {
      const at = index;
      const sheet = outline[at];
      const ended = piece.more !== true;
      const isNew = reading === undefined && decisionCells === undefined && !skipping;
      if (isNew) {
        if (decisionSheetNames.includes(piece.name)) decisionCells = [];
        else if (isSkippedSheet(piece.name) || (sheet ? sheet.firstRow === 0 : usedRows(piece.cells).firstRow === 0)) skipping = true;
        else {
          const firstRow = sheet?.firstRow ?? usedRows(piece.cells).firstRow;
          reading = new RecordedSheet(piece.name, firstRow, (told) => {
            if (told.movement) parseErrors.push(movementRegisterMessage);
            if (told.kind !== 'asset') return;
            assetSheets++;
            if (at < lastDecisions) waitingRecords = [];
            else {
              const expected = sheet ? sheet.lastRow - sheet.firstRow : 0;
              staging = new SheetStaging(stagingFile(), String(at), told.name, customClasses.get(told.name), told.headings, expected);
            }
          });
        }
      }
      if (decisionCells !== undefined) {
        for (const cell of piece.cells) decisionCells.push(cell);
        if (ended) {
          if (!decisionSheets.has(piece.name)) decisionSheets.set(piece.name, readSheetGrid({ name: piece.name, cells: decisionCells }));
          decisionCells = undefined;
        }
      } else if (reading !== undefined) {
        const through = ended ? Math.max(sheet?.lastRow ?? 0, lastRowOf(piece.cells)) : lastRowOf(piece.cells);
        const steps = reading.read(piece.cells, through, ended);
        let step = steps.next();
        for (; !step.done; step = steps.next()) yield progress(staging?.given ?? 0);
        const records = step.value;
        if (waitingRecords !== undefined) for (const record of records) waitingRecords.push(record);
        else if (staging !== undefined) for (const given of staging.add(records)) yield progress(given);
        (piece as { cells: readonly GridCell[] }).cells = [];
        if (ended) {
          if (waitingRecords !== undefined) {
            waiting.push({ key: String(at), name: reading.name, headings: reading.headings, records: waitingRecords });
          } else if (staging !== undefined) {
            const given = staging.given;
            for (const step of staging.finish(rows)) {
              void step;
              yield progress(given);
            }
            checked += given;
          }
          reading = undefined;
          staging = undefined;
          waitingRecords = undefined;
        }
      }
      if (ended) {
        skipping = false;
        if (at === lastDecisions) for (const step of stageWaiting()) yield step;
        index++;
        yield progress(0);
      }
    }
  }
  for (const step of stageWaiting()) yield step;
  stagingFile();
  if (rows.length === 0 && parseErrors.length === 0) parseErrors.push(noAssetRowsMessage);
  // With one asset sheet the file's rows are that sheet's, already checked across.
  if (assetSheets > 1) {
    for (const step of crossRowCheckSteps(rows, mode, file!.keys)) {
      void step;
      yield progress(0);
    }
  }
  for (const step of importIssueGroupSteps(rows, mode)) {
    void step;
    yield progress(0);
  }
  return { rows, unmappedHeaders: file!.unmapped, parseErrors, customClasses: [...file!.customClassSet] };
}

/** Feeds a reader that asks for pieces the given pieces, once; yields its progress. */
function* givenWhole(
  reader: Generator<WorkbookStep, ImportReadResult, SheetPieces | undefined>,
  pieces: SheetPieces,
): Generator<ImportProgress, ImportReadResult, void> {
  let given = false;
  for (let step = reader.next(); ; ) {
    if (step.done) return step.value;
    if (step.value === moreSheets) {
      step = reader.next(given ? [] : pieces);
      given = true;
    } else {
      yield step.value;
      step = reader.next();
    }
  }
}

/** Stages the sheets of a whole workbook grid, as one batch; yields progress values. */
export function* stageWorkbook(
  grid: GridSheets,
  registerAssets: readonly Asset[],
  context: ValidationContext | undefined,
  mode: ImportMode = 'strict',
): Generator<ImportProgress, ImportReadResult, void> {
  const outline = grid.sheets.map((s) => ({ name: s.name, ...usedRows(s.cells) }));
  return yield* givenWhole(stageWorkbookInBatches(outline, registerAssets, context, mode), grid.sheets);
}

/** A CSV file the program holds open: its one sheet's rows holding values, and the reader's refusal. */
export interface CsvOpened {
  outline: WorkbookOutlineSheets;
  refusal: CsvGrid['refusal'];
}

/**
 * Stages the records of a CSV file given a piece at a time, as one sheet
 * without a name: blank lines skipped, the first other line its headings,
 * every text trimmed. Yields progress values, and `moreSheets` whenever it
 * needs the next pieces.
 */
export function* stageCsvInPieces(
  opened: CsvOpened,
  registerAssets: readonly Asset[],
  context: ValidationContext | undefined,
  mode: ImportMode = 'strict',
): Generator<WorkbookStep, ImportReadResult, SheetPieces | undefined> {
  const parseErrors: string[] = [];
  const { refusal } = opened;
  if (refusal) parseErrors.push(refusal.record === null ? refusal.message : `Row ${refusal.record}: ${refusal.message}`);
  const sheet = opened.outline[0];
  let total = sheet && sheet.firstRow !== 0 ? sheet.lastRow - sheet.firstRow : 0;
  yield { checked: 0, total };
  const file: StagingFile = { registerAssets, context, mode, customClassSet: new Set(), honourRededer: false, nextRowNumber: 1, unmapped: [], keys: undefined };
  const rows: StagedImportRow[] = [];
  const laid = new LaidRows();
  let headings: string[] | undefined;
  // Every record starts as a copy of this one (each heading, in order), so that all are made alike and quickly.
  const blankRecord: SourceRecord = {};
  let staging: SheetStaging | undefined;
  const progress = (): ImportProgress => {
    const given = staging?.given ?? 0;
    if (given > total) total = given;
    return { checked: given, total };
  };
  let nextRow = 0;
  let ended = sheet === undefined;
  while (!ended) {
    const batch = yield moreSheets;
    if (!batch || batch.length === 0) break;
    for (const piece of batch) {
      ended = piece.more !== true;
      for (const step of laid.lay(piece.cells)) {
        void step;
        yield progress();
      }
      const through = ended ? Math.max(sheet?.lastRow ?? 0, lastRowOf(piece.cells)) : lastRowOf(piece.cells);
      const records: SourceRecord[] = [];
      for (let r = nextRow; r < through; r++) {
        const line = laid.row(r);
        if (line.some((c) => c.trim() !== '')) {
          if (headings === undefined) {
            headings = line.map((h) => h.trim());
            for (const h of headings) if (h !== '') blankRecord[h] = '';
            staging = new SheetStaging(file, 'csv', undefined, undefined, headings.filter((h) => h !== ''), total);
          } else {
            const record: SourceRecord = { ...blankRecord };
            for (let c = 0; c < headings.length; c++) {
              const h = headings[c]!;
              if (h !== '') record[h] = (line[c] ?? '').trim();
            }
            records.push(record);
          }
        }
        if ((r + 1) % 10_000 === 0) yield progress();
      }
      if (through > nextRow) {
        laid.release(through);
        nextRow = through;
      }
      if (staging) {
        for (const step of staging.add(records)) {
          void step;
          yield progress();
        }
      }
      if (ended) break;
    }
  }
  const given = staging?.given ?? 0;
  yield { checked: given, total: given };
  if (staging) {
    for (const step of staging.finish(rows)) {
      void step;
      yield { checked: given, total: given };
    }
  }
  for (const step of importIssueGroupSteps(rows, mode)) {
    void step;
    yield { checked: given, total: given };
  }
  return { rows, unmappedHeaders: file.unmapped, parseErrors, customClasses: [] };
}

/** Stages the records of a whole CSV grid as one sheet without a name; yields progress values. */
export function* stageCsv(
  grid: CsvGrid,
  registerAssets: readonly Asset[],
  context: ValidationContext | undefined,
  mode: ImportMode = 'strict',
): Generator<ImportProgress, ImportReadResult, void> {
  const cells = grid.sheets[0]?.cells ?? [];
  const outline = grid.sheets.length > 0 ? [{ name: '', ...usedRows(cells) }] : [];
  const reader = stageCsvInPieces({ outline, refusal: grid.refusal }, registerAssets, context, mode);
  return yield* givenWhole(reader, [{ name: '', cells }]);
}

/** How long the reader works before it hands the window back, ms. */
export const readerSliceMs = 30;

/** Hands the window back to its events and drawing until the next task; no wait on the screen's frames. */
function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof MessageChannel === 'function') {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => {
        channel.port1.close();
        resolve();
      };
      channel.port2.postMessage(null);
    } else setTimeout(resolve, 0);
  });
}

/**
 * Paces a reader by time: it works up to `readerSliceMs` at a time, then
 * hands the window back for one task. The first step waits for one task so
 * that the screen can show that reading began.
 */
export function readerPace(now: () => number = () => performance.now()) {
  let sliceStart = Number.NEGATIVE_INFINITY;
  return async (): Promise<void> => {
    if (now() - sliceStart < readerSliceMs) return;
    await nextTask();
    sliceStart = now();
  };
}

/** Runs a staging generator to its end, handing the window back as it goes; nothing when the signal was aborted. */
export async function runReader(
  reader: Generator<ImportProgress, ImportReadResult, void>,
  { signal, onProgress }: ReadOptions = {},
): Promise<ImportReadResult | undefined> {
  const pace = readerPace();
  for (;;) {
    await pace();
    if (signal?.aborted) return undefined;
    const step = reader.next();
    if (step.done) return step.value;
    onProgress?.(step.value);
  }
}

export function readImportWorkbook(
  grid: GridSheets,
  registerAssets: readonly Asset[],
  context: ValidationContext | undefined,
  mode: ImportMode = 'strict',
  options: ReadOptions = {},
): Promise<ImportReadResult | undefined> {
  return runReader(stageWorkbook(grid, registerAssets, context, mode), options);
}

/** A file the program holds open, read a piece at a time. */
export interface WorkbookBatches {
  outline: WorkbookOutlineSheets;
  /** The next pieces in workbook order (at least one while any remain). */
  next: () => Promise<SheetPieces>;
}

/**
 * Runs a reader that asks for pieces, as runReader runs a whole grid. The
 * next pieces are asked for as soon as the last have come, so that the
 * program reads them while the page stages these; a piece that cannot be
 * had rejects the promise.
 */
async function runPieces(
  reader: Generator<WorkbookStep, ImportReadResult, SheetPieces | undefined>,
  pieces: WorkbookBatches,
  { signal, onProgress }: ReadOptions,
): Promise<ImportReadResult | undefined> {
  const pace = readerPace();
  const ask = (): Promise<SheetPieces> => {
    const asked = pieces.next();
    // Its answer or refusal is taken when awaited; a request left behind by an abandoned read may be refused, and that refusal is heard here rather than left unhandled.
    asked.catch(() => undefined);
    return asked;
  };
  let ahead: Promise<SheetPieces> | undefined;
  let ended = 0;
  let batch: SheetPieces | undefined;
  for (;;) {
    await pace();
    if (signal?.aborted) return undefined;
    const step = reader.next(batch);
    batch = undefined;
    if (step.done) return step.value;
    if (step.value !== moreSheets) {
      onProgress?.(step.value);
      continue;
    }
    batch = await (ahead ?? ask());
    ahead = undefined;
    for (const piece of batch) if (piece.more !== true) ended++;
    if (batch.length > 0 && ended < pieces.outline.length) ahead = ask();
  }
}

/** Stages a workbook asked for a piece at a time, as runReader runs a whole grid. */
export function readImportWorkbookInBatches(
  workbook: WorkbookBatches,
  registerAssets: readonly Asset[],
  context: ValidationContext | undefined,
  mode: ImportMode = 'strict',
  options: ReadOptions = {},
): Promise<ImportReadResult | undefined> {
  return runPieces(stageWorkbookInBatches(workbook.outline, registerAssets, context, mode), workbook, options);
}

/** Stages a CSV file asked for a piece at a time. */
export function readImportCsvInPieces(
  csvFile: WorkbookBatches & Pick<CsvOpened, 'refusal'>,
  registerAssets: readonly Asset[],
  context: ValidationContext | undefined,
  mode: ImportMode = 'strict',
  options: ReadOptions = {},
): Promise<ImportReadResult | undefined> {
  return runPieces(stageCsvInPieces(csvFile, registerAssets, context, mode), csvFile, options);
}

export function readImportCsv(
  grid: CsvGrid,
  registerAssets: readonly Asset[],
  context: ValidationContext | undefined,
  mode: ImportMode = 'strict',
  options: ReadOptions = {},
): Promise<ImportReadResult | undefined> {
  return runReader(stageCsv(grid, registerAssets, context, mode), options);
}

/** The result of a workbook the reader refused: no rows and its sentence. */
export function unreadableWorkbook(message: string | undefined): ImportReadResult {
  return { rows: [], unmappedHeaders: [], parseErrors: [message || 'Could not read Excel file.'], customClasses: [] };
}

// ---------------------------------------------------------------- cross-row checks

export const totalRowMessage = 'This row looks like a total, subtotal, heading or note, so it was skipped.';
export const invalidTakeOnMessage =
  'This row has invalid take-on data and was not imported. Cost, accumulated depreciation and carrying amount should be reviewed.';
export const duplicateMessage =
  'This row looks like a duplicate asset and was not imported automatically. Review before including it in the register.';
export const identicalRowsWarning =
  'Identical to another row in this import (same description, class and cost). These rows were confirmed as separate assets, so all are imported. Review only if they should be ONE asset.';

/** A text's letters and digits in lower case, every run of anything else one space, none at the ends. */
function normalisedWords(text: string): string {
  // Plain ASCII, the common case, in one pass; any other text through the Unicode classes.
  let out = '';
  let gap = false;
  for (let i = 0; i < text.length; i++) {
    let unit = text.charCodeAt(i);
    if (unit > 0x7f) return text.toLowerCase().replace(/[^\p{L}\p{N}]+/gu, ' ').trim().replace(/ +/g, ' ');
    if (unit >= 0x41 && unit <= 0x5a) unit += 0x20;
    if ((unit >= 0x61 && unit <= 0x7a) || (unit >= 0x30 && unit <= 0x39)) {
      if (gap && out !== '') out += ' ';
      gap = false;
      out += String.fromCharCode(unit);
    } else gap = true;
  }
  return out;
}

// A sheet's few headings, each normalised and tested once rather than once a row.
const headingWords = new Map<string, string>();
const referenceHeadings = new Map<string, boolean>();
function normalisedHeading(heading: string): string {
  let words = headingWords.get(heading);
  if (words === undefined) {
    words = normalisedWords(heading);
    if (headingWords.size > 10_000) headingWords.clear();
    headingWords.set(heading, words);
  }
  return words;
}

const plainTotalNames = new Set(['grand total', 'sub total', 'subtotal', 'total', 'note', 'notes', 'heading', 'headings']);
const totalOfAssets = /^(?:total|subtotal|grand total) (?:fixed assets|ppe|property plant and equipment|assets?)$/;
const noteWords = new Set(['note', 'notes', 'heading', 'headings', 'instruction', 'instructions']);

function addError(row: StagedImportRow, field: string, message: string): void {
  if (!row.errors.some((e) => e.field === field && e.message === message)) row.errors.push({ field, message });
  row.status = 'error';
}

function firstNonBlankCell(row: StagedImportRow): string {
  // The keys in place: no list or pair is made for each cell of each row.
  for (const k in row.raw) {
    if (k === sheetColumn) continue;
    const v = row.raw[k]!.trim();
    if (v !== '') return v;
  }
  return '';
}

// Plain ASCII with neither hyphen nor ampersand: a text whose row-text form is its normalised words.
const plainWordsText = /^[\x00-\x25\x27-\x2c\x2e-\x7f]*$/;
// The first word of a piece of a total phrase, or of the plain total and heading names, in any case.
const totalOrHeadingWord = new RegExp([...totalWordHeads, 'note', 'heading'].join('|'), 'i');

function looksLikeTotalOrHeading(text: string, row: StagedImportRow): boolean {
  // Most names hold no piece of a total phrase, nor of the plain total and heading names: let go as written.
  if (plainWordsText.test(text) && !totalOrHeadingWord.test(text)) return false;
  const words = normalisedWords(text);
  if (words === '') return false;
  const p = row.parsed;
  return (
    isTotalRow({ description: text, code: p.code ?? '', purchaseDate: p.purchaseDate ?? '', cost: p.cost }) ||
    plainTotalNames.has(words) ||
    totalOfAssets.test(words)
  );
}

function isTotalOrHeadingRow(row: StagedImportRow): boolean {
  const p = row.parsed;
  if (looksLikeTotalOrHeading(p.name ?? '', row)) return true;
  const first = firstNonBlankCell(row);
  if (first !== (p.name ?? '') && looksLikeTotalOrHeading(first, row)) return true;
  return !p.name && !p.assetClass && p.cost === undefined && noteWords.has(normalisedWords(first));
}

function hasImpossibleTakeOn(row: StagedImportRow): boolean {
  const { cost, takeOnAccDepreciation: acc, takeOnCarryingAmount: carrying } = row.parsed;
  if (acc === undefined && carrying === undefined) return false;
  if ((cost ?? 0) < 0 || (acc ?? 0) < 0 || (carrying ?? 0) < 0) return true;
  if (cost !== undefined && ((acc ?? 0) > cost || (carrying ?? 0) > cost)) return true;
  return cost !== undefined && acc !== undefined && carrying !== undefined && Math.abs(cost - acc - carrying) > 1;
}

const referenceHeading = /\b(?:invoice|reference|ref|document|doc|voucher)\b/i;

function isReferenceHeading(heading: string): boolean {
  let is = referenceHeadings.get(heading);
  if (is === undefined) {
    is = referenceHeading.test(heading);
    if (referenceHeadings.size > 10_000) referenceHeadings.clear();
    referenceHeadings.set(heading, is);
  }
  return is;
}

function referenceOf(row: StagedImportRow): string {
  for (const k in row.raw) {
    if (k === sheetColumn || !isReferenceHeading(k)) continue;
    const v = row.raw[k]!.trim();
    if (v !== '') return v;
  }
  return '';
}

function sourceSignature(row: StagedImportRow): string {
  const pairs: string[] = [];
  for (const k of Object.keys(row.raw)) {
    if (k === sheetColumn) continue;
    const value = normalisedWords(row.raw[k]!);
    if (value !== '') pairs.push(`${normalisedHeading(k)}=${value}`);
  }
  return pairs.sort().join('|');
}

function isCleanedTakeOnLayout(row: StagedImportRow): boolean {
  const headings = Object.keys(row.raw).map((h) => h.toLowerCase());
  return headings.some((h) => h.includes('take-on date')) && headings.some((h) => h.includes('acc depreciation at take-on'));
}

type RowKeys = { strong: string[]; weak: string[] };

/**
 * The hashes of the rows' duplicate keys, strong and weak together, made
 * once for a sheet's pass and the file's (a row's fields do not change
 * between the two), and let go with the read. Only hashes are kept, not the
 * keys' texts, which for a large file would outweigh its rows; rows that
 * share a hash are then compared by their exact keys, so a collision never
 * marks a row.
 */
export type DuplicateKeyCache = Map<StagedImportRow, readonly number[]>;

const fnvStart = 0x811c9dc5;
const fnvPrime = 0x01000193;
// The hashes handed between functions keep their low 30 bits: a number that
// small is never boxed, where a full 32-bit one would be made an object for
// every text hashed.
const smallBits = 0x3fffffff;

/** The FNV-1a hash `h` carried on over a text's UTF-16 units, to 30 bits. */
function fnvText(h: number, text: string): number {
  for (let i = 0; i < text.length; i++) h = Math.imul(h ^ text.charCodeAt(i), fnvPrime);
  return h & smallBits;
}

// The length of the words fnvWords last hashed.
let hashedWordsLength = 0;

// Each ASCII unit as it stands in a text's words (a letter in lower case, a digit), 0 for one that parts them.
const wordUnits = new Uint8Array(0x80);
for (let unit = 0x30; unit <= 0x39; unit++) wordUnits[unit] = unit;
for (let unit = 0x61; unit <= 0x7a; unit++) wordUnits[unit] = wordUnits[unit - 0x20] = unit;

/** fnvText of normalisedWords(text), without making the words for a plain ASCII text; their length in `hashedWordsLength`. */
function fnvWords(start: number, text: string): number {
  let h = start;
  let length = 0;
  let gap = false;
  for (let i = 0; i < text.length; i++) {
    const unit = text.charCodeAt(i);
    if (unit > 0x7f) {
      const words = normalisedWords(text);
      hashedWordsLength = words.length;
      return fnvText(start, words);
    }
    const word = wordUnits[unit]!;
    if (word !== 0) {
      if (gap && length > 0) {
        h = Math.imul(h ^ 0x20, fnvPrime);
        length++;
      }
      gap = false;
      h = Math.imul(h ^ word, fnvPrime);
      length++;
    } else gap = true;
  }
  hashedWordsLength = length;
  return h & smallBits;
}

/** A hash's bits mixed, so that its low bits spread. */
function mixHash(h: number): number {
  h ^= h >>> 16;
  h = Math.imul(h, 0x85ebca6b);
  h ^= h >>> 13;
  h = Math.imul(h, 0xc2b2ae35);
  return h ^ (h >>> 16);
}

// A sheet's few headings, each hashed with its "=" once rather than once a row.
const headingHashes = new Map<string, { hash: number; length: number }>();
function hashedHeading(heading: string): { hash: number; length: number } {
  let hashed = headingHashes.get(heading);
  if (hashed === undefined) {
    const words = normalisedHeading(heading);
    hashed = { hash: Math.imul(fnvText(fnvStart, words) ^ 0x3d, fnvPrime), length: words.length };
    if (headingHashes.size > 10_000) headingHashes.clear();
    headingHashes.set(heading, hashed);
  }
  return hashed;
}

/** The hash of a key of the given kind whose parts hash to a, b and c (0 for a part a kind has not). */
function keyOfParts(kind: number, a: number, b = 0, c = 0): number {
  let h = Math.imul(kind ^ mixHash(a), fnvPrime);
  h = Math.imul(h ^ mixHash(b), fnvPrime);
  h = Math.imul(h ^ mixHash(c), fnvPrime);
  return mixHash(h) & smallBits;
}

const centsInWord = 0x1_0000_0000;

/** A hash of a whole number of cents (below 2^53 either way). */
function centsHash(cents: number): number {
  const high = Math.floor(cents / centsInWord);
  return keyOfParts(6, (cents - high * centsInWord) | 0, high | 0);
}

const centsText = /^(-?)(\d+)\.(\d\d)$/;

/**
 * The hash of a cost's key, its text to the cent (`toFixed(2)`): the hash of
 * the cents that text shows, so that costs with one text have one hash. A
 * cost that is a whole number of cents below 10^13 shows exactly those cents,
 * so its text is not made; any other cost's text is read back to its cents
 * (or, past 15 digits, hashed as it stands).
 */
function costHash(cost: number): number {
  if (Math.abs(cost) < 1e13) {
    const cents = Math.round(cost * 100);
    if (cents / 100 === cost) return centsHash(cents);
  }
  const text = cost.toFixed(2);
  const m = centsText.exec(text);
  if (m === null || m[2]!.length > 13) return fnvText(fnvStart, text);
  const cents = Number(m[2]! + m[3]!);
  return centsHash(m[1] === '-' ? -cents : cents);
}

// The hashes rowKeyHashes last made, written over by its next call.
const madeHashes: number[] = [];

/**
 * The hashes of a row's duplicate keys (those of rowKeys, strong and weak
 * together), made from the fields' pieces without making the keys' texts:
 * rows with the same key have the same hash. The source-row key's pairs are
 * summed, not sorted, so that their order does not count, as the sorted
 * text's does not.
 */
function rowKeyHashes(row: StagedImportRow): number[] {
  const p = row.parsed;
  const codeText = p.code ?? '';
  const code = fnvWords(fnvStart, codeText);
  const codeLength = hashedWordsLength;
  const hasCode = codeLength > 0;
  const nameText = p.name ?? '';
  const name = fnvWords(fnvStart, nameText);
  const nameLength = hashedWordsLength;
  const hasName = nameLength > 0;
  const classText = p.assetClass ?? '';
  const className = fnvWords(fnvStart, classText);
  const classLength = hashedWordsLength;
  const hasCost = p.cost !== undefined;
  const cost = hasCost ? costHash(p.cost!) : 0;
  const hashes = madeHashes;
  hashes.length = 0;
  if (hasCode && hasCost) hashes.push(keyOfParts(1, code, cost));
  if (hasCode && hasName) hashes.push(keyOfParts(2, code, name));
  if (hasName && hasCost) hashes.push(keyOfParts(3, name, className, cost));
  if (hasName && hasCost) {
    const reference = fnvWords(fnvStart, referenceOf(row));
    if (hashedWordsLength > 0) hashes.push(keyOfParts(4, reference, name, cost));
  }
  let pairs = 0;
  let length = -1;
  let sum = 0;
  for (const k in row.raw) {
    if (k === sheetColumn) continue;
    // A name, code or class is most often the cell's own text: its words were hashed above.
    const text = row.raw[k]!;
    let words: number;
    let wordsLength: number;
    if (text === nameText) {
      words = name;
      wordsLength = nameLength;
    } else if (text === codeText) {
      words = code;
      wordsLength = codeLength;
    } else if (text === classText) {
      words = className;
      wordsLength = classLength;
    } else {
      words = fnvWords(fnvStart, text);
      wordsLength = hashedWordsLength;
    }
    if (wordsLength === 0) continue;
    const heading = hashedHeading(k);
    pairs++;
    length += heading.length + 1 + wordsLength + 1;
    sum = (sum + mixHash(Math.imul(heading.hash ^ mixHash(words), fnvPrime))) | 0;
  }
  if (pairs > 0 && length > 10) hashes.push(keyOfParts(5, sum));
  return hashes;
}

/** The hashes of a row's keys, from the cache when it has them; without a cache, good until the next call. */
function keyHashes(row: StagedImportRow, cache: DuplicateKeyCache | undefined): readonly number[] {
  const known = cache?.get(row);
  if (known) return known;
  const hashes = rowKeyHashes(row);
  if (!cache) return hashes;
  const kept = hashes.slice();
  cache.set(row, kept);
  return kept;
}

/**
 * Which owners (numbered from 0) added a 32-bit hash that was added more than
 * once. The hashes and their owners are written one after another into two
 * typed arrays as they come, so that tallying the keys of many rows makes no
 * objects and touches memory in order; once asked, the pairs are sorted by
 * hash (a radix sort, eight bits a pass) and each run of one hash marks its
 * owners. Adding after asking sorts again when next asked.
 */
export class HashTally {
  private hashes: Int32Array;
  private owners: Int32Array;
  private count = 0;
  private sharing: Uint8Array | undefined;

  constructor(
    private readonly ownerCount: number,
    expectedHashes = 16,
  ) {
    const size = Math.max(16, expectedHashes);
    this.hashes = new Int32Array(size);
    this.owners = new Int32Array(size);
  }

  add(hash: number, owner: number): void {
    if (this.count === this.hashes.length) {
      const hashes = new Int32Array(this.count * 2);
      const owners = new Int32Array(this.count * 2);
      hashes.set(this.hashes);
      owners.set(this.owners);
      this.hashes = hashes;
      this.owners = owners;
    }
    this.hashes[this.count] = hash;
    this.owners[this.count] = owner;
    this.count++;
    this.sharing = undefined;
  }

  /** Whether one of the owner's hashes was added more than once. */
  shares(owner: number): boolean {
    this.sharing ??= this.settle();
    return this.sharing[owner] === 1;
  }

  private settle(): Uint8Array {
    const n = this.count;
    let hashes: Int32Array = this.hashes.subarray(0, n);
    let owners: Int32Array = this.owners.subarray(0, n);
    let mostOwner = this.ownerCount - 1;
    for (let i = 0; i < n; i++) if (owners[i]! > mostOwner) mostOwner = owners[i]!;
    const sharing = new Uint8Array(mostOwner + 1);
    let spareHashes: Int32Array = new Int32Array(n);
    let spareOwners: Int32Array = new Int32Array(n);
    const counts = new Int32Array(256);
    for (let shift = 0; shift < 32; shift += 8) {
      counts.fill(0);
      for (let i = 0; i < n; i++) counts[(hashes[i]! >>> shift) & 0xff]!++;
      let at = 0;
      for (let d = 0; d < 256; d++) {
        const c = counts[d]!;
        counts[d] = at;
        at += c;
      }
      for (let i = 0; i < n; i++) {
        const h = hashes[i]!;
        const to = counts[(h >>> shift) & 0xff]!++;
        spareHashes[to] = h;
        spareOwners[to] = owners[i]!;
      }
      [hashes, spareHashes] = [spareHashes, hashes];
      [owners, spareOwners] = [spareOwners, owners];
    }
    for (let i = 0; i < n; ) {
      let end = i + 1;
      while (end < n && hashes[end] === hashes[i]) end++;
      if (end - i > 1) for (let k = i; k < end; k++) sharing[owners[k]!] = 1;
      i = end;
    }
    return sharing;
  }
}

function rowKeys(row: StagedImportRow): RowKeys {
  const p = row.parsed;
  const code = normalisedWords(p.code ?? '');
  const name = normalisedWords(p.name ?? '');
  const className = normalisedWords(p.assetClass ?? '');
  const cost = p.cost === undefined ? '' : p.cost.toFixed(2);
  const strong: string[] = [];
  const weak: string[] = [];
  if (code && cost) strong.push(`code-cost:${code}:${cost}`);
  if (code && name) strong.push(`code-name:${code}:${name}`);
  if (name && cost) weak.push(`name-class-cost:${name}:${className}:${cost}`);
  const reference = normalisedWords(referenceOf(row));
  if (reference && name && cost) weak.push(`reference-name-cost:${reference}:${name}:${cost}`);
  const signature = sourceSignature(row);
  if (signature.length > 10) weak.push(`source-row:${signature}`);
  return { strong, weak };
}

/** Marks totals and headings, impossible take-on figures and duplicates among the rows. */
export function crossRowChecks(rows: StagedImportRow[], mode: ImportMode, cache?: DuplicateKeyCache): void {
  for (const step of crossRowCheckSteps(rows, mode, cache)) void step;
}

/** The rows the cross-row checks look at between two of their pauses. */
export const crossRowStep = 2000;

/**
 * The cross-row checks of crossRowChecks, pausing (yielding) after every
 * `crossRowStep` rows of each pass, so that a reader can hand the window
 * back between them; the marks are the same.
 */
export function* crossRowCheckSteps(rows: StagedImportRow[], mode: ImportMode, cache?: DuplicateKeyCache): Generator<void, void, void> {
  const checks = new CrossRowChecks(mode, cache, rows.length);
  for (let i = 0; i < rows.length; i++) {
    checks.add(rows[i]!);
    if ((i + 1) % crossRowStep === 0) yield;
  }
  yield* checks.finish();
}

/**
 * The cross-row checks taken a row at a time, as the rows are staged: each
 * row's own checks (a total or heading, impossible take-on figures) and its
 * duplicate keys' hashes (of every row but an update, in error or not)
 * tallied while the row is at hand; `finish`, once
 * every row has come, compares the rows that share a hash by their keys and
 * marks the duplicates.
 */
class CrossRowChecks {
  private readonly candidates: StagedImportRow[] = [];
  private readonly tally: HashTally;

  constructor(
    private readonly mode: ImportMode,
    private readonly cache: DuplicateKeyCache | undefined,
    expectedRows: number,
  ) {
    this.tally = new HashTally(expectedRows, expectedRows * 5);
  }

  add(row: StagedImportRow): void {
    if (isTotalOrHeadingRow(row)) addError(row, 'row', totalRowMessage);
    if (row.isUpdate) return;
    if (hasImpossibleTakeOn(row)) addError(row, 'takeOnCarryingAmount', invalidTakeOnMessage);
    // A row in error is keyed too: a copy already paused as a duplicate on
    // its own sheet, or blocked for another fault, still makes every later
    // copy of it in the file a duplicate.
    const owner = this.candidates.length;
    const hashes = keyHashes(row, this.cache);
    for (let i = 0; i < hashes.length; i++) this.tally.add(hashes[i]!, owner);
    this.candidates.push(row);
  }

  *finish(): Generator<void, void, void> {
    const { candidates, tally, mode } = this;
    // A row none of whose hashes another key shares has no duplicate; the others are compared by their keys.
    const keysOf = new Map<StagedImportRow, RowKeys>();
    for (let i = 0; i < candidates.length; i++) {
      if (tally.shares(i)) keysOf.set(candidates[i]!, rowKeys(candidates[i]!));
      if ((i + 1) % crossRowStep === 0) yield;
    }
    const counts = new Map<string, number>();
    let counted = 0;
    for (const { strong, weak } of keysOf.values()) {
      for (const k of strong) counts.set(k, (counts.get(k) ?? 0) + 1);
      for (const k of weak) counts.set(k, (counts.get(k) ?? 0) + 1);
      if (++counted % crossRowStep === 0) yield;
    }
    let seen = 0;
    for (const [row, { strong, weak }] of keysOf) {
      if (strong.some((k) => counts.get(k)! > 1)) {
        addError(row, 'duplicate', duplicateMessage);
      } else if (weak.some((k) => counts.get(k)! > 1)) {
        if (mode === 'legacy' && !isCleanedTakeOnLayout(row)) addError(row, 'duplicate', duplicateMessage);
        else if (!row.warnings.includes(identicalRowsWarning)) row.warnings.push(identicalRowsWarning);
      }
      if (++seen % crossRowStep === 0) yield;
    }
  }
}

/** The named rows accepted as separate assets: their duplicate errors become the identical-rows warning. */
export function acceptDuplicateRows(rows: readonly StagedImportRow[], ids: readonly string[]): StagedImportRow[] {
  const chosen = new Set(ids);
  return rows.map((row) => {
    if (!chosen.has(row.id) || !row.errors.some((e) => e.field === 'duplicate')) return row;
    const errors = row.errors.filter((e) => e.field !== 'duplicate');
    const warnings = row.warnings.includes(identicalRowsWarning) ? row.warnings : [...row.warnings, identicalRowsWarning];
    const status = errors.length > 0 ? 'error' : row.isUpdate ? 'tax_update' : 'review';
    return { ...row, errors, warnings, status };
  });
}

// ---------------------------------------------------------------- issue groups

export interface ImportIssueAction {
  id: 'enable-legacy-mode' | 'exclude-rows' | 'clear-import' | 'accept-duplicate-rows';
  label: string;
}

export interface ImportIssueGroup {
  id: string;
  title: string;
  count: number;
  severity: 'attention' | 'review';
  explanation: string;
  recommendedAction: string;
  rowIds: string[];
  actions: ImportIssueAction[];
}

const exclude: ImportIssueAction = { id: 'exclude-rows', label: 'Exclude these rows from import' };

interface GroupRule {
  id: string;
  title: string;
  severity: 'attention' | 'review';
  claims: boolean;
  explanation: string;
  recommendedAction: string;
  actions: (mode: ImportMode) => ImportIssueAction[];
  /** Whether the row belongs to the group; `claimed` when a group before it that claims its rows took it. */
  holds: (row: StagedImportRow, claimed: boolean) => boolean;
}

const hasError = (row: StagedImportRow, test: (e: { field: string; message: string }) => boolean): boolean => row.errors.some(test);
const missingDateDecision = (row: StagedImportRow): boolean =>
  row.parsed.smartRedederDecision === pauseDepreciationDecision || row.parsed.smartRedederDecision === confirmedRemainingLifeDecision;
const negative = (n: number | undefined): boolean => n !== undefined && n < 0;

const groupRules: readonly GroupRule[] = [
  {
    id: 'missing-purchase-dates',
    title: 'Missing purchase dates',
    severity: 'attention',
    claims: true,
    explanation: 'Depreciation and tax calculations may be incomplete until purchase dates are captured.',
    recommendedAction:
      'Add purchase dates where available. If the old register does not contain purchase dates, import as legacy assets and flag for review.',
    actions: (mode) => [
      ...(mode === 'strict' ? [{ id: 'enable-legacy-mode' as const, label: 'Import without purchase dates and flag for review' }] : []),
      { id: 'exclude-rows', label: 'Exclude these rows from import' },
    ],
    holds: (row) =>
      !missingDateDecision(row) &&
      (hasError(row, (e) => e.message === 'Purchase date is required.') ||
        row.legacyFlags.includes('missing-purchase-date') ||
        row.legacyFlags.includes('unreadable-purchase-date')),
  },
  {
    id: 'smart-rededer-missing-date-decisions',
    title: 'Smart Import missing-date decisions honoured',
    severity: 'review',
    claims: false,
    explanation: 'These rows carry verified Smart Import decisions. Normal Import will not ask for the same decision again.',
    recommendedAction: 'Review the recorded consequence in Register Health after import; no further import decision is required.',
    actions: () => [],
    holds: missingDateDecision,
  },
  {
    id: 'negative-amounts',
    title: 'Negative amounts',
    severity: 'attention',
    claims: true,
    explanation:
      "Negative amounts may represent disposals, write-offs, transfers, reclassifications, or corrections. They should not normally be imported as active assets, and Ledvik's calculation engine cannot yet preserve negative balances without distorting them, so these rows remain blocked.",
    recommendedAction:
      'Recommended: clean these rows later through the Smart Import Assistant. If the old register must be preserved, keep the source file and exclude these rows from this import.',
    actions: () => [
      { id: 'exclude-rows', label: 'Exclude negative rows' },
      { id: 'clear-import', label: 'Cancel and clean file first' },
    ],
    holds: ({ parsed: p }) => negative(p.cost) || negative(p.residualValue) || negative(p.takeOnAccDepreciation) || negative(p.takeOnAccTaxAllowances),
  },
  {
    id: 'ambiguous-dates',
    title: 'Ambiguous dates',
    severity: 'attention',
    claims: true,
    explanation:
      'Ambiguous dates can be interpreted differently depending on regional settings. Ledvik never guesses ambiguous dates, in either import mode.',
    recommendedAction: 'Use YYYY-MM-DD in the source file, or fix the dates in the rows below.',
    actions: () => [exclude],
    holds: (row) => hasError(row, (e) => e.message.startsWith('Ambiguous date')),
  },
  {
    id: 'invalid-dates',
    title: 'Unreadable dates',
    severity: 'attention',
    claims: true,
    explanation: 'These date values could not be recognised.',
    recommendedAction: 'Use YYYY-MM-DD or an unambiguous DD/MM/YYYY.',
    actions: () => [exclude],
    holds: (row) => hasError(row, (e) => e.message.startsWith('Could not parse')),
  },
  {
    id: 'residual-exceeds-cost',
    title: 'Residual exceeds cost',
    severity: 'attention',
    claims: true,
    explanation:
      'Residual value should not normally equal or exceed cost. Ledvik preserves imported values and never corrects them silently, so these rows must be fixed or excluded.',
    recommendedAction: 'Review cost and residual value in the rows below.',
    actions: () => [exclude],
    holds: (row) => hasError(row, (e) => e.field === 'residualValue' && e.message.includes('exceed')),
  },
  {
    id: 'acc-dep-exceeds-cost',
    title: 'Accumulated depreciation exceeds cost',
    severity: 'attention',
    claims: true,
    explanation:
      'Take-on accumulated depreciation exceeds original cost. This may indicate an import or legacy-register issue. The calculation engine cannot preserve a negative carrying amount without distorting it, so these rows remain blocked.',
    recommendedAction: 'Review imported accumulated depreciation and cost.',
    actions: () => [exclude],
    holds: (row) => hasError(row, (e) => e.field === 'takeOnAccDepreciation' && e.message.includes('exceeds')),
  },
  {
    id: 'duplicate-like-rows',
    title: 'Possible duplicate assets',
    severity: 'attention',
    claims: true,
    explanation:
      'These rows look like duplicate assets based on matching codes, descriptions, classes, references or costs. Ledvik pauses them so the same asset is not imported twice by accident.',
    recommendedAction:
      'If they are separate physical assets, confirm that below and Ledvik will import every row. Repeated source codes will receive unique Ledvik asset codes. If the same asset is listed twice, exclude or fix the extra row.',
    actions: () => [{ id: 'accept-duplicate-rows', label: 'Import as separate assets' }, exclude],
    holds: (row) => hasError(row, (e) => e.field === 'duplicate'),
  },
  {
    id: 'duplicate-rows-accepted',
    title: 'Identical rows accepted',
    severity: 'review',
    claims: false,
    explanation:
      'These rows are identical to another imported row (same description, class and cost). They have been accepted as separate assets, so all of them will be imported.',
    recommendedAction:
      'No action needed when the register genuinely holds identical assets. Exclude a row only if it is the SAME asset listed twice.',
    actions: () => [exclude],
    holds: (row) => row.warnings.includes(identicalRowsWarning),
  },
  {
    id: 'unknown-category',
    title: 'Unrecognised asset categories',
    severity: 'attention',
    claims: true,
    explanation: 'Ledvik cannot reliably apply depreciation/tax logic to an unknown asset class.',
    recommendedAction: 'Map each asset to a supported class in the row editor.',
    actions: () => [exclude],
    holds: (row) => hasError(row, (e) => e.field === 'assetClass'),
  },
  {
    id: 'other-errors',
    title: 'Other blocking issues',
    severity: 'attention',
    claims: false,
    explanation: 'These rows have validation errors not covered by the groups above (for example missing names or costs).',
    recommendedAction: 'Open each row to fix the remaining errors, or exclude the rows.',
    actions: () => [exclude],
    holds: (row, claimed) => row.status === 'error' && !claimed,
  },
  {
    id: 'missing-useful-life',
    title: 'Missing useful life',
    severity: 'review',
    claims: false,
    explanation: 'Useful life not provided. Depreciation cannot be calculated until useful life is set.',
    recommendedAction: 'Add useful lives where available, or import and review later via Register Health.',
    actions: () => [],
    holds: (row) => row.status !== 'error' && row.warnings.some((w) => w.startsWith('Useful life not provided')),
  },
  {
    id: 'missing-lease-term',
    title: 'Missing lease term on Leasehold Improvements',
    severity: 'review',
    claims: false,
    explanation:
      'Lease term (years) is not provided. Book depreciation will use the useful life alone and the Section 11(g) tax allowance cannot be calculated until the lease term is set.',
    recommendedAction: 'Add the lease term where available — these assets appear under Register Health review items.',
    actions: () => [],
    holds: (row) => row.legacyFlags.includes('missing-lease-term'),
  },
  {
    id: 'missing-tax-info',
    title: 'Missing tax information',
    severity: 'review',
    claims: false,
    explanation: 'Tax information is missing. Deferred tax and tax-base reporting may be incomplete until tax treatment is reviewed.',
    recommendedAction: 'Review tax treatment after import — these assets appear under Register Health review items.',
    actions: () => [],
    holds: ({ status, parsed: p }) =>
      status !== 'error' && !!p.assetClass && assetClassHasTaxAllowance(p.assetClass) && !p.taxTreatment && !p.noAllowanceDeclared,
  },
];

/** The staged rows that are not updates, grouped by issue in the screen's order. */
export function importIssueGroups(rows: readonly StagedImportRow[], mode: ImportMode): ImportIssueGroup[] {
  const steps = importIssueGroupSteps(rows, mode);
  for (let step = steps.next(); ; step = steps.next()) if (step.done) return step.value;
}

// The groups last made for a list of rows, by mode: a reader makes them in
// steps as it ends, and the screen then finds them made.
const madeGroups = new WeakMap<readonly StagedImportRow[], Map<ImportMode, ImportIssueGroup[]>>();

/** importIssueGroups, pausing (yielding) after every `crossRowStep` rows; the groups are kept for the rows. */
export function* importIssueGroupSteps(rows: readonly StagedImportRow[], mode: ImportMode): Generator<void, ImportIssueGroup[], void> {
  const made = madeGroups.get(rows)?.get(mode);
  if (made) return made;
  // One pass over the rows, each tested against the rules in order: a row a
  // claiming rule takes is claimed for the rules after it.
  const ids = groupRules.map((): string[] => []);
  let looked = 0;
  for (let i = 0; i < rows.length; i++) {
    const r = rows[i]!;
    if (r.isUpdate) continue;
    let claimed = false;
    for (let k = 0; k < groupRules.length; k++) {
      const rule = groupRules[k]!;
      if (!rule.holds(r, claimed)) continue;
      ids[k]!.push(r.id);
      if (rule.claims) claimed = true;
    }
    if (++looked % crossRowStep === 0) yield;
  }
  const groups: ImportIssueGroup[] = [];
  for (let k = 0; k < groupRules.length; k++) {
    const rule = groupRules[k]!;
    const rowIds = ids[k]!;
    if (rowIds.length === 0) continue;
    groups.push({
      id: rule.id,
      title: rule.title,
      count: rowIds.length,
      severity: rule.severity,
      explanation: rule.explanation,
      recommendedAction: rule.recommendedAction,
      rowIds,
      actions: rule.actions(mode),
    });
  }
  const byMode = madeGroups.get(rows) ?? new Map<ImportMode, ImportIssueGroup[]>();
  byMode.set(mode, groups);
  madeGroups.set(rows, byMode);
  return groups;
}

const templateReferenceColumns = new Set(['Legacy terms / notes (never read by Ledvik)', 'Tax Cost (reference only - not imported)']);
const balanceLike = /dep|nbv|book val|carry|value|wdv|written down|life|term|date|allow|wear|tax/i;

/** The unmapped headings that look like balance or term columns, but for the templates' two reference columns. */
export function possibleBalanceColumns(unmappedHeaders: readonly string[]): string[] {
  return unmappedHeaders.filter((h) => balanceLike.test(h) && !templateReferenceColumns.has(h));
}
