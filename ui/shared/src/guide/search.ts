// A guide's search, the same in every program: the query trimmed and
// lower-cased under the South African English locale and found as a
// substring of an entry's joined texts; the lines that count the results;
// and the keys a guide leaves to the field being typed in.

export const searchResultLimit = 8;

export const normalisedQuery = (query: string) => query.trim().toLocaleLowerCase('en-ZA');

/** An entry's texts joined and lower-cased for matching; absent parts are left out. */
export const searchText = (parts: readonly (string | undefined)[]) =>
  parts
    .filter((part): part is string => part !== undefined && part !== '')
    .join(' ')
    .toLocaleLowerCase('en-ZA');

/** The landing's slide results: nothing for an empty query, else the first eight entries whose text holds it, in order. */
export function searchLimited<T>(entries: readonly T[], textOf: (entry: T) => string, query: string): T[] {
  const wanted = normalisedQuery(query);
  if (wanted === '') return [];
  return entries.filter((entry) => textOf(entry).includes(wanted)).slice(0, searchResultLimit);
}

/** Every entry whose text holds the query; all of them for an empty query. */
export function searchAll<T>(entries: readonly T[], textOf: (entry: T) => string, query: string): T[] {
  const wanted = normalisedQuery(query);
  return entries.filter((entry) => textOf(entry).includes(wanted));
}

export const slideResultsHeading = (count: number) => (count === 0 ? 'No matching slides' : `${count} matching slides`);

export const topicCountLine = (count: number) => `${count} control ${count === 1 ? 'answer' : 'answers'}`;

/** Whether a key press belongs to a field being typed in, where the guide's keys do not act. */
export function typingIn(target: EventTarget | null): boolean {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}
