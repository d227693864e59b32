import { describe, expect, it } from 'vitest';
import { csvOf, gridOf } from '../testGrid';
import { read_journal_report } from '../readReport';
import { DENSE_LISTING, SPARSE_LISTING, HEADING } from './fixtures';
import type { JournalReportFailure, JournalReportSuccess } from '../recognition';
import type { ReceiptV2 } from '../evidence/receipt';
import { parse_batch_listing } from './batchListing';

const read = (rows: string[][]) => parse_batch_listing(gridOf(rows), 'Sheet1');
const success = (rows: string[][]) => {
  const result = read(rows);
  if (!result?.ok) throw new Error(`expected a population: ${JSON.stringify(result)}`);
  return result as JournalReportSuccess;
};




describe('G/L batch listing, dense layout', () => {
  it('samples the Posted entries and keeps the others as excluded evidence with their reasons', () => {
    const result = success(DENSE_LISTING);
    expect(result.format).toBe('format6');
    expect(result.formatLabel).toBe('G/L Batch Listing (Batch Number + Entry Number)');
    // No Entry Status label at all is eligible; an empty value is not.
    expect(result.journals.map((j) => [j.journalId, j.date, j.postedOn, j.source, j.debitTotalCents])).toEqual([
      ['["1","1"]', '2024-03-01', '2024-03-01', 'G/L Batch Listing', 10000],
      ['["1","4"]', '2024-03-04', '2024-03-04', 'G/L Batch Listing', 100],
    ]);
    expect(result.journals[0].lines[0]).toMatchObject({
      accountCode: '1000',
      accountName: 'Bank',
      reference: '1',
      description: null,
      sourceRow: 8,
      hierarchicalEvidence: { batchNumber: '1', entryNumber: '1', postingDate: '2024-03-01', documentDate: '2024-03-01' },
    });
    const receipt = result.importEvidence as ReceiptV2;
    expect(receipt.excludedSourceJournals!.map((x) => [x.journalId, x.exclusionReason, x.lines.length])).toEqual([
      ['["1","2"]', 'Entry Status is Open.', 2],
      ['["1","3"]', 'Entry Status is missing.', 2],
    ]);
    expect(receipt.entries![1]).toEqual({
      journalId: '["1","2"]',
      batchNumber: '1',
      entryNumber: '2',
      postingDate: '2024-03-02',
      documentDate: null,
      status: 'Open',
      eligible: false,
      postingDebitTotalCents: 500,
      postingCreditTotalCents: 500,
      entryTotal: { sourceRow: 15, debitCents: 500, creditCents: null },
    });
    expect(receipt.batches).toEqual([{ batchNumber: '1', creationDate: '2024-03-01', status: 'Posted', batchTotal: { sourceRow: 24, debitCents: 11300, creditCents: 11300 } }]);
    expect(receipt).toMatchObject({ grammar: 'hierarchicalBatchListing', grouping: 'batchEntry', headerRow: 7, headerRows: [7, 12, 17, 21], selectedColumns: [1, 2, 3, 4, 5] });
    expect(receipt.rowDispositions.slice(0, 10).map((d) => d.disposition)).toEqual([
      'preamble', 'title', 'preamble', 'preamble', 'metadata', 'metadata', 'postingHeader', 'posting', 'posting', 'entryTotal',
    ]);
    expect(receipt.rowDispositions[7]).toEqual({ row: 8, disposition: 'posting', batchNumber: '1', journalId: '["1","1"]', description: 'Srce.: GL' });
    expect(receipt.rowDispositions[21].observations).toEqual(['Optional unselected helper at column 6 contains #N/A.']);
    expect(result.issues).toEqual([{ row: 22, message: 'An unselected optional helper contains an Excel error; selected evidence remains readable.' }]);
  });

  it('returns the all-ineligible failure with its receipt when no batch is Posted', () => {
    const rows = DENSE_LISTING.map((row) => (row[0] === 'Batch Number' ? ['Batch Number', '1', 'Status', 'Open'] : row));
    const result = read(rows) as JournalReportFailure;
    expect(result.ok).toBe(false);
    expect(result.reason).toBe('No Posted journal entries are eligible for sampling.');
    expect(result.detail).toEqual([
      'Excluded 4 entries by batch or entry status:',
      '["1","1"]: Batch Status is Open.',
      '["1","2"]: Batch Status is Open.',
      '["1","3"]: Batch Status is Open.',
      '["1","4"]: Batch Status is Open.',
    ]);
    expect((result.importEvidence as ReceiptV2).excludedSourceJournals).toHaveLength(4);
  });

  const replace = (at: number, ...rows: string[][]) => [...DENSE_LISTING.slice(0, at - 1), ...rows, ...DENSE_LISTING.slice(at)];
  it.each([
    ['an Entry Total against its postings', replace(10, ['Entry Total', '', '100.00', '99.00']), 'Row 10: Entry Total control does not agree with posting amounts.'],
    ['a Batch Total against its postings', replace(24, ['Batch Total', '', '113.00', '112.00']), 'Row 24: Batch Total control does not agree with posting amounts.'],
    ['a total label in the Debit column', replace(10, ['', '', 'Entry Total', '100.00']), 'Row 10: control total has no unambiguous selected amount columns.'],
    ['a total without amounts', replace(10, ['Entry Total', '', '', '']), 'Row 10: control total has no debit or credit amount.'],
    ['other data on a total row', replace(10, ['Entry Total', 'x', '100.00', '100.00']), 'Row 10: unrecognized data on a control total row.'],
    ['an entry followed directly by the next', replace(7, ['Entry Number', '9', 'Posting Date', '2024-03-01']), 'Row 7: entry 1 has no complete posting evidence and Posting Date.'],
    ['a second Batch Number used before', [...DENSE_LISTING, ['Batch Number', '1', 'Status', 'Posted']], 'Row 25: duplicate Batch Number 1.'],
    ['a dense label followed by another label', replace(6, ['Entry Number', 'Posting Date', '2024-03-01']), 'Row 6: missing adjacent value for entryNumber.'],
    ['an unknown dense token', replace(6, ['Entry Number', '1', 'Posting Date', '2024-03-01', 'Memo']), 'Row 6: unrecognized metadata token "Memo".'],
    ['a dense label twice', replace(6, ['Entry Number', '1', 'Entry Number', '2']), 'Row 6: duplicate metadata for entryNumber.'],
    ['an error as metadata value', replace(6, ['Entry Number', '1', 'Posting Date', '#REF!']), 'Row 6: selected metadata is an Excel error or has no cached formula value.'],
    ['batch metadata after postings', replace(10, ['Status', 'Posted']), 'Row 10: batch metadata cannot be orphaned or changed after postings.'],
    ['a posting error cell', replace(8, ['1000', 'Bank', '#VALUE!', '']), 'Row 8: selected posting data contains an Excel error or uncached formula.'],
    ['a posting without account', replace(8, ['', 'Bank', '100.00', '']), 'Row 8: posting needs an account and a debit or credit amount.'],
    ['a posting heading after a dense batch closed', [...DENSE_LISTING, HEADING], 'Row 25: posting header has no open entry.'],
    ['a heading missing a required role', replace(7, ['Account Number', 'Debit', 'Credit']), 'Row 7: posting headings require Account Number, Account Description, Debit(s), and Credit(s).'],
    ['a heading that moves a column', replace(12, ['Account Number', 'Account Description', 'Credit', 'Debit', 'Srce.']), 'Row 12: repeated posting headings change the selected column mapping.'],
    ['an entry without Posting Date', replace(6, ['Entry Number', '1']), 'Row 8: Entry Posting Date is required before postings.'],
    ['an Entry Total outside an entry', [...DENSE_LISTING.slice(0, 4), ['Entry Total', '', '1.00', '']], 'Row 5: Entry Total has no open entry.'],
    ['an orphaned Entry Number', [...DENSE_LISTING.slice(0, 2), ['Entry Number', '1']], 'Row 3: Entry Number is orphaned.'],
    ['a listing without batches', DENSE_LISTING.slice(0, 4), 'The G/L Batch Listing contains no complete batch and entry hierarchy.'],
  ] as Array<[string, string[][], string]>)('refuses %s', (_name, rows, message) => {
    expect(() => read(rows)).toThrow(message);
  });

  it('refuses a posting row of a new batch before its own posting heading', () => {
    const rows = [...DENSE_LISTING, ['Batch Number', '2', 'Status', 'Posted'], ['Entry Number', '1', 'Posting Date', '2024-03-05'], ['1000', 'Bank', '1.00', '']];
    expect(() => read(rows)).toThrow('Row 27: unrecognized or orphaned structural row.');
  });

  it('refuses line dates that differ from the entry', () => {
    const rows = [
      ['G/L Batch Listing'],
      ['Batch Number', '1', 'Status', 'Posted'],
      ['Entry Number', '1', 'Posting Date', '2024-03-01'],
      ['Account Number', 'Account Description', 'Debit', 'Credit', 'Posting Date'],
      ['1000', 'Bank', '1.00', '', '2024-03-02'],
    ];
    expect(() => read(rows)).toThrow('Row 5: posting date conflicts with entry metadata.');
  });

  it('passes a Status row before the first batch and heading over as preamble, and reads one inside a batch as its status', () => {
    const receipt = success(DENSE_LISTING).importEvidence as ReceiptV2;
    expect(receipt.rowDispositions[3]).toEqual({ row: 4, disposition: 'preamble', description: 'Status Posted' });
    const rows = [...DENSE_LISTING.slice(0, 4), ['Batch Number', '1', 'Creation Date', '2024-03-01'], ['Status', 'Posted'], ...DENSE_LISTING.slice(5)];
    const inside = success(rows).importEvidence as ReceiptV2;
    expect(inside.batches![0].status).toBe('Posted');
    expect(inside.rowDispositions[5]).toEqual({ row: 6, disposition: 'metadata', batchNumber: '1', description: 'Status Posted' });
  });

  it('stamps the file fingerprint on the all-ineligible failure read from a file', async () => {
    const rows = DENSE_LISTING.map((row) => (row[0] === 'Batch Number' ? ['Batch Number', '1', 'Status', 'Open'] : row));
    const result = (await read_journal_report(new TextEncoder().encode(csvOf(rows)), 'batches.csv')) as JournalReportFailure;
    expect(result.reason).toBe('No Posted journal entries are eligible for sampling.');
    expect(result.detail[0]).toBe('File: batches.csv');
    expect(result.importEvidence?.sourceFingerprint).toMatch(/^[0-9a-f]{64}$/);
  });
});

