import { describe, expect, it } from 'vitest';

import type { TradeKind, TradePaper } from './document';
import { newPartyWork } from './document';
import {
  ageingTie,
  cardTieLine,
  comparativeText,
  canTick,
  controlAmount,
  currencyAgrees,
  currencyOfRecords,
  daysBlankReason,
  formatAmount,
  leadAmountsUsed,
  leadDifferences,
  reconcilingBlankNote,
  reconcilingNote,
  reportCurrencyConflicts,
  selectedAccounts,
  searchTrialBalance,
  setTrialBalanceLead,
  settledShare,
  statementDifference,
  stillOpen,
  tradeDays,
  trialBalanceSentence,
  trialBalanceOffer,
  trialBalanceSourceForCard,
} from './tieOut';
import { paper, partyRow, report, source, tbSource } from './tradeFixture.test-support';

const leadOn = (kind: TradeKind, lines: [string, string, string, string][], accounts: string[]): TradePaper => {
  const r = setTrialBalanceLead(paper(kind), tbSource(lines), accounts, '2026-01-01T00:00:00Z');
  if (r.message) throw new Error(r.message);
  return r.paper;
};

describe('the trial-balance lead', () => {
  it('turns a creditors lead into the amount owed', () => {
    const p = leadOn('creditors', [['2000', 'Trade creditors', '-1000', '-800'], ['2010', 'Accruals', '-250.50', ''], ['2100', 'VAT', '-5', '-5']], ['2000', '2010']);
    expect(controlAmount(p)).toBe('1250.50');
    expect(trialBalanceSentence(p)).toBe('Trial balance credit of R1,250.50, so R1,250.50 owed to suppliers.');
    expect(leadAmountsUsed(p)).toMatchObject({ currentTB: '1250.50', priorTB: '' });
    expect(p.scope.description).toBe('Selected TB controls: 2000, 2010');
    expect(p.scope.evidence).toBe(`TB.xlsx; source ${'f'.repeat(64)}`);
  });

  it('shows a debtors lead in credit as an overpayment and leaves debtor days blank', () => {
    const p = leadOn('debtors', [['1100', 'Debtors', '-40', '']], ['1100']);
    expect(trialBalanceSentence(p)).toBe('Trial balance credit of R40.00. That is a credit balance / overpayment, shown as (R40.00).');
    const withDays = { ...p, days: { ...p.days, denominator: '1000', periodDays: '365' } };
    expect(tradeDays(withDays)).toBeNull();
    expect(daysBlankReason(withDays)).toBe('This is a credit balance / overpayment, so debtor days stay blank.');
    expect(trialBalanceSentence(leadOn('debtors', [['1100', 'Debtors', '0', '']], ['1100']))).toBe('The selected trial-balance accounts add to nil.');
  });

  it('refuses an account whose closing amount is not an exact cent, and one not in the trial balance', () => {
    const lines: [string, string, string, string][] = [['1100', 'Debtors', '12.345', ''], ['1200', 'Other', '5', '']];
    expect(canTick({ current: '12.345' })).toBe(false);
    const r = setTrialBalanceLead(paper(), tbSource(lines), ['1100', '9999']);
    expect(r.message).toBe('1100 Debtors: closing 12.345 is not an exact cent. The stored amount was kept and was not rounded. It cannot be selected. 9999 is not in this trial balance.');
    expect(r.paper.tbLead).toBeUndefined();
    expect(r.paper.tbDraft?.accounts).toEqual(['1100', '9999']);
    expect(setTrialBalanceLead(paper(), tbSource(lines, '2024-02-29'), ['1200']).message).toBe('Use a reviewed closing trial balance for this year end.');
    expect(setTrialBalanceLead(paper(), tbSource([['1200', 'A', '1', ''], ['1200', 'B', '2', '']]), ['1200']).message).toMatch(/^These account codes are repeated/);
    expect(setTrialBalanceLead(paper(), tbSource(lines), ['1200', '1200']).message).toBe(
      'Select valid, distinct TB accounts with exact closing amounts and an explicit sign presentation.',
    );
  });

  it('reopens completed lead work and keeps the earlier lead when the lead changes', () => {
    const lines: [string, string, string, string][] = [['1100', 'Debtors', '100', ''], ['1200', 'Other', '5', '']];
    const first = leadOn('debtors', lines, ['1100']);
    first.lead.prior = { status: 'completed', evidence: 'e', finding: 'f' };
    first.scope.confirmed = true;
    const second = setTrialBalanceLead(first, tbSource(lines), ['1100', '1200'], 'T2').paper;
    expect(second.lead.prior.status).toBe('in_progress');
    expect(second.scope.confirmed).toBe(false);
    expect(second.tbHistory).toEqual([{ at: 'T2', previous: first.tbLead }]);
    expect(second.scope.description).toBe('Selected TB controls: 1100');
    const cleared = setTrialBalanceLead(second, null, [], 'T3').paper;
    expect(cleared.tbLead).toBeUndefined();
    expect(cleared.tbDraft).toBeUndefined();
    expect(cleared.tbHistory).toHaveLength(2);
    const same = setTrialBalanceLead(second, tbSource(lines), ['1100', '1200'], 'T4').paper;
    expect(same.tbHistory).toHaveLength(1);
  });

  it('takes a source without its total rows and searches it twelve at a time', () => {
    const lines: [string, string, string, string][] = Array.from({ length: 20 }, (_, i) => [`11${String(i).padStart(2, '0')}`, `Debtor ${i}`, '1', '']);
    const taken = trialBalanceSourceForCard(tbSource([...lines, ['', 'Grand Total', '20', '']]));
    expect(taken.ok && taken.totalRowsRemoved).toBe(true);
    if (!taken.ok) return;
    expect(searchTrialBalance(taken.source.lines, 'debtor', 'debtors')).toMatchObject({ note: 'Showing 12 of 20. Narrow the search.' });
    expect(searchTrialBalance(taken.source.lines, 'debtor', 'debtors').matches).toHaveLength(12);
    expect(searchTrialBalance(taken.source.lines, '', 'creditors').note).toBe('Type a code or a name to find the supplier accounts.');
    expect(searchTrialBalance(taken.source.lines, 'zzz', 'debtors').note).toBe('No account matches that search.');
    expect(searchTrialBalance(taken.source.lines, '1105', 'debtors')).toEqual({ matches: [taken.source.lines[5]], note: null });
    expect(trialBalanceSourceForCard(tbSource([['Total', '', '1', '']]))).toEqual({ ok: false, message: 'The trial balance has no account rows.' });
    expect([comparativeText(''), comparativeText('1.234'), comparativeText('-1234.5')]).toEqual(['No comparative', '1.234 (not an exact cent)', '(1,234.50)']);
  });
});

