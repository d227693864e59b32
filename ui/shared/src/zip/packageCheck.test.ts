import { describe, expect, it } from 'vitest';
import { deflateRawSync } from 'node:zlib';
import { checkZipPackage } from './packageCheck';

// A minimal zip writer for the fixtures: stored or deflated entries.
function zip(entries: { name: string; data: Uint8Array; deflate?: boolean; declared?: number }[]): Uint8Array {
  const parts: Uint8Array[] = [];
  const directory: Uint8Array[] = [];
  let offset = 0;
  for (const e of entries) {
    const name = new TextEncoder().encode(e.name);
    const body = e.deflate ? new Uint8Array(deflateRawSync(e.data)) : e.data;
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(8, e.deflate ? 8 : 0, true);
    local.setUint32(18, body.byteLength, true);
    local.setUint32(22, e.declared ?? e.data.byteLength, true);
    local.setUint16(26, name.byteLength, true);
    const central = new DataView(new ArrayBuffer(46));
    central.setUint32(0, 0x02014b50, true);
    central.setUint16(10, e.deflate ? 8 : 0, true);
    central.setUint32(20, body.byteLength, true);
    central.setUint32(24, e.declared ?? e.data.byteLength, true);
    central.setUint16(28, name.byteLength, true);
    central.setUint32(42, offset, true);
    parts.push(new Uint8Array(local.buffer), name, body);
    directory.push(new Uint8Array(central.buffer), name);
    offset += 30 + name.byteLength + body.byteLength;
  }
  const size = directory.reduce((s, p) => s + p.byteLength, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, size, true);
  end.setUint32(16, offset, true);
  const all = [...parts, ...directory, new Uint8Array(end.buffer)];
  const out = new Uint8Array(all.reduce((s, p) => s + p.byteLength, 0));
  let at = 0;
  for (const p of all) {
    out.set(p, at);
    at += p.byteLength;
  }
  return out;
}

const text = (s: string) => new TextEncoder().encode(s);

describe('zip package check', () => {
  it('accepts a small package and counts what each entry inflates to', async () => {
    const entries = await checkZipPackage(zip([{ name: 'xl/workbook.xml', data: text('<workbook/>'), deflate: true }, { name: 'a.bin', data: text('abc') }]));
    expect(entries.map((e) => [e.name, e.inflatedSize])).toEqual([['xl/workbook.xml', 11], ['a.bin', 3]]);
  });

  it.each([
    ['a bomb that lies about its size', [{ name: 'x.xml', data: new Uint8Array(2_000_000), deflate: true, declared: 10 }], /inflates beyond the size limit/],
    ['a document type', [{ name: 'xl/sharedStrings.xml', data: text('<?xml version="1.0"?><!DOCTYPE x [<!ENTITY a "b">]><x/>'), deflate: true }], /declares a document type/],
    ['an entry twice', [{ name: 'a', data: text('1') }, { name: 'a', data: text('2') }], /appears twice/],
  ])('refuses %s', async (_name, entries, message) => {
    await expect(checkZipPackage(zip(entries), { maxEntries: 10, maxEntryBytes: 1_000_000, maxTotalBytes: 1_000_000 })).rejects.toThrow(message);
  });

  it('refuses what is not a zip and too many entries', async () => {
    await expect(checkZipPackage(text('not a zip at all, just some text'))).rejects.toThrow(
      'The file is not a workbook Ledvik can open safely (no zip directory). No data was changed.',
    );
    const many = zip(Array.from({ length: 5 }, (_, i) => ({ name: `f${i}`, data: text('x') })));
    await expect(checkZipPackage(many, { maxEntries: 4, maxEntryBytes: 10, maxTotalBytes: 100 })).rejects.toThrow('(5 entries)');
  });
});