describe('G/L batch listing, sparse layout', () => {
  it('reads a later batch with the first heading and ignores the year and period', () => {
    const result = success(SPARSE_LISTING);
    expect(result.journals.map((j) => [j.journalId, j.lines.length, j.lines[0].hierarchicalEvidence?.documentDate])).toEqual([
      ['["1","1"]', 2, '2024-03-01'],
      ['["2","1"]', 2, null],
    ]);
    const receipt = result.importEvidence as ReceiptV2;
    expect(receipt.headerRows).toEqual([2]);
    expect(receipt.selectedColumnRoles.map((r) => r.role)).toEqual(['account', 'name', 'debit', 'credit']);
    expect(receipt.batches!.map((b) => [b.batchNumber, b.creationDate, b.status, b.batchTotal?.sourceRow ?? null])).toEqual([
      ['1', '2024-03-01', 'Posted', 10],
      ['2', '2024-03-02', 'Posted', null],
    ]);
    expect(receipt.rowDispositions[1]).toEqual({ row: 2, disposition: 'postingHeader', description: 'Account Number Account Description Debit Credit' });
  });

  const replace = (at: number, ...rows: string[][]) => [...SPARSE_LISTING.slice(0, at - 1), ...rows, ...SPARSE_LISTING.slice(at)];
  it.each([
    ['Doc. Date in place of Document Date', replace(6, ['Post. Date', '2024-03-01', 'Doc. Date', '2024-03-01', 'Year-Prd.', '2024-03']), 'Row 6: sparse postingDate has missing or unrecognized populated values.'],
    ['labels of two groups', replace(6, ['Post. Date', '2024-03-01', 'Status', 'Posted']), 'Row 6: sparse metadata labels are mixed or repeated.'],
    ['a row not starting with a group label', replace(6, ['Entry Status', 'Posted']), 'Row 6: unrecognized sparse metadata row.'],
    ['data outside the posting columns', replace(7, ['1000', 'Bank', '100.00', '', 'note']), 'Row 7: unrecognized populated posting column.'],
  ] as Array<[string, string[][], string]>)('refuses %s', (_name, rows, message) => {
    expect(() => read(rows)).toThrow(message);
  });
});

it('declines a sheet without the G/L Batch Listing title', () => {
  expect(read([['G/L Batch Listings'], ['Batch Number', '1']])).toBeNull();
  expect(read([['Journal ID', 'Date']])).toBeNull();
});
