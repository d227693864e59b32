// The candidate snapshot of a picked workbook: every row of the selected
// worksheet classified (accepted, excluded or left for the user to decide)
// and assembled into a review draft and, once nothing is left to decide, a
// source ready to save. The native save re-derives the same decisions from
// the stored cells, so the rules here follow its checks.

import { sha256Hex } from '../loan-model/workbook/ledgerWorkbook';
import { codeAndNameCandidates } from './accountText';
import { casewareRecognition, classifyCasewareRows, type CasewarePrecisionContext } from './caseware';
import { findPageFurniture } from './furniture';
import { retainableRows, retainedZeroEvidence } from './retainedZero';
import { deriveBlankPolicy, deriveNameIdentity, policyFitsRows, type BlankPolicy, type NameIdentity } from './blankPolicy';
import { amountCents, centsToAmount, isJournalReady, parseExactAmount, readAmount, readExactAmount, sumExactAmounts, type AmountOptions } from './amounts';
import { percentEncode } from './mapping';
import { measureEvidence, type MeasureSelectionEvidence } from './proposal';
import { sealedFingerprint } from './seal';
import { selectionIssues, type ImportSelection } from './selection';
import type { OpeningWorkbook, SourceCell, SourceSheet } from './workbook';

export type Disposition = 'accepted' | 'excluded' | 'unresolved' | 'retainedZero';

/** A row's reviewable state before or after one decision. */
export interface RowState {
  accountCode: string | null;
  description: string;
  amount: string | null;
  issues: string[];
  disposition: Disposition;
  confidence?: string;
}

export interface RowCorrection {
  revision: number;
  reason: string;
  before: RowState;
  after: RowState;
}

export interface CombinedCandidate {
  accountCode: string;
  description: string;
}

export interface CandidateRow extends RowState {
  id: string;
  sourceRowNumber: number;
  cells: SourceCell[];
  splitCandidates?: CombinedCandidate[];
  corrections?: RowCorrection[];
}

/** The selection as it is stored: the plain choices with the evidence the candidate records. */
export type StoredSelection = ImportSelection & {
  recognizedBlankPolicy?: BlankPolicy;
  nameOnlyIdentity?: NameIdentity;
  measureEvidence?: MeasureSelectionEvidence;
};

export type SourceScope = 'completeLedger' | 'balanceSheetOnly' | 'subset' | 'unknown';
export type ProfitRepresentation =
  | 'nominalAccounts'
  | 'ledgerProfitControl'
  | 'repeatedSubtotal'
  | 'reportOnlySummary'
  | 'transferredToRetainedEarnings'
  | 'mixed'
  | 'unknown';
export type ClosingBasis = 'unclosed' | 'closed' | 'partlyClosed' | 'uncertain';

interface SnapshotCommon {
  casewarePrecisionContext?: CasewarePrecisionContext;
  precisionVersion?: 1;
  role: string;
  auditStatus: string;
  basename: string;
  byteFingerprint: string;
  selectionFingerprint: string;
  selection: StoredSelection;
  headerCells: SourceCell[];
  scope: SourceScope;
  profitRepresentation: ProfitRepresentation;
  closingBasis: ClosingBasis;
  rows: CandidateRow[];
}

export type ReviewDraft = SnapshotCommon & { reviewRevision: number };
export type CandidateSource = SnapshotCommon & { sourceRevision: number; acceptedTotal: string };

export interface Candidate {
  issues: string[];
  rows: CandidateRow[];
  draft: ReviewDraft | null;
  source: CandidateSource | null;
}

/** What the user chose beside the selection. */
export interface CandidateChoices {
  basename: string;
  scope: SourceScope;
  profitRepresentation: ProfitRepresentation;
  closingBasis: ClosingBasis;
}

const SUMMARY_ISSUES = new Set(['UNRESOLVED_NUMERIC_ROWS', 'NO_ACCEPTED_ACCOUNTS', 'ONE_SIDED_DEBIT_CREDIT_AMOUNTS']);

/** A row's id: the workbook's fingerprint, the sheet name percent-encoded and the row number. */
export const rowId = (byteFingerprint: string, sheetName: string, rowNumber: number) => `${byteFingerprint}:${percentEncode(sheetName)}:${rowNumber}`;

// ---- Text helpers -----------------------------------------------------------------

