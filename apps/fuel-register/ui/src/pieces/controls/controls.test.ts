import { readBoundedDateEntry, readDateEntry } from '@ledvik/ui-shared/dates';
import { createLoaderRotation, type LoaderStorage } from '@ledvik/ui-shared/loader';
import { describe, expect, it } from 'vitest';
import { findingStatusText, readinessText, severityText } from '../../rules/status/badges';
import { LOADER_KEY } from './BusyIndicator';
import { DATE_KEPT_MESSAGE, fuelDateEntry } from '../../rules/dates/dateEntry';
import { closedList, listKey, startsGroup, TYPE_AHEAD_MS, type ListState, type SelectOption } from './selectList';

const options: SelectOption[] = [
  { value: 'ap', label: 'Apple', groupLabel: 'Fruit' },
  { value: 'ba', label: 'Banana', groupLabel: 'Fruit' },
  { value: 'be', label: 'beetroot', groupLabel: 'Vegetables', dividerAbove: true },
  { value: 'bo', label: 'Bokchoy', groupLabel: 'Vegetables' },
];

const open = (highlight: number): ListState => ({ ...closedList, open: true, highlight });

describe('selection list keys', () => {
  it.each([
    { name: 'Down opens a closed list on the chosen option', state: closedList, key: 'ArrowDown', chosen: 2, open: true, highlight: 2 },
    { name: 'Down opens on the first without a choice', state: closedList, key: 'ArrowDown', chosen: -1, open: true, highlight: 0 },
    { name: 'Up opens a closed list', state: closedList, key: 'ArrowUp', chosen: 1, open: true, highlight: 1 },
    { name: 'Down moves the highlight', state: open(1), key: 'ArrowDown', chosen: -1, open: true, highlight: 2 },
    { name: 'Down stops at the last', state: open(3), key: 'ArrowDown', chosen: -1, open: true, highlight: 3 },
    { name: 'Up moves the highlight', state: open(2), key: 'ArrowUp', chosen: -1, open: true, highlight: 1 },
    { name: 'Up stops at the first', state: open(0), key: 'ArrowUp', chosen: -1, open: true, highlight: 0 },
    { name: 'Home jumps to the first', state: open(3), key: 'Home', chosen: -1, open: true, highlight: 0 },
    { name: 'End jumps to the last', state: open(0), key: 'End', chosen: -1, open: true, highlight: 3 },
    { name: 'Enter opens a closed list', state: closedList, key: 'Enter', chosen: 0, open: true, highlight: 0 },
    { name: 'Space opens a closed list', state: closedList, key: ' ', chosen: 3, open: true, highlight: 3 },
    { name: 'Escape closes', state: open(2), key: 'Escape', chosen: -1, open: false, highlight: 2 },
    { name: 'Tab closes', state: open(2), key: 'Tab', chosen: -1, open: false, highlight: 2 },
  ])('$name', ({ state, key, chosen, open: isOpen, highlight }) => {
    const outcome = listKey(state, key, options, chosen, 0);
    expect(outcome.state.open).toBe(isOpen);
    expect(outcome.state.highlight).toBe(highlight);
    expect(outcome.choose).toBeUndefined();
  });

  it.each(['Enter', ' '])('"%s" picks the highlighted option and closes', (key) => {
    const outcome = listKey(open(2), key, options, 0, 0);
    expect(outcome).toMatchObject({ choose: 2, handled: true, state: { open: false } });
  });

  it('lets Tab move the focus on, and keeps Escape of a closed list for the page', () => {
    expect(listKey(open(1), 'Tab', options, -1, 0).handled).toBe(false);
    expect(listKey(closedList, 'Escape', options, -1, 0).handled).toBe(false);
    expect(listKey(open(1), 'Escape', options, -1, 0).handled).toBe(true);
  });
});

