import { describe, expect, it } from 'vitest';
import ExcelJS from 'exceljs';
import { zip } from '@ledvik/ui-shared/zip/fixture';
import { read_journal_report } from './readReport';
import {
  CLEANED_LEDGER_LINE,
  EXPORT_A_JOURNAL_LINE,
  LEDGER_DETAIL_LINE,
  NOT_A_LISTING,
  source_fingerprint,
  type JournalReportResult,
  type ReportConfirmation,
} from './recognition';
import { TOO_LARGE, type LegacyReader } from './reportGrid';
import { csvOf } from './testGrid';

const utf8 = (text: string) => new TextEncoder().encode(text);
const DAMAGED =
  'The file is damaged, password protected, or not an Excel workbook. Open it in Excel and save it again as .xlsx, or export the report as CSV.';
const NOT_A_LISTING_DETAIL = [
  'It did not match Account Transactions (#19609 / Total #19609), the two-row Batch ID layout, or a Journal Report of ID blocks that net to zero.',
];

const listingRows = [
  ['Date', 'Source', 'Description', 'Debit', 'Credit', 'Account'],
  ['#1'],
  ['15/03/2024', 'MJ', 'Accrual', '"1,000.00"', '', 'Bank (1000)'],
  ['15/03/2024', 'MJ', 'Accrual', '', '"1,000.00"', 'Sales (4000)'],
  ['Total #1'],
];
const listing = utf8(`${csvOf(listingRows)}\n`);

async function workbookBytes(sheets: Record<string, unknown[][]>): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook();
  for (const [name, rows] of Object.entries(sheets)) book.addWorksheet(name).addRows(rows);
  return new Uint8Array(await book.xlsx.writeBuffer());
}

const failed = (result: JournalReportResult) => {
  if (result.ok) throw new Error('expected a failure');
  return result;
};

