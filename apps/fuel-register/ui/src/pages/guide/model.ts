// The guide's records and what is derived from the registry: each callout's
// id, number and rail, the slide lists of the views, the chapters' minutes,
// the slide of each program page, and the moves between views and slides.

import { numberCallouts, type GuideChapter, type GuideScreenshot, type GuideSlideContentOf, type NumberedSlide } from '@ledvik/ui-shared/guide/registry';

export type { GuideCallout, GuideCalloutContent, GuideChapter, GuideScreenshot } from '@ledvik/ui-shared/guide/registry';
import type { NavigateOptions, PageId } from '../../pieces/navigation/pages';
import type { GuideProgress, GuideView } from '../../services/preferences/preferences';

export type GuideSlideContent = GuideSlideContentOf<PageId, NavigateOptions>;

export type GuideSlide = NumberedSlide<GuideSlideContent>;

export interface GuideTroubleshootingEntry {
  id: string;
  question: string;
  answer: string;
  slideIds: readonly string[];
  page: PageId;
  searchTerms: readonly string[];
}

export interface GuideRegistry {
  contentVersion: string;
  chapters: readonly GuideChapter[];
  slides: readonly GuideSlide[];
  screenshots: readonly GuideScreenshot[];
  troubleshooting: readonly GuideTroubleshootingEntry[];
  pageSlides: Readonly<Record<PageId, string>>;
}

/** The targets whose badges sit on the top rail when a callout names no rail. */
export const topRailTargets: ReadonlySet<string> = new Set(['sample-demo-indicator', 'sample-demo-return', 'header-guide', 'period-selector', 'guide-close']);

/** Numbers a slide's callouts from 1 in list order and puts each on its rail. */
export const withCallouts = (slide: GuideSlideContent): GuideSlide => numberCallouts(slide, topRailTargets);

/** The slides a view walks through: the quick tour's own, every other view all of them. */
export const slidesOfView = (registry: GuideRegistry, view: GuideView): readonly GuideSlide[] =>
  view === 'quick-tour' ? registry.slides.filter((slide) => slide.quickTour === true) : registry.slides;

/** The sum of the chapters' minutes. */
export const totalMinutes = (registry: GuideRegistry) => registry.chapters.reduce((sum, chapter) => sum + chapter.estimatedMinutes, 0);

/** A slide by id, or none. */
export const findSlide = (registry: GuideRegistry, id: string) => registry.slides.find((slide) => slide.id === id);

/** The slide of a program page; a table entry naming no slide, or a slide of another page, is a fault of the registry. */
export function pageSlide(registry: GuideRegistry, page: PageId): GuideSlide {
  const id = Object.prototype.hasOwnProperty.call(registry.pageSlides, page) ? registry.pageSlides[page] : undefined;
  const slide = id === undefined ? undefined : findSlide(registry, id);
  if (!slide || slide.page !== page) throw new Error(`Guide page entry is invalid for ${page}.`);
  return slide;
}

/** Where an opening starts: the initial view (else the landing); the initial slide when given (an unknown one gives the first slide), else the origin page's. */
export function openingProgress(registry: GuideRegistry, originPage: PageId, initial: GuideProgress | undefined): GuideProgress {
  const view = initial?.view ?? 'landing';
  if (initial && initial.slideId !== '') return { view, slideId: findSlide(registry, initial.slideId)?.id ?? registry.slides[0]!.id };
  return { view, slideId: pageSlide(registry, originPage).id };
}

/** A move to a view and slide: the quick tour takes its first slide instead of one that is not in it. */
export function movedTo(registry: GuideRegistry, view: GuideView, slideId: string): GuideProgress {
  if (view === 'quick-tour' && findSlide(registry, slideId)?.quickTour !== true) return { view, slideId: slidesOfView(registry, 'quick-tour')[0]!.id };
  return { view, slideId };
}

/** The chapters that have a slide in a list, in order. */
export const chaptersOfList = (registry: GuideRegistry, list: readonly GuideSlide[]) =>
  registry.chapters.filter((chapter) => list.some((slide) => slide.chapterId === chapter.id));

/** "01" … "13". */
export const chapterNumber = (chapter: GuideChapter) => String(chapter.order).padStart(2, '0');
