// The help dialog's hold on the page: everything outside it is made inert
// and hidden from assistive technology while it is open (each element's
// earlier state kept and put back), and Tab cycles inside it.

export const FOCUSABLE_SELECTOR = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
].join(', ');

/** The element Tab (or Shift+Tab) moves to from the current one, staying inside the list. */
export function nextInCycle<T>(focusable: readonly T[], current: T | null, backwards: boolean): T | null {
  if (focusable.length === 0) return null;
  const at = current === null ? -1 : focusable.indexOf(current);
  if (backwards) return at <= 0 ? focusable[focusable.length - 1]! : focusable[at - 1]!;
  return at === -1 || at === focusable.length - 1 ? focusable[0]! : focusable[at + 1]!;
}

interface AttributeHolder {
  getAttribute(name: string): string | null;
  setAttribute(name: string, value: string): void;
  removeAttribute(name: string): void;
}

/** Makes each element inert and hidden; the returned function puts back what each had before. */
export function holdOutside(elements: readonly AttributeHolder[]): () => void {
  const earlier = elements.map((e) => ({ e, inert: e.getAttribute('inert'), hidden: e.getAttribute('aria-hidden') }));
  for (const { e } of earlier) {
    e.setAttribute('inert', '');
    e.setAttribute('aria-hidden', 'true');
  }
  return () => {
    for (const { e, inert, hidden } of earlier) {
      if (inert === null) e.removeAttribute('inert');
      else e.setAttribute('inert', inert);
      if (hidden === null) e.removeAttribute('aria-hidden');
      else e.setAttribute('aria-hidden', hidden);
    }
  };
}

/** The elements beside the dialog's branch at every level up to the body: the rest of the page. */
export function restOfPage(dialogHost: Element): Element[] {
  const rest: Element[] = [];
  let node: Element | null = dialogHost;
  while (node && node.parentElement) {
    const parent: Element = node.parentElement;
    for (const sibling of Array.from(parent.children)) if (sibling !== node) rest.push(sibling);
    if (parent === document.body) break;
    node = parent;
  }
  return rest;
}
