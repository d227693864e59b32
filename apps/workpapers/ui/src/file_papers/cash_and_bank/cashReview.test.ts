import { describe, expect, it } from 'vitest';

import type { FilePaperLedgerTie } from '../shared/ledgerTie';
import { completeCashPaper, newCashAccount, newCashPaper, newFacility, type CashAccount, type CashPaper } from './cashPaper';
import { cashStepCounts, isMaterialItem, productMoney, reviewCashPaper, sameRate, wordingsDiffer } from './cashReview';

const pm = '1000';

function paperWith(accounts: Partial<CashAccount>[], more: Partial<CashPaper> = {}): CashPaper {
  const paper = newCashPaper({ clientName: 'Acme', yearEnd: '2026-02-28', preparerName: 'Thandi' });
  return {
    ...paper,
    accounts: accounts.map((a, i) => ({
      ...newCashAccount({ code: `84${i}0`, name: `Account ${i}`, current: '1000', prior: '1000' }, 'bank'),
      ...a,
    })),
    ...more,
  };
}

const group = (paper: CashPaper, id: string, tie: FilePaperLedgerTie | null = null) =>
  reviewCashPaper(paper, pm, tie).groups.find((g) => g.id === id)?.items ?? [];

describe('exact rates and products', () => {
  it.each([
    ['11.40', '17.8522', '203.52'],
    ['-11.40', '17.8522', '-203.52'],
    ['100', '1.005', '100.50'],
    ['1', '0.005', '0.01'],
    ['1', 'x', null],
  ])('%s at %s translates to %s', (amount, rate, rand) => expect(productMoney(amount, rate)).toBe(rand));

  it.each([
    ['17.85', '17.8500', true],
    ['17.85', '17.851', false],
    ['0', '-0.00', true],
    ['17,85', '17.85', false],
  ])('%s and %s are the same rate: %s', (a, b, same) => expect(sameRate(a, b)).toBe(same));

  it('a rate in the evidence that differs, or does not read, blocks; an equal rate at another scale does not', () => {
    const fx = (narrativeRate: string) => paperWith([{ kind: 'fx', foreignAmount: '11.40', rateUsed: '17.85', narrativeRate, current: '203.49' }]);
    const differ = (rate: string) => reviewCashPaper(fx(rate), pm, null).accounts[0]!.ratesDiffer;
    expect([differ('17.8500'), differ('17.851'), differ('about 17.85')]).toEqual([false, true, true]);
  });
});

describe('reconciliation differences', () => {
  it.each([
    ['foreign amount 11.40 at 17.8522 against 203.52', { kind: 'fx', foreignAmount: '11.40', rateUsed: '17.8522', current: '203.52' }, [], '203.52', '0'],
    ['cash book 1060, statement 1000, deposit 100, cheque 40', { current: '1060', statementRand: '1000' }, [['deposit', '100'], ['cheque', '40']], '1000', '0'],
    ['an unreadable reconciling amount', { current: '1060', statementRand: '1000' }, [['deposit', 'abc'], ['cheque', '40']], '1000', '60'],
    ['no reconciling items', { current: '1060.50', statementRand: '1000' }, [], '1000', '60.50'],
    ['no statement', { current: '1060', statementRand: null }, [], null, null],
    ['no translated amount yet', { kind: 'fx', foreignAmount: '11.40', rateUsed: null, current: '203.52' }, [], null, null],
  ] as const)('%s', (_, account, items, statement, difference) => {
    const paper = paperWith([account as Partial<CashAccount>]);
    paper.reconciling = items.map(([kind, amount], i) => ({
      id: `r${i}`, accountId: paper.accounts[0]!.id, kind, date: '', reference: '', description: '', amount,
    }));
    const measured = reviewCashPaper(paper, pm, null).accounts[0]!;
    expect([measured.statementRand, measured.reconDifference]).toEqual([statement, difference]);
  });

  it('a missing statement and an unexplained difference are review points; an explained one is not', () => {
    const paper = paperWith([
      { name: 'Cheque account', statementRand: null },
      { name: 'Call account', statementRand: '990' },
      { name: 'Savings', statementRand: '990', reconExplanation: 'Bank charges' },
    ]);
    expect(group(paper, 'recon')).toEqual([
      'Cheque account has no bank statement or cash count in rand.',
      'Call account does not agree to the statement. Explain the difference.',
    ]);
  });
});

