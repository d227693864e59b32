import { describe, expect, it } from 'vitest';
import { csvOf, gridOf } from '../testGrid';
import { read_journal_report } from '../readReport';
import { FLAT_REGISTER } from './fixtures';
import { recognise_journal_report, type JournalReportFailure, type JournalReportSuccess, type ReportConfirmation } from '../recognition';
import type { ReceiptV2 } from '../evidence/receipt';
import { parse_flat_register } from './flatRegister';

const read = (rows: string[][], confirmation: ReportConfirmation | null = null) => parse_flat_register(gridOf(rows), 'Sheet1', confirmation);
/** Both reads: the proposal, then the read with the returned confirmation. */
function confirmedRead(rows: string[][]): { asked: JournalReportFailure; result: JournalReportSuccess } {
  const asked = read(rows) as JournalReportFailure;
  if (asked.ok !== false || asked.confirmation === undefined) throw new Error(`expected a confirmation request: ${JSON.stringify(asked)}`);
  const result = read(rows, { ...asked.confirmation, scopeConfirmed: true });
  if (!result?.ok) throw new Error(`expected a population: ${JSON.stringify(result)}`);
  return { asked, result };
}


describe('flat G/L register', () => {
  it('asks to confirm its grouping with the Source Code counts, then yields the population', () => {
    const { asked, result } = confirmedRead(FLAT_REGISTER);
    expect(asked.reason).toBe('Confirm the flat-register journal grouping and full report scope.');
    expect(asked.detail).toEqual([
      'Proposed grouping fields, in key order: Document No + Source Code.',
      'Entry No. is retained as line evidence only. Posting Date must agree within each proposed journal; Document Type must also agree when supplied. Conflicts require stronger namespace evidence or a separately scoped report.',
      'Source Code row counts (all categories are included after confirmation):',
      '  (blank source value): 1',
      '  "GENJNL": 2',
      '  "PURCH": 2',
      'This confirmation includes every listed Source Code category with no General Journal-only filter. Confirm one entity, currency, units, reporting period and the posted population when status is supplied.',
    ]);
    expect(asked.confirmation).toEqual({
      grouping: 'documentNumber',
      sourceFingerprint: '',
      scopeConfirmed: false,
      groupingFields: ['Document No', 'Source Code'],
      sourceCodeCounts: [{ value: null, rowCount: 1 }, { value: 'GENJNL', rowCount: 2 }, { value: 'PURCH', rowCount: 2 }],
    });
    expect(result.format).toBe('format5');
    expect(result.formatLabel).toBe('Flat G/L register (Document No. with evidenced namespaces)');
    // One Document No under two Source Codes is two journals; users A, A give A; A and empty give none.
    expect(result.journals.map((j) => [j.journalId, j.date, j.postedOn, j.postedBy, j.lines.length])).toEqual([
      ['["D1","GENJNL"]', '2024-03-01', '2024-03-01', 'A', 2],
      ['["D1","PURCH"]', '2024-03-02', '2024-03-02', null, 2],
      ['["D2",""]', '2024-03-03', '2024-03-03', 'B', 1],
    ]);
    expect(result.journals[0].lines[1]).toMatchObject({
      accountCode: '6100',
      accountName: null,
      reference: 'D1',
      debitCents: 0,
      creditCents: 10000,
      flatRegisterEvidence: {
        documentNo: 'D1',
        entryNo: '2',
        sourceCode: 'GENJNL',
        documentType: null,
        signedAmountCents: -10000,
        reportedDebitCents: null,
        reportedCreditCents: null,
        userId: 'A',
        namespaceValues: [{ field: 'Source Code', value: 'GENJNL' }],
      },
    });
    const receipt = result.importEvidence as ReceiptV2;
    expect(receipt).toMatchObject({ grammar: 'flatDocumentRegister', grouping: 'documentNumber', headerRow: 2, headerRows: [2], selectedColumns: [1, 2, 3, 4, 5, 6, 7, 8] });
    expect(receipt.selectedColumnRoles.map((r) => r.role)).toEqual(['postingDate', 'documentNo', 'entryNo', 'accountNo', 'signedAmount', 'sourceCode', 'user', 'description']);
    expect(receipt.sourceCodeCounts).toEqual(asked.confirmation!.sourceCodeCounts);
    expect(receipt.rowDispositions[0]).toEqual({ row: 1, disposition: 'preamble', description: 'G/L Register March 2024' });
    expect(receipt.rowDispositions[6]).toEqual({ row: 7, disposition: 'heading', description: 'Repeated register heading' });
    expect(receipt.rowDispositions[7]).toEqual({ row: 8, disposition: 'posting', journalId: '["D2",""]' });
  });

  it('asks first also without a Source Code column, and keys by Document No alone', () => {
    const rows = [
      ['Posting Date', 'Document No.', 'Entry No.', 'G/L Account No.', 'Debit Amount (LCY)', 'Credit Amount (LCY)'],
      ['2024-03-01', 'D1', '1', '1000', '5.00', ''],
      ['2024-03-01', 'D1', '2', '2000', '', '5.00'],
    ];
    const { asked, result } = confirmedRead(rows);
    expect(asked.detail[2]).toBe('Source Code heading: not supplied; no Source Code namespace is used.');
    expect(result.journals.map((j) => j.journalId)).toEqual(['["D1"]']);
    expect(result.journals[0].lines[0].flatRegisterEvidence).toMatchObject({ sourceCode: null, signedAmountCents: null, reportedDebitCents: 500, reportedCreditCents: null, namespaceValues: [] });
    expect((result.importEvidence as ReceiptV2).sourceCodeCounts).toEqual([]);
  });

  it('asks again when the confirmed counts differ from the file', () => {
    const asked = read(FLAT_REGISTER) as JournalReportFailure;
    const stale = { ...asked.confirmation!, scopeConfirmed: true, sourceCodeCounts: [{ value: 'GENJNL', rowCount: 2 }] };
    expect(read(FLAT_REGISTER, stale)).toMatchObject({ ok: false, reason: 'Confirm the flat-register journal grouping and full report scope.' });
  });

  it('leaves a sheet with a Transaction No heading to the heading-led listing', () => {
    const rows = [
      ['Posting Date', 'Document No.', 'Entry No.', 'Transaction No', 'Account', 'Debit', 'Credit'],
      ['2024-03-01', 'D1', '1', 'T1', '1000', '5.00', ''],
      ['2024-03-01', 'D1', '2', 'T1', '2000', '', '5.00'],
    ];
    expect(read(rows)).toBeNull();
    expect(recognise_journal_report(gridOf(rows), 'Sheet1', null)).toMatchObject({ ok: false, reason: 'Confirm what identifies one journal in this report.' });
  });

  const headed = (extra: string[][]) => [FLAT_REGISTER[1], ...extra];
  it.each([
    ['one Document No under one Source Code with two Posting Dates', headed([['2024-03-01', 'D1', '1', '1000', '1.00', 'GJ'], ['2024-03-02', 'D1', '2', '2000', '-1.00', 'GJ']]),
      'Row 3: Document No. D1 repeats with a different Posting Date. Supply stronger namespace evidence or a separately scoped report; the date was not added to the key.'],
    ['a missing Entry No', headed([['2024-03-01', 'D1', '', '1000', '1.00']]), 'Row 2: selected entryNo is missing.'],
    ['an unreadable Posting Date', headed([['later', 'D1', '1', '1000', '1.00']]), 'Row 2: selected Posting Date is unreadable.'],
    ['an error in a selected cell', headed([['2024-03-01', 'D1', '1', '1000', '1.00', '#VALUE!']]), 'Row 2: selected sourceCode is an Excel error or has no cached formula value.'],
    ['one-row journals only', headed([['2024-03-01', 'D1', '1', '1000', '1.00'], ['2024-03-01', 'D2', '2', '1000', '-1.00']]), 'No complete multi-line journal was found; Entry No. is line identity, not a journal key.'],
  ])('refuses %s', (_name, rows, message) => {
    expect(() => read(rows)).toThrow(message);
  });

  it.each([
    ['a blank Amount (LCY) beside Debit and Credit', ['Posting Date', 'Document No', 'Entry No', 'Account No', 'Amount (LCY)', 'Debit Amount (LCY)', 'Credit Amount (LCY)'],
      ['2024-03-01', 'D1', '1', '1000', '', '1.00', ''], 'Row 2: selected posting amount is missing or unreadable.'],
    ['an Amount (LCY) that is not Debit minus Credit', ['Posting Date', 'Document No', 'Entry No', 'Account No', 'Amount (LCY)', 'Debit Amount (LCY)', 'Credit Amount (LCY)'],
      ['2024-03-01', 'D1', '1', '1000', '2.00', '1.00', ''], 'Row 2: Amount (LCY) does not equal Debit Amount (LCY) minus Credit Amount (LCY).'],
    ['both Debit and Credit absent', ['Posting Date', 'Document No', 'Entry No', 'Account No', 'Debit Amount (LCY)', 'Credit Amount (LCY)'],
      ['2024-03-01', 'D1', '1', '1000', '', ''], 'Row 2: both selected debit and credit amounts are absent.'],
    ['a status other than posted', ['Posting Date', 'Document No', 'Entry No', 'Account No', 'Amount (LCY)', 'Status'],
      ['2024-03-01', 'D1', '1', '1000', '1.00', 'Open'], 'Row 2: status is open. Export a confirmed posted population; no other status was included.'],
    ['a mixed scope', ['Posting Date', 'Document No', 'Entry No', 'Account No', 'Amount (LCY)', 'Company:'],
      ['2024-03-01', 'D1', '1', '1000', '1.00', 'A Ltd'], 'Row 3: mixed or missing Company: requires a separately scoped report.'],
  ])('refuses %s', (_name, heading, row, message) => {
    const second = [...row];
    if (heading.includes('Company:')) second[5] = 'B Ltd';
    expect(() => read([heading, row, second])).toThrow(message);
  });

  it.each([
    ['Debit without Credit', ['Posting Date', 'Document No', 'Entry No', 'Account No', 'Debit Amount (LCY)'],
      'The flat register needs an explicit account number and Amount (LCY), or both Debit Amount (LCY) and Credit Amount (LCY) headings.'],
    ['no account number', ['Posting Date', 'Document No', 'Entry No', 'Amount (LCY)'],
      'The flat register needs an explicit account number and Amount (LCY), or both Debit Amount (LCY) and Credit Amount (LCY) headings.'],
    ['two Document No headings', ['Posting Date', 'Document No', 'Document Number', 'Entry No', 'Account No', 'Amount (LCY)'],
      'The flat register has duplicate or conflicting documentNo headings.'],
  ])('refuses %s at the heading', (_name, heading, message) => {
    expect(() => read([heading])).toThrow(message);
  });

  it('refuses one Document No with two Document Types under one namespace', () => {
    const rows = [
      ['Posting Date', 'Document No', 'Entry No', 'Account No', 'Amount (LCY)', 'Document Type'],
      ['2024-03-01', 'D1', '1', '1000', '1.00', 'Invoice'],
      ['2024-03-01', 'D1', '2', '2000', '-1.00', 'Payment'],
    ];
    expect(() => read(rows)).toThrow('Row 3: Document No. D1 repeats with a different Document Type.');
  });
});

describe('reading a flat register file', () => {
  it('asks first, then reads with the returned confirmation, the receipt stamped with the file fingerprint', async () => {
    const bytes = new TextEncoder().encode(csvOf(FLAT_REGISTER));
    const asked = (await read_journal_report(bytes, 'register.csv')) as JournalReportFailure;
    expect(asked.confirmation?.sourceFingerprint).toMatch(/^[0-9a-f]{64}$/);
    const result = await read_journal_report(bytes, 'register.csv', undefined, { ...asked.confirmation!, scopeConfirmed: true });
    expect(result.ok).toBe(true);
    expect(result.importEvidence?.sourceFingerprint).toBe(asked.confirmation!.sourceFingerprint);
  });
});
