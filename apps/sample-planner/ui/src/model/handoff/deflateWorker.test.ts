import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { deflatePart } from './partDeflate';

// The worker's module run in a stand-in scope: the messages it is given go to its listener, its answers are kept.
const answers: unknown[] = [];
let listener: ((event: { data: unknown }) => void) | null = null;

beforeAll(async () => {
  vi.stubGlobal('addEventListener', (type: string, handler: (event: { data: unknown }) => void) => {
    if (type === 'message') listener = handler;
  });
  vi.stubGlobal('postMessage', (message: unknown) => answers.push(message));
  await import('./deflateWorker');
});
afterAll(() => vi.unstubAllGlobals());

const given = (data: unknown) => {
  answers.length = 0;
  listener!({ data });
  return [...answers];
};

const text = (n: number) => new TextEncoder().encode(Array.from({ length: n }, (_, i) => `<c r="A${i}" t="s"><v>${(i * 7919) % 1009}</v></c>`).join(''));
const same = (a: { crc: number; size: number; data: Uint8Array }, b: { crc: number; size: number; data: Uint8Array }) =>
  a.crc === b.crc && a.size === b.size && Buffer.from(a.data).equals(Buffer.from(b.data));

describe('the deflate worker', () => {
  it.each([
    ['run to its end', true],
    ['cut short by a part', false],
  ])('takes a warm-up without an answer, %s, and deflates the parts after it as ever', (_, toItsEnd) => {
    vi.useFakeTimers();
    try {
      expect(given({ warm: true })).toEqual([]);
      if (toItsEnd) vi.runAllTimers();
      expect(answers).toEqual([]);
      const bytes = text(3000);
      const [answer, ...more] = given({ id: 7, bytes: bytes.slice() }) as ({ id: number } & ReturnType<typeof deflatePart>)[];
      vi.runAllTimers();
      expect(more).toEqual([]);
      expect(answers.length).toBe(1);
      expect(answer.id).toBe(7);
      expect(same(answer, deflatePart(bytes))).toBe(true);
    } finally {
      vi.useRealTimers();
    }
  });

  it.each([
    ['several parts', [text(10), text(2000), new Uint8Array(0), text(1)]],
    ['one part', [text(500)]],
    ['none', []],
  ])('answers parts given together with each deflated, in order: %s', (_, parts) => {
    const out = given({ id: 3, parts: parts.map((p) => p.slice()) }) as { id: number; parts: ReturnType<typeof deflatePart>[] }[];
    expect(out.length).toBe(1);
    expect(out[0].id).toBe(3);
    expect(out[0].parts.length).toBe(parts.length);
    parts.forEach((bytes, i) => expect(same(out[0].parts[i], deflatePart(bytes))).toBe(true));
  });
});
