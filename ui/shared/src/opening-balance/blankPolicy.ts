// A client trial balance recognised from its own headings: the sealed
// evidence under which its blank amount cells read as zero (the blank
// policy), and the codes generated for accounts it lists by name only. The
// native checks derive both again from the stored cells and rows and refuse
// the source when anything differs, so each rule here is theirs.

import { fnv1a64Units } from '../loan-model/ledgerImport';
import { readAmount, readExactAmount } from './amounts';
import { headingBandValid, type MeasureSelectionEvidence } from './proposal';
import type { ImportSelection } from './selection';
import type { SourceCell, SourceSheet } from './workbook';

export interface BlankPolicy {
  version: 1;
  sealEncoding: 'ieee754HexV1';
  recognition: 'sourceHeadings';
  sourceFingerprint: string;
  headingCells: SourceCell[];
  merges: string[];
  rowNumbers: number[];
}

export interface NameRow {
  sourceRowNumber: number;
  rawName: string;
  generatedCode: string;
}

export interface NameIdentity {
  version: 1;
  origin: 'sourceNameOnly';
  rule: 'stableNameOnlyV1';
  sourceFingerprint: string;
  rows: NameRow[];
}

/** The rows a policy or an identity is judged on: the candidate's rows as the reading left them. */
export interface PolicyRow {
  sourceRowNumber: number;
  cells: SourceCell[];
  accountCode: string | null;
  description: string;
  issues: string[];
  disposition: string;
}

// ---- Texts ------------------------------------------------------------------------------

const SPACE = /[\s\uFEFF\u0085]+/u;

/** A heading's words split on white space, joined by one space and lower-cased. */
export const foldHeading = (text: string) =>
  text
    .split(SPACE)
    .filter((w) => w !== '')
    .join(' ')
    .toLowerCase();

const trimSpace = (text: string) => text.replace(/^[\s\u0085]+|[\s\u0085]+$/gu, '');

/** The code of an account listed by name only (rule "stableNameOnlyV1"). */
export function stableNameCode(name: string): string {
  const trimmed = trimSpace(name);
  const slug = trimmed.replace(/[^A-Za-z0-9]+/g, '-').replace(/^-/, '').replace(/-$/, '').toUpperCase() || 'UNCODED';
  if (/^[A-Za-z0-9]+(?:(?: | - )[A-Za-z0-9]+)*$/.test(trimmed)) return slug;
  return `${slug}-${fnv1a64Units(new TextEncoder().encode(trimmed))}`;
}

const SUBSET_WORDS = ['partial', 'filtered', 'subset', 'selected accounts', 'balance sheet only'];
const wordCharacter = (c: string | undefined) => c !== undefined && /[A-Za-z0-9_]/.test(c);

function hasWholeWord(text: string, word: string): boolean {
  for (let at = text.indexOf(word); at >= 0; at = text.indexOf(word, at + 1)) {
    if (!wordCharacter(text[at - 1]) && !wordCharacter(text[at + word.length])) return true;
  }
  return false;
}

const REPORT_WORDS = [
  'total', 'totals', 'subtotal', 'subtotals', 'sub total', 'sub totals', 'sub-total', 'sub-totals', 'grand total', 'grand totals',
  'report', 'trial balance', 'net income', 'net profit', 'net loss', 'page', 'printed', 'balance brought', 'balance carried',
];

function beginsWithReportWord(name: string): boolean {
  const folded = foldHeading(name);
  return REPORT_WORDS.some((word) => folded.startsWith(word) && (folded.length === word.length || !/^[\p{L}\p{N}_]/u.test(folded.slice(word.length))));
}

const hasLetter = (name: string) => [...name].some((c) => /[A-Za-z]/.test(c) || (c.codePointAt(0)! > 0xa9 && /\p{Alphabetic}/u.test(c)));

/** A code as the comparison reads it: "/", "-" and white space removed, ASCII letters lower-cased. */
const reducedCode = (code: string) => code.replace(/[/\-\s\u0085]/gu, '').replace(/[A-Z]/g, (c) => c.toLowerCase());

// ---- Cells ------------------------------------------------------------------------------

const typedBDE = (cell: SourceCell) => cell.cellType === 'b' || cell.cellType === 'd' || cell.cellType === 'e';