describe('selection list type-ahead', () => {
  const type = (keys: [string, number][], start: ListState = closedList) => {
    let state = start;
    let chosen: number | undefined;
    for (const [key, at] of keys) {
      const outcome = listKey(state, key, options, -1, at);
      state = outcome.state;
      if (outcome.choose !== undefined) chosen = outcome.choose;
    }
    return { state, chosen };
  };

  it('two letters typed quickly in a closed list choose the first label starting with both, ignoring case', () => {
    expect(type([['b', 1000], ['e', 1000 + TYPE_AHEAD_MS - 1]]).chosen).toBe(2);
  });

  it('a pause over 600 ms starts a new search', () => {
    const { chosen, state } = type([['b', 1000], ['o', 1000 + TYPE_AHEAD_MS + 1]]);
    expect(state.buffer).toBe('o');
    // "o" starts no label: the choice stays the one "b" made.
    expect(chosen).toBe(1);
    expect(type([['b', 1000], ['a', 1700], ['p', 1800]]).state.buffer).toBe('ap');
  });

  it('in an open list the letters only move the highlight', () => {
    const { state, chosen } = type([['B', 0], ['O', 100]], open(0));
    expect(chosen).toBeUndefined();
    expect(state).toMatchObject({ open: true, highlight: 3, buffer: 'BO' });
  });

  it('shows a group heading where the group changes', () => {
    expect(options.map((_, i) => startsGroup(options, i))).toEqual([true, false, true, false]);
  });
});

describe('date field entry', () => {
  it.each([
    { typed: '3/7/2026', entry: { kind: 'date', iso: '2026-07-03' } },
    { typed: '03/07/2026', entry: { kind: 'date', iso: '2026-07-03' } },
    { typed: ' 2026-07-03 ', entry: { kind: 'date', iso: '2026-07-03' } },
    { typed: '31/02/2026', entry: { kind: 'problem', message: DATE_KEPT_MESSAGE } },
    { typed: '1/1/1899', entry: { kind: 'problem', message: DATE_KEPT_MESSAGE } },
    { typed: '1899-12-31', entry: { kind: 'problem', message: DATE_KEPT_MESSAGE } },
    { typed: '1/1/2101', entry: { kind: 'problem', message: DATE_KEPT_MESSAGE } },
    { typed: '2026-7-3', entry: { kind: 'problem', message: DATE_KEPT_MESSAGE } },
    { typed: '', entry: { kind: 'empty' } },
  ])('"$typed"', ({ typed, entry }) => {
    expect(readDateEntry(typed, fuelDateEntry)).toEqual(entry);
  });

  it('refuses a day after the maximum', () => {
    expect(readBoundedDateEntry('2026-07-04', { latest: '2026-07-03' }, fuelDateEntry).kind).toBe('problem');
    expect(readBoundedDateEntry('2026-07-03', { latest: '2026-07-03' }, fuelDateEntry)).toEqual({ kind: 'date', iso: '2026-07-03' });
  });
});

describe('busy indicator', () => {
  function storageWith(stored: string | null) {
    const data = new Map<string, string>(stored === null ? [] : [[LOADER_KEY, stored]]);
    const storage: LoaderStorage = { getItem: (k) => data.get(k) ?? null, setItem: (k, v) => void data.set(k, v) };
    return { data, storage };
  }

  it.each([
    { stored: '13', variant: 'spinner', kept: '0' },
    { stored: '3', variant: 'dither', kept: '4' },
    { stored: '0', variant: 'dots', kept: '1' },
    { stored: '-1', variant: 'spinner', kept: '0' },
    { stored: 'five', variant: 'spinner', kept: '0' },
    { stored: null, variant: 'spinner', kept: '0' },
  ])('stored $stored shows $variant and stores $kept', ({ stored, variant, kept }) => {
    const { data, storage } = storageWith(stored);
    const next = createLoaderRotation(() => storage);
    expect(next(LOADER_KEY)).toBe(variant);
    expect(data.get(LOADER_KEY)).toBe(kept);
    // The same animation for the rest of the run.
    expect(next(LOADER_KEY)).toBe(variant);
    expect(data.get(LOADER_KEY)).toBe(kept);
  });

  it('storage that fails gives the first animation', () => {
    const failing: LoaderStorage = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => undefined,
    };
    expect(createLoaderRotation(() => failing)(LOADER_KEY)).toBe('spinner');
  });
});

describe('status badges', () => {
  it('name each status', () => {
    expect(Object.values(readinessText)).toEqual(['Ready', 'Needs review', 'High risk']);
    expect(Object.values(severityText)).toEqual(['Critical', 'High', 'Warning', 'Info']);
    expect(Object.values(findingStatusText)).toEqual(['Open', 'Resolved', 'Accepted risk']);
  });
});
