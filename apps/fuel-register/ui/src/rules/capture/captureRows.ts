// The draft of a week's tank issues: capture rows, the row rules (blank,
// active, voided, replacement links), their validation against the
// registers and the sheet's week, and the rows pasted from a spreadsheet.

import { readDateEntry } from '@ledvik/ui-shared/dates';
import { fuelDateEntry } from '../dates/dateEntry';
import type { DieselDocument } from '../../document/claimDocument';
import { wholeMl } from '../ledger/units';
import { POSTED_STATUSES, type SheetStatus } from '../sheets/weeklySheet';

export interface CaptureRow {
  id: string;
  sheetId: string;
  rowNumber: number;
  date: string;
  time: string;
  assetCode: string;
  litres: number;
  meterReading: number | null;
  operatorCode: string;
  activityCode: string;
  locationCode: string;
  voided: boolean;
  voidInitials: string;
  replacesRowId?: string;
  importRunId?: string;
  notes: string;
  [member: string]: unknown;
}

export type CaptureCode =
  | 'VOID_WITHOUT_INITIALS'
  | 'REPLACEMENT_ON_VOIDED_ROW'
  | 'MISSING_ASSET'
  | 'UNKNOWN_ASSET'
  | 'MISSING_LITRES'
  | 'MISSING_ACTIVITY'
  | 'UNKNOWN_ACTIVITY'
  | 'UNKNOWN_OPERATOR'
  | 'LITRES_EXCEED_ASSET_CAPACITY'
  | 'DATE_OUTSIDE_SHEET_WEEK'
  | 'UNREADABLE_DATE'
  | 'INVALID_TIME'
  | 'DECREASING_METER'
  | 'REPLACEMENT_MISSING_ROW'
  | 'REPLACEMENT_SELF'
  | 'REPLACEMENT_CROSS_SHEET'
  | 'REPLACEMENT_NOT_VOIDED'
  | 'REPLACEMENT_DUPLICATE_TARGET'
  | 'DUPLICATE_ROW'
  | 'IMPORTED_REVIEW_REQUIRED';

export interface CaptureIssue {
  code: CaptureCode;
  rowId: string;
  message: string;
  severity: 'error' | 'warning';
}

export interface CaptureContext {
  weekStart: string;
  weekEnd: string;
  assetCodes: ReadonlySet<string>;
  assetCapacityLitres: ReadonlyMap<string, number>;
  priorMeterByAsset: ReadonlyMap<string, number>;
  /** Absent: the caller did not check activities against the register. */
  activityCodes?: ReadonlySet<string>;
  operatorCodes: ReadonlySet<string>;
}

const blank = (text: unknown): boolean => String(text ?? '').trim() === '';
const upper = (text: unknown): string => String(text ?? '').trim().toUpperCase();

export function isBlankRow(row: CaptureRow): boolean {
  return (
    !row.voided &&
    blank(row.time) &&
    blank(row.assetCode) &&
    blank(row.operatorCode) &&
    blank(row.activityCode) &&
    blank(row.locationCode) &&
    blank(row.voidInitials) &&
    blank(row.replacesRowId) &&
    blank(row.notes) &&
    row.litres === 0 &&
    (row.meterReading === null || row.meterReading === undefined)
  );
}

export const activeRows = (rows: readonly CaptureRow[]): CaptureRow[] => rows.filter((r) => !r.voided && !isBlankRow(r));

export interface CaptureTotals {
  activeCount: number;
  voidedCount: number;
  litresMl: number;
}

export function captureTotals(rows: readonly CaptureRow[]): CaptureTotals {
  const active = activeRows(rows);
  let litresMl = 0;
  for (const r of active) if (Number.isFinite(r.litres) && r.litres > 0) litresMl += wholeMl(r.litres);
  return { activeCount: active.length, voidedCount: rows.filter((r) => r.voided).length, litresMl };
}

