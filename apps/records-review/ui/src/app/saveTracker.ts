// The save state of one opened paper, and the queued save that serialises
// its saves: every queued save is sent and answered, each after the one
// before has settled and carrying the revision that one returned.

import type { Paper } from '../records';

export class SaveTracker {
  /** The revision this tracker's last successful save returned; null until then. */
  revision: number | null = null;
  /** Saves queued and not yet finished. */
  pending = 0;
  /** Edits made to the paper under this tracker. */
  edits = 0;
  /** The paper holds edits no successful save has covered. */
  dirty = false;
  /** The last queued save; the next one starts once it has settled. */
  chain: Promise<unknown> = Promise.resolve();

  /** Whether closing or changing client now would lose work. */
  holdsWork(): boolean {
    return this.dirty || this.pending > 0;
  }
}

export type SaveStatus = 'saved' | 'saving' | 'unsaved' | 'failed';

/** What the queued save tells the window, applied only while its tracker is current. */
export interface SaveHooks {
  isCurrent(tracker: SaveTracker): boolean;
  setStatus(status: SaveStatus): void;
  /** The stored revision of a save, for the paper being edited. */
  setRevision(revision: number): void;
}

export type PlainSave = (clientName: string, yearEnd: string, paper: Paper) => Promise<Paper>;

/** The `savePaper` of the queued client made for tracker `tracker`. */
export function queuedSave(tracker: SaveTracker, save: PlainSave, hooks: SaveHooks): PlainSave {
  return (clientName, yearEnd, paper) => {
    tracker.pending += 1;
    const editsAtQueue = tracker.edits;
    if (hooks.isCurrent(tracker)) hooks.setStatus('saving');
    const before = tracker.chain;
    const run = before
      .catch(() => undefined)
      .then(() => save(clientName, yearEnd, { ...paper, revision: tracker.revision ?? paper.revision }))
      .then(
        (stored) => {
          tracker.revision = stored.revision;
          tracker.dirty = tracker.edits !== editsAtQueue;
          if (hooks.isCurrent(tracker)) {
            hooks.setRevision(stored.revision);
            hooks.setStatus(tracker.dirty ? 'unsaved' : 'saved');
          }
          return stored;
        },
        (failure: unknown) => {
          tracker.dirty = true;
          if (hooks.isCurrent(tracker)) hooks.setStatus('failed');
          throw failure;
        },
      );
    const settled = run.then(
      () => undefined,
      () => undefined,
    );
    tracker.chain = settled.finally(() => {
      tracker.pending -= 1;
    });
    return run;
  };
}
