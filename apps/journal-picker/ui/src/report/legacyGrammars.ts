// The three positional report layouts older accounting systems print:
// Account Transactions (# journal blocks ending in Total #), the two-row
// general journal (an amount row beside its Batch ID row) and the Journal
// Report of ID blocks. They never refuse a sheet: what they cannot read
// becomes an issue or is passed over, and the recognition scores them against
// each other. They throw only on an amount they would rely on that is an
// error or unreadable, and on totals beyond the exact integer-cent range.

import type { Grid, ReportCell } from './reportGrid';
import {
  MAX_EXACT_CENTS,
  normaliseCellDate,
  resolveDuplicateJournals,
  withJournalTotals,
  type BackupJournal,
  type BackupLine,
  type ReportIssue,
  type TotalledJournal,
} from './journalValues';
import { FORMULA_WITHOUT_VALUE, is_empty_row } from './reportGrid';

/** What one grammar makes of a sheet. */
export interface GrammarReading {
  journals: TotalledJournal[];
  issues: ReportIssue[];
}

const ERROR_TEXTS = new Set(['#N/A', '#VALUE!', '#REF!', '#DIV/0!', '#NAME?', '#NUM!', '#NULL!', '#ERROR!']);
const DASHES = new Set(['-', '\u2013', '\u2014']);

/** An Excel error value or a formula that carries no stored result. */
export function is_error_cell(text: string): boolean {
  const trimmed = text.trim();
  if (trimmed === '' || (trimmed[0] !== '#' && trimmed[0] !== '[')) return false;
  return ERROR_TEXTS.has(trimmed.toUpperCase()) || trimmed === FORMULA_WITHOUT_VALUE;
}

/** The cents of an amount a grammar relies on; none when the cell is absent or a single dash. Throws on an unusable amount. */
export function read_selected_amount(cell: ReportCell | undefined, row: number): number | null {
  if (cell === undefined || cell.text === '' || DASHES.has(cell.text)) return null;
  if (is_error_cell(cell.text)) throw new Error(`Row ${row}: a selected amount is an Excel error or has no cached formula value.`);
  const cents = cell.number;
  if (cents === null || !Number.isInteger(cents) || Math.abs(cents) > MAX_EXACT_CENTS) {
    throw new Error(
      `Row ${row}: a selected amount is unreadable or has unsupported precision. Correct the source; no amount was rounded or replaced with zero.`,
    );
  }
  return cents;
}

// ---------------------------------------------------------------- shared pieces

const cellAt = (row: readonly ReportCell[] | undefined, column: number | null): ReportCell | undefined =>
  column === null || row === undefined ? undefined : row[column - 1];
const textAt = (row: readonly ReportCell[] | undefined, column: number | null) => cellAt(row, column)?.text ?? '';
const dateAt = (row: readonly ReportCell[] | undefined, column: number | null) => cellAt(row, column)?.date ?? null;
const hasNumber = (cell: ReportCell | undefined) => cell !== undefined && cell.number !== null;
const orNone = (text: string) => (text === '' ? null : text);

/** The non-empty texts of a row joined with single spaces. */
const joinedText = (row: readonly ReportCell[]) =>
  row
    .map((cell) => cell.text)
    .filter((text) => text !== '')
    .join(' ');

/** The 1-based column of the first cell whose lower-cased text passes the test, or null. */
function findColumn(row: readonly ReportCell[], test: (lower: string) => boolean): number | null {
  const index = row.findIndex((cell) => test(cell.text.toLowerCase()));
  return index < 0 ? null : index + 1;
}

/** The code inside the last pair of parentheses that ends an account text, such as "Bank (1000)". */
function bracketedCode(account: string): string | null {
  const match = /\(([^()]*)\)$/.exec(account);
  return match ? orNone(match[1].trim()) : null;
}

function totalled(journals: BackupJournal[]): TotalledJournal[] {
  const result = withJournalTotals(journals);
  if (!result.ok) throw new Error(result.message);
  return result.journals;
}

