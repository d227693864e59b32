import { describe, expect, it } from 'vitest';
import { base64ToBytes, bytesToBase64 } from './base64';

describe('base64', () => {
  it('round-trips bytes of every length through padded text', () => {
    for (const [bytes, text] of [
      [[], ''],
      [[104], 'aA=='],
      [[104, 105], 'aGk='],
      [[104, 105, 33], 'aGkh'],
      [[0, 255, 128, 7], 'AP+ABw=='],
    ] as const) {
      expect(bytesToBase64(new Uint8Array(bytes))).toBe(text);
      expect(base64ToBytes(text)).toEqual(new Uint8Array(bytes));
    }
    const long = new Uint8Array(100_003).map((_, i) => (i * 7) % 256);
    expect(base64ToBytes(bytesToBase64(long))).toEqual(long);
  });

  it('refuses text that is not strict base64', () => {
    for (const text of ['aGk', 'aG k=', 'aGk=\n', 'a===', 'aGk=aGk=', 'aGl=', 'aB==', '-_8=', 'aGk*']) {
      expect(base64ToBytes(text), text).toBeNull();
    }
  });
});