describe('the trial-balance card', () => {
  it('offers the engagement trial balances', () => {
    const one = tbSource([['1100', 'Debtors', '1', '']]);
    const other = { ...one, fingerprint: '0123456789'.padEnd(64, '0') };
    const third = { ...one, name: 'Final TB.xlsx' };
    expect(trialBalanceOffer([], 'debtors').text).toBe('This engagement has no closing trial balance for this year yet.');
    expect(trialBalanceOffer([one], 'creditors')).toMatchObject({
      use: one,
      text: 'The closing trial balance on this engagement is used. Search for the supplier accounts. The rest of the trial balance stays with the paper and is not listed here.',
    });
    expect(trialBalanceOffer([one, other, third], 'debtors').choices.map((c) => c.label)).toEqual(['Use TB.xlsx · ffffffff', 'Use TB.xlsx · 01234567', 'Use Final TB.xlsx']);
  });

  it('lists the chosen accounts as amounts owed with their total', () => {
    const p = leadOn('creditors', [['2000', 'Trade creditors', '-1000', '-800'], ['2010', 'Accruals', '-250.50', '']], ['2000', '2010']);
    expect(selectedAccounts(p)).toEqual({
      intro: 'This is the supplier total taken from the trial balance. No currency was named for these amounts.',
      thisYearHeading: 'This year',
      rows: [
        { code: '2000', name: 'Trade creditors', thisYear: '1,000.00', lastYear: '800.00', remove: 'Remove 2000' },
        { code: '2010', name: 'Accruals', thisYear: '250.50', lastYear: '—', remove: 'Remove 2010' },
      ],
      foot: { label: 'Supplier total', thisYear: '1,250.50', lastYear: '—' },
      sentence: 'Trial balance credit of R1,250.50, so R1,250.50 owed to suppliers.',
      daysNote: 'Days on this paper use the supplier total above.',
    });
    expect(selectedAccounts({ ...p, scope: { ...p.scope, currency: 'ZAR' } })?.intro).toBe('This is the supplier total taken from the trial balance. Amounts in ZAR.');
  });
});

