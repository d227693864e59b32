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
  /** Index where its section ends. */
  end: number;
  /** Position (in the group list) of the nearest enclosing group line, or -1. */
  parent: number;
  /** Position of the preceding sibling: same depth, its section ending at this line; or -1. */
  preceding: number;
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

/**
 * The group lines above the profit line with their sections: a line closes
 * every open line of its depth or deeper, and a line without a code closes
 * all of them; what stays open encloses it.
 */
function groupLines(rows: readonly CasewareRow[], selection: ImportSelection, end: number): Group[] {
  const groups: Group[] = [];
  rows.forEach((row, index) => {
    if (index >= end || row.sourceRowNumber < selection.firstDataRow || row.confidence === 'manual') return;
    const cell = cellAt(row, selection.combinedColumn);
    if (cell?.bold !== true || trim(cell.formatted) === '') return;
    const first = tokens(cell.formatted)[0];
    const coded = GROUP_CODE.test(first) ? { code: first, depth: first.split('.').length } : {};
    groups.push({ index, ...coded, end, parent: -1, preceding: -1 });
  });
  const open: number[] = [];
  groups.forEach((g, at) => {
    while (open.length > 0) {
      const top = groups[open[open.length - 1]];
      if (g.depth !== undefined && top.depth !== undefined && g.depth > top.depth) break;
      top.end = g.index;
      if (top.depth === g.depth && (g.preceding < 0 || groups[g.preceding].index < top.index)) g.preceding = open[open.length - 1];
      open.pop();
    }
    g.parent = open.length > 0 ? open[open.length - 1] : -1;
    open.push(at);
  });
  return groups;
}

const isPending = (row: CasewareRow) => row.disposition === 'unresolved' || row.disposition === 'retainedZero';

/** Whether a code lies below another: "1.2.3" below "1.2", not "1.23" nor "1.2" itself. */
const below = (code: string, parent: string) => code.length > parent.length + 1 && code.startsWith(parent) && code[parent.length] === '.';

interface Facts {
  anyAccepted: boolean;
  anyPending: boolean;
  sum: bigint;
  accepted: CasewareRow[];
}

/**
 * Which group lines the report's own figures prove to be control lines, by
 * the same rules the native check applies to the stored rows: a section
 * whose accepted accounts add up to the line (or to the subtotal it shows),
 * with a depth-2 group printed under another depth-1 group counted under its
 * own code when both then reconcile; a nil hierarchy proved by its reconciled
 * siblings; and a line without accounts that repeats a reconciled neighbour.
 */
class GroupProof {
  readonly groups: Group[];
  private readonly groupAt = new Map<number, number>();
  private readonly withCode = new Map<string, number[]>();
  private readonly amountCache: (bigint | null | undefined)[] = [];
  private override = new Map<number, number[]>();
  private facts = new Map<number, Facts>();
  private reconciled = new Map<number, boolean>();
  private readonly acceptedHeads = new Set<string>();

  constructor(
    private readonly rows: readonly CasewareRow[],
    private readonly selection: ImportSelection,
    end: number,
    private readonly reportingColumns: readonly number[],
  ) {
    this.groups = groupLines(rows, selection, end);
    this.groups.forEach((g, at) => {
      this.groupAt.set(g.index, at);
      if (g.code !== undefined) this.withCode.set(g.code, [...(this.withCode.get(g.code) ?? []), at]);
    });
    for (const r of rows) {
      const dot = r.disposition === 'accepted' && r.accountCode ? r.accountCode.indexOf('.') : -1;
      if (dot >= 0) this.acceptedHeads.add(r.accountCode!.slice(0, dot));
    }
    this.displayMoves();
  }

  /** A row's stored amount in exact units, or null (read once). */
  private amount(index: number): bigint | null {
    let value = this.amountCache[index];
    if (value === undefined) {
      const text = this.rows[index].amount;
      try {
        value = text === null ? null : parseExactAmount(text);
      } catch {
        value = null;
      }
      this.amountCache[index] = value;
    }
    return value;
  }

  isGroupRow = (index: number) => this.groupAt.has(index);
  private count = (code: string | undefined) => (code === undefined ? 0 : (this.withCode.get(code)?.length ?? 0));
  private unique = (g: Group) => g.code !== undefined && this.count(g.code) === 1;
  private first = (code: string) => this.withCode.get(code)?.[0];

  private detail(g: Group): number[] {
    const out: number[] = [];
    for (let k = g.index + 1; k < g.end; k += 1) if (!this.groupAt.has(k)) out.push(k);
    return out;
  }

  members = (at: number) => this.override.get(at) ?? this.detail(this.groups[at]);

