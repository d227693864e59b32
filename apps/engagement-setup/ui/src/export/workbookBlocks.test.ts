import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { WorkbookWriter } from '@ledvik/ui-shared/workbook/writer';
import { amountCell, amountDisplay, PaperSheet, textCell, UNSAFE_AMOUNT_NOTE } from './workbookBlocks';
import { suggestedWorkingPaperName, exportMessage } from './exportService';

describe('cell values', () => {
  it.each([
    ['-0.5', -0.5],
    ['1234.5', 1234.5],
    [' 12 ', 12],
    ['0', 0],
    ['90071992547409.91', 90071992547409.91],
    ['-90071992547409.91', -90071992547409.91],
    ['90071992547409.92', '90071992547409.92'],
    ['1.234', '1.234'],
    ['-1.005', "-1.005"],
    ['012', '012'],
    ['1,000.00', '1,000.00'],
    ['', null],
    [null, null],
  ])('amountCell(%j) is %j', (text, cell) => {
    expect(amountCell(text)).toBe(cell);
  });

  it.each([
    ['=SUM(A1)', "=SUM(A1)"],
    ['+1', "+1"],
    ['-x', "-x"],
    ['@x', "@x"],
    ['  =1', "  =1"],
    ['a=b', 'a=b'],
    ['', null],
    [null, null],
    [12, '12'],
  ])('textCell(%j) is %j', (value, cell) => {
    expect(textCell(value)).toBe(cell);
  });

  it.each([
    [null, 'Not available'],
    ['1234.5', '1 234.50'],
    ['-7', '(7.00)'],
    ['0', '0'],
    ['-0.00', '0'],
    ['0.0', '0'],
    ['1234567.891', '1 234 567.891'],
    ['-1000.125', '(1 000.125)'],
  ])('amountDisplay(%j) is %j', (text, shown) => {
    expect(amountDisplay(text)).toBe(shown);
  });

  it('refuses a display text that is no exact amount', () => {
    for (const text of ['abc', '1.0000000000001', '--1']) expect(() => amountDisplay(text)).toThrow('SOURCE_AMOUNT_INVALID');
  });
});

async function roundTrip(book: WorkbookWriter): Promise<ExcelJS.Workbook> {
  const bytes = book.finish();
  const read = new ExcelJS.Workbook();
  await read.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return read;
}

describe('PaperSheet', () => {
  it('writes titles, sections, fields and tables with the money format, notes and fitted heights', async () => {
    const book = new WorkbookWriter();
    const paper = new PaperSheet(book, 'Test', [18, 44, 21], 'Opening Balance Test');
    paper.title('Opening balance test · reconciliation');
    paper.fields([
      ['Entity', '=Acme'],
      ['Saved revision', 4],
      ['Long', 'x'.repeat(100)],
    ]);
    paper.section('Account comparison');
    paper.table(['Code', 'Description', 'Amount'], [['1000', 'a\nb', '-0.5'], ['2000', 'Cash', '1.125']], [3]);
    paper.printTitles(1);
    paper.end();

    const sheet = (await roundTrip(book)).getWorksheet('Test')!;
    expect(sheet.getCell('A1').value).toBe('Opening balance test · reconciliation');
    expect(sheet.getCell('C1').isMerged).toBe(true);
    expect(sheet.getRow(1).height).toBe(34);
    expect(sheet.getCell('B2').value).toBe("=Acme");
    expect(sheet.getCell('B3').value).toBe(4);
    expect(sheet.getCell('A2').font.bold).toBe(true);
    // 100 characters over columns 2 and 3 (44 + 21 wide) take 2 lines.
    expect(sheet.getRow(4).height).toBe(36);
    expect(sheet.getRow(5).getCell(1).fill).toMatchObject({ fgColor: { argb: 'FFEFF4F7' } });
    expect(sheet.getRow(6).getCell(1).font.color?.argb).toBe('FFFFFFFF');
    expect(sheet.getCell('C7').value).toBe(-0.5);
    expect(sheet.getCell('C7').numFmt).toBe('"R "#,##0.00;"R "(#,##0.00);"R "0.00');
    expect(sheet.getRow(7).height).toBe(36); // "a" and "b" on two lines
    expect(sheet.getCell('C8').value).toBe('1.125');
    expect(sheet.getCell('C8').note).toBe(UNSAFE_AMOUNT_NOTE);
    expect(sheet.pageSetup.printArea).toBe('A1:C8');
    expect(sheet.pageSetup.printTitlesRow).toBe('1:1');
    expect(sheet.headerFooter.oddFooter).toBe('&L&9Opening Balance Test&C&9Page &P of &N&R&9Opening Balance Test');
    expect(sheet.pageSetup).toMatchObject({ orientation: 'landscape', paperSize: 9, fitToWidth: 1, fitToHeight: 0 });
  });

  it('fits a long text in a 44-wide column to 51 points and caps a very long one at 409', async () => {
    const book = new WorkbookWriter();
    const paper = new PaperSheet(book, 'Fit', [44], 'T');
    paper.table(['Text'], [['y'.repeat(100)], ['z'.repeat(100_000)]]);
    paper.end();
    const sheet = (await roundTrip(book)).getWorksheet('Fit')!;
    expect(sheet.getRow(2).height).toBe(51);
    expect(sheet.getRow(3).height).toBe(409);
  });
});

describe('export name and service', () => {
  it.each([
    ['Acme: Trading/Co', '2025-02-28', 'Acme_ Trading_Co 2025-02-28 Opening Balance.xlsx'],
    ['  ***  ', '2025-02-28', '___ 2025-02-28 Opening Balance.xlsx'],
    ['   ', '2025-02-28', 'Client 2025-02-28 Opening Balance.xlsx'],
    ['\uFF21\uFF43\uFF4D\uFF45', '2025-02-28', 'Acme 2025-02-28 Opening Balance.xlsx'],
    ['Caf\u00E9 \u0416 \u0663', '2024-06-30', 'Caf\u00E9 \u0416 \u0663 2024-06-30 Opening Balance.xlsx'],
    ['a'.repeat(90), '2025-02-28', `${'a'.repeat(80)} 2025-02-28 Opening Balance.xlsx`],
  ])('suggestedWorkingPaperName(%j)', (client, yearEnd, name) => {
    expect(suggestedWorkingPaperName(client, yearEnd)).toBe(name);
  });

  it.each([
    ['EXPORT_REVISION_STALE', 'Another save changed this engagement. Reopen the saved paper before exporting.'],
    ['EXPORT_WRITE_FAILED', 'The Excel file could not be written. Your saved paper is unchanged.'],
    ['EXPORT_XLSX_INVALID', 'The Excel export was invalid. Your saved paper is unchanged.'],
    ['EXPORT_NAME_INVALID', 'The Excel export was invalid. Your saved paper is unchanged.'],
    ['SETUP_CONFLICT', 'Working paper export could not finish. Your saved paper is unchanged.'],
    ['', 'Working paper export could not finish. Your saved paper is unchanged.'],
  ])('exportMessage(%j)', (code, message) => {
    expect(exportMessage(code)).toBe(message);
  });
});
