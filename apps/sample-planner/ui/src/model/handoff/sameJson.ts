// Whether two values write the same JSON text. A packet and its workbook each
// compare every side's source population with the first side's: one comparer
// serving both writes each population's text once.

export class JsonComparer {
  private readonly texts = new WeakMap<object, string>();

  same(a: unknown, b: unknown): boolean {
    return a === b || this.text(a) === this.text(b);
  }

  private text(value: unknown): string | undefined {
    if (value === null || typeof value !== 'object') return JSON.stringify(value);
    let text = this.texts.get(value);
    if (text === undefined) {
      text = JSON.stringify(value);
      this.texts.set(value, text);
    }
    return text;
  }
}

/**
 * Whether two parsed JSON values write the same text, found by walking both
 * (members in their order, texts and numbers as they are) without writing
 * either: for values too large to hold twice as text.
 */
export function sameJsonValue(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a)) {
    if (!Array.isArray(b) || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (!sameJsonValue(a[i], b[i])) return false;
    return true;
  }
  if (Array.isArray(b)) return false;
  const x = a as Record<string, unknown>;
  const y = b as Record<string, unknown>;
  const keys = Object.keys(x);
  const others = Object.keys(y);
  if (keys.length !== others.length) return false;
  for (let i = 0; i < keys.length; i++) {
    if (keys[i] !== others[i] || !sameJsonValue(x[keys[i]!], y[keys[i]!])) return false;
  }
  return true;
}

/**
 * Whether two lists of parsed JSON values write the same text, walked a slice
 * of elements at a time with the page let run between slices: for lists too
 * long to walk in one go.
 */
export async function sameJsonList(a: readonly unknown[], b: readonly unknown[], slice = 2000): Promise<boolean> {
  if (a === b) return true;
  if (a.length !== b.length) return false;
  for (let from = 0; from < a.length; from += slice) {
    if (from > 0) await new Promise((resolve) => setTimeout(resolve, 0));
    const end = Math.min(a.length, from + slice);
    for (let i = from; i < end; i++) if (!sameJsonValue(a[i], b[i])) return false;
  }
  return true;
}
