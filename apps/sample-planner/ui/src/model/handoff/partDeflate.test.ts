import { describe, expect, it } from 'vitest';
import { crc32 } from '@ledvik/ui-shared/zip/crc32';
import { deflatePart, PartDeflater } from './partDeflate';

// Text like a sheet's rows, long enough to pass the deflate's 32 KiB window several times, with a stretch of noise.
const rows = new TextEncoder().encode(
  Array.from({ length: 4000 }, (_, i) => `<row r="${i + 5}"><c r="A${i + 5}" s="16" t="s"><v>${1430 + i}</v></c><c r="B${i + 5}"><v>${(i * 7919) % 100003}</v></c></row>`).join('') +
    Array.from({ length: 3000 }, (_, i) => String.fromCharCode(33 + ((i * 2654435761) >>> 7) % 90)).join(''),
);

const cut = (bytes: Uint8Array, at: readonly number[]) => [0, ...at, bytes.length].slice(1).map((end, i, ends) => bytes.subarray(i === 0 ? 0 : ends[i - 1], end));

describe('a part deflated as its pieces come', () => {
  it.each([
    ['in one piece', []],
    ['with an empty piece first and last', [0, rows.length]],
    ['one byte, then the rest', [1]],
    ['cut at the window and twice its size', [32768, 65536]],
    ['cut one byte either side of the window', [32767, 32769]],
    ['in pieces of a thousand and one bytes', Array.from({ length: Math.floor(rows.length / 1001) }, (_, k) => (k + 1) * 1001)],
  ] as const)('is the part deflated at once: %s', (_, at) => {
    const deflater = new PartDeflater();
    for (const piece of cut(rows, at)) deflater.push(piece);
    const whole = deflatePart(rows);
    const part = deflater.finish();
    expect([part.crc, part.size]).toEqual([whole.crc, whole.size]);
    expect(Buffer.from(part.data).equals(Buffer.from(whole.data))).toBe(true);
  });

  it('gives the empty part of no pieces', () => {
    expect(new PartDeflater().finish()).toEqual(deflatePart(new Uint8Array(0)));
  });

  it.each([0, 1, 4095, rows.length - 1, rows.length])('has the CRC-32 of the whole taken on from the bytes before %i', (at) => {
    expect(crc32(rows.subarray(at), crc32(rows.subarray(0, at)))).toBe(crc32(rows));
  });
});
