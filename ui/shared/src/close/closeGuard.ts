// The suite's one way of closing a window that holds unsaved work.
//
// While the page reports unsaved work or a running step, the guard holds a
// close request (the user closing the window) through `beforeunload` and
// tells the page, which shows its own prompt. The page then closes itself
// with `closeWindow`; a window with nothing unsaved closes at once. There is
// no native close-request event: the window's own close is the request.
//
//   const guard = installCloseGuard({
//     holdsWork: () => paperChanged || saving,
//     onCloseRequested: () => setClosePromptShown(true),
//   });
//   // the prompt's "Close without saving":
//   closeWindow();

/** The window the guard watches (the page's own, or a test's stand-in). */
export interface GuardedWindow {
  addEventListener(type: 'beforeunload', listener: (event: BeforeUnloadEvent) => void): void;
  removeEventListener(type: 'beforeunload', listener: (event: BeforeUnloadEvent) => void): void;
  close(): void;
}

export interface CloseGuardOptions {
  /** Whether closing now would lose work: unsaved changes or a step still running. */
  holdsWork: () => boolean;
  /** A close was held: the page shows its prompt. */
  onCloseRequested: () => void;
  target?: GuardedWindow;
}

export interface CloseGuard {
  /** Stops guarding (the page no longer holds work it could lose). */
  dispose(): void;
}

const closingWindows = new WeakSet<GuardedWindow>();

function pageWindow(): GuardedWindow {
  return window as unknown as GuardedWindow;
}

/** Holds the window's close while `holdsWork` says so; see above. */
export function installCloseGuard({ holdsWork, onCloseRequested, target = pageWindow() }: CloseGuardOptions): CloseGuard {
  const listener = (event: BeforeUnloadEvent) => {
    if (closingWindows.has(target) || !holdsWork()) return;
    event.preventDefault();
    // Older engines hold the close only when a return value is set.
    event.returnValue = '';
    onCloseRequested();
  };
  target.addEventListener('beforeunload', listener);
  return { dispose: () => target.removeEventListener('beforeunload', listener) };
}

/** Closes the window without holding it: the user chose to close. */
export function closeWindow(target: GuardedWindow = pageWindow()): void {
  closingWindows.add(target);
  target.close();
}
