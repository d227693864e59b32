import { describe, expect, it } from 'vitest';

import { checkTradePaperComplete } from './completion';
import type { PartyWork, PaymentRow, TradePaper } from './document';
import { newPartyWork, newResponse } from './document';
import { paper, tbSource } from './tradeFixture.test-support';

const done = { status: 'completed' as const, evidence: 'Agreed to the signed AFS.', finding: 'No exception.' };

const withParty = (change: (w: PartyWork) => void): TradePaper =>
  paper('debtors', (p) => {
    const w = newPartyWork();
    change(w);
    p.work['account:1100'] = w;
  });

const payment = (date: string, more: Partial<PaymentRow> = {}): PaymentRow => ({
  id: 'payment:1',
  date,
  supplier: 'Supplier',
  amount: '100',
  reference: '',
  selected: false,
  servicePeriod: '',
  recordedAtYearEnd: 'unknown',
  liability: '',
  response: newResponse(),
  ...more,
});

const settledOn = (date: string, amount = '500') =>
  withParty((w) => {
    w.settlement = { ...w.settlement, amount, date, evidence: 'Bank statement 3 March.', cutoff: 'Invoices dated before year end.' };
  });

describe('the completion check before a save', () => {
  it('passes a new paper', () => {
    expect(checkTradePaperComplete(paper())).toEqual([]);
    expect(checkTradePaperComplete(paper('creditors'))).toEqual([]);
  });

  it('gives each message once', () => {
    const p = paper('debtors', (x) => {
      x.lead.prior = { ...done, evidence: '' };
      x.lead.casts = { ...done, evidence: ' ' };
      x.lead.movement = { status: 'not_applicable', evidence: '', finding: '' };
    });
    expect(checkTradePaperComplete(p)).toEqual(['Completed procedures need evidence and a finding.', 'N/A needs a reason.']);
  });

  it.each([
    ['1 000', ['Correct incomplete monetary inputs before saving or exporting.']],
    ['', []],
    ['-12.50', []],
    ['12.505', ['Correct incomplete monetary inputs before saving or exporting.']],
  ])('reads a material amount of %j', (material, messages) => {
    expect(checkTradePaperComplete(paper('debtors', (p) => (p.material = material)))).toEqual(messages);
  });

  it('takes the trial-balance figures from the selected lead, not the typed ones', () => {
    const p = paper('debtors', (x) => {
      x.leadAmounts.currentTB = 'see TB';
      x.tbLead = { source: tbSource([['1100', 'Debtors', '100', '']]), accounts: ['1100'], sign: '1' };
    });
    expect(checkTradePaperComplete(p)).toEqual([]);
  });

  it.each([
    ['on the year end', settledOn('2025-02-28'), ['Subsequent settlement needs a positive/zero amount, post-year-end date and evidence.']],
    ['the day after', settledOn('2025-03-01'), []],
    [
      'without a cut-off note',
      withParty((w) => (w.settlement = { ...w.settlement, amount: '500', date: '2025-03-01', evidence: 'Bank.' })),
      ['Say how you confirmed these payments are not for invoices raised after year end.'],
    ],
    ['a negative amount', settledOn('2025-03-01', '-5'), ['Subsequent settlement needs a positive/zero amount, post-year-end date and evidence.']],
  ])('checks a settlement %s', (_name, p, messages) => {
    expect(checkTradePaperComplete(p)).toEqual(messages);
  });

  it.each([
    ['0', '2025-03-05', []],
    ['-1', '2025-03-05', ['Each further receipt or payment needs a post-year-end date and an amount of zero or more.']],
    ['10', '2025-02-01', ['Each further receipt or payment needs a post-year-end date and an amount of zero or more.']],
    ['10', '2025-02-30', ['Each further receipt or payment needs a post-year-end date and an amount of zero or more.', 'Correct invalid procedure dates.']],
    ['', '', []],
  ])('checks a further receipt of %j dated %j', (amount, date, messages) => {
    const p = withParty((w) => {
      w.settlement.more = [{ id: 'm1', date, amount }];
      w.settlement.cutoff = 'Invoices dated before year end.';
    });
    expect(checkTradePaperComplete(p)).toEqual(messages);
  });

  it('refuses a receipt dated before the confirmation was sent', () => {
    const p = withParty((w) => (w.confirmation = { ...w.confirmation, sentAt: '2025-03-02', receivedAt: '2025-03-01', evidence: 'Reply on file.' }));
    expect(checkTradePaperComplete(p)).toEqual(['Confirmation receipt cannot precede sending.']);
    const unsent = withParty((w) => (w.confirmation = { ...w.confirmation, receivedAt: '2025-03-01', evidence: 'Reply on file.' }));
    expect(checkTradePaperComplete(unsent)).toEqual(['Record sending and receipt evidence separately.']);
  });

  it('checks the completed party procedures', () => {
    const p = withParty((w) => {
      w.related = 'yes';
      w.confirmation.reviewStatus = 'completed';
      w.confirmation.evidence = 'Reply.';
      w.confirmation.response = 'Agreed.';
      w.statement = { ...w.statement, status: 'completed', evidence: 'Statement.', explanation: 'Agreed.', date: '2025-03-01', balance: '10', reconciling: '' };
    });
    expect(checkTradePaperComplete(p)).toEqual([
      'Reviewed confirmation responses need sent and received dates.',
      'Completed statement reconciliation needs the statement date, balance and reconciling amount.',
      'Related-party designation needs a reason.',
    ]);
  });

  it.each([
    ['starting on the year end', '2025-02-28', '2025-03-31', ['2025-03-10', '2025-03-20']],
    ['ending before it starts', '2025-03-31', '2025-03-01', ['2025-03-10']],
    ['with a row outside it', '2025-03-01', '2025-03-31', ['2025-04-01']],
  ])('refuses a liabilities search window %s', (_name, start, end, dates) => {
    const p = paper('creditors', (x) => {
      x.liabilities = { ...x.liabilities, start, end, rows: dates.map((d, i) => payment(d, { id: `payment:${i}` })) };
    });
    expect(checkTradePaperComplete(p)).toEqual(['The retained payments must fit the stated post-year-end search window.']);
  });

  it('needs a threshold, completeness evidence and the liability decisions for selected payments', () => {
    const row = payment('2025-03-10', { selected: true, response: done });
    const p = paper('creditors', (x) => (x.liabilities = { ...x.liabilities, start: '2025-03-01', end: '2025-03-31', rows: [row] }));
    expect(checkTradePaperComplete(p)).toEqual([
      'Selected payments need an explicit nonnegative threshold and population completeness evidence.',
      'Completed liability searches need the supply period, recorded-at-year-end decision and liability assessment.',
    ]);
    const complete = {
      ...p,
      liabilities: { ...p.liabilities, threshold: '0', completeness: 'Full bank listing.', rows: [{ ...row, servicePeriod: 'February', recordedAtYearEnd: 'yes', liability: 'Recorded.' }] },
    };
    expect(checkTradePaperComplete(complete)).toEqual([]);
  });

  it('checks comparison reviews and group procedures', () => {
    const p = paper('debtors', (x) => {
      x.comparison.reviews['C1'] = { identity: 'same_party', identityEvidence: '', response: newResponse() };
      x.comparison.groupProcedures.Gone.response = { status: 'not_applicable', evidence: '', finding: '' };
    });
    expect(checkTradePaperComplete(p)).toEqual(['Comparison identity decisions need supporting evidence.', 'N/A needs a reason.']);
  });
});