function resolved(journals: TotalledJournal[], issues: ReportIssue[], joinUnbalanced: boolean): TotalledJournal[] {
  const result = resolveDuplicateJournals(journals, issues, joinUnbalanced);
  if (!result.ok) throw new Error(result.message);
  return result.journals;
}

// ---------------------------------------------------------------- Account Transactions

interface AccountTransactionColumns {
  date: number;
  description: number;
  debit: number;
  credit: number;
  account: number;
  user: number | null;
}

const USER_HEADINGS = new Set(['posted by', 'user', 'user id', 'user name', 'entered by', 'created by']);

function accountTransactionColumns(grid: Grid): AccountTransactionColumns {
  for (const row of grid.slice(0, 20)) {
    const date = findColumn(row, (t) => t === 'date');
    const debit = findColumn(row, (t) => t.startsWith('debit'));
    const credit = findColumn(row, (t) => t.startsWith('credit'));
    if (date === null || debit === null || credit === null) continue;
    return {
      date,
      debit,
      credit,
      description: findColumn(row, (t) => t.startsWith('description')) ?? 3,
      account: findColumn(row, (t) => t === 'account') ?? 6,
      user: findColumn(row, (t) => USER_HEADINGS.has(t)),
    };
  }
  return { date: 1, description: 3, debit: 4, credit: 5, account: 6, user: null };
}

const JOURNAL_OPENING = /^#\s*\d+\s*$/;
const JOURNAL_TOTAL = /^total\s+#\s*\d+/i;
const TITLE_STARTS = ['account transactions', 'for the period', 'source contains'];
const COLUMN_TITLES = new Set(['date', 'source', 'description', 'debit', 'credit', 'account']);

function isAccountTransactionsTitle(row: readonly ReportCell[]): boolean {
  const joined = joinedText(row).toLowerCase();
  if (TITLE_STARTS.some((start) => joined.startsWith(start))) return true;
  if (joined === 'date source description debit (zar) credit (zar) account') return true;
  return COLUMN_TITLES.has((row[0]?.text ?? '').toLowerCase());
}

/** Account Transactions: blocks opened by "#<number>" and closed by "Total #<number>". */
export function parse_account_transactions(grid: Grid): GrammarReading {
  const columns = accountTransactionColumns(grid);
  const issues: ReportIssue[] = [];
  const journals: BackupJournal[] = [];
  let open: { id: string; row: number; user: string | null; lines: BackupLine[] } | null = null;
  const close = () => {
    if (!open) return;
    if (open.lines.length === 0) {
      issues.push({ row: open.row, message: `Journal ${open.id} had no posting lines.` });
    } else {
      journals.push({
        journalId: open.id.slice(1),
        date: open.lines.find((l) => l.date !== null)?.date ?? null,
        postedOn: null,
        postedBy: open.user,
        source: 'Manual Journal',
        description: open.lines.find((l) => l.description !== null)?.description ?? null,
        lines: open.lines,
      });
    }
    open = null;
  };
  grid.forEach((row, index) => {
    const rowNumber = index + 1;
    const first = row[0]?.text ?? '';
    if (JOURNAL_OPENING.test(first)) {
      close();
      open = { id: first.replace(/\s+/g, ''), row: rowNumber, user: null, lines: [] };
      return;
    }
    if (JOURNAL_TOTAL.test(first)) {
      close();
      return;
    }
    if (open === null || is_empty_row(row) || isAccountTransactionsTitle(row)) return;
    const debit = read_selected_amount(cellAt(row, columns.debit), rowNumber);
    const credit = read_selected_amount(cellAt(row, columns.credit), rowNumber);
    const account = textAt(row, columns.account);
    const date = dateAt(row, columns.date) ?? row[0]?.date ?? null;
    if (debit === null && credit === null) {
      if (account !== '' || date !== null) issues.push({ row: rowNumber, message: `Journal ${open.id}: row has no debit or credit.` });
      return;
    }
    if (columns.user !== null && open.user === null) open.user = orNone(textAt(row, columns.user));
    open.lines.push({
      date,
      accountCode: bracketedCode(account),
      accountName: orNone(account),
      description: orNone(textAt(row, columns.description)),
      reference: null,
      debitCents: debit !== null && debit > 0 ? debit : 0,
      creditCents: credit !== null && credit > 0 ? credit : 0,
      sourceRow: rowNumber,
    });
  });
  close();
  return { journals: resolved(totalled(journals), issues, false), issues };
}

