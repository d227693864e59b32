// The edits of the detailed closing-basis review, each on a working copy of
// the closing paper: a paper edit (AFS inputs, manual profit, note, a new
// review for a source, undoing the bridge confirmation), a side edit (any
// change to one source's basis review), and the fields of the bridge
// confirmation itself. Every edit withdraws the bridge confirmation; a side
// edit also unconfirms that side unless it is the confirmation. Pure.

import { isIsoDate } from '@ledvik/ui-shared/opening-balance';
import { defaultBasisReview, proposedAccountClasses, suggestReviewRows } from '../bridge/bridge';
import { canonicalText } from '../paper/saveActions';
import type { SourceSnapshot } from '../paper/sourceRecords';
import type { BasisReview, ClosingPaper, ManualProfit, ProfitOwnership, ReportOnly } from '../sections/records';
import type { ClosingState } from '../closing/closingBasis';

export type ReviewSide = 'prior' | 'client';
export type RowColumn = 'retained' | 'profit' | 'equity';

export const REVIEW_KEY: Record<ReviewSide, 'priorReview' | 'clientReview'> = { prior: 'priorReview', client: 'clientReview' };

export const PAPER_CHANGED = 'Review changed. Confirm the checks again after saving.';
export const SIDE_CHANGED = 'Source review changed. Confirm this source and the checks again.';

const unconfirmed = (closing: ClosingPaper): ClosingPaper => ({ ...closing, confirmationKey: null, confirmedBy: '', confirmedOn: '' });

/** A change to the paper outside the two reviews. */
export function paperEdit(working: ClosingPaper, change: Partial<ClosingPaper>): ClosingPaper {
  return unconfirmed({ ...working, ...change });
}

/** A change to one side's review, with its classes carried over from the review as proposed. */
export function sideEdit(working: ClosingPaper, side: ReviewSide, source: SourceSnapshot, change: Partial<BasisReview>): ClosingPaper {
  const current = working[REVIEW_KEY[side]];
  // The classes of the review the classification proposes for the current one.
  const proposed = proposedAccountClasses(source, current);
  const review: BasisReview = { ...current, ...change };
  // `proposed` is a fresh record: the change is laid over it in place.
  if (proposed !== undefined || change.accountClasses !== undefined) review.accountClasses = Object.assign(proposed ?? {}, change.accountClasses);
  review.confirmed = change.confirmed === true;
  return unconfirmed({ ...working, [REVIEW_KEY[side]]: review });
}

const CLASS_OF: Record<RowColumn, string> = { retained: 'retainedIncome', profit: 'incomeStatement', equity: 'otherEquity' };
const LIST_OF: Record<RowColumn, 'retainedRowIds' | 'profitRowIds' | 'equityRowIds'> = {
  retained: 'retainedRowIds',
  profit: 'profitRowIds',
  equity: 'equityRowIds',
};

/** One of a row's three boxes ticked or unticked: the row leaves the other lists and takes the column's class. */
export function toggleRow(working: ClosingPaper, side: ReviewSide, source: SourceSnapshot, rowId: string, column: RowColumn, ticked: boolean): ClosingPaper {
  const review = working[REVIEW_KEY[side]];
  const without = (ids: string[]) => ids.filter((id) => id !== rowId);
  const lists = {
    retainedRowIds: without(review.retainedRowIds),
    profitRowIds: without(review.profitRowIds),
    equityRowIds: without(review.equityRowIds),
  };
  if (ticked) lists[LIST_OF[column]] = [...lists[LIST_OF[column]], rowId];
  const equityEvidence = { ...review.equityEvidence };
  if (!(ticked && column === 'equity')) delete equityEvidence[rowId];
  const change: Partial<BasisReview> = { ...lists, equityEvidence, accountClasses: { [rowId]: ticked ? CLASS_OF[column] : 'balanceSheet' } };
  if (review.profitPortions !== undefined && !(ticked && column === 'profit')) {
    const portions = { ...review.profitPortions };
    delete portions[rowId];
    change.profitPortions = portions;
  }
  return sideEdit(working, side, source, change);
}

/** The suggested retained and income-statement rows as the side's selection. */
export function selectSuggestedRows(working: ClosingPaper, side: ReviewSide, source: SourceSnapshot): ClosingPaper {
  const suggestion = suggestReviewRows(source, working[REVIEW_KEY[side]]);
  const retained = new Set(suggestion.retained);
  const accountClasses: Record<string, string> = {};
  for (const row of source.rows) {
    if (row.disposition !== 'accepted') continue;
    accountClasses[row.id] = retained.has(row.id) ? 'retainedIncome' : (suggestion.classes.get(row.id) ?? 'unknown');
  }
  return sideEdit(working, side, source, {
    retainedRowIds: suggestion.retained,
    profitRowIds: suggestion.profit.filter((id) => !retained.has(id)),
    equityRowIds: [],
    equityEvidence: {},
    profitPortions: {},
    profitOwnership: [],
    accountClasses,
  });
}

/** A fresh review for the side's source in place of a review made on another one. */
export function startNewReview(working: ClosingPaper, side: ReviewSide, source: SourceSnapshot): ClosingPaper {
  return paperEdit(working, { [REVIEW_KEY[side]]: defaultBasisReview(source) });
}

/** One field of a profit row's remaining portion; the amount is kept exactly as typed. */
export function editPortion(
  working: ClosingPaper,
  side: ReviewSide,
  source: SourceSnapshot,
  row: { id: string; amount?: string | null },
  field: 'amount' | 'evidence',
  value: string,
): ClosingPaper {
  const review = working[REVIEW_KEY[side]];
  const existing = review.profitPortions?.[row.id] ?? { amount: row.amount ?? '', evidence: '' };
  return sideEdit(working, side, source, { profitPortions: { ...review.profitPortions, [row.id]: { ...existing, [field]: value } } });
}

