// What changed between the document a company's file holds and the one the
// page saves, as the steps the native save of changes applies in order:
// `{path, value}` sets the place the path names (an object's member, an
// array's element or the element one past its end, or the whole document
// for the empty path), `{path}` removes an object's member. Values compare
// as their JSON: what JSON.stringify leaves out is absent, and a toJSON
// value is its JSON. An array that became shorter, or most of whose
// elements changed, is sent whole.

import { jsonValueOf, leftOut } from './storedText';

export type DocumentPath = (string | number)[];
export interface DocumentChange {
  path: DocumentPath;
  value?: unknown;
}

const isRecord = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);
/** An element as JSON writes it: null where a member would be left out. */
const element = (v: unknown): unknown => {
  const json = jsonValueOf(v);
  return leftOut(json) ? null : json;
};

function compare(before: unknown, after: unknown, path: DocumentPath, out: DocumentChange[]): void {
  if (before === after) return;
  if (isRecord(before) && isRecord(after)) {
    for (const name of Object.keys(before)) {
      if (leftOut(jsonValueOf(before[name]))) continue;
      if (!Object.prototype.hasOwnProperty.call(after, name) || leftOut(jsonValueOf(after[name]))) out.push({ path: [...path, name] });
    }
    for (const name of Object.keys(after)) {
      const next = jsonValueOf(after[name]);
      if (leftOut(next)) continue;
      const was = Object.prototype.hasOwnProperty.call(before, name) ? jsonValueOf(before[name]) : undefined;
      if (leftOut(was)) out.push({ path: [...path, name], value: next });
      else compare(was, next, [...path, name], out);
    }
    return;
  }
  if (Array.isArray(before) && Array.isArray(after) && after.length >= before.length) {
    const steps: DocumentChange[] = [];
    let changed = 0;
    for (let i = 0; i < before.length; i += 1) {
      const at = steps.length;
      compare(element(before[i]), element(after[i]), [...path, i], steps);
      if (steps.length > at) changed += 1;
    }
    if (before.length > 8 && changed * 2 > before.length) {
      out.push({ path, value: after });
      return;
    }
    out.push(...steps);
    for (let i = before.length; i < after.length; i += 1) out.push({ path: [...path, i], value: element(after[i]) });
    return;
  }
  // Texts, numbers, booleans and null are equal when their JSON is.
  const primitive = (v: unknown) => v === null || typeof v !== 'object';
  if (primitive(before) && primitive(after) && JSON.stringify(before) === JSON.stringify(after)) return;
  out.push({ path, value: after });
}

/** The steps that turn `stored` (the file's document) into `next`. */
export function documentChanges(stored: unknown, next: unknown): DocumentChange[] {
  const out: DocumentChange[] = [];
  compare(jsonValueOf(stored), jsonValueOf(next), [], out);
  return out;
}

/**
 * A step back from a saved document to the one its file held before: the
 * JSON value the place held then, or `absent` where it held nothing (an
 * object's member not there, an array's element past its end).
 */
export interface DocumentUndo {
  path: DocumentPath;
  value?: unknown;
  absent?: true;
}

const own = Object.prototype.hasOwnProperty;

/** The JSON value at `path` in `root`, or none where the path leads nowhere. */
function placeAt(root: unknown, path: DocumentPath): { value: unknown } | null {
  let at = jsonValueOf(root);
  for (const key of path) {
    if (Array.isArray(at) && typeof key === 'number') {
      if (key >= at.length) return null;
      at = element(at[key]);
    } else if (isRecord(at) && typeof key === 'string') {
      if (!own.call(at, key) || leftOut(jsonValueOf(at[key]))) return null;
      at = jsonValueOf(at[key]);
    } else {
      return null;
    }
  }
  return { value: at };
}

/** The steps back from what `changes` make of `stored` to `stored` itself. */
export function documentUndo(stored: unknown, changes: readonly DocumentChange[]): DocumentUndo[] {
  return changes.map(({ path }) => {
    const was = placeAt(stored, path);
    return was === null ? { path, absent: true } : { path, value: was.value };
  });
}

/**
 * `document` with `undo` taken back, last step first, as a new JSON value:
 * what lies on a step's path is copied, the rest shared, `document` left
 * as it is. None where a step's path leads nowhere in it.
 */
export function undoneDocument(document: unknown, undo: readonly DocumentUndo[]): unknown {
  const copies = new WeakSet<object>();
  const copied = (value: unknown): Record<string | number, unknown> | null => {
    const json = jsonValueOf(value);
    if (json !== null && typeof json === 'object' && copies.has(json)) return json as Record<string | number, unknown>;
    const copy = Array.isArray(json) ? json.slice() : isRecord(json) ? { ...json } : null;
    if (copy !== null) copies.add(copy);
    return copy as Record<string | number, unknown> | null;
  };
  let root: unknown = document;
  for (let i = undo.length - 1; i >= 0; i -= 1) {
    const { path, value, absent } = undo[i]!;
    if (path.length === 0) {
      if (absent) return null;
      root = value;
      continue;
    }
    const top = copied(root);
    if (top === null) return null;
    root = top;
    let parent = top;
    for (const key of path.slice(0, -1)) {
      if (!own.call(parent, key)) return null;
      const child = copied(parent[key]);
      if (child === null) return null;
      parent[key] = child;
      parent = child;
    }
    const last = path.at(-1)!;
    if (Array.isArray(parent) !== (typeof last === 'number')) return null;
    if (!absent) parent[last] = value;
    else if (Array.isArray(parent)) parent.length = Math.min(parent.length, last as number);
    else delete parent[last];
  }
  return root;
}
