import { describe, expect, it, vi } from 'vitest';
import { interleaveTips, startTipRotation, tipIndexAt } from './tips';
import { busyLines } from './lines';

describe('tipIndexAt', () => {
  it('stays quiet, then starts at the chosen tip and walks on, wrapping', () => {
    const cases: Array<[number, number | null]> = [
      [0, null],
      [3999, null],
      [4000, 5],
      [11999, 5],
      [12000, 6],
      [20000, 0],
      [28000, 1],
    ];
    for (const [ms, index] of cases) expect(tipIndexAt(ms, 5, 7), `${ms} ms`).toBe(index);
  });

  it('shows nothing without tips', () => {
    expect(tipIndexAt(60000, 0, 0)).toBeNull();
  });
});

describe('interleaveTips', () => {
  it('puts a light line after every second standard line', () => {
    expect(interleaveTips(['s1', 's2', 's3', 's4', 's5'], ['l1', 'l2', 'l3'])).toEqual([
      's1', 's2', 'l1', 's3', 's4', 'l2', 's5', 'l3',
    ]);
  });
});

describe('startTipRotation on the clock', () => {
  it('shows nothing for 4 s, then the random start, then the next in order every 8 s; stops when hidden', () => {
    vi.useFakeTimers();
    try {
      const shown: number[] = [];
      const stop = startTipRotation(21, () => 0.99, (i) => shown.push(i));
      vi.advanceTimersByTime(3999);
      expect(shown).toEqual([]);
      vi.advanceTimersByTime(16001); // 20 s in all
      expect(shown).toEqual([20, 0, 1]);
      stop();
      vi.advanceTimersByTime(60000);
      expect(shown).toEqual([20, 0, 1]);
    } finally {
      vi.useRealTimers();
    }
  });

  it('an overlay hidden before 4 s never shows a tip', () => {
    vi.useFakeTimers();
    try {
      const shown: number[] = [];
      const stop = startTipRotation(21, () => 0, (i) => shown.push(i));
      vi.advanceTimersByTime(3900);
      stop();
      vi.advanceTimersByTime(30000);
      expect(shown).toEqual([]);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('the busy lines', () => {
  it('are the 14 tips with a remark after every second one, 21 in all', () => {
    expect(busyLines).toHaveLength(21);
    expect(busyLines[2]).toBe('Debits on the left, credits on the right, coffee in the middle.');
    expect(busyLines[18]).toBe('ISA 330.20: agree the financial statements to the underlying accounting records.');
    expect(busyLines[19]).toBe('ISA 315: understand the entity and its environment before you assess the risks.');
    expect(busyLines[20]).toBe('Tick, tick, cross-reference. Nearly there.');
    expect(new Set(busyLines).size).toBe(21);
  });
});
