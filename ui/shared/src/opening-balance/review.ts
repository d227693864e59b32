// The user's review of a candidate's rows: decisions and undo kept as
// corrections (a row's history only grows), the candidate a draft stands for,
// and the checks shown beside the rows. Every function here is pure.

import { readAmount, readExactAmount, sumExactAmounts, parseExactAmount } from './amounts';
import { classifyGroups } from './caseware';
import {
  blocksDraft,
  sourceOfDraft,
  summaryIssues,
  type Candidate,
  type CandidateRow,
  type Disposition,
  type ReviewDraft,
  type RowState,
} from './candidate';
import type { ImportSelection } from './selection';
import type { SourceCell } from './workbook';

export const UNDO_REASON = 'Undo previous review decision';
export const RECHECK_REASON = 'Automatic subtotal recheck after account review';

/** What the user decided for one row. */
export interface RowDecision {
  disposition: 'accepted' | 'excluded';
  accountCode?: string;
  description?: string;
  amount?: string;
  reason?: string;
}

export type ReviewResult = { draft: ReviewDraft; error?: undefined } | { draft?: undefined; error: string };

const stateOf = (row: CandidateRow): RowState => {
  const state: RowState = { accountCode: row.accountCode, description: row.description, amount: row.amount, issues: [...row.issues], disposition: row.disposition };
  if (row.confidence !== undefined) state.confidence = row.confidence;
  return state;
};

const withState = (row: CandidateRow, state: RowState): CandidateRow => {
  const next: CandidateRow = { ...row, accountCode: state.accountCode, description: state.description, amount: state.amount, issues: [...state.issues], disposition: state.disposition };
  if (state.confidence !== undefined) next.confidence = state.confidence;
  else delete next.confidence;
  return next;
};

const lastRevision = (row: CandidateRow) => row.corrections?.at(-1)?.revision ?? 0;
const largestRevision = (rows: readonly CandidateRow[]) => rows.reduce((most, r) => Math.max(most, lastRevision(r)), 0);

const sameState = (a: RowState, b: RowState) => JSON.stringify(a) === JSON.stringify(b);

/**
 * Report groups are checked again after every decision and undo: a group
 * line of a CaseWare report settles (or waits again) as its accounts do. A
 * row that already has corrections records the change as one more, above
 * every row's last entry; a row without corrections just changes.
 */
function recheckReportGroups(draft: ReviewDraft, rows: CandidateRow[]): CandidateRow[] {
  if (!draft.casewarePrecisionContext) return rows;
  const rechecked = classifyGroups(rows, draft.selection, false, draft.casewarePrecisionContext.reportingColumns ?? []);
  const revision = largestRevision(rows) + 1;
  return rechecked.map((row, i) => {
    const before = stateOf(rows[i]);
    const after = stateOf(row);
    if (row === rows[i] || sameState(before, after) || (rows[i].corrections ?? []).length === 0) return row;
    return { ...row, corrections: [...(rows[i].corrections ?? []), { revision, reason: RECHECK_REASON, before, after }] };
  });
}

/** Applies a decision to a row of the draft: the new draft, or the refusal's code. */
export function decideRow(draft: ReviewDraft, rowId: string, decision: RowDecision): ReviewResult {
  const index = draft.rows.findIndex((r) => r.id === rowId);
  if (index < 0) return { error: 'SOURCE_ROW_MISSING' };
  const reason = (decision.reason ?? '').trim();
  const revision = draft.reviewRevision + 1;
  if (reason === '' || !Number.isInteger(revision) || revision < 1) return { error: 'REVIEW_REASON_REQUIRED' };
  const row = draft.rows[index];
  const before = stateOf(row);
  const after: RowState = {
    accountCode: decision.accountCode !== undefined ? decision.accountCode.trim() : row.accountCode,
    description: decision.description !== undefined ? decision.description.trim() : row.description,
    amount: decision.disposition === 'excluded' ? row.amount : (decision.amount ?? row.amount),
    issues: [],
    disposition: decision.disposition as Disposition,
    confidence: 'manual',
  };
  if (decision.disposition === 'accepted') {
    if (!after.accountCode || after.description === '') return { error: 'ACCOUNT_FIELDS_REQUIRED' };
    const read = draft.precisionVersion === 1 ? readExactAmount(after.amount ?? undefined) : readAmount(after.amount ?? undefined).amount;
    if (read === undefined) return { error: 'AMOUNT_INVALID' };
    after.amount = read;
  } else after.issues = ['MANUALLY_EXCLUDED'];
  const decided = withState(row, after);
  decided.corrections = [...(row.corrections ?? []), { revision, reason, before, after }];
  const rows = recheckReportGroups(draft, draft.rows.map((r, i) => (i === index ? decided : r)));
  return { draft: { ...draft, rows, reviewRevision: Math.max(revision, largestRevision(rows)) } };
}

