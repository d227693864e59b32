// The guide's moves between views and slides, as pure functions of the
// registry and the current progress.

import { firstGuideSlideForOrigin, quickTourSlides, type GuideContent, type GuideOrigin, type GuideSlide } from './model';
import type { GuideProgress, GuideView } from './progress';

/** The slides a view walks through: the quick tour's own, else all. */
export const slidesOfView = (content: GuideContent, view: GuideView): readonly GuideSlide[] =>
  view === 'quick-tour' ? quickTourSlides(content.slides) : content.slides;

/** Where an opening starts: the initial progress's slide, else the origin's, else the first; view, zoom and detail from the initial progress. */
export function openingProgress(content: GuideContent, origin: GuideOrigin, initial: GuideProgress): GuideProgress {
  const named = initial.slideId !== '' && content.slides.some((slide) => slide.id === initial.slideId) ? initial.slideId : undefined;
  const slideId = named ?? firstGuideSlideForOrigin(content.slides, origin)?.id ?? content.slides[0]?.id ?? '';
  return { view: initial.view, slideId, zoom: initial.zoom, expandedDetail: initial.expandedDetail };
}

/**
 * A move to a view: the named slide when it is in that view's list, else the
 * list's first. The zoom returns to 1 and the detail closes unless the move
 * preserves the zoom.
 */
export function movedTo(content: GuideContent, current: GuideProgress, view: GuideView, slideId: string, preserveZoom = false): GuideProgress {
  const list = slidesOfView(content, view);
  const slide = list.find((candidate) => candidate.id === slideId) ?? list[0];
  return {
    view,
    slideId: slide?.id ?? slideId,
    zoom: preserveZoom ? current.zoom : 1,
    expandedDetail: preserveZoom ? current.expandedDetail : false,
  };
}

/** Moves to the troubleshooting view, and to the landing from inside the guide, are neither stored nor reported. */
export const isRecordedMove = (view: GuideView) => view !== 'troubleshooting' && view !== 'landing';
