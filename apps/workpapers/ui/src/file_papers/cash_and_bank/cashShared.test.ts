import { describe, expect, it } from 'vitest';

import type { FilePaperSharedState, SharedSampleItem } from '../shared/filePaperApi';
import { newCashAccount, newCashPaper, type CashAccount, type CashPaper } from './cashPaper';
import {
  applySharedCash,
  cashDrift,
  duplicateNotes,
  mergeTestingView,
  pullFromShared,
  reconPacketFromPaper,
  refreshFromPlanner,
  splitPlanner,
  testingView,
  type CashBookLine,
} from './cashShared';

const pm = '1000';

function paperWith(accounts: [string, CashAccount['kind'], Partial<CashAccount>?][], more: Partial<CashPaper> = {}): CashPaper {
  const paper = newCashPaper({ clientName: 'Acme', yearEnd: '2026-02-28', preparerName: 'Thandi' });
  return {
    ...paper,
    accounts: accounts.map(([code, kind, extra]) => ({ ...newCashAccount({ code, name: `Account ${code}`, current: '1060', prior: '900' }, kind), ...extra })),
    ...more,
  };
}

function state(more: Partial<FilePaperSharedState>): FilePaperSharedState {
  return {
    trialBalanceAvailable: true, sourcePath: '', sheetName: '', lineCount: 0, modifiedOn: '', openingBalancePresent: false,
    sampleFiles: [], bankRecon: null, bankActivity: null, sampleItems: [], sampleAccountCodes: [], note: '', ...more,
  };
}

const sampleItem = (populationItemId: string, side: string, selectionMethod: string, amount = '1500.00'): SharedSampleItem => ({
  id: `s-${populationItemId}`, populationItemId, date: '2026-01-05', reference: `R${populationItemId}`, description: 'Receipt',
  amount, account: '8400', fileName: 'audit-sample.cash-and-bank.v1.json', selectionMethod, side,
});

const recon = (accountCode: string) => ({
  schema: 'ledvik.bankRecon.v1', accountCode, cashbookBalance: '1060', statementBalance: '1000', difference: '0',
  items: [
    { id: 'd1', date: '2026-02-27', reference: 'DEP1', description: 'Deposit', amount: '100.00', side: '', kind: 'deposit' },
    { id: 'c1', date: '2026-02-26', reference: 'CHQ1', description: 'Cheque', amount: '40', side: '', kind: 'cheque' },
  ],
  cutoff: [
    { id: 'k1', date: '2026-02-28', reference: 'K1', description: 'Before', amount: '5', side: 'before', kind: '' },
    { id: 'k2', date: '2026-03-01', reference: 'K2', description: 'Odd', amount: '5', side: 'later', kind: '' },
  ],
});

describe('the pull from the shared state', () => {
  it('an activity line with a debit and a credit gives two population lines, the second with ":credit"', () => {
    const pull = pullFromShared(state({
      bankActivity: { lines: [
        { id: 'a1', accountCode: '8400', date: '2026-01-02', reference: 'X', description: 'Both', debit: '10.50', credit: '3' },
        { id: 'a2', accountCode: '8400', date: '2026-01-03', reference: 'Y', description: 'Credit', debit: '', credit: '7.00' },
      ] },
    }));
    expect(pull.lines.map((l) => [l.id, l.kind, l.amount])).toEqual([
      ['a1', 'receipt', '10.50'], ['a1:credit', 'payment', '3'], ['a2', 'payment', '7.00'],
    ]);
    const paper = applySharedCash(paperWith([['8400', 'bank']]), pull, pm);
    expect(paper.population.map((l) => [l.id, l.amount])).toEqual([['a1', '10.50'], ['a1:credit', '3'], ['a2', '7']]);
    expect(paper.populationEvidence).toBe('3 ledger lines for the selected cash and bank accounts');
  });

  it('a reconciliation matching no account changes no statement and adds no items', () => {
    const paper = paperWith([['8400', 'bank']]);
    const after = applySharedCash(paper, pullFromShared(state({ bankRecon: { ...recon('9999'), cutoff: [] } })), pm);
    expect(after).toEqual(paper);
  });

  it('fills a blank statement and empty items, keeps a saved statement and adds nothing to a paper with items', () => {
    const pull = pullFromShared(state({ bankRecon: recon('06/8400') }));
    const fresh = applySharedCash(paperWith([['8400', 'bank']]), pull, pm);
    expect(fresh.accounts[0]!.statementRand).toBe('1000');
    expect(fresh.reconciling.map((i) => [i.id, i.kind, i.amount, i.accountId])).toEqual([
      ['d1', 'deposit', '100', 'tb:8400'], ['c1', 'cheque', '40', 'tb:8400'],
    ]);
    expect(fresh.cutoffMode).toBe('items');
    expect(fresh.cutoff.map((i) => i.id)).toEqual(['k1']);

    const own = { id: 'recon-cheque-1', accountId: 'tb:8400', kind: 'cheque' as const, date: '', reference: '', description: '', amount: '60' };
    const saved = paperWith([['8400', 'bank', { statementRand: '1120' }]], { reconciling: [own], cutoffMode: 'none' });
    const after = applySharedCash(saved, pull, pm);
    expect(after.accounts[0]!.statementRand).toBe('1120');
    expect(after.reconciling).toEqual([own]);
    expect(after.cutoff).toEqual([]);
  });
});

