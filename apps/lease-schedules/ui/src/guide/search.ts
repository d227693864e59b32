// The guide's search: the query trimmed and lower-cased under the South
// African English locale, matched as a substring of each slide's or topic's
// joined texts.

import { guideTopics } from './content';
import { chapterOf, guideSlides, screenshotOf, type GuideSlide, type GuideTopic } from './model';

export const searchResultLimit = 8;

export const normalisedQuery = (query: string) => query.trim().toLocaleLowerCase('en-ZA');

function slideText(slide: GuideSlide): string {
  return [
    slide.id,
    slide.title,
    slide.sentence,
    ...slide.steps,
    slide.whyItMatters,
    slide.warning ?? '',
    slide.expectedResult,
    slide.moreDetail ?? '',
    chapterOf(slide).title,
    screenshotOf(slide)?.altText ?? '',
  ]
    .join(' ')
    .toLocaleLowerCase('en-ZA');
}

const slideTexts = new Map(guideSlides.map((slide) => [slide.id, slideText(slide)]));

/** The landing's results: nothing for an empty query, else the first eight matching slides in slide order. */
export function searchSlides(query: string): GuideSlide[] {
  const wanted = normalisedQuery(query);
  if (wanted === '') return [];
  return guideSlides.filter((slide) => slideTexts.get(slide.id)!.includes(wanted)).slice(0, searchResultLimit);
}

export const slideResultsHeading = (count: number) => (count === 0 ? 'No matching slides' : `${count} matching slides`);

/** The troubleshooting view's topics: all of them for an empty query. */
export function filterTopics(query: string, topics: readonly GuideTopic[] = guideTopics): GuideTopic[] {
  const wanted = normalisedQuery(query);
  return topics.filter((topic) => [topic.question, topic.answer, ...topic.searchTerms].join(' ').toLocaleLowerCase('en-ZA').includes(wanted));
}

export const topicCountLine = (count: number) => `${count} control ${count === 1 ? 'answer' : 'answers'}`;
