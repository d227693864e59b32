import { describe, expect, it } from 'vitest';
import { holdsOpenPopup, type PopupNode } from './popup';

// A small element tree: each node has its attributes and children; the one
// marked `focused` is where the Escape comes from.
interface Node extends PopupNode {
  readonly parentElement: Node | null;
  readonly children: Node[];
  readonly attributes: Record<string, string>;
}

function h(attributes: Record<string, string>, ...children: Node[]): Node {
  const node: { parentElement: Node | null; children: Node[]; attributes: Record<string, string>; getAttribute(name: string): string | null } = {
    parentElement: null,
    children,
    attributes,
    getAttribute: (name) => attributes[name] ?? null,
  };
  for (const child of children) (child as { parentElement: Node | null }).parentElement = node;
  return node;
}

function all(node: Node): Node[] {
  return [node, ...node.children.flatMap(all)];
}

/** Whether Escape from the focused node of the dialog tree is left to a pop-up. */
function leftToPopup(dialogContent: Node): boolean {
  const dialog = h({ role: 'dialog', 'aria-modal': 'true' }, dialogContent);
  // The layer around the dialog holds it as a child: the walk must stop at the dialog.
  h({ class: 'modal-layer' }, h({ class: 'modal-backdrop' }, dialog));
  const nodes = all(dialog);
  const focused = nodes.find((n) => n.attributes.focused !== undefined);
  if (!focused) throw new Error('no focused node in the fixture');
  return holdsOpenPopup(focused, dialog, (id) => nodes.find((n) => n.attributes.id === id) ?? null);
}

const focused = { focused: '' };

describe('Escape in a dialog', () => {
  it.each([
    {
      name: 'an open disclosure toggle that shows a section in place',
      tree: h({ class: 'card' }, h({ ...focused, 'aria-expanded': 'true' }), h({ class: 'table' })),
    },
    {
      name: 'an open disclosure toggle naming the section it shows',
      tree: h({}, h({ ...focused, 'aria-expanded': 'true', 'aria-controls': 'part' }), h({ id: 'part', role: 'region' })),
    },
    {
      name: 'a button beside an open disclosure toggle',
      tree: h({}, h({ 'aria-expanded': 'true' }), h({ ...focused })),
    },
    {
      name: 'a button inside the section an open toggle shows',
      tree: h({}, h({ 'aria-expanded': 'true' }), h({ class: 'section' }, h({ ...focused }))),
    },
    {
      name: 'a toggle that says it opens no pop-up',
      tree: h({}, h({ ...focused, 'aria-expanded': 'true', 'aria-haspopup': 'false' })),
    },
    {
      name: 'a closed list box',
      tree: h({}, h({ ...focused, 'aria-expanded': 'false', 'aria-haspopup': 'listbox' })),
    },
    {
      name: 'a closed combo box',
      tree: h({}, h({ ...focused, role: 'combobox', 'aria-expanded': 'false' })),
    },
    {
      name: 'a button away from a list box open elsewhere in the dialog',
      tree: h({}, h({ class: 'listbox' }, h({ 'aria-expanded': 'true', 'aria-haspopup': 'listbox' }), h({ role: 'listbox' })), h({ class: 'footer' }, h({ ...focused }))),
    },
    {
      name: 'the dialog itself',
      tree: h({ ...focused }),
    },
  ])('cancels the dialog from $name', ({ tree }) => {
    expect(leftToPopup(tree)).toBe(false);
  });

  it.each([
    {
      name: "a date field's text box while its calendar is open",
      tree: h({ class: 'date-field' }, h({ class: 'row' }, h({ ...focused }), h({ 'aria-expanded': 'true' })), h({ role: 'dialog' }, h({ role: 'grid' }))),
    },
    {
      name: "a day in a date field's open calendar",
      tree: h({ class: 'date-field' }, h({ class: 'row' }, h({}), h({ 'aria-expanded': 'true' })), h({ role: 'dialog' }, h({ role: 'grid' }, h({ ...focused })))),
    },
    {
      name: 'an open list box button',
      tree: h({ class: 'listbox' }, h({ ...focused, 'aria-haspopup': 'listbox', 'aria-expanded': 'true' }), h({ role: 'listbox' })),
    },
    {
      name: 'an option of an open list box',
      tree: h({ class: 'picker' }, h({ 'aria-haspopup': 'listbox', 'aria-expanded': 'true' }), h({ role: 'listbox' }, h({ role: 'option', ...focused }))),
    },
    {
      name: 'an open menu button',
      tree: h({}, h({ ...focused, 'aria-haspopup': 'true', 'aria-expanded': 'true' })),
    },
    {
      name: 'an open combo box',
      tree: h({}, h({ ...focused, role: 'combobox', 'aria-expanded': 'true', 'aria-controls': 'list' }), h({ id: 'list', role: 'listbox' })),
    },
    {
      name: 'the filter box in the panel beside an open combo box button',
      tree: h({ class: 'picker' }, h({ role: 'combobox', 'aria-expanded': 'true' }), h({ class: 'panel' }, h({ class: 'search' }, h({ ...focused })), h({ role: 'listbox' }))),
    },
    {
      name: 'a control whose open list it names',
      tree: h({}, h({ ...focused, 'aria-expanded': 'true', 'aria-controls': 'other list' }), h({ id: 'list', role: 'listbox' })),
    },
  ])('leaves Escape to the pop-up from $name', ({ tree }) => {
    expect(leftToPopup(tree)).toBe(true);
  });
});
