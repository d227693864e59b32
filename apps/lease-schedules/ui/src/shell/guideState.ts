// The guide's progress as kept in local storage: {view, lastSlideId}; any
// other view, a slide that is not text or is longer than 160 characters, or
// unreadable JSON reads as the landing view with no slide.

import { parseStoredGuideProgress, storedGuideProgressText } from '@ledvik/ui-shared/guide/progress';
import { readStored, writeStored, type PageStorage } from '../stores/storage';
import type { GuideProgress } from '../model/navigation';

export const guideStateKey = 'ledvik.lease.guide.state.v1';
const landing: GuideProgress = { view: 'landing', slide: '' };

export function readGuideProgress(storage?: PageStorage): GuideProgress {
  const stored = parseStoredGuideProgress(readStored(guideStateKey, storage));
  return stored ? { view: stored.view, slide: stored.lastSlideId } : landing;
}

export function storeGuideProgress(progress: GuideProgress, storage?: PageStorage): void {
  writeStored(guideStateKey, storedGuideProgressText(progress.view, progress.slide), storage);
}