/** Reverts a row's last decision by appending the correction that undoes it. */
export function undoRowDecision(draft: ReviewDraft, rowId: string): ReviewResult {
  const index = draft.rows.findIndex((r) => r.id === rowId);
  if (index < 0) return { error: 'SOURCE_ROW_MISSING' };
  const row = draft.rows[index];
  const last = row.corrections?.at(-1);
  if (!last) return { draft };
  const current = stateOf(row);
  const restored = withState(row, last.before);
  restored.corrections = [...(row.corrections ?? []), { revision: last.revision + 1, reason: UNDO_REASON, before: current, after: { ...last.before, issues: [...last.before.issues] } }];
  const rows = recheckReportGroups(draft, draft.rows.map((r, i) => (i === index ? restored : r)));
  return { draft: { ...draft, rows, reviewRevision: Math.max(draft.reviewRevision + 1, largestRevision(rows)) } };
}

/** The candidate a draft stands for: its summary issues and, once nothing is left to decide, its source. */
export function candidateFromDraft(draft: ReviewDraft, sourceRevision: number): Candidate {
  const issues = summaryIssues(draft.rows, draft.selection, draft.headerCells, draft.scope);
  const source = blocksDraft(issues) ? null : sourceOfDraft(draft, issues, sourceRevision);
  return { issues, rows: draft.rows, draft, source };
}

// ---- Row counts and the row list ----------------------------------------------------------

const WAITING = 'CASEWARE_GROUP_DETAIL_NEEDS_REVIEW';
export const isWaiting = (row: CandidateRow) => row.disposition === 'unresolved' && row.issues.includes(WAITING);

export interface RowSummary {
  rows: number;
  accepted: number;
  excluded: number;
  retainedZero: number;
  unresolved: number;
  waiting: number;
  decisions: number;
  duplicateCodes: number;
  acceptedTotal: string;
}

export function summariseRows(rows: readonly CandidateRow[]): RowSummary {
  const count = (d: Disposition) => rows.filter((r) => r.disposition === d).length;
  const accepted = rows.filter((r) => r.disposition === 'accepted');
  const codes = new Map<string, number>();
  for (const r of accepted) codes.set(r.accountCode ?? '', (codes.get(r.accountCode ?? '') ?? 0) + 1);
  const unresolved = count('unresolved');
  const waiting = rows.filter(isWaiting).length;
  return {
    rows: rows.length,
    accepted: accepted.length,
    excluded: count('excluded'),
    retainedZero: count('retainedZero'),
    unresolved,
    waiting,
    decisions: unresolved - waiting,
    duplicateCodes: [...codes.values()].filter((n) => n > 1).length,
    acceptedTotal: sumExactAmounts(accepted.map((r) => r.amount as string)),
  };
}

export const ROWS_PER_PAGE = 50;

/** Unresolved rows first, then rows waiting for a recheck, then the rest, each by row number. */
export function orderedRows(rows: readonly CandidateRow[]): CandidateRow[] {
  const rank = (r: CandidateRow) => (isWaiting(r) ? 1 : r.disposition === 'unresolved' ? 0 : 2);
  return [...rows].sort((a, b) => rank(a) - rank(b) || a.sourceRowNumber - b.sourceRowNumber);
}

/** One page of the ordered row list (pages count from 0). */
export function rowPage(rows: readonly CandidateRow[], page: number): CandidateRow[] {
  return orderedRows(rows).slice(page * ROWS_PER_PAGE, (page + 1) * ROWS_PER_PAGE);
}

