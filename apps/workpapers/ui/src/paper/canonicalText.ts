// The canonical text of a JSON value, the form in which the papers store the
// bases of their recorded work and compare them as texts: compact, every
// object's members in a fixed key order, numbers in their shortest
// round-trip form, strings escaped for the quotation mark, the backslash
// and control characters only. The members are written here one by one,
// never through a rebuilt object, because JavaScript moves integer-like
// keys of an object to the front.

/**
 * How object keys are ordered:
 * - `codeUnits`: ascending by UTF-16 code units (the trade papers' bases);
 * - `indicesFirst`: keys that are array indices (decimal integers without
 *   leading zeros) first in ascending numeric order, then the others by
 *   UTF-16 code units (the balance papers' bases).
 */
export type KeyOrder = 'codeUnits' | 'indicesFirst';

/** Ascending by UTF-16 code units. */
export const byCodeUnits = (a: string, b: string): number => (a < b ? -1 : a > b ? 1 : 0);

const arrayIndex = /^(?:0|[1-9]\d*)$/;
const isArrayIndex = (key: string): boolean => arrayIndex.test(key) && (key.length < 10 || (key.length === 10 && key <= '4294967294'));

function indicesFirst(a: string, b: string): number {
  const ai = isArrayIndex(a);
  const bi = isArrayIndex(b);
  if (ai && bi) return a.length - b.length || byCodeUnits(a, b);
  if (ai !== bi) return ai ? -1 : 1;
  return byCodeUnits(a, b);
}

const shortEscapes: Readonly<Record<string, string>> = { '"': '\\"', '\\': '\\\\', '\b': '\\b', '\f': '\\f', '\n': '\\n', '\r': '\\r', '\t': '\\t' };

const needsEscape = /["\\\u0000-\u001f]/;
const escaped = /["\\\u0000-\u001f]/g;

function quoted(text: string): string {
  if (!needsEscape.test(text)) return `"${text}"`;
  return `"${text.replace(escaped, (c) => shortEscapes[c] ?? `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`)}"`;
}

/** Keys in order; `undefined` as the order sorts by UTF-16 code units, as the built-in sort does. */
type Compare = ((a: string, b: string) => number) | undefined;

const writable = (v: unknown): boolean => v !== undefined && typeof v !== 'function' && typeof v !== 'symbol';

function write(value: unknown, compare: Compare): string {
  if (value === null || value === undefined) return 'null';
  switch (typeof value) {
    case 'string':
      return quoted(value);
    case 'number':
      return Number.isFinite(value) ? String(value) : 'null';
    case 'boolean':
      return value ? 'true' : 'false';
    case 'bigint':
      return value.toString();
    case 'object':
      break;
    default:
      return 'null';
  }
  if (Array.isArray(value)) {
    let out = '[';
    for (let i = 0; i < value.length; i += 1) {
      const item: unknown = value[i];
      if (i > 0) out += ',';
      out += write(typeof item === 'function' || typeof item === 'symbol' ? null : item, compare);
    }
    return `${out}]`;
  }
  const record = value as Record<string, unknown>;
  let keys = Object.keys(record);
  if (!keys.every((k) => writable(record[k]))) keys = keys.filter((k) => writable(record[k]));
  keys.sort(compare);
  let out = '{';
  for (let i = 0; i < keys.length; i += 1) {
    if (i > 0) out += ',';
    out += `${quoted(keys[i]!)}:${write(record[keys[i]!], compare)}`;
  }
  return `${out}}`;
}

/** The canonical text of a value with its objects' keys in the given order; an absent member is left out, an absent list entry is null. */
export function canonicalText(value: unknown, order: KeyOrder): string {
  return write(value, order === 'codeUnits' ? undefined : indicesFirst);
}