describe('the Planner sample', () => {
  it.each([
    ['Debits', 'receipt'], ['RECEIPT side', 'receipt'], ['Credits', 'payment'], ['payments', 'payment'], ['', null], ['other', null],
  ])('a side reading %j is %s', (side, kind) => {
    const split = splitPlanner(pullFromShared(state({ sampleItems: [sampleItem('p1', side, 'monetary unit')] })).plannerItems);
    expect(split.monetaryUnit.map((i) => i.kind)).toEqual(kind === null ? [] : [kind]);
  });

  it('splits material from the rest, normalises amounts and drops items without a population id', () => {
    const pull = pullFromShared(state({ sampleItems: [
      sampleItem('p1', 'debit', 'material'), sampleItem('p2', 'credit', 'monetary unit', '20.5'), { ...sampleItem(' ', 'debit', 'material'), id: '' },
    ] }));
    const split = splitPlanner(pull.plannerItems);
    expect(split.performance.map((i) => [i.id, i.amount])).toEqual([['p1', '1500']]);
    expect(split.monetaryUnit.map((i) => [i.id, i.amount])).toEqual([['p2', '20.50']]);
  });

  it('"Use material items" without performance items empties receipts and payments', () => {
    const pull = pullFromShared(state({ sampleItems: [sampleItem('p2', 'credit', 'monetary unit')] }));
    const had = applySharedCash(paperWith([['8400', 'bank']]), pullFromShared(state({ sampleItems: [sampleItem('p1', 'debit', 'material')] })), pm);
    expect(had.receipts).toHaveLength(1);
    const cleared = applySharedCash({ ...had, receipts: [], payments: [] }, pull, pm, 'material');
    expect([cleared.receipts, cleared.payments]).toEqual([[], []]);
  });

  it('refreshing from the Planner keeps the work on items still selected; drift counts new and gone rows', () => {
    const first = pullFromShared(state({ sampleItems: [sampleItem('p1', 'debit', 'material'), sampleItem('p2', 'debit', 'monetary unit')] }));
    const paper = applySharedCash(paperWith([['8400', 'bank']]), first, pm);
    const worked = { ...paper, receipts: paper.receipts.map((i) => ({ ...i, ticks: ['cash-receipt-bank'], noteRef: 'N1' })) };
    const second = pullFromShared(state({ sampleItems: [sampleItem('p1', 'debit', 'material'), sampleItem('p3', 'credit', 'material')] }));
    expect(cashDrift(worked, second, null)).toEqual({ newOnPlanner: 1, goneFromPlanner: 1, ledgerLines: null, populationStale: false });
    const refreshed = refreshFromPlanner(worked, second);
    expect(refreshed.receipts.map((i) => [i.id, i.ticks, i.noteRef])).toEqual([['p1', ['cash-receipt-bank'], 'N1']]);
    expect(refreshed.payments.map((i) => [i.id, i.ticks])).toEqual([['p3', []]]);
    expect(refreshed.musReceipts).toEqual([]);
    expect(cashDrift(worked, null, null).newOnPlanner).toBe(0);
  });
});