// ---------------------------------------------------------------- two-row general journal

type TwoRowClass =
  | { kind: 'skipped' }
  | { kind: 'metadata'; batchId: string; poster: string | null }
  | { kind: 'transaction'; amount: TwoRowAmount }
  | { kind: 'unknown'; hasAmount: boolean };

const TWO_ROW_SKIPPED = /^(total for period|period\s*:|entry type)/i;

/**
 * The amount of a row: the first cell among columns 8, 7, 6 and the row's
 * last cell that holds a number. In a dated row an error cell met before it
 * takes the amount's place, so that another column's number never stands in
 * for it; it stops the read once the row is paired into a line.
 */
type TwoRowAmount = { cents: number } | { errorRow: number; cell: ReportCell };

function twoRowAmount(row: readonly ReportCell[], rowNumber: number, dated: boolean): TwoRowAmount | null {
  for (const column of [8, 7, 6, row.length]) {
    const cell = cellAt(row, column);
    if (dated && cell !== undefined && is_error_cell(cell.text)) return { errorRow: rowNumber, cell };
    if (hasNumber(cell)) return { cents: read_selected_amount(cell, rowNumber)! };
  }
  return null;
}

/** The cents of a paired row's amount; throws on an error cell. */
const pairedCents = (amount: TwoRowAmount): number =>
  'cents' in amount ? amount.cents : (read_selected_amount(amount.cell, amount.errorRow) ?? 0);

function classifyTwoRow(row: readonly ReportCell[] | undefined, rowNumber: number): TwoRowClass {
  if (row === undefined || is_empty_row(row) || TWO_ROW_SKIPPED.test(joinedText(row))) return { kind: 'skipped' };
  const firstIsDate = dateAt(row, 1) !== null;
  const amount = twoRowAmount(row, rowNumber, firstIsDate);
  const batchId = textAt(row, 3);
  const zeroPeriod = /^0+\/0+$/.test(textAt(row, 2).replace(/\s+/g, ''));
  if (/^\d{3,6}$/.test(batchId) && amount === null && (zeroPeriod || !firstIsDate)) {
    return { kind: 'metadata', batchId, poster: orNone(textAt(row, 4)) };
  }
  if (firstIsDate && amount !== null) return { kind: 'transaction', amount };
  return { kind: 'unknown', hasAmount: amount !== null };
}

/** The two-row general journal: each amount row beside its Batch ID row; the Batch ID is the journal. */
export function parse_two_row_general_journal(grid: Grid): GrammarReading {
  const issues: ReportIssue[] = [];
  const classes = grid.map((row, index) => classifyTwoRow(row, index + 1));
  const groups = new Map<string, { poster: string | null; lines: BackupLine[] }>();
  const addLine = (transactionIndex: number, signed: TwoRowAmount, batchId: string, poster: string | null) => {
    const row = grid[transactionIndex];
    const amount = pairedCents(signed);
    const group = groups.get(batchId) ?? { poster: null, lines: [] };
    group.poster ??= poster;
    group.lines.push({
      date: dateAt(row, 1),
      accountCode: orNone(textAt(row, 2)),
      accountName: orNone(textAt(row, 3)),
      reference: orNone(textAt(row, 4)),
      description: orNone(textAt(row, 5)),
      debitCents: amount > 0 ? amount : 0,
      creditCents: amount < 0 ? -amount : 0,
      sourceRow: transactionIndex + 1,
    });
    groups.set(batchId, group);
  };
  const nextOf = (index: number) => {
    let next = index + 1;
    while (next < classes.length && classes[next].kind === 'skipped') next += 1;
    return next;
  };
  let index = 0;
  while (index < classes.length) {
    const current = classes[index];
    if (current.kind === 'skipped') {
      index += 1;
      continue;
    }
    const nextIndex = nextOf(index);
    const next = classes[nextIndex];
    if (current.kind === 'transaction' && next?.kind === 'metadata') {
      addLine(index, current.amount, next.batchId, next.poster);
      index = nextIndex + 1;
      continue;
    }
    if (current.kind === 'metadata' && next?.kind === 'transaction') {
      addLine(nextIndex, next.amount, current.batchId, current.poster);
      index = nextIndex + 1;
      continue;
    }
    const row = index + 1;
    if (current.kind === 'transaction') issues.push({ row, message: 'Amount row had no matching Batch ID / user row next to it.' });
    else if (current.kind === 'metadata') issues.push({ row, message: 'Batch ID row had no matching posting row next to it.' });
    else if (current.hasAmount) {
      issues.push({ row, message: 'Row looks like a posting but could not be paired as a Format 2 two-row journal.' });
    }
    index += 1;
  }
  const journals: BackupJournal[] = [...groups].map(([batchId, group]) => ({
    journalId: batchId,
    date: group.lines.find((l) => l.date !== null)?.date ?? null,
    postedOn: null,
    postedBy: group.poster,
    source: 'General Journal',
    description: group.lines.find((l) => l.description !== null)?.description ?? null,
    lines: group.lines,
  }));
  return { journals: totalled(journals), issues };
}