describe('read_journal_report', () => {
  it('reads a CSV listing as the sheet "CSV" with its journals', async () => {
    const result = await read_journal_report(listing, 'gl.csv');
    expect(result).toMatchObject({ ok: true, format: 'format1', sheetName: 'CSV', completeness: { journalCount: 1 } });
    if (!result.ok) return;
    expect(result.journals[0]).toMatchObject({ journalId: '1', debitTotalCents: 100000, creditTotalCents: 100000, balances: true });
    expect(result).not.toHaveProperty('workbookSheets');
  });

  it('puts the file line ahead of a recognition failure', async () => {
    expect(await read_journal_report(utf8('Trial balance, March\n'), 'tb.csv')).toEqual({
      ok: false,
      reason: NOT_A_LISTING,
      detail: ['File: tb.csv', ...NOT_A_LISTING_DETAIL, 'The sheet begins: Trial balance | March', EXPORT_A_JOURNAL_LINE],
    });
  });

  it("names the suite's cleaned ledger and a G/L detail listing as no journal listing, and says what to export", async () => {
    const tidyHeadings = ['Date', 'Account code', 'Account name', 'Description', 'Reference', 'Debit', 'Credit'];
    const posting = ['2025-03-03', '4000', 'Sales', 'Invoice 1', 'INV1', '', '1234.50'];
    const cases: [string, () => Promise<Uint8Array>, string, string[]][] = [
      [
        "the ledger tidy's cleaned-gl.xlsx",
        () => workbookBytes({ Cover: [['Cleaned general ledger'], [], ['This sheet does not change the postings.']], GL: [tidyHeadings, posting] }),
        'cleaned-gl.xlsx',
        [CLEANED_LEDGER_LINE],
      ],
      ['its GL sheet saved on its own', () => workbookBytes({ GL: [tidyHeadings, posting] }), 'gl.xlsx', [CLEANED_LEDGER_LINE]],
      [
        'a G/L export: one posting a row under date, account and amounts',
        async () => utf8('Date,Account,Account name,Description,Debit,Credit\n03/07/2025,4000,Sales,Invoice 1,,1234.50\n03/07/2025,1200,Bank,Invoice 1,1234.50,\n'),
        'general-ledger.csv',
        [LEDGER_DETAIL_LINE],
      ],
      [
        'a detailed general ledger report by account',
        async () => utf8('Acme (Pty) Ltd\nDetailed General Ledger for the year ended 28/02/2025\nAccount 1200 Bank\n,Opening balance,,5000.00\n'),
        'ledger.csv',
        [LEDGER_DETAIL_LINE],
      ],
      ['a trial balance', async () => utf8('Trial balance, March\n'), 'tb.csv', []],
    ];
    for (const [name, bytes, fileName, what] of cases) {
      const result = failed(await read_journal_report(await bytes(), fileName));
      expect(result.reason, name).toBe(NOT_A_LISTING);
      expect(result.detail.slice(-1 - what.length), name).toEqual([...what, EXPORT_A_JOURNAL_LINE]);
      expect(result.detail.filter((line) => line === CLEANED_LEDGER_LINE || line === LEDGER_DETAIL_LINE), name).toEqual(what);
    }
  });

  it('refuses a CSV that is not UTF-8 past the bytes that told it was text', async () => {
    const bytes = new Uint8Array([...utf8(`Date,Amount\n${'01/03/2024,1.00\n'.repeat(300)}`), 0xff, 0x0a]);
    expect(await read_journal_report(bytes, 'latin.csv')).toEqual({
      ok: false,
      reason: 'This CSV file could not be read.',
      detail: ['File: latin.csv', 'Save it as UTF-8 text with comma or semicolon separators, or as an Excel .xlsx workbook.'],
    });
  });

  it('ends a CSV of 250,001 records as too large', async () => {
    const bytes = utf8('a,b\n'.repeat(250_001));
    expect(await read_journal_report(bytes, 'big.csv')).toEqual({
      ok: false,
      reason: 'The file could not be opened as an Excel workbook or CSV file.',
      detail: ['File: big.csv', TOO_LARGE],
    });
  });

  it('refuses a raw legacy workbook stream with its one line', async () => {
    expect(await read_journal_report(new Uint8Array([0x09, 0x04, 6, 0, 0, 6, 0x10, 0]), 'raw.xls')).toEqual({
      ok: false,
      reason: 'This older .xls uses a raw legacy workbook stream.',
      detail: ['Re-export it as .xlsx or an OLE .xls with all rows intact; wrapped source rows cannot be verified.'],
    });
  });

  describe('a legacy .xls', () => {
    const ole = new Uint8Array([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1, 0]);

    it('needs the desktop window', async () => {
      expect(failed(await read_journal_report(ole, 'old.xls')).reason).toBe('This is an older Excel .xls file.');
    });

    it('reads the grid the native command gives', async () => {
      const rows = listingRows.map((row) => [...row.map((t) => t.replace(/"/g, '')), '', '', ''].slice(0, 6));
      const reader: LegacyReader = async () => ({ name: 'Journals', rows });
      expect(await read_journal_report(ole, 'old.xls', reader)).toMatchObject({ ok: true, sheetName: 'Journals', format: 'format1' });
    });

    it('passes on the native refusal, and reports an empty first sheet as empty', async () => {
      const refusing: LegacyReader = () => Promise.reject({ code: 'WORKBOOK_ENCRYPTED', message: 'This workbook is encrypted.' });
      expect(await read_journal_report(ole, 'old.xls', refusing)).toEqual({
        ok: false,
        reason: 'This workbook is encrypted.',
        detail: ['File: old.xls'],
      });
      const empty: LegacyReader = async () => ({ name: 'Sheet1', rows: [['']] });
      expect(await read_journal_report(ole, 'old.xls', empty)).toEqual({
        ok: false,
        reason: 'The sheet is empty.',
        detail: ['File: old.xls', 'There were no cells with text to read.'],
      });
    });

    it('ends the read when the command fails without a message', async () => {
      const broken: LegacyReader = () => Promise.reject(new Error(''));
      expect(failed(await read_journal_report(ole, 'old.xls', broken)).reason).toBe('The file could not be opened as an Excel workbook or CSV file.');
    });
  });

  describe('an xlsx workbook', () => {
    const report = listingRows.map((row) => row.map((t) => t.replace(/"/g, '')));

    it('reads the report sheet after a cover sheet and lists both', async () => {
      const bytes = await workbookBytes({ Cover: [['Acme (Pty) Ltd journals']], Data: report });
      expect(await read_journal_report(bytes, 'gl.xlsx')).toMatchObject({ ok: true, sheetName: 'Data', workbookSheets: ['Cover', 'Data'] });
    });

    it('shows the first sheet failure after the file and the sheets checked when no sheet reads', async () => {
      const bytes = await workbookBytes({ Cover: [['Acme (Pty) Ltd journals']], Data: [['Notes']] });
      expect(await read_journal_report(bytes, 'gl.xlsx')).toEqual({
        ok: false,
        reason: NOT_A_LISTING,
        detail: [
          'File: gl.xlsx',
          'No sheet reads as a journal report. Sheets checked: Cover, Data.',
          ...NOT_A_LISTING_DETAIL,
          'The sheet begins: Acme (Pty) Ltd journals',
          EXPORT_A_JOURNAL_LINE,
        ],
      });
    });

    it('does not list a single sheet', async () => {
      const result = await read_journal_report(await workbookBytes({ Only: [['Notes']] }), 'gl.xlsx');
      expect(failed(result).detail.slice(0, 2)).toEqual(['File: gl.xlsx', NOT_A_LISTING_DETAIL[0]]);
    });

    it.each<[string, () => Uint8Array]>([
      [
        'a macro project',
        () =>
          zip([
            { name: 'xl/workbook.xml', data: utf8('<workbook/>') },
            { name: 'xl/worksheets/sheet1.xml', data: utf8('<worksheet/>') },
            { name: 'xl/vbaProject.bin', data: utf8('x') },
          ]),
      ],
      ['a binary file with a zero byte', () => new Uint8Array([1, 2, 0, 44, 59])],
    ])('shows the damaged-file sentence for %s', async (_name, build) => {
      expect(await read_journal_report(build(), 'odd.xlsx')).toEqual({
        ok: false,
        reason: 'The file could not be opened as an Excel workbook or CSV file.',
        detail: ['File: odd.xlsx', DAMAGED],
      });
    });
  });

  describe('with a confirmation', () => {
    const confirmation = (sourceFingerprint: string, scopeConfirmed = true): ReportConfirmation => ({
      grouping: 'reference',
      sourceFingerprint,
      scopeConfirmed,
    });
    const MISMATCH = {
      ok: false,
      reason: 'The journal confirmation does not match this source.',
      detail: ['Reopen the file and confirm its grouping and scope again.'],
    };

    it("refuses another file's confirmation before looking at the file, with no file line", async () => {
      const other = await source_fingerprint(utf8('another file'));
      expect(await read_journal_report(listing, 'gl.csv', undefined, confirmation(other))).toEqual(MISMATCH);
      // Even a file that would fail to read fails on the confirmation first.
      expect(await read_journal_report(new Uint8Array([0x09, 0x04, 0, 0, 0, 0, 0, 0]), 'raw.xls', undefined, confirmation(other))).toEqual(MISMATCH);
    });

    it('refuses a scope not yet confirmed and reads the file under a confirmation of its own bytes', async () => {
      const own = await source_fingerprint(listing);
      expect(await read_journal_report(listing, 'gl.csv', undefined, confirmation(own, false))).toEqual(MISMATCH);
      expect((await read_journal_report(listing, 'gl.csv', undefined, confirmation(own))).ok).toBe(true);
    });
  });
});
