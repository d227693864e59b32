import { describe, expect, it } from 'vitest';
import ExcelJS from 'exceljs';
import { readLedgerWorkbook, type WorkbookCells } from './ledgerWorkbook';

async function ledgerXlsx(): Promise<Uint8Array> {
  const workbook = new ExcelJS.Workbook();
  workbook.addWorksheet('Cover').getCell('A1').value = 'Not this one';
  const sheet = workbook.addWorksheet('GL 1234');
  sheet.getCell('A3').value = 'Date';
  sheet.getCell('B3').value = 'Details';
  sheet.getCell('C3').value = 'Debit';
  sheet.getCell('D3').value = 'Credit';
  const date = sheet.getCell('A4');
  date.value = new Date(Date.UTC(2026, 0, 10));
  date.numFmt = 'dd/mm/yyyy';
  sheet.getCell('B4').value = 'Advance';
  const amount = sheet.getCell('C4');
  amount.value = 1000;
  amount.numFmt = '#,##0.00';
  sheet.getCell('F6').value = 'note';
  return new Uint8Array(await workbook.xlsx.writeBuffer());
}

// What the native reading command gives for the same sheet saved as xls.
const xlsCells: WorkbookCells = {
  sheetNames: ['Cover', 'GL 1234'],
  sheetName: 'GL 1234',
  cells: [
    { row: 3, column: 1, text: 'Date', number: null }, { row: 3, column: 2, text: 'Details', number: null },
    { row: 3, column: 3, text: 'Debit', number: null }, { row: 3, column: 4, text: 'Credit', number: null },
    { row: 4, column: 1, text: '10/01/2026', number: 46032 }, { row: 4, column: 2, text: 'Advance', number: null },
    { row: 4, column: 3, text: '1,000.00', number: 1000 }, { row: 6, column: 6, text: 'note', number: null },
  ],
};

describe('ledger workbook', () => {
  it('an xlsx and its xls save give one grid', async () => {
    const xlsx = await readLedgerWorkbook({ name: 'gl.xlsx', bytes: await ledgerXlsx() }, 'GL 1234', () => Promise.reject(new Error('not called')));
    let asked: string | null = null;
    const xls = await readLedgerWorkbook({ name: 'gl.xls', bytes: new Uint8Array([1, 2, 3]) }, 'GL 1234', async (file, sheet) => {
      asked = `${file.name}:${sheet}`;
      return xlsCells;
    });
    expect(asked).toBe('gl.xls:GL 1234');
    expect(xlsx.grid).toEqual(xls.grid);
    expect(xls.grid.rows).toEqual([
      ['', '', '', '', '', ''], ['', '', '', '', '', ''], ['Date', 'Details', 'Debit', 'Credit', '', ''],
      ['2026-01-10', 'Advance', '1,000.00', '', '', ''], ['', '', '', '', '', ''], ['', '', '', '', '', 'note'],
    ]);
    expect(xlsx.sheetNames).toEqual(['Cover', 'GL 1234']);
    expect(xls.sourceFingerprint).toBe('039058c6f2c0cb492c533b0a4d14ef77cc0f78abccced5287d84a1a2011cfb81');
  });

  it('takes the first sheet when none is named, and refuses a package that fails the check', async () => {
    const first = await readLedgerWorkbook({ name: 'gl.xlsx', bytes: await ledgerXlsx() }, null, () => Promise.reject(new Error('x')));
    expect(first.grid.sheetName).toBe('Cover');
    await expect(readLedgerWorkbook({ name: 'bad.xlsx', bytes: new Uint8Array(40) }, null, () => Promise.reject(new Error('x'))))
      .rejects.toThrow(/not a workbook Ledvik can open safely/);
  });
});
