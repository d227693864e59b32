// Record ids. Generated ids carry a prefix and a random UUID where the
// platform gives one; otherwise the time and a counter of this page's life.

let fallbackCounter = 0;

interface RandomUuidSource {
  randomUUID?: () => string;
}

function platformCrypto(): RandomUuidSource | undefined {
  return (globalThis as { crypto?: RandomUuidSource }).crypto;
}

/** The prefix, a hyphen and a random UUID; else the prefix, the milliseconds and a running counter. */
export function newRecordId(prefix: string, now: () => number = Date.now): string {
  const source = platformCrypto();
  if (source && typeof source.randomUUID === 'function') return `${prefix}-${source.randomUUID()}`;
  fallbackCounter += 1;
  return `${prefix}-${now()}-${fallbackCounter}`;
}

/** The base when it is free among the taken ids, else the base with the first free suffix -2, -3, … */
export function uniqueId(taken: ReadonlySet<string>, base: string): string {
  if (!taken.has(base)) return base;
  for (let n = 2; ; n++) {
    const candidate = `${base}-${n}`;
    if (!taken.has(candidate)) return candidate;
  }
}
