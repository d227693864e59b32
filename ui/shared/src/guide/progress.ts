// A guide's last place as the shells keep it in local storage: the JSON
// object {view, lastSlideId}. A stored value counts only when it parses with
// no key given twice, names one of the four views and a slide id of at most
// 160 characters.

import { parseStrictJson } from '../json/repeatedKeys';

export const guideViews = ['landing', 'quick-tour', 'complete', 'troubleshooting'] as const;
export type GuideView = (typeof guideViews)[number];

export interface StoredGuideProgress {
  view: GuideView;
  lastSlideId: string;
}

export const storedSlideIdLimit = 160;

/** The stored place, or null when the text is missing or not a valid record. */
export function parseStoredGuideProgress(text: string | null): StoredGuideProgress | null {
  if (text === null) return null;
  let value: unknown;
  try {
    value = parseStrictJson(text);
  } catch {
    return null;
  }
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const { view, lastSlideId } = value as { view?: unknown; lastSlideId?: unknown };
  if (typeof view !== 'string' || !(guideViews as readonly string[]).includes(view)) return null;
  if (typeof lastSlideId !== 'string' || lastSlideId.length > storedSlideIdLimit) return null;
  return { view: view as GuideView, lastSlideId };
}

/** The text kept for a place. */
export const storedGuideProgressText = (view: GuideView, lastSlideId: string) => JSON.stringify({ view, lastSlideId });
