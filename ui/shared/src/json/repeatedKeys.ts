// The scan every page runs before JSON.parse: JSON.parse lets a later
// repeated key win silently, so a document with a key twice in one object is
// refused instead. The scan reads only structure; a text that is not JSON is
// left for JSON.parse to report.

export interface RepeatedKey {
  /** The key as decoded. */
  key: string;
  /** Where the object sits, as `$`, `$.loans[0]`, … */
  path: string;
}

function decodeKey(raw: string): string {
  if (!raw.includes('\\')) return raw;
  try {
    return JSON.parse(`"${raw}"`) as string;
  } catch {
    return raw;
  }
}

interface Frame {
  object: boolean;
  keys: Set<string> | null;
  index: number;
  label: string;
}

function pathOf(stack: Frame[]): string {
  let path = '$';
  for (let i = 1; i < stack.length; i++) path += stack[i]!.label;
  return path;
}

/** The first key that appears twice in one object, or null. */
export function findRepeatedKey(text: string): RepeatedKey | null {
  const stack: Frame[] = [{ object: false, keys: null, index: 0, label: '' }];
  let pendingLabel = '';
  let expectKey = false;
  const n = text.length;
  for (let i = 0; i < n; i++) {
    const c = text.charCodeAt(i);
    if (c === 0x22) {
      let j = i + 1;
      let escaped = false;
      while (j < n) {
        const d = text.charCodeAt(j);
        if (d === 0x5c) {
          j += 2;
          escaped = true;
        }
        else if (d === 0x22) break;
        else j++;
      }
      const top = stack[stack.length - 1]!;
      if (expectKey && top.object) {
        const raw = text.slice(i + 1, j);
        const key = escaped ? decodeKey(raw) : raw;
        const keys = (top.keys ??= new Set());
        if (keys.has(key)) return { key, path: pathOf(stack) };
        keys.add(key);
        pendingLabel = `.${key}`;
        expectKey = false;
      }
      i = j;
    } else if (c === 0x7b) {
      const top = stack[stack.length - 1]!;
      const label = top.object ? pendingLabel : stack.length === 1 ? '' : `[${top.index}]`;
      stack.push({ object: true, keys: null, index: 0, label });
      expectKey = true;
    } else if (c === 0x5b) {
      const top = stack[stack.length - 1]!;
      const label = top.object ? pendingLabel : stack.length === 1 ? '' : `[${top.index}]`;
      stack.push({ object: false, keys: null, index: 0, label });
      expectKey = false;
    } else if (c === 0x7d || c === 0x5d) {
      if (stack.length > 1) stack.pop();
      expectKey = false;
    } else if (c === 0x2c) {
      const top = stack[stack.length - 1]!;
      if (top.object) expectKey = true;
      else top.index++;
    }
  }
  return null;
}

/** The core reader's words for a key repeated in one object. */
export const REPEATED_KEY_MESSAGE = 'Duplicate JSON object key is not supported';

/**
 * Parses a JSON text strictly: a repeated key anywhere is refused with the
 * core reader's words before JSON.parse runs; a syntax error keeps
 * JSON.parse's own description. Throws an Error either way.
 */
export function parseStrictJson(text: string): unknown {
  if (findRepeatedKey(text) !== null) throw new Error(REPEATED_KEY_MESSAGE);
  return JSON.parse(text) as unknown;
}
