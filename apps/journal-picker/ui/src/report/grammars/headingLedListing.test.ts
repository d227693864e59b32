import { describe, expect, it } from 'vitest';
import { gridOf } from '../testGrid';
import { BOOK_PAIRED_LISTING, JOURNAL_ID_LISTING, PAIRED_LISTING } from './fixtures';
import { recognise_journal_report, type JournalReportFailure, type JournalReportSuccess, type ReportConfirmation } from '../recognition';
import type { ReceiptV1, ReceiptV2 } from '../evidence/receipt';
import { parse_heading_led_listing } from './headingLedListing';

const read = (rows: string[][], confirmation: ReportConfirmation | null = null) => parse_heading_led_listing(gridOf(rows), 'Sheet1', confirmation);
const success = (rows: string[][], confirmation: ReportConfirmation | null = null) => {
  const result = read(rows, confirmation);
  if (!result?.ok) throw new Error(`expected a population: ${JSON.stringify(result)}`);
  return result as JournalReportSuccess;
};
const PAIRED: ReportConfirmation = { grouping: 'reference', sourceFingerprint: '', scopeConfirmed: true };
const BY_TRANSACTION: ReportConfirmation = { grouping: 'transactionNumber', sourceFingerprint: '', scopeConfirmed: true };



describe('heading-led listing by Journal ID', () => {
  it('reads without confirmation, passes a Total row over and says that the posting status is not supplied', () => {
    const result = success(JOURNAL_ID_LISTING);
    expect(result.format).toBe('format4');
    expect(result.formatLabel).toBe('Heading-led journal listing (journalId)');
    expect(result.issues).toEqual([{ row: 2, message: 'Posting status is not supplied. The population is the rows in this report; posted status has not been inferred.' }]);
    expect(result.journals.map((j) => [j.journalId, j.source, j.postedBy, j.lines.length])).toEqual([
      ['J1', 'Journal listing — journalId; status not supplied', 'kim', 2],
      ['J2', 'Journal listing — journalId; status not supplied', null, 1],
    ]);
    // "Account Name" is not the account-name heading.
    expect(result.journals[0].lines[0]).toMatchObject({ accountCode: '1000', accountName: null, description: 'Rent', debitCents: 10000, creditCents: 0, sourceRow: 3 });
    expect(result.importEvidence).toEqual<ReceiptV1>({ version: 1, sourceFingerprint: '', grouping: 'journalId', headerRow: 2, selectedColumns: [1, 3, 2, 8, 7, 5, 6], scopeConfirmed: false });
  });

  it('takes the account name from "Name", or from "Account" beside an "Account Code"', () => {
    const rows = (headings: string[]) => [headings, ['J1', '2024-03-01', '1000', 'Bank', '1.00', ''], ['J1', '2024-03-01', '2000', 'Loan', '', '1.00']];
    expect(success(rows(['Journal ID', 'Date', 'Account Code', 'Account', 'Debit', 'Credit'])).journals[0].lines[0].accountName).toBe('Bank');
    expect(success(rows(['Journal ID', 'Date', 'Account', 'Name', 'Debit', 'Credit'])).journals[0].lines[0]).toMatchObject({ accountCode: '1000', accountName: 'Bank' });
  });

  it.each([
    ['two Debit headings', ['Journal ID', 'Date', 'Account', 'Debit', 'Debit', 'Credit'], 'The report has duplicate or conflicting debit headings.'],
    ['two Journal ID headings', ['Journal ID', 'Transaction No', 'Date', 'Account', 'Journal ID', 'Credit'], 'The report has duplicate or conflicting journal ID headings.'],
    ['no account heading', ['Journal ID', 'Date', 'Debit', 'Credit'], 'The report needs explicit account and supported amount headings.'],
    ['no date heading', ['Journal ID', 'Account', 'Debit', 'Credit'], 'The report has no supported transaction or posting date heading.'],
  ])('refuses %s', (_name, headings, message) => {
    expect(() => read([headings, ['J1', '2024-03-01', '1000', '1.00', '', '']])).toThrow(message);
  });

  it.each([
    ['a status other than posted', ['J1', '2024-03-01', '1000', '1.00', '', 'Draft'], 'Row 3: status is draft. Export a confirmed posted population; unposted, void and failed rows are not silently treated as posted.'],
    ['an empty status', ['J1', '2024-03-01', '1000', '1.00', '', ''], 'Row 3: status is unknown.'],
    ['an error in a selected cell', ['J1', '#REF!', '1000', '1.00', '', 'Posted'], 'Row 3: selected transaction date is an Excel error or has no cached formula value.'],
    ['an unreadable date', ['J1', 'soon', '1000', '1.00', '', 'Posted'], 'Row 3: a selected date is missing or unreadable.'],
    ['an empty account', ['J1', '2024-03-01', '', '1.00', '', 'Posted'], 'Row 3: selected account is missing; a populated row cannot be silently omitted.'],
    ['both amounts absent', ['J1', '2024-03-01', '1000', '', '', 'Posted'], 'Row 3: both selected amounts are absent.'],
    ['an amount of a tenth of a cent', ['J1', '2024-03-01', '1000', '1.001', '', 'Posted'], 'Row 3: a selected amount is unreadable'],
    ['a journal repeated with another date', ['J0', '2024-03-05', '2000', '', '1.00', 'Posted'], 'Row 3: journal J0 repeats with different dates.'],
  ])('refuses %s', (_name, row, message) => {
    const rows = [['Journal ID', 'Date', 'Account', 'Debit', 'Credit', 'Status'], ['J0', '2024-03-01', '1000', '1.00', '', 'Posted'], row];
    expect(() => read(rows)).toThrow(message);
  });

  it('refuses a listing of one-line journals only', () => {
    const rows = [['Journal ID', 'Date', 'Account', 'Debit', 'Credit'], ['J1', '2024-03-01', '1000', '1.00', ''], ['J2', '2024-03-01', '2000', '', '1.00']];
    expect(() => read(rows)).toThrow('No complete multi-line journal was found; a line ID cannot stand in for a journal ID.');
  });

  it('lists 40 rows with helper errors, then one summary naming all 41', () => {
    const rows = [['Journal ID', 'Date', 'Account', 'Debit', 'Credit', 'Status', 'Memo']];
    for (let i = 0; i < 41; i += 1) rows.push(['J1', '2024-03-01', '1000', i % 2 === 0 ? '1.00' : '', i % 2 === 0 ? '' : '1.00', 'Posted', '#N/A']);
    const issues = success(rows).issues;
    expect(issues.filter((i) => i.message === 'An unselected optional helper contains an Excel error; selected posting amounts remain readable.')).toHaveLength(40);
    expect(issues.at(-1)).toEqual({ row: 1, message: '41 rows contain unselected helper errors; only the first 40 are listed. No selected amount errors were ignored.' });
  });

  it('declines sheets of the positional layouts and sheets without its headings', () => {
    expect(read([['ID 12 Journal'], ['Journal ID', 'Date', 'Account', 'Debit', 'Credit']])).toBeNull();
    expect(read([['#19609'], ['Journal ID', 'Date', 'Account', 'Debit', 'Credit']])).toBeNull();
    expect(read([['Date', 'Account', 'Debit', 'Credit']])).toBeNull();
  });
});