  memberFacts(at: number): Facts {
    const known = this.facts.get(at);
    if (known) return known;
    const f: Facts = { anyAccepted: false, anyPending: false, sum: 0n, accepted: [] };
    for (const k of this.members(at)) {
      const r = this.rows[k];
      if (isPending(r)) f.anyPending = true;
      if (r.disposition !== 'accepted' || this.amount(k) === null) continue;
      f.anyAccepted = true;
      f.sum += this.amount(k)!;
      f.accepted.push(r);
    }
    this.facts.set(at, f);
    return f;
  }

  /** Whether the line's own amount, or else the subtotal it shows, is the sum of its accepted members. */
  reconciles(at: number): boolean {
    const known = this.reconciled.get(at);
    if (known !== undefined) return known;
    const f = this.memberFacts(at);
    const row = this.groups[at].index;
    const result =
      f.anyAccepted && !f.anyPending && ((this.amount(row) !== null && f.sum === this.amount(row)) || displaySubtotalHolds(this.rows[row], f.accepted, this.selection));
    this.reconciled.set(at, result);
    return result;
  }

  /** Whether the line reconciles by its own amount (rather than by the subtotal it shows). */
  equalsLeaves(at: number): boolean {
    const f = this.memberFacts(at);
    const amount = this.amount(this.groups[at].index);
    return this.reconciles(at) && amount !== null && f.sum === amount;
  }

  private depthOneAncestor(at: number): number {
    for (let p = this.groups[at].parent; p >= 0; p = this.groups[p].parent) if (this.groups[p].depth === 1) return p;
    return -1;
  }

  private sameAmount = (a: number, b: number) => this.amount(a) !== null && this.amount(a) === this.amount(b);

  private blocksMove(e: Group, k: Group): boolean {
    if (!this.unique(k)) return true;
    if (below(k.code!, e.code!)) return false;
    if ((this.rows[k.index].amount ?? null) !== (this.rows[e.index].amount ?? null)) return true;
    return this.detail(k).some((r) => this.rows[r].disposition !== 'excluded');
  }

  /** A depth-2 group printed inside another depth-1 group counts under its own, when every moved membership then reconciles. */
  private displayMoves() {
    const moved = new Map<number, Set<number>>();
    const touch = (at: number) => {
      let members = moved.get(at);
      if (!members) moved.set(at, (members = new Set(this.detail(this.groups[at]))));
      return members;
    };
    this.groups.forEach((e, at) => {
      if (e.depth !== 2 || !this.unique(e)) return;
      const owner = this.first(e.code!.split('.')[0]);
      const parent = this.depthOneAncestor(at);
      if (owner === undefined || parent < 0 || owner === parent || this.groups[owner].index >= e.index) return;
      if (!this.unique(this.groups[owner]) || !this.unique(this.groups[parent]) || !this.reconciles(at)) return;
      for (let k = at + 1; k < this.groups.length && this.groups[k].index < e.end; k += 1) if (this.blocksMove(e, this.groups[k])) return;
      const to = touch(owner);
      const from = touch(parent);
      for (const k of this.detail(e)) {
        from.delete(k);
        to.add(k);
      }
    });
    if (moved.size === 0) return;
    for (const [at, members] of moved) {
      const amount = this.amount(this.groups[at].index);
      if (amount === null) return;
      let sum = 0n;
      for (const k of members) {
        if (isPending(this.rows[k])) return;
        if (this.rows[k].disposition === 'accepted' && this.amount(k) !== null) sum += this.amount(k)!;
      }
      if (sum !== amount) return;
    }
    for (const [at, members] of moved) this.override.set(at, [...members].sort((a, b) => a - b));
    this.facts = new Map();
    this.reconciled = new Map();
  }

  private zeroInReportingColumns(g: Group): boolean {
    return this.reportingColumns.every((column) => {
      const cell = cellAt(this.rows[g.index], column);
      if (!cell || cell.formula || cell.cellType === 'e') return false;
      const value = cellAmount(cell);
      return value !== undefined && parseExactAmount(value) === 0n;
    });
  }

