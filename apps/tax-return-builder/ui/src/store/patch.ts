// The merge of a partial document into the open one. Members the patch does
// not name keep their values and their identities, so a page watching one
// sub-record sees a change only when a patch reached into it.

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** A partial document: any member, and within a record any of its members. */
export type DocumentPatch<T> = { [K in keyof T]?: T[K] extends readonly unknown[] ? T[K] : T[K] extends object ? DocumentPatch<T[K]> : T[K] };

/**
 * A shallow copy of `current` with each patched member replaced: a list
 * whole, a record merged into the old record (or into an empty one when the
 * old value is none) by the same rule, anything else (null and undefined
 * included) as it stands.
 */
export function mergePatch<T extends object>(current: T, patch: DocumentPatch<T> | Record<string, unknown>): T {
  const result: Record<string, unknown> = { ...(current as Record<string, unknown>) };
  for (const [key, value] of Object.entries(patch)) {
    if (isRecord(value)) {
      const old = result[key];
      result[key] = mergePatch(isRecord(old) ? old : {}, value);
    } else {
      result[key] = value;
    }
  }
  return result as T;
}