describe('heading-led listing by Transaction No', () => {
  const rows = [
    ['Transaction No.', 'Entry No.', 'Date', 'Account', 'Debit', 'Credit', 'Document No'],
    ['T1', '1', '2024-03-01', '1000', '10.00', '', 'D1'],
    ['T1', '2', '2024-03-01', '2000', '', '10.00', 'D1'],
    ['Total', '', '', '', '10.00', '10.00'],
  ];

  it('first asks what identifies one journal, then reads with the scope confirmed', () => {
    const asked = read(rows) as JournalReportFailure;
    expect(asked).toEqual({
      ok: false,
      reason: 'Confirm what identifies one journal in this report.',
      detail: [
        'Transaction No. is a candidate journal key. Entry No. identifies a line; repeated Document No. does not establish a journal.',
        'Confirm this grouping from the source report definition, and confirm one entity, book, currency, units, reporting period and posted population before continuing.',
      ],
      confirmation: { grouping: 'transactionNumber', sourceFingerprint: '' },
    });
    const result = success(rows, BY_TRANSACTION);
    expect(result.issues).toEqual([]);
    expect(result.journals.map((j) => [j.journalId, j.source])).toEqual([['T1', 'Journal listing — transactionNumber; scope confirmed']]);
    expect(result.journals[0].lines[0].reference).toBe('D1');
    expect(result.importEvidence).toMatchObject({ version: 1, grouping: 'transactionNumber', scopeConfirmed: true, headerRow: 1 });
  });

  it('asks again when the confirmation names another grouping', () => {
    expect(read(rows, PAIRED)).toMatchObject({ ok: false, reason: 'Confirm what identifies one journal in this report.' });
  });
});

