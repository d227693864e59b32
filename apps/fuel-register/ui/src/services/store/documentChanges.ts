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
