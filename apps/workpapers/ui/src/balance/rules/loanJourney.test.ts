import { describe, expect, it } from 'vitest';

import { dailyMonthlyGap } from './calculation';
import { randAmount } from './items';
import { loanJourneyLines, type LoanJourneyInputs } from './loanJourney';

const base: LoanJourneyInputs = {
  payable: false,
  comparative: 10_000_000n,
  trialBalance: 11_000_000n,
  book: { opening: 10_000_000n, advances: 500_000n, repayments: -200_000n },
  fromLedger: null,
  ledgerInterest: null,
  interest: null,
  gap: null,
  accrued: { state: 'needs', detail: 'x' },
  principal: null,
};

const ledgerInterest = { entries: [{ sourceRow: 3, date: '2024-12-31', description: 'Interest charged \u2013 Loan A', amount: '10000.00' }], total: 1_000_000n, agreed: true };
const interestAt = (recalculated: bigint) => ({
  from: '2024-03-01', to: '2025-02-28', wholeYear: true, recalculated, ledger: ledgerInterest, comparedWith: 'ledger' as const, compared: 1_000_000n,
  difference: 1_000_000n - recalculated,
});
const gapOf = (daily: bigint) => {
  const g = dailyMonthlyGap(1_000_000n, 1_000_000n, daily)!;
  return { ...g, detail: `The ledger interest matches the monthly method. Daily differs by ${randAmount(g.gap)}.` };
};
const rows = (x: Partial<LoanJourneyInputs>) => loanJourneyLines({ ...base, ...x }).map((l) => [l.label, l.amount, l.mark, l.detail]);

describe('the loan journey from the ledger to the trial balance', () => {
  it('marks each line from where it came', () => {
    expect(rows({})).toEqual([
      ['Opening', '100000', 'Agrees', 'Prior-year trial balance'],
      ['Additions', '5000', 'Check', 'Not taken from a reviewed ledger yet'],
      ['Repayments', '-2000', 'Check', 'Not taken from a reviewed ledger yet'],
      ['Interest already in the ledger', null, 'Check', 'No interest lines were agreed for this loan'],
      ['Interest worked out from the terms', null, 'Check', 'Run the calculation to see this'],
      ['Trial balance less calculated principal', null, 'Check', 'The calculation has not been run.'],
    ]);
    const ran = rows({
      comparative: null, fromLedger: { additions: 500_000n, repayments: -100_000n }, ledgerInterest, interest: interestAt(1_000_000n), principal: 10_400_000n,
      accrued: { state: 'ready', charged: 1_000_000n, paid: 400_000n, accrued: 600_000n, settlements: 2, detail: 'Interest charged R10,000.00 less interest settled R4,000.00.' },
    });
    expect(ran).toEqual([
      ['Opening', '100000', 'Check', 'No exact comparative on the trial balance'],
      ['Additions', '5000', 'From the ledger', 'Principal added, from the reviewed general ledger'],
      ['Repayments', '-1000', 'From the ledger', 'Principal repaid, from the reviewed general ledger'],
      ['Interest already in the ledger', '10000', 'From the ledger', 'Lines agreed as interest'],
      ['Interest worked out from the terms', '10000', 'Agrees', '01/03/2024 to 28/02/2025'],
      ['Interest settled in the ledger', '4000', 'From the ledger', '2 settlements, counted once.'],
      ['Closing accrued interest', '6000', 'From the ledger', 'Interest charged R10,000.00 less interest settled R4,000.00.'],
      ['Trial balance less calculated principal', '6000', 'Difference', 'Trial balance R110,000.00. Calculated principal R104,000.00.'],
    ]);
  });

  it('writes a daily against monthly gap below R2.00 as a note and a larger one as a difference', () => {
    const cases: [bigint, string, string][] = [
      [1_000_150n, '1.50', 'Note'],
      [1_000_200n, '2', 'Difference'],
    ];
    for (const [daily, gap, mark] of cases) {
      const lines = rows({ ledgerInterest, interest: interestAt(daily), gap: gapOf(daily) });
      expect(lines.filter(([label]) => label === 'Interest worked out from the terms' || label === 'Daily against monthly')).toEqual([
        ['Interest worked out from the terms', (Number(daily) / 100).toFixed(2).replace(/\.00$/, ''), mark, '01/03/2024 to 28/02/2025'],
        ['Daily against monthly', gap, mark, `The ledger interest matches the monthly method. Daily differs by R${Number(gap).toFixed(2)}.`],
      ]);
    }
  });

  it('reads the lines as amounts owed on the payable kinds', () => {
    const cases: [bigint, bigint, string, string][] = [
      [-10_000_000n, -10_000_000n, '0', 'Agrees to the cent. The trial balance and the amount still owed are the same.'],
      [-9_900_000n, -10_000_000n, '-1000', 'The trial balance shows R1,000.00 less owed than the calculation.'],
      [50_000n, -10_000_000n, '-100500', 'The trial balance shows R100,500.00 less owed than the calculation. The trial balance is a debit of R500.00, shown as (R500.00), an overpayment / debit balance.'],
    ];
    for (const [tb, principal, amount, detail] of cases) {
      const lines = loanJourneyLines({ ...base, payable: true, comparative: 30_000n, book: { ...base.book, opening: 30_000n }, trialBalance: tb, principal });
      expect([lines[0]!.amount, lines[0]!.detail, lines.at(-1)!.amount, lines.at(-1)!.detail]).toEqual([
        '-300', 'Prior-year trial balance This is an overpayment / debit balance.', amount, detail,
      ]);
    }
  });
});