describe('confirmations and cash counts', () => {
  it('a blank count asks for the count and never for a difference; a counted difference needs its explanation', () => {
    const paper = paperWith([{ name: 'Petty cash', kind: 'cash', current: '500' }]);
    const id = paper.accounts[0]!.id;
    paper.cashCounts = [{ accountId: id, countDate: '2026-02-28', amount: '', evidence: 'C1', differenceExplanation: '' }];
    expect(group(paper, 'confirm')).toEqual(['Petty cash needs a cash count: the date, the amount counted, and the evidence.']);
    paper.cashCounts = [{ accountId: id, countDate: '2026-02-28', amount: '480', evidence: 'C1', differenceExplanation: '' }];
    expect(group(paper, 'confirm')).toEqual(['Petty cash: the cash count differs from the trial balance. Explain the difference.']);
  });

  it('a bank confirmation is complete only with every field and both answers', () => {
    const paper = paperWith([{ name: 'FNB cheque', current: '1000' }]);
    const confirmation = {
      accountId: paper.accounts[0]!.id, bankName: 'FNB', sentDate: '2026-03-01', receivedDate: '2026-03-10', confirmedBalance: '1000',
      facilitiesConfirmed: 'yes' as const, securitiesConfirmed: 'unset' as const, evidence: 'B1', differenceExplanation: '',
    };
    paper.confirmations = [confirmation];
    expect(group(paper, 'confirm')).toEqual([
      'FNB cheque needs a bank confirmation: bank, date sent, date received, confirmed balance, facilities, securities, and the evidence.',
    ]);
    paper.confirmations = [{ ...confirmation, securitiesConfirmed: 'no', confirmedBalance: '900' }];
    expect(group(paper, 'confirm')).toEqual(['FNB cheque: the confirmed balance differs from the trial balance. Explain the difference.']);
  });
});

