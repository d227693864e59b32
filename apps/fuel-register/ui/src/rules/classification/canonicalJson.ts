// Canonical JSON: the one text of a value that every fingerprint of the
// claim workflow is made of. Members without a value are dropped, numbers
// that are not finite become null, and keys are ordered by one fixed
// collator so that a stored fingerprint does not follow the computer's
// language. Objects are written by hand: the page's JSON writer would put
// keys that read as array indexes first.

const KEY_ORDER = new Intl.Collator('en');

// Records of one shape recur by the thousand; each set of keys is ordered once.
const orders = new Map<string, string[]>();
function ordered(keys: string[]): string[] {
  const shape = keys.join('\u0000');
  let order = orders.get(shape);
  if (!order) {
    order = [...keys].sort(KEY_ORDER.compare);
    if (orders.size < 10_000) orders.set(shape, order);
  }
  return order;
}

/** The value as compact JSON in canonical form. */
export function canonicalJson(value: unknown): string {
  if (value === null) return 'null';
  switch (typeof value) {
    case 'string':
    case 'boolean':
      return JSON.stringify(value);
    case 'number':
      return Number.isFinite(value) ? JSON.stringify(value) : 'null';
    case 'object': {
      if (Array.isArray(value)) return `[${value.map(canonicalJson).join(',')}]`;
      const source = value as Record<string, unknown>;
      const keys = ordered(Object.keys(source).filter((k) => source[k] !== undefined));
      return `{${keys.map((k) => `${JSON.stringify(k)}:${canonicalJson(source[k])}`).join(',')}}`;
    }
    default:
      return 'null';
  }
}
