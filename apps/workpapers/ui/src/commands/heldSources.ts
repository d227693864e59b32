// The retained age-analysis sources as they cross the command bridge. The
// program holds each source (the file's bytes and its reading) and sends it
// once, held: its `bytes` a marker ("held:" and a digest) and its reading's
// records in columns. A paper comes with each source it refers to once,
// under `sources`, and the marker alone wherever the source stands; the page
// reads the records back into their list once and puts that one source at
// each place. A held source goes back to the program as its marker alone,
// and the program keeps the source it holds under it.
//
// A column stands for a list of values: {same: v} (all equal scalars),
// {values: [...]}, {rows: {keys, shape, columns}} (objects: the distinct
// member lists, each object's list as a column, and each member's values, in
// order, over the objects that have it) or {lists: {lengths, items}}.

import { isHeldMarker } from '../trade/rules/document';

type Json = unknown;
type JsonObject = Record<string, Json>;

const isObject = (v: Json): v is JsonObject => typeof v === 'object' && v !== null && !Array.isArray(v);

/** A column that is none of the forms above. */
export class MalformedColumn extends Error {}

function only(column: Json): [string, Json] {
  if (!isObject(column)) throw new MalformedColumn('A column is not an object.');
  const entries = Object.entries(column);
  if (entries.length !== 1) throw new MalformedColumn('A column has no one form.');
  return entries[0]!;
}

/** The `count` values a column stands for. */
export function columnValues(column: Json, count: number): Json[] {
  const [form, body] = only(column);
  if (form === 'same') {
    if (typeof body === 'object' && body !== null) throw new MalformedColumn('A repeated value is not a scalar.');
    return new Array<Json>(count).fill(body);
  }
  if (form === 'values') {
    if (!Array.isArray(body) || body.length !== count) throw new MalformedColumn('A column of values has another count.');
    return body;
  }
  if (form === 'lists') {
    if (!isObject(body)) throw new MalformedColumn('A column of lists is not an object.');
    const lengths = columnValues(body.lengths, count);
    if (!lengths.every((n) => Number.isInteger(n) && (n as number) >= 0)) throw new MalformedColumn('A list length is no count.');
    const total = (lengths as number[]).reduce((a, b) => a + b, 0);
    const items = columnValues(body.items, total);
    let at = 0;
    return (lengths as number[]).map((n) => items.slice(at, (at += n)));
  }
  if (form === 'rows') {
    if (!isObject(body) || !Array.isArray(body.keys) || !isObject(body.columns)) throw new MalformedColumn('A column of objects is incomplete.');
    const keys = body.keys as Json[];
    if (!keys.every((k) => Array.isArray(k) && k.every((name) => typeof name === 'string'))) throw new MalformedColumn('A member list is not of names.');
    const shapes = columnValues(body.shape, count).map((i) => {
      const names = Number.isInteger(i) ? (keys[i as number] as string[] | undefined) : undefined;
      if (names === undefined) throw new MalformedColumn('An object names no member list.');
      return names;
    });
    const counts = new Map<string, number>();
    for (const names of shapes) for (const name of names) counts.set(name, (counts.get(name) ?? 0) + 1);
    const columns = body.columns as JsonObject;
    const members = new Map<string, { values: Json[]; at: number }>();
    for (const [name, n] of counts) {
      if (!Object.prototype.hasOwnProperty.call(columns, name)) throw new MalformedColumn('A member has no column.');
      members.set(name, { values: columnValues(columns[name], n), at: 0 });
    }
    return shapes.map((names) =>
      Object.fromEntries(
        names.map((name) => {
          const member = members.get(name)!;
          return [name, member.values[member.at++]];
        }),
      ),
    );
  }
  throw new MalformedColumn('A column of an unknown form.');
}

/** A held source with its reading's records as a list again (a copy; the rest is shared). */
function shownSource(source: JsonObject): JsonObject {
  const report = source.report;
  if (!isObject(report) || !isObject(report.records)) return source;
  const { count, column } = report.records;
  if (!Number.isInteger(count) || (count as number) < 0) throw new MalformedColumn('The records have no count.');
  return { ...source, report: { ...report, records: columnValues(column, count as number) } };
}

/** A value from the program with every held source's records read back. */
export function fromProgram(value: Json): Json {
  if (Array.isArray(value)) return value.map(fromProgram);
  if (!isObject(value)) return value;
  if (isHeldMarker(value.bytes)) return shownSource(value);
  return Object.fromEntries(Object.entries(value).map(([name, member]) => [name, fromProgram(member)]));
}

/** A value for the program with every held source as its marker alone. */
export function forProgram(value: Json): Json {
  if (Array.isArray(value)) return value.map(forProgram);
  if (!isObject(value)) return value;
  if (isHeldMarker(value.bytes)) return { bytes: value.bytes };
  return Object.fromEntries(Object.entries(value).map(([name, member]) => [name, forProgram(member)]));
}

/**
 * A paper from the program with each source it refers to (its marker alone
 * where it stands, its held form once under `sources`) put in each place as
 * one shared source with its records read back.
 */
export function paperFromProgram(paper: Json, sources: Json): Json {
  const table = isObject(sources) ? sources : {};
  const shown = new Map<string, Json>();
  const resolve = (value: Json): Json => {
    if (Array.isArray(value)) return value.map(resolve);
    if (!isObject(value)) return value;
    if (isHeldMarker(value.bytes)) {
      const marker = value.bytes;
      let source = shown.get(marker);
      if (source === undefined) {
        const held = Object.prototype.hasOwnProperty.call(table, marker) ? table[marker] : undefined;
        source = shownSource(isObject(held) && held.bytes === marker ? held : value);
        shown.set(marker, source);
      }
      return source;
    }
    return Object.fromEntries(Object.entries(value).map(([name, member]) => [name, resolve(member)]));
  };
  return resolve(paper);
}