/** Links written from the voided original to its replacement are turned round. */
export function repairReplacementLinks(rows: readonly CaptureRow[]): CaptureRow[] {
  let next = rows.map((r) => ({ ...r }));
  for (const voided of next.filter((r) => r.voided && !blank(r.replacesRowId))) {
    const other = next.find((r) => r.id === voided.replacesRowId && r.sheetId === voided.sheetId && r.id !== voided.id);
    if (!other || other.voided) continue;
    if (!blank(other.replacesRowId) && other.replacesRowId !== voided.id) continue;
    next = next.map((r) => {
      if (r.id === voided.id) {
        const { replacesRowId: _dropped, ...rest } = r;
        return rest as CaptureRow;
      }
      if (r.id === other.id) return { ...r, replacesRowId: voided.id };
      return r;
    });
  }
  return next;
}

export function setRowVoided(rows: readonly CaptureRow[], rowId: string, voided: boolean): CaptureRow[] {
  return rows.map((r) => {
    if (r.id === rowId) {
      if (voided) {
        const { replacesRowId: _dropped, ...rest } = r;
        return { ...(rest as CaptureRow), voided: true };
      }
      return { ...r, voided: false, voidInitials: '' };
    }
    if (!voided && r.replacesRowId === rowId) {
      const { replacesRowId: _dropped, ...rest } = r;
      return rest as CaptureRow;
    }
    return r;
  });
}

const TIME_SHAPE = /^([01]\d|2[0-3]):[0-5]\d$/;

/**
 * A row's date as typed, read the way every date field of the program reads
 * one (DD/MM/YYYY, one or two digits for day and month, or YYYY-MM-DD): the
 * stored YYYY-MM-DD, empty for a blank entry, or null when it is no date.
 */
export function captureDate(typed: string): string | null {
  const read = readDateEntry(typed, fuelDateEntry);
  return read.kind === 'date' ? read.iso : read.kind === 'empty' ? '' : null;
}

export const unreadableDateMessage = (n: number, typed: string): string =>
  `Row ${n}: the date "${typed.trim()}" could not be read. Enter it as DD/MM/YYYY or YYYY-MM-DD.`;

