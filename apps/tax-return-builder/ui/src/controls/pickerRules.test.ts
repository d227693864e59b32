import { describe, expect, it } from 'vitest';
import { filterPickerOptions, movedActive, noMatchText, placePicker } from './pickerRules';

const options = [
  { value: 'a', label: 'Donations', group: 'Permanent', keywords: 's18A' },
  { value: 'b', label: 'Fines and penalties', group: 'Permanent', keywords: 's23(o)' },
  { value: 'c', label: 'Wear and tear', group: 'Temporary', keywords: 's11(e) donations' },
  { value: 'd', label: 'Provisions', group: 'Temporary', keywords: 's23(e)' },
];

describe('the picker filter', () => {
  it.each([
    ['', ['a', 'b', 'c', 'd']],
    ['  DONAT ', ['a', 'c']],
    ['temporary', ['c', 'd']],
    ['s23', ['b', 'd']],
    ['tion', ['a', 'c']],
    ['nothing', []],
  ])('%j keeps %j', (typed, values) => {
    expect(filterPickerOptions(options, typed).map((o) => o.value)).toEqual(values);
  });

  it('names the text when nothing matches, and the keys go round', () => {
    expect(noMatchText(' xyz ')).toBe('No items match \u201cxyz\u201d.');
    expect([movedActive(3, 4, 'ArrowDown'), movedActive(0, 4, 'ArrowUp'), movedActive(1, 4, 'ArrowDown')]).toEqual([0, 3, 2]);
  });
});

describe('the picker placement', () => {
  const window = { width: 1000, height: 800 };
  it.each([
    ['room below', { top: 100, bottom: 130, left: 50, width: 300 }, 320, { top: 134, maxHeight: 320, above: false }],
    ['little room below, more above', { top: 700, bottom: 730, left: 50, width: 300 }, 320, { top: 376, maxHeight: 320, above: true }],
    ['room below caps the height', { top: 500, bottom: 530, left: 50, width: 300 }, 320, { top: 534, maxHeight: 258, above: false }],
    ['a short list fits below', { top: 700, bottom: 730, left: 50, width: 300 }, 50, { top: 734, maxHeight: 120, above: false }],
  ])('%s', (_, anchor, height, expected) => {
    expect(placePicker(anchor, window, height)).toMatchObject(expected);
  });

  it('keeps 8 pixels from the sides', () => {
    expect(placePicker({ top: 10, bottom: 40, left: 900, width: 300 }, window).left).toBe(692);
    expect(placePicker({ top: 10, bottom: 40, left: -20, width: 300 }, window).left).toBe(8);
  });
});
