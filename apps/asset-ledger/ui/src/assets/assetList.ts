// What the asset list shows: which assets are listed, their carrying amounts
// for the report year, the search, the status and tax badges, the summary
// counts and the tax-status introduction. Pure functions of the register.

import {
  assetClassDepreciates,
  assetIdentifier,
  assetOrigin,
  cents,
  carryingAmountAtYearEnd,
  countTaxStates,
  depreciationStartDate,
  financialYearInProgress,
  hasTakeOnBalances,
  isOpenWip,
  isRecognisedByYearEnd,
  isWipStatus,
  registerDepreciationPolicy,
  taxState,
  taxStateLabels,
  taxTreatmentLabels,
  yearEndLabel,
  type Asset,
  type DepreciationPolicy,
  type RegisterDocument,
  type TaxState,
} from '../model';
import { countOf, countText } from '@ledvik/ui-shared/display';

/** The assets the list shows: not disposed and not work in progress by status. */
export function listedAssets(assets: readonly Asset[]): Asset[] {
  return assets.filter((a) => a.disposed !== true && !isWipStatus(a));
}

/** The year the carrying-amount column is for; null when the register has no end month. */
export function listReportYear(fyEndMonth: number | null, today: string): number | null {
  return fyEndMonth === null ? null : financialYearInProgress(fyEndMonth, today);
}

export function carryingHeader(fy: number | null, fyEndMonth: number | null): string {
  return fy === null || fyEndMonth === null ? 'FY-end carrying amount' : `Carrying amount at ${yearEndLabel(fy, fyEndMonth)}`;
}

/** The policy the list's carrying amounts are computed with. */
export function listPolicy(register: RegisterDocument, fyEndMonth: number): DepreciationPolicy {
  const s = register.registerSettings;
  return { ...registerDepreciationPolicy(s), convention: s.depreciationConvention || 'Monthly', fyEndMonth };
}

/** The carrying amount at the report year's end; null where the list shows "—". */
export function listCarryingAmount(asset: Asset, fyEndMonth: number, fy: number, policy: DepreciationPolicy): number | null {
  if (asset.disposed === true || typeof asset.cost !== 'number' || !Number.isFinite(asset.cost)) return null;
  if (!isRecognisedByYearEnd(asset, fyEndMonth, fy)) return null;
  if (!assetClassDepreciates(asset.assetClass)) return cents(asset.cost);
  if (depreciationStartDate(asset) === '') return null;
  return carryingAmountAtYearEnd(asset, fyEndMonth, fy, policy);
}

/** Each listed asset's carrying amount by code. */
export function carryingAmounts(register: RegisterDocument, listed: readonly Asset[], today: string): Map<string, number | null> {
  const amounts = new Map<string, number | null>();
  const month = register.fyEndMonth;
  const fy = listReportYear(month, today);
  const policy = month === null ? null : listPolicy(register, month);
  for (const a of listed) amounts.set(a.code, month === null || fy === null || policy === null ? null : listCarryingAmount(a, month, fy, policy));
  return amounts;
}

const shortTerms = ['S11(e)', 'S12B', 'S12B solar', 'S13quin', 'Para 12', 'S11(g)', 'S12C'];

/** The short tax-terms label; a treatment of another name as stored; "—" for none. */
export function taxTermsLabel(treatment: unknown): string {
  if (typeof treatment !== 'string' || treatment.trim() === '') return '—';
  const at = (taxTreatmentLabels as readonly string[]).indexOf(treatment);
  return at < 0 ? treatment : shortTerms[at]!;
}

/** Whether the asset matches the search text (already trimmed and lower-cased). */
export function matchesSearch(asset: Asset, query: string): boolean {
  if (query === '') return true;
  const fields = [asset.code, asset.name, asset.assetClass, taxStateLabels[taxState(asset)]];
  return fields.some((f) => typeof f === 'string' && f.toLowerCase().includes(query));
}

export const searchQuery = (typed: string) => typed.trim().toLowerCase();

export type StatusBadge = 'Future take-on' | 'Disposed' | 'WIP' | 'Active';

export function statusBadge(asset: Asset, today: string): StatusBadge {
  if (hasTakeOnBalances(asset) && asset.takeOnDate! > today) return 'Future take-on';
  if (asset.disposed === true) return 'Disposed';
  if (isWipStatus(asset) || (typeof asset.availableForUseDate === 'string' && asset.availableForUseDate > today)) return 'WIP';
  return 'Active';
}

/** The tax badge under the status: its text and tone, or null. */
export function taxBadge(asset: Asset): { text: string; tone: 'warning' | 'neutral' } | null {
  const state = taxState(asset);
  if (state === 'unconfirmed') return { text: taxStateLabels.unconfirmed, tone: 'warning' };
  if (state === 'deferral_excluded') return { text: taxStateLabels.deferral_excluded, tone: 'neutral' };
  return null;
}

export type SourceBadge = { text: string; title?: string } | null;

export function sourceBadge(asset: Asset): SourceBadge {
  const origin = assetOrigin(asset);
  if (origin === 'manual') return null;
  if (origin === 'imported') return { text: 'Imported' };
  if (origin === 'resolved') return { text: 'Resolved' };
  return { text: 'Unknown origin', title: 'Stored asset origin is not recognised' };
}

export interface ListSummary {
  active: number;
  wip: number;
  disposed: number;
  states: Record<TaxState, number>;
}

export function listSummary(assets: readonly Asset[], listed: readonly Asset[]): ListSummary {
  return {
    active: listed.length,
    wip: assets.filter(isOpenWip).length,
    disposed: assets.filter((a) => a.disposed === true).length,
    states: countTaxStates(listed),
  };
}

export const activeLine = (n: number) => (n === 0 ? 'No active assets on the register.' : countOf(n, 'active asset'));

/** "1 needs tax info", "4 need tax info". */
export const needTaxInfoLine = (n: number) => `${countText(n)} ${n === 1 ? 'needs' : 'need'} tax info`;

const introOrder: TaxState[] = ['unconfirmed', 'supplied', 'no_allowance', 'deferral_excluded', 'not_applicable'];

/** The introduction's lines, one per state held, e.g. "3 need tax info", "1 tax supplied". */
export function introLines(states: Record<TaxState, number>): string[] {
  return introOrder
    .filter((s) => states[s] > 0)
    .map((s) => (s === 'unconfirmed' ? needTaxInfoLine(states[s]) : `${countText(states[s])} ${taxStateLabels[s].toLowerCase()}`));
}

export const taxIntroKey = (registerPath: string) => `ledvik.ldg.taxStateIntroDismissed.${registerPath}`;

/** "Showing <n> of <total> asset(s)" under a search with matches; null otherwise. */
export function searchLine(query: string, matches: number, total: number): string | null {
  if (query === '' || matches === 0) return null;
  return `Showing ${matches} of ${total} asset${total === 1 ? '' : 's'}`;
}

export const nameIdentifier = (asset: Asset) => {
  const id = assetIdentifier(asset);
  return id === '' ? null : `#${id}`;
};
