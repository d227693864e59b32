// The sealed canonical form of a stored value: members sorted by key,
// members without a value left out and nulls kept, and every number replaced
// by {"$number": <the 16 hex digits of its binary64 bits>}, negative zero
// taken as zero. Its compact JSON text is what the native checks digest, so
// a fingerprint taken here is the one they take again.

import { sha256Hex } from '../loan-model/workbook/ledgerWorkbook';

/** The 16 lower-case hex digits of a number's binary64 bits, most significant first. */
export function numberBits(value: number): string {
  const view = new DataView(new ArrayBuffer(8));
  view.setFloat64(0, value === 0 ? 0 : value);
  let hex = '';
  for (let i = 0; i < 8; i += 1) hex += view.getUint8(i).toString(16).padStart(2, '0');
  return hex;
}

function sealed(value: unknown): unknown {
  if (typeof value === 'number') return { $number: numberBits(value) };
  if (Array.isArray(value)) return value.map((item) => sealed(item === undefined ? null : item));
  if (typeof value !== 'object' || value === null) return value;
  const out: Record<string, unknown> = {};
  // Keys compare by UTF-16 code units; the records' keys are ASCII, so this is byte order.
  for (const key of Object.keys(value).sort()) {
    const member = (value as Record<string, unknown>)[key];
    if (member !== undefined) out[key] = sealed(member);
  }
  return out;
}

/** The compact text of the sealed canonical form (only the quotation mark, the reverse solidus and control characters escaped). */
export const sealedText = (value: unknown): string => JSON.stringify(sealed(value));

/** The SHA-256 of the sealed canonical text's UTF-8 bytes, as 64 lower-case hex digits. */
export const sealedFingerprint = (value: unknown): Promise<string> => sha256Hex(new TextEncoder().encode(sealedText(value)));
