// The pages of the fuel register, their places in the side menu, and the
// navigation between them: a navigation names a page and may carry the id
// of a record to select there; the shell keeps one current selection per
// kind of record beside the current page.

import type { DieselDocument } from '../../document/claimDocument';

export type PageId =
  | 'welcome'
  | 'dashboard'
  | 'company'
  | 'tanks'
  | 'assets'
  | 'activities'
  | 'client'
  | 'setup'
  | 'sheets'
  | 'capture'
  | 'exceptions'
  | 'eligibility'
  | 'eligible'
  | 'vat201'
  | 'exports'
  | 'audit';

export type MenuGroup = 'Start here' | 'Set up' | 'Weekly work' | 'Review & claim' | 'Advanced';

export interface PageEntry {
  id: PageId;
  /** The side menu's label. */
  label: string;
  /** The header's title. */
  title: string;
  group: MenuGroup;
}

/** Every page, in side-menu order. */
export const pages: readonly PageEntry[] = [
  { id: 'welcome', label: 'How it works', title: 'How the diesel refund claim works', group: 'Start here' },
  { id: 'dashboard', label: 'Dashboard', title: 'Dashboard', group: 'Start here' },
  { id: 'company', label: 'Company', title: 'Company profile', group: 'Set up' },
  { id: 'tanks', label: 'Tanks', title: 'Diesel tanks', group: 'Set up' },
  { id: 'assets', label: 'Assets', title: 'Assets', group: 'Set up' },
  { id: 'activities', label: 'Activities', title: 'Activities', group: 'Set up' },
  { id: 'client', label: 'Claim periods', title: 'Claim periods', group: 'Set up' },
  { id: 'setup', label: 'Purchases', title: 'Purchases', group: 'Set up' },
  { id: 'sheets', label: 'Weekly sheets', title: 'Weekly issue sheets', group: 'Weekly work' },
  { id: 'capture', label: 'Sheet capture', title: 'Sheet capture and review', group: 'Weekly work' },
  { id: 'exceptions', label: 'Exceptions / close', title: 'Exceptions and period close', group: 'Weekly work' },
  { id: 'eligibility', label: 'Eligibility review', title: 'Eligibility review', group: 'Review & claim' },
  { id: 'eligible', label: 'Eligible litres', title: 'Fully eligible litres report', group: 'Review & claim' },
  { id: 'vat201', label: 'VAT201 summary', title: 'VAT201 Part C support summary', group: 'Review & claim' },
  { id: 'exports', label: 'Exports', title: 'Accountant evidence workbook', group: 'Review & claim' },
  { id: 'audit', label: 'Audit log', title: 'Audit log / control weaknesses', group: 'Advanced' },
];

export const menuGroups: readonly MenuGroup[] = ['Start here', 'Set up', 'Weekly work', 'Review & claim', 'Advanced'];

/** The side menu: each group with its pages, in order. */
export function menuSections(): { group: MenuGroup; pages: PageEntry[] }[] {
  return menuGroups.map((group) => ({ group, pages: pages.filter((p) => p.group === group) }));
}

const byId = new Map(pages.map((p) => [p.id, p]));

export function pageEntry(id: PageId): PageEntry {
  return byId.get(id)!;
}

export function isPageId(value: unknown): value is PageId {
  return typeof value === 'string' && byId.has(value as PageId);
}

export const START_PAGE: PageId = 'dashboard';

/** The kinds of record a navigation may select, each with the document member that holds them. */
export const selectionKeys = ['sheetId', 'exceptionId', 'movementId', 'assetId', 'activityId'] as const;
export type SelectionKey = (typeof selectionKeys)[number];

const recordsOf: Record<SelectionKey, keyof DieselDocument> = {
  sheetId: 'sheets',
  exceptionId: 'exceptions',
  movementId: 'movements',
  assetId: 'assets',
  activityId: 'activities',
};

export type NavigateOptions = Partial<Record<SelectionKey, string>>;
export type Selections = Record<SelectionKey, string | null>;

export interface NavigationState {
  page: PageId;
  selections: Selections;
}

export const noSelections: Selections = { sheetId: null, exceptionId: null, movementId: null, assetId: null, activityId: null };

/** Whether the document holds a record of that kind with that id. */
export function recordExists(doc: DieselDocument, key: SelectionKey, id: string): boolean {
  const list = doc[recordsOf[key]];
  return Array.isArray(list) && list.some((r) => typeof r === 'object' && r !== null && (r as { id?: unknown }).id === id);
}

/**
 * The state after navigating to a page: each selection the options name is
 * kept only when its record still exists (else it is cleared); a selection
 * the options leave out keeps its value.
 */
export function navigate(
  state: NavigationState,
  doc: DieselDocument,
  page: PageId,
  options: NavigateOptions = {},
): NavigationState {
  const selections = { ...state.selections };
  for (const key of selectionKeys) {
    if (!Object.prototype.hasOwnProperty.call(options, key)) continue;
    const id = options[key];
    selections[key] = typeof id === 'string' && recordExists(doc, key, id) ? id : null;
  }
  return { page, selections };
}

/** The state the working screens open in: the initial page, its options checked like any navigation. */
export function initialNavigation(doc: DieselDocument, page: PageId = START_PAGE, options: NavigateOptions = {}): NavigationState {
  return navigate({ page, selections: noSelections }, doc, page, options);
}

/** The selection kind a page chooses a record of, if any. */
export const pageSelection: Partial<Record<PageId, SelectionKey>> = {
  capture: 'sheetId',
  exceptions: 'exceptionId',
  eligibility: 'movementId',
  assets: 'assetId',
  activities: 'activityId',
};

/** The page body's width class: the capture, assets and activities pages may be wider. */
export function pageWidth(page: PageId): 'wide' | 'normal' {
  return page === 'capture' || page === 'assets' || page === 'activities' ? 'wide' : 'normal';
}
