import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import type { AnalyserTransaction, LedgerOpening, TraceEntry } from './glTypes';
import { build_trace_workbook, traceAmountCell, traceWorkbookName } from './traceWorkbook';

const opening: LedgerOpening = {
  state: 'ready',
  notice: 'The cleaned ledger is open.',
  periodFrom: '2024-03-01',
  periodTo: '2025-02-28',
  postings: 3,
  debitTotal: '1234.50',
  creditTotal: '1234.50',
  balanced: true,
  fingerprint: 'a'.repeat(64),
  firstDate: '2024-03-01',
  lastDate: '2025-02-27',
  readOn: '2025-03-10',
  currencyNote: '',
  dateRole: null,
};

function transaction(description: string): AnalyserTransaction {
  return {
    posting: {
      postingId: 'p1', accountCode: '6000', accountName: 'Repairs', date: '2025-02-23', reference: 'JV-1',
      description, debit: 'LCY 1,234.50', credit: '', sheet: 'GL', sourceRow: 12, sourceType: 'CB',
    },
    contra: { rung: 'A', words: 'Named against 1000 Bank.', batch: false, batchSize: 0, unexplained: null, legs: [] },
    reversal: { rung: 'none', words: 'Not reversed in this ledger.', ledgerThrough: '2025-02-27', matches: [], reversesEarlier: null, repostedTo: null },
    risk: {
      date: '2025-02-23', sourceType: 'CB', description, reference: 'JV-1', amountCents: 123450, accountCode: '6000',
      accountName: 'Repairs', accountPostings: 9, ledgerPostings: 40, pairPostings: 0, enteredBy: '', transactionNumber: '',
      usualSource: 'GL', unusualSource: true,
    },
  };
}

const trace = (id: string, postingId: string, note: string) => ({ id, postingId, note, pinnedAt: '2025-03-10T08:00:00Z', fingerprint: 'a'.repeat(64), preparer: 'A. Preparer' });

const rows: TraceEntry[] = [
  { trace: trace('pin-1', 'p1', 'Cut-off'), notice: 'Pinned against the ledger that is open now.', transaction: transaction('=SUM(A1)') },
  { trace: trace('pin-2', 'p9', 'Gone now'), notice: 'The posting is no longer in this ledger.', transaction: null },
];

async function readBack(bytes: Uint8Array): Promise<ExcelJS.Workbook> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.slice().buffer as ArrayBuffer);
  return book;
}

function coverRows(sheet: ExcelJS.Worksheet): Map<string, unknown> {
  const found = new Map<string, unknown>();
  sheet.eachRow((row) => {
    const label = row.getCell(1).value;
    if (typeof label === 'string') found.set(label, row.getCell(2).value);
  });
  return found;
}

