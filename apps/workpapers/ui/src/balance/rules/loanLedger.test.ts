import { describe, expect, it } from 'vitest';

import { sha256Hex } from '@ledvik/ui-shared/loan-model/workbook';

import { line, paperLedger, readyPaper, source } from './balanceFixture.test-support';
import type { BalancePaper } from './document';
import { newLoanWork, reviewLedgerReading } from './loan';
import { ledgerCandidate, ledgerInterestLines, otherRowsText, readingCountsText, retainedSourceText, transactionSample } from './loanLedger';

const code = '7100/201';
const heading = ['Account', 'Date', 'Description', 'Reference', 'Debit', 'Credit'];

/** The paper's ledger as a CSV file of those rows, with its bytes and fingerprint. */
async function csvLedger(rows: string[][]): Promise<NonNullable<BalancePaper['ledger']>> {
  const rawText = `${rows.map((r) => r.join(',')).join('\n')}\n`;
  const bytes = new TextEncoder().encode(rawText);
  return { ...paperLedger(rows), rawText, bytes: [...bytes], fingerprint: await sha256Hex(bytes) };
}

function paperWith(rows: string[][]): BalancePaper {
  const base = readyPaper();
  const one = { ...base.items[0]!, closing: '103000' };
  const paper: BalancePaper = { ...base, periodStart: '2024-03-01', source: source([line(code, '103000', '100000')]), items: [one], ledger: paperLedger([heading, ...rows]) };
  const work = newLoanWork(paper, one);
  work.draft = { ...work.draft, bearsInterest: 'yes', ratePercent: '10', repaymentChoice: 'on-demand', evidence: 'AFS' };
  return { ...paper, items: [{ ...one, loan: work }] };
}

describe('the ledger behind a loan', () => {
  it('makes the candidate from the account rows and lists the rows kept off it', () => {
    const others = Array.from({ length: 22 }, (_, i) => ['9100', '2024-05-01', `Other ${i}`, `O${i}`, '1.00', '']);
    const p = paperWith([[code, '2024-06-15', 'Advance', 'A1', '5000.00', ''], ...others]);
    const found = ledgerCandidate(p, p.items[0]!, () => 'id-1')!;
    expect([found.source?.id, found.source?.grid.rows.length, found.source?.periodEnd, found.otherAccounts, found.otherRows.count]).toEqual(['id-1', 2, '2025-02-28', ['9100'], 22]);
    expect([found.otherRows.lines[0], found.otherRows.lines.length, found.otherRows.lines.at(-1)]).toEqual(['Row 3: account 9100', 21, '2 further rows are on other accounts and stay off this paper.']);
    expect([otherRowsText(1), otherRowsText(2)]).toEqual(['1 row belongs to another account and will not be applied.', '2 rows belong to another account and will not be applied.']);
    const noAmounts = { ...p, ledger: paperLedger([['Account', 'Date', 'Description'], [code, '2024-06-15', 'Advance']]) };
    expect(ledgerCandidate(noAmounts, noAmounts.items[0]!, () => 'x')!.source).toBeNull();
    expect(ledgerCandidate({ ...p, ledger: null }, p.items[0]!, () => 'x')).toBeNull();
  });

  it('gathers the interest the ledger carries, from the loan account and the chosen interest account', async () => {
    const q = paperWith([
      [code, '2024-06-15', 'Advance', 'A1', '5000.00', ''],
      [code, '2025-02-28', 'Interest charged - Loan A', 'I1', '800.00', ''],
      ['9500', '2024-08-31', 'Interest received - Loan A', 'I2', '', '300.00'],
      ['9500', '2025-03-31', 'Interest received - Loan A', 'I3', '', '300.00'],
    ]);
    const p = { ...q, ledger: await csvLedger(q.ledger!.grid.rows) };
    const it0 = p.items[0]!;
    const candidate = ledgerCandidate(p, it0, () => 'c')!.source!;
    const reading = await reviewLedgerReading(p, it0, it0.loan!, candidate);
    if (!reading.ok) throw new Error(reading.message);
    expect(readingCountsText(reading.value, 2)).toBe('2 movements read; 0 rows kept as skipped; 2 rows for other accounts.');
    expect(ledgerInterestLines(p, reading.value, {}, '9500')).toEqual({
      entries: [
        { sourceRow: 3, date: '2025-02-28', description: 'Interest charged - Loan A', amount: '800' },
        { sourceRow: 4, date: '2024-08-31', description: 'Interest received - Loan A', amount: '300', account: '9500' },
      ],
      total: '1100',
    });
    expect(ledgerInterestLines(p, reading.value, { 3: 'include' }, null)).toEqual({ entries: [], total: '0' });
    const drawn = transactionSample(reading.value, [2], 'ab'.repeat(32), 1)!;
    expect([drawn.method, drawn.population, drawn.rows]).toEqual(['random', 2, [{ sourceRow: 2, date: '2024-06-15', description: 'Advance', reference: 'A1', amount: '5000' }]]);
    expect(retainedSourceText({ ...candidate, txSample: drawn })).toBe(
      'gl.csv \u00b7 01/03/2024 to 28/02/2025 \u00b7 retained with source fingerprint and review decisions. 1 transaction chosen for testing (random draw, seed abababababab\u2026).',
    );
    expect(retainedSourceText({ ...candidate, txSample: transactionSample(reading.value, [2, 3], null, 0) })).toMatch(/ 2 transactions chosen for testing \(chosen by hand\)\.$/);
  });
});
