// The header's small "Sanitize" label: shown for 10 seconds, hidden for five
// minutes, and so on while the window is open. Time comes from a clock the
// window is given, so the cycle can be stepped through without waiting.

import { useEffect, useState } from 'react';

export const SANITIZE_SHOWN_MS = 10_000;
export const SANITIZE_HIDDEN_MS = 5 * 60_000;

export interface Clock {
  now(): number;
  /** Calls `run` after `ms`; the answer cancels it. */
  after(ms: number, run: () => void): () => void;
}

export const systemClock: Clock = {
  now: () => Date.now(),
  after: (ms, run) => {
    const timer = setTimeout(run, ms);
    return () => clearTimeout(timer);
  },
};

/** Whether the label shows `elapsedMs` after the window opened, and for how long that stays so. */
export function sanitize_phase(elapsedMs: number): { shown: boolean; changesInMs: number } {
  const into = ((elapsedMs % (SANITIZE_SHOWN_MS + SANITIZE_HIDDEN_MS)) + SANITIZE_SHOWN_MS + SANITIZE_HIDDEN_MS) % (SANITIZE_SHOWN_MS + SANITIZE_HIDDEN_MS);
  return into < SANITIZE_SHOWN_MS ? { shown: true, changesInMs: SANITIZE_SHOWN_MS - into } : { shown: false, changesInMs: SANITIZE_SHOWN_MS + SANITIZE_HIDDEN_MS - into };
}

/**
 * Runs the cycle from `start`: tells `show` the label's state now and at
 * each change after. The answer stops it.
 */
export function run_sanitize_cycle(clock: Clock, start: number, show: (shown: boolean) => void): () => void {
  let cancel = () => {};
  const step = () => {
    const phase = sanitize_phase(clock.now() - start);
    show(phase.shown);
    cancel = clock.after(phase.changesInMs, step);
  };
  step();
  return () => cancel();
}

export function useSanitizeLabel(clock: Clock): boolean {
  const [start] = useState(() => clock.now());
  const [shown, setShown] = useState(true);
  useEffect(() => run_sanitize_cycle(clock, start, setShown), [clock, start]);
  return shown;
}
