// The shell's side of a guide session: where the guide was opened from (the
// page and its selections, to return to on close), whether it covers the
// window or is parked while the user inspects a working page, and where in
// the guide the user is.

import type { NavigationState } from '../pieces/navigation/pages';
import type { GuideProgress } from '../services/preferences/preferences';

export interface GuideSession {
  status: 'open' | 'parked';
  origin: NavigationState;
  progress: GuideProgress;
}

/**
 * Opening the guide always shows its landing page: a parked session opens
 * again with its origin and last slide; otherwise a new session starts from
 * the current page with the stored last slide.
 */
export function openGuide(session: GuideSession | null, current: NavigationState, stored: GuideProgress): GuideSession {
  if (session) return { status: 'open', origin: session.origin, progress: { view: 'landing', slideId: session.progress.slideId } };
  return { status: 'open', origin: current, progress: { view: 'landing', slideId: stored.slideId } };
}

/** The guide moved to another view or slide. */
export function guideMoved(session: GuideSession, progress: GuideProgress): GuideSession {
  return { ...session, progress };
}

/** The guide sent the user to a working page: it waits, parked, where it was. */
export function parkGuide(session: GuideSession): GuideSession {
  return { ...session, status: 'parked' };
}

/** "Back to guide": the parked guide opens again exactly where it was. */
export function resumeGuide(session: GuideSession): GuideSession {
  return { ...session, status: 'open' };
}

/** Closing ends the session; the shell goes back to the page and selections it was opened from. */
export function closeGuide(session: GuideSession): NavigationState {
  return session.origin;
}