/** A cell that holds something: a formula, an error, shown text or a stored value. */
export function isNonEmptyCell(cell: SourceCell | undefined): boolean {
  if (!cell) return false;
  if (cell.formula || cell.cellType === 'e' || trimSpace(cell.formatted) !== '') return true;
  if (cell.raw === undefined || cell.raw === null) return false;
  return typeof cell.raw !== 'string' || trimSpace(cell.raw) !== '';
}

/** A cell that holds nothing at all (or none). */
export function isBlankCell(cell: SourceCell | undefined): boolean {
  if (!cell) return true;
  return !cell.formula && !typedBDE(cell) && (cell.raw === undefined || cell.raw === null || cell.raw === '') && cell.formatted === '';
}

/** A cell no amount may be read from: a boolean, date or error, or a formula without a kept or local result. */
export const isUnusableAmount = (cell: SourceCell) => typedBDE(cell) || Boolean(cell.formula && (!cell.hasCachedValue || cell.formula.includes('[')));

/** A code cell's value as the comparison reads it. */
function codeCellValue(cell: SourceCell | undefined): string | null {
  if (!cell || cell.raw === undefined || cell.raw === null) return null;
  return String(cell.raw);
}

const amountColumnsOf = (s: ImportSelection) =>
  s.signedBalanceColumn !== null ? [s.signedBalanceColumn] : s.debitColumn !== null && s.creditColumn !== null ? [s.debitColumn, s.creditColumn] : [];

const cellIn = (cells: readonly SourceCell[], column: number | null) => (column === null ? undefined : cells.find((c) => c.columnNumber === column));

// ---- The blank policy -------------------------------------------------------------------

/**
 * The policy of a client sheet whose headings make it a complete trial
 * balance, or null when the sheet or the selection does not qualify. The
 * rows it lists are those from the first data row with content in an
 * account or amount column; `policyFitsRows` then tests the candidate's rows
 * against it.
 */
export function deriveBlankPolicy(
  sheet: SourceSheet,
  selection: ImportSelection,
  evidence: MeasureSelectionEvidence | undefined,
  byteFingerprint: string,
  scope: string,
): BlankPolicy | null {
  const s = selection;
  const headerRow = s.headerRow;
  if (s.provider !== 'client' || headerRow === null || s.combinedColumn !== null || !s.confirmed || s.firstDataRow !== headerRow + 1) return null;
  if (!evidence || (evidence.decision !== 'sourceHeadings' && evidence.decision !== 'casewareReported')) return null;
  if (evidence.asOf !== s.balanceDate || evidence.sourceFingerprint !== byteFingerprint || scope === 'balanceSheetOnly' || scope === 'subset') return null;
  const amountColumns = amountColumnsOf(s);
  if (amountColumns.length === 0 || amountColumns.join() !== evidence.columns.join()) return null;

  const headingCells = sheet.cells.filter((c) => c.rowNumber <= headerRow).sort((a, b) => a.rowNumber - b.rowNumber || a.columnNumber - b.columnNumber);
  if (headingCells.some((c) => c.formula || c.cellType === 'e')) return null;
  const texts = headingCells.map((c) => foldHeading(c.formatted));
  if (!texts.some((t) => t === 'trial balance' || t === 'final trial balance')) return null;
  if (texts.some((t) => SUBSET_WORDS.some((w) => hasWholeWord(t, w)))) return null;
  if (evidence.headings.length === 0) return null;
  const byAddress = new Map(headingCells.map((c) => [c.address, c]));
  if (evidence.headings.some((h) => byAddress.get(h.address)?.formatted !== h.text)) return null;
  if (!headingBandValid(sheet, s, evidence)) return null;
  if (sheet.merges.some((m) => !/^[A-Z]+\d+:[A-Z]+\d+$/.test(m))) return null;

  const columns = [...amountColumns, s.codeColumn, s.descriptionColumn].filter((c): c is number => c !== null);
  const rows = new Set<number>();
  for (const cell of sheet.cells) {
    if (cell.rowNumber >= s.firstDataRow && columns.includes(cell.columnNumber) && isNonEmptyCell(cell)) rows.add(cell.rowNumber);
  }
  if (rows.size === 0) return null;
  return {
    version: 1,
    sealEncoding: 'ieee754HexV1',
    recognition: 'sourceHeadings',
    sourceFingerprint: byteFingerprint,
    headingCells: headingCells.map((c) => ({ ...c })),
    merges: [...sheet.merges],
    rowNumbers: [...rows].sort((a, b) => a - b),
  };
}

