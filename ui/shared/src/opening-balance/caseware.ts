// A CaseWare working trial balance report: its recognition (the precision
// context it is stored with) and the classification of its rows by report
// lines and report groups. The native check derives the groups again from
// the stored cells and accepts an unresolved row always, so a line is only
// excluded here when its group's own accounts prove it; everything this
// reading cannot prove is left for the user to decide.

import { codeAndNameCandidates } from './accountText';
import { parseExactAmount, readExactAmount } from './amounts';
import type { RetainedZeroEvidence } from './retainedZero';
import { hasWorkingTrialBalanceHeadings, type ImportSelection } from './selection';
import type { SourceCell, SourceSheet } from './workbook';

export interface CasewarePrecisionContext {
  retainedZeroVersion?: 1;
  retainedZeroEvidence?: RetainedZeroEvidence;
  displaySubtotalVersion: 1;
  nestedDisplaySubtotalVersion: 1;
  /** Omitted when empty. */
  reportingColumns?: number[];
}

/** The part of a candidate row this classification reads and sets. */
export interface CasewareRow {
  sourceRowNumber: number;
  cells: { columnNumber: number; formatted: string; raw?: unknown; cellType?: string; formula?: string; hasCachedValue: boolean; bold?: boolean }[];
  accountCode: string | null;
  description: string;
  amount: string | null;
  issues: string[];
  disposition: 'accepted' | 'excluded' | 'unresolved' | 'retainedZero';
  confidence?: string;
  splitCandidates?: { accountCode: string; description: string }[];
  corrections?: unknown[];
}

const trim = (t: string) => t.trim();
/** Trimmed, ASCII letters lower-cased (other letters as they are). */
const lower = (t: string) => {
  const x = t.trim();
  return /[^\u0000-\u007f]/.test(x) ? x.replace(/[A-Z]/g, (c) => c.toLowerCase()) : x.toLowerCase();
};
const tokens = (t: string) => t.trim().split(/\s+/).filter((w) => w !== '');

// ---- Recognition ----------------------------------------------------------------------------

const FINAL_TITLE = /^final\s+trial\s+balance(?:\s*[-:\u2013\u2014][\s\S]*)?$/i;
const REP_ONLY = /^rep(?:\s|$)/i;
const REP_COLUMN = /^rep(?:\s+\d{1,2}\s*\/\s*\d{2,4})?$/i;

/** Header cells in column order. */
const byColumn = (cells: readonly SourceCell[]) => [...cells].sort((a, b) => a.columnNumber - b.columnNumber);

/** The columns the native check derives as reported balances: headed "rep" or "rep " and more. */
export const derivedReportingColumns = (headerCells: readonly SourceCell[]) =>
  headerCells.filter((c) => lower(c.formatted) === 'rep' || lower(c.formatted).startsWith('rep ')).map((c) => c.columnNumber);

/**
 * The CaseWare report shape (a combined and a signed column under Account,
 * Prelim and Rep headings, with a bold account cell among the data rows)
 * and, when the sheet is also titled a final trial balance with a plain Rep
 * heading, its precision context.
 */
export function casewareRecognition(sheet: SourceSheet, selection: ImportSelection, headerCells: readonly SourceCell[]): { shape: boolean; context: CasewarePrecisionContext | null } {
  const combined = selection.combinedColumn;
  const shape =
    combined !== null &&
    selection.signedBalanceColumn !== null &&
    hasWorkingTrialBalanceHeadings(headerCells) &&
    sheet.cells.some((c) => c.columnNumber === combined && c.rowNumber >= selection.firstDataRow && c.bold === true);
  if (!shape) return { shape, context: null };
  const titled = sheet.cells.some((c) => FINAL_TITLE.test(trim(c.formatted)));
  if (!titled || !headerCells.some((c) => REP_ONLY.test(trim(c.formatted)))) return { shape, context: null };
  const recognised = byColumn(headerCells)
    .filter((c) => REP_COLUMN.test(trim(c.formatted)))
    .map((c) => c.columnNumber);
  // The stored list is compared with the native derivation; when the two
  // readings of the headings differ it is left empty, which is not compared.
  const derived = derivedReportingColumns(byColumn(headerCells));
  const reportingColumns = recognised.join() === derived.join() ? recognised : [];
  const context: CasewarePrecisionContext = { displaySubtotalVersion: 1, nestedDisplaySubtotalVersion: 1 };
  if (reportingColumns.length > 0) context.reportingColumns = reportingColumns;
  return { shape, context };
}

// ---- Cells ----------------------------------------------------------------------------------

