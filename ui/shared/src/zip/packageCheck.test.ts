import { describe, expect, it } from 'vitest';
import { checkZipPackage } from './packageCheck';
import { zip } from './zipFixture';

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
