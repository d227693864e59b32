import { describe, expect, it } from 'vitest';
import { findRepeatedKey } from './repeatedKeys';

describe('repeated key scan', () => {
  it.each([
    ['{"a":1,"a":2}', { key: 'a', path: '$' }],
    ['{"a":{"b":1,"c":[{"d":1,"d":2}]}}', { key: 'd', path: '$.a.c[0]' }],
    ['[{"x":1},{"y":1,"y":1}]', { key: 'y', path: '$[1]' }],
    ['{"a":1,"\\u0061":2}', { key: 'a', path: '$' }],
    ['{"a":"\\"a\\":1,","a":2}', { key: 'a', path: '$' }],
  ])('finds the repeat in %s', (text, found) => {
    expect(findRepeatedKey(text)).toEqual(found);
  });

  it.each([
    '{"a":1,"b":{"a":2}}', '[{"a":1},{"a":2}]', '{"a":"a","b":"a"}', '{"k":["a","a"]}', '"a"', '{"a\\\\":1,"a":2}',
  ])('passes %s', (text) => {
    expect(findRepeatedKey(text)).toBeNull();
  });
});
