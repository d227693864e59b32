// The application root's navigation: which page shows, which lease, the
// register tab, the detail generation (each increase recreates the detail
// page, discarding its draft) and the guide visit. Pure, so every move can
// be checked on its own.

export type Page = 'entities' | 'dashboard' | 'detail' | 'audit';
export type RegisterTab = 'portfolio' | 'disclosures';
export type GuideView = 'landing' | 'quick-tour' | 'complete' | 'troubleshooting';

export interface GuideProgress {
  view: GuideView;
  slide: string;
}

export interface GuideOrigin {
  page: Page;
  lease: string | null;
  company: string | null;
  tab: RegisterTab | null;
}

export interface GuideVisit {
  status: 'open' | 'parked';
  origin: GuideOrigin;
  progress: GuideProgress;
}

export interface Navigation {
  page: Page;
  lease: string | null;
  tab: RegisterTab;
  generation: number;
  guide: GuideVisit | null;
}

export const initialNavigation: Navigation = { page: 'entities', lease: null, tab: 'portfolio', generation: 0, guide: null };

export type Move =
  | { kind: 'enterRegister' }
  | { kind: 'addLease' }
  | { kind: 'openLease'; id: string }
  | { kind: 'switchEntity' }
  | { kind: 'auditLog' }
  | { kind: 'backToRegister' }
  | { kind: 'setTab'; tab: RegisterTab }
  | { kind: 'leaseIdentity'; id: string | null }
  | { kind: 'openGuide'; company: string | null; slide: string }
  | { kind: 'guideProgress'; progress: GuideProgress }
  | { kind: 'openFromGuide'; page: Exclude<Page, 'entities'>; lease: string | null; tab: RegisterTab | null; registered: readonly string[] }
  | { kind: 'resumeGuide' }
  | { kind: 'closeGuide' };

export function navigate(state: Navigation, move: Move): Navigation {
  switch (move.kind) {
    case 'enterRegister':
      return { ...state, page: 'dashboard' };
    case 'addLease':
      return { ...state, page: 'detail', lease: null, generation: state.generation + 1 };
    case 'openLease':
      return { ...state, page: 'detail', lease: move.id, generation: state.generation + 1 };
    case 'switchEntity':
      return { ...state, page: 'entities', lease: null };
    case 'auditLog':
      return { ...state, page: 'audit', lease: null };
    case 'backToRegister':
      return { ...state, page: 'dashboard', lease: null };
    case 'setTab':
      return { ...state, tab: move.tab };
    case 'leaseIdentity':
      return { ...state, lease: move.id };
    case 'openGuide':
      return {
        ...state,
        guide: {
          status: 'open',
          origin: {
            page: state.page,
            lease: state.lease,
            company: move.company,
            tab: state.page === 'dashboard' ? state.tab : null,
          },
          progress: { view: 'landing', slide: move.slide },
        },
      };
    case 'guideProgress':
      return state.guide ? { ...state, guide: { ...state.guide, progress: move.progress } } : state;
    case 'openFromGuide': {
      if (!state.guide) return state;
      const { origin } = state.guide;
      if (!guideMayOpen(origin, move.page)) return state;
      const parked: GuideVisit = { ...state.guide, status: 'parked' };
      if (move.page !== 'detail') {
        return { ...state, page: move.page, lease: null, tab: move.tab ?? state.tab, guide: parked };
      }
      const held = (id: string | null): id is string => id !== null && move.registered.includes(id);
      const lease = held(move.lease) ? move.lease : origin.page === 'detail' && held(origin.lease) ? origin.lease : null;
      const recreate = state.page !== 'detail' || state.lease !== lease;
      return { ...state, page: 'detail', lease, generation: recreate ? state.generation + 1 : state.generation, guide: parked };
    }
    case 'resumeGuide':
      return state.guide ? { ...state, guide: { ...state.guide, status: 'open' } } : state;
    case 'closeGuide': {
      if (!state.guide) return state;
      const { origin } = state.guide;
      const recreate = origin.page === 'detail' && (state.page !== 'detail' || state.lease !== origin.lease);
      return {
        ...state,
        page: origin.page,
        lease: origin.lease,
        tab: origin.tab ?? state.tab,
        generation: recreate ? state.generation + 1 : state.generation,
        guide: null,
      };
    }
  }
}

/** Whether the guide may open a page: not from a guide opened over a lease draft, unless the page is the lease detail too. */
export function guideMayOpen(origin: GuideOrigin, page: Page): boolean {
  return origin.page !== 'detail' || page === 'detail';
}

/** Where the focus goes when the guide closes: the remembered element while it is still there, else "Guide". */
export function focusAfterGuide<T>(remembered: T | null, stillThere: (element: T) => boolean, guideButton: T | null): T | null {
  return remembered !== null && stillThere(remembered) ? remembered : guideButton;
}
