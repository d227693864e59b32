// The guide's records and what is derived from the registry: each callout's
// id, number and rail, the quick tour's slides, the minutes of the whole
// walkthrough, and the slide that belongs to the place the guide was opened
// from.

import { numberCallouts, type GuideChapter, type GuideScreenshot, type GuideSlideContentOf, type NumberedSlide } from '@ledvik/ui-shared/guide/registry';

export type { GuideCallout, GuideCalloutContent, GuideChapter, GuideScreenshot } from '@ledvik/ui-shared/guide/registry';

export type GuidePage = 'disclaimer' | 'startup' | 'setup' | 'workbook';
export type GuideTab = 'current' | 'deferred' | 'reconciliation' | 'journals' | 'disclosure';
export type GuideHelperWorksheet = 'assessed-loss' | 'cgt' | 'farming' | 'deferred-workspace';

/** Where a slide sends the live program, beside its page. */
export interface GuideNavigateOptions {
  tab?: GuideTab;
  helperWorksheet?: GuideHelperWorksheet;
  deferredRowId?: string;
}

/** The place the guide was opened from. */
export interface GuideOrigin {
  page: GuidePage;
  tab?: GuideTab;
  helperWorksheet?: string;
  deferredRowId?: string;
}

export type GuideSlideContent = GuideSlideContentOf<GuidePage, GuideNavigateOptions>;

export type GuideSlide = NumberedSlide<GuideSlideContent>;

export interface GuideTroubleshootingEntry {
  id: string;
  question: string;
  answer: string;
  slideIds: readonly string[];
  page: GuidePage;
  navigateOptions?: GuideNavigateOptions;
  searchTerms: readonly string[];
}

export interface GuideContent {
  chapters: readonly GuideChapter[];
  slides: readonly GuideSlide[];
  screenshots: readonly GuideScreenshot[];
  troubleshooting: readonly GuideTroubleshootingEntry[];
}

/** The targets whose badges sit on the top rail when a callout names no rail. */
const topRailTargets: ReadonlySet<string> = new Set(['tax-topbar', 'tax-tabs', 'tax-menu-actions', 'tax-guide-troubleshooting']);

/** Numbers a slide's callouts from 1 in list order and puts each on its rail. */
export const withCallouts = (slide: GuideSlideContent): GuideSlide => numberCallouts(slide, topRailTargets);

/** The quick tour's slides in registry order; every slide when none is flagged. */
export function quickTourSlides(slides: readonly GuideSlide[]): readonly GuideSlide[] {
  const flagged = slides.filter((slide) => slide.quickTour === true);
  return flagged.length > 0 ? flagged : slides;
}

/** The sum of the chapters' minutes. */
export function totalMinutes(chapters: readonly GuideChapter[]): number {
  return chapters.reduce((sum, chapter) => sum + chapter.estimatedMinutes, 0);
}

const slideByHelper: Readonly<Record<string, string>> = {
  'assessed-loss': 'assessed-loss-calculation',
  cgt: 'cgt-inputs',
  farming: 'farming-inputs',
  'deferred-workspace': 'deferred-measured-row',
};

const slideByTab: Readonly<Record<string, string>> = {
  current: 'current-summary-metrics',
  deferred: 'deferred-overview',
  reconciliation: 'reconciliation-summary',
  journals: 'journal-current',
  disclosure: 'disclosure-notes',
};

const slideByPage: Readonly<Record<string, string>> = {
  disclaimer: 'professional-judgement',
  startup: 'startup-open-saved',
  setup: 'setup-identity',
  workbook: 'current-summary-metrics',
};

const own = (table: Readonly<Record<string, string>>, key: string | undefined) =>
  key !== undefined && Object.prototype.hasOwnProperty.call(table, key) ? table[key] : undefined;

/** The slide named for the most specific part of an origin: its helper, else (on the workbook) its tab, else its page. */
export function preferredSlideId(origin: GuideOrigin): string | undefined {
  const byHelper = own(slideByHelper, origin.helperWorksheet);
  if (byHelper !== undefined) return byHelper;
  if (origin.page === 'workbook') {
    const byTab = own(slideByTab, origin.tab);
    if (byTab !== undefined) return byTab;
  }
  return own(slideByPage, origin.page);
}

/** A slide's score for an origin, or null when it is excluded. */
export function originScore(slide: GuideSlide, origin: GuideOrigin): number | null {
  if (slide.page !== origin.page) return null;
  const options = slide.navigateOptions ?? {};
  let score = 1;
  if (origin.tab !== undefined) {
    if (options.tab !== origin.tab) return null;
    score += 3;
  }
  if (origin.helperWorksheet !== undefined) {
    if (options.helperWorksheet !== origin.helperWorksheet) return null;
    score += 6;
  }
  if (origin.deferredRowId !== undefined) {
    if (options.deferredRowId !== undefined && options.deferredRowId !== origin.deferredRowId) return null;
    if (options.deferredRowId === origin.deferredRowId) score += 8;
  }
  return score;
}

/** The slide that belongs to an origin: the preferred one when listed, else the best score (the earlier slide on a tie), else none. */
export function firstGuideSlideForOrigin(slides: readonly GuideSlide[], origin: GuideOrigin): GuideSlide | undefined {
  const preferred = preferredSlideId(origin);
  const listed = preferred === undefined ? undefined : slides.find((slide) => slide.id === preferred);
  if (listed !== undefined) return listed;
  let best: GuideSlide | undefined;
  let bestScore = -1;
  for (const slide of slides) {
    const score = originScore(slide, origin);
    if (score !== null && score > bestScore) {
      best = slide;
      bestScore = score;
    }
  }
  return best;
}

/** "01" … "18". */
export const chapterNumber = (chapter: GuideChapter) => String(chapter.order).padStart(2, '0');