const lower = (text: string) => text.trim().replace(/[A-Z]/g, (c) => c.toLowerCase());
const TOTAL_START = /^(?:grand totals?|sub[- ]?totals?|totals?|subtotaal|totaal)(?![a-z0-9])/;
const REPORT_TOTAL = /^report totals?$/;
const isTotalLabel = (text: string) => TOTAL_START.test(lower(text));

function cellText(cell: SourceCell | undefined): string | null {
  if (!cell) return null;
  const shown = cell.formatted.trim();
  if (shown !== '') return shown;
  if (cell.raw === undefined) return null;
  const raw = String(cell.raw).trim();
  return raw === '' ? null : raw;
}

const nonEmpty = (cell: SourceCell | undefined) => cellText(cell) !== null || Boolean(cell?.formula);

/** A numeric cell as the native preamble check counts one. */
function isNumericCell(cell: SourceCell, amountColumns: readonly number[]): boolean {
  if (typeof cell.raw === 'number' || cell.cellType === 'e') return true;
  if (typeof cell.raw === 'string' && readAmount(cell.raw).amount !== undefined) return true;
  if (!amountColumns.includes(cell.columnNumber)) return false;
  return Boolean(cell.formula) || (typeof cell.raw === 'string' && /^[0-9(+\-Rr]/.test(cell.raw.trim()));
}

// ---- Amount cells -------------------------------------------------------------------

type Reading = { amount: string } | { problem: string };

function readCell(cell: SourceCell | undefined, options: AmountOptions, policy: boolean): Reading {
  if (policy && (cell?.cellType === 'b' || cell?.cellType === 'd')) return { problem: 'AMOUNT_UNSUPPORTED' };
  if (cell?.cellType === 'e') return { problem: 'FORMULA_ERROR' };
  if (cell?.formula && !cell.hasCachedValue) return { problem: 'FORMULA_CACHE_MISSING' };
  if (cell?.formula?.includes('[')) return { problem: 'EXTERNAL_FORMULA_UNCERTAIN' };
  const result = readAmount(cell?.raw ?? (cell && cell.formatted !== '' ? cell.formatted : undefined), options);
  return result.amount !== undefined ? { amount: result.amount } : { problem: result.problem };
}

function amountOf(selection: ImportSelection, cells: Map<number, SourceCell>, policy = false): { amount: string | null; issues: string[] } {
  const options = { blankAsZero: selection.blankAsZero, dashAsZero: selection.dashAsZero };
  const { signedBalanceColumn: signed, debitColumn: debit, creditColumn: credit } = selection;
  if (signed !== null && debit === null && credit === null) {
    const reading = readCell(cells.get(signed), options, policy);
    return 'amount' in reading ? { amount: reading.amount, issues: [] } : { amount: null, issues: [reading.problem] };
  }
  if (signed === null && debit !== null && credit !== null) {
    const d = readCell(cells.get(debit), options, policy);
    const c = readCell(cells.get(credit), options, policy);
    const issues = [...('problem' in d ? [`DEBIT_${d.problem}`] : []), ...('problem' in c ? [`CREDIT_${c.problem}`] : [])];
    if (issues.length > 0) return { amount: null, issues };
    const [dc, cc] = [amountCents((d as { amount: string }).amount), amountCents((c as { amount: string }).amount)];
    if (dc < 0n || cc < 0n) return { amount: null, issues: ['NEGATIVE_DEBIT_CREDIT'] };
    return { amount: centsToAmount(dc - cc), issues: [] };
  }
  return { amount: null, issues: ['AMOUNT_COLUMNS_INVALID'] };
}

// ---- Row classification -------------------------------------------------------------

interface Sheet {
  sheet: SourceSheet;
  byRow: Map<number, Map<number, SourceCell>>;
}

function indexSheet(sheet: SourceSheet): Sheet {
  const byRow = new Map<number, Map<number, SourceCell>>();
  for (const cell of sheet.cells) {
    let row = byRow.get(cell.rowNumber);
    if (!row) byRow.set(cell.rowNumber, (row = new Map()));
    row.set(cell.columnNumber, cell);
  }
  return { sheet, byRow: new Map([...byRow].sort((a, b) => a[0] - b[0])) };
}

const amountColumnsOf = (s: ImportSelection) => [s.signedBalanceColumn, s.debitColumn, s.creditColumn].filter((c): c is number => c !== null);
const accountColumnsOf = (s: ImportSelection) => [s.codeColumn, s.descriptionColumn, s.combinedColumn].filter((c): c is number => c !== null);

function dropIssue(row: CandidateRow, issue: string) {
  row.issues = row.issues.filter((i) => i !== issue);
}
function settle(row: CandidateRow) {
  row.disposition = row.issues.length === 0 ? 'accepted' : 'unresolved';
}

/** How a recognised client sheet is read: under its blank policy, and with the codes of its name-only accounts. */
interface Recognition {
  policy: boolean;
  identity?: NameIdentity;
}

const unreadableIdentity = (cell: SourceCell | undefined) => Boolean(cell && (cell.formula || cell.cellType === 'e' || cell.cellType === 'b' || cell.cellType === 'd'));

function classifyRows(book: OpeningWorkbook, indexed: Sheet, selection: ImportSelection, recognition: Recognition = { policy: false }): CandidateRow[] {
  const named = new Map((recognition.identity?.rows ?? []).map((r) => [r.sourceRowNumber, r]));
  const amountColumns = amountColumnsOf(selection);
  const rows: CandidateRow[] = [];
  const accountColumns = accountColumnsOf(selection);
  const idPrefix = rowId(book.byteFingerprint, indexed.sheet.sheetName, 0).slice(0, -1);
  for (const [rowNumber, cells] of indexed.byRow) {
    if (rowNumber === selection.headerRow) continue;
    const list = [...cells.values()].sort((a, b) => a.columnNumber - b.columnNumber);
    const numeric = list.some((c) => isNumericCell(c, amountColumns));
    const dataRow = rowNumber >= selection.firstDataRow;
    const accountText = accountColumns.some((c) => cellText(cells.get(c)) !== null);
    const amountText = amountColumns.some((c) => nonEmpty(cells.get(c)));
    if (!numeric && !(dataRow && (accountText || amountText))) continue;
    const id = `${idPrefix}${rowNumber}`;
    if (!dataRow) {
      rows.push({ id, sourceRowNumber: rowNumber, cells: list, accountCode: null, description: '', amount: null, issues: ['PREAMBLE_NUMERIC'], disposition: 'excluded' });
      continue;
    }
    const combined = selection.combinedColumn !== null;
    const issues: string[] = [];
    let accountCode: string | null = null;
    let description = '';
    if (combined) issues.push('COMBINED_LAYOUT_PENDING');
    else {
      const [codeCell, nameCell] = [cells.get(selection.codeColumn as number), cells.get(selection.descriptionColumn as number)];
      accountCode = cellText(codeCell);
      description = cellText(nameCell) ?? '';
      const listed = named.get(rowNumber);
      if (accountCode === null && listed && listed.rawName === description) accountCode = listed.generatedCode;
      if (accountCode === null) issues.push('ACCOUNT_CODE_MISSING');
      if (description === '') issues.push('DESCRIPTION_MISSING');
      if (recognition.policy && (unreadableIdentity(codeCell) || unreadableIdentity(nameCell))) issues.push('ACCOUNT_IDENTITY_UNREADABLE');
    }
    const reading = amountOf(selection, cells, recognition.policy);
    issues.push(...reading.issues);
    rows.push({
      id,
      sourceRowNumber: rowNumber,
      cells: list,
      accountCode,
      description,
      amount: reading.amount,
      issues,
      disposition: issues.length === 0 ? 'accepted' : 'unresolved',
    });
  }
  return rows;
}

const isSlashCandidate = (code: string) => /\s\//.test(code);

/** Splits each combined cell into code and name where one reading is clear. */
function splitCombined(rows: CandidateRow[], selection: ImportSelection) {
  const column = selection.combinedColumn as number;
  const open = rows.filter((r) => r.disposition !== 'excluded');
  const candidatesOf = new Map(open.map((r) => [r, codeAndNameCandidates(r.cells.find((c) => c.columnNumber === column)?.formatted ?? '')]));
  const withCandidates = [...candidatesOf.values()].filter((c) => c.length > 0);
  const pairs = withCandidates.filter((c) => c.length === 2 && !isSlashCandidate(c[1].code));
  const secondRule = pairs.length >= 3 && pairs.length === withCandidates.length;
  for (const [row, candidates] of candidatesOf) {
    const slash = candidates.some((c, i) => i > 0 && isSlashCandidate(c.code));
    const taken = slash ? null : candidates.length === 1 ? candidates[0] : candidates.length === 2 && secondRule ? candidates[1] : null;
    dropIssue(row, 'COMBINED_LAYOUT_PENDING');
    if (taken) {
      row.accountCode = taken.code;
      row.description = taken.name;
      row.confidence = 'high';
      settle(row);
      continue;
    }
    row.confidence = 'ambiguous';
    row.issues = [candidates.length > 0 ? 'COMBINED_SPLIT_AMBIGUOUS' : 'COMBINED_SPLIT_UNRESOLVED', ...row.issues];
    if (candidates.length > 0) row.splitCandidates = candidates.map((c) => ({ accountCode: c.code, description: c.name }));
    row.disposition = 'unresolved';
  }
}

// ---- Report totals ----------------------------------------------------------------------

function columnIndex(letters: string): number {
  let n = 0;
  for (const ch of letters.toUpperCase()) n = n * 26 + (ch.charCodeAt(0) - 64);
  return n;
}

/** The value of a total row's SUM formula when it adds exactly the accepted rows above it. */
function sumValue(row: CandidateRow, rows: readonly CandidateRow[], index: number, selection: ImportSelection, formula: string): bigint | null {
  const m = /^=?\s*SUM\(\s*\$?([A-Z]{1,3})\$?(\d+)\s*:\s*\$?([A-Z]{1,3})\$?(\d+)\s*\)\s*$/i.exec(formula);
  const signed = selection.signedBalanceColumn;
  if (!m || signed === null || columnIndex(m[1]) !== signed || columnIndex(m[3]) !== signed) return null;
  const [first, last] = [Number(m[2]), Number(m[4])];
  if (first < selection.firstDataRow || last !== row.sourceRowNumber - 1 || first > last) return null;
  let sum = 0n;
  const inRange = rows.slice(0, index).filter((r) => r.sourceRowNumber >= first && r.sourceRowNumber <= last);
  for (const r of inRange) {
    if (r.disposition !== 'accepted' || r.amount === null) return null;
    sum += amountCents(r.amount);
  }
  if (row.amount !== null) return amountCents(row.amount) === sum ? sum : null;
  const cell = row.cells.find((c) => c.columnNumber === signed);
  if (typeof cell?.raw !== 'number') return null;
  const tolerance = Math.max(0.005, inRange.length * Number.EPSILON * Math.abs(cell.raw) * 4);
  return Math.abs(cell.raw - Number(sum) / 100) <= Math.min(0.005, tolerance) ? sum : null;
}

function cellsValue(row: CandidateRow, selection: ImportSelection): bigint | null {
  const cells = new Map(row.cells.map((c) => [c.columnNumber, c]));
  const reading = amountOf({ ...selection, blankAsZero: true }, cells);
  return reading.amount === null ? null : amountCents(reading.amount);
}

function classifyReportTotals(rows: CandidateRow[], selection: ImportSelection) {
  let all = 0n;
  let section = 0n;
  let sectionCount = 0;
  let lastTotal = -1;
  rows.forEach((row, index) => {
    if (row.disposition === 'accepted') {
      const cents = amountCents(row.amount as string);
      all += cents;
      section += cents;
      sectionCount += 1;
      return;
    }
    if (row.disposition === 'excluded') return;
    const signedCell = selection.signedBalanceColumn === null ? undefined : row.cells.find((c) => c.columnNumber === selection.signedBalanceColumn);
    const formula = signedCell?.formula;
    const label = row.description !== '' ? row.description : (row.accountCode ?? '');
    const labelled = label !== '' && isTotalLabel(label) && (row.accountCode === null || isTotalLabel(row.accountCode));
    const reportTotal = Boolean(formula) && REPORT_TOTAL.test(lower(label));
    const blankAccount = row.accountCode === null && row.description === '' && !accountColumnsOf(selection).some((c) => nonEmpty(row.cells.find((x) => x.columnNumber === c)));
    if (!labelled && !reportTotal && !blankAccount) return;
    let value: bigint | null;
    if (formula) value = sumValue(row, rows, index, selection, formula);
    else if (blankAccount && !labelled) value = null;
    else value = row.amount !== null ? amountCents(row.amount) : cellsValue(row, selection);
    if (value === null) return;
    if (value === all) {
      row.issues = ['CORROBORATED_REPORT_TOTAL', 'TOTAL_OF_ALL_ROWS_ABOVE'];
      lastTotal = index;
    } else if (sectionCount > 0 && value === section) {
      row.issues = ['CORROBORATED_REPORT_TOTAL', 'TOTAL_OF_SECTION_ABOVE'];
    } else return;
    row.disposition = 'excluded';
    section = 0n;
    sectionCount = 0;
  });
  if (lastTotal < 0) return;
  for (const row of rows.slice(lastTotal + 1)) {
    if (row.disposition !== 'unresolved') continue;
    const amountCell = amountColumnsOf(selection).some((c) => nonEmpty(row.cells.find((x) => x.columnNumber === c)));
    if ((row.accountCode === null || row.description === '') && !amountCell) {
      row.disposition = 'excluded';
      row.issues = ['REPORT_FOOTER_NOTE'];
      row.amount = null;
    } else if (!row.issues.includes('AFTER_REPORT_TOTAL')) row.issues.push('AFTER_REPORT_TOTAL');
  }
}

// ---- Precision --------------------------------------------------------------------------

/** A client's signed export keeps its own precision: an "AMOUNT_FORMAT" cell that reads exactly takes that reading. */
function exactRescue(rows: CandidateRow[], selection: ImportSelection): CandidateRow[] {
  const signed = selection.signedBalanceColumn;
  if (selection.role !== 'clientOpeningComparative' || signed === null || selection.combinedColumn !== null || selection.dashAsZero) return rows;
  if (rows.some((r) => r.issues.some((i) => i.startsWith('CASEWARE_')) || (r.disposition === 'excluded' && !r.issues.includes('PREAMBLE_NUMERIC')))) return rows;
  return rows.map((row) => {
    if (row.disposition !== 'unresolved' || !row.issues.includes('AMOUNT_FORMAT')) return row;
    const cell = row.cells.find((c) => c.columnNumber === signed);
    if (!cell || cell.cellType === 'e' || (cell.formula && (!cell.hasCachedValue || cell.formula.includes('[')))) return row;
    const exact = readExactAmount(cell.raw ?? cell.formatted);
    if (exact === undefined) return row;
    const next = { ...row, amount: exact, issues: row.issues.filter((i) => i !== 'AMOUNT_FORMAT') };
    settle(next);
    return next;
  });
}

const SUMMARY_WORDS = new Set(['net profit', 'nett profit', 'net loss', 'nett loss']);

/** The precise value of a row's signed cell, in units of 10^-12, or null. */
function signedUnits(row: CandidateRow, selection: ImportSelection): bigint | null {
  const cell = row.cells.find((c) => c.columnNumber === selection.signedBalanceColumn);
  if (!cell || cell.cellType === 'e' || (cell.formula && !cell.hasCachedValue)) return null;
  const exact = readExactAmount(cell.raw ?? cell.formatted);
  return exact === undefined ? null : parseExactAmount(exact);
}

/**
 * A precise client export's own report habits: a parent account printed
 * without an amount whose children follow, and the net profit (or loss)
 * repeated as three summary rows equal to the accepted accounts above.
 */
function corroborate(rows: CandidateRow[], selection: ImportSelection): CandidateRow[] {
  const out = rows.map((r) => ({ ...r }));
  const amountColumn = selection.signedBalanceColumn;
  const accountColumns = [selection.codeColumn, selection.descriptionColumn];
  out.forEach((row, index) => {
    const code = row.accountCode ?? '';
    if (row.disposition !== 'unresolved' || !code.endsWith('/000') || code.length <= 4 || row.description === '') return;
    if (row.cells.some((c) => nonEmpty(c) && !accountColumns.includes(c.columnNumber))) return;
    const stem = code.slice(0, -3);
    if (!out.slice(index + 1).some((later) => later.description !== '' && later.accountCode !== null && later.accountCode !== code && later.accountCode.startsWith(stem))) return;
    Object.assign(row, { disposition: 'excluded', issues: ['CORROBORATED_EMPTY_PARENT'], amount: null });
  });
  let total = 0n;
  let clean = true;
  for (let j = 0; j < out.length; j += 1) {
    const [a, b, c] = [out[j], out[j + 1], out[j + 2]];
    if (b && c && amountColumn !== null) {
      const word = lower(a.description);
      const rowsInOrder = b.sourceRowNumber === a.sourceRowNumber + 1 && c.sourceRowNumber === b.sourceRowNumber + 1;
      if (SUMMARY_WORDS.has(word) && lower(c.description) === word && b.description.trim() === '' && [a, b, c].every((r) => r.accountCode === null) && rowsInOrder) {
        const value = signedUnits(a, selection);
        if (clean && value !== null && value === total && signedUnits(c, selection) === value && signedUnits(b, selection) === 0n) {
          for (const r of [a, b, c]) Object.assign(r, { disposition: 'excluded', issues: ['CORROBORATED_REPEATED_PROFIT_SUMMARY'] });
          j += 2;
          continue;
        }
      }
    }
    if (a.disposition === 'accepted') {
      const units = signedUnits(a, selection);
      if (units === null) clean = false;
      else total += units;
    } else if (a.disposition === 'unresolved') clean = false;
  }
  return out;
}

// ---- Summary ----------------------------------------------------------------------------

// Only the words themselves name the sides clearly; Dr and Cr leave a one-sided list in doubt.
const DEBIT_HEADING = /(?:^|[^a-z0-9])(?:debit|debits)(?![a-z0-9])/;
const CREDIT_HEADING = /(?:^|[^a-z0-9])(?:credit|credits)(?![a-z0-9])/;

function oneSided(rows: readonly CandidateRow[], selection: ImportSelection, headerCells: readonly SourceCell[], scope: SourceScope): boolean {
  if (selection.signedBalanceColumn !== null || selection.debitColumn === null || selection.creditColumn === null || scope === 'subset') return false;
  const heading = (column: number) => lower(headerCells.find((c) => c.columnNumber === column)?.formatted ?? '');
  if (DEBIT_HEADING.test(heading(selection.debitColumn)) && CREDIT_HEADING.test(heading(selection.creditColumn))) return false;
  const signs = rows.filter((r) => r.disposition === 'accepted' && r.amount !== null && amountCents(r.amount) !== 0n).map((r) => amountCents(r.amount as string) > 0n);
  return signs.length >= 2 && signs.every((s) => s === signs[0]);
}

/** The summary codes of a set of rows (and the row list faults that forbid a snapshot). */
export function summaryIssues(rows: readonly CandidateRow[], selection: ImportSelection, headerCells: readonly SourceCell[], scope: SourceScope): string[] {
  const issues: string[] = [];
  const ids = new Set<string>();
  for (const row of rows) {
    if (ids.has(row.id)) issues.push('DUPLICATE_ROW_ID');
    ids.add(row.id);
    if (!['accepted', 'excluded', 'unresolved', 'retainedZero'].includes(row.disposition)) issues.push('ROW_DISPOSITION_INVALID');
  }
  if (rows.some((r) => r.disposition === 'unresolved')) issues.push('UNRESOLVED_NUMERIC_ROWS');
  if (!rows.some((r) => r.disposition === 'accepted')) issues.push('NO_ACCEPTED_ACCOUNTS');
  if (oneSided(rows, selection, headerCells, scope)) issues.push('ONE_SIDED_DEBIT_CREDIT_AMOUNTS');
  return [...new Set(issues)];
}

/** Only the summary codes leave a draft standing. */
export const blocksDraft = (issues: readonly string[]) => issues.some((i) => !SUMMARY_ISSUES.has(i));

/** The exact sum of the accepted amounts. */
export const acceptedTotalOf = (rows: readonly CandidateRow[]) => sumExactAmounts(rows.filter((r) => r.disposition === 'accepted').map((r) => r.amount as string));

/** The source a draft becomes once nothing is left to decide, or null. */
export function sourceOfDraft(draft: ReviewDraft, issues: readonly string[], sourceRevision: number): CandidateSource | null {
  if (issues.length > 0 || !Number.isSafeInteger(sourceRevision) || sourceRevision < 1) return null;
  const { reviewRevision: _dropped, rows, ...rest } = draft;
  const head: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(rest)) {
    head[key] = value;
    if (key === 'selectionFingerprint') head.sourceRevision = sourceRevision;
  }
  return { ...(head as Omit<CandidateSource, 'rows' | 'acceptedTotal'>), acceptedTotal: acceptedTotalOf(rows), rows } as CandidateSource;
}

