// The guide's progress as kept in local storage: {view, lastSlideId}; any
// other view, a slide that is not text or is longer than 160 characters, or
// unreadable JSON reads as the landing view with no slide.

import { parseStrictJson } from '@ledvik/ui-shared/json';
import { readStored, writeStored, type PageStorage } from './providers/storage';
import type { GuideProgress, GuideView } from './navigation';

export const guideStateKey = 'ledvik.lease.guide.state.v1';
const views: readonly GuideView[] = ['landing', 'quick-tour', 'complete', 'troubleshooting'];
const landing: GuideProgress = { view: 'landing', slide: '' };

export function readGuideProgress(storage?: PageStorage): GuideProgress {
  const text = readStored(guideStateKey, storage);
  if (text === null) return landing;
  try {
    const value = parseStrictJson(text) as { view?: unknown; lastSlideId?: unknown };
    if (typeof value !== 'object' || value === null) return landing;
    if (!views.includes(value.view as GuideView)) return landing;
    if (typeof value.lastSlideId !== 'string' || value.lastSlideId.length > 160) return landing;
    return { view: value.view as GuideView, slide: value.lastSlideId };
  } catch {
    return landing;
  }
}

export function storeGuideProgress(progress: GuideProgress, storage?: PageStorage): void {
  writeStored(guideStateKey, JSON.stringify({ view: progress.view, lastSlideId: progress.slide }), storage);
}
