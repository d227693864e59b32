// What holds a screen's save while one of its date fields shows a text it
// refused (an impossible date such as 31/02/2025): the field keeps the date
// it held before, so a save would store that one under a refusal on screen.
// Each date field tells the screen its refusal through `onProblemChange`,
// or, inside a `DateRefusalScope`, tells the scope by its label; the screen
// disables its save and says which field to correct.

import { createContext, createElement, useCallback, useRef, useState, type ReactNode } from 'react';

/** The line that names the fields to correct, or null when none holds the save; `what` says what they show. */
export function refusalHold(refused: readonly string[], what = 'a date field shows a date it refused'): string | null {
  if (refused.length === 0) return null;
  const names = refused.map((label) => `"${label}"`);
  const listed = names.length === 1 ? names[0] : `${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;
  return `Correct ${listed} first: nothing is saved while ${what}.`;
}

/** The labels of the fields that show a refusal, in the order they first did; the same list when nothing changed. */
export function withRefusal(refused: string[], label: string, problem: string | null): string[] {
  const listed = refused.includes(label);
  if (problem === null) return listed ? refused.filter((l) => l !== label) : refused;
  return listed ? refused : [...refused, label];
}

export interface DateRefusals {
  /** The `onProblemChange` of the field with this label (the same function on every render). */
  report: (label: string) => (problem: string | null) => void;
  /** The line naming the fields to correct, or null while nothing holds the save. */
  hold: string | null;
}

export function useDateRefusals(): DateRefusals {
  const [refused, setRefused] = useState<string[]>([]);
  const reporters = useRef(new Map<string, (problem: string | null) => void>());
  const report = useCallback((label: string) => {
    let reporter = reporters.current.get(label);
    if (!reporter) {
      reporter = (problem) => setRefused((now) => withRefusal(now, label, problem));
      reporters.current.set(label, reporter);
    }
    return reporter;
  }, []);
  return { report, hold: refusalHold(refused) };
}

/** The reporter of the scope a date field stands in, if any. */
export const DateRefusalContext = createContext<DateRefusals['report'] | null>(null);

/** Every date field inside tells these refusals of its own, by its label. */
export function DateRefusalScope({ refusals, children }: { refusals: DateRefusals; children?: ReactNode }) {
  return createElement(DateRefusalContext.Provider, { value: refusals.report }, children);
}
