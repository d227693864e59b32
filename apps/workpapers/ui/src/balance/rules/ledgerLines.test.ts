import { describe, expect, it } from 'vitest';

import { paperLedger as ledger } from './balanceFixture.test-support';
import { firstLineOfBuckets, itemLedgerLines, ledgerPage, searchOffered } from './ledgerLines';

describe('ledger lines of an item', () => {
  it('reads debit, credit, the running balance and the bucket of each line', () => {
    const rows = [
      ['Account', 'Date', 'Description', 'Reference', 'Debit', 'Credit'],
      ['7100', '2024-04-01', 'Advance to subsidiary', 'A1', '1000.00', '-'],
      ['9999', '2024-04-02', 'Other account', 'X', '5.00', ''],
      ['7100', '2024-05-01', 'Interest charged', 'I1', '50.00', ''],
      ['7100', '2024-06-01', 'Repayment received', 'R1', '', '400.00'],
    ];
    const lines = itemLedgerLines(ledger(rows), '7100', 'loans-to-group')!;
    expect(lines.map((l) => [l.row, l.debit, l.credit, l.balance, l.bucket])).toEqual([
      [1, 100_000n, 0n, 100_000n, 'advances'],
      [2, 5_000n, 0n, 105_000n, 'interest'],
      [3, 0n, 40_000n, 65_000n, 'repayments'],
    ]);
    expect(firstLineOfBuckets(lines)).toEqual({ advances: 1, interest: 2, repayments: 3 });
    expect(itemLedgerLines(null, '7100', 'loans-to-group')).toBeNull();
  });

  it('pages by 25 rows and offers a search above 20 lines', () => {
    const rows = Array.from({ length: 60 }, (_, i) => i);
    expect([ledgerPage(rows, 0).caption, ledgerPage(rows, 2).caption, ledgerPage(rows, 2).rows.length, ledgerPage(rows, 2).next, ledgerPage(rows, 1).previous])
      .toEqual(['Rows 1\u201325 of 60', 'Rows 51\u201360 of 60', 10, false, true]);
    expect([searchOffered(20), searchOffered(21)]).toEqual([false, true]);
  });
});
