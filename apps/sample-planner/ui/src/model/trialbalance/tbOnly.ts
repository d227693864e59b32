// The review of PPE accounts that stand on the trial balance with no GL
// postings: what the dialog lists, when its save may be pressed, and the
// section codes and PPE plan the save writes.

import type { PpePlan, PpePlanAccount, PpeRole } from '../sections/sectionScope';
import type { Selection } from '@ledvik/ui-shared/measures';
import { accountLabel } from '../accountLabel';

export interface TbOnlyAccount {
  accountCode: string;
  accountName?: string | null;
  openingBalance?: string | null;
  closingBalance: string;
  noMovement: boolean;
}

/** The review as the section-scoping command takes it. */
export interface TbOnlyScopeReview {
  path: string;
  selection: Selection;
  accountCodes: string[];
  sourceScope: 'full_general_ledger';
}

const isObject = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);

/** The reconcile answer's TB-only accounts. */
export function tbOnlyAccountsOf(answer: unknown): TbOnlyAccount[] {
  const list = isObject(answer) && Array.isArray(answer.tbOnlyAccounts) ? answer.tbOnlyAccounts : [];
  return list.filter(isObject).map((a) => ({
    accountCode: String(a.accountCode ?? ''),
    accountName: typeof a.accountName === 'string' ? a.accountName : null,
    openingBalance: typeof a.openingBalance === 'string' ? a.openingBalance : null,
    closingBalance: String(a.closingBalance ?? ''),
    noMovement: a.noMovement === true,
  }));
}

export function accountCell(a: TbOnlyAccount): string {
  return accountLabel(a.accountCode, a.accountName);
}

export function movementText(a: TbOnlyAccount): string {
  return a.noMovement ? 'Opening and closing are unchanged' : 'TB balance moved — missing GL postings will block reconciliation';
}

/** The added accounts with their roles, in the order they were ticked. */
export type AddedRoles = ReadonlyMap<string, PpeRole>;

export function canSaveReview(added: AddedRoles, confirmed: boolean): boolean {
  return confirmed && added.size > 0 && [...added.values()].every((r) => r === 'cost' || r === 'accumulated-depreciation');
}

/** The selected codes followed by the added ones, each once, in first-seen order. */
export function codesWithReviewed(selected: readonly string[], added: readonly string[]): string[] {
  return [...new Set([...selected, ...added])];
}

/** The plan without the added accounts, then one "No GL postings" account per added account. */
export function planWithReviewed(plan: PpePlan, accounts: readonly TbOnlyAccount[], added: AddedRoles): PpePlan {
  const addedCodes = new Set(added.keys());
  const reviewed: PpePlanAccount[] = [...added].map(([code, role]) => ({
    accountCode: code,
    accountName: accounts.find((a) => a.accountCode === code)?.accountName ?? '',
    netMovement: 'No GL postings',
    role,
    suggestedRole: 'unresolved',
    confirmed: true,
  }));
  return { treatment: plan.treatment, accounts: [...plan.accounts.filter((a) => !addedCodes.has(a.accountCode)), ...reviewed] };
}

/** The saved review of the section's scope, if it has one. */
export function savedTbOnlyReview(project: Record<string, unknown> | null | undefined): TbOnlyScopeReview | null {
  const scope = project?.sectionScope;
  const saved = isObject(scope) && isObject(scope.tbOnlyReview) ? scope.tbOnlyReview : null;
  const review = saved && isObject(saved.review) ? saved.review : null;
  if (!review || !Array.isArray(review.accountCodes) || typeof review.path !== 'string' || !isObject(review.selection)) return null;
  return review as unknown as TbOnlyScopeReview;
}

/** The saved reviewed codes still among the selected codes, one line each in the account panel. */
export function reviewedCodesShown(review: TbOnlyScopeReview | null, selected: readonly string[]): string[] {
  if (!review) return [];
  return review.accountCodes.filter((code) => selected.includes(code));
}

/** The saved review narrowed to the codes being reconciled; none when none of its codes remain. */
export function narrowedReview(review: TbOnlyScopeReview | null, codes: readonly string[]): TbOnlyScopeReview | undefined {
  if (!review) return undefined;
  const kept = review.accountCodes.filter((code) => codes.includes(code));
  return kept.length > 0 ? { ...review, accountCodes: kept } : undefined;
}
