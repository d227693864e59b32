// The rules of the difference tables: which rows are suggested, what a
// search keeps, the empty-state line, a new row, and the temporary rows'
// knock-on changes (the disposal figure shared with the capital gains
// worksheet and the deferred tax schedule's automatic rows), made in the
// same update as the edit that causes them.

import { linkGroupOf, nil, type Classifiable, type DifferenceTable } from '../computation/catalogue';
import { noMatchText } from '../controls/pickerRules';
import { autoPullScheduleRows } from '../deferred/deferredAutoPull';
import { newId, readAmount } from '../document/amounts';
import type { AdjustmentLine, TaxWorkbookDocument, WorksheetInputs } from '../document/document';

export const disposalLabels = ['Profit or loss on sale of assets', 'Accounting Profit/Loss on sale of assets'] as const;
export const disposalItemLabel = disposalLabels[0];

const text = (value: unknown) => (typeof value === 'string' ? value : '');

/** An untouched row of the default document: not custom, described, no amount. */
export function isSuggestedRow(row: AdjustmentLine): boolean {
  return row.isCustom !== true && text(row.description).trim() !== '' && Math.abs(readAmount(row.amount)) <= 0.005;
}

/** Whether a row's description, option label, act reference, treatment or notes hold the search text. */
export function rowMatchesSearch(row: AdjustmentLine, search: string): boolean {
  const needle = search.trim().toLowerCase();
  if (needle === '') return true;
  return [row.description, row.optionLabel, row.actReference, row.treatment, row.notes].some((field) => text(field).toLowerCase().includes(needle));
}

/** The rows a table shows: suggested rows only when asked for or while searching; a search keeps its hits. */
export function visibleRows(rows: readonly AdjustmentLine[], showSuggested: boolean, search: string): AdjustmentLine[] {
  const searching = search.trim() !== '';
  return rows.filter((row) => (showSuggested || searching || !isSuggestedRow(row)) && rowMatchesSearch(row, search));
}

export const suggestedToggleText = (rows: readonly AdjustmentLine[], shown: boolean) =>
  shown ? 'Hide suggested items' : `Show suggested items (${rows.filter(isSuggestedRow).length})`;

/** The line a table shows when it shows no line at all, else none. */
export function emptyTableText(rows: readonly AdjustmentLine[], shownCount: number, search: string): string | null {
  if (shownCount > 0) return null;
  if (search.trim() !== '') return noMatchText(search);
  if (rows.length === 0) return 'No rows yet. Add a difference below.';
  return 'No amounts entered yet. Use Add below, or show suggested items.';
}

/** A new manual row of a table. */
export function newDifferenceRow(table: DifferenceTable): AdjustmentLine {
  return {
    id: newId(),
    description: '',
    amount: 0,
    group: table === 'permanent' ? 'Permanent differences' : 'Other',
    subcategory: '',
    actReference: '',
    treatment: '',
    direction: '',
    reason: '',
    notes: '',
    isCustom: true,
    optionLabel: '',
    calcOutputType: 'single_line',
    generatedCalcLines: [],
    amountSign: 1,
    movementGroupId: '',
    generatedIndex: 0,
    deferredLinkKey: '',
  };
}

export const isDisposalRow = (row: Pick<AdjustmentLine, 'description' | 'optionLabel'>) =>
  disposalLabels.some((label) => text(row.optionLabel) === label || text(row.description) === label);

/** The capital gains worksheet's disposal figure signed as a difference row: minus the profit, or the loss; 0 when nil. */
export function signedDisposalFigure(cgt: WorksheetInputs | undefined): number {
  const profit = readAmount(cgt?.accountingProfitOnDisposal);
  if (Math.abs(profit) > nil) return -profit;
  const loss = readAmount(cgt?.accountingLossOnDisposal);
  return Math.abs(loss) > nil ? loss : 0;
}

