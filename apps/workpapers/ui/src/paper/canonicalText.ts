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

const byCodeUnits = (a: string, b: string): number => (a < b ? -1 : a > b ? 1 : 0);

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

function quoted(text: string): string {
  return `"${text.replace(/["\\\u0000-\u001f]/g, (c) => shortEscapes[c] ?? `\\u${c.charCodeAt(0).toString(16).padStart(4, '0')}`)}"`;
}

function write(value: unknown, compare: (a: string, b: string) => number, out: string[]): void {
  if (value === null || value === undefined) {
    out.push('null');
  } else if (typeof value === 'string') {
    out.push(quoted(value));
  } else if (typeof value === 'number') {
    out.push(Number.isFinite(value) ? String(value) : 'null');
  } else if (typeof value === 'boolean') {
    out.push(value ? 'true' : 'false');
  } else if (typeof value === 'bigint') {
    out.push(value.toString());
  } else if (Array.isArray(value)) {
    out.push('[');
    value.forEach((item: unknown, i) => {
      if (i > 0) out.push(',');
      write(typeof item === 'function' || typeof item === 'symbol' ? null : item, compare, out);
    });
    out.push(']');
  } else if (typeof value === 'object') {
    const record = value as Record<string, unknown>;
    const keys = Object.keys(record)
      .filter((k) => record[k] !== undefined && typeof record[k] !== 'function' && typeof record[k] !== 'symbol')
      .sort(compare);
    out.push('{');
    keys.forEach((k, i) => {
      if (i > 0) out.push(',');
      out.push(quoted(k), ':');
      write(record[k], compare, out);
    });
    out.push('}');
  } else {
    out.push('null');
  }
}

/** The canonical text of a value with its objects' keys in the given order; an absent member is left out, an absent list entry is null. */
export function canonicalText(value: unknown, order: KeyOrder): string {
  const out: string[] = [];
  write(value, order === 'codeUnits' ? byCodeUnits : indicesFirst, out);
  return out.join('');
}
