// Text forms shared by the detector and the key normaliser: whitespace
// collapsing, soft-hyphen spellings, token edges and whole-word patterns.

/** A letter, digit or underscore: the characters that make up a word. */
const wordChar = '[\\p{L}\\p{Nd}_]';

/** A word boundary: between a word character and any other character (or an end of the text). */
export const B = `(?:(?<=${wordChar})(?!${wordChar})|(?<!${wordChar})(?=${wordChar}))`;

/** A pattern of whole words; `flags` always gain `u`, and `i` unless `caseSensitive`. */
export function wordPattern(source: string, flags = '', caseSensitive = false): RegExp {
  const all = new Set(`u${caseSensitive ? '' : 'i'}${flags}`);
  return new RegExp(source.replace(/\\b/g, B), [...all].join(''));
}

/** Every run of whitespace becomes one space; the result is trimmed. */
export function collapse(text: string): string {
  return text.replace(/\s+/gu, ' ').trim();
}

const softHyphen = '\u00AD';

/** The collapsed value with soft hyphens removed, and with them turned into spaces (duplicates dropped). */
export function soft_hyphen_forms(value: string): string[] {
  const collapsed = collapse(value);
  const removed = collapsed.split(softHyphen).join('');
  const spaced = collapse(collapsed.split(softHyphen).join(' '));
  return removed === spaced ? [removed] : [removed, spaced];
}

/** A token without leading brackets or quotes and without trailing punctuation, brackets or quotes. */
export function strip_edges(token: string): string {
  return token.replace(/^[(['"]+/u, '').replace(/[,;:)\]'"]+$/u, '');
}

/** Trailing `,`, `;` and `:` removed. */
export function trim_list_punctuation(text: string): string {
  return text.replace(/[,;:]+$/u, '');
}

const particles = new Set(['de', 'du', 'van', 'der', 'den', 'la', 'le', 'of', '&', 'and', 'en']);

export function is_particle(word: string): boolean {
  return particles.has(word.toLowerCase());
}

export interface Token {
  text: string;
  start: number;
  end: number;
}

/** The maximal runs of non-whitespace, with their offsets. */
export function tokens(text: string): Token[] {
  return [...text.matchAll(/\S+/gu)].map((m) => ({ text: m[0], start: m.index, end: m.index + m[0].length }));
}
