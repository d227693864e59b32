// What the procedures page's two panels are given: the command wrappers they
// call (the shell's command module provides them), the engagement the paper
// belongs to, and the page's callbacks. A small store lets each panel keep
// its state outside React, so its steps can be driven and tested directly.

import { useEffect, useRef, useSyncExternalStore } from 'react';
import { unexpectedFailure, type Problem } from '@ledvik/ui-shared/failure';
import type { PaperApi } from '../../paperApi';
import type { Engagement } from '../engagement';
import type { Paper } from '../records';

export type ProcedurePanelCalls = Pick<
  PaperApi,
  | 'procedureLibraryStatus'
  | 'previewProcedureLibrary'
  | 'installProcedureLibrary'
  | 'rollbackProcedureLibrary'
  | 'planProcedureUpdate'
  | 'saveEngagement'
  | 'pickJson'
>;

/** The page a panel works for: the paper and engagement as they stand now, and where changes go. */
export interface PanelHost {
  paper(): Paper;
  engagement(): Engagement;
  /** Hands over a changed paper (to the window's save queue). */
  onPaper(paper: Paper): void;
  /** Hands over the saved engagement. */
  onEngagement(engagement: Engagement): void;
  /** Shows a problem in the page's problem area; null clears it. */
  onProblem(text: string | null): void;
}

/** A failure's own message, or `fallback` when it brings none a user can read. */
export function failureText(problem: Problem, fallback: string): string {
  return problem.code === unexpectedFailure.code || problem.message.trim() === '' ? fallback : problem.message;
}

/** A tiny observable state for a panel. */
export class PanelStore<S> {
  private listeners = new Set<() => void>();
  constructor(private value: S) {}

  get state(): S {
    return this.value;
  }

  protected set(change: Partial<S>): void {
    this.value = { ...this.value, ...change };
    for (const listener of this.listeners) listener();
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly snapshot = (): S => this.value;
}

/**
 * One panel for the life of the component: made once over a host that
 * always reads the newest props, its state followed, and closed (so replies
 * on their way are dropped) when the component goes.
 */
export function usePanel<S, P extends PanelStore<S> & { close(): void }>(host: PanelHost, make: (host: PanelHost) => P, opened?: (panel: P) => void): [P, S] {
  const latest = useRef(host);
  latest.current = host;
  const made = useRef<P | null>(null);
  if (made.current === null) {
    made.current = make({
      paper: () => latest.current.paper(),
      engagement: () => latest.current.engagement(),
      onPaper: (paper) => latest.current.onPaper(paper),
      onEngagement: (engagement) => latest.current.onEngagement(engagement),
      onProblem: (text) => latest.current.onProblem(text),
    });
  }
  const panel = made.current;
  useEffect(() => {
    opened?.(panel);
    return () => panel.close();
  }, [panel]);
  const state = useSyncExternalStore(panel.subscribe, panel.snapshot, panel.snapshot);
  return [panel, state];
}
