import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import {
  charactersPerLine, excelMoney, excelPrecisionMessage, fitLoanRowHeights, fittedLineCount, fittedRowHeight, mergeRange, safeExcelText,
} from './excelCells';

describe('cell guards', () => {
  it.each([
    [null, ''], [undefined, ''], ['', ''], ['-Dr Smith', "-Dr Smith"], ['  =SUM(A1)', "  =SUM(A1)"], ['+27 82', "+27 82"],
    ['@home', "@home"], ['Dr -Smith', 'Dr -Smith'], ['R -5', 'R -5'],
  ])('safeExcelText(%j) is %j', (text, expected) => {
    expect(safeExcelText(text)).toBe(expected);
  });

  it.each([
    [999_999_999_999_999n, 9_999_999_999_999.99],
    [-999_999_999_999_999n, -9_999_999_999_999.99],
    [1n, 0.01],
    [0n, 0],
  ])('excelMoney(%s) is %s', (cents, rand) => {
    expect(excelMoney(cents)).toBe(rand);
  });

  it.each([1_000_000_000_000_000n, -1_000_000_000_000_000n])('excelMoney(%s) is refused', (cents) => {
    expect(() => excelMoney(cents)).toThrow(excelPrecisionMessage);
  });
});

describe('fitting row heights', () => {
  it.each([
    // width, size, text length, rows spanned: characters a line, lines, points a row
    [34, 9, 100, 1, 37, 3, 44],
    [34, 9, 100, 2, 37, 3, 22],
    [34, 9, 37, 1, 37, 1, 20],
    [5, 11, 20, 1, 8, 3, 50],
    [34, 9, 20_000, 1, 37, 541, 409],
  ])('width %s at %s points, %s characters over %s rows: %s a line, %s lines, %s points', (width, size, length, rows, perLine, lines, height) => {
    expect(charactersPerLine(width, size)).toBe(perLine);
    expect(fittedLineCount('x'.repeat(length), perLine)).toBe(lines);
    expect(fittedRowHeight(lines, size, rows)).toBe(height);
  });

  it('counts each line of a text, raises rows to fit, halves over a two-row merge, and never lowers a row', () => {
    const sheet = new ExcelJS.Workbook().addWorksheet('Fit');
    sheet.getColumn(1).width = 34;
    sheet.getColumn(2).width = 20;
    sheet.getColumn(3).width = 14;
    const put = (address: string, value: string, size = 9) => {
      const cell = sheet.getCell(address);
      cell.value = value;
      cell.font = { size };
      return cell;
    };
    put('A1', 'x'.repeat(100));
    put('A2', 'short');
    put('A3', 'one\ntwo');
    mergeRange(sheet, 4, 1, 5, 1);
    put('A4', 'x'.repeat(100));
    mergeRange(sheet, 7, 1, 7, 2);
    put('A7', 'x'.repeat(100)); // 54 characters wide: 60 a line, two lines
    put('A8', 'x'.repeat(100));
    sheet.getRow(8).height = 60;
    put('D9', 'y'.repeat(30)); // no width: 8 wide, so 8 characters a line and 4 lines
    fitLoanRowHeights(sheet);
    expect([1, 2, 3, 4, 5, 7, 8, 9].map((r) => sheet.getRow(r).height)).toEqual([44, undefined, 32, 22, 22, 32, 60, 56]);
    expect(sheet.getCell('A1').alignment).toMatchObject({ wrapText: true, vertical: 'top' });
    expect(sheet.getCell('A2').alignment?.wrapText).toBeUndefined();
  });
});
