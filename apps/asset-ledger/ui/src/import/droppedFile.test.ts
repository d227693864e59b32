import { describe, expect, it } from 'vitest';
import { droppedFileBytes, importSourceLimit, importSourceTooLarge } from './droppedFile';

describe('a dropped import file', () => {
  it('is read exactly at the limit and refused one byte past it, unread', async () => {
    const at = new Blob([new Uint8Array(importSourceLimit)]);
    expect((await droppedFileBytes(at)).length).toBe(importSourceLimit);
    let read = false;
    const past = { size: importSourceLimit + 1, arrayBuffer: async () => ((read = true), new ArrayBuffer(0)) } as unknown as Blob;
    await expect(droppedFileBytes(past)).rejects.toThrow(importSourceTooLarge);
    expect(read).toBe(false);
  });
});
