import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { describe, expect, it } from 'vitest';
import type { Engagement, Journal, JournalLine, Paper } from '../records';
import { newPaper } from '../stages/paper';
import { archiveChunks, buildPaperWorkbook, paperWorkbookFileName } from './paperWorkbook';

const engagement: Engagement = {
  clientName: 'Acme Traders',
  yearEnd: '2025-02-28',
  framework: 'ifrsForSmes',
  accountingSystem: 'sage',
  materiality: { overall: '1000000', performance: '800000', clearlyTrivial: '30000', workingPaperRef: '<10.60>' },
  preparer: { initials: 'AB', fullName: 'Anna Botha' },
  preparedOn: '2025-03-07',
  revision: 2,
};

const line = (debit: string, credit: string, description = 'Accrual'): JournalLine => ({
  postingDate: '2025-02-28',
  sourceCode: 'GENJNL',
  documentNo: 'GJ001',
  accountNo: '4000',
  description,
  userId: 'ANNA',
  debit,
  credit,
});

const journal = (id: string, lines: JournalLine[], over: Partial<Journal> = {}): Journal => ({
  id,
  documentNo: `DOC-${id}`,
  postingDate: '2025-02-28',
  userId: 'ANNA',
  lines,
  balanced: true,
  ticks: [],
  comment: '',
  ...over,
});

function paperWith(journals: Journal[]): Paper {
  const paper = newPaper(new Date(2025, 2, 7));
  return {
    ...paper,
    system: {
      ...paper.system,
      posters: [{ name: 'Ben', role: '', mayPost: true, approvesOthers: false, ownApprovedBy: '' }],
    },
    journals: {
      buckets: [
        { bucket: 'material', journals },
        { bucket: 'unusual', journals: [] },
      ],
      sourceFileName: 'journal-sample.v1.json',
      importedAt: '2025-03-01T10:00:00Z',
      routineCount: 2,
      sourceReceipt: { version: 1, grammar: 'flatRegister', other: true, excludedSourceJournals: [{ documentNo: 'X1' }] },
    },
  };
}

async function readBack(bytes: Uint8Array) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return book;
}

const amounts = ['1234.5', '-20', '0', '1234.567', '+5', '007', '1,000.00', '12.'];

