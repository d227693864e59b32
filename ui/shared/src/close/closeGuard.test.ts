import { describe, expect, it } from 'vitest';
import { closeWindow, installCloseGuard, type GuardedWindow } from './closeGuard';

/** A window stand-in: fires `beforeunload` on a close request, closes when nothing holds it. */
function fakeWindow() {
  let listeners: ((event: BeforeUnloadEvent) => void)[] = [];
  const state = { closed: false, closeCalls: 0 };
  const win: GuardedWindow & { requestClose(): boolean } = {
    addEventListener: (_type, listener) => void listeners.push(listener),
    removeEventListener: (_type, listener) => void (listeners = listeners.filter((l) => l !== listener)),
    close() {
      state.closeCalls += 1;
      if (this.requestClose()) state.closed = true;
    },
    /** The close the user asks for: true when nothing held it. */
    requestClose() {
      let held = false;
      const event = {
        preventDefault: () => void (held = true),
        set returnValue(_v: string) {},
      } as unknown as BeforeUnloadEvent;
      for (const l of listeners) l(event);
      return !held;
    },
  };
  return { win, state };
}

describe('the close guard', () => {
  it('holds a close while work would be lost and tells the page; lets it through otherwise', () => {
    const cases = [
      { name: 'unsaved', holds: true, closes: false, told: 1 },
      { name: 'nothing unsaved', holds: false, closes: true, told: 0 },
    ];
    for (const c of cases) {
      const { win } = fakeWindow();
      let told = 0;
      installCloseGuard({ holdsWork: () => c.holds, onCloseRequested: () => (told += 1), target: win });
      expect(win.requestClose(), c.name).toBe(c.closes);
      expect(told, c.name).toBe(c.told);
    }
  });

  it('asks each time: the answer follows the work the page holds now', () => {
    const { win } = fakeWindow();
    let unsaved = true;
    installCloseGuard({ holdsWork: () => unsaved, onCloseRequested: () => {}, target: win });
    expect(win.requestClose()).toBe(false);
    unsaved = false;
    expect(win.requestClose()).toBe(true);
  });

  it('closeWindow closes a window that still holds work, without telling the page again', () => {
    const { win, state } = fakeWindow();
    let told = 0;
    installCloseGuard({ holdsWork: () => true, onCloseRequested: () => (told += 1), target: win });
    expect(win.requestClose()).toBe(false);
    closeWindow(win);
    expect(state).toEqual({ closed: true, closeCalls: 1 });
    expect(told).toBe(1);
  });

  it('no longer holds once disposed', () => {
    const { win } = fakeWindow();
    const guard = installCloseGuard({ holdsWork: () => true, onCloseRequested: () => {}, target: win });
    guard.dispose();
    expect(win.requestClose()).toBe(true);
  });
});
