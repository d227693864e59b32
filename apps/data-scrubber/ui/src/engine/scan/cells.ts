// What the scan and the safe copy read of one cell: its text, its formula
// (a broken shared formula reads as null), the formula's string literals,
// and the header labels that name a column.

import ExcelJS from 'exceljs';
import { label_type } from '../detect';

export type Cell = ExcelJS.Cell;

type Plain = Record<string, unknown>;
const isObject = (value: unknown): value is Plain => typeof value === 'object' && value !== null && !(value instanceof Date);

function runsText(runs: unknown): string {
  return Array.isArray(runs) ? runs.map((run) => (isObject(run) && typeof run.text === 'string' ? run.text : '')).join('') : '';
}

/** The text a value shows: empty for no value, dates and errors. */
export function value_text(value: unknown): string {
  if (value === null || value === undefined || value instanceof Date) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  if (isObject(value)) {
    if (Array.isArray(value.richText)) return runsText(value.richText);
    if (typeof value.text === 'string') return value.text;
    if (isObject(value.text) && Array.isArray(value.text.richText)) return runsText(value.text.richText);
  }
  return '';
}

/** A merged range's cells other than its top-left one, which holds the value. */
export function is_merged_part(cell: Cell): boolean {
  return cell.type === ExcelJS.ValueType.Merge;
}

export function is_formula_cell(cell: Cell): boolean {
  return cell.type === ExcelJS.ValueType.Formula;
}

export function cell_text(cell: Cell): string {
  if (is_formula_cell(cell)) return value_text(cell.result);
  return value_text(cell.value);
}

/** The formula text, or null when it cannot be read (a broken shared formula). */
export function read_formula(cell: Cell): string | null {
  try {
    const formula = cell.formula as unknown;
    return typeof formula === 'string' && formula !== '' ? formula : null;
  } catch {
    return null;
  }
}

/** Every text between double quotes, doubled quotes read as one. */
export function formula_literals(formula: string): string[] {
  return [...formula.matchAll(/"((?:[^"]|"")*)"/gu)].map((match) => match[1]!.replace(/""/gu, '"'));
}

export function comment_text(cell: Cell): string {
  const note = cell.note as unknown;
  if (typeof note === 'string') return note;
  if (isObject(note)) return runsText(note.texts);
  return '';
}

const LABELS = [
  'client', 'client name', 'customer', 'customer name', 'debtor', 'debtor name', 'supplier', 'supplier name', 'creditor', 'creditor name',
  'vendor', 'vendor name', 'director', 'director name', 'employee', 'employee name', 'staff member', 'contact', 'contact person',
  'prepared by', 'reviewed by', 'compiled by', 'manager', 'partner', 'shareholder', 'trustee', 'member', 'owner', 'beneficiary',
  'company', 'company name', 'related party', 'holding company', 'subsidiary', 'address', 'physical address', 'postal address',
  'street address', 'registered address', 'phone', 'telephone', 'tel', 'cell', 'cellphone', 'mobile', 'fax', 'contact number',
  'email', 'email address', 'e-mail', 'vat', 'vat number', 'vat no', 'vat registration', 'tax number', 'tax reference',
  'income tax number', 'id number', 'identity number', 'bank', 'bank name', 'account number', 'acc no', 'bank account number',
  'account code', 'gl account', 'gl code', 'nominal code', 'asset code', 'asset id', 'item code', 'barcode', 'sku', 'serial number',
  'serial no', 'kosprys', 'description', 'name', 'code', 'date', 'reference', 'note', 'notes', 'current', 'balance', 'amount',
  'debit', 'credit', 'cost', 'cost centre', 'depreciation', 'additions', 'disposals', 'quantity',
  // Headings of a column of people's names.
  'full name', 'first name', 'surname',
  // Headings of a column of bank account numbers.
  'bank account', 'bank account no', 'bank acc', 'bank acc no', 'bank a/c', 'a/c no', 'bank details', 'banking details',
  'bankrekening', 'bankrekeningnommer', 'rekeningnommer',
];
const HEADER_LABELS = new Set(LABELS);
const GENERIC_LABELS = new Set(['date', 'reference', 'note', 'notes', 'current', 'balance', 'amount', 'debit', 'credit', 'cost', 'quantity', 'description', 'name', 'code']);

export const HEADER_LABEL_COUNT = HEADER_LABELS.size;

export function label_form(text: string): string {
  return text.trim().toLowerCase().replace(/[:.]+$/u, '').replace(/\s+/gu, ' ').trim();
}

export function is_header_label(text: string): boolean {
  return HEADER_LABELS.has(label_form(text));
}

/** At least two distinct labels, one of them not generic, and at least 60 % of the texts labels. */
export function is_header_row(texts: readonly string[]): boolean {
  const nonBlank = texts.filter((text) => text.trim() !== '');
  if (nonBlank.length === 0) return false;
  const labels = nonBlank.map(label_form).filter((form) => HEADER_LABELS.has(form));
  const distinct = new Set(labels);
  if (distinct.size < 2 || ![...distinct].some((label) => !GENERIC_LABELS.has(label))) return false;
  return labels.length >= 0.6 * nonBlank.length;
}

/**
 * Whether a row is where a table's column headings stand, as a reader finds
 * them below a sheet's title, blank rows and notes: a header row, or three
 * or more texts and no figures with at least two distinct headings among
 * them (labels, or labels that name a kind of value), one of them not
 * generic. A title is one cell; a note is a label and its value ("Prepared
 * by:" beside "Payroll office", or "Client: Karoo Farms"), two cells at most.
 */
export function is_heading_row(cells: readonly { text: string; figure: boolean }[]): boolean {
  const nonBlank = cells.filter((cell) => cell.text.trim() !== '');
  if (is_header_row(nonBlank.map((cell) => cell.text))) return true;
  if (nonBlank.length < 3 || nonBlank.some((cell) => cell.figure)) return false;
  // A label with its value after a colon is a note, not a heading.
  const heading = (text: string) => is_header_label(text) || (label_type(text) !== null && !/:\s*\S/u.test(text));
  const headings = new Set(nonBlank.filter((cell) => heading(cell.text)).map((cell) => label_form(cell.text)));
  return headings.size >= 2 && [...headings].some((label) => !GENERIC_LABELS.has(label));
}