describe('differences, tie and days', () => {
  const withScope = (change: (p: TradePaper) => void) => paper('debtors', change);

  it.each([
    ['0', '250', null],
    ['200', '250', '25'],
    ['200', '250.01', '25.01'],
    ['-200', '-250', '-25'],
    ['300', '100', '-66.67'],
  ])('gives prior lead %s and control %s a movement of %s%%', (priorLead, control, percent) => {
    const p = withScope((x) => ((x.leadAmounts.priorLead = priorLead), (x.scope.control = control)));
    expect(leadDifferences(p)['Movement as % of prior year']).toBe(percent);
  });

  it('works out the other differences and leaves one blank when an input is no amount', () => {
    const p = withScope((x) => {
      x.leadAmounts = { priorGL: '', priorTB: '190', priorLead: '200', currentGL: '', currentTB: '240', adjustments: '10' };
      x.scope.control = '250';
    });
    expect(leadDifferences(p)).toMatchObject({ 'Prior lead less TB': '10', 'TB plus adjustments less control': '0', 'Movement from prior lead': '50' });
    expect(leadDifferences({ ...p, leadAmounts: { ...p.leadAmounts, adjustments: '' } })['TB plus adjustments less control']).toBeNull();
  });

  it('ties the ageing to the control with the ageing sign', () => {
    const p = withScope((x) => {
      x.source = source(report([], { net_total: '-1000' }));
      x.scope.ageingSign = '-1';
      x.scope.control = '1000';
    });
    expect(ageingTie(p)).toEqual({ difference: '0', label: 'Reconciled', reconcilingRecorded: false });
    expect(cardTieLine(p)).toBe('Reconciled: 0.00. The ageing and the control agree.');
    const open = { ...p, scope: { ...p.scope, reconciling: '-20' } };
    expect(ageingTie(open)).toEqual({ difference: '-20', label: 'Difference still open', reconcilingRecorded: true });
    expect(cardTieLine(open)).toBe('Difference still open: (20.00). Any difference remains unexplained until supported; no balancing entry is created.');
    expect(ageingTie({ ...p, scope: { ...p.scope, ageingSign: '1' } }).label).toBe('The tie is not finished yet');
  });

  it.each<[string, string | null, string, string | null]>([
    ['a blank against a control that differs', '-1000', '', reconcilingBlankNote],
    ['a blank of spaces', '-1000', '  ', reconcilingBlankNote],
    ['a 0 typed', '-1000', '0', null],
    ['a blank where the ageing equals the control', '1000', '', null],
    ['a blank without an ageing', null, '', null],
  ])('notes beside the reconciling items %s', (_name, net, reconciling, note) => {
    const p = withScope((x) => {
      if (net !== null) x.source = source(report([], { net_total: net }));
      x.scope.control = '1000';
      x.scope.reconciling = reconciling;
    });
    expect(reconcilingNote(p)).toBe(note);
  });

  it.each([
    ['closing', '365', '', '3650', '365', '36.5', '365.00 ÷ 3,650.00 × 365 = 36.5 days', 'That is exact, shown to one decimal place.'],
    ['closing', '100', '', '300', '365', '121.7', '100.00 ÷ 300.00 × 365 = 121.7 days', 'The full figure is 121.66666…, shown as 121.7 days, rounded to one decimal place.'],
    ['closing', '1', '', '8', '1', '0.1', '1.00 ÷ 8.00 × 1 = 0.1 days', 'The full figure is 0.12500, shown as 0.1 days, rounded to one decimal place.'],
    ['average', '300', '100', '1000', '365', '73.0', '(100.00 + 300.00) ÷ 2 ÷ 1,000.00 × 365 = 73.0 days', 'That is exact, shown to one decimal place.'],
  ])('gives %s days on %s, opening %s, over %s for %s days: %s', (basis, control, opening, denominator, periodDays, days, formula, note) => {
    const p = withScope((x) => ((x.scope.control = control), (x.days = { ...x.days, basis, opening, denominator, periodDays })));
    expect(tradeDays(p)).toEqual({ days, formula, note });
  });

  it.each([
    ['closing', '', '100', '365', '', 'The balance is not on the paper yet.'],
    ['closing', '10', '', '365', '', 'Enter the revenue or purchases for the year.'],
    ['closing', '10', '100', '0', '', 'Enter the number of days in the period.'],
    ['average', '10', '100', '365', '', 'Enter the opening balance.'],
  ])('says why %s days are blank', (basis, control, denominator, periodDays, opening, reason) => {
    const p = withScope((x) => ((x.scope.control = control), (x.days = { ...x.days, basis, opening, denominator, periodDays })));
    expect(daysBlankReason(p)).toBe(reason);
  });
});

