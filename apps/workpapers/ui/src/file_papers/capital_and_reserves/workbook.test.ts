import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';

import { cleanPaper, performanceMateriality } from './capitalFixture.test-support';
import type { CapitalPaper } from './document';
import { reviewCapitalPaper } from './review';
import { capitalWorkbook } from './workbook';

const materiality = { overall: '4000000.00', performance: performanceMateriality, clearlyTrivial: '200000.00' };

async function readBack(paper: CapitalPaper): Promise<ExcelJS.Workbook> {
  const review = reviewCapitalPaper(paper, { performanceMateriality });
  const bytes = await capitalWorkbook(paper, review, materiality);
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.slice().buffer as ArrayBuffer);
  return book;
}

/** The row of a sheet whose first cell is the text, as its cell values. */
function rowOf(sheet: ExcelJS.Worksheet, first: string): ExcelJS.Row {
  let found: ExcelJS.Row | undefined;
  sheet.eachRow((row) => {
    if (row.getCell(1).value === first) found = row;
  });
  if (!found) throw new Error(`No row "${first}" on ${sheet.name}`);
  return found;
}

/** The value of the cover's row with that label. */
const coverValue = (book: ExcelJS.Workbook, label: string) => rowOf(book.getWorksheet('Cover')!, label).getCell(2).value;

describe('the capital and reserves workbook', () => {
  it('writes seven sheets in order with their titles, the A3 set-up and the cover', async () => {
    const book = await readBack({ ...cleanPaper(), preparerSignedAt: '2026-03-10', reviewerSignedAt: '2026-03-11', reviewerName: 'R. Reviewer' });
    expect(book.creator).toBe('Ledvik Tools');
    expect(book.worksheets.map((s) => s.name)).toEqual(['Cover', 'Lead', 'Movements', 'Shareholders', 'Companies Act', 'Procedures', 'Conclusion']);
    expect(book.getWorksheet('Procedures')!.getCell('A1').value).toBe('Work programme (ref 805.10)');
    const lead = book.getWorksheet('Lead')!;
    expect(lead.getCell('A1').value).toBe('Equity lead (ISA 330.30, ISA 320.11)');
    expect(lead.getRow(2).values).toEqual([undefined, 'Component', 'Current', 'Prior', 'Movement', '%', 'Investigate', 'Explanation', 'Evidence']);
    expect(lead.pageSetup.paperSize).toBe(8);
    expect(lead.getCell('A1').fill).toMatchObject({ fgColor: { argb: 'FF0F1B2D' } });
    expect(lead.headerFooter.oddFooter).toBe('&L&9Capital and reserves&C&9Page &P of &N&R&9Capital and reserves');
    const share = rowOf(lead, 'Share capital');
    expect([share.getCell(2).value, share.getCell(2).numFmt, share.getCell(5).value, share.getCell(6).value]).toEqual([
      150000, '"R "#,##0.00;"R "(#,##0.00);"R "0.00', '0.00', 'No',
    ]);
    const par = rowOf(lead, 'Share capital from issued shares times par');
    expect([par.getCell(2).value, par.getCell(4).value, par.getCell(6).value, par.getCell(8).value]).toEqual([150000, 0, 'Issued within authorised', '150000 issued of 1000000 authorised']);
    expect(coverValue(book, 'Sign-off')).toBe('Preparer and reviewer signed');
    expect(coverValue(book, 'Performance materiality')).toBe('R 3,000,000.00');
    expect(coverValue(book, 'Conclusion')).toBe('Fairly stated. Agreed to the register and the minutes.');
    expect(book.getWorksheet('Cover')!.getCell('A4').value).toBe('805.1 Capital and reserves');
  });

  it('prints Not signed on the cover and Conclusion once a signed paper gains a point', async () => {
    const book = await readBack({ ...cleanPaper(), preparerSignedAt: '2026-03-10', conclusionBasis: '' });
    expect(coverValue(book, 'Sign-off')).toBe('Not signed');
    expect(rowOf(book.getWorksheet('Conclusion')!, 'Preparer signed').getCell(2).value).toBe('Not signed');
  });

  it.each([
    ['a blank profit', '', 'not entered yet', 'not entered yet'],
    ['a profit kept from an older save as text', '12o,5abc', '12o,5abc', 'cannot be read'],
  ])('prints %s and the expected retained income worked from it', async (_, profit, shown, expected) => {
    const book = await readBack({ ...cleanPaper(), profit });
    const movements = book.getWorksheet('Movements')!;
    expect(rowOf(movements, 'Profit for the year').getCell(2).value).toBe(shown);
    expect(rowOf(movements, 'Opening plus profit and reserves realised, less dividends').getCell(2).value).toBe(expected);
    expect(rowOf(movements, 'Difference').getCell(2).value).toBe(expected);
    expect(rowOf(movements, 'Difference').getCell(1).fill).toMatchObject({ fgColor: { argb: 'FFFFF4D6' } });
  });

  it('keeps shares "12a" as text with n/a and a total that cannot be read on a highlighted row; a holder "+27 82" stays text', async () => {
    const paper = cleanPaper();
    paper.shareholders = [
      { id: 'a', name: '+27 82', shares: '12a', director: 'unset', evidence: '=HYPERLINK("x")' },
      { id: 'b', name: 'K. Naidoo', shares: '50000', director: 'no', evidence: 'Register' },
    ];
    const sheet = (await readBack(paper)).getWorksheet('Shareholders')!;
    const holder = sheet.getRow(3);
    expect([holder.getCell(1).value, holder.getCell(2).value, holder.getCell(3).value, holder.getCell(4).value, holder.getCell(5).value]).toEqual([
      "+27 82", '12a', 'n/a', 'Not recorded', `=HYPERLINK("x")`,
    ]);
    const naidoo = sheet.getRow(4);
    expect([naidoo.getCell(2).value, naidoo.getCell(2).numFmt, naidoo.getCell(3).value]).toEqual([50000, '#,##0', '33.33']);
    const total = rowOf(sheet, 'Total held');
    expect([total.getCell(2).value, total.getCell(3).value, total.getCell(4).value]).toEqual(['cannot be read', 'Difference from issued', 'cannot be read']);
    expect(total.getCell(1).fill).toMatchObject({ fgColor: { argb: 'FFFFF4D6' } });
  });
});
