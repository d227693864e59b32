// The records a program's guide registry is made of, the same in every
// program: chapters, screenshot definitions and the callouts of a slide,
// with each callout numbered from 1 in list order, given the id
// "<slide id>-callout-<n>" and put on its rail.

import type { RailPlacement } from './viewer';

export interface GuideChapter {
  id: string;
  title: string;
  summary: string;
  order: number;
  estimatedMinutes: number;
}

export interface GuideScreenshot {
  id: string;
  altText: string;
  /** How the capture reaches the screen; the viewer does not read it. */
  captureNotes?: string;
}

export interface GuideCalloutContent {
  targetId: string;
  label: string;
  explanation: string;
  markerPlacement?: RailPlacement;
}

export interface GuideCallout extends GuideCalloutContent {
  id: string;
  number: number;
  markerPlacement: RailPlacement;
}

/** A slide with its callouts numbered; a callout naming no rail sits on the top rail when its target is one of `topRail`, else on the side rail. */
export function numberCallouts<S extends { id: string; callouts: readonly GuideCalloutContent[] }>(slide: S, topRail: ReadonlySet<string>): Omit<S, 'callouts'> & { callouts: readonly GuideCallout[] } {
  return {
    ...slide,
    callouts: slide.callouts.map((callout, index) => ({
      ...callout,
      id: `${slide.id}-callout-${index + 1}`,
      number: index + 1,
      markerPlacement: callout.markerPlacement ?? (topRail.has(callout.targetId) ? 'top-rail' : 'side-rail'),
    })),
  };
}

/** A slide as a registry writes it, on one of the program's pages with that page's options. */
export interface GuideSlideContentOf<Page extends string, Options> {
  id: string;
  chapterId: string;
  screenshotId: string;
  page: Page;
  navigateOptions?: Options;
  title: string;
  sentence: string;
  steps: readonly string[];
  whyItMatters: string;
  warning?: string;
  expectedResult: string;
  moreDetail?: string;
  troubleshootingTopics?: readonly string[];
  quickTour?: boolean;
  callouts: readonly GuideCalloutContent[];
}

/** A slide with its callouts numbered. */
export type NumberedSlide<S extends { callouts: readonly GuideCalloutContent[] }> = Omit<S, 'callouts'> & { callouts: readonly GuideCallout[] };
