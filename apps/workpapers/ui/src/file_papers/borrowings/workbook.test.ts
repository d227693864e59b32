import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import { editLoan, editPaper } from './edits';
import { completePaper, performance } from './fixture.test-support';
import { confirmationStateText, type BorrowingsPaper } from './paper';
import { reviewPaper } from './review';
import { attentionFill, buildWorkbook, coverNote } from './workbook';

const engagement = { clientName: 'Acme', yearEnd: '2026-02-28', overall: '750000.00', performance, clearlyTrivial: '37500.00' };

async function readBack(paper: BorrowingsPaper) {
  const bytes = await buildWorkbook(paper, engagement, reviewPaper(paper, performance));
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return book;
}

const texts = (sheet: ExcelJS.Worksheet): string[] => {
  const all: string[] = [];
  sheet.eachRow((row) => row.eachCell((cell) => all.push(String(cell.value))));
  return all;
};

const rowAfter = (sheet: ExcelJS.Worksheet, label: string) => {
  let found: ExcelJS.Row | undefined;
  sheet.eachRow((row) => {
    row.eachCell((cell) => {
      if (cell.value === label && !found) found = row;
    });
  });
  return found;
};

describe('the borrowings workbook', () => {
  it('writes the cover and the ten sheets in order, in the shared look', async () => {
    const agreed = editLoan(completePaper(), 'loan:tb:2100', (l) => ({ ...l, agreedClosing: '850000.00' }));
    const signed = { ...agreed, preparerSignedAt: '2026-03-15', reviewerSignedAt: '2026-03-16' };
    const book = await readBack(signed);
    expect(book.creator).toBe('Ledvik Tools');
    expect(book.worksheets.map((s) => s.name).slice(1)).toEqual([
      'Register', 'Register trail', 'Completeness', 'Confirmations', 'Covenants', 'Security', 'Representations', 'Open items', 'Procedures', 'Conclusion',
    ]);
    const cover = book.worksheets[0]!;
    const coverTexts = texts(cover);
    expect(coverTexts).toContain('430.1 Borrowings and loans');
    expect(coverTexts).toContain('Preparer and reviewer signed');
    expect(coverTexts).toContain('Fairly stated. Confirmed and agreed.');
    expect(coverTexts).toContain(coverNote);
    expect(coverTexts).toContain('IFRS for SMEs. Section 11 basic financial instruments context. The paper does not decide measurement.');

    const register = book.getWorksheet('Register')!;
    expect(register.getCell('A1').value).toBe('Loan register to trial balance (ISA 500.6). A reconciled trial balance is not proof unrecorded loans are absent.');
    expect(register.getCell('J1').fill).toMatchObject({ fgColor: { argb: 'FF0F1B2D' } });
    expect(register.getCell('A1').font).toMatchObject({ bold: true, size: 14, name: 'Calibri' });
    expect(register.getRow(2).values).toContain('Roll-forward difference');
    const line = register.getRow(3);
    expect(line.getCell(1).value).toBe('Bank term loan');
    for (let column = 3; column <= 9; column += 1) {
      const cell = line.getCell(column);
      expect(typeof cell.value, `column ${column}`).toBe('number');
      expect(cell.numFmt, `column ${column}`).toBe('"R "#,##0.00;"R "(#,##0.00);"R "0.00');
    }
    expect(line.getCell(3).value).toBe(-850000);
    expect(line.getCell(4).value).toBe(850000);
    expect(line.getCell(10).value).toBe('No');
    const total = register.getRow(4);
    expect(total.getCell(1).value).toBe('Register total');
    expect(total.getCell(7).numFmt).toBe('"R "#,##0.00;"R "(#,##0.00);"R "0.00');
    expect(String(total.getCell(10).value)).toMatch(/^The register total agrees/);
    expect(register.views[0]).toMatchObject({ state: 'frozen', ySplit: 2, showGridLines: false });
    expect(register.pageSetup).toMatchObject({ paperSize: 8, orientation: 'landscape', fitToWidth: 1, printTitlesRow: '1:2' });
    expect(register.headerFooter.oddFooter).toContain('Borrowings and loans');
    expect(book.getWorksheet('Confirmations')!.getRow(3).getCell(9).numFmt).toBe('"R "#,##0.00;"R "(#,##0.00);"R "0.00');
    const conclusion = book.getWorksheet('Conclusion')!;
    expect(rowAfter(conclusion, 'Preparer signed')!.getCell(2).value).toBe('2026-03-15');
  });

  it('shows "Not signed" once a signed paper gains a point, and keeps an empty sheet’s banner and headings', async () => {
    // Signed, then the review gains a point without the paper being edited through the edit step.
    const signed = { ...completePaper(), preparerSignedAt: '2026-03-15', conclusionBasis: '' };
    const book = await readBack(signed);
    expect(texts(book.worksheets[0]!)).toContain('Not signed');
    const conclusion = book.getWorksheet('Conclusion')!;
    expect(rowAfter(conclusion, 'Preparer signed')!.getCell(2).value).toBe('Not signed');
    const covenants = book.getWorksheet('Covenants')!;
    expect(covenants.rowCount).toBe(2);
    expect(covenants.getCell('A1').value).toBe('Covenant facts. The paper does not calculate the ratio or decide going concern.');
    expect(covenants.getCell('B2').value).toBe('Name or ratio');
  });

  it('writes a text starting with "=" as text, not a formula, and tints attention rows', async () => {
    const paper = editPaper(
      editLoan(completePaper(), 'loan:tb:2100', (l) => ({ ...l, confirmation: { ...l.confirmation, receivedViaClient: true } })),
      (p) => ({ ...p, openItems: [{ id: 'open:0000000a', loanId: 'loan:tb:2100', kind: 'exception', description: '=1+1', amount: null, evidence: '', status: 'open' }] }),
    );
    const book = await readBack(paper);
    const open = book.getWorksheet('Open items')!;
    const row = open.getRow(3);
    expect(row.getCell(3).value).toBe("=1+1");
    expect(row.getCell(3).formula).toBeUndefined();
    expect(row.getCell(2).value).toBe('2100 Bank term loan');
    expect(row.getCell(4).value).toBe('not entered yet');
    expect(row.getCell(1).fill).toMatchObject({ fgColor: { argb: attentionFill } });
    const confirmations = book.getWorksheet('Confirmations')!;
    expect(confirmations.getRow(3).getCell(8).value).toBe('Yes — not reliable direct external evidence');
    expect([paper.loans[0]!.confirmation.state, confirmations.getRow(3).getCell(10).value]).toEqual(['received-direct', 'Received directly']);
    expect(['unset', 'received-via-client', 'odd'].map(confirmationStateText)).toEqual(['Not recorded', 'Received via client', 'Not recorded']);
    expect(confirmations.getRow(3).getCell(1).fill).toMatchObject({ fgColor: { argb: attentionFill } });
  });
});