/**
 * The capital gains inputs after the temporary rows changed: when exactly one
 * disposal row carries an amount, its size as the profit (a negative row) or
 * the loss (a positive row), the other cleared; otherwise unchanged.
 */
export function syncedDisposal(rows: readonly AdjustmentLine[], cgt: WorksheetInputs): WorksheetInputs {
  const carrying = rows.filter((row) => isDisposalRow(row) && Math.abs(readAmount(row.amount)) > nil);
  if (carrying.length !== 1) return cgt;
  const amount = readAmount(carrying[0]!.amount);
  return amount < 0
    ? { ...cgt, accountingProfitOnDisposal: Math.abs(amount), accountingLossOnDisposal: 0 }
    : { ...cgt, accountingProfitOnDisposal: 0, accountingLossOnDisposal: amount };
}

/**
 * A temporary row given a disposal item or description while its amount is
 * nil takes the worksheet's disposal figure, when that is not nil.
 */
export function withDisposalFigure(before: AdjustmentLine | undefined, after: AdjustmentLine, cgt: WorksheetInputs | undefined): AdjustmentLine {
  if (!isDisposalRow(after) || (before !== undefined && isDisposalRow(before))) return after;
  if (Math.abs(readAmount(after.amount)) > nil) return after;
  const figure = signedDisposalFigure(cgt);
  return figure === 0 ? after : { ...after, amount: figure };
}

/** The document with new temporary rows, the disposal figure and the schedule's automatic rows brought up to date. */
export function withTemporaryRows(document: TaxWorkbookDocument, rows: AdjustmentLine[]): TaxWorkbookDocument {
  const old = document.currentTax.temporaryDifferences;
  const before = new Map(old.map((row) => [row.id, row]));
  const settled = rows.map((row) => withDisposalFigure(before.get(row.id), row, document.currentTax.cgt));
  const cgt = syncedDisposal(settled, document.currentTax.cgt);
  const schedule = autoPullScheduleRows(old, settled, document.deferredTax.schedule);
  return {
    ...document,
    currentTax: { ...document.currentTax, temporaryDifferences: settled, cgt },
    deferredTax: schedule ? { ...document.deferredTax, schedule } : document.deferredTax,
  };
}

/** The document with new rows in one table. */
export function withTableRows(document: TaxWorkbookDocument, table: DifferenceTable, rows: AdjustmentLine[]): TaxWorkbookDocument {
  if (table === 'temporary') return withTemporaryRows(document, rows);
  return { ...document, currentTax: { ...document.currentTax, permanentDifferences: rows } };
}

export interface LinkClaim {
  /** The schedule row's description, or "the linked deferred tax row". */
  into: string;
  /** The rows of the group, the claimed row included. */
  groupSize: number;
}

/** For each temporary row in a link group of two or more, the first schedule row that claims it. */
export function linkClaims(document: TaxWorkbookDocument): Map<string, LinkClaim> {
  const rows = document.currentTax.temporaryDifferences as (AdjustmentLine & Classifiable)[];
  const claims = new Map<string, LinkClaim>();
  for (const scheduleRow of document.deferredTax.schedule) {
    const key = typeof scheduleRow.deferredLinkKey === 'string' ? scheduleRow.deferredLinkKey.trim() : '';
    if (key === '') continue;
    const group = linkGroupOf(key, rows);
    if (group.members.length < 2) continue;
    const into = scheduleRow.description?.trim() || 'the linked deferred tax row';
    for (const member of group.members) if (!claims.has(member.id)) claims.set(member.id, { into, groupSize: group.members.length });
  }
  return claims;
}

/** The linked-difference panel's sentence. */
export function linkPanelText(claim: LinkClaim): string {
  const others = claim.groupSize - 1;
  return `This line is grouped with ${others} other ${claim.groupSize === 2 ? 'line' : 'lines'} feeding ${claim.into}, and they reconcile as one. It pulls through to that line in the deferred tax note.`;
}
