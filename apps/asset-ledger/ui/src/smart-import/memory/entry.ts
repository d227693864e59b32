// One remembered Smart Import review per source workbook: its shape, the
// strict reading of a stored or exchanged entry, and the texts that show it.

import { MONTH_NAMES } from '@ledvik/ui-shared/dates/months';
import { displayDate, displayTime } from '@ledvik/ui-shared/display';

export const MEMORY_KEY_PREFIX = 'ledvik.ldg.smartImport.decisionMemory.';

export type SheetClassAction = 'pending' | 'map_to_existing' | 'create_custom' | 'exclude_sheet' | 'keep_mapping';
export type SourceClassAction = 'map_to_existing' | 'create_custom' | 'exclude_rows';
export type TreatmentChoice = 'leave_blank' | 'convert_rate_to_life' | 'use_column';
export type MappedField =
  | 'assetId' | 'description' | 'location' | 'supplier' | 'purchaseDate' | 'cost'
  | 'residualValue' | 'usefulLife' | 'accumulatedDepreciation' | 'carryingAmount';

export interface RememberedSheetClassDecision {
  sheetName: string;
  action: SheetClassAction;
  suggestedName?: string;
  matchedClass?: string;
  targetClass?: string;
  customClassName?: string;
}

export interface RememberedSourceClassDecision {
  sourceSheet: string;
  sourceClassLabel: string;
  action: SourceClassAction;
  targetClass?: string;
  customClassName?: string;
}

export interface RememberedTreatment {
  sheetName: string;
  treatment: TreatmentChoice;
  columnIndex?: number;
}

export interface RememberedCompletion {
  rowId: string;
  action: 'mark_depreciation_complete';
}

export interface RememberedBasis {
  issueId: string;
  rowIds: string[];
  basis: 'cost_and_acc_dep' | 'cost_and_carrying';
}

export interface RememberedMapping {
  sheetName: string;
  field: MappedField;
  columnIndex: number | null;
}

export interface ImportedFrom {
  fileName: string;
  exportedBy: string;
  exportedAt: string;
  importedAt: string;
}

/** The decisions of one review, as they are remembered. */
export interface RememberedDecisions {
  excludedSheets: string[];
  confirmedTakeOnDate?: string;
  sheetClassDecisions: RememberedSheetClassDecision[];
  sourceClassDecisions: RememberedSourceClassDecision[];
  depreciationTreatmentOverrides: RememberedTreatment[];
  depreciationCompletionDecisions: RememberedCompletion[];
  financialBasisDecisions: RememberedBasis[];
  sheetMappingOverrides: RememberedMapping[];
  classStructure?: string;
}

export interface DecisionMemoryEntry extends RememberedDecisions {
  version: 1;
  workbookKey: string;
  savedAt: string;
  sourceWorkbook: string;
  sheetNames: string[];
  importedFrom?: ImportedFrom;
}

export const DECISION_LISTS = [
  'excludedSheets',
  'sheetClassDecisions',
  'sourceClassDecisions',
  'depreciationTreatmentOverrides',
  'depreciationCompletionDecisions',
  'financialBasisDecisions',
  'sheetMappingOverrides',
] as const;

/** The key of a workbook: its file name and the sheets the scan reviewed. */
export function workbookKeyOf(fileName: string, sheetNames: readonly string[]): string {
  const sheets = sheetNames.map((s) => s.trim().toLowerCase()).sort(codeUnitOrder);
  return `${fileName.trim().toLowerCase()}::${sheets.join('\u0000')}`;
}

export function codeUnitOrder(a: string, b: string): number {
  return a < b ? -1 : a > b ? 1 : 0;
}

// ---- strict reading ------------------------------------------------------

const MAX_TEXT = 300;
const MAX_LIST = 100_000;
const MAX_SHEETS = 1_000;
const MAX_KEY = 20_000;

type Obj = Record<string, unknown>;

class Refused extends Error {}

const refuse = (): never => {
  throw new Refused();
};