export function validateCaptureRows(input: readonly CaptureRow[], context: CaptureContext): CaptureIssue[] {
  const rows = repairReplacementLinks(input);
  const issues: CaptureIssue[] = [];
  const error = (code: CaptureCode, row: CaptureRow, message: string) => issues.push({ code, rowId: row.id, message, severity: 'error' });
  const warning = (code: CaptureCode, row: CaptureRow, message: string) => issues.push({ code, rowId: row.id, message, severity: 'warning' });
  const ordered = [...rows].sort((a, b) => a.rowNumber - b.rowNumber);
  for (const row of ordered) {
    if (!row.voided) continue;
    if (blank(row.voidInitials)) error('VOID_WITHOUT_INITIALS', row, `Row ${row.rowNumber}: void requires initials.`);
    if (!blank(row.replacesRowId)) error('REPLACEMENT_ON_VOIDED_ROW', row, `Row ${row.rowNumber}: a voided original cannot replace another row.`);
  }
  const byId = new Map(rows.map((r) => [r.id, r]));
  const replaced = new Set<string>();
  const keys = new Set<string>();
  const activities = context.activityCodes;
  for (const row of activeRows(ordered)) {
    const n = row.rowNumber;
    const asset = upper(row.assetCode);
    if (asset === '') error('MISSING_ASSET', row, `Row ${n}: asset code required.`);
    else if (!context.assetCodes.has(asset)) error('UNKNOWN_ASSET', row, `Row ${n}: unknown asset ${row.assetCode}.`);
    if (!(row.litres > 0)) error('MISSING_LITRES', row, `Row ${n}: litres required.`);
    const activity = upper(row.activityCode);
    if (activities === undefined) {
      if (activity !== '') warning('UNKNOWN_ACTIVITY', row, `Row ${n}: activity ${row.activityCode} not checked against register.`);
    } else if (activity === '') {
      if (activities.size > 0) error('MISSING_ACTIVITY', row, `Row ${n}: activity required (register has activities).`);
    } else if (!activities.has(activity)) {
      error('UNKNOWN_ACTIVITY', row, `Row ${n}: unknown activity ${row.activityCode}.`);
    }
    const operator = upper(row.operatorCode);
    if (operator !== '' && context.operatorCodes.size > 0 && !context.operatorCodes.has(operator)) {
      warning('UNKNOWN_OPERATOR', row, `Row ${n}: unknown operator ${row.operatorCode}.`);
    }
    const capacity = context.assetCapacityLitres.get(asset);
    if (capacity !== undefined && row.litres > capacity) {
      error('LITRES_EXCEED_ASSET_CAPACITY', row, `Row ${n}: ${row.litres} L exceeds asset capacity ${capacity} L.`);
    }
    // Only a date stored as YYYY-MM-DD is compared with the week; any other
    // text is said to be unreadable, never to fall outside the week.
    const date = captureDate(row.date);
    if (date === null) error('UNREADABLE_DATE', row, unreadableDateMessage(n, row.date));
    else if (date !== '' && (date < context.weekStart || date > context.weekEnd)) {
      error('DATE_OUTSIDE_SHEET_WEEK', row, `Row ${n}: date outside sheet week.`);
    }
    const time = String(row.time ?? '').trim();
    if (time !== '' && !TIME_SHAPE.test(time)) error('INVALID_TIME', row, `Row ${n}: time must use 24-hour HH:MM format.`);
    const prior = context.priorMeterByAsset.get(asset);
    if (typeof row.meterReading === 'number' && prior !== undefined && row.meterReading < prior) {
      error('DECREASING_METER', row, `Row ${n}: meter decreased vs prior fill.`);
    }
    if (!blank(row.replacesRowId)) {
      const target = byId.get(row.replacesRowId as string);
      if (!target) error('REPLACEMENT_MISSING_ROW', row, `Row ${n}: replacement references missing row.`);
      else if (target.id === row.id) error('REPLACEMENT_SELF', row, `Row ${n}: a row cannot replace itself.`);
      else if (target.sheetId !== row.sheetId) error('REPLACEMENT_CROSS_SHEET', row, `Row ${n}: replacement must reference this sheet.`);
      else if (!target.voided) error('REPLACEMENT_NOT_VOIDED', row, `Row ${n}: replacement must reference a voided original.`);
      else if (replaced.has(target.id)) {
        error('REPLACEMENT_DUPLICATE_TARGET', row, `Row ${n}: another active row already replaces row ${target.rowNumber}.`);
      }
      if (target) replaced.add(target.id);
    }
    const key = [row.date, String(row.time ?? '').trim(), row.assetCode, row.litres, row.meterReading ?? ''].join('|');
    if (keys.has(key)) warning('DUPLICATE_ROW', row, `Row ${n}: duplicate of another row on this sheet.`);
    keys.add(key);
  }
  return issues;
}

export const passesValidation = (issues: readonly CaptureIssue[]): boolean => !issues.some((i) => i.severity === 'error');

interface SheetRef {
  id?: unknown;
  status?: unknown;
  weekStart?: unknown;
  weekEnd?: unknown;
}

export const rowsOfSheet = (doc: Pick<DieselDocument, 'captureRows'>, sheetId: string): CaptureRow[] =>
  (doc.captureRows as unknown as CaptureRow[]).filter((r) => r?.sheetId === sheetId).sort((a, b) => a.rowNumber - b.rowNumber);

