// The guide's search over the fuel registry, by the suite's guide search
// rules: the landing's slides (at most eight, an empty query none) and the
// troubleshooting answers (an empty query all of them).

import { searchAll, searchLimited, searchText } from '@ledvik/ui-shared/guide/search';
import type { GuideRegistry, GuideSlide, GuideTroubleshootingEntry } from './model';

function slideText(registry: GuideRegistry, slide: GuideSlide): string {
  return searchText([
    slide.id,
    slide.title,
    slide.sentence,
    ...slide.steps,
    slide.whyItMatters,
    slide.warning,
    slide.expectedResult,
    slide.moreDetail,
    registry.chapters.find((chapter) => chapter.id === slide.chapterId)?.title,
    registry.screenshots.find((shot) => shot.id === slide.screenshotId)?.altText,
  ]);
}

export const matchingSlides = (registry: GuideRegistry, query: string): GuideSlide[] =>
  searchLimited(registry.slides, (slide) => slideText(registry, slide), query);

export const matchingEntries = (registry: GuideRegistry, query: string): GuideTroubleshootingEntry[] =>
  searchAll(registry.troubleshooting, (entry) => searchText([entry.question, entry.answer, ...entry.searchTerms]), query);
