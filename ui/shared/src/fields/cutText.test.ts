import { describe, expect, it } from 'vitest';
import { cutText } from './cutText';

describe('a cut field says what it cut', () => {
  it.each([
    ['nothing over', 'abcd', 'abcd', null],
    ['one over', 'abcde', 'abcd', 'Only the first 4 characters are kept. The last one was cut.'],
    ['three over', 'abcdefg', 'abcd', 'Only the first 4 characters are kept. The last 3 were cut.'],
  ])('%s', (_, typed, kept, notice) => {
    expect(cutText(4, typed)).toEqual({ kept, notice });
  });
});