export const pageCount = (rows: readonly CandidateRow[]) => Math.max(1, Math.ceil(rows.length / ROWS_PER_PAGE));

// ---- Status labels --------------------------------------------------------------------------

/** The label a row shows in the list; `belowReportTotal` marks an accepted row after the report total. */
export function rowStatusLabel(row: CandidateRow, belowReportTotal = false): string {
  const has = (issue: string) => row.issues.includes(issue);
  if (row.disposition === 'retainedZero') return 'Unclassified zero — membership unconfirmed';
  if (row.disposition === 'accepted') return belowReportTotal ? 'Account below the report total' : 'Account ready';
  if (has('CORROBORATED_EMPTY_PARENT')) return 'Blank parent heading with observed child accounts';
  if (has('CORROBORATED_REPEATED_PROFIT_SUMMARY')) return 'Repeated profit/loss summary corroborated by preceding detail';
  if (has('CASEWARE_GROUP_EMPTY')) return 'Report group with a nil balance and no accounts';
  if (has('CASEWARE_GROUP_WITHOUT_DETAIL') && row.disposition === 'excluded') return 'Report line repeating a balance — its section adds up without it';
  if (has('CASEWARE_GROUP_WITHOUT_DETAIL')) return 'Report line with a balance but no accounts beneath it — its section does not prove the amount is repeated';
  if (has('CASEWARE_GROUP_FOLLOWING_SECTION_RECONCILED')) return 'Report line repeating the following reconciled section total';
  if (has('CASEWARE_GROUP_PRECEDING_SECTION_RECONCILED')) return 'Report line repeating the preceding reconciled section total';
  if (has('CASEWARE_GROUP_CONTROL') && has('CASEWARE_GROUP_CHILDREN_RECONCILED') && has('CASEWARE_GROUP_LEAF_RECONCILED')) {
    return 'Report subtotal — immediate child groups and underlying account detail reconcile.';
  }
  if (has('CASEWARE_GROUP_CONTROL')) return 'Report subtotal — underlying account detail reconciles.';
  if (has('CASEWARE_PROFIT_CONTROL')) return 'Profit summary control';
  if (has('CASEWARE_REPORT_METADATA') || has('REPORT_FOOTER_NOTE')) return 'Report note';
  if (has('CORROBORATED_REPORT_TOTAL') && has('TOTAL_OF_SECTION_ABOVE')) return 'Report subtotal — equals the accounts in its section';
  if (has('CORROBORATED_REPORT_TOTAL')) return 'Report total — equals the accounts above it';
  if (has('CASEWARE_GROUP_CONTROL_MISMATCH')) return 'Report subtotal that does not equal the accounts beneath it — review required';
  if (has(WAITING)) return 'Report subtotal — rechecked automatically after the related account decision';
  if (has('CASEWARE_GROUP_PERIOD_UNCONFIRMED')) return 'Report group — confirm the balance column first';
  if (has('CASEWARE_GROUP_AMOUNT_UNREADABLE')) return 'Report group whose amount could not be read';
  if (has('AFTER_REPORT_TOTAL')) return 'Row below the report total — probably a note';
  if (has('CASEWARE_REPEATED_HEADER')) return 'Repeated column headings';
  if (row.disposition === 'excluded') return 'Kept as source evidence';
  if (has('COMBINED_SPLIT_UNRESOLVED') || has('COMBINED_SPLIT_AMBIGUOUS')) return 'Check account code and description';
  return 'Needs review';
}

// ---- Checks beside the rows -----------------------------------------------------------------

export type BalanceStatus = 'periodNeedsReview' | 'rowsNeedReview' | 'balanced' | 'notBalanced';

export interface TrialBalanceControls {
  ledgerSum: string;
  status: BalanceStatus;
  text: string;
}

const PERIOD_WORDS = /PERIOD|DATE|COLUMN|SHEET|ROLE|REPORT/;

/** "R" and the amount with comma thousands and two decimals at least. */
function randAmount(text: string): string {
  const negative = text.startsWith('-');
  const [whole, fraction = ''] = text.replace('-', '').split('.');
  return `${negative ? '-' : ''}${whole.replace(/\B(?=(\d{3})+(?!\d))/g, ',')}.${fraction.padEnd(2, '0')}`;
}

