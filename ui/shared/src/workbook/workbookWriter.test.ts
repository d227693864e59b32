import ExcelJS from 'exceljs';
import { strFromU8, unzipSync } from 'fflate';
import { describe, expect, it, vi } from 'vitest';
import { moneyFormat } from './workbookLook';
import { WorkbookWriter, type CellStyle } from './workbookWriter';

async function readBack(bytes: Uint8Array): Promise<ExcelJS.Workbook> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return book;
}

const bold: CellStyle = { font: { bold: true, size: 10, color: { argb: 'FF17202A' } } };

describe('WorkbookWriter cells', () => {
  it.each([
    ['markup characters', 'a & b < c > d "e" \'f\'', 'a & b < c > d "e" \'f\''],
    ['leading and trailing blanks', '  two lines\nend \t', '  two lines\nend \t'],
    ['characters XML cannot hold, left out', 'x\u0001y\u001fz\ufffe', 'xyz'],
    ['text outside the basic plane', 'R \u{1F4B0} \u00e9 \u0416', 'R \u{1F4B0} \u00e9 \u0416'],
    ['an apostrophe-led formula text, kept as text', "'=SUM(A1)", "'=SUM(A1)"],
  ])('writes %s as a text cell', async (_name, text, read) => {
    const book = new WorkbookWriter();
    const sheet = book.addSheet('Cells', { widths: [] });
    sheet.row([text]);
    sheet.end();
    const bytes = book.finish();
    const cell = (await readBack(bytes)).getWorksheet('Cells')!.getCell('A1');
    expect(cell.type).toBe(ExcelJS.ValueType.String);
    expect(cell.value).toBe(read);
    // Blanks at either end are marked for keeping, for readers that would trim them.
    const xml = strFromU8(unzipSync(bytes)['xl/worksheets/sheet1.xml']!);
    expect(xml.includes('xml:space="preserve"')).toBe(read !== read.trim());
  });

  it('writes numbers, leaves unstyled empty cells out and keeps styled ones, with row heights and column widths', async () => {
    const book = new WorkbookWriter({ creator: 'Ledvik Audit', title: 'T & C', subject: 'S' });
    const money = book.style({ ...bold, numFmt: moneyFormat });
    const header = book.style({
      fill: { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF0F1B2D' } },
      alignment: { vertical: 'middle', wrapText: true },
      border: { bottom: { style: 'double', color: { argb: 'FF0F1B2D' } } },
    });
    expect(book.style({ ...bold, numFmt: moneyFormat })).toBe(money);
    const sheet = book.addSheet('Numbers', { widths: [12, 30], defaultRowHeight: 18 });
    sheet.row([-0.5, 90071992547409.91, 0, null, '', 7], [money, money, 0, header, header], 40);
    sheet.row(['after a gap'], 0, undefined, 4);
    sheet.end();
    const read = await readBack(book.finish());
    expect([read.creator, read.title, read.subject]).toEqual(['Ledvik Audit', 'T & C', 'S']);
    const s = read.getWorksheet('Numbers')!;
    expect([1, 2, 3, 6].map((c) => s.getRow(1).getCell(c).value)).toEqual([-0.5, 90071992547409.91, 0, 7]);
    expect(s.getCell('A1').numFmt).toBe(moneyFormat);
    expect(s.getCell('A1').font).toMatchObject({ bold: true, size: 10, color: { argb: 'FF17202A' } });
    expect(s.getCell('C1').numFmt).toBeUndefined();
    expect(s.getCell('D1').type).toBe(ExcelJS.ValueType.Null);
    expect(s.getCell('D1').fill).toMatchObject({ fgColor: { argb: 'FF0F1B2D' } });
    expect(s.getCell('E1').alignment).toEqual({ vertical: 'middle', wrapText: true });
    expect(s.getCell('E1').border.bottom).toEqual({ style: 'double', color: { argb: 'FF0F1B2D' } });
    expect(s.getRow(1).height).toBe(40);
    expect([s.getColumn(1).width, s.getColumn(2).width]).toEqual([12, 30]);
    expect(s.getCell('A4').value).toBe('after a gap');
    expect(s.rowCount).toBe(4);
  });

  it('refuses what would make a broken package', () => {
    const book = new WorkbookWriter();
    const sheet = book.addSheet('One', { widths: [] });
    sheet.row(['a'], 0, undefined, 3);
    expect(() => sheet.row(['b'], 0, undefined, 3)).toThrow('Rows are written in order.');
    expect(() => sheet.row([Number.NaN])).toThrow('A number cell must be finite.');
    expect(() => sheet.row([Number.POSITIVE_INFINITY])).toThrow('A number cell must be finite.');
    expect(() => book.addSheet('Two', { widths: [] })).toThrow('End the sheet before adding the next one.');
    expect(() => book.finish()).toThrow('End the sheet before finishing the workbook.');
    sheet.end();
    expect(() => sheet.row(['c'])).toThrow('The sheet is already ended.');
    expect(() => book.addSheet('ONE', { widths: [] })).toThrow('A sheet is already named ONE.');
    expect(() => new WorkbookWriter().finish()).toThrow('A workbook needs a sheet.');
  });
});

describe('WorkbookWriter sheets', () => {
  it('keeps merges, page set-up, footer, grid lines, print areas and print titles per sheet, quoting sheet names', async () => {
    const book = new WorkbookWriter();
    const page = { orientation: 'landscape', paperSize: 9, fitToWidth: 1, fitToHeight: 0, margins: { left: 0.25, right: 0.25, top: 0.5, bottom: 0.5, header: 0.2, footer: 0.2 } } as const;
    const first = book.addSheet("Bob's sheet", { widths: [10, 10, 10], page, footer: '&L&9A && B&C&9Page &P of &N', showGridLines: false });
    first.row(['Title']);
    first.merge(1, 1, 3);
    first.row(['x', 'y']);
    first.printArea = 'A1:C2';
    first.printTitlesRow = '1:2';
    expect([first.rowCount, first.lastUsedColumn]).toEqual([2, 3]);
    first.end();
    const second = book.addSheet('Plain', { widths: [] });
    second.row(['only']);
    second.end();
    const read = await readBack(book.finish());
    expect(read.worksheets.map((s) => s.name)).toEqual(["Bob's sheet", 'Plain']);
    const s = read.getWorksheet("Bob's sheet")!;
    expect(s.getCell('C1').isMerged).toBe(true);
    expect(s.getCell('C1').master.address).toBe('A1');
    expect(s.pageSetup).toMatchObject({ ...page, fitToPage: true, printArea: 'A1:C2', printTitlesRow: '1:2' });
    expect(s.headerFooter.oddFooter).toBe('&L&9A && B&C&9Page &P of &N');
    expect(s.views[0]!.showGridLines).toBe(false);
    const plain = read.getWorksheet('Plain')!;
    expect(plain.pageSetup.printArea).toBeUndefined();
    expect(plain.getCell('A1').isMerged).toBe(false);
  });

  it.each([
    ['columns and rows', { columns: 1, rows: 6 }, { state: 'frozen', xSplit: 1, ySplit: 6, topLeftCell: 'B7' }],
    ['rows only', { columns: 0, rows: 1 }, { state: 'frozen', xSplit: 0, ySplit: 1, topLeftCell: 'A2' }],
    ['columns only', { columns: 2, rows: 0 }, { state: 'frozen', xSplit: 2, ySplit: 0, topLeftCell: 'C1' }],
  ] as const)('freezes %s, with the tab colour, the filter and print titles of columns and rows', async (_name, frozen, view) => {
    const book = new WorkbookWriter({ creator: 'c', dated: false });
    const right = book.style({ font: { name: 'Calibri', size: 11 }, alignment: { horizontal: 'right', vertical: 'top', wrapText: true } });
    const page = { orientation: 'portrait', fitToWidth: 1, fitToHeight: 1, fitToPage: false, margins: { left: 0.7, right: 0.7, top: 0.75, bottom: 0.75, header: 0.3, footer: 0.3 } } as const;
    const sheet = book.addSheet('Frozen', { widths: [10, 10], frozen, tabColor: 'FF0C7257', page });
    sheet.row(['a', 5], [0, right]);
    sheet.row(['b', 6]);
    sheet.autoFilter = 'A1:B2';
    sheet.printTitlesColumn = 'A:A';
    sheet.printTitlesRow = '1:1';
    sheet.end();
    const bytes = book.finish();
    const s = (await readBack(bytes)).getWorksheet('Frozen')!;
    expect(s.views[0]).toMatchObject(view);
    expect(s.properties.tabColor).toEqual({ argb: 'FF0C7257' });
    expect(s.autoFilter).toBe('A1:B2');
    expect(s.pageSetup).toMatchObject({ printTitlesColumn: 'A:A', printTitlesRow: '1:1', fitToPage: false, orientation: 'portrait' });
    expect(s.pageSetup.paperSize).toBeUndefined();
    expect(s.getCell('B1').alignment).toEqual({ horizontal: 'right', vertical: 'top', wrapText: true });
    expect(s.getCell('B1').font).toMatchObject({ name: 'Calibri', size: 11 });
    const core = strFromU8(unzipSync(bytes)['docProps/core.xml']!);
    expect(core).toContain('<dc:creator>c</dc:creator>');
    expect(core).not.toMatch(/dcterms|created|modified/);
  });

  it('keeps every note on its cell, on more than one sheet and past a thousand notes, each drawing with its own shape numbers', async () => {
    const book = new WorkbookWriter();
    const many = book.addSheet('Many', { widths: [] });
    for (let r = 1; r <= 1100; r += 1) {
      many.row([`row ${r}`, '1.005']);
      many.note(r, 2, `note ${r} & <kept>`);
    }
    many.end();
    const none = book.addSheet('None', { widths: [] });
    none.row(['no notes']);
    none.end();
    const few = book.addSheet('Few', { widths: [] });
    few.row(['a', 'b', 'c']);
    few.note(1, 3, 'Exact source amount preserved as text because numeric conversion was unsafe.');
    few.end();
    const bytes = book.finish();
    const read = await readBack(bytes);
    const notes = (name: string) => {
      const out: [string, unknown][] = [];
      read.getWorksheet(name)!.eachRow((row) => row.eachCell((cell) => cell.note !== undefined && out.push([cell.address, cell.note])));
      return out;
    };
    const manyNotes = notes('Many');
    expect(manyNotes).toHaveLength(1100);
    expect(manyNotes.every(([address, note]) => note === `note ${address.slice(1)} & <kept>` && address.startsWith('B'))).toBe(true);
    expect(notes('None')).toEqual([]);
    expect(notes('Few')).toEqual([['C1', 'Exact source amount preserved as text because numeric conversion was unsafe.']]);

    const parts = unzipSync(bytes);
    const idmap = (n: number) => /<o:idmap v:ext="edit" data="([0-9,]+)"\/>/.exec(strFromU8(parts[`xl/drawings/vmlDrawing${n}.vml`]!))![1];
    expect([idmap(1), idmap(3)]).toEqual(['1,2', '3']);
    const shapes = (n: number) => [...strFromU8(parts[`xl/drawings/vmlDrawing${n}.vml`]!).matchAll(/<v:shape id="_x0000_s([0-9]+)"/g)].map((m) => Number(m[1]));
    const all = [...shapes(1), ...shapes(3)];
    expect(new Set(all).size).toBe(1101);
    // The sheet without notes has no comments, drawing or relationships of its own.
    expect(['xl/comments2.xml', 'xl/drawings/vmlDrawing2.vml', 'xl/worksheets/_rels/sheet2.xml.rels'].filter((name) => name in parts)).toEqual([]);
  });

  it('names every part it writes in the content types, and no part it does not', () => {
    const book = new WorkbookWriter({ creator: 'c' });
    const sheet = book.addSheet('S', { widths: [] });
    sheet.row(['x']);
    sheet.note(1, 1, 'n');
    sheet.end();
    const parts = unzipSync(book.finish());
    const types = strFromU8(parts['[Content_Types].xml']!);
    const overrides = [...types.matchAll(/PartName="\/([^"]+)"/g)].map((m) => m[1]).sort();
    const typed = Object.keys(parts).filter((name) => name.endsWith('.xml') && name !== '[Content_Types].xml').sort();
    expect(overrides).toEqual(typed);
    expect(Object.keys(parts).filter((name) => name.endsWith('.vml'))).toEqual(['xl/drawings/vmlDrawing1.vml']);
    expect(types).toContain('<Default Extension="vml"');
  });
});

describe('WorkbookWriter package', () => {
  /** Each entry's name with the DOS time and date of its local header and of its directory record. */
  function entryTimes(bytes: Uint8Array): Array<[string, number, number]> {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const end = bytes.length - 22;
    expect(view.getUint32(end, true)).toBe(0x06054b50);
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    const out: Array<[string, number, number]> = [];
    for (let i = 0; i < count; i += 1) {
      expect(view.getUint32(at, true)).toBe(0x02014b50);
      const directory = view.getUint32(at + 12, true);
      const nameLength = view.getUint16(at + 28, true);
      const local = view.getUint32(at + 42, true);
      const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
      out.push([name, view.getUint32(local + 10, true), directory]);
      at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
    }
    return out;
  }

  it('stamps every entry with one time in its header and in the directory, however long the writing takes', () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    try {
      vi.setSystemTime(new Date(2027, 0, 3, 14, 32, 31));
      const book = new WorkbookWriter({ creator: 'Ledvik' });
      for (const name of ['One', 'Two']) {
        const sheet = book.addSheet(name, { widths: [] });
        sheet.row(['a'.repeat(30_000)]);
        // Seconds pass while a large sheet is written: the clock crosses a two-second step of the DOS time.
        vi.setSystemTime(Date.now() + 3_000);
        sheet.note(1, 1, 'checked');
        sheet.end();
      }
      const times = entryTimes(book.finish());
      expect(times.map(([name]) => name)).toContain('xl/worksheets/sheet2.xml');
      for (const [name, local, directory] of times) expect(local, name).toBe(directory);
      expect(new Set(times.map(([, local]) => local)).size).toBe(1);
    } finally {
      vi.useRealTimers();
    }
  });
});