/** The last reading of each machine on the other posted sheets, by date then row number. */
export function priorMeters(doc: Pick<DieselDocument, 'captureRows' | 'sheets'>, sheetId: string): Map<string, number> {
  const posted = new Set(
    (doc.sheets as SheetRef[]).filter((s) => s.id !== sheetId && POSTED_STATUSES.includes(s.status as SheetStatus)).map((s) => s.id),
  );
  const rows = (doc.captureRows as unknown as CaptureRow[])
    .filter((r) => posted.has(r.sheetId) && !r.voided && typeof r.meterReading === 'number')
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.rowNumber - b.rowNumber));
  const prior = new Map<string, number>();
  for (const r of rows) prior.set(upper(r.assetCode), r.meterReading as number);
  return prior;
}

/** The context the capture screen validates one sheet's rows in. */
export function captureContextOf(doc: DieselDocument, sheet: { id: string; weekStart: string; weekEnd: string }): CaptureContext {
  const assetCodes = new Set<string>();
  const assetCapacityLitres = new Map<string, number>();
  for (const a of doc.assets) {
    const code = upper(a.code);
    assetCodes.add(code);
    if (typeof a.tankCapacityLitres === 'number' && Number.isFinite(a.tankCapacityLitres) && a.tankCapacityLitres > 0) assetCapacityLitres.set(code, a.tankCapacityLitres);
  }
  const activeCodes = (list: readonly { code?: unknown; active?: unknown }[]) => new Set(list.filter((r) => r.active !== false).map((r) => upper(r.code)));
  return {
    weekStart: sheet.weekStart,
    weekEnd: sheet.weekEnd,
    assetCodes,
    assetCapacityLitres,
    priorMeterByAsset: priorMeters(doc, sheet.id),
    activityCodes: activeCodes(doc.activities),
    operatorCodes: activeCodes(doc.operators),
  };
}

const BASE36 = '0123456789abcdefghijklmnopqrstuvwxyz';

/** "row-<sheet>-<n>-<5 random base-36 characters>". */
export function newCaptureRow(sheetId: string, rowNumber: number, random: () => number = Math.random): CaptureRow {
  let tail = '';
  for (let i = 0; i < 5; i++) tail += BASE36[Math.floor(random() * 36) % 36];
  return {
    id: `row-${sheetId}-${rowNumber}-${tail}`,
    sheetId,
    rowNumber,
    date: '',
    time: '',
    assetCode: '',
    litres: 0,
    meterReading: null,
    operatorCode: '',
    activityCode: '',
    locationCode: '',
    voided: false,
    voidInitials: '',
    notes: '',
  };
}

// ---- Pasting from a spreadsheet ----

export interface PastedDraft {
  date: string;
  time: string;
  assetCode: string;
  litres: number;
  meterReading: number | null;
  operatorCode: string;
  activityCode: string;
  locationCode: string;
  notes: string[];
}

export interface PasteResult {
  drafts: PastedDraft[];
  hadHeader: boolean;
  errors: string[];
}

type Column = 'date' | 'time' | 'asset' | 'litres' | 'meter' | 'operator' | 'activity' | 'location';

const HEADERS: Record<Column, readonly string[]> = {
  date: ['date', 'day', 'fill date'],
  time: ['time', 'issue time', 'fill time'],
  asset: ['asset', 'asset code', 'assetcode', 'code', 'unit'],
  litres: ['litres', 'liters', 'l', 'qty', 'quantity'],
  meter: ['meter', 'meter reading', 'meterreading', 'odometer', 'hours'],
  operator: ['operator', 'operator code', 'operatorcode', 'driver'],
  activity: ['activity', 'activity code', 'activitycode', 'use'],
  location: ['location', 'location code', 'locationcode', 'site'],
};
const DEFAULT_COLUMNS: readonly Column[] = ['date', 'asset', 'litres', 'meter', 'operator', 'activity', 'location'];

function headerColumn(cell: string): Column | undefined {
  const normal = cell.trim().toLowerCase().replace(/[_/]+/g, ' ').replace(/\s+/g, ' ').trim();
  return (Object.keys(HEADERS) as Column[]).find((c) => HEADERS[c].includes(normal));
}