/** The balance control of the accepted rows. */
export function trialBalanceControls(rows: readonly CandidateRow[], selection: Pick<ImportSelection, 'confirmed'>, candidateIssues: readonly string[]): TrialBalanceControls {
  const summary = summariseRows(rows);
  const ledgerSum = summary.acceptedTotal;
  if (!selection.confirmed || candidateIssues.some((i) => PERIOD_WORDS.test(i))) {
    return { ledgerSum, status: 'periodNeedsReview', text: 'Balance status withheld until the selected source period is confirmed.' };
  }
  if (summary.unresolved > 0 || summary.accepted === 0) {
    const decisions = `${summary.decisions} ${summary.decisions === 1 ? 'decision' : 'decisions'}`;
    const rechecks = `${summary.waiting} automatic ${summary.waiting === 1 ? 'recheck' : 'rechecks'}`;
    return { ledgerSum, status: 'rowsNeedReview', text: `Balance check pending: ${decisions} and ${rechecks}.` };
  }
  if (parseExactAmount(ledgerSum) === 0n) return { ledgerSum, status: 'balanced', text: 'Balances to zero.' };
  return { ledgerSum, status: 'notBalanced', text: `Not balanced: R ${randAmount(ledgerSum)}` };
}

export type SupportingStatus = 'agrees' | 'different' | 'incomplete' | 'unavailable';

export interface SupportingColumnCheck {
  status: SupportingStatus;
  /** Rows whose columns do not add up (different) or could not be read (incomplete). */
  rows: number[];
}

const heading = (text: string) => text.trim().toLowerCase();
const SUPPORTING = {
  prelim: ['prelim', 'preliminary'],
  adj: ['adj', 'adjustment', 'adjustments', "adj's"],
  reclass: ['reclass', 'reclassification', 'reclassifications'],
  rep: ['rep', 'reported'],
} as const;

/** Preliminary + adjustments + reclassifications = reported, for every accepted row of a CaseWare report; it only informs. */
export function supportingColumnCheck(rows: readonly CandidateRow[], headerCells: readonly SourceCell[], selection: ImportSelection): SupportingColumnCheck {
  if (selection.provider !== 'caseware' || selection.reportDate === null) return { status: 'unavailable', rows: [] };
  const columns: number[] = [];
  for (const names of Object.values(SUPPORTING)) {
    const found = headerCells.filter((c) => (names as readonly string[]).includes(heading(c.formatted)));
    if (found.length !== 1) return { status: 'unavailable', rows: [] };
    columns.push(found[0].columnNumber);
  }
  if (new Set(columns).size !== 4) return { status: 'unavailable', rows: [] };
  const options = { blankAsZero: selection.blankAsZero, dashAsZero: selection.dashAsZero };
  const different: number[] = [];
  const unreadable: number[] = [];
  let checked = 0;
  for (const row of rows) {
    if (row.disposition !== 'accepted') continue;
    const values = columns.map((column) => {
      const cell = row.cells.find((c) => c.columnNumber === column);
      if (cell?.cellType === 'e' || (cell?.formula && (!cell.hasCachedValue || cell.formula.includes('[')))) return undefined;
      return readAmount(cell?.raw ?? (cell && cell.formatted !== '' ? cell.formatted : undefined), options).amount;
    });
    if (values.some((v) => v === undefined)) {
      unreadable.push(row.sourceRowNumber);
      continue;
    }
    checked += 1;
    const [prelim, adj, reclass, rep] = values.map((v) => parseExactAmount(v as string));
    if (prelim + adj + reclass !== rep) different.push(row.sourceRowNumber);
  }
  if (different.length > 0) return { status: 'different', rows: different };
  if (unreadable.length > 0 || checked === 0) return { status: 'incomplete', rows: unreadable };
  return { status: 'agrees', rows: [] };
}

// ---- Profit and P&L detail ------------------------------------------------------------------

export interface ProfitControls {
  /** The reported profit or loss of the report's profit line, kept out of the ledger sum; null when there is none or it is ambiguous. */
  reportedProfit: string | null;
  /** The exact sum of the accounts under the report's income and expense groups, or null. */
  detail: string | null;
  text: string;
}

