import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { strToU8, unzipSync, zipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { buildYearEndReportModel, connectedReviewers, incompleteInterest, type LoanStore } from '@ledvik/ui-shared/loan-model';
import {
  brokenLoan, empty, generatedAt, karoo, packStore, reportingDate,
} from '@ledvik/ui-shared/loan-model/report/pack-fixture';
import { excelPrecisionMessage } from './excelCells';
import { downloadSingleLoanWorkbook, downloadYearEndLoanPack, workbookBytes } from './loanReports';
import { keepingDelivery, partText, readBack, rowsFrom, sheetTexts } from './reportTesting.test-support';
import { buildYearEndLoanWorkbook } from './yearEndPack';

const sheetOrder = [
  'Cover', 'Loan Particulars', 'Financial Statement Note', 'Loan Register', 'Movements', 'Interest WP', 'Current-Noncurrent',
  'Loan Health', 'Related Parties', 'Official Rate', 'Confirmation Status',
];

async function packBytes(store: LoanStore = packStore(), entityId = karoo.id): Promise<Uint8Array> {
  return workbookBytes(buildYearEndLoanWorkbook(store, entityId, reportingDate, generatedAt));
}

const model = () => buildYearEndReportModel(packStore(), karoo.id, reportingDate, generatedAt, connectedReviewers);
const cents = (value: bigint) => Number(value) / 100;

describe('the year-end pack', async () => {
  const bytes = await packBytes();
  const book = await readBack(bytes);
  const sheet = (name: string) => book.getWorksheet(name)!;

  it('holds the eleven sheets in order, with the workbook properties of the loan book', () => {
    expect(book.worksheets.map((s) => s.name)).toEqual(sheetOrder);
    expect(book.creator).toBe('Loan Book');
    expect(book.lastModifiedBy).toBe('Loan Book');
    expect(book.created.toISOString()).toBe(generatedAt);
    expect(book.modified.toISOString()).toBe(generatedAt);
    const workbookXml = partText(bytes, 'xl/workbook.xml');
    expect(workbookXml).toMatch(/<calcPr[^>]*fullCalcOnLoad="1"/);
    expect(workbookXml).not.toMatch(/date1904="(1|true)"/);
  });

  it('frames every report sheet: frozen and repeated rows 1 to 14, A4 landscape one page wide, the footer', () => {
    for (const name of sheetOrder.slice(1)) {
      const s = sheet(name);
      expect(s.views[0], name).toMatchObject({ state: 'frozen', ySplit: 14, showGridLines: false });
      expect(s.pageSetup, name).toMatchObject({ orientation: 'landscape', paperSize: 9, fitToPage: true, fitToWidth: 1, fitToHeight: 0, printTitlesRow: '1:14' });
      const title = s.getCell('A5').value as string;
      expect(s.headerFooter.oddFooter, name).toBe(`&L${title.toLowerCase()}&CPage &P of &N&RLoan Book`);
      expect(s.getCell('B1').value).toBe(karoo.name);
      expect(s.getCell('B2').value).toBe('Loan Book \u00b7 28 February 2026');
      expect(s.getCell('A7').value).toBe('Purpose');
      expect(s.getCell('B10').value).toBe('Review required');
      expect(s.getRow(14).height).toBe(26);
    }
    expect(sheet('Cover').pageSetup).toMatchObject({ orientation: 'portrait', printArea: 'A1:E40' });
    expect(sheet('Cover').headerFooter.oddFooter).toBe('&LYear-end loan reporting pack&CPage &P of &N&RLoan Book');
  });

  it('prints a short sheet to row 20 and a longer one to its last row', () => {
    expect(sheet('Related Parties').pageSetup.printArea).toBe('A1:H20');
    const interest = sheet('Interest WP');
    expect(interest.pageSetup.printArea).toBe(`A1:Q${interest.rowCount}`);
  });

  it('never adds receivables and payables together on the note sheet', () => {
    const m = model();
    const note = sheet('Financial Statement Note');
    const [receivables, payables, total] = rowsFrom(note, 15, 6);
    expect(receivables).toEqual([
      'Loan receivables', cents(m.receivables.currentCents!), cents(m.receivables.nonCurrentCents!), cents(m.receivables.accruedInterestCents),
      cents(m.receivables.totalCents), 'Classification resolved',
    ]);
    expect(payables?.[0]).toBe('Loan payables');
    expect(payables?.[4]).toBe(cents(m.payables.totalCents));
    expect(total).toEqual(['Separate categories above', null, null, null, null, null]);
    const every = rowsFrom(note, 15, 6).flat();
    expect(every).not.toContain(cents(m.receivables.totalCents + m.payables.totalCents));
    expect(note.getCell('A20').value).toBe('MATERIAL TERMS WORDING BY LOAN');
    expect(note.getRow(22).height).toBeGreaterThanOrEqual(42);
  });

  it('writes "-Dr Smith" exactly as typed, a text and never behind an apostrophe, on every sheet that names it', () => {
    for (const name of sheetOrder) {
      const texts = sheetTexts(sheet(name));
      expect(texts, name).not.toContain("'-Dr Smith");
      if (name !== 'Cover' && name !== 'Related Parties') expect(texts, name).toContain('-Dr Smith');
    }
  });

  it('reperforms each segment with ROUND over its own cells, cached as the stored interest, and totals with SUM', () => {
    const interest = sheet('Interest WP');
    const m = model();
    let r = 15;
    for (const report of m.loans) {
      const segments = report.calculation!.interest.segments;
      if (segments.length === 0) continue;
      const first = r;
      for (const segment of segments) {
        expect(interest.getCell(r, 11).value).toEqual({ formula: `ROUND(F${r}*G${r}*H${r}/${segment.basisDenominator},2)`, result: cents(segment.interestCents) });
        expect(interest.getCell(r, 10).value).toBe(cents(segment.interestCents));
        r += 1;
      }
      expect(interest.getCell(r, 5).value).toBe('Interest for period');
      expect(interest.getCell(r, 11).value).toEqual({ formula: `SUM(K${first}:K${r - 1})`, result: cents(report.interestForPeriodCents) });
      r += 2;
    }
  });

  it('shows the prime cut of 30 May 2025 as two stretches and the same-rate advance as none', () => {
    const rows = rowsFrom(sheet('Official Rate'), 15, 9).filter((row) => row[0] === 'Director loan');
    expect(rows.slice(0, 2).map((row) => [row[1], row[2], row[7]])).toEqual([
      ['2025-03-01', '2025-05-29', '11%'],
      ['2025-05-30', '2025-07-31', '10.75%'],
    ]);
    expect(rows.map((row) => row[1])).not.toContain('2025-04-15');
  });

  it('lists sections 64E(4) and 7C with the three status texts', () => {
    const official = sheet('Official Rate');
    const all = rowsFrom(official, 15, 9);
    const band = all.findIndex((row) => row[0] === 'SECTIONS 64E(4) AND 7C');
    expect(band).toBeGreaterThan(0);
    expect(all[band + 1]).toEqual(['Loan', 'Counterparty', 'Section', 'Interest at official rate', 'Interest incurred', 'Deemed amount', 'Tax', 'Deemed on', 'Status']);
    const status = Object.fromEntries(all.slice(band + 2).filter((row) => row[0] !== null).map((row) => [row[0], [row[2], row[8]]]));
    expect(status['Director loan']).toEqual(['64E(4)', 'No deemed amount \u2014 interest charged is at or above the official rate.']);
    expect(status['Lerato interest-free loan']).toEqual(['64E(4)', 'Deemed amount calculated.']);
    expect(status['Botha loan']?.[0]).toBe('64E(4)');
    expect(status['Botha loan']?.[1]).toMatch(/^Not calculated \u2014 Record this on the counterparty\./);
  });

  it('marks a confirmation ready to issue only with both contact fields and a ready loan', () => {
    const m = model();
    const rows = rowsFrom(sheet('Confirmation Status'), 15, 7).filter((row) => row[0] !== null);
    expect(rows).toHaveLength(m.loans.length);
    for (const row of rows) {
      const report = m.loans.find((l) => l.loan.name === String(row[0]).replace(/^'/, ''))!;
      const contacts = report.counterparty.contactName !== null && report.counterparty.contactEmail !== null;
      expect(row[6], report.loan.name).toBe(contacts && report.status === 'ready' ? 'Yes \u2014 accountant review' : 'Review required');
    }
    expect(rows.map((row) => row[6])).toEqual(expect.arrayContaining(['Yes \u2014 accountant review', 'Review required']));
    const lerato = rows.find((row) => row[0] === 'Lerato interest-free loan')!;
    expect(lerato.slice(2, 4)).toEqual(['Not recorded', 'Not recorded']);
  });

  it('recalculates in LibreOffice to the stored interest of every segment, half cents included', () => {
    // The cached results are removed first, so every figure below is LibreOffice's own.
    const parts = unzipSync(bytes);
    const interestPart = 'xl/worksheets/sheet6.xml';
    const xml = new TextDecoder().decode(parts[interestPart]);
    expect(xml).toContain('ROUND(F15*G15*H15/365,2)');
    parts[interestPart] = strToU8(xml.replace(/(<f>[^<]*<\/f>)<v>[^<]*<\/v>/g, '$1'));
    const folder = mkdtempSync(join(tmpdir(), 'loan-pack-'));
    try {
      writeFileSync(join(folder, 'pack.xlsx'), zipSync(parts));
      execFileSync('soffice', [
        `-env:UserInstallation=file://${join(folder, 'profile')}`, '--headless', '--convert-to',
        'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,6', '--outdir', join(folder, 'out'), join(folder, 'pack.xlsx'),
      ], { stdio: 'pipe', timeout: 120_000 });
      const csv = readFileSync(join(folder, 'out', readdirSync(join(folder, 'out'))[0]!), 'utf8');
      const m = model();
      const expected = m.loans.flatMap((r) => r.calculation!.interest.segments.map((s) => [r.loan.name, s.periodStart, cents(s.interestCents)]));
      const lines = csv.split('\n').map((line) => line.split(','));
      // Segment rows are the ones with a basis (column I).
      const recalculated = lines.filter((cells) => (cells[8] ?? '').startsWith('actual'))
        .map((cells) => [cells[0]!.replace(/^'/, ''), cells[1], Number(cells[10])]);
      expect(recalculated).toEqual(expected);
      // The half-cent months of "-Dr Smith" round away from zero.
      expect(recalculated).toContainEqual(['-Dr Smith', '2025-03-01', 310.16]);
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }, 180_000);
});

describe('an entity without loans', () => {
  it('gets the frame and headers only, both direction rows at zero and resolved', async () => {
    const book = await readBack(await packBytes(packStore(), empty.id));
    const note = book.getWorksheet('Financial Statement Note')!;
    expect(rowsFrom(note, 15, 6).slice(0, 2)).toEqual([
      ['Loan receivables', 0, 0, 0, 0, 'Classification resolved'],
      ['Loan payables', 0, 0, 0, 0, 'Classification resolved'],
    ]);
    for (const name of ['Loan Particulars', 'Loan Register', 'Movements', 'Interest WP', 'Loan Health', 'Official Rate', 'Confirmation Status']) {
      const s = book.getWorksheet(name)!;
      expect(s.getCell('B1').value, name).toBe(empty.name);
      expect(s.getCell('A14').value, name).not.toBeNull();
      expect(rowsFrom(s, 15, 6).flat().every((v) => v === null), name).toBe(true);
      expect(s.pageSetup.printArea, name).toMatch(/^A1:[A-Q]20$/);
    }
  });
});

describe('refusals', () => {
  it('writes nothing when a loan cannot calculate, naming the loan and its issue', async () => {
    const store = packStore((s) => ({ ...s, loans: [...s.loans, brokenLoan] }));
    const { deliver, delivered } = keepingDelivery();
    await expect(downloadYearEndLoanPack(store, karoo.id, reportingDate, generatedAt, undefined, deliver))
      .rejects.toThrow(`Reports were not generated: Overdraft: ${incompleteInterest}`);
    await expect(downloadSingleLoanWorkbook(store, karoo.id, 'broken', reportingDate, generatedAt, undefined, deliver))
      .rejects.toThrow(`Report was not generated: Overdraft: ${incompleteInterest}`);
    expect(delivered).toEqual([]);
  });

  it.each([
    [999_999_999_999_999n, null],
    [1_000_000_000_000_000n, excelPrecisionMessage],
    [-1_000_000_000_000_000n, excelPrecisionMessage],
  ])('a verified balance of %s cents: refused with %j', async (amount, refusal) => {
    // The loan is the entity's only receivable, so its balance is also the direction's total.
    const store = packStore((s) => ({
      ...s,
      loans: s.loans.filter((l) => l.id === 'free' || l.id === 'bank')
        .map((l) => (l.id === 'free' ? { ...l, verifiedBalance: { ...l.verifiedBalance, amountCents: amount } } : l)),
    }));
    const { deliver, delivered } = keepingDelivery();
    const run = downloadYearEndLoanPack(store, karoo.id, reportingDate, generatedAt, undefined, deliver);
    if (refusal !== null) {
      await expect(run).rejects.toThrow(refusal);
      expect(delivered).toEqual([]);
      return;
    }
    await run;
    const register = (await readBack(delivered[0]!.bytes)).getWorksheet('Loan Register')!;
    const row = rowsFrom(register, 15, 5).find((r) => r[2] === 'Lerato interest-free loan')!;
    expect(row[4]).toBe(9_999_999_999_999.99);
    expect(rowsFrom(register, 15, 5).flat()).not.toContain(10_000_000_000_000);
  });
});

describe('delivery', () => {
  it('names the pack and the working paper by their slugs and the date, as xlsx', async () => {
    const { deliver, delivered } = keepingDelivery();
    const pack = await downloadYearEndLoanPack(packStore(), karoo.id, ` ${reportingDate} `, generatedAt, undefined, deliver);
    const paper = await downloadSingleLoanWorkbook(packStore(), karoo.id, 'smith', reportingDate, generatedAt, undefined, deliver);
    expect([pack.filename, paper.filename]).toEqual([
      'karoo-holdings-pty-ltd-loan-year-end-pack-2026-02-28.xlsx', 'dr-smith-working-paper-2026-02-28.xlsx',
    ]);
    expect(pack.delivery).toEqual({ kind: 'saved', path: '/home/user/report' });
    expect(delivered.map((d) => d.contentType)).toEqual(Array(2).fill('application/vnd.openxmlformats-officedocument.spreadsheetml.sheet'));
    const single = await readBack(delivered[1]!.bytes);
    expect(single.getWorksheet('Cover')!.getCell('A6').value).toBe("LOAN WORKING PAPER \u2014 -Dr Smith");
    expect(single.getWorksheet('Cover')!.headerFooter.oddFooter).toBe('&LLoan working paper&CPage &P of &N&RLoan Book');
    expect(rowsFrom(single.getWorksheet('Loan Register')!, 15, 3).filter((r) => r[0] !== null)).toEqual([['Loan receivable', 'Smith Medical Practice', "-Dr Smith"]]);
  });

  it('an aborted report delivers nothing', async () => {
    const { deliver, delivered } = keepingDelivery();
    const aborted = new AbortController();
    aborted.abort();
    const result = await downloadYearEndLoanPack(packStore(), karoo.id, reportingDate, generatedAt, aborted.signal, deliver);
    expect(result.delivery).toEqual({ kind: 'cancelled' });
    expect(delivered).toEqual([]);
  });
});

