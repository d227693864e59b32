import { describe, expect, it } from 'vitest';
import { storedDocumentText, storedDocumentTextInSteps } from './storedText';

// The texts the desktop program writes for these values (its JSON writer's
// pretty form, members in byte order, floats always a float).
describe('the text a document is stored as', () => {
  it.each([
    ['integers as sent', { a: 5, b: -7, c: 0, d: -0, e: 1e16, f: 18446744073709551615 }, '{\n  "a": 5,\n  "b": -7,\n  "c": 0,\n  "d": 0,\n  "e": 10000000000000000,\n  "f": 1.8446744073709552e19\n}'],
    ['floats with a fraction or an exponent', [1.25, -0.5, 0.00001, 0.000001, 1.5e-7, 123456789012345680000, 1e21, 1234567.125], '[\n  1.25,\n  -0.5,\n  0.00001,\n  1e-6,\n  1.5e-7,\n  1.2345678901234568e20,\n  1e21,\n  1234567.125\n]'],
    ['escapes', ['"\\\n\t\r\b\f\u0001\u001f\u007f/é😀'], '[\n  "\\"\\\\\\n\\t\\r\\b\\f\\u0001\\u001f\u007f/é😀"\n]'],
    ['members in byte order, left-out members gone', { b: 1, a: { z: [], y: {} }, '\uffff': 1, '😀': 2, B: undefined, f: () => 1 }, '{\n  "a": {\n    "y": {},\n    "z": []\n  },\n  "b": 1,\n  "\uffff": 1,\n  "😀": 2\n}'],
    ['what JSON makes of the rest', { when: new Date('2027-01-04T06:00:00.000Z'), gone: [undefined, NaN, Infinity, null, true, false] }, '{\n  "gone": [\n    null,\n    null,\n    null,\n    null,\n    true,\n    false\n  ],\n  "when": "2027-01-04T06:00:00.000Z"\n}'],
  ] as const)('%s', async (_, value, text) => {
    expect(storedDocumentText(value)).toBe(text);
    // Made a piece at a time, two elements a piece, the text is the same.
    expect(await storedDocumentTextInSteps(value, 2, async () => {})).toBe(text);
    // The same value as the JSON the page sends.
    expect(JSON.parse(text)).toEqual(JSON.parse(JSON.stringify(value)));
  });

  it.each([1, 2, 3, 7, 2000])('is the same made in pieces of %i elements', async (chunk) => {
    const document = {
      rows: Array.from({ length: 7 }, (_, i) => ({ z: i, a: [i, { y: null, b: 'x' }], m: i % 2 === 0 ? undefined : 1.5 })),
      empty: [],
      short: [1],
      when: new Date('2027-01-04T06:00:00.000Z'),
      gone: undefined,
      nested: { list: [[1, 2], []] },
    };
    const text = storedDocumentText(document);
    expect(await storedDocumentTextInSteps(document, chunk, async () => {})).toBe(text);
    expect(text).toContain('\n  "rows": [\n    {\n      "a": [\n        0,\n');
  });
});
