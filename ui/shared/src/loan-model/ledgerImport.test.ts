import { describe, expect, it } from 'vitest';
import {
  applyDispositions, applyImport, earlierImports, fnv1a64, importTotalsText, parseCellDate, proposeMappings, reverseImport, reviewImport,
  type ApplyOptions, type LedgerGrid,
} from './ledgerImport';
import { loan } from './fixtures.test-support';
import type { Loan } from './types';

const titled = (rows: string[][]): LedgerGrid => ({
  sheetName: 'GL',
  rows: [['Example (Pty) Ltd'], ['Loan account 1234'], [], ['Printed 2026-04-01'], ['Date', 'Details', 'Debit', 'Credit', 'Balance'], ...rows],
});

// A receivable of 120 000.00 verified at 31 December 2025.
const ledger = titled([
  ['2026-01-10', 'Advance', '1 000.00', '', '121 000.00'],
  ['2026-01-20', 'Repayment', '', '500.00', '120 500.00'],
  ['2026-01-31', 'Interest charged', '1 019.18', '', '121 519.18'],
]);
const period = { start: '2026-01-01', end: '2026-01-31' };
const applyOptions = (fields: Partial<ApplyOptions> = {}): ApplyOptions => ({
  batchId: 'gl-import-1', movementId: (row) => `gl-import-1-row-${row}`, eventId: 'event-import-1', now: '2026-04-02T00:00:00.000Z', revision: 5,
  interestNotDoubleCountedConfirmed: true, overlapReviewed: false, mappingConfirmed: true, rowDispositions: new Map(), ...fields,
});

function applied(l: Loan, dispositions = new Map<number, 'include' | 'exclude'>()) {
  const proposal = proposeMappings(ledger, 'receivable');
  const review = reviewImport(ledger, proposal.mappings[0]!, l, period, 'gl.xlsx', 'a'.repeat(64), []);
  return { review, ...applyImport(l, review, applyOptions({ rowDispositions: dispositions })) };
}

describe('headings and mappings', () => {
  it('finds the heading row under a title block and one debit-credit mapping with the balance', () => {
    const proposal = proposeMappings(ledger, 'receivable');
    expect(proposal.mappings).toHaveLength(1);
    expect(proposal.mappings[0]).toMatchObject({
      headerRowIndex: 4, dateColumn: 0, descriptionColumn: 1, debitColumn: 2, creditColumn: 3, runningBalanceColumn: 4,
      amountInterpretation: 'debit-credit', confidence: 'high', reconciliationRatio: '2/2', label: 'debit / credit',
    });
  });

  it('a single amount column gives two candidates and the one that reconciles leads', () => {
    const grid: LedgerGrid = { sheetName: 'S', rows: [
      ['Date', 'Description', 'Amount (ZAR)', 'Balance'],
      ['2026-01-05', 'Advance', '100.00', '100.00'], ['2026-01-06', 'Repaid', '50.00 CR', '50.00'], ['2026-01-07', 'Repaid', '-30.00', '20.00'],
    ] };
    // A sign flip of the whole column always reconciles too; the CR marker is what tells the two readings apart.
    const proposal = proposeMappings(grid, 'receivable');
    expect(proposal.mappings.map((m) => [m.amountInterpretation, m.confidence])).toEqual([['positive-is-debit', 'high'], ['positive-is-credit', 'medium']]);
    expect(proposal).toMatchObject({ ambiguous: false, recommendedIndex: 0, message: 'Ledvik recommends amount (zar) (positive = debit); 2/2 of running-balance steps reconcile.' });
  });

  it('a ledger listed newest first reconciles through the reversed reading', () => {
    const grid = titled([
      ['2026-01-20', 'Repayment', '', '500.00', '120 500.00'],
      ['2026-01-10', 'Advance', '1 000.00', '', '121 000.00'],
    ]);
    const review = reviewImport(grid, proposeMappings(grid, 'receivable').mappings[0]!, loan(), period, 'f', 'x', []);
    expect(review.runningBalanceAgrees).toBe(true);
    expect(review.openingBalanceCents).toBe(12_000_000n);
    expect(review.warnings).toEqual([]);
  });

  it('says when there is no heading row', () => {
    expect(proposeMappings({ sheetName: 'S', rows: [['x']] }, 'payable').message).toBe(
      'Ledvik could not identify a header row with both dates and amounts. Choose a tidier worksheet or export.',
    );
  });
});

