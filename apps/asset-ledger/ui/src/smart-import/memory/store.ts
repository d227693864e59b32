// The decision memory over the window's local storage.

import { parseStrictJson } from '@ledvik/ui-shared/json';
import { MEMORY_KEY_PREFIX, passesLightCheck, strictEntry, type DecisionMemoryEntry } from './entry';

export const MEMORY_UNAVAILABLE = 'Smart Import memory is not available on this computer.';

/** Read, write, remove and list keys; writes may throw. */
export interface MemoryStore {
  read(key: string): string | null;
  write(key: string, text: string): void;
  remove(key: string): void;
  keys(): string[];
}

/** The window's local storage as a memory store, or null when the window has none. */
export function localMemoryStore(): MemoryStore | null {
  let storage: Storage;
  try {
    if (typeof window === 'undefined' || !window.localStorage) return null;
    storage = window.localStorage;
  } catch {
    return null;
  }
  return {
    read: (key) => storage.getItem(key),
    write: (key, text) => storage.setItem(key, text),
    remove: (key) => storage.removeItem(key),
    keys: () => {
      const out: string[] = [];
      for (let i = 0; i < storage.length; i++) {
        const k = storage.key(i);
        if (k !== null) out.push(k);
      }
      return out;
    },
  };
}

/** A stored text read strictly: a repeated member makes it damaged like any other fault. */
export function parseStored(text: string): unknown {
  try {
    return parseStrictJson(text);
  } catch {
    return undefined;
  }
}

export function rememberDecisions(store: MemoryStore | null, entry: DecisionMemoryEntry): void {
  if (!store) return;
  try {
    store.write(MEMORY_KEY_PREFIX + entry.workbookKey, JSON.stringify(entry));
  } catch {
    // A full or refused storage only loses the reminder.
  }
}

export function recallDecisions(store: MemoryStore | null, workbookKey: string): DecisionMemoryEntry | null {
  if (!store) return null;
  const key = MEMORY_KEY_PREFIX + workbookKey;
  let stored: string | null;
  try {
    stored = store.read(key);
  } catch {
    return null;
  }
  if (stored === null) return null;
  const value = parseStored(stored);
  if (passesLightCheck(value)) return value;
  try {
    store.remove(key);
  } catch {
    // Left for the next recall.
  }
  return null;
}

/** The valid entry stored under a key, or null. */
export function validStoredEntry(store: MemoryStore, key: string): DecisionMemoryEntry | null {
  const stored = store.read(key);
  if (stored === null) return null;
  const entry = strictEntry(parseStored(stored));
  return entry && MEMORY_KEY_PREFIX + entry.workbookKey === key ? entry : null;
}

export interface MemoryListing {
  entries: DecisionMemoryEntry[];
  damaged: number;
}

export function listMemory(store: MemoryStore): MemoryListing {
  const keys = store.keys().filter((k) => k.startsWith(MEMORY_KEY_PREFIX)).sort();
  const entries: DecisionMemoryEntry[] = [];
  let damaged = 0;
  for (const key of keys) {
    const entry = validStoredEntry(store, key);
    if (entry) entries.push(entry);
    else damaged++;
  }
  return { entries, damaged };
}