// ---------------------------------------------------------------- Journal Report of ID blocks

interface IdBlockLayout {
  account: number;
  debit: number;
  credit: number;
  date: number | null;
  code: number | null;
  postedOn: number | null;
  postedBy: number | null;
}

const COMPACT: IdBlockLayout = { account: 1, debit: 2, credit: 3, date: null, code: null, postedOn: null, postedBy: null };
const WIDE: IdBlockLayout = { date: 1, code: 3, account: 4, debit: 5, credit: 6, postedOn: 7, postedBy: 8 };
const BLOCK_HEADER = /^ID\s+(\d+)\b/i;

interface BlockHeader {
  id: string;
  poster: string | null;
  postedOn: string | null;
  description: string | null;
}

function blockHeader(row: readonly ReportCell[]): BlockHeader | null {
  const joined = joinedText(row);
  const match = BLOCK_HEADER.exec(row[0]?.text ?? '') ?? BLOCK_HEADER.exec(joined);
  if (!match) return null;
  const posted = /posted by\s+(.+?)\s+on\s+(.+?)(?:\)|$)/i.exec(joined);
  const description = joined
    .replace(/^ID\s+\d+\s*/i, '')
    .split('(')[0]
    .trim();
  return {
    id: match[1],
    poster: posted ? orNone(posted[1].trim()) : null,
    postedOn: posted ? normaliseCellDate(posted[2].replace(/\)+$/, '').trim()) : null,
    description: orNone(description),
  };
}

const collapsed = (row: readonly ReportCell[]) => row.map((cell) => cell.text.toLowerCase().replace(/\s+/g, ' ').trim());

function headedLayout(texts: readonly string[]): IdBlockLayout | null {
  const find = (test: (t: string) => boolean, from = 1) => {
    const index = texts.findIndex((t, i) => i + 1 >= from && test(t));
    return index < 0 ? null : index + 1;
  };
  const date = find((t) => t === 'date');
  const debit = find((t) => t.startsWith('debit'), 4);
  const credit = find((t) => t.startsWith('credit'));
  if (date === null || debit === null || credit === null) return null;
  return {
    date,
    debit,
    credit,
    account: find((t) => t === 'account') ?? 4,
    code: find((t) => t === 'account code' || t === 'code'),
    postedOn: find((t) => t === 'posted date' || t === 'posted on'),
    postedBy: find((t) => t.startsWith('posted by')),
  };
}