// ---- The selection as stored ---------------------------------------------------------------

/**
 * The selection in its record's member order, as one constructor writes it
 * every time (an unchanged re-review takes the same fingerprint): the
 * recognition records and measure evidence given, nothing carried over.
 */
export function storedSelection(
  selection: ImportSelection,
  evidence: MeasureSelectionEvidence | undefined,
  policy?: BlankPolicy | null,
  identity?: NameIdentity | null,
): StoredSelection {
  const s = selection;
  const out: Record<string, unknown> = {};
  if (policy) out.recognizedBlankPolicy = policy;
  if (identity) out.nameOnlyIdentity = identity;
  if (evidence) out.measureEvidence = evidence;
  Object.assign(out, { role: s.role, provider: s.provider, sheetName: s.sheetName, balanceDate: s.balanceDate, reportDate: s.reportDate });
  if (s.reportDateEvidence) out.reportDateEvidence = s.reportDateEvidence;
  Object.assign(out, {
    headerRow: s.headerRow,
    firstDataRow: s.firstDataRow,
    codeColumn: s.codeColumn,
    descriptionColumn: s.descriptionColumn,
    combinedColumn: s.combinedColumn,
    signedBalanceColumn: s.signedBalanceColumn,
    debitColumn: s.debitColumn,
    creditColumn: s.creditColumn,
    blankAsZero: s.blankAsZero,
    dashAsZero: s.dashAsZero,
    confirmed: s.confirmed,
  });
  return out as unknown as StoredSelection;
}