describe('rows', () => {
  it.each([
    ['2026-04-03', '2026-04-03'], ['03/04/2026', '2026-04-03'], ['3.4.26', '2026-04-03'], ['2026/4/3', '2026-04-03'],
    ['3 Apr 2026', '2026-04-03'], ['03-April-2026', '2026-04-03'], ['46115', '2026-04-03'], ['32873', null], ['31/02/2026', null], ['abc', null],
  ])('the date cell %s reads as %s', (text, date) => {
    expect(parseCellDate(text)).toBe(date);
  });

  it('skips a marker conflict and an empty amount, and reads CR balances as negative', () => {
    const grid = titled([
      ['2026-01-10', 'Advance', '150.00 CR', '', ''],
      ['2026-01-11', 'Nothing', '', '', ''],
      ['2026-01-12', 'Advance', '10.00', '', '1 000.00 cr'],
      ['Total', '', '', '', ''],
    ]);
    const review = reviewImport(grid, proposeMappings(grid, 'receivable').mappings[0]!, loan(), period, 'f', 'x', []);
    expect(review.skippedRows).toEqual([
      { sourceRowIndex: 6, reason: 'The amount is marked DR or CR against the opposite column. Ledvik has not guessed which side is right.' },
      { sourceRowIndex: 7, reason: 'The monetary cells could not be read exactly as rand and cents.' },
      { sourceRowIndex: 9, reason: 'No valid transaction date.' },
    ]);
    expect(review.rows[0]!.runningBalanceCents).toBe(-100_000n);
    expect(review.warnings.map((w) => w.code)).toEqual(['unmapped-rows', 'running-balance']);
  });

  it('fingerprints with 64-bit FNV-1a over UTF-16 code units', () => {
    expect(fnv1a64('2026-03-31\u001fjnl 42\u001finterest charged\u001f12345\u001f')).toBe('868778e7467a8c7d');
  });

  it('raises the date-format warning unless a first number above 12 settles it', () => {
    const grid = (second: string) => titled([['03/04/2026', 'A', '1.00', '', ''], [second, 'B', '1.00', '', '']]);
    const at = { start: '2026-01-01', end: '2026-12-31' };
    const warnings = (g: LedgerGrid) => reviewImport(g, proposeMappings(g, 'receivable').mappings[0]!, loan(), at, 'f', 'x', []).warnings;
    expect(warnings(grid('05/04/2026')).find((w) => w.code === 'date-format')!.message).toBe(
      "Ledvik read the dates day-first, so 03/04/2026 is 3 April 2026. 2 dates in this file could also be read month-first, and nothing in the file settles it. Confirm the source's date format before applying.",
    );
    expect(warnings(grid('13/04/2026')).some((w) => w.code === 'date-format')).toBe(false);
  });
});

