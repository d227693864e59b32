import { describe, expect, it } from 'vitest';
import { exportCents, roundCents, roundRand } from './rounding';

describe('the one rounding', () => {
  it.each([
    [-0.015, -0.01],
    [0.015, 0.02],
    [-0.005, 0],
    [0.005, 0.01],
    [-2500.005, -2500],
    [2500.005, 2500.01],
    [0.125, 0.13],
    [-0.125, -0.12],
    [54000.004, 54000],
    // 1.005 is stored just below itself: on screen and in journals it is 1.00.
    [1.005, 1],
    [-0.004, 0],
  ])('%d to cents is %d', (x, cents) => {
    expect(roundCents(x)).toBe(cents);
    expect(Object.is(roundCents(x), -0)).toBe(false);
  });

  it.each([
    [1.005, 1.01],
    [-1.005, -1],
    [-0.015, -0.01],
    [2500.005, 2500.01],
    [Number.NaN, 0],
    [Number.POSITIVE_INFINITY, 0],
  ])('%d exported is %d', (x, cents) => expect(exportCents(x)).toBe(cents));

  it.each([
    [0.5, 1],
    [-0.5, 0],
    [-1234.5, -1234],
    [1234.49, 1234],
    [-1234.51, -1235],
  ])('%d to whole rand is %d', (x, rand) => {
    expect(roundRand(x)).toBe(rand);
    expect(Object.is(roundRand(x), -0)).toBe(false);
  });
});
