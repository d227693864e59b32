// The guide's records and what is derived from its content: each callout's
// id, number and rail; the slides of each route; the entry slide of each
// program page; the start of a visit and the move to a view and slide.

import type { RailPlacement } from '@ledvik/ui-shared/guide';
import type { GuideProgress, GuideView, Page } from '../model/navigation';
import { guideChapters, guideScreenshots, guideSlideContent, topRailTargets } from './content';

export type GuidePage = 'dashboard' | 'detail' | 'audit';

export interface GuideChapter {
  id: string;
  title: string;
  order: number;
  estimatedMinutes: number;
}

export interface GuideScreenshot {
  id: string;
  altText: string;
}

export interface GuideCalloutContent {
  targetId: string;
  label: string;
  explanation: string;
}

export interface GuideSlideContent {
  id: string;
  chapterId: string;
  screenshotId: string;
  page: GuidePage;
  leaseId?: string;
  tab?: 'disclosures';
  title: string;
  sentence: string;
  steps: readonly string[];
  whyItMatters: string;
  warning?: string;
  expectedResult: string;
  moreDetail?: string;
  quickTour: boolean;
  callouts: readonly GuideCalloutContent[];
}

export interface GuideCallout extends GuideCalloutContent {
  id: string;
  number: number;
  placement: RailPlacement;
}

export interface GuideSlide extends Omit<GuideSlideContent, 'callouts'> {
  callouts: readonly GuideCallout[];
}

export interface GuideTopic {
  id: string;
  question: string;
  answer: string;
  slideIds: readonly string[];
  page: GuidePage;
  searchTerms: readonly string[];
}

export const guideSlides: readonly GuideSlide[] = guideSlideContent.map((slide) => ({
  ...slide,
  callouts: slide.callouts.map((callout, index) => ({
    ...callout,
    id: `${slide.id}-callout-${index + 1}`,
    number: index + 1,
    placement: topRailTargets.has(callout.targetId) ? 'top-rail' : 'side-rail',
  })),
}));

export const quickTourSlides: readonly GuideSlide[] = guideSlides.filter((slide) => slide.quickTour);

const slidesById = new Map(guideSlides.map((slide) => [slide.id, slide]));
const chaptersById = new Map(guideChapters.map((chapter) => [chapter.id, chapter]));
const screenshotsById = new Map(guideScreenshots.map((shot) => [shot.id, shot]));

/** A slide by id; an unknown id gives the first slide. */
export function slideById(id: string): GuideSlide {
  return slidesById.get(id) ?? guideSlides[0]!;
}

export function hasSlide(id: string): boolean {
  return slidesById.has(id);
}

export function chapterOf(slide: GuideSlide): GuideChapter {
  return chaptersById.get(slide.chapterId)!;
}

export function screenshotOf(slide: GuideSlide): GuideScreenshot | undefined {
  return screenshotsById.get(slide.screenshotId);
}

/** The sum of the chapters' minutes. */
export const totalMinutes = guideChapters.reduce((sum, chapter) => sum + chapter.estimatedMinutes, 0);

const entrySlides: Record<GuidePage, string> = { dashboard: 'register-list', detail: 'persona-selector', audit: 'system-audit' };

/** The slide a visit starts on when none is remembered; the entity picker counts as the register. */
export function entrySlideOf(page: Page | string): string {
  const guidePage = page === 'entities' ? 'dashboard' : page;
  const id = entrySlides[guidePage as GuidePage];
  if (id === undefined || !slidesById.has(id)) throw new Error(`Guide page entry is invalid for ${page}.`);
  return id;
}

/** The slides of a walkthrough route. */
export function routeSlides(view: GuideView): readonly GuideSlide[] {
  return view === 'quick-tour' ? quickTourSlides : guideSlides;
}

/** Where a visit starts: the remembered view (else the landing) and the remembered slide when it exists, else the origin page's entry slide. */
export function startProgress(originPage: Page, initial: GuideProgress | null | undefined): GuideProgress {
  const view = initial?.view ?? 'landing';
  const slide = initial && slidesById.has(initial.slide) ? initial.slide : entrySlideOf(originPage);
  return withView(view, slide);
}

/** A move to a view and slide: the quick tour takes its first slide instead of a slide that is not in it. */
export function withView(view: GuideView, slide: string): GuideProgress {
  if (view === 'quick-tour' && !slideById(slide).quickTour) return { view, slide: quickTourSlides[0]!.id };
  return { view, slide };
}

/** The first slide of a chapter within a route's slides. */
export function firstSlideOfChapter(slides: readonly GuideSlide[], chapterId: string): GuideSlide | undefined {
  return slides.find((slide) => slide.chapterId === chapterId);
}

/** The chapters that have a slide in a route, in order. */
export function chaptersOfRoute(slides: readonly GuideSlide[]): GuideChapter[] {
  return guideChapters.filter((chapter) => slides.some((slide) => slide.chapterId === chapter.id));
}

/** "01" … "09". */
export const chapterNumber = (chapter: GuideChapter) => String(chapter.order).padStart(2, '0');
