// The selection list's keyboard: moving the highlight, opening, picking and
// closing, and the type-ahead that finds an option by the start of its
// label. Pure, so that the list component only draws what it says.

export interface SelectOption<V extends string = string> {
  value: V;
  label: string;
  icon?: string;
  /** Shown as a heading above the option when it differs from the previous option's. */
  groupLabel?: string;
  dividerAbove?: boolean;
}

export const PLACEHOLDER = '— Select —';
/** Type-ahead letters belong together while each comes within this many milliseconds of the last. */
export const TYPE_AHEAD_MS = 600;

export interface ListState {
  open: boolean;
  /** The highlighted option's index while open; -1 for none. */
  highlight: number;
  buffer: string;
  /** When the last type-ahead key came, in milliseconds. */
  typedAt: number;
}

export const closedList: ListState = { open: false, highlight: -1, buffer: '', typedAt: -Infinity };

export interface KeyOutcome {
  state: ListState;
  /** The option chosen by this key, if any. */
  choose?: number;
  /** Whether the key is the list's (its default action is stopped). */
  handled: boolean;
}

const clamp = (n: number, count: number) => Math.max(0, Math.min(count - 1, n));

/** The index of the first option whose label starts with the text, ignoring case; -1 for none. */
export function typeAheadMatch(options: readonly SelectOption[], text: string): number {
  const wanted = text.toLocaleLowerCase('en-ZA');
  return options.findIndex((o) => o.label.toLocaleLowerCase('en-ZA').startsWith(wanted));
}

/** The state on opening: the chosen option highlighted, else the first. */
export function openList(state: ListState, chosen: number, count: number): ListState {
  return { ...state, open: true, highlight: count === 0 ? -1 : chosen >= 0 ? chosen : 0 };
}

const printable = (key: string) => key.length === 1 && key !== ' ';

/**
 * What a key does to the list, given the options, the index of the chosen
 * option (-1 for none) and the time of the key in milliseconds.
 */
export function listKey(state: ListState, key: string, options: readonly SelectOption[], chosen: number, now: number): KeyOutcome {
  const count = options.length;
  switch (key) {
    case 'ArrowDown':
      if (!state.open) return { state: openList(state, chosen, count), handled: true };
      return { state: { ...state, highlight: clamp(state.highlight + 1, count) }, handled: true };
    case 'ArrowUp':
      if (!state.open) return { state: openList(state, chosen, count), handled: true };
      return { state: { ...state, highlight: clamp(state.highlight - 1, count) }, handled: true };
    case 'Home':
      return { state: { ...openList(state, chosen, count), highlight: count === 0 ? -1 : 0 }, handled: true };
    case 'End':
      return { state: { ...openList(state, chosen, count), highlight: count - 1 }, handled: true };
    case 'Enter':
    case ' ':
      if (!state.open) return { state: openList(state, chosen, count), handled: true };
      if (state.highlight < 0) return { state: { ...state, open: false }, handled: true };
      return { state: { ...state, open: false }, choose: state.highlight, handled: true };
    case 'Escape':
      return { state: { ...state, open: false }, handled: state.open };
    case 'Tab':
      // Tab still moves the focus on.
      return { state: { ...state, open: false }, handled: false };
    default:
      break;
  }
  if (!printable(key)) return { state, handled: false };
  const buffer = now - state.typedAt < TYPE_AHEAD_MS ? state.buffer + key : key;
  const found = typeAheadMatch(options, buffer);
  const next = { ...state, buffer, typedAt: now };
  if (found < 0) return { state: next, handled: true };
  if (state.open) return { state: { ...next, highlight: found }, handled: true };
  return { state: next, choose: found, handled: true };
}

/** Whether an option shows its group's heading: its group differs from the previous option's. */
export function startsGroup(options: readonly SelectOption[], index: number): boolean {
  const label = options[index]?.groupLabel;
  if (!label) return false;
  return index === 0 || options[index - 1]!.groupLabel !== label;
}