function isObject(v: unknown): v is Obj {
  return typeof v === 'object' && v !== null && !Array.isArray(v);
}

function text(v: unknown): string {
  if (typeof v !== 'string' || v.length > MAX_TEXT) refuse();
  return v as string;
}

function optionalText(o: Obj, name: string): string | undefined {
  return o[name] === undefined ? undefined : text(o[name]);
}

function oneOf<T extends string>(v: unknown, choices: readonly T[]): T {
  if (typeof v !== 'string' || !(choices as readonly string[]).includes(v)) refuse();
  return v as T;
}

function list<T>(v: unknown, item: (x: unknown) => T, max = MAX_LIST): T[] {
  if (!Array.isArray(v) || v.length > max) refuse();
  return (v as unknown[]).map(item);
}

function object(v: unknown): Obj {
  if (!isObject(v)) refuse();
  return v as Obj;
}

function columnNumber(v: unknown): number {
  if (typeof v !== 'number' || !Number.isInteger(v) || v < 0 || v > 16_383) refuse();
  return v as number;
}

export function parsesAsDate(v: unknown): v is string {
  return typeof v === 'string' && v.length <= MAX_TEXT && !Number.isNaN(Date.parse(v));
}

function dateTime(v: unknown): string {
  if (!parsesAsDate(v)) refuse();
  return v as string;
}

function calendarDate(v: unknown): string {
  const t = text(v);
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(t);
  if (!m) refuse();
  const [y, mo, d] = [Number(m![1]), Number(m![2]), Number(m![3])];
  const day = new Date(Date.UTC(y, mo - 1, d));
  if (day.getUTCFullYear() !== y || day.getUTCMonth() !== mo - 1 || day.getUTCDate() !== d) refuse();
  return t;
}

/** Sets a member only when it is present, so absent members stay absent. */
function withOptional<T extends object>(target: T, name: string, value: unknown): T {
  if (value !== undefined) (target as Obj)[name] = value;
  return target;
}

function sheetClassDecision(v: unknown): RememberedSheetClassDecision {
  const o = object(v);
  const out: RememberedSheetClassDecision = {
    sheetName: text(o.sheetName),
    action: oneOf(o.action, ['pending', 'map_to_existing', 'create_custom', 'exclude_sheet', 'keep_mapping'] as const),
  };
  for (const name of ['suggestedName', 'matchedClass', 'targetClass', 'customClassName']) withOptional(out, name, optionalText(o, name));
  return out;
}

function sourceClassDecision(v: unknown): RememberedSourceClassDecision {
  const o = object(v);
  const out: RememberedSourceClassDecision = {
    sourceSheet: text(o.sourceSheet),
    sourceClassLabel: text(o.sourceClassLabel),
    action: oneOf(o.action, ['map_to_existing', 'create_custom', 'exclude_rows'] as const),
  };
  for (const name of ['targetClass', 'customClassName']) withOptional(out, name, optionalText(o, name));
  return out;
}

function treatment(v: unknown): RememberedTreatment {
  const o = object(v);
  const out: RememberedTreatment = {
    sheetName: text(o.sheetName),
    treatment: oneOf(o.treatment, ['leave_blank', 'convert_rate_to_life', 'use_column'] as const),
  };
  return withOptional(out, 'columnIndex', o.columnIndex === undefined ? undefined : columnNumber(o.columnIndex));
}

function completion(v: unknown): RememberedCompletion {
  const o = object(v);
  return { rowId: text(o.rowId), action: oneOf(o.action, ['mark_depreciation_complete'] as const) };
}

function basis(v: unknown): RememberedBasis {
  const o = object(v);
  return {
    issueId: text(o.issueId),
    rowIds: list(o.rowIds, text),
    basis: oneOf(o.basis, ['cost_and_acc_dep', 'cost_and_carrying'] as const),
  };
}

const MAPPED_FIELDS = [
  'assetId', 'description', 'location', 'supplier', 'purchaseDate', 'cost',
  'residualValue', 'usefulLife', 'accumulatedDepreciation', 'carryingAmount',
] as const;