type Cell = CasewareRow['cells'][number];
const cellAt = (row: CasewareRow, column: number | null) => (column === null ? undefined : row.cells.find((c) => c.columnNumber === column));

const cellAmount = (cell: Cell | undefined): string | undefined => {
  if (!cell || cell.cellType === 'e' || (cell.formula && (!cell.hasCachedValue || cell.formula.includes('[')))) return undefined;
  return readExactAmount(cell.raw ?? (cell.formatted !== '' ? cell.formatted : undefined));
};

const hasNumericContent = (cell: Cell) =>
  typeof cell.raw === 'boolean' || typeof cell.raw === 'number' || cellAmount(cell) !== undefined || cell.cellType === 'e' || Boolean(cell.formula);

const isNonBlank = (cell: Cell | undefined) =>
  Boolean(cell) &&
  (Boolean(cell!.formula) || cell!.cellType === 'e' || trim(cell!.formatted) !== '' || (cell!.raw !== undefined && cell!.raw !== null && (typeof cell!.raw !== 'string' || trim(cell!.raw) !== '')));

/** The signed balance value of a row as the native check reads it, or undefined. */
function signedValue(row: CasewareRow, selection: ImportSelection): string | undefined {
  const cell = cellAt(row, selection.signedBalanceColumn);
  const amount = cellAmount(cell);
  if (amount !== undefined) return amount;
  const plain = !cell || (!cell.formula && cell.cellType !== 'e');
  const raw = cell?.raw;
  if (selection.blankAsZero && plain && (raw === undefined || raw === null || (typeof raw === 'string' && trim(raw) === ''))) return '0';
  if (selection.dashAsZero && plain && typeof raw === 'string' && ['-', '\u2013', '\u2014'].includes(trim(raw))) return '0';
  return undefined;
}

const sameValue = (a: string | null | undefined, b: string | null | undefined) =>
  (a === null || a === undefined) === (b === null || b === undefined) && (a === null || a === undefined || parseExactAmount(a) === parseExactAmount(b as string));

// ---- Groups ---------------------------------------------------------------------------------

/** The value a signed cell shows, in hundredths: optional brackets and minus, comma groups of three, exactly two decimals. */
function displayedHundredths(formatted: string): bigint | null {
  let t = trim(formatted);
  const unbracketed = t.replace(/\)+$/, '');
  const dot = unbracketed.lastIndexOf('.');
  if (dot < 0 || !/^\d\d$/.test(unbracketed.slice(dot + 1))) return null;
  let negative = false;
  if (t.length >= 2 && t.startsWith('(') && t.endsWith(')')) {
    t = t.slice(1, -1);
    negative = true;
  }
  if (t.startsWith('-')) {
    t = t.slice(1);
    negative = true;
  }
  const whole = t.split('.')[0];
  if (whole.includes(',') && !/^[^,]{1,3}(?:,[^,]{3})*$/.test(whole)) return null;
  const m = /^(-?)(\d+)(?:\.(\d{1,2}))?$/.exec(t.replace(/,/g, ''));
  if (!m) return null;
  const value = BigInt(m[2]) * 100n + BigInt((m[3] ?? '').padEnd(2, '0'));
  const signed = m[1] === '-' ? -value : value;
  return negative ? -signed : signed;
}

const UNITS_PER_HUNDREDTH = 10_000_000_000n;

/**
 * A group line whose cached value the accounts beneath it give to within
 * binary64 rounding, and whose shown two-decimal subtotal is their sum
 * rounded half away from zero.
 */
function displaySubtotalHolds(row: CasewareRow, members: readonly CasewareRow[], selection: ImportSelection): boolean {
  const combined = cellAt(row, selection.combinedColumn);
  if (combined?.bold !== true || !GROUP_CODE.test(tokens(combined.formatted)[0] ?? '')) return false;
  const cell = cellAt(row, selection.signedBalanceColumn);
  if (!cell || cell.cellType === 'e' || (cell.formula && (!cell.hasCachedValue || cell.formula.includes('[')))) return false;
  if (typeof cell.raw !== 'number' || !Number.isFinite(cell.raw)) return false;
  const shown = displayedHundredths(cell.formatted);
  if (shown === null) return false;
  let sum = 0n;
  let magnitude = 0;
  for (const m of members) {
    const a = parseExactAmount(m.amount as string);
    sum += a;
    magnitude += Number(a < 0n ? -a : a) / 1e12;
  }
  const size = sum < 0n ? -sum : sum;
  const rounded = ((size + UNITS_PER_HUNDREDTH / 2n) / UNITS_PER_HUNDREDTH) * (sum < 0n ? -1n : 1n);
  if (rounded !== shown) return false;
  return Math.abs(cell.raw - Number(sum) / 1e12) <= Math.min(0.0000001, 2 ** -48 * Math.max(1, magnitude));
}

