import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { unzipSync } from 'fflate';
import { describe, expect, it } from 'vitest';
import { buildEvidenceWorkbook, estimateHeight, FOOTER, MONEY_FORMAT, PRINTABLE_HEIGHT } from './evidenceWorkbook';
import { MONEY_OUT_OF_RANGE, SIGN_BEFORE_EXPORT, type SampleExportInputs } from './packet';
import { batchListing, exportOf, journalIdListing, line, pairedListing, plainPopulation, settings, success, totalled } from './exportFixtures';

async function bytesOf(inputs: SampleExportInputs): Promise<Uint8Array> {
  const built = await buildEvidenceWorkbook(inputs);
  if (!built.ok) throw new Error(built.message);
  return built.bytes;
}

async function bookOf(inputs: SampleExportInputs): Promise<ExcelJS.Workbook> {
  const book = new ExcelJS.Workbook();
  await book.xlsx.load((await bytesOf(inputs)) as unknown as ArrayBuffer);
  return book;
}

const sheetOf = (book: ExcelJS.Workbook, name: string): ExcelJS.Worksheet => {
  const sheet = book.getWorksheet(name);
  if (!sheet) throw new Error(`no sheet ${name}`);
  return sheet;
};

/** The sheet's rows as the values of their cells, from column A, blanks as null. */
function rowsOf(sheet: ExcelJS.Worksheet): unknown[][] {
  const rows: unknown[][] = [];
  for (let n = 1; n <= sheet.rowCount; n += 1) {
    const row = sheet.getRow(n);
    const values: unknown[] = [];
    for (let c = 1; c <= sheet.columnCount; c += 1) {
      const cell = row.getCell(c);
      values.push(cell.isMerged && cell.master.address !== cell.address ? '~' : (cell.value ?? null));
    }
    while (values.length > 0 && (values[values.length - 1] === null || values[values.length - 1] === '~')) values.pop();
    rows.push(values);
  }
  return rows;
}

/** The first cell of every row: the texts of the notes, headings and label rows. */
const firstCells = (sheet: ExcelJS.Worksheet) => rowsOf(sheet).map((row) => row[0] ?? null);

const mergesOf = (sheet: ExcelJS.Worksheet): string[] => (sheet.model as unknown as { merges: string[] }).merges;

const STYLED = ['Selection memo', 'Completeness', 'Material sample', 'Year-end sample', 'Unusual sample', 'Kept from routine', 'Routine excluded', 'Method'];

/** Three lines in one journal: material by its first line; a zero debit on the second. */
function threeLines(): SampleExportInputs {
  const journals = totalled([
    {
      journalId: 'J7',
      date: '2024-02-14',
      postedOn: null,
      postedBy: 'kim',
      source: 'x',
      description: 'Split accrual',
      lines: [
        line(2_000_000_00, 0, { accountName: 'Bank', description: 'first' }),
        line(0, 1_500_000_00, { accountName: null, accountCode: '2100' }),
        line(0, 500_000_00, { accountName: null, accountCode: null }),
      ],
    },
    { journalId: 'J8', date: '2024-01-31', postedOn: null, postedBy: null, source: 'x', description: 'Wages', lines: [line(0, 0), line(0, 0)] },
  ]);
  return exportOf(success(journals), { clerkCount: null });
}