function mapping(v: unknown): RememberedMapping {
  const o = object(v);
  return {
    sheetName: text(o.sheetName),
    field: oneOf(o.field, MAPPED_FIELDS),
    columnIndex: o.columnIndex === null ? null : columnNumber(o.columnIndex),
  };
}

function importedFrom(v: unknown): ImportedFrom {
  const o = object(v);
  return {
    fileName: text(o.fileName),
    exportedBy: text(o.exportedBy),
    exportedAt: dateTime(o.exportedAt),
    importedAt: dateTime(o.importedAt),
  };
}

/**
 * The entry as the strict reader accepts it, keeping only the members an
 * entry has (in their own order), or null when anything is out of shape.
 */
export function strictEntry(value: unknown): DecisionMemoryEntry | null {
  try {
    const o = object(value);
    if (o.version !== 1) refuse();
    const key = o.workbookKey;
    if (typeof key !== 'string' || key.length > MAX_KEY || !key.includes('::')) refuse();
    const entry: DecisionMemoryEntry = {
      version: 1,
      workbookKey: key as string,
      savedAt: dateTime(o.savedAt),
      sourceWorkbook: text(o.sourceWorkbook),
      sheetNames: list(o.sheetNames, text, MAX_SHEETS),
      excludedSheets: list(o.excludedSheets, text),
      sheetClassDecisions: list(o.sheetClassDecisions, sheetClassDecision),
      sourceClassDecisions: list(o.sourceClassDecisions, sourceClassDecision),
      depreciationTreatmentOverrides: list(o.depreciationTreatmentOverrides, treatment),
      depreciationCompletionDecisions: list(o.depreciationCompletionDecisions, completion),
      financialBasisDecisions: list(o.financialBasisDecisions, basis),
      sheetMappingOverrides: list(o.sheetMappingOverrides, mapping),
    };
    withOptional(entry, 'confirmedTakeOnDate', o.confirmedTakeOnDate === undefined ? undefined : calendarDate(o.confirmedTakeOnDate));
    withOptional(entry, 'classStructure', optionalText(o, 'classStructure'));
    withOptional(entry, 'importedFrom', o.importedFrom === undefined ? undefined : importedFrom(o.importedFrom));
    return entry;
  } catch (e) {
    if (e instanceof Refused) return null;
    throw e;
  }
}

/** The quick test a recalled entry passes before it is used. */
export function passesLightCheck(value: unknown): value is DecisionMemoryEntry {
  if (!isObject(value)) return false;
  if (value.version !== 1 || typeof value.workbookKey !== 'string' || typeof value.savedAt !== 'string') return false;
  return DECISION_LISTS.every((name) => Array.isArray(value[name]));
}

// ---- comparison ----------------------------------------------------------

/** Equal decisions: the same items in each list in any order, the same take-on date and class structure. */
export function sameDecisions(a: RememberedDecisions, b: RememberedDecisions): boolean {
  for (const name of DECISION_LISTS) {
    const left = (a[name] as unknown[]).map((x) => JSON.stringify(x)).sort(codeUnitOrder);
    const right = (b[name] as unknown[]).map((x) => JSON.stringify(x)).sort(codeUnitOrder);
    if (left.length !== right.length || left.some((t, i) => t !== right[i])) return false;
  }
  return (a.confirmedTakeOnDate ?? null) === (b.confirmedTakeOnDate ?? null)
    && (a.classStructure ?? null) === (b.classStructure ?? null);
}

// ---- texts ---------------------------------------------------------------

export function plural(n: number, one: string, many: string): string {
  return n === 1 ? one : many;
}

/** A count in South African digit grouping. */
export function countWords(n: number): string {
  return n.toLocaleString('en-ZA');
}

const quoted = (s: string) => `"${s}"`;

export function sheetClassLine(d: RememberedSheetClassDecision): string {
  const sheet = quoted(d.sheetName);
  if (d.action === 'map_to_existing') return `${sheet} mapped to ${d.targetClass ?? d.matchedClass ?? ''}`;
  if (d.action === 'create_custom') return `${sheet} kept as the custom class ${d.customClassName ?? d.suggestedName ?? ''}`;
  if (d.action === 'exclude_sheet') return `${sheet} excluded`;
  return `${sheet} — class decision pending`;
}

