// Which Escape inside a dialog belongs to a pop-up rather than to the dialog.
// A pop-up (a date field's calendar, a list box, a combo box's list, a menu)
// closes on its own Escape and the dialog stays open; anything else that
// shows as expanded (a toggle that shows a section in place) leaves Escape
// to the dialog.

/** The little of an element the rule reads; a DOM element is one. */
export interface PopupNode {
  readonly parentElement: PopupNode | null;
  readonly children: ArrayLike<PopupNode>;
  getAttribute(name: string): string | null;
}

/** The roles of an element that opens beside its control and takes the keys while open. */
const popupRoles = new Set(['dialog', 'listbox', 'menu', 'grid', 'tree']);

function roleOf(el: PopupNode): string {
  return el.getAttribute('role') ?? '';
}

/** Whether the control says it opens a pop-up, not a section in place. */
function opensPopup(el: PopupNode, byId: (id: string) => PopupNode | null): boolean {
  const popup = el.getAttribute('aria-haspopup');
  if (popup !== null && popup !== 'false') return true;
  if (roleOf(el) === 'combobox') return true;
  const controls = el.getAttribute('aria-controls') ?? '';
  return controls.split(/\s+/).some((id) => {
    const target = id === '' ? null : byId(id);
    return target !== null && popupRoles.has(roleOf(target));
  });
}

function isOpenPopupControl(el: PopupNode, byId: (id: string) => PopupNode | null): boolean {
  return el.getAttribute('aria-expanded') === 'true' && opensPopup(el, byId);
}

/**
 * Whether the focused element is, or sits in a box beside, a pop-up control
 * that is open, or sits in a box that holds an open calendar-like dialog:
 * the dialog then leaves Escape to the pop-up.
 */
export function holdsOpenPopup(from: PopupNode, dialog: PopupNode, byId: (id: string) => PopupNode | null): boolean {
  for (let el: PopupNode | null = from; el && el !== dialog; el = el.parentElement) {
    if (isOpenPopupControl(el, byId)) return true;
    for (const child of Array.from(el.children)) {
      if (roleOf(child) === 'dialog' || isOpenPopupControl(child, byId)) return true;
    }
  }
  return false;
}
