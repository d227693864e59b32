// Reading stored figures: every amount and rate of the document is read
// through readAmount, so a figure typed or stored as text is tolerated, and
// every blank test goes through isPresent. Amounts are rand in binary
// floating point; nothing here rounds.

const plainNumber = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

/**
 * A stored figure as a number: a number as it is (0 when not finite), a
 * missing value 0, and a text read as the preparer would write it:
 * "R 1,234.50" is 1234.5, "(500)" and "R(500)" are -500, "12%" is 12;
 * anything else (a blank, "abc") is 0.
 */
export function readAmount(value: unknown): number {
  if (typeof value !== 'string') {
    if (value === undefined || value === null) return 0;
    const n = Number(value);
    return Number.isFinite(n) ? n : 0;
  }
  let text = value.trim().replace(/^r\s*/i, '');
  if (text === '') return 0;
  const bracketed = text.startsWith('(') && text.endsWith(')');
  if (bracketed) text = text.slice(1, -1).trim();
  text = text.replace(/[\s,]/g, '').replace(/^r/i, '').replace(/%$/, '');
  if (!plainNumber.test(text)) return 0;
  const n = Number(text);
  if (!Number.isFinite(n)) return 0;
  return bracketed ? -Math.abs(n) : n;
}

/** Whether a stored value was entered: not missing, not null, not a blank text. */
export function isPresent(value: unknown): boolean {
  if (value === undefined || value === null) return false;
  return typeof value !== 'string' || value.trim() !== '';
}

const base36 = '0123456789abcdefghijklmnopqrstuvwxyz';

/** A new row identifier: a random UUID, or "id_" and eight random base-36 characters where there is none. */
export function newId(): string {
  const source = (globalThis as { crypto?: { randomUUID?: () => string } }).crypto;
  if (source && typeof source.randomUUID === 'function') return source.randomUUID();
  let out = 'id_';
  for (let i = 0; i < 8; i += 1) out += base36[Math.floor(Math.random() * 36)];
  return out;
}
