import ExcelJS from 'exceljs';
import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { crc32 } from '../zip/crc32';
import { readZipDirectory } from '../zip/packageCheck';
import { brandMarkPng128 } from './brandMark';
import { dropOneCellEditAs, finishWorkbookPackage, shareEqualStyles, writeFinishedWorkbook } from './finishing';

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

  /** A sheet of cells styled alike one object apiece, as exceljs's setters leave them: dates, numbers, texts, a formula, a merge. */
  function bookOfLikeStyles(): ExcelJS.Workbook {
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet('Styles');
    sheet.mergeCells('A1:C1');
    sheet.getCell('A1').value = 'Title';
    sheet.getCell('A1').font = { bold: true };
    for (let r = 2; r <= 40; r += 1) {
      const row = sheet.getRow(r);
      row.values = [, `Text ${r}`, r * 1.5, new Date(Date.UTC(2025, 0, r)), { formula: `B${r}*2`, result: r * 3 }, { formula: `C${r}`, result: new Date(Date.UTC(2025, 0, r)) }];
      for (let c = 1; c <= 6; c += 1) {
        const cell = row.getCell(c);
        cell.font = { size: 10, color: { argb: 'FF112233' } };
        cell.border = { bottom: { style: 'hair', color: { argb: 'FF999999' } } };
        cell.alignment = { vertical: 'top', wrapText: true };
        if (r % 3 === 0 && c === 2) cell.numFmt = '0.00';
      }
      if (r % 5 === 0) row.getCell(6).fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FFEEEEEE' } };
    }
    return book;
  }

  it('writes the same parts when like styles are shared as exceljs writes them unshared, dates keeping their own format', async () => {
    const bytes = await writeFinishedWorkbook(bookOfLikeStyles());
    const written = unzipSync(bytes);
    const own = unzipSync(new Uint8Array(await bookOfLikeStyles().xlsx.writeBuffer()));
    expect(Object.keys(written)).toEqual(Object.keys(own));
    for (const name of Object.keys(own)) if (name !== 'docProps/core.xml') expect(text(written[name]!), name).toBe(text(own[name]!));
    // The dates without a number format of their own are shown as dates, the numbers beside them are not.
    const back = new ExcelJS.Workbook();
    await back.xlsx.load(bytes as unknown as ArrayBuffer);
    const sheet = back.getWorksheet('Styles')!;
    expect([sheet.getCell('C4').value, (sheet.getCell('E4').value as ExcelJS.CellFormulaValue).result]).toEqual([new Date(Date.UTC(2025, 0, 4)), new Date(Date.UTC(2025, 0, 4))]);
    expect([sheet.getCell('D4').numFmt, sheet.getCell('C4').numFmt]).toEqual([undefined, 'mm-dd-yy']);
    expect([sheet.getCell('B3').numFmt, sheet.getCell('B4').numFmt]).toEqual(['0.00', undefined]);
  });

  it('gives every cell its own style object back once written, so a later change to one cell changes that cell only', async () => {
    const book = bookOfLikeStyles();
    const sheet = book.getWorksheet('Styles')!;
    const before = [sheet.getCell('A2').style, sheet.getCell('A3').style];
    const giveBack = shareEqualStyles(book);
    expect(sheet.getCell('A3').style).toBe(sheet.getCell('A2').style);
    expect(sheet.getCell('C2').style).not.toBe(sheet.getCell('A2').style);
    giveBack();
    expect([sheet.getCell('A2').style, sheet.getCell('A3').style]).toEqual(before);
    expect(sheet.getCell('A3').style).toBe(before[1]);
    await writeFinishedWorkbook(book);
    sheet.getCell('A3').font = { bold: true, size: 20 };
    expect(sheet.getCell('A2').font).toEqual({ size: 10, color: { argb: 'FF112233' } });
  });

  // Books that use each step of exceljs's write: images given as base64 (also
  // wrapped in lines, as a zip reads it but strict base64 does not) and as
  // bytes, a table, a note, a hyperlink and merged cells.
  const books: readonly [string, () => ExcelJS.Workbook, string[]][] = [
    ['images', bookWithImages, ['xl/media/', 'xl/drawings/_rels/drawing2.xml.rels']],
    [
      'a table, a note, a hyperlink and a merge',
      () => {
        const book = new ExcelJS.Workbook();
        const sheet = book.addWorksheet('Lead');
        sheet.addTable({ name: 'Amounts', ref: 'A1', columns: [{ name: 'Account' }, { name: 'Amount' }], rows: [['1000', 12.5], ['=2000', 7]] });
        sheet.getCell('D1').note = 'Checked — 4 January';
        sheet.getCell('D2').value = { text: 'Ledvik', hyperlink: 'https://example.org/a?b=1&c=2' };
        sheet.mergeCells('D4:F5');
        sheet.getCell('D4').value = 'Ünïcode ✓ & <merged>';
        book.addWorksheet('Second').getCell('A1').value = 'Account';
        return book;
      },
      ['xl/tables/', 'xl/comments1.xml', 'xl/drawings/vmlDrawing1.vml', 'xl/worksheets/_rels/sheet1.xml.rels'],
    ],
    [
      'an image as bytes and one as base64 in lines',
      () => {
        const book = new ExcelJS.Workbook();
        const sheet = book.addWorksheet('Marks');
        const bytes = Uint8Array.from(atob(brandMarkPng128), (c) => c.charCodeAt(0));
        const fromBytes = book.addImage({ buffer: bytes as never, extension: 'png' });
        const inLines = book.addImage({ base64: `data:image/png;base64,${brandMarkPng128.replace(/(.{76})/g, '$1\n')}`, extension: 'png' });
        sheet.addImage(fromBytes, { tl: { col: 0, row: 0 }, ext: { width: 20, height: 20 } } as never);
        sheet.addImage(inLines, { tl: { col: 2, row: 2 }, br: { col: 4, row: 4 } } as never);
        return book;
      },
      ['xl/media/image1.png', 'xl/media/image2.png'],
    ],
  ];

  it.each(books)('writes %s as the parts of exceljs\'s own package, finished, in its order with its folders', async (_name, make, among) => {
    const core = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<cp:coreProperties/>';
    const replaced = { 'docProps/core.xml': core };
    const written = unzipSync(await writeFinishedWorkbook(make(), replaced));
    const expected = unzipSync(finishWorkbookPackage(new Uint8Array(await make().xlsx.writeBuffer()), replaced));
    expect(Object.keys(written)).toEqual(Object.keys(expected));
    expect(Object.keys(written)).toEqual(expect.arrayContaining(among));
    expect(written).toEqual(expected);
  });

  it("deflates each part once, with the directory's sizes and checksums true to the parts", async () => {
    const written = await writeFinishedWorkbook(bookWithImages());
    const parts = unzipSync(written);
    const entries = readZipDirectory(written);
    expect(entries.map((entry) => entry.name)).toEqual(Object.keys(parts));
    for (const entry of entries) {
      expect([entry.name, entry.method, entry.declaredSize, entry.crc]).toEqual([entry.name, 8, parts[entry.name]!.length, crc32(parts[entry.name]!)]);
    }
  });
});