function splitCommas(line: string): string[] {
  const cells: string[] = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < line.length; i++) {
    const ch = line[i]!;
    if (quoted) {
      if (ch === '"' && line[i + 1] === '"') {
        cell += '"';
        i++;
      } else if (ch === '"') quoted = false;
      else cell += ch;
    } else if (ch === '"') quoted = true;
    else if (ch === ',') {
      cells.push(cell.trim());
      cell = '';
    } else cell += ch;
  }
  cells.push(cell.trim());
  return cells;
}

const pad2 = (n: number): string => String(n).padStart(2, '0');
const SERIAL_EPOCH_MS = Date.UTC(1899, 11, 30);

export function pastedDate(cell: string): string {
  const text = cell.trim();
  if (text === '') return '';
  if (/^\d{4}-\d{2}-\d{2}$/.test(text)) return text;
  const dmy = /^(\d{1,2})[/.-](\d{1,2})[/.-](\d{4})$/.exec(text);
  if (dmy) {
    const day = Number(dmy[1]);
    const month = Number(dmy[2]);
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31) return `${dmy[3]}-${pad2(month)}-${pad2(day)}`;
    return text;
  }
  if (/^\d{5}(\.\d+)?$/.test(text)) {
    const serial = Number(text);
    if (serial > 20000 && serial < 80000) return new Date(SERIAL_EPOCH_MS + Math.round(serial) * 86_400_000).toISOString().slice(0, 10);
  }
  return text;
}

export function pastedTime(cell: string): string {
  const text = cell.trim();
  if (text === '') return '';
  const clock = /^(\d{1,2})[:.](\d{2})\s*([ap])?\.?\s*(m\.?)?$/i.exec(text);
  const digits = /^(\d{1,2})(\d{2})$/.exec(text);
  if (clock && (clock[3] === undefined) === (clock[4] === undefined)) {
    return hoursMinutes(Number(clock[1]), Number(clock[2]), clock[3]?.toLowerCase()) ?? text;
  }
  if (digits) return hoursMinutes(Number(digits[1]), Number(digits[2]), undefined) ?? text;
  if (/^0(\.\d+)?$/.test(text) || /^0\.$/.test(text)) {
    const minutes = ((Math.round(Number(text) * 1440) % 1440) + 1440) % 1440;
    return `${pad2(Math.floor(minutes / 60))}:${pad2(minutes % 60)}`;
  }
  return text;
}

function hoursMinutes(hours: number, minutes: number, meridiem: string | undefined): string | undefined {
  if (minutes > 59) return undefined;
  if (meridiem !== undefined) {
    if (hours < 1 || hours > 12) return undefined;
    const h = meridiem === 'a' ? hours % 12 : (hours % 12) + 12;
    return `${pad2(h)}:${pad2(minutes)}`;
  }
  if (hours > 23) return undefined;
  return `${pad2(hours)}:${pad2(minutes)}`;
}

const cleanNumber = (cell: string): string => cell.replace(/\s+/g, '').replace(',', '.');
const NUMBER_SHAPE = /^-?\d+(\.\d+)?$/;

function pastedLitres(cell: string, notes: string[]): number {
  if (cell.trim() === '') return 0;
  const text = cleanNumber(cell);
  const value = Number(text);
  if (!NUMBER_SHAPE.test(text) || !Number.isFinite(value) || value < 0) {
    notes.push(`Could not parse litres "${cell}".`);
    return 0;
  }
  return Math.min(value, 10_000_000);
}

function pastedMeter(cell: string): number | null {
  const text = cleanNumber(cell);
  if (!NUMBER_SHAPE.test(text)) return null;
  return Math.min(Math.max(Number(text), 0), 100_000_000);
}

const EMPTY_CLIPBOARD = 'Clipboard is empty.';

