// The interface preferences the screens remember in the web view's local
// storage: whether the side menu is hidden and the guide's last place.
// Storage that cannot be read or written, or holds anything unexpected,
// gives the defaults and is not reported.

import { parseStoredGuideProgress, storedGuideProgressText, type GuideView } from '@ledvik/ui-shared/guide/progress';

export const SIDEBAR_KEY = 'ledvik.diesel.sidebar.collapsed.v1';
export const GUIDE_STATE_KEY = 'ledvik.diesel.guide.state.v2';

export interface PreferenceStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function pageStorage(): PreferenceStorage | undefined {
  try {
    return typeof window === 'undefined' ? undefined : window.localStorage;
  } catch {
    return undefined;
  }
}

function read(storage: PreferenceStorage | undefined, key: string): string | null {
  try {
    return storage ? storage.getItem(key) : null;
  } catch {
    return null;
  }
}

function write(storage: PreferenceStorage | undefined, key: string, value: string): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // The preference is simply not kept.
  }
}

/** Whether the side menu is hidden: "1" and "true" hide it; anything else, or nothing, shows it. */
export function readSidebarHidden(storage: PreferenceStorage | undefined): boolean {
  const stored = read(storage, SIDEBAR_KEY);
  return stored === '1' || stored === 'true';
}

export function writeSidebarHidden(storage: PreferenceStorage | undefined, hidden: boolean): void {
  write(storage, SIDEBAR_KEY, hidden ? '1' : '0');
}

export { guideViews, type GuideView } from '@ledvik/ui-shared/guide/progress';

/** Where the guide is: its view and slide. */
export interface GuideProgress {
  view: GuideView;
  slideId: string;
}

export const LANDING: GuideProgress = { view: 'landing', slideId: '' };

/**
 * The guide's stored place: used only when the text has no repeated key,
 * parses, names one of the four views and a slide id of at most 160
 * characters; otherwise the landing view with no slide.
 */
export function parseGuideState(text: string | null): GuideProgress {
  const stored = parseStoredGuideProgress(text);
  return stored ? { view: stored.view, slideId: stored.lastSlideId } : LANDING;
}

export function readGuideState(storage: PreferenceStorage | undefined): GuideProgress {
  return parseGuideState(read(storage, GUIDE_STATE_KEY));
}

export function writeGuideState(storage: PreferenceStorage | undefined, progress: GuideProgress): void {
  write(storage, GUIDE_STATE_KEY, storedGuideProgressText(progress.view, progress.slideId));
}