describe('texts that read like formulas', () => {
  // Each text in B2 of its own sheet, bold on the second sheet of each pair,
  // with a plain text and a number beside it.
  const texts: readonly [string, boolean][] = [
    ['=A1', true],
    ['+27 82 555 0101', true],
    ['-5', true],
    ['@home', true],
    ['  =SUM(A1:A3)', true],
    ["'=A1", true],
    ["'tis", false],
    ['Total = 5', false],
    ['A1', false],
    ['', false],
  ];

  async function written(shared: boolean): Promise<Uint8Array> {
    return new Uint8Array(await bookOf(shared).xlsx.writeBuffer());
  }

  function bookOf(shared: boolean): ExcelJS.Workbook {
    const book = new ExcelJS.Workbook();
    texts.forEach(([value], i) => {
      for (const bold of [false, true]) {
        const sheet = book.addWorksheet(`S${i}${bold ? 'b' : ''}`);
        const cell = sheet.getCell('B2');
        cell.value = shared ? value : { richText: [{ text: value }] };
        if (bold) cell.font = { bold: true };
        sheet.getCell('C2').value = 'plain';
        sheet.getCell('D2').value = 5;
      }
    });
    return book;
  }

  /** For each sheet, whether B2, C2 and D2 carry the quote prefix, and B2's font is bold. */
  function marks(bytes: Uint8Array): [string, boolean, boolean, boolean, boolean][] {
    const parts = unzipSync(bytes);
    const styles = text(parts['xl/styles.xml']!);
    const formats = [.../<cellXfs\b[^>]*>([\s\S]*?)<\/cellXfs>/.exec(styles)![1]!.matchAll(/<xf\b[^>]*?(?:\/>|>[\s\S]*?<\/xf>)/g)].map((m) => m[0]);
    const count = Number(/<cellXfs count="([0-9]+)"/.exec(styles)![1]);
    expect(count).toBe(formats.length);
    const fonts = [...styles.matchAll(/<font>[\s\S]*?<\/font>|<font\/>/g)].map((m) => m[0]);
    const workbook = text(parts['xl/workbook.xml']!);
    const names = [...workbook.matchAll(/<sheet\b[^>]*?\sname="([^"]+)"/g)].map((m) => m[1]!);
    return names.map((name, i) => {
      const sheet = text(parts[`xl/worksheets/sheet${i + 1}.xml`]!);
      const styleOf = (ref: string) => Number(new RegExp(`<c r="${ref}"[^>]*?\\ss="([0-9]+)"`).exec(sheet)?.[1] ?? 0);
      const quoted = (ref: string) => /quotePrefix="1"/.test(formats[styleOf(ref)] ?? '');
      const font = Number(/fontId="([0-9]+)"/.exec(formats[styleOf('B2')] ?? '')?.[1] ?? 0);
      return [name, quoted('B2'), quoted('C2'), quoted('D2'), /<b\/>/.test(fonts[font] ?? '')];
    });
  }

  it.each([
    ['shared strings', true],
    ['inline rich texts', false],
  ])('gives each such text in %s the quote prefix, on a copy of its own style', async (_kind, shared) => {
    const finished = finishWorkbookPackage(await written(shared));
    const expected = texts.flatMap(([, formulaLike], i) =>
      [false, true].map((bold) => [`S${i}${bold ? 'b' : ''}`, formulaLike, false, false, bold]),
    );
    expect(marks(finished)).toEqual(expected);
    // The texts read back as they were written.
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(finished as unknown as ArrayBuffer);
    const read = book.getWorksheet('S0')!.getCell('B2').value;
    expect(typeof read === 'string' ? read : (read as ExcelJS.CellRichTextValue).richText.map((r) => r.text).join('')).toBe('=A1');
  });

  it.each([
    ['deflated by the platform', {}],
    ['deflated by fflate with an entry time', { entryTime: new Date(2026, 2, 1) }],
  ])('gives such texts the quote prefix in the one write of a workbook, %s', async (_way, options) => {
    const finished = await writeFinishedWorkbook(bookOf(true), {}, options);
    const expected = texts.flatMap(([, formulaLike], i) =>
      [false, true].map((bold) => [`S${i}${bold ? 'b' : ''}`, formulaLike, false, false, bold]),
    );
    expect(marks(finished)).toEqual(expected);
  });

  it('leaves a workbook without such texts as exceljs wrote it', async () => {
    const book = new ExcelJS.Workbook();
    book.addWorksheet('Plain').getCell('A1').value = 'Nothing to quote';
    const raw = new Uint8Array(await book.xlsx.writeBuffer());
    const before = unzipSync(raw);
    const after = unzipSync(finishWorkbookPackage(raw));
    for (const name of Object.keys(before)) expect(after[name], name).toEqual(before[name]);
  });
});