const firstToken = (text: string) => text.trim().split(/\s+/)[0] ?? '';
const isTopControl = (row: CandidateRow) => row.issues.includes('CASEWARE_GROUP_CONTROL') && /^\d+$/.test(firstToken(row.description));
const INCOME = /(?:^|[^a-z])(?:income|revenue|gain|gains)(?![a-z])/;
const EXPENSE = /(?:^|[^a-z])(?:expense|expenses|cost|costs)(?![a-z])/;

function rowsText(numbers: readonly number[]): string {
  return numbers.length === 1 ? `the account at row ${numbers[0]}` : `the ${numbers.length} accounts at rows ${numbers.join(', ')}`;
}

/** The reported profit of a CaseWare report against its income and expense detail. */
export function profitControls(rows: readonly CandidateRow[], selection: Pick<ImportSelection, 'confirmed'>, candidateIssues: readonly string[]): ProfitControls {
  const profits = rows.filter((r) => r.issues.includes('CASEWARE_PROFIT_CONTROL'));
  const ambiguous = rows.some((r) => r.issues.includes('CASEWARE_PROFIT_CONTROL_AMBIGUOUS'));
  const reportedProfit = !ambiguous && profits.length === 1 ? profits[0].amount : null;

  const reconciled = rows.filter((r) => isTopControl(r) && r.issues.includes('CASEWARE_GROUP_CHILDREN_RECONCILED') && r.issues.includes('CASEWARE_GROUP_LEAF_RECONCILED'));
  const income = reconciled.filter((r) => INCOME.test(r.description.toLowerCase()));
  const expense = reconciled.filter((r) => EXPENSE.test(r.description.toLowerCase()));
  let detail: string | null = null;
  if (income.length === 1 && expense.length === 1 && income[0] !== expense[0]) {
    const under = (control: CandidateRow) => {
      const start = rows.indexOf(control);
      const next = rows.findIndex((r, i) => i > start && isTopControl(r));
      const section = rows.slice(start + 1, next < 0 ? rows.length : next).filter((r) => !r.issues.includes('CASEWARE_PROFIT_CONTROL'));
      if (section.some((r) => r.disposition === 'unresolved')) return null;
      return section.filter((r) => r.disposition === 'accepted').map((r) => r.amount as string);
    };
    const [a, b] = [under(income[0]), under(expense[0])];
    if (a && b) detail = sumExactAmounts([...a, ...b]);
  }

  const periodOpen = !selection.confirmed || candidateIssues.some((i) => PERIOD_WORDS.test(i));
  if (periodOpen) return { reportedProfit, detail, text: 'Profit reconciliation withheld until the selected source period is confirmed.' };
  if (reportedProfit === null || detail === null) return { reportedProfit, detail, text: 'P&L to reported profit / loss reconciliation unavailable.' };
  const profit = parseExactAmount(reportedProfit);
  const found = parseExactAmount(detail);
  if (found === profit) return { reportedProfit, detail, text: 'P&L detail reconciles to reported profit (same sign).' };
  if (found + profit === 0n) return { reportedProfit, detail, text: 'P&L detail reconciles to reported profit (opposite presentation sign).' };
  const firstControl = rows.findIndex(isTopControl);
  const profitAt = rows.findIndex((r) => r.issues.includes('CASEWARE_PROFIT_CONTROL'));
  const limit = Math.min(firstControl < 0 ? rows.length : firstControl, profitAt < 0 ? rows.length : profitAt);
  const unassigned = rows.slice(0, limit).filter((r) => r.disposition === 'accepted');
  if (unassigned.length > 0) {
    const widened = found + parseExactAmount(sumExactAmounts(unassigned.map((r) => r.amount as string)));
    const numbers = rowsText(unassigned.map((r) => r.sourceRowNumber));
    if (widened === profit) return { reportedProfit, detail, text: `P&L detail reconciles to reported profit (same sign) only if ${numbers}, outside the report's sections, are income or expense accounts.` };
    if (widened + profit === 0n) {
      return { reportedProfit, detail, text: `P&L detail reconciles to reported profit (opposite presentation sign) only if ${numbers}, outside the report's sections, are income or expense accounts.` };
    }
  }
  return { reportedProfit, detail, text: 'P&L detail does not reconcile to reported profit / loss.' };
}
