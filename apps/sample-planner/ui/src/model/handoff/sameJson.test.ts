import { describe, expect, it } from 'vitest';
import { sameJsonList, sameJsonValue } from './sameJson';

describe('two values that write the same JSON', () => {
  it.each([
    ['equal nested values', { a: [1, 'x', null, { b: true }] }, { a: [1, 'x', null, { b: true }] }, true],
    ['members in another order', { a: 1, b: 2 }, { b: 2, a: 1 }, false],
    ['a member more', { a: 1 }, { a: 1, b: 2 }, false],
    ['a member fewer', { a: 1, b: 2 }, { a: 1 }, false],
    ['a number and its text', { a: 1 }, { a: '1' }, false],
    ['null and an empty object', { a: null }, { a: {} }, false],
    ['a list and an object', [], {}, false],
    ['an object and a list', {}, [], false],
    ['lists of other lengths', [1, 2], [1, 2, 3], false],
    ['a difference deep down', [{ a: [{ b: '0.10' }] }], [{ a: [{ b: '0.1' }] }], false],
    ['equal texts', 'café', 'café', true],
    ['numbered members', { 2: 'x', 10: 'y' }, { 10: 'y', 2: 'x' }, true],
  ])('%s', (_, a, b, same) => {
    expect(sameJsonValue(a, b)).toBe(same);
    expect(sameJsonValue(b, a)).toBe(same);
    // The walk agrees with the texts the two values write.
    expect(JSON.stringify(a) === JSON.stringify(b)).toBe(same);
  });
});

describe('two long lists that write the same JSON', () => {
  const list = (n: number) => Array.from({ length: n }, (_, i) => ({ row: i, amount: `${i}.00` }));
  it.each([
    ['equal lists over several slices', list(7), list(7), true],
    ['a difference in the last slice', list(7), [...list(6), { row: 6, amount: '6.01' }], false],
    ['a difference in the first slice', [{ row: 0, amount: '0' }, ...list(7).slice(1)], list(7), false],
    ['lists of other lengths', list(7), list(6), false],
    ['empty lists', [], [], true],
  ])('%s', async (_, a, b, same) => {
    expect(await sameJsonList(a, b, 3)).toBe(same);
    expect(JSON.stringify(a) === JSON.stringify(b)).toBe(same);
  });
});