describe('the evidence workbook', () => {
  it('has eight styled sheets, and ten with version-2 evidence', async () => {
    expect((await bookOf(exportOf(plainPopulation()))).worksheets.map((s) => s.name)).toEqual(STYLED);
    expect((await bookOf(exportOf(journalIdListing()))).worksheets.map((s) => s.name)).toEqual(STYLED);
    expect((await bookOf(exportOf(pairedListing()))).worksheets.map((s) => s.name)).toEqual([...STYLED, 'Source evidence', 'Source postings']);
    const parts = unzipSync(await bytesOf(exportOf(plainPopulation())));
    const core = new TextDecoder().decode(parts['docProps/core.xml']);
    expect(core).toContain('<dc:creator>Ledvik Journal Picker</dc:creator>');
    expect(core).not.toMatch(/dcterms|lastModifiedBy|dc:title/);
  });

  it('a material and year-end journal stands on both sheets and is counted once', async () => {
    const book = await bookOf(exportOf(plainPopulation()));
    const memo = rowsOf(sheetOf(book, 'Selection memo')).map((r) => r.filter((v) => v !== '~'));
    expect(memo.slice(4, 11)).toEqual([
      ['Unique journals selected', 3],
      ['Journals in the report', 4],
      ['Material journals', 1],
      ['Year-end journals', 1],
      ['Unusual journals', 2],
      ['Kept from routine', 0],
      ['Routine journals excluded', 1],
    ]);
    for (const name of ['Material sample', 'Year-end sample']) {
      expect(rowsOf(sheetOf(book, name)).slice(6).map((r) => r[0]), name).toEqual(['101', '101']);
    }
    expect(rowsOf(sheetOf(book, 'Unusual sample'))[6]!.slice(8, 11)).toEqual(['unusual, posted-after-year-end', 'Yes', 'Yes']);
    expect(rowsOf(sheetOf(book, 'Unusual sample'))[8]![8]).toBe('unusual, no date, cannot test cut-off');
  });

  it('the memo adds the four evidence lines for version-1 evidence', async () => {
    const memo = sheetOf(await bookOf(exportOf(journalIdListing())), 'Selection memo');
    const rows = rowsOf(memo).map((row) => row.filter((v) => v !== '~'));
    expect(rows.slice(19, 26)).toEqual([
      ['Source fingerprint', 'ab'.repeat(32)],
      ['Journal grouping', 'journalId'],
      ['Grouping and scope confirmed', 'Explicit Journal ID; posting status is not inferred'],
      ['Source heading row / columns', '2 / 1, 3, 2, 8, 7, 5, 6'],
      ['Source row 2: Posting status is not supplied. The population is the rows in this report; posted status has not been inferred.'],
      ['Journals in the general ledger (clerk)', 5],
      ['This workbook documents how the sample was pulled. It does not reach an audit conclusion, determine sample size, or assert ISA / IRBA compliance.'],
    ]);
    const plain = firstCells(sheetOf(await bookOf(exportOf(plainPopulation())), 'Selection memo'));
    expect(plain).not.toContain('Source fingerprint');
    expect(plain).toContain('Report format read');
  });

  it('an empty bucket keeps its banners, both notes and header, with no filter and the empty note', async () => {
    const sheet = sheetOf(await bookOf(exportOf(plainPopulation())), 'Kept from routine');
    expect(firstCells(sheet)).toEqual([
      'Kept from routine',
      'Acme (Pty) Ltd • Year ended 2024-02-29 • Prepared by AB',
      'Source: March journals.xlsx • Account Transactions (# journal / Total #) • Amounts in ZAR (R)',
      '0 journals • Amounts in ZAR (R). Routine journals the clerk ticked Keep, so they stay in the sample.',
      'Journal totals appear on the first line only. Journal identity and reasons repeat on every detail line so filtered rows remain identifiable.',
      'Journal ID',
      'No journals in this selection bucket.',
    ]);
    expect(sheet.autoFilter).toBeUndefined();
    expect(sheet.views[0]).toMatchObject({ state: 'frozen', xSplit: 1, ySplit: 3, showGridLines: false });
    expect(sheet.pageSetup.printTitlesRow).toBe('1:3');
  });

  it('a three-line journal: totals on its first row only, identity and reasons on all three, zero lines blank', async () => {
    const book = await bookOf(threeLines());
    const sheet = sheetOf(book, 'Material sample');
    expect(rowsOf(sheet).slice(6)).toEqual([
      ['J7', '2024-02-14', 'kim', null, 'Split accrual', 2000000, 2000000, 'Yes', 'material', null, null, 'Bank', 2000000, null, 'first'],
      ['J7', '2024-02-14', 'kim', null, 'Split accrual', null, null, 'Yes', 'material', null, null, '2100', null, 1500000],
      ['J7', '2024-02-14', 'kim', null, 'Split accrual', null, null, 'Yes', 'material', null, null, null, null, 500000],
    ]);
    expect(sheet.autoFilter).toBe('A6:O9');
    expect(sheet.views[0]).toMatchObject({ ySplit: 6 });
    expect(sheet.pageSetup.printTitlesRow).toBe('1:6');
    for (const column of [6, 7, 13, 14]) {
      expect(sheet.getRow(7).getCell(column).numFmt).toBe(MONEY_FORMAT);
      expect(sheet.getRow(7).getCell(column).alignment?.horizontal).toBe('right');
    }
    expect(MONEY_FORMAT).toBe('#,##0.00;(#,##0.00);0.00');
    const excluded = sheetOf(book, 'Routine excluded');
    expect(rowsOf(excluded).slice(3)).toEqual([
      ['1 journal excluded • Amounts in ZAR (R).'],
      ['Journal ID', 'Date', 'Description', 'Debit', 'Credit', 'Keyword hits', 'Kept back into sample?'],
      ['J8', '2024-01-31', 'Wages', 0, 0, 'wages', 'No'],
    ]);
    expect(excluded.getRow(6).getCell(4).numFmt).toBe(MONEY_FORMAT);
  });

  it('a 15-column sheet: title and banners in two merged blocks, A4 landscape two pages wide, the footer, titles and area', async () => {
    const sheet = sheetOf(await bookOf(threeLines()), 'Material sample');
    expect(mergesOf(sheet)).toEqual(expect.arrayContaining(['A1:I1', 'J1:O1', 'A2:I2', 'J2:O2', 'A3:I3', 'J3:O3']));
    expect([sheet.getCell('A1').value, sheet.getCell('J1').value]).toEqual(['Material sample', 'Material sample']);
    expect(sheet.getCell('A1').font).toMatchObject({ name: 'Calibri', bold: true, size: 18, color: { argb: 'FFFFFFFF' } });
    expect(sheet.getCell('A1').fill).toMatchObject({ type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF0F1B2D' } });
    expect(sheet.pageSetup).toMatchObject({
      paperSize: 9,
      orientation: 'landscape',
      fitToPage: true,
      fitToWidth: 2,
      fitToHeight: 0,
      printTitlesColumn: 'A:A',
      printArea: 'A1:O9',
      margins: { left: 0.3, right: 0.3, top: 0.4, bottom: 0.4, header: 0.2, footer: 0.2 },
    });
    expect(sheet.headerFooter.oddFooter).toBe('&LLedvik Journal Picker&C&A&RPage &P of &N');
    expect(FOOTER).toBe(sheet.headerFooter.oddFooter);
    expect(sheet.properties.tabColor).toEqual({ argb: 'FF0C7257' });
    expect(sheet.getRow(1).height).toBe(36);
    const memo = sheetOf(await bookOf(threeLines()), 'Selection memo');
    expect(mergesOf(memo)).toEqual(expect.arrayContaining(['A1:F1', 'A2:F2', 'A5:B5', 'C5:F5']));
    expect(memo.pageSetup).toMatchObject({ fitToWidth: 1, printArea: `A1:F${memo.rowCount}` });
  });

  it('row heights: the estimate, a 200-character note over six columns, the title, the memo tightened', async () => {
    expect([estimateHeight('', 10), estimateHeight('x'.repeat(113), 132), estimateHeight('a\nb\nc', 132), estimateHeight('x'.repeat(9000), 10)]).toEqual([23, 38, 53, 409]);
    const base = exportOf(plainPopulation());
    const note = `Source row 9: ${'n'.repeat(200 - 'Source row 9: '.length)}`;
    expect(note).toHaveLength(200);
    const inputs = { ...base, result: { ...base.result, issues: [{ row: 9, message: note.slice('Source row 9: '.length) }] } };
    const memo = sheetOf(await bookOf(inputs), 'Selection memo');
    const at = firstCells(memo).indexOf(note) + 1;
    expect(memo.getRow(at).height).toBe(38);
    // The title's 36 points and a one-line label's 23 are tightened to 30 and 18.
    expect(memo.getRow(1).height).toBe(30);
    expect(memo.getRow(5).height).toBe(18);
    expect(memo.getRow(4).height).toBe(22);
    let total = 0;
    memo.eachRow({ includeEmpty: true }, (row) => {
      total += row.height ?? 22;
    });
    expect(total).toBeLessThanOrEqual(PRINTABLE_HEIGHT);
    expect(memo.pageSetup.fitToHeight).toBe(1);
  });

  it('a memo too tall for one page is not fitted one page tall', async () => {
    const base = exportOf(plainPopulation());
    const issues = Array.from({ length: 20 }, (_, i) => ({ row: i + 1, message: 'A row was read twice.' }));
    const memo = sheetOf(await bookOf({ ...base, result: { ...base.result, issues } }), 'Selection memo');
    expect(memo.pageSetup.fitToHeight).toBe(0);
  });

  it('without a clerk count, "Count agrees to GL" is missing and the count reads "Not entered"', async () => {
    const without = rowsOf(sheetOf(await bookOf(threeLines()), 'Completeness')).map((r) => r.filter((v) => v !== '~'));
    expect(without.map((r) => r[0])).not.toContain('Count agrees to GL');
    expect(without).toContainEqual(['Clerk GL journal count', 'Not entered']);
    const memo = rowsOf(sheetOf(await bookOf(threeLines()), 'Selection memo')).map((r) => r.filter((v) => v !== '~'));
    expect(memo).toContainEqual(['Journals in the general ledger (clerk)', 'Not entered; compare the count above to the GL']);
    const agreed = rowsOf(sheetOf(await bookOf(exportOf(plainPopulation(), { clerkCount: 4 })), 'Completeness')).map((r) => r.filter((v) => v !== '~'));
    expect(agreed).toContainEqual(['Count agrees to GL', 'Yes']);
    expect(agreed).toContainEqual(['After ID', 'Next ID present', 'Missing numbers']);
    expect(agreed).toContainEqual(['103', '105', 1]);
  });

  it('a batch listing with excluded entries: both source sheets, the excluded lines last', async () => {
    const book = await bookOf(exportOf(batchListing(), { settings: settings({ performanceMaterialityCents: 10 }) }));
    const evidence = sheetOf(book, 'Source evidence');
    const rows = rowsOf(evidence);
    expect(rows[0]).toEqual(['Journal Picker source evidence']);
    expect(rows).toContainEqual(['Excluded entry', 'Batch status', 'Entry status', 'Reason', 'Source posting rows']);
    expect(rows).toContainEqual(['["1","3"]', 'Posted', '(missing)', 'Entry Status is missing.', '18, 19']);
    expect(rows).toContainEqual(['1', '2', 'Open', 'No', '2024-03-02', null, 15, '500', null, '500', '500']);
    expect(evidence.getCell('A1').font).toMatchObject({ bold: true, size: 15, color: { argb: 'FFFFFFFF' } });
    expect(evidence.views[0]).toMatchObject({ state: 'frozen', ySplit: 1 });
    expect(evidence.autoFilter).toBe(`A1:K${rows.length}`);
    expect(evidence.getColumn(1).width).toBe(32); // the longest: "Journal Picker source evidence"
    const postings = rowsOf(sheetOf(book, 'Source postings'));
    expect(postings[0]).toHaveLength(28);
    expect(postings.map((r) => [r[0], r[1], r[2]])).toEqual([
      ['Eligibility', 'Journal key', 'Source row'],
      ['Eligible', '["1","1"]', 8],
      ['Eligible', '["1","1"]', 9],
      ['Eligible', '["1","4"]', 22],
      ['Eligible', '["1","4"]', 23],
      ['Excluded: Entry Status is Open.', '["1","2"]', 13],
      ['Excluded: Entry Status is Open.', '["1","2"]', 14],
      ['Excluded: Entry Status is missing.', '["1","3"]', 18],
      ['Excluded: Entry Status is missing.', '["1","3"]', 19],
    ]);
    expect(postings[1]!.slice(24)).toEqual(['1', '1', '2024-03-01', '2024-03-01']);
    const memo = firstCells(sheetOf(book, 'Selection memo'));
    expect(memo).toContain('Posted journals eligible for sampling');
    const material = rowsOf(sheetOf(book, 'Material sample'));
    expect(material[6]![0]).toBe('Batch 1 · Entry 1');
  });

  it('refuses unsigned exports and money past the exact range', async () => {
    expect(await buildEvidenceWorkbook(exportOf(plainPopulation(), { initials: 'a' }))).toEqual({ ok: false, message: SIGN_BEFORE_EXPORT });
    const inputs = exportOf(plainPopulation());
    const over = { ...inputs, settings: { ...inputs.settings, performanceMaterialityCents: 2 ** 53 } };
    expect(await buildEvidenceWorkbook(over)).toEqual({ ok: false, message: MONEY_OUT_OF_RANGE });
  });

  it('money past fifteen digits of cents is written as grouped text', async () => {
    const big = totalled([
      { journalId: 'B1', date: '2024-01-10', postedOn: null, postedBy: null, source: 'x', description: null, lines: [line(10 ** 15, 0), line(0, 10 ** 15)] },
    ]);
    const sheet = sheetOf(await bookOf(exportOf(success(big), { settings: settings() })), 'Material sample');
    expect(sheet.getRow(7).getCell(6).value).toBe('10,000,000,000,000.00');
  });

  it('LibreOffice opens it and shows every sheet, zero totals as 0.00', async () => {
    const folder = mkdtempSync(join(tmpdir(), 'journal-sample-'));
    try {
      const file = join(folder, 'journal-sample.xlsx');
      writeFileSync(file, await bytesOf(threeLines()));
      execFileSync(
        'soffice',
        [
          `-env:UserInstallation=file://${join(folder, 'profile')}`,
          '--headless',
          '--convert-to',
          'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1',
          '--outdir',
          join(folder, 'out'),
          file,
        ],
        { stdio: 'ignore', timeout: 120_000 },
      );
      expect(readdirSync(join(folder, 'out')).sort()).toEqual(STYLED.map((name) => `journal-sample-${name}.csv`).sort());
      const excluded = readFileSync(join(folder, 'out', 'journal-sample-Routine excluded.csv'), 'utf8').split('\n');
      expect(excluded[5]).toBe('J8,2024-01-31,Wages,0.00,0.00,wages,No');
      const material = readFileSync(join(folder, 'out', 'journal-sample-Material sample.csv'), 'utf8').split('\n');
      expect(material[6]).toBe('J7,2024-02-14,kim,,Split accrual,"2,000,000.00","2,000,000.00",Yes,material,,,Bank,"2,000,000.00",,first');
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  }, 180_000);
});
