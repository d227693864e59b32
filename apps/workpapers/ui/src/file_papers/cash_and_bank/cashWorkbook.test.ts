import ExcelJS, { type Worksheet } from 'exceljs';
import { describe, expect, it } from 'vitest';

import { newCashAccount, newCashPaper, newFacility, type CashPaper } from './cashPaper';
import { reviewCashPaper } from './cashReview';
import { buildCashWorkbook, markedFill } from './cashWorkbook';

const engagement = { overall: '150000', performance: '1000', clearlyTrivial: '7500.50' };

function fixture(): CashPaper {
  const paper = newCashPaper({ clientName: 'Acme', yearEnd: '2026-02-28', preparerName: 'Thandi' });
  const bank = { ...newCashAccount({ code: '6/42/10/8400', name: 'FNB cheque', current: '1060', prior: '1000' }, 'bank'), statementRand: '1000' };
  const call = { ...newCashAccount({ code: '8410', name: 'Call account', current: '500', prior: '500' }, 'bank'), statementRand: '490' };
  return {
    ...paper,
    accounts: [bank, call],
    reconciling: [
      { id: 'recon-deposit-1', accountId: bank.id, kind: 'deposit', date: '', reference: 'DEP1', description: 'Late deposit', amount: '100' },
      { id: 'recon-cheque-2', accountId: bank.id, kind: 'cheque', date: '', reference: '', description: 'Cheque 77', amount: '40' },
    ],
    receipts: [{
      id: 'p1', kind: 'receipt', date: '2026-01-05', reference: 'R1', description: '=SUM(A1)', amount: '10', evidence: '',
      selectionMethod: 'material', ticks: ['cash-receipt-bank'], noteRef: 'N1', difference: '0',
    }],
    notes: [{ id: 'n1', label: 'N1', body: 'Seen the slip' }],
    facilitiesMode: 'recorded',
    facilities: [{
      ...newFacility(paper), facility: 'Overdraft', securityPledged: 'Cession  of DEBTORS', afsSecurity: 'cession of debtors',
      covenants: 'Debt below 3', afsCovenants: 'Debt below 4',
    }],
  };
}

async function readBack(paper: CashPaper): Promise<ExcelJS.Workbook> {
  const bytes = await buildCashWorkbook(paper, reviewCashPaper(paper, engagement.performance, null), engagement);
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return book;
}

const values = (sheet: Worksheet, row: number) => (sheet.getRow(row).values as unknown[]).slice(1);
const marked = (sheet: Worksheet, row: number) =>
  (sheet.getRow(row).getCell(1).fill as { fgColor?: { argb?: string } } | undefined)?.fgColor?.argb === markedFill;
const findRow = (sheet: Worksheet, first: string): number => {
  let at = 0;
  sheet.eachRow((row, n) => { if (at === 0 && row.getCell(1).value === first) at = n; });
  expect(at, `a row starting ${first}`).toBeGreaterThan(0);
  return at;
};

describe('the cash and bank workbook', () => {
  it('has its sheets in order, on A3 landscape with two frozen rows printed on every page', async () => {
    const book = await readBack(fixture());
    expect(book.creator).toBe('Ledvik Tools');
    expect(book.worksheets.map((s) => s.name)).toEqual([
      'Cover', 'Lead', 'Reconciliation', 'Confirmations', 'Samples', 'Cut-off', 'Foreign currency', 'Facilities', 'Procedures', 'Conclusion',
    ]);
    for (const sheet of book.worksheets.slice(1)) {
      expect([sheet.pageSetup.paperSize, sheet.pageSetup.orientation, sheet.pageSetup.printTitlesRow]).toEqual([8, 'landscape', '1:2']);
      expect(sheet.views[0]).toMatchObject({ state: 'frozen', ySplit: 2 });
    }
    const lead = book.getWorksheet('Lead')!;
    expect(lead.getCell('A1').value).toBe('Cash and cash equivalents lead (ISA 520.6, ISA 320.11)');
    expect(lead.getCell('A1').font).toMatchObject({ size: 14, bold: true, name: 'Calibri' });
    expect(values(lead, 2)).toEqual(['Account', 'Code', 'Current', 'Prior', 'Movement', '%', 'Investigate', 'Explanation']);
    expect(values(lead, 4).slice(0, 7)).toEqual(['FNB cheque', '8400', 1060, 1000, 60, '6.00', 'No']);
  });

  it('marks a reconciliation that does not agree, leaves one that does, and lists the reconciling rows', async () => {
    const sheet = (await readBack(fixture())).getWorksheet('Reconciliation')!;
    expect(values(sheet, 3)).toEqual(['FNB cheque', 1060, 1000, 100, 40, 0]);
    expect(marked(sheet, 3)).toBe(false);
    expect(values(sheet, 4).slice(0, 6)).toEqual(['Call account', 500, 490, 'not entered yet', 'not entered yet', 10]);
    expect(marked(sheet, 4)).toBe(true);
    expect(values(sheet, 5).slice(0, 4)).toEqual(['Reconciling rows', '2', 'Deposits 1', 'Cheques 1']);
    expect(values(sheet, 6)).toEqual(['Deposit in transit', undefined, undefined, 100, undefined, undefined, 'DEP1: Late deposit']);
    expect(values(sheet, 7)).toEqual(['Outstanding cheque', undefined, undefined, undefined, 40, undefined, 'Cheque 77']);
  });

  it('guards a formula-like text, shows an item difference of 0 as blank, and marks the material receipt', async () => {
    const sheet = (await readBack(fixture())).getWorksheet('Samples')!;
    expect(values(sheet, 2)).toEqual(['Procedure R1', 'Agreed to the bank statement.']);
    const at = findRow(sheet, 'Receipt');
    expect(values(sheet, at)).toEqual(['Receipt', '2026-01-05', 'R1', "=SUM(A1)", 10, 'Material item', 'R1', undefined, 'N1: Seen the slip']);
    expect(marked(sheet, at)).toBe(true);
  });

  it('wordings differing only in case and spacing are the same; a different covenant is marked', async () => {
    const sheet = (await readBack(fixture())).getWorksheet('Facilities')!;
    const security = findRow(sheet, 'Security pledged');
    expect([sheet.getCell(security, 4).value, marked(sheet, security)]).toEqual(['Same wording', false]);
    const covenants = findRow(sheet, 'Covenants');
    expect([sheet.getCell(covenants, 4).value, marked(sheet, covenants)]).toEqual(['Differs', true]);
  });

  it('a signed paper whose points reopened exports "Not signed" on the cover and the conclusion', async () => {
    const signed = { ...fixture(), preparerSignedAt: '2026-03-10', reviewerSignedAt: '2026-03-11' };
    const book = await readBack(signed);
    const cover = book.getWorksheet('Cover')!;
    expect(cover.getCell(findRow(cover, 'Sign-off'), 2).value).toBe('Not signed');
    const conclusion = book.getWorksheet('Conclusion')!;
    expect(conclusion.getCell(findRow(conclusion, 'Preparer signed'), 2).value).toBe('Not signed');
    expect(conclusion.getCell(findRow(conclusion, 'Reviewer signed'), 2).value).toBe('Not signed');
    expect(cover.getCell(findRow(cover, 'Clearly trivial'), 2).value).toBe(7500.5);
  });
});
