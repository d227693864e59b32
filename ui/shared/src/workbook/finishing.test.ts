import ExcelJS from 'exceljs';
import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { readZipDirectory } from '../zip/packageCheck';
import { brandMarkPng128 } from './brandMark';
import { dropOneCellEditAs, finishWorkbookPackage, writeFinishedWorkbook } from './finishing';

function bookWithImages(): ExcelJS.Workbook {
  const book = new ExcelJS.Workbook();
  const image = book.addImage({ base64: brandMarkPng128, extension: 'png' });
  for (const name of ['One', 'Two']) {
    const sheet = book.addWorksheet(name);
    sheet.getCell('B2').value = `${name} = 1 & <2>`;
    sheet.addImage(image, { tl: { col: 0.12, row: 0.18 }, ext: { width: 54, height: 54 } } as never);
    sheet.addImage(image, { tl: { col: 3, row: 3 }, br: { col: 5, row: 6 }, editAs: 'absolute' } as never);
  }
  return book;
}

async function workbookWithImages(): Promise<Uint8Array> {
  return new Uint8Array(await bookWithImages().xlsx.writeBuffer());
}

const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes);

describe('finishing a workbook package', () => {
  it('drops editAs from one-cell anchors only, keeps every other byte, and deflates every part', async () => {
    const raw = await workbookWithImages();
    const finished = finishWorkbookPackage(raw);
    const before = unzipSync(raw);
    const after = unzipSync(finished);
    expect(Object.keys(after)).toEqual(Object.keys(before));
    const drawings = Object.keys(before).filter((name) => /^xl\/drawings\/[^/]+\.xml$/.test(name));
    expect(drawings.length).toBeGreaterThan(0);
    for (const name of Object.keys(before)) {
      if (!drawings.includes(name)) {
        expect(after[name], name).toEqual(before[name]);
        continue;
      }
      const was = text(before[name]!);
      expect(was).toMatch(/<xdr:oneCellAnchor editAs="oneCell">/);
      const now = text(after[name]!);
      expect(now).not.toMatch(/<xdr:oneCellAnchor[^>]*editAs/);
      expect(now).toMatch(/<xdr:twoCellAnchor editAs="absolute">/);
      expect(now).toBe(was.replaceAll('<xdr:oneCellAnchor editAs="oneCell">', '<xdr:oneCellAnchor>'));
    }
    for (const entry of readZipDirectory(finished)) {
      if (!entry.name.endsWith('/')) expect(entry.method, entry.name).toBe(8);
    }
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(finished as unknown as ArrayBuffer);
    expect(book.getWorksheet('Two')!.getCell('B2').value).toBe('Two = 1 & <2>');
  });

  it('writes a workbook once: the parts exceljs stores are the parts finished from its deflated package, each deflated once', async () => {
    const written = await writeFinishedWorkbook(bookWithImages());
    const fromDeflated = finishWorkbookPackage(await workbookWithImages());
    const parts = unzipSync(written);
    const expected = unzipSync(fromDeflated);
    expect(Object.keys(parts)).toEqual(Object.keys(expected));
    for (const name of Object.keys(expected)) {
      // Core properties carry the time of writing; every other part is the same.
      if (name !== 'docProps/core.xml') expect(parts[name], name).toEqual(expected[name]);
    }
    for (const entry of readZipDirectory(written)) {
      if (!entry.name.endsWith('/')) expect(entry.method, entry.name).toBe(8);
    }
  });

  it('puts a part handed to it in place of the one written, and only that part', async () => {
    const raw = await workbookWithImages();
    const core = '<?xml version="1.0"?><cp:coreProperties/>';
    const after = unzipSync(finishWorkbookPackage(raw, { 'docProps/core.xml': core }));
    const before = unzipSync(raw);
    expect(Object.keys(after)).toEqual(Object.keys(before));
    expect(text(after['docProps/core.xml']!)).toBe(core);
    expect(after['xl/workbook.xml']).toEqual(before['xl/workbook.xml']);
  });

  it('stamps every entry with the given time and DOS attributes, so the same input gives the same bytes', async () => {
    const raw = await workbookWithImages();
    const at = new Date('2025-04-01T09:15:30.000Z');
    const finished = finishWorkbookPackage(raw, {}, { entryTime: at });
    // DOS times carry no zone: zip tools read them as local time.
    const dosDate = ((at.getFullYear() - 1980) << 9) | ((at.getMonth() + 1) << 5) | at.getDate();
    const dosTime = (at.getHours() << 11) | (at.getMinutes() << 5) | (at.getSeconds() >> 1);
    const entries = readZipDirectory(finished);
    expect(entries.length).toBeGreaterThan(5);
    for (const entry of entries) {
      expect([entry.name, entry.dosDate, entry.dosTime, entry.madeBy, entry.method]).toEqual([entry.name, dosDate, dosTime, 0, 8]);
    }
    expect(finishWorkbookPackage(raw, {}, { entryTime: at })).toEqual(finished);
    expect(unzipSync(finished)).toEqual(unzipSync(finishWorkbookPackage(raw)));
  });

  it.each([
    ['<xdr:oneCellAnchor editAs="oneCell"><xdr:from/>', '<xdr:oneCellAnchor><xdr:from/>'],
    ["<xdr:oneCellAnchor  editAs='absolute' >", '<xdr:oneCellAnchor >'],
    ['<xdr:oneCellAnchor id="7"\n editAs="oneCell" name="x">', '<xdr:oneCellAnchor id="7" name="x">'],
    ['<xdr:twoCellAnchor editAs="oneCell">', '<xdr:twoCellAnchor editAs="oneCell">'],
    ['<xdr:oneCellAnchorX editAs="oneCell">', '<xdr:oneCellAnchorX editAs="oneCell">'],
  ])('%j becomes %j', (xml, expected) => {
    expect(dropOneCellEditAs(xml)).toBe(expected);
  });
});
