import { describe, expect, it } from 'vitest';
import { break_pieces } from './breakableText';

describe('break_pieces', () => {
  it.each([
    ['thabo@mokoenalogistics.co.za', ['thabo@', 'mokoenalogistics.', 'co.', 'za']],
    ['Mokoena Logistics (Pty) Ltd', ['Mokoena Logistics (Pty) Ltd']],
    ['Anne-Marie van der Merwe', ['Anne-', 'Marie van der Merwe']],
    ['C:\\Clients\\Acme_2026', ['C:\\', 'Clients\\', 'Acme_', '2026']],
    ['P.O. Box 12', ['P.', 'O. Box 12']],
    ['', ['']],
  ])('cuts %j only after its break points', (text, pieces) => {
    expect(break_pieces(text)).toEqual(pieces);
    expect(break_pieces(text).join('')).toBe(text);
  });
});