/** The value the selection fingerprint is taken over: the selection, with the precision version and context when there are any. */
export function fingerprintSubject(selection: StoredSelection, precisionVersion: 1 | undefined, context: unknown): unknown {
  if (context !== undefined) return { selection, precisionVersion, casewarePrecisionContext: context };
  if (precisionVersion !== undefined) return { selection, precisionVersion };
  return selection;
}

/** The plain text the selection fingerprint is taken over when nothing in it is sealed. */
export const fingerprintInput = (selection: StoredSelection, precisionVersion: 1 | undefined, context: unknown): string =>
  JSON.stringify(fingerprintSubject(selection, precisionVersion, context));

/** The selection fingerprint: sealed and canonical under a blank policy or retained zeros, else over the plain text. */
export function selectionFingerprintOf(selection: StoredSelection, precisionVersion: 1 | undefined, context: CasewarePrecisionContext | undefined): Promise<string> {
  const subject = fingerprintSubject(selection, precisionVersion, context);
  if (selection.recognizedBlankPolicy !== undefined || context?.retainedZeroVersion === 1) return sealedFingerprint(subject);
  return sha256Hex(new TextEncoder().encode(JSON.stringify(subject)));
}

// ---- Building ---------------------------------------------------------------------------

/**
 * The zero group lines of a CaseWare report kept as unclassified zero rows,
 * and the context pinning them. Left out, so for the user to decide: a line
 * whose hierarchy the native check might prove empty (a dotted code under two
 * or more reported columns), and every line of a report where some proved
 * group states zero, which could make a zero line its repeat.
 */