export function sourceClassLine(d: RememberedSourceClassDecision): string {
  const label = quoted(d.sourceClassLabel);
  if (d.action === 'map_to_existing') return `${label} mapped to ${d.targetClass ?? ''}`;
  if (d.action === 'create_custom') return `${label} kept as the custom class ${d.customClassName ?? ''}`;
  return `${label} rows excluded`;
}

export function treatmentLine(t: RememberedTreatment): string {
  const sheet = quoted(t.sheetName);
  if (t.treatment === 'leave_blank') return `${sheet}: depreciation rate left as recorded`;
  if (t.treatment === 'convert_rate_to_life') return `${sheet}: depreciation rate converted to useful life`;
  return `${sheet}: depreciation taken from a chosen column`;
}

function countLine(n: number, one: string, many: string): string {
  return `${countWords(n)} ${plural(n, one, many)}`;
}

/** The lines that describe an entry, in the order they are shown. */
export function summariseEntry(e: RememberedDecisions): string[] {
  const lines: string[] = [];
  const n = e.excludedSheets.length;
  if (n > 0) lines.push(countLine(n, 'sheet excluded', 'sheets excluded'));
  for (const d of e.sheetClassDecisions) lines.push(sheetClassLine(d));
  for (const d of e.sourceClassDecisions) lines.push(sourceClassLine(d));
  const t = e.depreciationTreatmentOverrides.length;
  if (t > 0) {
    lines.push(countLine(t, 'depreciation treatment', 'depreciation treatments'));
    for (const x of e.depreciationTreatmentOverrides) lines.push(treatmentLine(x));
  }
  const c = e.depreciationCompletionDecisions.length;
  if (c > 0) lines.push(countLine(c, 'depreciation-completion decision', 'depreciation-completion decisions'));
  const b = e.financialBasisDecisions.length;
  if (b > 0) lines.push(countLine(b, 'financial-basis decision', 'financial-basis decisions'));
  const m = e.sheetMappingOverrides.length;
  if (m > 0) lines.push(countLine(m, 'column mapping corrected', 'column mappings corrected'));
  if (e.confirmedTakeOnDate) lines.push(`take-on date ${displayDate(e.confirmedTakeOnDate)}`);
  return lines;
}

export function decisionCount(e: RememberedDecisions): number {
  return e.excludedSheets.length
    + e.sheetClassDecisions.filter((d) => d.action !== 'pending').length
    + e.sourceClassDecisions.length
    + e.depreciationTreatmentOverrides.length
    + e.depreciationCompletionDecisions.length
    + e.financialBasisDecisions.length
    + e.sheetMappingOverrides.length
    + (e.confirmedTakeOnDate ? 1 : 0)
    + (e.classStructure ? 1 : 0);
}

/** The name an entry is shown by. */
export function displayNameOf(entry: { sourceWorkbook?: unknown; workbookKey: string }): string {
  const own = typeof entry.sourceWorkbook === 'string' ? entry.sourceWorkbook.trim() : '';
  if (own) return own;
  const at = entry.workbookKey.lastIndexOf('::');
  return at > 0 ? entry.workbookKey.slice(0, at) : entry.workbookKey;
}

export function sheetCountOf(entry: DecisionMemoryEntry): number {
  if (entry.sheetNames.length > 0) return entry.sheetNames.length;
  const at = entry.workbookKey.lastIndexOf('::');
  const tail = entry.workbookKey.slice(at + 2);
  return tail === '' ? 0 : tail.split('\u0000').length;
}

