import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { compileOutput } from '../review/compiledOutput';
import { buildTaxWorkbookModel, type Sheet } from './model';
import { documentOf, permanent } from './fixtures.test-support';
import { columnWidths, taxMoneyFormat, workbookSheetName, writeTaxWorkbook } from './writer';

const now = new Date('2027-01-02T03:04:05.000Z');

async function readBack(bytes: Uint8Array): Promise<ExcelJS.Workbook> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes as unknown as ArrayBuffer);
  return book;
}

const written = async (sheets: Sheet[]) => readBack(await writeTaxWorkbook(sheets, now));

const cellText = (ws: ExcelJS.Worksheet, row: number, column: number) => ws.getRow(row).getCell(column).value;

describe('the written tax computation workbook', () => {
  it('holds every sheet of the model in order, the creator and the time', async () => {
    const document = documentOf({ permanent: [permanent('=SUM(A1)', 1.005), permanent('@risk', 0.004)] });
    const output = compileOutput(document);
    const model = buildTaxWorkbookModel(document, output, { now });
    const book = await readBack(await writeTaxWorkbook(model, now));
    expect(book.worksheets.map((w) => w.name)).toEqual(model.map((s) => s.name));
    expect(book.worksheets).toHaveLength(15);
    expect(book.creator).toBe('Ledvik Tax Return Builder');
    expect(book.created.toISOString()).toBe(now.toISOString());
    expect(book.getWorksheet('Assessed-loss DTA Review')?.name).toHaveLength(24);

    const detail = book.getWorksheet('Permanent Differences')!;
    expect(cellText(detail, 2, 1)).toBe("=SUM(A1)");
    expect(cellText(detail, 2, 4)).toBe(1.01);
    expect(cellText(detail, 3, 1)).toBe("@risk");
    expect(cellText(detail, 3, 4)).toBe(0);
    expect(detail.getRow(2).getCell(4).numFmt).toBe(taxMoneyFormat);
    expect(detail.getRow(2).getCell(4).alignment?.horizontal).toBe('right');

    const summary = book.getWorksheet('Summary')!;
    const labels: unknown[] = [];
    let taxableIncome: unknown;
    summary.eachRow((row) => {
      labels.push(row.getCell(1).value);
      if (row.getCell(1).value === 'Taxable income') taxableIncome = row.getCell(2).value;
    });
    expect(labels).toContain("=SUM(A1)");
    expect(labels).not.toContain("@risk");
    expect(output.currentTax.taxableIncomeAfterLoss).toBeCloseTo(1000001.009, 6);
    expect(taxableIncome).toBe(1000001.01);
  });

  it('formats money only in the summary columns that carry it', async () => {
    const document = documentOf({
      schedule: [{ id: 'b', description: 'Leave pay', inputMode: 'manual', position: 'asset', openingBalance: 10, closingBalance: 30 }],
    });
    const book = await readBack(await writeTaxWorkbook(buildTaxWorkbookModel(document, compileOutput(document), { now }), now));
    const summary = book.getWorksheet('Summary')!;
    let analysis: ExcelJS.Row | undefined;
    let statutory: ExcelJS.Row | undefined;
    summary.eachRow((row) => {
      if (row.getCell(1).value === 'Leave pay') analysis = row;
      if (row.getCell(1).value === 'Tax at the statutory rate of 27%') statutory = row;
    });
    expect([2, 3, 4].map((c) => analysis!.getCell(c).value)).toEqual([10, 20, 30]);
    expect([2, 3, 4].map((c) => analysis!.getCell(c).numFmt)).toEqual([taxMoneyFormat, undefined, taxMoneyFormat]);
    expect(analysis!.getCell(3).alignment?.horizontal).toBe('right');
    expect(statutory!.getCell(3).value).toBe(27);
    expect(statutory!.getCell(3).numFmt).toBeUndefined();
  });

  it('styles each row once: title, subtitle, section, header, total and body across the width', async () => {
    const book = await written([
      {
        name: 'Styled',
        rows: [['Title'], ['Subtitle'], ['Section'], ['A', 'B', 'C'], ['Body', 5], [], ['Total', '', 7]],
        layout: { title: 0, subtitle: 1, sectionRows: [2], headerRows: [3], totalRows: [6] },
      },
    ]);
    const ws = book.getWorksheet('Styled')!;
    const title = ws.getRow(1);
    expect(title.height).toBe(26);
    expect(title.getCell(1).font).toMatchObject({ bold: true, size: 14, color: { argb: 'FF0F1B2D' } });
    expect(title.getCell(1).alignment).toMatchObject({ vertical: 'middle' });
    const subtitle = ws.getRow(2);
    expect(subtitle.height).toBe(18);
    expect(subtitle.getCell(1).font).toMatchObject({ italic: true, size: 10, color: { argb: 'FF52606D' } });
    expect(subtitle.getCell(1).alignment?.wrapText).toBeFalsy();
    expect(ws.getRow(3).height).toBe(22);
    expect(ws.getRow(3).getCell(1).font).toMatchObject({ bold: true, size: 11, color: { argb: 'FF17202A' } });
    expect(ws.getRow(3).getCell(2).font).toBeUndefined();

    const header = ws.getRow(4);
    expect(header.height).toBe(30);
    for (const c of [1, 2, 3]) {
      const cell = header.getCell(c);
      expect(cell.font).toMatchObject({ bold: true, size: 10, color: { argb: 'FFFFFFFF' } });
      expect(cell.fill).toMatchObject({ type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF0F1B2D' } });
      expect(cell.alignment).toMatchObject({ vertical: 'middle', wrapText: true });
      expect(cell.border?.left).toMatchObject({ style: 'thin', color: { argb: 'FFCBD5E1' } });
    }
    const body = ws.getRow(5);
    expect(body.getCell(2).alignment).toMatchObject({ horizontal: 'right', vertical: 'top', wrapText: true });
    expect(body.getCell(3).border?.bottom).toMatchObject({ style: 'hair', color: { argb: 'FFCBD5E1' } });
    expect(ws.getRow(6).getCell(3).border?.bottom).toMatchObject({ style: 'hair' });
    const total = ws.getRow(7);
    expect(total.height).toBe(20);
    expect(total.getCell(2).fill).toMatchObject({ fgColor: { argb: 'FFEFF4F7' } });
    expect(total.getCell(3).border).toMatchObject({ top: { style: 'thin', color: { argb: 'FF0F1B2D' } }, bottom: { style: 'double', color: { argb: 'FF0F1B2D' } } });
    expect(total.getCell(3).numFmt).toBe(taxMoneyFormat);
  });

  it('sizes columns by their longest line, freezes below the last header and sets up the page', async () => {
    const long = 'x'.repeat(80);
    const book = await written([
      {
        name: 'Wide',
        rows: [['H1', 'H2', 'H3', 'H4', 'H5', 'H6'], ['a\nlonger line here', 1234567.5, long, '', 'b', 'c'], ['Section'], ['A', 'B']],
        layout: { headerRows: [0, 3], sectionRows: [2] },
      },
      { name: 'Narrow', rows: [['Only', 'Two']], layout: {} },
    ]);
    const wide = book.getWorksheet('Wide')!;
    expect([1, 2, 3, 4, 5, 6].map((c) => wide.getColumn(c).width)).toEqual([18, 11, 68, 10, 10, 10]);
    expect(wide.views[0]).toMatchObject({ state: 'frozen', ySplit: 4, showGridLines: false });
    expect(wide.pageSetup).toMatchObject({
      orientation: 'landscape',
      fitToPage: true,
      fitToWidth: 1,
      fitToHeight: 0,
      margins: { left: 0.4, right: 0.4, top: 0.6, bottom: 0.6, header: 0.3, footer: 0.3 },
    });
    const narrow = book.getWorksheet('Narrow')!;
    expect(narrow.pageSetup.orientation).toBe('portrait');
    expect(narrow.views[0]?.state ?? 'normal').toBe('normal');
    expect(narrow.views[0]?.showGridLines).toBe(false);
  });

  it.each([
    ['Acme: Tax/2026', 1, 'Acme Tax 2026'],
    ['a?b*c[d]e\\f', 2, 'a b c d e f'],
    ['  :/  ', 3, 'Sheet 3'],
    ['Assessed-loss DTA Review', 4, 'Assessed-loss DTA Review'],
    ['x'.repeat(40), 5, 'x'.repeat(31)],
  ])('names the sheet %j safely', (name, position, safe) => {
    expect(workbookSheetName(name, position)).toBe(safe);
  });

  it('writes a sheet named with a colon or slash under its safe name', async () => {
    const book = await written([{ name: 'Notes: 2026/27', rows: [['x']], layout: {} }]);
    expect(book.worksheets.map((w) => w.name)).toEqual(['Notes 2026 27']);
  });

  it('counts widths from 10 to 68 for every column up to the longest row', () => {
    expect(columnWidths([['abc', null, ''], ['a'.repeat(9)]], 3)).toEqual([11, 10, 10]);
  });
});
