// The guide's search over the lease guide's slides and topics, by the
// suite's guide search rules.

import { searchAll, searchLimited, searchText } from '@ledvik/ui-shared/guide/search';
import { guideTopics } from './content';
import { chapterOf, guideSlides, screenshotOf, type GuideSlide, type GuideTopic } from './model';

export { normalisedQuery, searchResultLimit, slideResultsHeading, topicCountLine } from '@ledvik/ui-shared/guide/search';

function slideText(slide: GuideSlide): string {
  return searchText([
    slide.id,
    slide.title,
    slide.sentence,
    ...slide.steps,
    slide.whyItMatters,
    slide.warning,
    slide.expectedResult,
    slide.moreDetail,
    chapterOf(slide).title,
    screenshotOf(slide)?.altText,
  ]);
}

const slideTexts = new Map(guideSlides.map((slide) => [slide.id, slideText(slide)]));

/** The landing's results: nothing for an empty query, else the first eight matching slides in slide order. */
export const searchSlides = (query: string): GuideSlide[] => searchLimited(guideSlides, (slide) => slideTexts.get(slide.id)!, query);

/** The troubleshooting view's topics: all of them for an empty query. */
export const filterTopics = (query: string, topics: readonly GuideTopic[] = guideTopics): GuideTopic[] =>
  searchAll(topics, (topic) => searchText([topic.question, topic.answer, ...topic.searchTerms]), query);
