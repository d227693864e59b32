import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { addCoverSheet, coverCurrencyFormat } from './coverSheet';
import {
  exactAmount,
  exactCents,
  fitRowHeights,
  moneyFormat,
  safeText,
  setUpSheet,
  shareCellStyles,
  styleBodyRow,
  styleHeaderRow,
  styleTotalRow,
} from './workbookLook';

/** The book as a spreadsheet program reads it: written to bytes and loaded again. */
async function readBack(book: ExcelJS.Workbook): Promise<ExcelJS.Workbook> {
  const bytes = await book.xlsx.writeBuffer();
  const again = new ExcelJS.Workbook();
  await again.xlsx.load(bytes as ArrayBuffer);
  return again;
}

describe('cell values', () => {
  it.each([
    ['=SUM(A1)', "=SUM(A1)"],
    [' @x', " @x"],
    ['-5', "-5"],
    ['+27 11', "+27 11"],
    ['Revenue', 'Revenue'],
    ['', null],
    [null, null],
    [undefined, null],
    [12.5, '12.5'],
  ])('safeText(%j) is %j', (value, expected) => {
    expect(safeText(value)).toBe(expected);
  });

  it.each([
    ['1.234', '1.234', '1.234'],
    ['007', '007', '007'],
    ['1.5', 1.5, 1.5],
    ['', null, null],
    ['-5', -5, -5],
    ['-0.00', 0, "-0.00"],
    ['-0', 0, "-0"],
    [' 12.30 ', 12.3, 12.3],
    ['=1+1', "=1+1", "=1+1"],
    ['12345678901234.56', 12345678901234.56, '12345678901234.56'],
    ['1234567890123.45', 1234567890123.45, 1234567890123.45],
    ['90071992547409.92', '90071992547409.92', '90071992547409.92'],
    ['90071992547409.91', 90071992547409.91, '90071992547409.91'],
    ['1e5', '1e5', '1e5'],
  ])('%j: exactCents %j, exactAmount %j', (text, cents, amount) => {
    expect(exactCents(text)).toBe(cents);
    expect(exactAmount(text)).toBe(amount);
  });
});