async function retainZeroRows(rows: CandidateRow[], selection: ImportSelection, headerCells: SourceCell[], context: CasewarePrecisionContext) {
  const found = retainableRows(headerCells, rows, selection);
  const reported = context.reportingColumns ?? [];
  if (!found || found.rows.size === 0 || found.reported.join() !== reported.join()) return { rows, context };
  const zeroControl = rows.some((r) => r.disposition === 'excluded' && r.issues.includes('CASEWARE_GROUP_CONTROL') && r.amount !== null && parseExactAmount(r.amount) === 0n);
  if (zeroControl) return { rows, context };
  const code = (r: CandidateRow) => (r.cells.find((c) => c.columnNumber === selection.combinedColumn)?.formatted.trim().split(/\s+/)[0] ?? '');
  const kept = rows.map((r): CandidateRow => {
    if (!found.rows.has(r.sourceRowNumber) || (reported.length >= 2 && code(r).includes('.'))) return r;
    return { ...r, accountCode: null, amount: '0', confidence: 'ambiguous', disposition: 'retainedZero', issues: [...r.issues.filter((i) => i !== 'UNCLASSIFIED_ZERO_ROW'), 'UNCLASSIFIED_ZERO_ROW'] };
  });
  if (!kept.some((r) => r.disposition === 'retainedZero')) return { rows, context };
  const evidence = await retainedZeroEvidence(headerCells, kept);
  return { rows: kept, context: { retainedZeroVersion: 1, retainedZeroEvidence: evidence, ...context } as CasewarePrecisionContext };
}

