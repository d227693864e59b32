// The frame's view state that has rules of its own: the guarded two-step
// Switch register and the sidebar's stored collapse flag.

export const switchRegisterAttribute = 'data-switch-register';
export const sidebarCollapsedKey = 'ledvik.ldg.sidebar.collapsed.v1';

export interface SwitchGuard {
  /** Inactive until the first interaction elsewhere in the window. */
  held: boolean;
  /** Clicked once: the next click closes the register. */
  armed: boolean;
}

export const heldGuard: SwitchGuard = { held: true, armed: false };

export type GuardInput =
  | { kind: 'press'; onButton: boolean; mainButton: boolean }
  | { kind: 'key'; onButton: boolean; key: string }
  | { kind: 'click' };

export interface GuardStep {
  guard: SwitchGuard;
  /** The event is swallowed: it reached the inactive button. */
  swallow: boolean;
  /** The armed button was clicked: close the register. */
  close: boolean;
}

/** One step of the guard for an event anywhere in the window (presses and keys) or a click on the button. */
export function guardStep(guard: SwitchGuard, input: GuardInput): GuardStep {
  const keep = { guard, swallow: false, close: false };
  switch (input.kind) {
    case 'press':
      if (input.onButton) return guard.held ? { ...keep, swallow: true } : keep;
      // A press outside disarms; only the main button releases the hold.
      return { ...keep, guard: { held: guard.held && !input.mainButton, armed: false } };
    case 'key':
      if (input.onButton) {
        if (guard.held) return { ...keep, swallow: true };
        return input.key === 'Escape' ? { ...keep, guard: { ...guard, armed: false } } : keep;
      }
      return { ...keep, guard: { held: false, armed: input.key === 'Escape' ? false : guard.armed } };
    case 'click':
      if (guard.held) return { ...keep, swallow: true };
      if (!guard.armed) return { ...keep, guard: { held: false, armed: true } };
      return { ...keep, close: true };
  }
}

/** "1" or "true" read as collapsed; anything else, or nothing, as expanded. */
export function readSidebarCollapsed(stored: string | null): boolean {
  return stored === '1' || stored === 'true';
}