describe('the sheet look, read back', () => {
  it('gives every sheet the page set-up, the exact money format and the footer', async () => {
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet('Lead');
    setUpSheet(sheet, 'Acme & Co · Revenue WP');
    sheet.getColumn(2).width = 16;
    styleHeaderRow(sheet.addRow(['Account', 'Amount']), 2);
    const body = sheet.addRow(['Sales', exactAmount('1250000.10')]);
    body.getCell(2).numFmt = moneyFormat;
    body.getCell(2).alignment = { horizontal: 'right' };
    styleBodyRow(body, 2);
    styleTotalRow(sheet.addRow(['Total', 1250000.1]), 3);

    const read = (await readBack(book)).getWorksheet('Lead')!;
    expect(read.pageSetup.orientation).toBe('landscape');
    expect(read.pageSetup.paperSize).toBe(9);
    expect(read.pageSetup.fitToWidth).toBe(1);
    expect(read.pageSetup.fitToHeight).toBe(0);
    expect(read.pageSetup.margins).toEqual({ left: 0.25, right: 0.25, top: 0.5, bottom: 0.5, header: 0.2, footer: 0.2 });
    expect(read.headerFooter.oddFooter).toBe('&L&9Acme && Co · Revenue WP&C&9Page &P of &N&R&9Acme && Co · Revenue WP');
    expect(read.views[0]?.showGridLines).toBe(false);
    expect(read.properties.defaultRowHeight).toBe(18);

    expect(read.getRow(1).height).toBe(30);
    expect(read.getCell('A1').font).toMatchObject({ bold: true, size: 10, color: { argb: 'FFFFFFFF' } });
    expect(read.getCell('B1').fill).toMatchObject({ type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF0F1B2D' } });
    expect(read.getCell('B2').value).toBe(1250000.1);
    expect(read.getCell('B2').numFmt).toBe('"R "#,##0.00;"R "(#,##0.00);"R "0.00');
    expect(read.getCell('B2').alignment).toMatchObject({ horizontal: 'right', vertical: 'top', wrapText: true });
    expect(read.getCell('A2').border.bottom).toMatchObject({ style: 'hair', color: { argb: 'FFCBD5E1' } });
    expect(read.getRow(3).height).toBe(20);
    expect(read.getCell('C3').border).toMatchObject({ top: { style: 'thin' }, bottom: { style: 'double' } });
  });

  it('fits rows to their wrapped text, with merges counted and a cap of 409 points', async () => {
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet('Notes');
    sheet.getColumn(1).width = 34;
    sheet.getColumn(2).width = 20;
    const wrapped = { wrapText: true } as const;
    sheet.getCell('A1').value = 'x'.repeat(100);
    sheet.getCell('A1').alignment = wrapped;
    sheet.getCell('A2').value = 'y'.repeat(100);
    sheet.getCell('A2').alignment = wrapped;
    sheet.mergeCells('A2:B2'); // 54 wide: two lines
    sheet.getCell('A3').value = 'z'.repeat(100); // not wrapped: left as it is
    sheet.getCell('A4').value = 'w\n'.repeat(40);
    sheet.getCell('A4').alignment = wrapped;
    sheet.getCell('C5').value = 'a'.repeat(30); // no width: counts 9, seven to a line
    sheet.getCell('C5').alignment = wrapped;
    fitRowHeights(sheet);

    const read = (await readBack(book)).getWorksheet('Notes')!;
    expect(read.getRow(1).height).toBe(66);
    expect(read.getRow(2).height).toBe(36);
    expect(read.getRow(3).height).toBe(18);
    expect(read.getRow(4).height).toBe(409);
    expect(read.getRow(5).height).toBe(6 + 15 * 4);
  });
});

describe('the cover sheet, read back', () => {
  it('lays out the brand, title, sections and note', async () => {
    const book = new ExcelJS.Workbook();
    addCoverSheet(book, {
      product: 'Ledvik Workpapers · Revenue WP',
      title: '=Acme Trading',
      sections: [
        {
          heading: 'Engagement',
          rows: [
            { label: 'Client', value: 'Acme Trading (Pty) Ltd' },
            { label: 'Materiality', value: { amount: '-75000.50', currency: 'ZAR' } },
            { label: 'Loan', value: { amount: '1200.00', currency: 'usd' } },
            { label: 'Not yet known', value: { amount: '', currency: 'ZAR' } },
            { label: 'Reviewer', value: '' },
            { label: 'Year end', value: { kind: 'date', serial: 45716 } },
            { label: 'Rate', value: { kind: 'number', value: 0.105, format: '0.00%' } },
          ],
        },
      ],
      note: 'Prepared with Ledvik. '.repeat(6),
    });

    const read = (await readBack(book)).getWorksheet('Cover')!;
    expect(read.pageSetup.orientation).toBe('portrait');
    expect(read.headerFooter.oddFooter).toBe(
      '&L&9Ledvik Workpapers · Revenue WP&C&9Page &P of &N&R&9Ledvik Workpapers · Revenue WP',
    );
    expect(read.getColumn(1).width).toBe(34);
    expect(read.getColumn(5).width).toBe(18);
    expect(read.getImages()).toHaveLength(1);
    expect(read.getCell('B1').value).toBe('Ledvik');
    expect(read.getCell('B2').value).toBe('Ledvik Workpapers · Revenue WP');
    expect(read.getCell('A4').value).toBe("=Acme Trading");
    expect(read.getCell('E4').master.address).toBe('A4');
    expect(read.getRow(4).height).toBe(28);
    expect(read.getRow(5).height).toBe(4);
    expect(read.getCell('A5').fill).toMatchObject({ fgColor: { argb: 'FF14B8A6' } });

    expect(read.getCell('A7').value).toBe('Engagement');
    expect(read.getRow(7).height).toBe(30);
    expect(read.getCell('B8').value).toBe('Acme Trading (Pty) Ltd');
    expect(read.getCell('E8').master.address).toBe('B8');
    expect(read.getCell('B9').value).toBe(-75000.5);
    expect(read.getCell('B9').numFmt).toBe('"ZAR "#,##0.00;("ZAR "#,##0.00);"ZAR "0.00');
    expect(read.getCell('B9').alignment.horizontal).toBe('right');
    expect(read.getCell('B10').numFmt).toBe('#,##0.00;(#,##0.00);0.00');
    expect(read.getCell('B11').value).toBe('Not recorded');
    expect(read.getCell('B12').value).toBe('Not recorded');
    // The reader gives a date-formatted serial back as its date.
    expect(read.getCell('B13').value).toEqual(new Date(Date.UTC(2025, 1, 28)));
    expect(read.getCell('B13').numFmt).toBe('yyyy-mm-dd');
    expect(read.getCell('B14').numFmt).toBe('0.00%');
    // One empty row after the section, then the note.
    expect(read.getCell('A15').value).toBeNull();
    expect(read.getCell('A16').font).toMatchObject({ italic: true });
    expect(read.getRow(16).height).toBe(6 + 15 * 2);
  });

  it.each([
    ['ZAR', '"ZAR "#,##0.00;("ZAR "#,##0.00);"ZAR "0.00'],
    ['zar', '#,##0.00;(#,##0.00);0.00'],
    ['ZA', '#,##0.00;(#,##0.00);0.00'],
    ['', '#,##0.00;(#,##0.00);0.00'],
  ])('the cover currency format of %j', (code, format) => {
    expect(coverCurrencyFormat(code)).toBe(format);
  });
});

describe('shared cell styles', () => {
  it('gives cells styled alike one style object, keeps unlike ones apart, and reads back every style as it was', async () => {
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet('Rows');
    for (let r = 1; r <= 40; r++) {
      const row = sheet.addRow([`Asset ${r}`, r * 10, r % 2 === 0 ? 'even' : 'odd']);
      styleBodyRow(row, 3);
      row.getCell(2).numFmt = moneyFormat;
      if (r % 2 === 0) row.getCell(3).font = { bold: true, size: 10 };
    }
    const before = Array.from({ length: 40 }, (_, r) => [1, 2, 3].map((c) => JSON.stringify(sheet.getCell(r + 1, c).style)));
    // Each cell its own object before: the writer would resolve each anew.
    expect(sheet.getCell(1, 1).style).not.toBe(sheet.getCell(2, 1).style);
    shareCellStyles(book);
    expect(sheet.getCell(1, 1).style).toBe(sheet.getCell(2, 1).style);
    expect(sheet.getCell(1, 2).style).toBe(sheet.getCell(40, 2).style);
    expect(sheet.getCell(2, 3).style).toBe(sheet.getCell(4, 3).style);
    expect(sheet.getCell(1, 3).style).not.toBe(sheet.getCell(2, 3).style);
    expect(sheet.getCell(1, 1).style).not.toBe(sheet.getCell(1, 2).style);
    const again = (await readBack(book)).getWorksheet('Rows')!;
    for (let r = 0; r < 40; r++) {
      expect([again.getCell(r + 1, 2).numFmt, again.getCell(r + 1, 3).font?.bold ?? false]).toEqual([moneyFormat, r % 2 === 1]);
      expect([1, 2, 3].map((c) => JSON.stringify(sheet.getCell(r + 1, c).style))).toEqual(before[r]);
    }
  });
});
