import { describe, expect, it } from 'vitest';
import { KeywordAutomaton } from './keywordAutomaton';

/** Every occurrence of every keyword, as `id@end`, by looking for each keyword everywhere. */
function everyOccurrence(keywords: readonly string[], text: string): string[] {
  const out: string[] = [];
  keywords.forEach((keyword, id) => {
    if (keyword === '') return;
    for (let at = text.indexOf(keyword); at >= 0; at = text.indexOf(keyword, at + 1)) out.push(`${id}@${at + keyword.length}`);
  });
  return out.sort();
}

function swept(automaton: KeywordAutomaton, text: string): string[] {
  const out: string[] = [];
  automaton.scan(text, (id, end) => void out.push(`${id}@${end}`));
  return out.sort();
}

describe('KeywordAutomaton', () => {
  let seed = 7;
  const next = (n: number) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed % n;
  };
  const word = (alphabet: string, length: number) => Array.from({ length }, () => alphabet[next(alphabet.length)]).join('');

  it.each([
    ['a few keywords sharing beginnings and endings', ['he', 'she', 'his', 'hers', 'h', ''], 'ushers and his sheep, hhe'],
    ['keywords beyond ASCII', ['straße', 'ß', 'ünal', 'nal'], 'ünal straße gmbh ßß'],
  ])('finds every occurrence: %s', (_name, keywords, text) => {
    expect(swept(new KeywordAutomaton(keywords), text)).toEqual(everyOccurrence(keywords, text));
  });

  it('finds every occurrence with more nodes than take the quick steps, and in units', () => {
    // About 40,000 nodes: most are stepped the long way.
    const keywords = Array.from({ length: 5_000 }, () => word('abcdé', 4 + next(8)));
    const text = Array.from({ length: 400 }, () => (next(3) === 0 ? keywords[next(keywords.length)]! : word('abcdé ', 12))).join('');
    const automaton = new KeywordAutomaton(keywords);
    const expected = everyOccurrence(keywords, text);
    expect(expected.length).toBeGreaterThan(100);
    expect(swept(automaton, text)).toEqual(expected);
    const units = Uint16Array.from(text, (ch) => ch.charCodeAt(0));
    const inUnits: string[] = [];
    automaton.scanUnits(units, units.length, (id, end) => void inUnits.push(`${id}@${end}`));
    expect(inUnits.sort()).toEqual(expected);
    const seen = new Uint32Array(keywords.length);
    const distinct: number[] = [];
    automaton.distinct(text, seen, 1, distinct);
    expect(distinct.sort((a, b) => a - b)).toEqual([...new Set(expected.map((hit) => Number(hit.split('@')[0])))].sort((a, b) => a - b));
  });
});
