import { describe, expect, it } from 'vitest';

import { line, paperLedger, readyPaper, source } from './balanceFixture.test-support';
import {
  calculationPrecheck, closingAccruedInterest, dailyMonthlyGap, discardedRunMessage, interestForTheYear, isSettlement, loanNameOf,
  principalMovementsInYear, resultLabel, runContractualCalculation, staleResultLabel,
} from './calculation';
import type { BalanceItem, BalancePaper, LoanWork, RetainedGlSource } from './document';
import { newLoanWork } from './loan';
import { recordSelection } from './selection';
import { reviewPoints } from './working';

const code = '7100/201';

function loanPaper(verifiedDate?: string): { paper: BalancePaper; it: BalanceItem } {
  const base = readyPaper();
  const one: BalanceItem = { ...base.items[0]!, id: 'a', accountCode: code, closing: '110000', counterparty: 'Party a' };
  const paper: BalancePaper = { ...base, yearEnd: '2025-02-28', periodStart: '2024-03-01', source: source([line(code, '110000', '100000')]), items: [one] };
  const work = newLoanWork(paper, one);
  work.draft = { ...work.draft, bearsInterest: 'yes', ratePercent: '10', repaymentChoice: 'on-demand', evidence: 'AFS', ...(verifiedDate ? { verifiedDate } : {}) };
  work.confirmed = true;
  const it = { ...one, loan: work };
  return { paper: { ...paper, items: [it] }, it };
}

const withLoan = (p: BalancePaper, i: BalanceItem, loan: LoanWork) => {
  const next = { ...i, loan };
  return { paper: { ...p, items: [next] }, it: next };
};

async function ran(paper: BalancePaper, it: BalanceItem) {
  const run = await runContractualCalculation(paper, it, '2026-01-01T00:00:00Z', 'CALC-1', () => ({ paper, item: it }));
  if (!run.ok) throw new Error(run.message);
  return withLoan(paper, it, run.value);
}

describe('running the calculation', () => {
  it('keeps a signed result beside its store, and marks it stale when the rate changes', async () => {
    const { paper, it: start } = loanPaper();
    const { paper: p, it } = await ran(paper, start);
    const r = it.loan!.result!;
    expect([r.principal, r.accruedInterest, r.difference !== null, r.classification.endsWith('Accrued interest requires separate classification.')]).toEqual(['100000.00', '10001.00', true, true]);
    expect(resultLabel(p, it)).toBe('Current calculation');
    expect(interestForTheYear(p, it)).toMatchObject({ from: '2024-03-01', to: '2025-02-28', wholeYear: true, recalculated: 1_000_100n, comparedWith: null });
    const edited = withLoan(p, it, { ...it.loan!, draft: { ...it.loan!.draft, ratePercent: '11' } });
    expect(resultLabel(edited.paper, edited.it)).toBe(staleResultLabel);
    // The rate is part of the paper's context, so the review names the stale calculation once the selection is made again.
    const stalePoint = 'Party a: the retained contractual calculation is stale; review supported terms and recalculate.';
    const reselected = recordSelection(edited.paper, 'full', [], 'Every loan is tested.', '', '2026-01-02T00:00:00.000Z');
    const before = recordSelection(p, 'full', [], 'Every loan is tested.', '', '2026-01-02T00:00:00.000Z');
    if (!reselected.ok || !before.ok) throw new Error('selection refused');
    expect([reviewPoints(reselected.paper).includes(stalePoint), reviewPoints(before.paper).includes(stalePoint)]).toEqual([true, false]);
    expect(interestForTheYear(edited.paper, edited.it)).toBeNull();
    expect(edited.it.loan!.result).toEqual(r);
  });

  it('discards a run whose terms changed meanwhile', async () => {
    const { paper, it } = loanPaper();
    const changed = withLoan(paper, it, { ...it.loan!, draft: { ...it.loan!.draft, ratePercent: '12' } });
    const run = await runContractualCalculation(paper, it, '2026-01-01T00:00:00Z', 'CALC-2', () => ({ paper: changed.paper, item: changed.it }));
    expect(run).toEqual({ ok: false, message: discardedRunMessage });
  });

  it('names what stops a run', () => {
    const { paper, it } = loanPaper();
    const cases: [Partial<BalancePaper>, Partial<BalanceItem>, Partial<LoanWork>, string | null][] = [
      [{}, {}, {}, null],
      [{}, {}, { confirmed: false }, 'Tick the check that the opening, dates, rate and movements agree to the support, then run the calculation again.'],
      [{ currency: 'USD' }, {}, {}, 'Set the paper currency to ZAR on the context page. This calculation is in rand. Another currency stays in specialist work.'],
      [{}, { counterparty: 'B Ltd' }, {}, 'The calculation name is \u201cParty a\u201d and the item name is \u201cB Ltd\u201d. Make them the same, then run the calculation again.'],
    ];
    for (const [pp, ii, ll, message] of cases) expect(calculationPrecheck({ ...paper, ...pp }, { ...it, ...ii }, { ...it.loan!, ...ll })).toBe(message);
    const blank = { ...it.loan!, draft: { ...it.loan!.draft, repaymentChoice: '' } };
    expect(calculationPrecheck({ ...paper, kind: 'financial-liabilities' }, it, blank)).toMatch(/^Needs repayment terms\. Choose how this borrowing/);
  });

  it('gives a loan verified in the year its interest from the day after, as part of the year', async () => {
    const { paper, it } = loanPaper('2024-06-30');
    const done = await ran(paper, it);
    expect(interestForTheYear(done.paper, done.it)).toMatchObject({ from: '2024-07-01', wholeYear: false });
    expect(principalMovementsInYear(done.paper, done.it)).toEqual({ additions: '0.00', repayments: '0.00' });
  });
});

