// The page's navigation between its views and out of the page: a screen
// that may hold pending work is asked first (a leave request it answers with
// go on or stay), every other move happens at once.

export type PageView = 'reconciliation' | 'explain' | 'closing' | 'closingDetail' | 'movements' | 'procedures';
export type Target = PageView | 'exit';

export interface Navigation {
  view: PageView;
  /** Where a leave request would go; null when none is waiting. */
  pending: Target | null;
  /** Raised on every leave request; the showing screen answers each. */
  leaveRequest: number;
}

/** The state after a move, and whether the page is to be left. */
export interface Moved {
  nav: Navigation;
  leave: boolean;
}

/** What decides whether the screen of a view can hold pending work. */
export interface GuardFacts {
  /** Whether the view's screen is hosted at all. */
  hosted: boolean;
  bothSources: boolean;
  mappingCurrent: boolean;
  closingReviewFormed: boolean;
  hasClosing: boolean;
}

export const startNavigation = (): Navigation => ({ view: 'reconciliation', pending: null, leaveRequest: 0 });

/** Whether a guarded screen is showing in the view. */
export function isGuarded(view: PageView, facts: GuardFacts): boolean {
  if (!facts.hosted) return false;
  const stage = facts.bothSources && facts.mappingCurrent;
  switch (view) {
    case 'procedures':
      return true;
    case 'explain':
      return facts.bothSources && facts.closingReviewFormed;
    case 'closing':
      return stage && facts.closingReviewFormed;
    case 'closingDetail':
      return stage;
    case 'movements':
      return stage && facts.hasClosing;
    default:
      return false;
  }
}

const arrive = (nav: Navigation, target: Target): Moved =>
  target === 'exit' ? { nav, leave: true } : { nav: { ...nav, view: target }, leave: false };

/** A move from the current view: at once from Compare or an unguarded screen, otherwise a leave request. */
export function navigate(nav: Navigation, target: Target, guarded: boolean): Moved {
  if (nav.view === 'reconciliation' || !guarded) return arrive(nav, target);
  return { nav: { ...nav, pending: target, leaveRequest: nav.leaveRequest + 1 }, leave: false };
}

/** The screen lets the page go: to the recorded target, or to Compare when none is recorded. */
export function goOn(nav: Navigation): Moved {
  const target = nav.pending ?? 'reconciliation';
  const cleared = { ...nav, pending: null };
  if (target === 'exit') return { nav: { ...cleared, view: 'reconciliation' }, leave: true };
  return { nav: { ...cleared, view: target }, leave: false };
}

/** The screen keeps the page where it is. */
export const stay = (nav: Navigation): Navigation => ({ ...nav, pending: null });