describe('paired reference listing', () => {
  it('asks for confirmation, then reads each posting row with its companion row into the receipt', () => {
    expect(read(PAIRED_LISTING)).toMatchObject({ ok: false, confirmation: { grouping: 'reference' } });
    const result = success(PAIRED_LISTING, PAIRED);
    expect(result.format).toBe('format2');
    expect(result.journals.map((j) => [j.journalId, j.postedBy, j.source, j.debitTotalCents, j.creditTotalCents])).toEqual([
      ['R1', 'kim', 'Journal listing — reference; scope confirmed', 10000, 10000],
      ['R2', null, 'Journal listing — reference; scope confirmed', 500, 0],
    ]);
    expect(result.journals[0].lines[1]).toMatchObject({
      debitCents: 0,
      creditCents: 10000,
      sourceRow: 8,
      continuationRows: [9],
      companionEvidence: { sourceRow: 9, batchId: 'B1', contraAccount: '1000', userId: 'kim', postingUserId: 'kim' },
    });
    const receipt = result.importEvidence as ReceiptV2;
    expect(receipt).toMatchObject({ version: 2, grammar: 'pairedReferenceListing', grouping: 'reference', headerRow: 2, headerRows: [2, 3, 4], scopeConfirmed: true });
    expect(receipt.selectedColumns).toEqual([1, 3, 2, 6, 4, 5]);
    expect(receipt.selectedColumnRoles).toEqual([
      { role: 'reference', column: 1 },
      { role: 'account', column: 3 },
      { role: 'transactionDate', column: 2 },
      { role: 'posted by', column: 6 },
      { role: 'exclusive', column: 4 },
      { role: 'tax', column: 5 },
      { role: 'batchId', column: 2 },
      { role: 'contraAccount', column: 1 },
      { role: 'companionUser', column: 3 },
    ]);
    expect(receipt.rowDispositions.map((d) => d.disposition)).toEqual([
      'preamble', 'heading', 'heading', 'heading', 'structuralSeparator', 'posting', 'continuationMetadata', 'posting', 'continuationMetadata', 'structuralSeparator', 'posting', 'continuationMetadata',
    ]);
    expect(receipt.rowDispositions[0]).toEqual({ row: 1, disposition: 'preamble', description: 'Paired journal report' });
    expect(receipt.rowDispositions[5]).toEqual({ row: 6, disposition: 'posting', relatedRow: 7, journalId: 'R1' });
  });

  const withRow = (posting: string[], companion: string[] = ['6100', 'B9', 'kim']) => [...PAIRED_LISTING, posting, companion];

  it.each([
    ['Tax of 15.00', ['R3', '2024-03-03', '1000', '100.00', '15.00', 'kim'], 'Row 13: this paired route requires an explicit signed amount and zero Tax. Re-export the actual posting amount when tax is present.'],
    ['a blank Tax', ['R3', '2024-03-03', '1000', '100.00', '', 'kim'], 'Row 13: Tax is blank. This paired route requires explicit zero Tax in the source report; re-export with that evidence.'],
    ['a missing Exclusive', ['R3', '2024-03-03', '1000', '', '0.00', 'kim'], 'Row 13: the signed Exclusive amount is missing; re-export the actual posting amount.'],
    ['a Total row', ['Total', '', '', '100.00', '0.00'], 'Row 13: selected account is missing; a populated row cannot be silently omitted.'],
  ])('refuses %s', (_name, row, message) => {
    expect(() => read(withRow(row), PAIRED)).toThrow(message);
  });

  it.each([
    ['no companion row', [...PAIRED_LISTING, ['R3', '2024-03-03', '1000', '1.00', '0.00', 'kim']], 'Row 13: the adjacent Contra Acc / Batch ID row is missing.'],
    ['an empty Batch ID', withRow(['R3', '2024-03-03', '1000', '1.00', '0.00'], ['6100', '', '']), 'Row 13: the adjacent Contra Acc / Batch ID row has missing or unreadable selected metadata.'],
    ['a companion amount', withRow(['R3', '2024-03-03', '1000', '1.00', '0.00'], ['6100', 'B3', '', '1.00']), 'Row 13: the adjacent metadata row contains conflicting posting identity, date, status or amount evidence.'],
    ['an unknown companion field', withRow(['R3', '2024-03-03', '1000', '1.00', '0.00'], ['6100', 'B3', '', '', '', '', 'x']), 'Row 13: the adjacent metadata row contains an unrecognized populated field at column 7.'],
    ['a reference in another Batch ID', withRow(['R1', '2024-03-01', '1000', '1.00', '0.00'], ['6100', 'B7', '']), 'Row 13: reference R1 repeats in a different Batch ID.'],
  ])('refuses %s', (_name, rows, message) => {
    expect(() => read(rows, PAIRED)).toThrow(message);
  });

  it('reads an Excel error in an unselected companion cell as its observation and one warning', () => {
    const result = success(withRow(['R3', '2024-03-03', '1000', '1.00', '0.00', 'kim'], ['6100', 'B3', 'kim', '', '', '', '#N/A']), PAIRED);
    const receipt = result.importEvidence as ReceiptV2;
    expect(receipt.rowDispositions[13]).toEqual({
      row: 14,
      disposition: 'continuationMetadata',
      relatedRow: 13,
      journalId: 'R3',
      observations: ['Optional unselected companion helper at column 7 contains #N/A.'],
    });
    expect(result.issues).toEqual([{ row: 14, message: 'An unselected optional companion helper contains an Excel error; selected companion evidence remains readable.' }]);
  });

  it('keys a journal by its book, series and reference while the messages name the reference', () => {
    const rows = BOOK_PAIRED_LISTING;
    const result = success(rows, PAIRED);
    expect(result.journals.map((j) => j.journalId)).toEqual(['["B","S","R1"]']);
    expect((result.importEvidence as ReceiptV2).headerRows).toEqual([1, 2]);
    expect(() => read([...rows, ['B', 'S', 'R1', '2024-03-01', '2000', '1.00', '0.00'], ['', '', '1000', 'B2']], PAIRED)).toThrow(
      'Row 7: reference R1 repeats in a different Batch ID.',
    );
  });

  it.each([
    ['an unknown companion heading', [['Reference', 'Date', 'Account', 'Exclusive', 'Tax'], ['Contra Acc', 'Batch ID', 'Memo']], 'The paired metadata heading contains an unrecognized or conflicting field.'],
    ['no Batch ID heading', [['Reference', 'Date', 'Account', 'Exclusive', 'Tax'], ['Contra Acc', 'User']], 'The paired report needs its Contra Acc / Contra Account and Batch ID metadata headings.'],
    ['two Batch ID headings', [['Reference', 'Date', 'Account', 'Exclusive', 'Tax'], ['Contra Acc', 'Batch ID'], ['', '', 'Batch ID']], 'The report has duplicate or conflicting batch ID headings.'],
  ])('refuses %s', (_name, rows, message) => {
    expect(() => read(rows, PAIRED)).toThrow(message);
  });
});

describe('recognition offers the sheet to the heading-led listing', () => {
  it('shows a refusal under the needs-correction reason', () => {
    const rows = [['Journal ID', 'Date', 'Account', 'Debit', 'Debit', 'Credit']];
    expect(recognise_journal_report(gridOf(rows), 'Sheet1', null)).toEqual({
      ok: false,
      reason: 'The journal source needs correction before import.',
      detail: ['The report has duplicate or conflicting debit headings.'],
    });
  });
});