function idBlockLayout(grid: Grid): IdBlockLayout {
  for (const row of grid) {
    const texts = collapsed(row);
    const column = (test: (t: string) => boolean) => texts.findIndex(test) + 1;
    if (column((t) => t === 'account') === 1 && column((t) => t.startsWith('debit')) === 2 && column((t) => t.startsWith('credit')) === 3) {
      return COMPACT;
    }
    const headed = headedLayout(texts);
    if (headed) return headed;
  }
  const headerIndex = grid.findIndex((row) => blockHeader(row) !== null);
  if (headerIndex >= 0) {
    for (const row of grid.slice(headerIndex + 1, headerIndex + 8)) {
      if (is_empty_row(row) || blockHeader(row) !== null) continue;
      const wide = dateAt(row, 1) !== null && (hasNumber(cellAt(row, 5)) || hasNumber(cellAt(row, 6)));
      return wide ? WIDE : COMPACT;
    }
  }
  return COMPACT;
}

function isIdBlockSkipped(row: readonly ReportCell[], layout: IdBlockLayout): boolean {
  const texts = collapsed(row);
  const at = (column: number | null) => (column === null ? '' : (texts[column - 1] ?? ''));
  if (at(layout.account) === 'account' && at(layout.debit).startsWith('debit') && at(layout.credit).startsWith('credit')) return true;
  if ((texts[0] === 'date' || texts[0] === 'account') && texts.some((t) => t.startsWith('debit')) && texts.some((t) => t.startsWith('credit'))) {
    return true;
  }
  const nonZero = row.some((cell) => cell.number !== null && cell.number !== 0);
  const joined = joinedText(row).toLowerCase();
  if (!nonZero && (joined.startsWith('journal report') || joined.startsWith('from ') || joined.startsWith('for the period'))) return true;
  if (/^total\b/i.test(row[0]?.text ?? '')) return true;
  return textAt(row, layout.account) === '' && textAt(row, layout.code) === '' && (hasNumber(cellAt(row, layout.debit)) || hasNumber(cellAt(row, layout.credit)));
}

interface OpenBlock extends BlockHeader {
  row: number;
  date: string | null;
  lines: BackupLine[];
}

/** The Journal Report of ID blocks: each block headed "ID <number>", its poster in the heading text. */
export function parse_id_block_report(grid: Grid): GrammarReading {
  const layout = idBlockLayout(grid);
  const issues: ReportIssue[] = [];
  const journals: BackupJournal[] = [];
  let open: OpenBlock | null = null;
  const close = () => {
    if (!open) return;
    if (open.lines.length === 0) {
      issues.push({ row: open.row, message: `Journal ID ${open.id} had no posting lines.` });
    } else {
      journals.push({
        journalId: open.id,
        date: open.date,
        postedOn: open.postedOn,
        postedBy: open.poster,
        source: 'Manual Journal',
        description: open.description,
        lines: open.lines,
      });
    }
    open = null;
  };
  grid.forEach((row, index) => {
    const rowNumber = index + 1;
    const header = blockHeader(row);
    if (header) {
      close();
      const date = layout.date === null ? (dateAt(row, 3) ?? dateAt(row, 2)) : null;
      open = { ...header, row: rowNumber, date, lines: [] };
      return;
    }
    if (open === null) return;
    if (is_empty_row(row)) {
      close();
      return;
    }
    if (isIdBlockSkipped(row, layout)) return;
    const debit = read_selected_amount(cellAt(row, layout.debit), rowNumber);
    const credit = read_selected_amount(cellAt(row, layout.credit), rowNumber);
    const debitCents = Math.abs(debit ?? 0);
    const creditCents = Math.abs(credit ?? 0);
    if (debitCents === 0 && creditCents === 0) return;
    const account = textAt(row, layout.account);
    const code = textAt(row, layout.code);
    const dateCell = cellAt(row, layout.date);
    const date = dateCell?.date ?? (dateCell ? normaliseCellDate(dateCell.text) : null) ?? open.date;
    open.date ??= date;
    const postedBy = textAt(row, layout.postedBy);
    if (open.poster === null && postedBy !== '') open.poster = postedBy;
    open.postedOn ??= dateAt(row, layout.postedOn);
    open.lines.push({
      date,
      accountCode: orNone(code) ?? bracketedCode(account),
      accountName: orNone(account) ?? orNone(code),
      description: open.description,
      reference: null,
      debitCents,
      creditCents,
      sourceRow: rowNumber,
    });
  });
  close();
  return { journals: resolved(totalled(journals), issues, true), issues };
}
