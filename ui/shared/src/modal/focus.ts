// The modal layer's keyboard rules, apart from the page: which control Tab
// and Shift+Tab reach next, and which control a dialog focuses first.

const focusableSelector =
  'a[href], button, input, select, textarea, summary, [tabindex]:not([tabindex="-1"])';

/** The index Tab (or Shift+Tab) moves to among `count` controls, wrapping at both ends. */
export function cycleIndex(count: number, current: number, backwards: boolean): number {
  if (count <= 0) return -1;
  if (current < 0) return backwards ? count - 1 : 0;
  return backwards ? (current - 1 + count) % count : (current + 1) % count;
}

/** The dialog's enabled, visible controls in document order. */
export function focusableIn(container: HTMLElement): HTMLElement[] {
  return Array.from(container.querySelectorAll<HTMLElement>(focusableSelector)).filter(
    (el) => !(el as HTMLButtonElement).disabled && el.getClientRects().length > 0 && el.closest('[inert]') === null,
  );
}

/** The element marked for first focus, else the first autofocus field, else the dialog itself. */
export function initialFocusIn(dialog: HTMLElement): HTMLElement {
  return (
    dialog.querySelector<HTMLElement>('[data-initial-focus]') ??
    dialog.querySelector<HTMLElement>('[autofocus], [data-autofocus]') ??
    dialog
  );
}