const GROUP_CODE = /^\d{1,6}(?:\.\d+)*$/;

interface Group {
  index: number;
  code?: string;
  depth?: number;
}

const combinedText = (row: CasewareRow, selection: ImportSelection) => trim(cellAt(row, selection.combinedColumn)?.formatted ?? '');

const PROFIT_LINE = /^net income \(loss\)$/i;

/** The profit line's index (exactly one "Net Income (Loss)", ASCII case aside), or -1. */
function profitLine(rows: readonly CasewareRow[], selection: ImportSelection): number {
  let found = -1;
  for (let i = 0; i < rows.length; i += 1) {
    const text = combinedText(rows[i], selection);
    if (text.length !== 17 || !PROFIT_LINE.test(text) || lower(text) !== 'net income (loss)') continue;
    if (found >= 0) return -1;
    found = i;
  }
  return found;
}

function groupLines(rows: readonly CasewareRow[], selection: ImportSelection, end: number): Group[] {
  const groups: Group[] = [];
  rows.forEach((row, index) => {
    if (index >= end || row.sourceRowNumber < selection.firstDataRow || row.confidence === 'manual') return;
    const cell = cellAt(row, selection.combinedColumn);
    if (cell?.bold !== true || trim(cell.formatted) === '') return;
    const first = tokens(cell.formatted)[0];
    groups.push(GROUP_CODE.test(first) ? { index, code: first, depth: first.split('.').length } : { index });
  });
  return groups;
}

/** The index where a group's section ends: the next group no deeper than it (any group without depth ends every section). */
function sectionEnd(groups: readonly Group[], at: number, end: number): number {
  const group = groups[at];
  for (const next of groups.slice(at + 1)) {
    if (next.depth === undefined || group.depth === undefined || next.depth <= group.depth) return next.index;
  }
  return end;
}

const isPending = (row: CasewareRow) => row.disposition === 'unresolved' || row.disposition === 'retainedZero';

const GROUP_ISSUES = new Set([
  'CASEWARE_GROUP_CONTROL',
  'CASEWARE_GROUP_LEAF_RECONCILED',
  'CASEWARE_GROUP_CHILDREN_RECONCILED',
  'CASEWARE_GROUP_CONTROL_MISMATCH',
  'CASEWARE_GROUP_DETAIL_NEEDS_REVIEW',
  'CASEWARE_GROUP_WITHOUT_DETAIL',
  'CASEWARE_GROUP_PERIOD_UNCONFIRMED',
  'CASEWARE_GROUP_AMOUNT_UNREADABLE',
]);

/**
 * The verdict of every report group line: an excluded control when its
 * section's accepted accounts add up to it exactly; waiting while an
 * account of its section is undecided; otherwise unresolved for the user.
 * Rows the user decided are left as they are. `periodOpen` marks every
 * group line while the selection itself is unconfirmed.
 */
