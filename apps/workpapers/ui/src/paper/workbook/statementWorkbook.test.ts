import { createHash } from 'node:crypto';
import { inflateSync } from 'node:zlib';

import ExcelJS from 'exceljs';
import { strFromU8, unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';

import { statementKindTable } from '../kinds';
import { emptyPaper, line, procedure } from '../paperFixture.test-support';
import type { Paper } from '../records';
import { tickMarkNames } from '../tickMarks';
import { freshPpeWork } from '../ppe';
import { exportStatementWorkbook, exportTexts, type ExportRequest } from './exportStatementWorkbook';
import { chunkText, columnLetters, escapedJson, legacyEvidenceRefusal, legacyProofRefusal, legacyTexts, readablePostingRows } from './legacySheets';
import { buildStatementWorkbook, statementWorkbookName } from './statementWorkbook';
import { adler32, crc32, encodeRgbaPng, tickMarkPng } from './tickPictures';

const revenue = statementKindTable.revenue;
const engagement = { clientName: 'Acme', yearEnd: '2025-02-28' };

async function readBack(bytes: Uint8Array): Promise<ExcelJS.Workbook> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load(bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
  return book;
}

async function built(paper: Paper, kind = revenue): Promise<Uint8Array> {
  const result = await buildStatementWorkbook(engagement, paper, kind);
  if (!result.ok) throw new Error(result.message);
  return result.bytes;
}

/** The chunks of a PNG: type, data, and whether the CRC is right. */
function pngChunks(png: Uint8Array): { type: string; data: Uint8Array; crcOk: boolean }[] {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  const out = [];
  for (let at = 8; at < png.length; ) {
    const length = view.getUint32(at);
    const type = String.fromCharCode(...png.subarray(at + 4, at + 8));
    const data = png.subarray(at + 8, at + 8 + length);
    out.push({ type, data, crcOk: view.getUint32(at + 8 + length) === crc32(png.subarray(at + 4, at + 8 + length)) });
    at += 12 + length;
  }
  return out;
}

describe('tick-mark pictures', () => {
  it('writes a fully transparent 64 by 64 picture byte for byte as the format fixes it', () => {
    const png = encodeRgbaPng(64, 64, new Uint8Array(64 * 64 * 4));
    expect(png.length).toBe(16516);
    expect(createHash('sha256').update(png).digest('hex')).toBe('afaa9991a54f285e100c580ce222e85cd481a914d78d5c09b6dcf3bc3aab22ba');
    const idat = pngChunks(png).find((c) => c.type === 'IDAT')!.data;
    expect([...idat.subarray(0, 2)]).toEqual([0x78, 0x01]);
    expect(idat[2]).toBe(1); // the one and last stored block
    expect(new DataView(idat.buffer, idat.byteOffset).getUint16(3, true)).toBe(16448);
    expect(new DataView(idat.buffer, idat.byteOffset).getUint32(idat.length - 4).toString(16)).toBe('40400001');
    expect(adler32(new Uint8Array(16448)).toString(16)).toBe('40400001');
  });

  it('encodes every mark as a PNG a standard zlib reader decodes to inked, transparent pixels', () => {
    for (const mark of tickMarkNames) {
      const png = tickMarkPng(mark);
      const chunks = pngChunks(png);
      expect(chunks.map((c) => c.type), mark).toEqual(['IHDR', 'IDAT', 'IEND']);
      expect(chunks.every((c) => c.crcOk), mark).toBe(true);
      expect([...chunks[0]!.data]).toEqual([0, 0, 0, 64, 0, 0, 0, 64, 8, 6, 0, 0, 0]);
      const raw = inflateSync(chunks[1]!.data);
      expect(raw.length).toBe(64 * 257);
      let inked = 0;
      for (let y = 0; y < 64; y += 1) {
        expect(raw[y * 257]).toBe(0); // filter type 0
        for (let x = 0; x < 64; x += 1) {
          const at = y * 257 + 1 + x * 4;
          if (raw[at + 3]! > 0) {
            inked += 1;
            expect([raw[at], raw[at + 1], raw[at + 2]]).toEqual([23, 32, 42]);
          }
        }
      }
      expect(inked, mark).toBeGreaterThan(40);
      expect(inked, mark).toBeLessThan(64 * 64 / 2);
    }
  });
});

// A legacy population of one block (rows 4 to 8) and its postings.
function legacyPopulation(change: (p: Record<string, any>) => void = () => {}): Record<string, unknown> {
  const posting = (row: number, extra: Record<string, unknown> = {}) => ({
    row, date: '2024-03-01', reference: 'INV1', description: 'Sale', debit: '50', credit: null, displayedRunning: '150', unchangedRunningContinuity: false, ...extra,
  });
  const population: Record<string, any> = {
    version: 1,
    sourcePath: '/ledgers/ledger.xls',
    sourceIdentity: { nativeFingerprint: 'abc', sourceDigest: { algorithm: 'sha256', hex: 'ff'.repeat(32) } },
    proof: {
      version: 1, dayFirst: true, headerRows: [2], dateColumn: 0, referenceColumn: 1, descriptionColumn: 2,
      printedAmountColumns: [3, 4, 5], physicalAmountColumns: [4, 5, 26],
      blocks: [{ openingRow: 4, closingRow: 8, accountLabel: '1000 (Bank)', accountCode: '1000', accountName: 'Bank', displayedRunningOrientation: 1, postings: [posting(5), posting(6, { debit: null, credit: null })] }],
      furnitureRows: [1],
    },
  };
  change(population);
  return population;
}

describe('legacy source populations in the workbook', () => {
  it('checks the proof before any sheet is written', () => {
    const cases: [string, (p: Record<string, any>) => void, string | null][] = [
      ['a sound proof', () => {}, null],
      ['proof version 2', (p) => { p.proof.version = 2; }, legacyTexts.unsupported],
      ['population version 2', (p) => { p.version = 2; }, legacyTexts.unsupported],
      ['orientation 0', (p) => { p.proof.blocks[0].displayedRunningOrientation = 0; }, legacyTexts.orientation],
      ['a row on the opening row', (p) => { p.proof.blocks[0].postings[0].row = 4; }, legacyTexts.outside],
      ['a row on the closing row', (p) => { p.proof.blocks[0].postings[0].row = 8; }, legacyTexts.outside],
      ['one row in two blocks', (p) => { p.proof.blocks.push({ ...p.proof.blocks[0], openingRow: 3, closingRow: 9, postings: [p.proof.blocks[0].postings[0]] }); }, legacyTexts.repeated],
    ];
    for (const [name, change, refusal] of cases) {
      expect(legacyProofRefusal({ legacyAlignmentPopulation: legacyPopulation(change) }), name).toBe(refusal);
    }
  });

  it('keeps legacy evidence to revenue papers and to the Excel cell budget', () => {
    const paper = { legacyAlignmentPopulation: legacyPopulation() };
    expect(legacyEvidenceRefusal(paper, statementKindTable.financeCost)).toBe(legacyTexts.revenueOnly);
    expect(legacyEvidenceRefusal(paper, revenue)).toBeNull();
    expect(legacyEvidenceRefusal({}, statementKindTable.financeCost)).toBeNull();
    const long = { legacyAlignmentPopulation: legacyPopulation((p) => { p.proof.blocks[0].postings[0].description = 'x'.repeat(32768); }) };
    expect(legacyEvidenceRefusal(long, revenue)).toBe(legacyTexts.budget);
    const atLimit = { legacyAlignmentPopulation: legacyPopulation((p) => { p.proof.blocks[0].postings[0].description = 'x'.repeat(32767); }) };
    expect(legacyEvidenceRefusal(atLimit, revenue)).toBeNull();
  });

  it('escapes, chunks and reads out the evidence exactly', () => {
    expect(escapedJson({ name: 'Café — ✓', ascii: '~' })).toBe('{"name":"Caf\\u00e9 \\u2014 \\u2713","ascii":"~"}');
    expect(JSON.parse(escapedJson({ name: 'Café \u007f' }))).toEqual({ name: 'Café \u007f' });
    const text = escapedJson('y'.repeat(29999)); // the quotes make 30,001 characters
    expect(text.length).toBe(30001);
    expect(chunkText(text).map((piece) => piece.length)).toEqual([30000, 1]);
    expect([0, 25, 26, 701, 702].map(columnLetters)).toEqual(['A', 'Z', 'AA', 'ZZ', 'AAA']);
    const rows = readablePostingRows({ legacyAlignmentPopulation: legacyPopulation() });
    expect(rows[1]!.slice(6, 8)).toEqual(['(absent)', '(absent)']);
    expect(rows[0]).toEqual(['5', '1000', 'Bank', '2024-03-01', 'INV1', 'Sale', '50', '(absent)', '150', '1', 'No', '4', '8']);
  });
});

describe('the statement workbook', () => {
  it('orders its sheets for a plain and for an expense-group paper', async () => {
    const plain = await readBack(await built(emptyPaper()));
    expect(plain.worksheets.map((s) => s.name)).toEqual(['Cover', 'Conclusion', 'Recon', 'Credits', 'Debits', 'Cut-off', 'Procedures', 'Tick legend', 'System']);
    const expensePaper = emptyPaper({
      expenseGroups: [
        { groupId: 'g1', name: 'Rent', accountCodes: ['6100'], paper: emptyPaper() },
        { groupId: 'g2', name: 'Fuel', accountCodes: ['6200'], paper: emptyPaper() },
      ],
    });
    const expense = await readBack(await built(expensePaper, statementKindTable.operatingExpenses));
    expect(expense.worksheets.map((s) => s.name)).toEqual(['Cover', 'Conclusion', 'Recon', 'Expense 1', 'Expense 2', 'Procedures', 'Tick legend', 'System', 'Expense program']);
    const cover = expense.getWorksheet('Cover')!;
    const contents: string[] = [];
    cover.eachRow((row) => {
      if (/^[1-9]\.$/.test(String(row.getCell(1).value))) contents.push(String(row.getCell(2).value));
    });
    expect(contents).toEqual(['Cover', 'Conclusion', 'Recon', 'Credits', 'Debits', 'Cut-off', 'Procedures', 'Tick legend', 'System']);
    expect(plain.creator).toBe(revenue.productName);
    expect(plain.company).toBe('Ledvik');
  });

  it('writes sample cells by the shared rules: dates, exact money, guarded text, pictures only for applicable procedures', async () => {
    const paper = emptyPaper({
      procedures: [procedure('p1', { number: '1' }), procedure('p2', { number: '2', applicable: false })],
      credits: [
        line('a', { date: '2025-02-30', description: '=SUM(A1)', reference: '+27', amount: '12.345', ticks: ['p2'] }),
        line('b', { date: '2025-01-31', description: '@home', reference: '-1', amount: '90071992547409.92', ticks: ['p1'] }),
        line('c', { date: 'not a date', description: 'Plain', reference: 'R3', amount: '1500.5', difference: '-2.50', ticks: ['p1', 'p2'] }),
      ],
    });
    const bytes = await built(paper);
    const book = await readBack(bytes);
    const credits = book.getWorksheet('Credits')!;
    let header = 0;
    credits.eachRow((row, n) => {
      if (header === 0 && row.getCell(7).value === 'Selection method') header = n;
    });
    expect(header).toBe(2); // rows 1 and 2 repeat on every page
    expect(credits.getRow(header).values).toEqual([undefined, 'Date', 'Description', 'Ref', 'Amount', 'Account', 'Material', 'Selection method', 'Note', 'Difference', '1']);
    const [a, b, c] = [1, 2, 3].map((k) => credits.getRow(header + k));
    expect(a!.getCell(1).value).toBe('2025-02-30');
    expect(b!.getCell(1).value).toEqual(new Date(Date.UTC(2025, 0, 31)));
    expect(b!.getCell(1).numFmt).toBe('yyyy-mm-dd');
    expect(c!.getCell(1).value).toBe('not a date');
    expect(a!.getCell(4).value).toBe('12.345');
    expect(b!.getCell(4).value).toBe('90071992547409.92');
    expect(c!.getCell(4).value).toBe(1500.5);
    expect(c!.getCell(9).value).toBe(-2.5);
    expect([a!.getCell(2).value, a!.getCell(3).value, b!.getCell(2).value, b!.getCell(3).value]).toEqual(["=SUM(A1)", "+27", "@home", "-1"]);
    expect(credits.getRow(header + 4).getCell(2).value).toBe('Total');
    // Only procedure 1 has a column; b and c carry its picture, a (ticked for 2 alone) none.
    const anchors = credits.getImages().map((image) => Math.floor(image.range.tl.nativeRow) + 1);
    expect(anchors.sort()).toEqual([header + 2, header + 3]);
    // One picture per mark used, and no drawing keeps editAs.
    const parts = unzipSync(bytes);
    const drawings = Object.keys(parts).filter((name) => /^xl\/drawings\/[^/]+\.xml$/.test(name));
    expect(drawings.length).toBeGreaterThan(0);
    for (const name of drawings) expect(strFromU8(parts[name]!)).not.toMatch(/editAs/);
    expect(Object.keys(parts).filter((name) => /^xl\/media\/.+\.png$/.test(name)).length).toBe(2); // the logo and mark 1, once each
  });

  it('shows a planner reconciliation exception on the Cover and its record on the Recon sheet', async () => {
    const paper = emptyPaper({
      plannerReconciliation: [{
        sourceFile: 'C:\\papers\\tb.xlsx', sheetName: 'TB', actor: 'Ann Bee', reconciledAt: '2025-03-01T08:00:00Z',
        exception: {
          acceptedBy: 'Ana Auditor', acceptedAt: '2025-03-02T08:00:00Z', clearlyTrivial: '50.00', netResidual: '0.003', absoluteGuard: '0.003',
          signConvention: 'A difference is the trial balance less what the ledger moved.', investigation: 'Compared line by line.', cause: '',
          residuals: [{ accountCode: '1200', trialBalance: '3055.02', ledgerMovement: '3055.017', difference: '0.003' }],
        },
      }],
    });
    const book = await readBack(await built(paper));
    const facts = (name: string): Map<string, unknown> => {
      const out = new Map<string, unknown>();
      book.getWorksheet(name)!.eachRow((row) => {
        const label = row.getCell(1).value;
        if (typeof label === 'string' && !out.has(label)) out.set(label, row.getCell(name === 'Cover' ? 2 : 3).value);
      });
      return out;
    };
    expect(facts('Cover').get('Reconciliation exception')).toBe(
      'Sampling proceeded with a user-documented GL-to-TB reconciliation exception. The sources did not agree exactly. See the reconciliation exception record. The record is on the Recon sheet.',
    );
    const recon = facts('Recon');
    expect([recon.get('Source workbook'), recon.get('Worksheet'), recon.get('Prepared by')]).toEqual(['tb.xlsx', 'TB', 'Ann Bee']);
    expect(recon.get('Accounts and differences')).toBe('1200: trial balance 3055.02, ledger 3055.017, difference 0.003');
    expect(recon.get('Signed net difference')).toBe('0.003'); // three decimals stay text
    expect(recon.get('Clearly-trivial threshold at acceptance')).toBe(50);
    expect(recon.get('Cause, if established')).toBe('Not established');
  });

  it('proposes the file name from the engagement', () => {
    expect(statementWorkbookName(engagement, revenue)).toBe('Acme 2025-02-28 Workpapers.xlsx');
    expect(statementWorkbookName({ clientName: '  ', yearEnd: '' }, revenue)).toBe('Client year-end Workpapers.xlsx');
  });
});

describe('the export action', () => {
  const request = (extra: Partial<ExportRequest> = {}): ExportRequest & { sent: unknown[][] } => {
    const sent: unknown[][] = [];
    return {
      paper: emptyPaper(),
      engagement,
      kind: revenue,
      api: { exportWorkingPaper: async (...args: unknown[]) => { sent.push(args); return '/out/Acme.xlsx'; } },
      hasPendingAmountEdit: () => false,
      saveQueueCaughtUp: () => true,
      now: () => new Date(2025, 2, 1, 9, 5),
      sent,
      ...extra,
    };
  };

  it('refuses in its order and sends nothing', async () => {
    const badDifference = emptyPaper({ credits: [line('x', { reference: 'R1', difference: 'abc' })] });
    const ppePaper = emptyPaper({ recon: { ...emptyPaper().recon, leadSheetTotal: 'lots' }, ppe: freshPpeWork() });
    let asked = 0;
    const cases: [string, Partial<ExportRequest>, string][] = [
      ['an open amount edit', { hasPendingAmountEdit: () => true }, exportTexts.pendingEdit],
      ['a difference that does not read', { paper: badDifference, saveQueueCaughtUp: () => false }, 'Correct the saved sample differences before saving or exporting: R1. No invalid amount has been treated as zero.'],
      ['an edit opened during the checks', { hasPendingAmountEdit: () => (asked += 1) > 1 }, exportTexts.pendingEdit],
      ['an incomplete PPE amount', { paper: ppePaper, kind: statementKindTable.ppe }, 'Correct the saved PPE amounts before exporting: Carrying amount on the lead. No rows have been omitted.'],
      ['legacy evidence on another kind', { paper: emptyPaper({ legacyAlignmentPopulation: legacyPopulation() }), kind: statementKindTable.financeCost }, legacyTexts.revenueOnly],
      ['a save still waiting', { saveQueueCaughtUp: () => false }, exportTexts.retrySave],
    ];
    for (const [name, extra, message] of cases) {
      const r = request(extra);
      const outcome = await exportStatementWorkbook(r);
      expect(outcome, name).toEqual({ kind: 'refused', message });
      expect(r.sent, name).toEqual([]);
    }
  });

  it('sends the bytes and the name, the paper only with legacy evidence, and words the outcome', async () => {
    const plain = request();
    expect(await exportStatementWorkbook(plain)).toEqual({ kind: 'saved', path: '/out/Acme.xlsx', message: 'Exported to /out/Acme.xlsx at 09:05.' });
    expect(plain.sent[0]![1]).toBe('Acme 2025-02-28 Workpapers.xlsx');
    expect(plain.sent[0]![2]).toBeUndefined();
    expect(plain.sent[0]![0]).toBeInstanceOf(Uint8Array);

    const legacyPaper = emptyPaper({ legacyAlignmentPopulation: legacyPopulation() });
    const legacy = request({ paper: legacyPaper });
    await exportStatementWorkbook(legacy);
    expect(legacy.sent[0]![2]).toBe(legacyPaper);
    const names = (await readBack(legacy.sent[0]![0] as Uint8Array)).worksheets.map((s) => s.name);
    expect(names.slice(-3)).toEqual(['_ledvik_legacy_source', 'Legacy Source Evidence', '_ledvik_legacy_paper']);

    const cancelled = request({ api: { exportWorkingPaper: async () => null } });
    expect(await exportStatementWorkbook(cancelled)).toEqual({ kind: 'cancelled', message: null });
    const failed = request({ api: { exportWorkingPaper: async () => { throw { code: 'LEGACY_SOURCE_INVALID', message: 'Legacy original source is unavailable.' }; } } });
    expect(await exportStatementWorkbook(failed)).toEqual({ kind: 'refused', message: 'Legacy original source is unavailable.' });
    const silent = request({ api: { exportWorkingPaper: async () => { throw { code: 'X', message: '' }; } } });
    expect(await exportStatementWorkbook(silent)).toEqual({ kind: 'refused', message: exportTexts.failed });
  });
});