/** One field of the report-only record, written whole; its period is always the review's. */
export function editReportOnly(working: ClosingPaper, side: ReviewSide, source: SourceSnapshot, change: Partial<Omit<ReportOnly, 'period'>>): ClosingPaper {
  const review = working[REVIEW_KEY[side]];
  const now = review.reportOnly;
  const reportOnly: ReportOnly = {
    amount: now?.amount ?? '',
    period: review.period,
    reference: now?.reference ?? '',
    rationale: now?.rationale ?? '',
    assuranceStatus: now?.assuranceStatus ?? '',
    approved: now?.approved ?? false,
    ...change,
  };
  return sideEdit(working, side, source, { reportOnly: { ...reportOnly, period: review.period } });
}

/** The ownership list after adding, changing or removing one entry. */
export function editOwnership(
  working: ClosingPaper,
  side: ReviewSide,
  source: SourceSnapshot,
  change: { add: true } | { index: number; remove: true } | { index: number; entry: Partial<ProfitOwnership> },
): ClosingPaper {
  const list = [...(working[REVIEW_KEY[side]].profitOwnership ?? [])];
  if ('add' in change) list.push({ summaryRowId: '', detailRowIds: [], evidence: '' });
  else if ('remove' in change) list.splice(change.index, 1);
  else list[change.index] = { ...list[change.index], ...change.entry };
  return sideEdit(working, side, source, { profitOwnership: list });
}

/** The detail box of a row in one ownership entry. */
export function toggleOwnershipDetail(working: ClosingPaper, side: ReviewSide, source: SourceSnapshot, index: number, rowId: string, ticked: boolean): ClosingPaper {
  const entry = (working[REVIEW_KEY[side]].profitOwnership ?? [])[index];
  const others = entry.detailRowIds.filter((id) => id !== rowId);
  return editOwnership(working, side, source, { index, entry: { detailRowIds: ticked ? [...others, rowId] : others } });
}

/** One field of the manual profit, written whole; once written it stays. */
export function editManualProfit(working: ClosingPaper, change: Partial<ManualProfit>): ClosingPaper {
  const now = working.manualProfit;
  const manualProfit: ManualProfit = { amount: now?.amount ?? '', reference: now?.reference ?? '', period: now?.period ?? working.afs.period, ...change };
  return paperEdit(working, { manualProfit });
}

/** "Confirmed by" or "Confirmation date": only the key is withdrawn. */
export function editConfirmation(working: ClosingPaper, change: Partial<Pick<ClosingPaper, 'confirmedBy' | 'confirmedOn'>>): ClosingPaper {
  return { ...working, ...change, confirmationKey: null };
}

const blank = (text: string) => text.trim() === '';

/** The refusal of a confirmation date that is not a calendar date; null when it is one or is still empty. */
export function confirmationDateProblem(working: ClosingPaper): string | null {
  return blank(working.confirmedOn) || isIsoDate(working.confirmedOn) ? null : 'Confirmation date: enter the date as dd/mm/yyyy.';
}

/** Whether "Confirm bridge checks" may be used on this working copy and its closing state. */
export function checksConfirmable(working: ClosingPaper, state: ClosingState): boolean {
  const comparison = state.comparison;
  return (
    state.mappingCurrent &&
    state.priorBridge.status !== 'unresolved' &&
    state.clientBridge.status !== 'unresolved' &&
    comparison !== null &&
    comparison.afsAmount !== null &&
    comparison.versionReady &&
    state.manualReady &&
    !blank(working.confirmedBy) &&
    isIsoDate(working.confirmedOn)
  );
}

// A review's optional maps are left out of the stored paper when empty: an empty one is no change.
const EMPTY_LEFT_OUT = ['profitPortions', 'profitOwnership', 'accountClasses'] as const;
function asStored(review: BasisReview): BasisReview {
  const out: BasisReview = { ...review };
  for (const key of EMPTY_LEFT_OUT) {
    const value = out[key];
    if (value !== undefined && Object.keys(value).length === 0) delete out[key];
  }
  return out;
}
const storedText = (closing: ClosingPaper) =>
  canonicalText({ ...closing, priorReview: asStored(closing.priorReview), clientReview: asStored(closing.clientReview) });

/** Whether the working copy differs from the paper it started from, whatever the order of their members. */
export const closingDirty = (working: ClosingPaper, start: ClosingPaper): boolean => storedText(working) !== storedText(start);

// ---- Row search and pages ----------------------------------------------------------

export const ROWS_PER_PAGE = 50;

/** The accepted rows whose code and description contain the search text, both lower-cased. */
export function searchRows<R extends { disposition: string; accountCode?: string | null; description: string }>(rows: readonly R[], search: string): R[] {
  const wanted = search.toLowerCase();
  return rows.filter((row) => row.disposition === 'accepted' && `${row.accountCode ?? ''} ${row.description}`.toLowerCase().includes(wanted));
}

/** One page of the rows, its bounds for the paging line and whether it is the first or the last; a page past the end shows the last. */
export function rowPage<R>(rows: readonly R[], page: number): { rows: R[]; page: number; first: number; last: number; pages: number } {
  const pages = Math.max(1, Math.ceil(rows.length / ROWS_PER_PAGE));
  const at = Math.min(Math.max(0, page), pages - 1);
  const start = at * ROWS_PER_PAGE;
  const shown = rows.slice(start, start + ROWS_PER_PAGE);
  return { rows: shown, page: at, first: start + 1, last: start + shown.length, pages };
}