describe('interest charged, settled and compared', () => {
  it('marks a daily against monthly gap below R2.00 as a note', () => {
    expect([dailyMonthlyGap(1_000_000n, 1_000_000n, 1_000_150n), dailyMonthlyGap(1_000_000n, 1_000_000n, 1_000_200n), dailyMonthlyGap(1_000_000n, 999_000n, 1_000_150n)])
      .toEqual([{ gap: 150n, mark: 'Note' }, { gap: 200n, mark: 'Difference' }, null]);
  });

  it('picks the settlement out of the agreed lines and looks it up in the whole ledger by the loan name', async () => {
    expect([isSettlement('Interest paid \u2013 Loan A'), isSettlement('Interest charged \u2013 Loan A'), loanNameOf('Interest paid \u2013 Loan A')]).toEqual([true, false, 'loan a']);
    const { paper, it } = loanPaper();
    const entries = [
      { sourceRow: 1, date: '2024-06-30', description: 'Interest charged \u2013 Loan A', amount: '5000.00' },
      { sourceRow: 2, date: '2024-12-31', description: 'Interest paid \u2013 Loan A', amount: '3000.00' },
    ];
    const src = { id: 's', glInterest: { agreed: true, total: '8000.00', entries } } as unknown as RetainedGlSource;
    const rows = [
      ['Account', 'Date', 'Description', 'Reference', 'Debit', 'Credit'],
      ['9100', '2024-12-31', 'Interest paid - LOAN A', 'B1', '', '3000.00'],
      ['9100', '2024-12-31', 'Interest paid - loan a', 'B2', '', '3000.00'],
      ['9100', '2024-11-30', 'Interest paid - Loan B', 'B3', '', '700.00'],
      ['9100', '2025-03-31', 'Interest paid - Loan A', 'B4', '', '900.00'],
    ];
    const ledger = paperLedger(rows);
    const p = { ...paper, ledger };
    const withSrc = { ...it, loan: { ...it.loan!, imports: [src] } };
    expect(closingAccruedInterest(p, withSrc)).toEqual({ state: 'ready', charged: 500_000n, paid: 300_000n, accrued: 200_000n, settlements: 1, detail: 'Interest charged R5,000.00 less interest settled R3,000.00.' });
    expect(closingAccruedInterest(paper, withSrc).state === 'needs' && closingAccruedInterest(paper, withSrc)).toMatchObject({ detail: /^Needs the general ledger/ });
    const unagreed = { ...it, loan: { ...it.loan!, imports: [{ ...src, glInterest: { ...src.glInterest!, agreed: false } }] } };
    expect(closingAccruedInterest(p, unagreed)).toMatchObject({ state: 'needs', detail: /^Needs the interest charged/ });
  });
});
