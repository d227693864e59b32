// When the busy indicator shows which tip: nothing for the first seconds,
// then a tip picked at random, then the following tips in list order.

/** Quiet time before the first tip, and how long each tip stays. */
export const firstTipAfterMs = 4000;
export const tipEveryMs = 8000;

/**
 * The index of the tip to show `elapsedMs` after the indicator appeared, when
 * the first tip shown is `firstIndex`; null while no tip shows yet.
 */
export function tipIndexAt(elapsedMs: number, firstIndex: number, count: number): number | null {
  if (count <= 0 || elapsedMs < firstTipAfterMs) return null;
  const steps = Math.floor((elapsedMs - firstTipAfterMs) / tipEveryMs);
  return (((firstIndex + steps) % count) + count) % count;
}

export { interleaveTips } from './lines';

/**
 * Runs the tips of one appearance: nothing for the first seconds, then the
 * tip `random` picks, then the next one in list order every few seconds,
 * wrapping. `show` receives each tip's index; the returned stop ends the
 * timers (the tips start afresh on the next appearance).
 */
export function startTipRotation(count: number, random: () => number, show: (index: number) => void): () => void {
  if (count <= 0) return () => {};
  let index = Math.min(count - 1, Math.max(0, Math.floor(random() * count)));
  let every: ReturnType<typeof setInterval> | undefined;
  const first = setTimeout(() => {
    show(index);
    every = setInterval(() => {
      index = (index + 1) % count;
      show(index);
    }, tipEveryMs);
  }, firstTipAfterMs);
  return () => {
    clearTimeout(first);
    if (every !== undefined) clearInterval(every);
  };
}