describe('procedures, facilities, samples and sign-off', () => {
  it('the confirmation procedure marked not applicable gives only the required point, even with a reason', () => {
    const paper = paperWith([{}]);
    paper.procedures = paper.procedures.map((p) => ({ ...p, status: 'done', evidenceRef: 'W1' }));
    paper.procedures = paper.procedures.map((p) => (p.id === 'cash-confirm' ? { ...p, status: 'not-applicable', reason: 'Only cash' } : p));
    expect(group(paper, 'procedures')).toEqual([
      'Bank confirmations are required. Not applicable is not an answer for the confirmation procedure.',
    ]);
  });

  it.each([
    ['Debt to EBITDA  below 3 times', 'debt to ebitda below   3 TIMES', false],
    [' Cession of debtors', 'cession of debtors ', false],
    ['Cession of debtors', 'Cession of book debts', true],
  ])('%j against %j differs: %s', (a, b, differs) => expect(wordingsDiffer(a, b)).toBe(differs));

  it('covenants differing only in case and spacing raise no difference point', () => {
    const paper = paperWith([{}], { facilitiesMode: 'recorded' });
    paper.facilities = [{
      ...newFacility(paper), facility: 'Overdraft', limit: '500000', rate: 'prime', utilised: '0', securityPledged: 'Cession of debtors',
      covenants: 'Debt to EBITDA  below 3', afsSecurity: 'cession of  debtors', afsCovenants: 'debt to ebitda below 3',
      compliant: 'yes', complianceEvidence: 'F2',
    }];
    expect(group(paper, 'facilities')).toEqual([]);
    paper.facilities = [{ ...paper.facilities[0]!, afsCovenants: 'Debt to EBITDA below 4' }];
    expect(group(paper, 'facilities')).toEqual([
      'Overdraft: the covenants in the facility letter differ from the financial statements. Explain the difference before sign-off.',
    ]);
  });

  it.each([
    ['material', '10', true],
    ['monetary unit', '5000', false],
    ['', '1000.01', true],
    ['', '-1000.01', true],
    ['', '1000', false],
  ])('an item selected as %j for %s is material: %s', (selectionMethod, amount, material) => {
    expect(isMaterialItem({ selectionMethod, amount }, pm)).toBe(material);
  });

  it('open procedures read by reference, material label and monetary unit sample', () => {
    const item = (id: string, reference: string, selectionMethod: string, ticks: string[]) => ({
      id, kind: 'receipt' as const, date: '', reference, description: '', amount: '10', evidence: '', selectionMethod, ticks, noteRef: '', difference: '0',
    });
    const paper = paperWith([{}], {
      populationEvidence: 'CB1',
      receipts: [item('p1', 'DEP7', 'material', ['cash-receipt-bank', 'cash-receipt-support']), item('p2', '', '', [])],
      musReceipts: [item('p3', 'DEP9', 'monetary unit', ['cash-receipt-bank'])],
    });
    expect(group(paper, 'receipts')).toEqual([
      'DEP7 is a material receipt: procedure R3 is not ticked.',
      'p2 (receipt): procedure R1, R2, R3 are not ticked.',
      'DEP9 in the monetary unit sample: procedure R2, R3 are not ticked.',
    ]);
  });

  it('a code on the lead twice is a sign-off point; codes that only fold alike are not', () => {
    const paper = paperWith([{ code: '6/42/10/8400' }, { code: '6/42/10/8400' }, { code: '6-42-10-8400' }]);
    expect(group(paper, 'conclusion').length).toBeGreaterThan(0);
    expect(group(paper, 'sign-off')).toEqual(['Account 8400 is on the lead more than once.']);
  });

  it('with no accounts the reconciliation, confirmation and foreign-currency steps are not counted and the lead counts', () => {
    const paper = paperWith([]);
    const counts = cashStepCounts(paper, reviewCashPaper(paper, pm, null));
    expect(Object.keys(counts)).not.toContain('recon');
    expect(Object.keys(counts)).not.toContain('confirm');
    expect(Object.keys(counts)).not.toContain('fx');
    expect(counts.lead).toBeGreaterThanOrEqual(1);
    expect(counts.conclusion).toBe(2 + 1); // the conclusion's two and "Import the cash and bank accounts before sign-off."
  });

  it('the ledger tie turns into foreign-currency points only once it has been read', () => {
    const paper = paperWith([{ code: '8500', name: 'USD account', kind: 'fx', foreignAmount: '1', rateUsed: '18', narrativeRate: '18', current: '18' }]);
    expect(group(paper, 'fx', null)).toEqual([]);
    expect(group(paper, 'fx', { source: 'missing', notice: '', balanced: null, accounts: [] })).toEqual([
      'The cleaned general ledger was not read. Underlying foreign-currency postings cannot be shown.',
    ]);
    const none: FilePaperLedgerTie = { source: 'cleaned-gl', notice: '', balanced: true, accounts: [
      { accountCode: '8500', accountName: '', found: true, ledgerMoved: '0', notice: '', lines: [] },
    ] };
    expect(group(paper, 'fx', none)).toEqual([
      'The cleaned general ledger has no postings for 8500 USD account. Run Ledger Tidy on that account, or record why this foreign-currency account has no movement.',
    ]);
  });
});

describe('the saved document', () => {
  it('an older paper opens with the later lists empty and every item ticked as nothing', () => {
    const saved = paperWith([]) as unknown as Record<string, unknown>;
    delete saved.musReceipts;
    delete saved.musPayments;
    delete saved.notes;
    saved.cutoff = [{ id: 'c1', side: 'before', date: '', reference: '', description: '', amount: '1', evidence: '', noteRef: '', difference: '0' }];
    const paper = completeCashPaper(saved as unknown as CashPaper);
    expect([paper.musReceipts, paper.musPayments, paper.notes, paper.cutoff[0]!.ticks]).toEqual([[], [], [], []]);
  });

  it('a new facility takes the count plus one, raised past ids in use', () => {
    const paper = paperWith([]);
    paper.facilities = [{ ...newFacility(paper), id: 'facility-1' }, { ...newFacility(paper), id: 'facility-3' }];
    expect(newFacility(paper).id).toBe('facility-4');
    paper.facilities = [{ ...newFacility(paper), id: 'facility-2' }];
    expect(newFacility(paper).id).toBe('facility-3');
  });
});