  /** A nil line with no accounts whose whole code path is proved by reconciled sibling groups of the same root. */
  emptyHierarchy(at: number): boolean {
    const e = this.groups[at];
    if (e.code === undefined || !e.code.includes('.') || this.count(e.code) !== 1 || this.reportingColumns.length < 2) return false;
    const parts = e.code.split('.');
    const root = this.depthOneAncestor(at);
    if (root < 0 || this.groups[root].code !== parts[0] || !this.unique(this.groups[root]) || !this.reconciles(root)) return false;
    if (this.acceptedHeads.has(parts[0])) return false;
    const r = this.groups[root];
    let prefix = parts[0];
    for (let t = 2; t <= parts.length; t += 1) {
      prefix += `.${parts[t - 1]}`;
      const c = this.first(prefix);
      if (c === undefined || this.count(prefix) !== 1) return false;
      const cg = this.groups[c];
      if (cg.index > e.index || (c !== at && cg.end <= e.index)) return false;
      let siblings = 0;
      for (let j = 0; j < this.groups.length && siblings < 2; j += 1) {
        const g = this.groups[j];
        if (j === c || g.index <= r.index || g.index >= r.end || g.depth !== t || !g.code || !below(g.code, parts[0]) || !this.unique(g)) continue;
        const lengths = g.code.split('.').every((part, p) => part.length === parts[p].length);
        if (lengths && this.reconciles(j)) siblings += 1;
      }
      if (siblings < 2) return false;
    }
    const f = this.memberFacts(at);
    if (f.anyAccepted || f.anyPending) return false;
    for (let k = at; k < this.groups.length && this.groups[k].index < e.end; k += 1) {
      const g = this.groups[k];
      if (!g.code || (g.code !== e.code && !below(g.code, e.code)) || !this.unique(g) || !this.zeroInReportingColumns(g)) return false;
    }
    return true;
  }

  /** Whether the nearest enclosing group with accounts (if any) reconciles. */
  enclosingHolds(at: number): boolean {
    for (let k = this.groups[at].parent; k >= 0; k = this.groups[k].parent) {
      if (this.memberFacts(k).anyAccepted) return this.reconciles(k);
    }
    return true;
  }

  precedingRepeats(at: number): boolean {
    const p = this.groups[at].preceding;
    return p >= 0 && this.reconciles(p) && this.sameAmount(this.groups[p].index, this.groups[at].index);
  }

  followingRepeats(at: number): boolean {
    const e = this.groups[at];
    const f = this.groupAt.get(e.end);
    if (f === undefined) return false;
    const g = this.groups[f];
    return g.depth === e.depth && g.code !== undefined && this.reconciles(f) && this.sameAmount(g.index, e.index);
  }

  /** A line repeating the same line of the next section of the enclosing group, when the enclosing group has no accounts of its own. */
  parallelRepeats(at: number): boolean {
    const e = this.groups[at];
    if (e.code === undefined) return false;
    for (let k = e.parent; k >= 0; k = this.groups[k].parent) {
      const kg = this.groups[k];
      if (kg.code === undefined || !below(e.code, kg.code)) continue;
      const kf = this.memberFacts(k);
      if (kf.anyAccepted || kf.anyPending) continue;
      const q = this.groupAt.get(kg.end);
      if (q === undefined) continue;
      const qg = this.groups[q];
      if (qg.depth !== kg.depth || qg.code === undefined || !this.reconciles(q)) continue;
      const hCode = qg.code + e.code.slice(kg.code.length);
      for (const h of this.withCode.get(hCode) ?? []) {
        const hg = this.groups[h];
        if (hg.index >= qg.index && hg.index < qg.end && this.reconciles(h) && this.sameAmount(hg.index, e.index)) return true;
      }
    }
    return false;
  }
}

/**
 * The verdict of every report group line: an excluded control when the
 * report's figures prove it (see GroupProof); waiting while an account of
 * its section is undecided; otherwise unresolved for the user. Rows the user
 * decided are left as they are. `periodOpen` marks every group line while
 * the selection itself is unconfirmed. `reportingColumns` are the context's
 * reported-balance columns, which the nil-hierarchy proof reads.
 */
