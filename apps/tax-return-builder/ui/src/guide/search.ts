// The guide's search: the query trimmed and lower-cased under South African
// English rules, found inside a slide's or a troubleshooting entry's texts.

import type { GuideContent, GuideSlide, GuideTroubleshootingEntry } from './model';

export const searchResultLimit = 8;

export const normalisedQuery = (query: string) => query.trim().toLocaleLowerCase('en-ZA');

const lowered = (parts: readonly (string | undefined)[]) => parts.filter((part) => part !== undefined).join('\n').toLocaleLowerCase('en-ZA');

const entryText = (entry: GuideTroubleshootingEntry) => lowered([entry.question, entry.answer, ...entry.searchTerms]);

function slideText(content: GuideContent, slide: GuideSlide): string {
  const chapter = content.chapters.find((c) => c.id === slide.chapterId);
  return lowered([
    slide.title,
    slide.sentence,
    ...slide.steps,
    slide.whyItMatters,
    slide.expectedResult,
    slide.warning,
    slide.moreDetail,
    chapter?.title,
    chapter?.summary,
    ...(slide.troubleshootingTopics ?? []),
    ...slide.callouts.flatMap((callout) => [callout.label, callout.explanation]),
  ]);
}

/** Every matching slide in registry order; an empty query matches everything. */
export function matchingSlides(content: GuideContent, query: string): GuideSlide[] {
  const wanted = normalisedQuery(query);
  if (wanted === '') return [...content.slides];
  const named = new Set(content.troubleshooting.filter((entry) => entryText(entry).includes(wanted)).flatMap((entry) => entry.slideIds));
  return content.slides.filter((slide) => named.has(slide.id) || slideText(content, slide).includes(wanted));
}

/** The landing's results: none for an empty query, else the first eight matches. */
export const landingResults = (content: GuideContent, query: string) =>
  normalisedQuery(query) === '' ? [] : matchingSlides(content, query).slice(0, searchResultLimit);

/** The walkthrough rail's results: the first eight matches. */
export const railResults = (content: GuideContent, query: string) => matchingSlides(content, query).slice(0, searchResultLimit);

export const landingResultsLine = (count: number) => (count === 0 ? 'No matching slides' : `${count} matching slides`);
export const railResultsLine = (count: number) => (count === 0 ? 'No matches' : `${count} matches`);

/** The troubleshooting entries that match; all of them for an empty query. */
export function matchingEntries(content: GuideContent, query: string): GuideTroubleshootingEntry[] {
  const wanted = normalisedQuery(query);
  return content.troubleshooting.filter((entry) => wanted === '' || entryText(entry).includes(wanted));
}

export const entryCountLine = (count: number) => `${count} control ${count === 1 ? 'answer' : 'answers'}`;
export const noEntryLine = (query: string) =>
  `No control question matches “${query}”. Try a shorter search such as “save”, “warnings”, or “deferred”.`;

/** Keys typed into a field, text area, selector or editable element are left to it. */
export function isTypingTarget(target: { tagName?: string; isContentEditable?: boolean } | null | undefined): boolean {
  if (!target) return false;
  const tag = (target.tagName ?? '').toUpperCase();
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || target.isContentEditable === true;
}
