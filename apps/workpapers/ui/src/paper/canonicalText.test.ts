import { describe, expect, it } from 'vitest';

import { canonicalText } from './canonicalText';

describe('canonicalText', () => {
  it.each([
    ['codeUnits', { b: 1, 10: 2, 9: 3 }, '{"10":2,"9":3,"b":1}'],
    ['indicesFirst', { b: 1, 10: 2, 9: 3 }, '{"9":3,"10":2,"b":1}'],
    // Leading zeros and numbers past the last index are plain keys.
    ['indicesFirst', { '01': 1, '4294967295': 2, '4294967294': 3, a: 4 }, '{"4294967294":3,"01":1,"4294967295":2,"a":4}'],
    // UTF-16 code units, not code points: U+FF61 sorts after a surrogate pair's lead unit.
    ['codeUnits', { '\uff61': 1, '\u{1f600}': 2, B: 3, a: 4 }, '{"B":3,"a":4,"\u{1f600}":2,"\uff61":1}'],
  ] as const)('orders keys by %s', (order, value, text) => {
    expect(canonicalText(value, order)).toBe(text);
  });

  it('writes nested values compactly and leaves absent members out', () => {
    const value = { z: [1, undefined, { y: true, x: null }], a: { c: 'x', b: undefined }, n: [0.1, 1e21, -0, 5e-7] };
    expect(canonicalText(value, 'codeUnits')).toBe('{"a":{"c":"x"},"n":[0.1,1e+21,0,5e-7],"z":[1,null,{"x":null,"y":true}]}');
  });

  it('escapes only the quotation mark, the backslash and control characters', () => {
    expect(canonicalText({ 'k"': 'a"b\\c\n\t\u0001\u2028é/<' }, 'codeUnits')).toBe('{"k\\"":"a\\"b\\\\c\\n\\t\\u0001\u2028é/<"}');
  });
});