async function buildCandidate(book: OpeningWorkbook, selection: ImportSelection, balanceDate: string, choices: CandidateChoices, sourceRevision: number): Promise<Candidate> {
  const sheet = book.sheets.find((s) => s.sheetName === selection.sheetName);
  if (!sheet) return { issues: ['SHEET_MISMATCH'], rows: [], draft: null, source: null };
  const issues = new Set<string>(selectionIssues(sheet, selection, balanceDate));
  const measured = measureEvidence(sheet, selection, book.byteFingerprint);
  for (const issue of measured.issues) issues.add(issue);
  // A client sheet whose own headings make it a complete trial balance reads its blank amounts as zero.
  let policy = issues.size === 0 ? deriveBlankPolicy(sheet, selection, measured.evidence, book.byteFingerprint, choices.scope) : null;
  if (book.role !== selection.role) issues.add('WRONG_SOURCE_ROLE');
  if (choices.basename.trim() === '' || /[/\\]/.test(choices.basename)) issues.add('SOURCE_NAME_INVALID');

  const indexed = indexSheet(sheet);
  const headerCells = selection.headerRow === null ? [] : [...(indexed.byRow.get(selection.headerRow)?.values() ?? [])].sort((a, b) => a.columnNumber - b.columnNumber);
  // A CaseWare working trial balance report is read only once it is recognised as a final one.
  const caseware = casewareRecognition(sheet, selection, headerCells);
  let context = caseware.context ?? undefined;
  if (caseware.shape && !context) issues.add('CASEWARE_REPORT_RECOGNITION_REQUIRED');

  const periodOpen = issues.size > 0 || !selection.confirmed;
  const readRows = (reading: ImportSelection, recognition?: Recognition) => {
    const read = classifyRows(book, indexed, reading, recognition);
    if (context) return classifyCasewareRows(read, reading, headerCells, context, periodOpen);
    if (reading.combinedColumn !== null) {
      const furniture = findPageFurniture(reading, headerCells, read);
      for (const row of read) {
        if (furniture.has(row.sourceRowNumber)) Object.assign(row, { accountCode: null, amount: null, issues: ['REPEATED_TB_PAGE_FURNITURE'], disposition: 'excluded' });
      }
      splitCombined(read, reading);
    }
    classifyReportTotals(read, reading);
    return read;
  };
  let reading: ImportSelection = policy ? { ...selection, blankAsZero: true } : selection;
  let rows = readRows(reading, { policy: policy !== null });
  let identity: NameIdentity | null = null;
  if (policy && !policyFitsRows(policy, rows, reading)) {
    policy = null;
    reading = selection;
    rows = readRows(reading);
  }
  if (policy) {
    identity = deriveNameIdentity(rows, reading, book.byteFingerprint, false);
    if (identity) rows = readRows(reading, { policy: true, identity });
  }
  const stored = storedSelection(reading, measured.evidence, policy, identity);
  selection = reading;
  const rescued = exactRescue(rows, selection);
  const precise = context !== undefined || rescued.some((r) => r.disposition === 'accepted' && r.amount !== null && !isJournalReady(r.amount));
  const precisionVersion = precise ? 1 : undefined;
  if (precise && !context) rows = corroborate(rescued, selection);
  if (context) {
    const retained = await retainZeroRows(rows, selection, headerCells, context);
    rows = retained.rows;
    context = retained.context;
  }

  const summary = summaryIssues(rows, selection, headerCells, choices.scope);
  for (const issue of summary) issues.add(issue);
  const all = [...issues];
  if (blocksDraft(all)) return { issues: all, rows, draft: null, source: null };

  const selectionFingerprint = await selectionFingerprintOf(stored, precisionVersion, context);
  const draft: ReviewDraft = {
    ...(context ? { casewarePrecisionContext: context } : {}),
    ...(precisionVersion ? { precisionVersion } : {}),
    role: selection.role,
    auditStatus: selection.role === 'priorAuditedClosing' ? 'audited' : 'unaudited',
    basename: choices.basename,
    byteFingerprint: book.byteFingerprint,
    selectionFingerprint,
    reviewRevision: 0,
    selection: stored,
    headerCells,
    scope: choices.scope,
    profitRepresentation: choices.profitRepresentation,
    closingBasis: choices.closingBasis,
    rows,
  };
  return { issues: all, rows, draft, source: sourceOfDraft(draft, all, sourceRevision) };
}

/** The candidate of the audited (prior closing) side. */
export const buildPriorCandidate = (book: OpeningWorkbook, selection: ImportSelection, balanceDate: string, choices: CandidateChoices, sourceRevision: number) =>
  buildCandidate(book, selection, balanceDate, choices, sourceRevision);

/** The candidate of the client's opening comparatives. */
export const buildClientCandidate = (book: OpeningWorkbook, selection: ImportSelection, balanceDate: string, choices: CandidateChoices, sourceRevision: number) =>
  buildCandidate(book, selection, balanceDate, choices, sourceRevision);