/** The notice lines: remembered decisions that are not taken now. */
export function forgottenDecisions(remembered: RememberedDecisions, current: RememberedDecisions): string[] {
  const lines: string[] = [];
  for (const d of remembered.sheetClassDecisions) {
    if (d.action === 'pending') continue;
    const now = current.sheetClassDecisions.some((c) => c.sheetName === d.sheetName && c.action !== 'pending');
    if (!now) lines.push(sheetClassLine(d));
  }
  for (const d of remembered.sourceClassDecisions) {
    const now = current.sourceClassDecisions.some((c) => c.sourceSheet === d.sourceSheet && c.sourceClassLabel === d.sourceClassLabel);
    if (!now) lines.push(sourceClassLine(d));
  }
  const counted: [keyof RememberedDecisions, string, string][] = [
    ['depreciationTreatmentOverrides', 'depreciation treatment set last time', 'depreciation treatments set last time'],
    ['depreciationCompletionDecisions', 'depreciation-completion decision taken last time', 'depreciation-completion decisions taken last time'],
    ['financialBasisDecisions', 'financial-basis decision taken last time', 'financial-basis decisions taken last time'],
    ['sheetMappingOverrides', 'column mapping corrected last time', 'column mappings corrected last time'],
  ];
  for (const [name, one, many] of counted) {
    const n = (remembered[name] as unknown[]).length - (current[name] as unknown[]).length;
    if (n > 0) lines.push(countLine(n, one, many));
  }
  if (remembered.confirmedTakeOnDate && remembered.confirmedTakeOnDate !== current.confirmedTakeOnDate) {
    lines.push(`take-on date was ${displayDate(remembered.confirmedTakeOnDate)}`);
  }
  return lines;
}

/** "2 January 2027" in local time (short: "2 Jan 2027"); a text that does not parse is shown unchanged. */
export function memoryDate(value: string, short = false): string {
  const when = new Date(value);
  if (Number.isNaN(when.getTime())) return value;
  const month = MONTH_NAMES[when.getMonth()]!;
  return `${when.getDate()} ${short ? month.slice(0, 3) : month} ${when.getFullYear()}`;
}

/** The notice shown when a workbook was cleaned before; null when nothing is missing now. */
export function memoryNotice(remembered: DecisionMemoryEntry, current: RememberedDecisions): { heading: string; lines: string[] } | null {
  const lines = forgottenDecisions(remembered, current);
  if (lines.length === 0) return null;
  const n = lines.length;
  let heading = `You cleaned this workbook before, and ${countWords(n)} ${plural(n, 'decision', 'decisions')} you took then are not taken now`;
  heading += `\nLast cleaned ${displayTime(remembered.savedAt.slice(0, 10))}. Ledvik will not re-apply an accounting decision on its own — take each one again if it still holds.`;
  const from = remembered.importedFrom;
  if (from) {
    const by = from.exportedBy.trim();
    heading += by
      ? ` These decisions came from ${by}'s memory file, imported ${memoryDate(from.importedAt)}.`
      : ` These decisions came from a memory file imported ${memoryDate(from.importedAt)}.`;
  }
  return { heading, lines };
}

/** The entry a download remembers: the reviewed sheets and the decisions taken now (no class structure). */
export function memoryEntryOf(fileName: string, sheetNames: readonly string[], decisions: RememberedDecisions, savedAt: string): DecisionMemoryEntry {
  const entry: DecisionMemoryEntry = {
    version: 1,
    workbookKey: workbookKeyOf(fileName, sheetNames),
    savedAt,
    sourceWorkbook: fileName,
    sheetNames: [...sheetNames],
    excludedSheets: [...decisions.excludedSheets],
    sheetClassDecisions: [...decisions.sheetClassDecisions],
    sourceClassDecisions: [...decisions.sourceClassDecisions],
    depreciationTreatmentOverrides: [...decisions.depreciationTreatmentOverrides],
    depreciationCompletionDecisions: [...decisions.depreciationCompletionDecisions],
    financialBasisDecisions: [...decisions.financialBasisDecisions],
    sheetMappingOverrides: [...decisions.sheetMappingOverrides],
  };
  if (decisions.confirmedTakeOnDate) entry.confirmedTakeOnDate = decisions.confirmedTakeOnDate;
  return entry;
}