export function parsePastedRows(input: string): PasteResult {
  const text = input.replace(/^\uFEFF/, '').trim();
  const refused = (message: string): PasteResult => ({ drafts: [], hadHeader: false, errors: [message] });
  if (text === '') return refused(EMPTY_CLIPBOARD);
  const lines = text
    .split('\n')
    .map((l) => l.replace(/\r$/, ''))
    .filter((l) => l.trim() !== '');
  if (lines.length === 0) return refused(EMPTY_CLIPBOARD);
  const tabs = lines[0]!.includes('\t');
  const cellsOf = (line: string) => (tabs ? line.split('\t').map((c) => c.trim()) : splitCommas(line));
  const first = cellsOf(lines[0]!).map(headerColumn);
  const recognised = first.filter((c) => c !== undefined);
  const hadHeader = recognised.length >= 2 && (recognised.includes('asset') || recognised.includes('litres'));
  const columns: readonly (Column | undefined)[] = hadHeader ? first : DEFAULT_COLUMNS;
  const drafts: PastedDraft[] = [];
  for (const line of hadHeader ? lines.slice(1) : lines) {
    const cells = cellsOf(line);
    const cell = (c: Column) => {
      const index = columns.indexOf(c);
      return index >= 0 ? (cells[index] ?? '') : '';
    };
    const notes: string[] = [];
    const draft: PastedDraft = {
      date: pastedDate(cell('date')),
      time: pastedTime(cell('time')),
      assetCode: cell('asset').trim(),
      litres: pastedLitres(cell('litres'), notes),
      meterReading: pastedMeter(cell('meter')),
      operatorCode: cell('operator').trim(),
      activityCode: cell('activity').trim(),
      locationCode: cell('location').trim(),
      notes,
    };
    const holdsSomething =
      draft.date !== '' ||
      draft.time !== '' ||
      draft.assetCode !== '' ||
      draft.litres > 0 ||
      draft.meterReading !== null ||
      draft.operatorCode !== '' ||
      draft.activityCode !== '' ||
      draft.locationCode !== '';
    if (holdsSomething) drafts.push(draft);
  }
  if (drafts.length === 0) return { drafts, hadHeader, errors: ['No capture rows found in the pasted text.'] };
  return { drafts, hadHeader, errors: [] };
}

/** The drafts fill the grid's trailing blank rows first, then new rows; every row is renumbered. */
export function mergePastedRows(
  rows: readonly CaptureRow[],
  drafts: readonly PastedDraft[],
  sheetId: string,
  makeRow: (sheetId: string, rowNumber: number) => CaptureRow,
): CaptureRow[] {
  let trailing = 0;
  while (trailing < rows.length && isBlankRow(rows[rows.length - 1 - trailing]!)) trailing++;
  const kept = rows.slice(0, rows.length - trailing);
  const spare = rows.slice(rows.length - trailing);
  const filled = drafts.map((d, k) => {
    const base = spare[k] ?? makeRow(sheetId, kept.length + k + 1);
    const { notes: _notes, ...fields } = d;
    return { ...base, ...fields, voided: false, voidInitials: '' };
  });
  return [...kept, ...filled, ...spare.slice(drafts.length)].map((r, i) => ({ ...r, rowNumber: i + 1 }));
}

/** The status-line and grid texts after a paste. */
export function pasteMessages(result: PasteResult): { grid: string; status: string } | { error: string } {
  if (result.errors.length > 0) return { error: result.errors[0]! };
  const k = result.drafts.length;
  const rowsWord = `draft row${k === 1 ? '' : 's'}`;
  const grid = `Pasted ${k} ${rowsWord}${result.hadHeader ? ' (header row detected)' : ''}. Review the rows, then validate the sheet.`;
  const note = result.drafts.flatMap((d) => d.notes)[0];
  const status = note ? `${note} Rows remain a draft until validation and posting.` : `Pasted ${k} ${rowsWord}. Validate the current draft before posting.`;
  return { grid, status };
}

export const CLIPBOARD_REFUSED = 'Could not read the clipboard. Use Ctrl/Cmd+V in the grid, or allow clipboard access.';