describe('the Excel working paper', () => {
  const sample = paperWith([
    journal('j1', amounts.map((a) => line(a, ''))),
    journal('j2', [], { comment: '  =SUM(A1:A2)', ticks: ['test-year-end', 'agreed'] }),
    journal('j3', [line('', '5', '@home'), line('', '5', '-reversal\nsecond line')]),
  ]);

  it('has nine sheets in order, its properties and a file name', async () => {
    const book = await readBack(await buildPaperWorkbook(engagement, sample));
    expect(book.worksheets.map((s) => s.name)).toEqual([
      'Cover',
      'Procedures',
      'Journals',
      'Ticks and notes',
      'System',
      'Journal posters',
      'Conclusion',
      'Source evidence',
      'Saved archive',
    ]);
    expect([book.creator, book.subject]).toEqual(['Ledvik Records Review WP', 'Saved records review working paper']);
    expect(paperWorkbookFileName(engagement)).toBe('Acme Traders 2025-02-28 Records Review WP.xlsx');
    expect(paperWorkbookFileName({ ...engagement, clientName: '   ' })).toBe('Client 2025-02-28 Records Review WP.xlsx');
  });

  it('keeps the money columns exact and everything else text', async () => {
    const book = await readBack(await buildPaperWorkbook(engagement, sample));
    const sheet = book.getWorksheet('Journals')!;
    const debits = amounts.map((_, i) => sheet.getRow(i + 2).getCell(15));
    expect(debits.map((c) => c.value)).toEqual([1234.5, -20, 0, '1234.567', "+5", '007', '1,000.00', '12.']);
    for (const cell of debits) expect(cell.numFmt).toBe('"R "#,##0.00;"R "(#,##0.00);"R "0.00');
    // The line number and the routine count are text, the credit of a line without one empty.
    expect(sheet.getRow(2).getCell(10).value).toBe('1');
    expect(sheet.getRow(2).getCell(16).value).toBeNull();
    expect(book.getWorksheet('Cover')!.getRow(19).getCell(2).value).toBe('2');
    expect(book.getWorksheet('Cover')!.getRow(20).getCell(2).value).toBe('Yes');
  });

  it('names the cover\'s choices and dates as a person reads them', async () => {
    const cover = (await readBack(await buildPaperWorkbook({ ...engagement, accountingSystem: 'businessCentral' }, sample))).getWorksheet('Cover')!;
    const value = (field: string) => cover.getColumn(1).values.indexOf(field);
    expect(['Financial year end', 'Prepared on', 'Framework', 'Accounting system'].map((f) => cover.getRow(value(f)).getCell(2).value)).toEqual([
      '28/02/2025',
      '07/03/2025',
      'IFRS for SMEs',
      'Business Central',
    ]);
  });

  it('writes formula-like text as typed text', async () => {
    const book = await readBack(await buildPaperWorkbook(engagement, sample));
    const sheet = book.getWorksheet('Journals')!;
    const lineless = sheet.getRow(2 + amounts.length);
    expect(lineless.getCell(8).value).toBe("  =SUM(A1:A2)");
    expect(sheet.getRow(3 + amounts.length).getCell(14).value).toBe("@home");
    expect(sheet.getRow(4 + amounts.length).getCell(14).value).toBe("-reversal\nsecond line");
    sheet.eachRow((row) => row.eachCell((cell) => expect(cell.type).not.toBe(ExcelJS.ValueType.Formula)));
  });

  it('gives a lineless journal one row numbered 1 with empty line columns', async () => {
    const book = await readBack(await buildPaperWorkbook(engagement, sample));
    const sheet = book.getWorksheet('Journals')!;
    expect(sheet.rowCount).toBe(1 + amounts.length + 1 + 2);
    const row = sheet.getRow(2 + amounts.length);
    expect([row.getCell(2).value, row.getCell(7).value, row.getCell(10).value]).toEqual(['j2', 'test-year-end, agreed', '1']);
    for (const column of [11, 12, 13, 14, 15, 16, 17]) expect(row.getCell(column).value).toBeNull();
    // Borders reach every column of every data row, empty cells included.
    for (let column = 1; column <= 17; column += 1) expect(row.getCell(column).border?.bottom?.style).toBe('hair');
  });

  it('fits row heights: 21 a line, a three-line header, at most 409', async () => {
    const tall = { ...sample, procedures: sample.procedures.map((p) => (p.id === 'conclude' ? { ...p, response: 'x\n'.repeat(40) } : p)) };
    const book = await readBack(await buildPaperWorkbook({ ...engagement, clientName: 'A' }, tall));
    const cover = book.getWorksheet('Cover')!;
    expect(cover.getRow(1).height).toBe(30);
    expect(cover.getRow(2).height).toBe(21);
    expect(book.getWorksheet('Journals')!.getRow(4 + amounts.length).height).toBe(36);
    expect(book.getWorksheet('Conclusion')!.getRow(2).height).toBe(409);
    const journals = book.getWorksheet('Journals')!;
    expect(journals.getRow(1).height).toBe(30);
    const narrow = await readBack(await buildPaperWorkbook(engagement, { ...sample, journals: null }));
    expect(narrow.getWorksheet('Journals')!.autoFilter).toBe('A1:Q1');
    expect(narrow.getWorksheet('Ticks and notes')!.rowCount).toBe(1);
  });

  it('sets up every sheet the same way, the Journals three pages wide', async () => {
    const book = await readBack(await buildPaperWorkbook(engagement, sample));
    for (const sheet of book.worksheets) {
      expect(sheet.pageSetup).toMatchObject({ orientation: 'landscape', fitToPage: true, fitToHeight: 0, paperSize: 9, printTitlesRow: '1:1' });
      expect(sheet.pageSetup.fitToWidth).toBe(sheet.name === 'Journals' ? 3 : 1);
      expect(sheet.headerFooter.oddFooter).toBe('&L&9Ledvik Records Review WP&C&9Page &P of &N&R&9Ledvik Records Review WP');
      expect(sheet.views[0]).toMatchObject({ state: 'frozen', ySplit: 1, showGridLines: false });
      const header = sheet.getRow(1).getCell(1);
      expect(header.fill).toMatchObject({ type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF0F1B2D' } });
    }
  });

  it('lists ticks per per-document procedure, and the receipt evidence', async () => {
    const book = await readBack(await buildPaperWorkbook(engagement, sample));
    const ticks = book.getWorksheet('Ticks and notes')!;
    const j2 = [] as unknown[][];
    ticks.eachRow((row, n) => n > 1 && row.getCell(2).value === 'j2' && j2.push([row.getCell(3).value, row.getCell(5).value]));
    // A procedure answered by the journals' ticks names the marks the journal holds, never a bare "No".
    expect(j2).toEqual([['test-year-end', 'Yes'], ['test-through-period', 'By ticks: Agreed to source'], ['agree-support', 'By ticks: Agreed to source']]);
    const j1 = [] as unknown[][];
    ticks.eachRow((row, n) => n > 1 && row.getCell(2).value === 'j1' && j1.push([row.getCell(3).value, row.getCell(5).value]));
    expect(j1).toEqual([['test-year-end', 'No tick'], ['test-through-period', 'No tick'], ['agree-support', 'No tick']]);
    const summary = [] as unknown[][];
    ticks.eachRow((row, n) => n > 1 && row.getCell(1).value === 'All journals' && summary.push([row.getCell(3).value, row.getCell(5).value, row.getCell(6).value]));
    expect(summary).toEqual(
      ['test-year-end', 'test-through-period', 'agree-support'].map((id) => [id, '1 of 3', "Answered by the journals' ticks: 1 of 3 sampled journals hold a tick."]),
    );
    const none = await readBack(await buildPaperWorkbook(engagement, { ...sample, procedures: [] }));
    expect(none.getWorksheet('Ticks and notes')!.getRow(2).values).toEqual([, 'material', 'j1', , 'No per-document procedures']);
    const evidence = book.getWorksheet('Source evidence')!;
    const labels: unknown[] = [];
    evidence.eachRow((row, n) => n > 1 && labels.push([row.getCell(1).value, row.getCell(2).value]));
    expect(labels).toEqual([
      ['Source file', 'journal-sample.v1.json'],
      ['Imported at', '2025-03-01T10:00:00Z'],
      ['Routine count', '2'],
      ['version', '1'],
      ['grammar', '"flatRegister"'],
      ['Excluded source entry 1', '{"documentNo":"X1"}'],
      ['Full source evidence', 'Saved archive retains the complete receipt, physical-row dispositions, exclusions and scope.'],
    ]);
    const system = book.getWorksheet('System')!;
    expect(system.getRow(9).getCell(2).value).toBe(
      'No authorisation has been obtained from management for journals processed by Ben. This will be raised in the management report.',
    );
  });

  it('cuts a text at every size code points, pairs kept whole and lone surrogates counted one each', () => {
    // The chunks as the code points of the whole text, cut and joined.
    const byPoints = (text: string, size: number) => {
      const points = Array.from(text);
      const chunks: string[] = [];
      for (let at = 0; at < points.length; at += size) chunks.push(points.slice(at, at + size).join(''));
      return chunks;
    };
    const texts: Array<[string, string]> = [
      ['empty', ''],
      ['plain', 'abcdefghij'],
      ['pairs across the cuts', 'a😀b😀😀c😀'],
      ['a lone high surrogate before a letter', 'ab\ud83dcd\ud83d'],
      ['a lone low surrogate', '\ude00a\ude00\ud83d\ude00'],
      ['a high surrogate at the end', 'abc\ud83d'],
      ['two high surrogates then a low one', '\ud83d\ud83d\ude00x'],
    ];
    for (const [label, text] of texts) {
      for (const size of [1, 2, 3, 4000]) {
        expect(archiveChunks(text, size), `${label}, ${size}`).toEqual(byPoints(text, size));
      }
    }
  });

  it('archives an 8,001-character record in 4,000, 4,000 and 1 code points that join back', async () => {
    const bare = { ...newPaper(new Date(2025, 2, 7)), procedures: [] };
    const base = JSON.stringify({ engagement, paper: { ...bare, auditRisk: '' } }).length;
    // Astral characters count one each in the chunks.
    const filler = '😀'.repeat(10) + 'a'.repeat(8001 - base - 10);
    const paper = { ...bare, auditRisk: filler };
    const text = JSON.stringify({ engagement, paper });
    expect(Array.from(text)).toHaveLength(8001);
    expect(archiveChunks(text).map((c) => Array.from(c).length)).toEqual([4000, 4000, 1]);
    const book = await readBack(await buildPaperWorkbook(engagement, paper));
    const sheet = book.getWorksheet('Saved archive')!;
    const parts: string[] = [];
    sheet.eachRow((row, n) => n > 1 && parts.push(JSON.parse(String(row.getCell(2).value)) as string));
    expect(sheet.getRow(4).getCell(1).value).toBe('3');
    expect(parts.join('')).toBe(text);
    expect(JSON.parse(parts.join(''))).toEqual({ engagement, paper });
  });

  it('opens in LibreOffice', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'rr-workbook-'));
    try {
      const file = join(dir, 'paper.xlsx');
      writeFileSync(file, await buildPaperWorkbook(engagement, sample));
      execFileSync(
        'soffice',
        [`-env:UserInstallation=file://${dir}/profile`, '--headless', '--convert-to', 'csv', '--outdir', join(dir, 'out'), file],
        { stdio: 'pipe', timeout: 120000 },
      );
      expect(readdirSync(join(dir, 'out'))).toEqual(['paper.csv']);
    } finally {
      rmSync(dir, { recursive: true, force: true });
    }
  }, 150000);
});
