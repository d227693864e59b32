// The suite's loading animation styles and the rotation that shows the next
// one at each start of a program's page. Each program keeps its own index
// in local storage under its own key.

/** The fourteen styles, in rotation order. */
export const loaderRotation = [
  'spinner',
  'dots',
  'bars',
  'dot-matrix',
  'dither',
  'morph',
  'comet',
  'metaballs',
  'newton',
  'helix',
  'ascii',
  'ascii-line',
  'ascii-braille',
  'ascii-blocks',
] as const;

export type RotatingLoaderVariant = (typeof loaderRotation)[number];
/** Three more a screen may name; the rotation never picks them. */
export type LoaderVariant = RotatingLoaderVariant | 'scramble' | 'percent' | 'ascii-bounce';

/** The storage the rotation reads and writes (the page's local storage). */
export interface LoaderStorage {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/**
 * The index after a stored one in a rotation of `length` entries: a stored
 * non-negative whole number plus one, modulo the length; anything else 0.
 * The loader and a page's other per-start rotations (a welcome line) share it.
 */
export function nextRotationIndex(stored: string | null, length: number): number {
  if (stored === null || !/^[0-9]+$/.test(stored)) return 0;
  return Number((BigInt(stored) + 1n) % BigInt(length));
}

/** The loader's next index after the stored text. */
export function nextLoaderIndex(stored: string | null): number {
  return nextRotationIndex(stored, loaderRotation.length);
}

function pageStorage(): LoaderStorage | undefined {
  try {
    return typeof window === 'undefined' ? undefined : window.localStorage;
  } catch {
    return undefined;
  }
}

/**
 * A rotation for one start of a page: the first choice for a key reads the
 * stored index, stores the next and keeps it; later choices for that key
 * give the same style. Storage that cannot be used gives `spinner`.
 */
export function createLoaderRotation(storage: () => LoaderStorage | undefined = pageStorage) {
  const next = createRotation(loaderRotation.length, storage);
  return (key: string): RotatingLoaderVariant => loaderRotation[next(key)]!;
}

/**
 * A per-start rotation of `length` entries over the page's storage: the
 * first use of a key in a page load takes the next index and stores it,
 * later uses keep it; storage that cannot be read or written gives 0.
 */
export function createRotation(length: number, storage: () => LoaderStorage | undefined = pageStorage) {
  const chosen = new Map<string, number>();
  return (key: string): number => {
    const kept = chosen.get(key);
    if (kept !== undefined) return kept;
    let index = 0;
    try {
      const store = storage();
      if (!store) throw new Error('no storage');
      index = nextRotationIndex(store.getItem(key), length);
      store.setItem(key, String(index));
    } catch {
      index = 0;
    }
    chosen.set(key, index);
    return index;
  };
}

/** This page load's rotation. */
export const loaderVariantFor = createLoaderRotation();