export function classifyGroups<R extends CasewareRow>(rows: R[], selection: ImportSelection, periodOpen = false, reportingColumns: readonly number[] = []): R[] {
  const profit = profitLine(rows, selection);
  const proof = new GroupProof(rows, selection, profit >= 0 ? profit : rows.length, reportingColumns);
  const { groups } = proof;
  const out = rows.map((r) => r);
  groups.forEach((g, at) => {
    const row = rows[g.index];
    if (row.confidence === 'manual' || row.disposition === 'retainedZero') return;
    const base = row.issues.filter((i) => !i.startsWith('CASEWARE_GROUP_'));
    const set = (disposition: CasewareRow['disposition'], issues: string[]) => {
      out[g.index] = { ...row, accountCode: null, disposition, issues };
    };
    // A control line keeps the amount its signed cell holds; one that does not is left to the user.
    const exclude = (issues: string[]) => {
      const value = signedValue(row, selection);
      if ((row.amount === null) !== (value === undefined) || (row.amount !== null && !sameValue(row.amount, value))) return set('unresolved', ['CASEWARE_GROUP_CONTROL_MISMATCH']);
      return set('excluded', issues);
    };
    const unreadable = row.amount === null && isNonBlank(cellAt(row, selection.signedBalanceColumn));
    if (periodOpen) return set('unresolved', ['CASEWARE_GROUP_PERIOD_UNCONFIRMED']);
    const facts = proof.memberFacts(at);
    if (facts.anyPending) return set('unresolved', ['CASEWARE_GROUP_DETAIL_NEEDS_REVIEW']);
    if (proof.reconciles(at)) {
      const total = facts.sum;
      const childRows: R[] = [];
      for (let k = at + 1; k < groups.length && groups[k].index < g.end; k += 1) {
        if (g.depth !== undefined && groups[k].depth === g.depth + 1) childRows.push(rows[groups[k].index]);
      }
      const childrenAgree = childRows.length > 0 && childRows.every((c) => c.amount !== null) && childRows.reduce((s, c) => s + parseExactAmount(c.amount as string), 0n) === total;
      return exclude(['CASEWARE_GROUP_CONTROL', ...(childrenAgree ? ['CASEWARE_GROUP_CHILDREN_RECONCILED'] : []), proof.equalsLeaves(at) ? 'CASEWARE_GROUP_LEAF_RECONCILED' : 'CASEWARE_GROUP_DISPLAY_RECONCILED']);
    }
    if (row.amount === null) {
      return set('unresolved', unreadable ? ['CASEWARE_GROUP_AMOUNT_UNREADABLE', ...base] : [facts.anyAccepted ? 'CASEWARE_GROUP_CONTROL_MISMATCH' : 'CASEWARE_GROUP_WITHOUT_DETAIL']);
    }
    if (facts.anyAccepted) return set('unresolved', ['CASEWARE_GROUP_CONTROL_MISMATCH']);
    if (proof.emptyHierarchy(at)) return exclude(['CASEWARE_GROUP_EMPTY', 'CASEWARE_GROUP_EMPTY_HIERARCHY_PROVED']);
    if (!proof.enclosingHolds(at)) return set('unresolved', ['CASEWARE_GROUP_WITHOUT_DETAIL']);
    if (proof.precedingRepeats(at)) return exclude(['CASEWARE_GROUP_PRECEDING_SECTION_RECONCILED']);
    if (proof.followingRepeats(at)) return exclude(['CASEWARE_GROUP_FOLLOWING_SECTION_RECONCILED']);
    if (proof.parallelRepeats(at)) return exclude(['CASEWARE_GROUP_WITHOUT_DETAIL', 'CASEWARE_GROUP_ADJACENT_SECTION_RECONCILED']);
    return set('unresolved', ['CASEWARE_GROUP_WITHOUT_DETAIL']);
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
  return classifyGroups(takeCapitalCodes(out, selection), selection, periodOpen, context.reportingColumns ?? []);
}

/** The two or three capitals that begin a code when a digit follows them ("FA" of "FA100"). */
function codeLetters(token: string): string | null {
  const m = /^([A-Z]{2,3})\d/.exec(token);
  return m ? m[1] : null;
}

/**
 * Takes the offered code of four to twelve capitals ("DEBTORS Trade
 * debtors") when the report vouches for it: the row sits under a dotted
 * group line, reads cleanly, and another account of the report has a code
 * whose leading capitals begin these letters.
 */
function takeCapitalCodes<R extends CasewareRow>(rows: R[], selection: ImportSelection): R[] {
  if (!rows.some((r) => r.splitCandidates?.length === 1 && r.issues.length === 1 && r.issues[0] === 'COMBINED_SPLIT_UNRESOLVED')) return rows;
  const letters = new Set<string>();
  for (const r of rows) {
    const cell = cellAt(r, selection.combinedColumn);
    if (r.disposition !== 'accepted' || r.amount === null || !cell || cell.bold === true) continue;
    const found = codeLetters(tokens(cell.formatted)[0] ?? '');
    if (found) letters.add(found);
  }
  if (letters.size === 0) return rows;
  let nearestBold: Cell | undefined;
  return rows.map((row) => {
    const cell = cellAt(row, selection.combinedColumn);
    const above = nearestBold;
    if (cell?.bold === true) nearestBold = cell;
    const offered = row.splitCandidates?.[0];
    if (!offered || row.disposition !== 'unresolved' || !cell || cell.bold === true || row.amount === null) return row;
    if (row.issues.join() !== 'COMBINED_SPLIT_UNRESOLVED' || !/^[A-Z]{4,12}$/.test(offered.accountCode)) return row;
    const heading = above ? (tokens(above.formatted)[0] ?? '') : '';
    if (!GROUP_CODE.test(heading) || !heading.includes('.') || tokens(above!.formatted).length < 2) return row;
    if (![2, 3].some((n) => letters.has(offered.accountCode.slice(0, n)))) return row;
    const { splitCandidates: _dropped, ...rest } = row;
    void _dropped;
    return { ...rest, accountCode: offered.accountCode, description: offered.description, confidence: 'high', issues: [], disposition: 'accepted' } as unknown as R;
  });
}