export function classifyGroups<R extends CasewareRow>(rows: R[], selection: ImportSelection, periodOpen = false): R[] {
  const profit = profitLine(rows, selection);
  const end = profit >= 0 ? profit : rows.length;
  const groups = groupLines(rows, selection, end);
  const groupRows = new Set(groups.map((g) => g.index));
  const out = rows.map((r) => r);
  const ends = groups.map((_g, at) => sectionEnd(groups, at, end));
  // A depth-2 group printed under a depth-1 group of another code may be
  // counted under its own code: the two depth-1 groups are left to the user.
  const unsure = new Set<number>();
  const owners = new Map<string, number>();
  groups.forEach((g, at) => {
    if (g.depth === 1 && !owners.has(g.code!)) owners.set(g.code!, at);
  });
  let top = -1;
  groups.forEach((g, at) => {
    if (g.depth === undefined) top = -1;
    else if (g.depth === 1) top = at;
    if (g.depth !== 2) return;
    const parent = top >= 0 && g.index < ends[top] ? top : -1;
    const owner = owners.get(g.code!.split('.')[0]) ?? -1;
    if (parent >= 0 && owner >= 0 && parent !== owner && groups[owner].index < g.index) {
      unsure.add(groups[parent].index);
      unsure.add(groups[owner].index);
    }
  });
  // Running counts over the rows that are not group lines: accepted amounts, accepted rows, pending rows.
  const sums: bigint[] = [0n];
  const taken: number[] = [0];
  const waiting: number[] = [0];
  rows.forEach((r, i) => {
    const member = !groupRows.has(i);
    const accepted = member && r.disposition === 'accepted' && r.amount !== null;
    sums.push(sums[i] + (accepted ? parseExactAmount(r.amount as string) : 0n));
    taken.push(taken[i] + (accepted ? 1 : 0));
    waiting.push(waiting[i] + (member && isPending(r) ? 1 : 0));
  });
  groups.forEach((g, at) => {
    const row = rows[g.index];
    if (row.confidence === 'manual' || row.disposition === 'retainedZero') return;
    const [from, to] = [g.index + 1, ends[at]];
    const base = row.issues.filter((i) => !GROUP_ISSUES.has(i) && !i.startsWith('CASEWARE_GROUP_'));
    const set = (disposition: CasewareRow['disposition'], issues: string[]) => {
      out[g.index] = { ...row, accountCode: null, disposition, issues };
    };
    const unreadable = row.amount === null && isNonBlank(cellAt(row, selection.signedBalanceColumn));
    if (periodOpen) return set('unresolved', ['CASEWARE_GROUP_PERIOD_UNCONFIRMED']);
    if (waiting[to] - waiting[from] > 0) return set('unresolved', ['CASEWARE_GROUP_DETAIL_NEEDS_REVIEW']);
    if (taken[to] - taken[from] === 0) return set('unresolved', unreadable ? ['CASEWARE_GROUP_AMOUNT_UNREADABLE', ...base] : ['CASEWARE_GROUP_WITHOUT_DETAIL']);
    const total = sums[to] - sums[from];
    if (row.amount !== null && !unsure.has(g.index) && parseExactAmount(row.amount) === total) {
      const childRows: R[] = [];
      for (let k = at + 1; k < groups.length && groups[k].index < ends[at]; k += 1) {
        if (g.depth !== undefined && groups[k].depth === g.depth + 1) childRows.push(rows[groups[k].index]);
      }
      const childrenAgree = childRows.length > 0 && childRows.every((c) => c.amount !== null) && childRows.reduce((s, c) => s + parseExactAmount(c.amount as string), 0n) === total;
      return set('excluded', ['CASEWARE_GROUP_CONTROL', ...(childrenAgree ? ['CASEWARE_GROUP_CHILDREN_RECONCILED'] : []), 'CASEWARE_GROUP_LEAF_RECONCILED']);
    }
    if (!unsure.has(g.index)) {
      const accepted = rows.slice(from, to).filter((r, k) => !groupRows.has(from + k) && r.disposition === 'accepted' && r.amount !== null);
      if (displaySubtotalHolds(row, accepted, selection)) return set('excluded', ['CASEWARE_GROUP_CONTROL', 'CASEWARE_GROUP_DISPLAY_RECONCILED']);
    }
    return set('unresolved', unreadable ? ['CASEWARE_GROUP_AMOUNT_UNREADABLE', ...base] : ['CASEWARE_GROUP_CONTROL_MISMATCH']);
  });
  return out;
}

// ---- Row classification ---------------------------------------------------------------------

const REPORT_WORDS = new Set(['TOTAL', 'TOTALS', 'SUBTOTAL', 'GRAND', 'REPORT', 'BALANCE', 'PROFIT', 'INCOME', 'EXPENSE', 'EXPENSES', 'ASSET', 'ASSETS', 'LIABILITIES', 'EQUITY', 'PAGE', 'PRINTED', 'ANNOTATION', 'DRAFT', 'FINAL']);

/**
 * Classifies the rows of a recognised CaseWare report in place of the
 * generic report-total rules: report lines (profit, metadata, repeated
 * headings, the unlabelled control above the profit), account lines split
 * into code and name, and then the report groups.
 */
