import { describe, expect, it } from 'vitest';
import { isPresent, newId, readAmount } from './amounts';

describe('readAmount', () => {
  it.each<[unknown, number]>([
    ['R 1,234.50', 1234.5],
    ['r1 234.50', 1234.5],
    ['(500)', -500],
    ['R(500)', -500],
    ['( R 500 )', -500],
    ['(-500)', -500],
    ['12%', 12],
    ['1e3', 1000],
    ['-2.5E-1', -0.25],
    ['  42  ', 42],
    ['.5', 0.5],
    ['abc', 0],
    ['', 0],
    ['   ', 0],
    ['R', 0],
    ['12%%', 0],
    ['1,2,3', 123],
    ['1e400', 0],
    ['0x10', 0],
    ['Infinity', 0],
    [undefined, 0],
    [null, 0],
    [37.25, 37.25],
    [-4, -4],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])('reads %j as %d', (stored, expected) => {
    expect(readAmount(stored)).toBe(expected);
  });
});

describe('isPresent', () => {
  it.each<[unknown, boolean]>([
    [undefined, false],
    [null, false],
    ['', false],
    ['  ', false],
    ['0', true],
    [0, true],
    [false, true],
    ['x', true],
  ])('%j is present: %s', (value, expected) => {
    expect(isPresent(value)).toBe(expected);
  });
});

describe('newId', () => {
  it('draws a different identifier each time', () => {
    const ids = new Set(Array.from({ length: 50 }, () => newId()));
    expect(ids.size).toBe(50);
    for (const id of ids) expect(id).toMatch(/^([0-9a-f-]{36}|id_[0-9a-z]{8})$/);
  });

  it('falls back to id_ and eight base-36 characters without a UUID source', () => {
    const crypto = globalThis.crypto;
    Object.defineProperty(globalThis, 'crypto', { value: {}, configurable: true });
    try {
      expect(newId()).toMatch(/^id_[0-9a-z]{8}$/);
    } finally {
      Object.defineProperty(globalThis, 'crypto', { value: crypto, configurable: true });
    }
  });
});
