// The work the window's screens hold unsaved, for the close guard: each
// screen with changes not yet saved registers how to save them while it
// has them, and the window asks, when it is closed, whether anything is
// held and saves it all on "Save and close".

import { useEffect, useRef } from 'react';

/** Unsaved work of one screen: saving it answers whether it was saved. */
export interface HeldWork {
  save(): Promise<boolean>;
}

/** The screens' registrations (one window, one page: a module-wide set). */
export class HeldWorkRegister {
  private readonly held = new Set<HeldWork>();

  /** Registers work while it is unsaved; the answer ends the registration. */
  hold(work: HeldWork): () => void {
    this.held.add(work);
    return () => this.held.delete(work);
  }

  get holdsWork(): boolean {
    return this.held.size > 0;
  }

  /** Saves every held piece in turn, stopping at the first that is not saved. */
  async saveAll(): Promise<boolean> {
    for (const work of [...this.held]) {
      if (!(await work.save())) return false;
    }
    return true;
  }
}

export const windowHeldWork = new HeldWorkRegister();

/** While `unsaved`, the screen's work is held in `register`; `save` is the screen's latest. */
export function useHeldWork(unsaved: boolean, save: () => Promise<boolean>, register: HeldWorkRegister = windowHeldWork): void {
  const latest = useRef(save);
  latest.current = save;
  useEffect(() => {
    if (!unsaved) return undefined;
    return register.hold({ save: () => latest.current() });
  }, [unsaved, register]);
}
