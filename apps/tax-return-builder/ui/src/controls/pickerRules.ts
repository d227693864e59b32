// The item picker's filter and the placement of its floating list.

export interface PickerOption {
  value: string;
  label: string;
  group?: string;
  /** Act references and other words the filter also searches. */
  keywords?: string;
}

/**
 * The options that match the typed text (trimmed, any case): those whose
 * label or group holds it first, in list order, then those found only by
 * their keywords. Blank text keeps every option.
 */
export function filterPickerOptions<T extends PickerOption>(options: readonly T[], typed: string): T[] {
  const text = typed.trim().toLowerCase();
  if (text === '') return [...options];
  const byName: T[] = [];
  const byKeyword: T[] = [];
  for (const option of options) {
    if (option.label.toLowerCase().includes(text) || (option.group ?? '').toLowerCase().includes(text)) byName.push(option);
    else if ((option.keywords ?? '').toLowerCase().includes(text)) byKeyword.push(option);
  }
  return [...byName, ...byKeyword];
}

export const noMatchText = (typed: string) => `No items match \u201c${typed.trim()}\u201d.`;

/** The active option after a key: Arrow Down and Arrow Up go round the list. */
export function movedActive(active: number, count: number, key: 'ArrowDown' | 'ArrowUp'): number {
  if (count === 0) return 0;
  return key === 'ArrowDown' ? (active + 1) % count : (active - 1 + count) % count;
}

export interface PickerPlacement {
  top: number;
  left: number;
  width: number;
  maxHeight: number;
  above: boolean;
}

const gap = 4;
const edge = 8;
const preferred = 320;
const least = 120;

/**
 * Where the list opens for a button at `anchor` in a window of the given
 * size: 4 pixels below it, or above when the room below is less than the
 * smaller of 120 and the list's height while the room above is larger;
 * 8 pixels from the window's edges; 320 pixels high at most, capped by the
 * room, but never under 120.
 */
export function placePicker(
  anchor: { top: number; bottom: number; left: number; width: number },
  window: { width: number; height: number },
  listHeight: number = preferred,
): PickerPlacement {
  const below = window.height - anchor.bottom - gap - edge;
  const aboveRoom = anchor.top - gap - edge;
  const above = below < Math.min(least, listHeight) && aboveRoom > below;
  const room = above ? aboveRoom : below;
  const maxHeight = Math.max(least, Math.min(preferred, room));
  const width = Math.min(anchor.width, window.width - 2 * edge);
  const left = Math.min(Math.max(edge, anchor.left), window.width - edge - width);
  const shown = Math.min(listHeight, maxHeight);
  const top = above ? Math.max(edge, anchor.top - gap - shown) : anchor.bottom + gap;
  return { top, left, width, maxHeight, above };
}