/**
 * Whether the candidate's rows are the ones the policy stands on: exactly
 * its listed rows from the first data row on, and above the header only
 * rows kept for a number among their own heading cells.
 */
export function policyFitsRows(policy: BlankPolicy, rows: readonly PolicyRow[], selection: ImportSelection): boolean {
  const data = rows.filter((r) => r.sourceRowNumber >= selection.firstDataRow).map((r) => r.sourceRowNumber);
  if (data.join() !== policy.rowNumbers.join()) return false;
  const preamble = rows.filter((r) => r.sourceRowNumber < selection.firstDataRow);
  return preamble.every((r) => {
    const heading = policy.headingCells.filter((c) => c.rowNumber === r.sourceRowNumber);
    return heading.length === r.cells.length && heading.every((c) => r.cells.some((x) => x.address === c.address));
  });
}

// ---- The name-only identity ---------------------------------------------------------------

/**
 * The codes of the accounts a recognised sheet lists by name only: rows
 * still missing only their code, whose name cell is plain text, whose
 * amounts read, and whose generated code no other row's code or name
 * shares. Null when no row qualifies.
 */
export function deriveNameIdentity(rows: readonly PolicyRow[], selection: ImportSelection, byteFingerprint: string, precise: boolean): NameIdentity | null {
  const { codeColumn, descriptionColumn } = selection;
  if (selection.provider !== 'client' || codeColumn === null || descriptionColumn === null) return null;
  const amountColumns = amountColumnsOf(selection);
  const names = new Map<string, number>();
  const codes = new Set<string>();
  for (const row of rows) {
    const description = cellIn(row.cells, descriptionColumn);
    if (typeof description?.raw === 'string') {
      const name = trimSpace(description.raw);
      names.set(name, (names.get(name) ?? 0) + 1);
    }
    const code = codeCellValue(cellIn(row.cells, codeColumn));
    if (code !== null) codes.add(reducedCode(code));
  }
  const candidates: NameRow[] = [];
  for (const row of rows) {
    if (row.sourceRowNumber < selection.firstDataRow || row.disposition === 'excluded' || !row.issues.includes('ACCOUNT_CODE_MISSING')) continue;
    if (!isBlankCell(cellIn(row.cells, codeColumn))) continue;
    const description = cellIn(row.cells, descriptionColumn);
    if (!description || description.formula || description.cellType !== 's' || description.bold === true || typeof description.raw !== 'string') continue;
    const rawName = trimSpace(description.raw);
    if (rawName !== row.description || !hasLetter(rawName) || beginsWithReportWord(rawName) || names.get(rawName) !== 1) continue;
    let filled = false;
    let readable = true;
    for (const column of amountColumns) {
      const cell = cellIn(row.cells, column);
      if (cell && isUnusableAmount(cell)) readable = false;
      else if (isBlankCell(cell)) readable &&= amountColumns.length > 1;
      else {
        filled = true;
        const value = cell!.raw ?? cell!.formatted;
        if (readAmount(value).amount === undefined && !(precise && readExactAmount(value) !== undefined)) readable = false;
      }
    }
    if (!readable || !filled) continue;
    const generatedCode = stableNameCode(rawName);
    if (codes.has(reducedCode(generatedCode))) continue;
    candidates.push({ sourceRowNumber: row.sourceRowNumber, rawName, generatedCode });
  }
  const generated = new Map<string, number>();
  for (const c of candidates) generated.set(reducedCode(c.generatedCode), (generated.get(reducedCode(c.generatedCode)) ?? 0) + 1);
  const listed = candidates.filter((c) => generated.get(reducedCode(c.generatedCode)) === 1);
  if (listed.length === 0) return null;
  return { version: 1, origin: 'sourceNameOnly', rule: 'stableNameOnlyV1', sourceFingerprint: byteFingerprint, rows: listed };
}