describe('review and apply', () => {
  it('excludes interest dated the 31st by default; including it applies it', () => {
    const l = loan();
    const { review, loan: after, event } = applied(l);
    expect(review.rows[2]!.possibleInterestReasons[0]).toMatch(/^Interest wording with a period-end or charge signal\./);
    expect(review.warnings.map((w) => w.code)).toEqual(['possible-interest']);
    expect(applyDispositions(review, new Map()).closingBalanceCents).toBe(12_050_000n);
    expect(after.movements.map((m) => m.id)).toEqual(['gl-import-1-row-6', 'gl-import-1-row-7']);
    expect(event.payload).toMatchObject({ rowCount: 2, sourceRowCount: 3, excludedRowCount: 1, closingBalance: '12050000', sourceClosingBalance: '12151918' });
    expect(importTotalsText(review)).toEqual({ debits: 'R 2 019.18', credits: 'R 500.00', increases: 'R 2 019.18', reductions: 'R 500.00', closing: 'R 121 519.18' });
    expect(importTotalsText(null).closing).toBe('Unavailable');
    const withInterest = applied(l, new Map([[8, 'include']]));
    expect(withInterest.loan.movements).toHaveLength(3);
  });

  it('a re-import of the same file is blocked until the batch is reversed', () => {
    const first = applied(loan());
    const events = [first.event];
    const mapping = proposeMappings(ledger, 'receivable').mappings[0]!;
    const again = reviewImport(ledger, mapping, first.loan, period, 'gl.xlsx', 'a'.repeat(64), earlierImports(events, 'loan-1'));
    expect(again.warnings.find((w) => w.severity === 'block')).toMatchObject({
      code: 'duplicate-file', message: 'This looks like import gl-import-1 from gl.xlsx. It has not been applied again.',
    });
    expect(() => applyImport(first.loan, again, applyOptions())).toThrow('This import has blocking issues and was not applied.');
    const reversed = reverseImport(first.loan, 'gl-import-1', { now: 'n', eventId: 'event-import-reversal-1', revision: 6, movementId: (id) => `reversal-${id}` });
    expect(reversed.event.payload).toEqual({ batchId: 'gl-import-1', rowCount: 2 });
    expect(() => reverseImport(reversed.loan, 'gl-import-1', { now: 'n', eventId: 'e', revision: 7, movementId: (id) => `r2-${id}` }))
      .toThrow('Import gl-import-1 has no active movements to reverse.');
    const history = earlierImports([...events, reversed.event], 'loan-1');
    expect(history).toMatchObject([{ batchId: 'gl-import-1', reversed: true }]);
    const after = reviewImport(ledger, mapping, reversed.loan, period, 'gl.xlsx', 'a'.repeat(64), history);
    expect(after.canApply).toBe(true);
  });

  it('an overlapping period asks for confirmation; a gap after the last import is noted', () => {
    const earlier = [{ batchId: 'gl-import-0', fileName: 'old.xlsx', sourceFingerprint: 'b', period: { start: '2025-12-01', end: '2026-01-05' }, transactionFingerprints: [], reversed: false }];
    const mapping = proposeMappings(ledger, 'receivable').mappings[0]!;
    const overlapping = reviewImport(ledger, mapping, loan(), period, 'gl.xlsx', 'a', earlier);
    expect(overlapping.warnings.find((w) => w.code === 'period-overlap')).toMatchObject({
      severity: 'review', message: 'The selected period overlaps import gl-import-0. Confirm the overlap is intentional before applying.',
    });
    expect(() => applyImport(loan(), overlapping, applyOptions())).toThrow('Confirm that the overlapping period is intentional before applying.');
    expect(applyImport(loan(), overlapping, applyOptions({ overlapReviewed: true })).loan.movements).toHaveLength(2);
    const gap = reviewImport(ledger, mapping, loan(), period, 'gl.xlsx', 'a', [{ ...earlier[0]!, period: { start: '2025-10-01', end: '2025-11-30' } }]);
    expect(gap.warnings.find((w) => w.code === 'period-gap')).toMatchObject({
      severity: 'info', message: 'There is a gap after 2025-11-30; the next import starts on 2026-01-01.',
    });
  });

  it.each([
    ['2025-12-31', 'The import period must start after the verified balance date. Earlier movements are already represented by the trusted balance. No data was changed.'],
    ['2026-01-01', null],
  ])('a period starting %s', (start, message) => {
    const run = () => reviewImport(ledger, proposeMappings(ledger, 'receivable').mappings[0]!, loan(), { start, end: '2026-01-31' }, 'f', 'x', []);
    if (message === null) expect(run().rows).toHaveLength(3);
    else expect(run).toThrow(message);
  });

  it('refuses to apply to a loan edited after the review, and without confirmations', () => {
    const l = loan();
    const review = reviewImport(ledger, proposeMappings(ledger, 'receivable').mappings[0]!, l, period, 'f', 'x', []);
    expect(() => applyImport({ ...l, name: 'Renamed' }, review, applyOptions())).toThrow(
      'The loan changed after this import was reviewed. Review it again before applying. No data was changed.',
    );
    expect(() => applyImport(l, review, applyOptions({ interestNotDoubleCountedConfirmed: false }))).toThrow(
      'Confirm that the ledger does not already include interest that Ledvik would count twice.',
    );
    expect(() => applyImport(l, review, applyOptions({ mappingConfirmed: false }))).toThrow(
      'Confirm that the selected monetary columns represent this loan in ZAR before applying.',
    );
    expect(() => applyImport(l, review, applyOptions({ rowDispositions: new Map([[6, 'exclude'], [7, 'exclude']]) }))).toThrow(
      'There are no included movements to apply. No data was changed.',
    );
  });
});