describe('what the paper publishes and notes', () => {
  it.each([
    ['one bank account with a statement and no items', [['8400', 'bank', { statementRand: '1000' }]], '8400', '60'],
    ['foreign currency and cash only', [['8500', 'fx'], ['8100', 'cash', { statementRand: '1060' }]], null, null],
    ['no statement on the bank account', [['8400', 'bank']], null, null],
  ] as const)('%s', (_, accounts, code, difference) => {
    const packet = reconPacketFromPaper(paperWith(accounts as unknown as [string, CashAccount['kind'], Partial<CashAccount>?][]));
    expect(packet === null ? null : [packet.accountCode, packet.difference]).toEqual(code === null ? null : [code, difference]);
  });

  it('the account with reconciling items publishes before another bank account, with its items and the cut-off', () => {
    const paper = paperWith([['8400', 'bank', { statementRand: '1000' }], ['8410', 'cash', { statementRand: '1000' }]], {
      reconciling: [{ id: 'recon-deposit-1', accountId: 'tb:8410', kind: 'deposit', date: '', reference: 'D', description: '', amount: '60' }],
    });
    const packet = reconPacketFromPaper(paper)!;
    expect([packet.accountCode, packet.difference, packet.items.map((i) => [i.id, i.kind, i.side])]).toEqual([
      '8410', '0', [['recon-deposit-1', 'deposit', '']],
    ]);
  });

  it('two equal cash-book lines give one note with the count and both stay', () => {
    const line = (id: string, reference: string): CashBookLine => ({ id, accountCode: '8400', kind: 'receipt', date: '', reference, description: '', amount: '10' });
    const lines = [line('a', 'DEP1'), line('b', 'DEP1'), line('c', ''), line('d', ''), line('e', 'DEP2')];
    expect(duplicateNotes(lines)).toEqual([
      'DEP1 for R 10.00 on 8400 appears 2 times. The paper keeps every line.',
      'A blank reference for R 10.00 on 8400 appears 2 times. The paper keeps every line.',
    ]);
    const paper = applySharedCash(paperWith([['8400', 'bank']]), { recon: null, lines, cutoff: [], plannerItems: [], savedSampleIds: [] }, pm);
    expect(paper.population).toHaveLength(5);
  });
});

describe('the testing view', () => {
  it('shows receipts as debits and payments as credits with the material flag, and takes ticks back', () => {
    const pull = pullFromShared(state({ sampleItems: [sampleItem('p1', 'debit', 'material', '10'), sampleItem('p2', 'credit', 'monetary unit')] }));
    const paper = applySharedCash(paperWith([['8400', 'bank']], {
      cutoff: [{ id: 'k1', side: 'after', date: '', reference: '', description: '', amount: '5000', evidence: '', ticks: [], noteRef: '', difference: '0' }],
    }), pull, pm);
    const view = testingView(paper, pm);
    expect(view.debits.map((r) => [r.id, r.material])).toEqual([['p1', true]]);
    expect(view.credits.map((r) => [r.id, r.material])).toEqual([['p2', false]]);
    expect(view.cutoff.map((r) => [r.account, r.material])).toEqual([['After year end', true]]);
    expect(view.procedures.map((p) => p.number)).toEqual(['R1', 'R2', 'R3', 'P1', 'P2', 'P3', 'P4', 'C1']);
    const edited = {
      ...view,
      notes: [{ id: 'n1', label: 'N1', body: 'Seen' }],
      credits: view.credits.map((r) => ({ ...r, ticks: ['cash-payment-bank'], difference: '2' })),
      cutoff: view.cutoff.map((r) => ({ ...r, ticks: ['cash-cutoff-period'], noteRef: 'N1' })),
    };
    const merged = mergeTestingView(paper, edited);
    expect(merged.musPayments.map((i) => [i.ticks, i.difference])).toEqual([[['cash-payment-bank'], '2']]);
    expect(merged.cutoff[0]!.noteRef).toBe('N1');
    expect(merged.notes).toEqual(edited.notes);
    expect(merged.receipts).toEqual(paper.receipts);
  });
});
