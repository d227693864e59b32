import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';

import { line, paperLedger, readyPaper, source } from '../rules/balanceFixture.test-support';
import { runContractualCalculation } from '../rules/calculation';
import type { BalanceItem, BalancePaper, LoanWork } from '../rules/document';
import { newLoanWork } from '../rules/loan';
import { recordSelection } from '../rules/selection';
import { LoanPanel } from './LoanPanel';
import { loanChange } from './loanSlots';
import { itemSignoffBasis } from '../rules/working';

const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ').trim();
const noop = () => {};
const code = '7100/201';

function paperWith(kind: BalancePaper['kind'], verifiedDate?: string): { paper: BalancePaper; item: BalanceItem } {
  const base = readyPaper(kind);
  const one: BalanceItem = { ...base.items[0]!, accountCode: code, closing: kind === 'loans-to-group' ? '110000' : '-110000' };
  const prior = kind === 'loans-to-group' ? '100000' : '-100000';
  const rows = [['Account', 'Date', 'Description', 'Reference', 'Debit', 'Credit'], ...Array.from({ length: 30 }, (_, i) => [code, '2024-04-01', `Advance ${i}`, `A${i}`, '10.00', ''])];
  const paper: BalancePaper = { ...base, accounts: [code], periodStart: '2024-03-01', source: source([line(code, one.closing, prior)]), items: [one], ledger: paperLedger(rows) };
  const work = newLoanWork(paper, one);
  work.draft = { ...work.draft, bearsInterest: 'yes', ratePercent: '10', repaymentChoice: 'on-demand', evidence: 'AFS', ...(verifiedDate ? { verifiedDate } : {}) };
  work.confirmed = true;
  const item = { ...one, loan: work };
  return { paper: { ...paper, items: [item] }, item };
}

async function ran(kind: BalancePaper['kind'], verifiedDate?: string) {
  const { paper, item } = paperWith(kind, verifiedDate);
  const out = await runContractualCalculation(paper, item, '2026-01-01T00:00:00Z', 'CALC-7', () => ({ paper, item }));
  if (!out.ok) throw new Error(out.message);
  const done = { ...item, loan: out.value };
  return { paper: { ...paper, items: [done] }, item: done };
}

const shown = (paper: BalancePaper, item: BalanceItem, selected = true) =>
  text(renderToStaticMarkup(<LoanPanel paper={paper} item={item} onLoanChange={noop} latest={() => ({ paper, item })} selected={selected} onPrepareLetter={noop} />));

describe('the loan panel', () => {
  it('offers the set-up on a loan kind and nothing on prepayments', () => {
    const p = readyPaper();
    expect(shown(p, p.items[0]!)).toContain('Optional contractual recalculation Use the loan engine to test ordinary terms.');
    expect(shown(p, p.items[0]!)).toContain('Set up contractual calculation');
    const pre = readyPaper('prepayments');
    expect(shown(pre, pre.items[0]!)).toBe('');
  });

  it('shows a current result, and the same result as stale once the rate is edited', async () => {
    const { paper, item } = await ran('loans-to-group');
    const page = shown(paper, item);
    expect(page).toContain('Current calculation');
    expect(page).toContain('Closing principal R100,000.00');
    expect(page).toContain('Calculation reference: CALC-7');
    expect(page).toContain('Interest for the year 01/03/2024 to 28/02/2025 Nothing to compare yet');
    expect(page).toContain('General ledger lines for this account');
    expect(page).toContain('Rows 1\u201325 of 30');
    expect(page).toContain('Search in this group');
    const edited: BalanceItem = { ...item, loan: { ...item.loan!, draft: { ...item.loan!.draft, ratePercent: '11' } } as LoanWork };
    const stale = shown({ ...paper, items: [edited] }, edited);
    expect(stale).toContain('STALE calculation \u2014 inputs changed');
    expect(stale).not.toContain('Interest for the year');
  });

  it('notes a part year for a loan verified inside the year', async () => {
    const { paper, item } = await ran('loans-to-group', '2024-06-30');
    expect(shown(paper, item)).toContain('01/07/2024 to 28/02/2025 Nothing to compare yet');
    expect(shown(paper, item)).toContain('This loan starts after the first day of the year, so the figure covers part of the year only.');
  });

  it('reads a payable result as amounts owed and asks for the selection before a run', async () => {
    const { paper, item } = await ran('loans-from-group');
    const page = shown(paper, item, false);
    expect(page).toContain('Amount still owed R100,000.00');
    expect(page).toContain('Trial balance, as an amount owed R110,000.00');
    expect(page).toContain('Record the selection on the reconciliation page before this calculation.');
    expect(page).not.toContain('Run contractual calculation');
    const chosen = recordSelection(paper, 'full', [], 'All', '', '2026-01-01T00:00:00.000Z');
    if (!chosen.ok) throw new Error(chosen.message);
    expect(shown(chosen.paper, item)).toContain('Run contractual calculation');
  });

  it('keeps a loan change behind the staleness guard', async () => {
    const { paper, item } = await ran('loans-to-group');
    const chosen = recordSelection(paper, 'full', [], 'All', '', '2026-01-01T00:00:00.000Z');
    if (!chosen.ok) throw new Error(chosen.message);
    const signed = { ...item, conclusion: 'Fair', signoff: 'T' };
    const q = { ...chosen.paper, items: [signed] };
    const p = { ...q, items: [{ ...signed, signoffBasis: itemSignoffBasis(q, signed) }] };
    const unticked = loanChange(p, 'a', (l) => l && { ...l, confirmed: false });
    expect([unticked.items[0]!.loan!.confirmed, unticked.history.length]).toEqual([false, p.history.length + 1]);
    expect(loanChange({ ...p, ...unticked }, 'a', (l) => l && { ...l, addressee: 'CFO' }).history.length).toBe(unticked.history.length);
    expect('loan' in loanChange(p, 'a', () => undefined).items[0]!).toBe(false);
  });
});