export function classifyCasewareRows<R extends CasewareRow>(rows: R[], selection: ImportSelection, headerCells: readonly SourceCell[], context: CasewarePrecisionContext, periodOpen: boolean): R[] {
  const profit = profitLine(rows, selection);
  const end = profit >= 0 ? profit : rows.length;
  const groups = new Set(groupLines(rows, selection, end).map((g) => g.index));
  const reporting = derivedReportingColumns(byColumn(headerCells));
  const header = (column: number | null) => trim(headerCells.find((c) => c.columnNumber === column)?.formatted ?? '\u0000');
  const all = rows.map((r) => combinedText(r, selection));
  const readings = all.map((t) => codeAndNameCandidates(t, true));
  const counts = readings.map((c) => Math.min(2, c.length));
  const twoTokenRule = counts.filter((n) => n === 2).length >= 3 && counts.every((n) => n === 0 || n === 2);
  void context;

  const out = rows.map((source, index): R => {
    const row: R = { ...source, issues: [...source.issues] };
    if (row.disposition === 'excluded') return row; // preamble
    const text = all[index];
    const lowered = lower(text);
    let numbers: boolean | undefined;
    const noNumbers = () => !(numbers ??= row.cells.some(hasNumericContent));
    const reportingBlank = () => !row.cells.some((c) => reporting.includes(c.columnNumber) && isNonBlank(c));
    const pending = row.issues.filter((i) => i !== 'COMBINED_LAYOUT_PENDING');
    // A signed cell of more decimals than cents keeps its exact value.
    if (pending.includes('AMOUNT_FORMAT')) {
      const exact = cellAmount(cellAt(row, selection.signedBalanceColumn));
      if (exact !== undefined) {
        row.amount = exact;
        row.issues = row.issues.filter((i) => i !== 'AMOUNT_FORMAT');
      }
    }
    const amountIssues = row.issues.filter((i) => i !== 'COMBINED_LAYOUT_PENDING');
    const note = (issue: string): R => ({ ...row, accountCode: null, description: text, amount: null, issues: [issue], disposition: 'excluded' });
    if (index === profit) {
      const value = signedValue(row, selection);
      if (row.amount !== null && value !== undefined && sameValue(row.amount, value)) return { ...row, accountCode: null, description: text, issues: ['CASEWARE_PROFIT_CONTROL'], disposition: 'excluded' };
      return { ...row, accountCode: null, description: text, issues: ['CASEWARE_PROFIT_CONTROL_AMBIGUOUS'], disposition: 'unresolved' };
    }
    if (lowered === 'net income (loss)') return { ...row, accountCode: null, description: text, issues: ['CASEWARE_PROFIT_CONTROL_AMBIGUOUS'], disposition: 'unresolved' };
    if (groups.has(index)) return { ...row, accountCode: null, description: text, issues: amountIssues, disposition: 'unresolved' };
    if (profit >= 0 && index > profit && noNumbers() && reportingBlank()) return note('CASEWARE_REPORT_METADATA');
    if (/^(?:annotation|printed|page )/.test(lowered) && signedValue(row, selection) === undefined && noNumbers() && reportingBlank()) return note('CASEWARE_REPORT_METADATA');
    const signedCell = cellAt(row, selection.signedBalanceColumn);
    if (text !== '' && text === header(selection.combinedColumn) && signedCell && trim(signedCell.formatted) === header(selection.signedBalanceColumn) && noNumbers()) {
      return note('CASEWARE_REPEATED_HEADER');
    }
    if (index === profit - 1 && text === '' && row.amount !== null && row.cells.filter((c) => reporting.includes(c.columnNumber) && cellAmount(c) !== undefined).length >= 2) {
      const value = signedValue(row, selection);
      if (value !== undefined && sameValue(row.amount, value)) return { ...row, accountCode: null, issues: ['CASEWARE_UNLABELLED_REPORT_CONTROL'], disposition: 'excluded' };
    }
    // An account line: its combined text split into code and name.
    const combinedCell = cellAt(row, selection.combinedColumn);
    const candidates = combinedCell?.bold === true ? [] : readings[index];
    const slash = candidates.some((c, i) => i > 0 && /\s\//.test(c.code));
    let taken = null as null | { code: string; name: string };
    if (!slash && candidates.length === 1) taken = candidates[0];
    else if (!slash && candidates.length === 2 && (twoTokenRule || /^AUD \d+$/.test(candidates[1].code))) taken = candidates[1];
    row.issues = amountIssues;
    if (taken) {
      row.accountCode = taken.code;
      row.description = taken.name;
      row.confidence = 'high';
      // The amount was read from the signed cell as the native check reads it; an issue-free row has one.
      row.disposition = row.issues.length === 0 && row.amount !== null ? 'accepted' : 'unresolved';
      return row;
    }
    row.confidence = 'ambiguous';
    row.disposition = 'unresolved';
    if (candidates.length > 0) {
      row.issues = ['COMBINED_SPLIT_AMBIGUOUS', ...row.issues];
      row.splitCandidates = candidates.map((c) => ({ accountCode: c.code, description: c.name }));
      return row;
    }
    row.issues = ['COMBINED_SPLIT_UNRESOLVED', ...row.issues];
    const words = tokens(text);
    if (words.length >= 2 && /^[A-Z]{4,12}$/.test(words[0]) && !REPORT_WORDS.has(words[0]) && words.slice(1).some((w) => /[A-Za-z]/.test(w))) {
      row.splitCandidates = [{ accountCode: words[0], description: words.slice(1).join(' ') }];
    }
    return row;
  });
  return classifyGroups(out, selection, periodOpen);
}
