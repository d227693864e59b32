import { describe, expect, it } from 'vitest';
import ExcelJS from 'exceljs';
import { FORMULA_WITHOUT_VALUE, TOO_LARGE } from './reportGrid';
import { read_xlsx_sheets, sheet_to_grid } from './xlsxSheets';

async function bytesOf(fill: (book: ExcelJS.Workbook) => void): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook();
  fill(book);
  return new Uint8Array(await book.xlsx.writeBuffer());
}

describe('read_xlsx_sheets', () => {
  it('reads 20 rows of 3 columns as a 20 by 12 grid, sheets in workbook order', async () => {
    const bytes = await bytesOf((book) => {
      book.addWorksheet('Cover').getCell('A1').value = 'Journal report';
      const data = book.addWorksheet('Data');
      for (let r = 1; r <= 20; r += 1) data.addRow([`J${r}`, 12.5, new Date(Date.UTC(2024, 2, 15))]);
    });
    const sheets = await read_xlsx_sheets(bytes);
    expect(sheets.map((s) => s.name)).toEqual(['Cover', 'Data']);
    const grid = sheets[1].grid;
    expect([grid.length, ...new Set(grid.map((row) => row.length))]).toEqual([20, 12]);
    expect(grid[0].slice(0, 3)).toEqual([
      { text: 'J1', number: null, date: null },
      { text: '12.5', number: 1250, date: '1900-01-11' },
      { text: '2024-03-15', number: null, date: '2024-03-15' },
    ]);
  });

  it('reads a formula without a cached value and an error cell as texts alone', async () => {
    const bytes = await bytesOf((book) => {
      const sheet = book.addWorksheet('GL');
      sheet.getCell('A1').value = { formula: 'SUM(B1:B2)' } as ExcelJS.CellFormulaValue;
      sheet.getCell('B1').value = { error: '#REF!' } as ExcelJS.CellErrorValue;
    });
    const [{ grid }] = await read_xlsx_sheets(bytes);
    expect(grid[0].slice(0, 2)).toEqual([
      { text: FORMULA_WITHOUT_VALUE, number: null, date: null },
      { text: '#REF!', number: null, date: null },
    ]);
  });

  it('refuses a sheet wider than the preview', () => {
    const sheet = new ExcelJS.Workbook().addWorksheet('Wide');
    sheet.getCell(1, 257).value = 1;
    expect(() => sheet_to_grid(sheet)).toThrow(TOO_LARGE);
  });
});
