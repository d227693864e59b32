// The page's local storage: reads and writes that fail are ignored and the
// caller's default is used.

export interface PageStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

export function pageStorage(): PageStorage | undefined {
  try {
    return typeof window === 'undefined' ? undefined : window.localStorage;
  } catch {
    return undefined;
  }
}

export function readStored(key: string, storage: PageStorage | undefined = pageStorage()): string | null {
  try {
    return storage ? storage.getItem(key) : null;
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string, storage: PageStorage | undefined = pageStorage()): void {
  try {
    storage?.setItem(key, value);
  } catch {
    // The value is simply not kept.
  }
}
