import { unzipSync } from 'fflate';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { deflatedNatively, writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import { readZipDirectory } from '@ledvik/ui-shared/zip';
import { crc32 } from '@ledvik/ui-shared/zip/crc32';
import { deflatePool } from './deflatePool';
import { buildAuditPack } from './model';
import { buildAuditPackWorkbook } from './workbook';
import { consistentRegister, fixtureYear } from './packFixture.test-support';

type Behaviour = 'answers' | 'refuses' | 'breaks' | 'cannot start';

/** A stand-in for the helper worker: answers each part as the helper would, or fails as told. */
function helperClass(behaviour: Behaviour, made: { asked: number; terminated: boolean }[]) {
  return class {
    onmessage: ((event: { data: unknown }) => void) | null = null;
    onerror: ((event: { preventDefault(): void }) => void) | null = null;
    private readonly record = { asked: 0, terminated: false };
    constructor() {
      if (behaviour === 'cannot start') throw new Error('Workers are not allowed here.');
      made.push(this.record);
    }
    postMessage({ id, part }: { id: number; part: string | Uint8Array }) {
      this.record.asked += 1;
      setTimeout(async () => {
        if (this.record.terminated) return;
        if (behaviour === 'answers') this.onmessage?.({ data: { id, ok: true, ...(await deflatedNatively(part)) } });
        else if (behaviour === 'refuses') this.onmessage?.({ data: { id, ok: false, message: 'Out of memory.' } });
        else this.onerror?.({ preventDefault: () => undefined });
      }, 0);
    }
    terminate() {
      this.record.terminated = true;
    }
  };
}

const packBook = () => buildAuditPackWorkbook(buildAuditPack(consistentRegister(), fixtureYear, { generatedAt: '2026-03-01T10:00:00.000Z' }));

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('deflating the pack workbook on helper workers', () => {
  const cases: [Behaviour, boolean][] = [
    ['answers', true],
    ['refuses', true],
    ['breaks', true],
    ['cannot start', false],
  ];
  it.each(cases)('writes the same parts, each entry true to its part, when every helper %s', async (behaviour, started) => {
    const made: { asked: number; terminated: boolean }[] = [];
    vi.stubGlobal('Worker', helperClass(behaviour, made));
    const pool = deflatePool(3);
    expect(pool).not.toBeNull();
    let written: Uint8Array;
    try {
      written = await writeFinishedWorkbook(packBook(), {}, { deflater: pool!.deflate });
    } finally {
      pool!.close();
    }
    vi.unstubAllGlobals();
    const expected = unzipSync(await writeFinishedWorkbook(packBook()));
    const parts = unzipSync(written);
    expect(Object.keys(parts)).toEqual(Object.keys(expected));
    for (const name of Object.keys(expected)) {
      if (name !== 'docProps/core.xml') expect(parts[name], name).toEqual(expected[name]);
    }
    for (const entry of readZipDirectory(written)) {
      expect([entry.name, entry.method, entry.declaredSize, entry.crc]).toEqual([entry.name, 8, parts[entry.name]!.length, crc32(parts[entry.name]!)]);
    }
    // Started helpers are each asked, and all are let go once the write is done.
    expect(made.length).toBe(started ? 3 : 0);
    expect(made.every((helper) => helper.asked > 0 && helper.terminated)).toBe(true);
  });

  it('makes no helpers where there are no workers', () => {
    vi.stubGlobal('Worker', undefined);
    expect(deflatePool(3)).toBeNull();
  });
});