describe('amounts, currency and testing', () => {
  it.each([
    ['1234.5', 'display', '1,234.50'],
    ['-1234.56', 'display', '(1,234.56)'],
    ['-1234.56', 'input', '-1,234.56'],
    ['1234567.891', 'display', '1,234,567.891'],
    ['abc', 'display', 'abc'],
  ] as const)('shows %s in %s mode as %s', (text, mode, shown) => {
    expect(formatAmount(text, mode)).toBe(shown);
  });

  it('decides the currency of the records', () => {
    const rec = (currency: unknown) => partyRow({}, '1', { currency });
    expect(currencyOfRecords([rec('ZAR'), rec('unknown')], 'unknown', '')).toBe('ZAR');
    expect(currencyOfRecords([], 'USD', 'ZAR')).toBeNull();
    expect(currencyOfRecords([rec('ZAR'), rec('USD')], null, null)).toBeNull();
    expect(currencyOfRecords([], 'unknown', 'ZAR')).toBe('ZAR');
    expect(reportCurrencyConflicts(report([rec('USD')], { currency: 'ZAR' }))).toBe(true);
    const p = paper('debtors', (x) => ((x.scope.currency = ' zar '), (x.source = source(report([rec('ZAR')], { currency: 'ZAR' })))));
    expect(currencyAgrees(p)).toBe(true);
    expect(currencyAgrees({ ...p, source: source(report([rec('USD')])) })).toBe(false);
  });

  const settled = (amount: string, more: string[] = []) => {
    const w = newPartyWork();
    w.settlement.amount = amount;
    w.settlement.more = more.map((m, i) => ({ id: `m${i}`, date: '2025-03-10', amount: m }));
    return w;
  };

  it.each([
    ['-200', '-1', '100', [], '50'],
    ['200', '1', '100', ['1'], '50.5'],
    ['400', '1', '200', ['', '1'], '50.25'],
    ['-200', '1', '100', [], null],
    ['200', '1', 'x', [], null],
  ])('gives a party of %s under sign %s settled by %s and %j a share of %s', (total, sign, amount, more, share) => {
    expect(settledShare({ total }, settled(amount, more), sign)).toBe(share);
  });

  it('works out what is still open and the statement difference', () => {
    expect(stillOpen({ total: '-200' }, settled('150'), '-1')).toBe(5000n);
    expect(stillOpen({ total: '200' }, settled('-1'), '1')).toBeNull();
    expect(stillOpen({ total: '200' }, settled('1'), '')).toBeNull();
    const w = newPartyWork();
    w.statement = { ...w.statement, balance: '180', reconciling: '15.50' };
    expect(statementDifference({ total: '200' }, w)).toBe(450n);
    expect(statementDifference({ total: '200' }, newPartyWork())).toBeNull();
  });
});
