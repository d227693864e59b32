// The guide's progress and its copy in local storage: a JSON object with
// exactly view, slideId, zoom and expandedDetail. A value that cannot be
// read, repeats a key, lacks or adds a member or holds an invalid one gives
// the default progress; a failure to write is ignored.

import { parseStrictJson } from '@ledvik/ui-shared/json';

export type GuideView = 'landing' | 'quick-tour' | 'complete' | 'troubleshooting';

export interface GuideProgress {
  view: GuideView;
  /** Empty means the slide for the origin. */
  slideId: string;
  zoom: number;
  expandedDetail: boolean;
}

/** The part of the web view's local storage the guide uses. */
export interface GuideStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem?(key: string): void;
}

export const guideStateKey = 'ledvik.income-tax.guide.state.v1';
export const guideViews: readonly GuideView[] = ['landing', 'quick-tour', 'complete', 'troubleshooting'];
export const slideIdLimit = 160;
const members = ['expandedDetail', 'slideId', 'view', 'zoom'];

export const defaultGuideProgress: GuideProgress = Object.freeze({ view: 'landing', slideId: '', zoom: 1, expandedDetail: false });

/** A progress value from anywhere (storage, the shell): null unless it has exactly the four members, each valid. */
export function validGuideProgress(value: unknown): GuideProgress | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const record = value as Record<string, unknown>;
  const keys = Object.keys(record).sort();
  if (keys.length !== members.length || keys.some((key, index) => key !== members[index])) return null;
  const { view, slideId, zoom, expandedDetail } = record;
  if (typeof view !== 'string' || !guideViews.includes(view as GuideView)) return null;
  if (typeof slideId !== 'string' || slideId.length > slideIdLimit) return null;
  if (typeof zoom !== 'number' || !Number.isFinite(zoom) || zoom < 1 || zoom > 3) return null;
  if (typeof expandedDetail !== 'boolean') return null;
  return { view: view as GuideView, slideId, zoom, expandedDetail };
}

export function readGuideProgress(storage: GuideStorage | null | undefined): GuideProgress {
  try {
    const text = storage?.getItem(guideStateKey) ?? null;
    if (text === null) return { ...defaultGuideProgress };
    return validGuideProgress(parseStrictJson(text)) ?? { ...defaultGuideProgress };
  } catch {
    return { ...defaultGuideProgress };
  }
}

export function storeGuideProgress(progress: GuideProgress, storage: GuideStorage | null | undefined): void {
  try {
    storage?.setItem(
      guideStateKey,
      JSON.stringify({ view: progress.view, slideId: progress.slideId, zoom: progress.zoom, expandedDetail: progress.expandedDetail }),
    );
  } catch {
    // the guide carries on with the progress it holds
  }
}

/** Removes the stored progress; where removal is not available the default is written instead. */
export function clearGuideProgress(storage: GuideStorage | null | undefined): void {
  try {
    if (storage?.removeItem) storage.removeItem(guideStateKey);
    else storeGuideProgress(defaultGuideProgress, storage);
  } catch {
    // ignored like any other write
  }
}