describe('build_trace_workbook', () => {
  it('writes the cover and the pinned traces sheet in the look, read back', async () => {
    const book = await readBack(await build_trace_workbook(opening, rows, 'A. Preparer', 'Acme & Sons', '2025-02-28', new Date(2025, 2, 11)));
    expect(book.worksheets.map((sheet) => sheet.name)).toEqual(['Cover', 'Pinned traces']);
    expect(book.creator).toBe('Ledvik Tools');

    const cover = book.getWorksheet('Cover')!;
    const facts = coverRows(cover);
    expect(facts.get('Client')).toBe('Acme & Sons');
    expect(facts.get('Year end')).toBe('28/02/2025');
    expect(facts.get('Period')).toBe('01/03/2024 to 28/02/2025');
    expect(facts.get('Ledger fingerprint')).toBe('a'.repeat(64));
    expect(facts.get('Ledger read on')).toBe('10/03/2025');
    expect(facts.get('Ledger runs to')).toBe('27/02/2025');
    expect(facts.get('Exported on')).toBe('11/03/2025');
    expect(facts.get('Preparer')).toBe('A. Preparer');
    expect(cover.pageSetup.orientation).toBe('landscape');
    expect([cover.pageSetup.fitToWidth, cover.pageSetup.fitToHeight]).toEqual([1, 1]);

    const sheet = book.getWorksheet('Pinned traces')!;
    const header = sheet.getRow(1);
    expect(header.values).toEqual([undefined, 'Date', 'Account', 'Reference', 'Description', 'Debit', 'Credit', 'Source', 'Other side', 'Reversal', 'Note', 'Preparer', 'Pin still matches']);
    expect(header.height).toBe(22);
    const headCell = header.getCell(1);
    expect(headCell.font).toMatchObject({ bold: true, size: 11, name: 'Calibri', color: { argb: 'FFFFFFFF' } });
    expect(headCell.fill).toMatchObject({ type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF1BA47E' } });
    expect(sheet.columns.map((column) => column.width)).toEqual([14, 28, 18, 36, 14, 14, 42, 36, 36, 36, 18, 32]);
    const wraps = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12].map((column) => sheet.getRow(2).getCell(column).alignment?.wrapText === true);
    expect(wraps).toEqual([false, false, false, true, false, false, true, true, true, true, false, true]);
    expect(sheet.views[0]).toMatchObject({ state: 'frozen', ySplit: 1 });
    expect(sheet.pageSetup).toMatchObject({ orientation: 'landscape', paperSize: 9, fitToWidth: 1, fitToHeight: 0, horizontalCentered: true, printTitlesRow: '1:1' });

    for (const target of [sheet, cover]) {
      const header = '&LAcme && Sons&CGL Analyser — pinned traces&RYear end 28/02/2025';
      expect(target.headerFooter).toMatchObject({
        oddHeader: header, evenHeader: header, firstHeader: header,
        oddFooter: '&CPage &P of &N', evenFooter: '&CPage &P of &N', firstFooter: '&CPage &P of &N',
      });
    }

    const pinned = sheet.getRow(2);
    expect(pinned.getCell(1).value).toBe('23/02/2025');
    expect(pinned.getCell(2).value).toBe('6000 Repairs');
    expect(pinned.getCell(4).value).toBe("=SUM(A1)");
    expect(pinned.getCell(4).type).toBe(ExcelJS.ValueType.String);
    expect(pinned.getCell(5).value).toBe(1234.5);
    expect(pinned.getCell(5).numFmt).toBe('#,##0.00');
    expect(pinned.getCell(6).value).toBeNull();
    expect(pinned.getCell(7).value).toBe('CB · GL row 12');
    expect(pinned.getCell(8).value).toBe('Named against 1000 Bank.');
    expect(pinned.getCell(10).value).toBe('Cut-off — Source CB is unusual for this account (usual: GL).');
    expect(pinned.getCell(11).value).toBe('A. Preparer');

    const vanished = sheet.getRow(3);
    expect(vanished.getCell(2).value).toBe('p9');
    expect([vanished.getCell(1).value, vanished.getCell(5).value, vanished.getCell(6).value, vanished.getCell(7).value]).toEqual([null, null, null, null]);
    expect(vanished.getCell(10).value).toBe('Gone now');
    expect(vanished.getCell(12).value).toBe('The posting is no longer in this ledger.');
  });

  it('leaves out "Ledger read on" and "Ledger runs to" when the opening has neither, and falls back to the notice for the period', async () => {
    const bare = { ...opening, readOn: null, lastDate: '', periodFrom: null, periodTo: null };
    const facts = coverRows((await readBack(await build_trace_workbook(bare, [], 'P', 'Acme', '2025-02-28'))).getWorksheet('Cover')!);
    expect(facts.has('Ledger read on')).toBe(false);
    expect(facts.has('Ledger runs to')).toBe(false);
    expect(facts.get('Period')).toBe('The cleaned ledger is open.');
  });
});

describe('traceAmountCell', () => {
  it.each([
    ['LCY 1,234.50', 1234.5],
    ['R 5,000.00', 5000],
    ['r12.30', 12.3],
    ['-45.10', -45.1],
    ['', null],
    ['  ', null],
    ['R 12.345', 'R 12.345'],
    ['USD 10.00', 'USD 10.00'],
    ['-R10.00', "-R10.00"],
  ])('%j becomes %j', (text, cell) => {
    expect(traceAmountCell(text)).toBe(cell);
  });
  it('names the file after the client', () => {
    expect(traceWorkbookName('Acme')).toBe('GL Analyser pinned traces Acme.xlsx');
  });
});
