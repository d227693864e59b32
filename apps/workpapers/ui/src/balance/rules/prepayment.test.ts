import { describe, expect, it } from 'vitest';

import type { BalanceItem, BalancePaper } from './document';
import { item, line, readyPaper, source } from './balanceFixture.test-support';
import { allocatePrepaymentService, chooseMethodDetail, currentPortion, horizonOf, prepaymentJourney, prepaymentLedgerTotals } from './prepayment';

const yearEnd = '2025-02-28';
const daily = (cost: string, extra: Partial<BalanceItem> = {}): BalanceItem =>
  item('s', '8100', '4010.96', {
    serviceStart: '2024-07-01',
    serviceEnd: '2025-06-30',
    servicePattern: 'Annual licence, equal use',
    prepayment: { method: 'daily', cost, evidence: 'INV-1', allocations: [] },
    ...extra,
  }, 'prepayments');
const dated = (cost: string, deliveries: [string, string][], extra: Partial<BalanceItem> = {}): BalanceItem =>
  daily(cost, {
    prepayment: { method: 'dated', cost, evidence: 'INV-2', allocations: deliveries.map(([date, amount], n) => ({ id: `d${n}`, date, amount, evidence: `GRN-${n}` })) },
    ...extra,
  });
const allocated = (i: BalanceItem) => {
  const r = allocatePrepaymentService(i, yearEnd);
  return r.ok ? [String(r.result.consumed), String(r.result.remaining), r.result.bookDifference === null ? null : String(r.result.bookDifference)] : r.message;
};

describe('the service allocation', () => {
  it('daily 12000.00 over a year at 2025-02-28 uses 243 of 365 days', () => {
    expect(allocated(daily('12000.00'))).toEqual(['798904', '401096', '0']);
    const i = daily('12000.00');
    expect(currentPortion(i, yearEnd, horizonOf(yearEnd), 401096n)).toBe(401096n);
  });

  it('a service starting after the year end consumes nothing and its current portion runs from its start', () => {
    const later = daily('3650', { serviceStart: '2025-06-01', serviceEnd: '2026-05-31' });
    expect(allocated(later)).toEqual(['0', '365000', '36096']);
    // 2025-06-01 to 2026-02-28 is 273 of 365 days within the horizon.
    expect(currentPortion(later, yearEnd, horizonOf(yearEnd), 365000n)).toBe(273000n);
  });

  it.each([
    ['cost -1', daily('-1'), 'Record the nonnegative exact service cost; assess VAT separately.'],
    ['a blank cost', daily(''), 'Record the nonnegative exact service cost; assess VAT separately.'],
    ['no evidence', daily('1', { prepayment: { method: 'daily', cost: '1', evidence: ' ', allocations: [] } }), 'Confirm the service pattern and supporting evidence.'],
    ['no pattern', daily('1', { servicePattern: '' }), 'Confirm the service pattern and supporting evidence.'],
    ['an end before its start', daily('1', { serviceEnd: '2024-06-30' }), 'Confirm the first and last service days (both included).'],
    ['deliveries 5000 and 4999.99 against 10000', dated('10000', [['2024-09-01', '5000'], ['2025-03-01', '4999.99']]), 'Dated service allocations must agree exactly to the supported cost. No residual is plugged.'],
    ['a delivery without a date', dated('10', [['', '10']]), 'Every dated service allocation needs a valid date, nonnegative amount and evidence.'],
    ['no deliveries', dated('10', []), 'Every dated service allocation needs a valid date, nonnegative amount and evidence.'],
    ['no method', daily('1', { prepayment: { method: '', cost: '1', evidence: 'x', allocations: [] } }), 'Choose the supported service allocation method.'],
  ])('refuses %s', (_name, i, message) => {
    expect(allocated(i)).toBe(message);
  });

  it('dated deliveries consume those on or before the year end', () => {
    expect(allocated(dated('10000', [['2024-09-01', '6000'], ['2025-02-28', '1000'], ['2025-03-01', '3000']], { closing: '3000' }))).toEqual(['700000', '300000', '0']);
  });

  it.each([
    ['2025-02-28', '2026-02-28'],
    ['2024-02-29', '2025-03-01'],
    ['2025-06-30', '2026-06-30'],
  ])('the horizon of %s is %s', (end, horizon) => {
    expect(horizonOf(end)).toBe(horizon);
  });
});

describe('the prepayment journey', () => {
  const paper = (): BalancePaper => ({ ...readyPaper('prepayments'), source: source([line('8100', '4010.96', '0')]) });

  it('asks for a method first, then for what the allocation lacks', () => {
    expect(prepaymentJourney(paper(), item('s', '8100', '1', {}, 'prepayments'), null)).toEqual({ state: 'needs', detail: chooseMethodDetail });
    expect(prepaymentJourney(paper(), daily('-1'), null)).toEqual({ state: 'needs', detail: 'Record the nonnegative exact service cost; assess VAT separately.' });
  });

  it('writes every line and mark of one complete item', () => {
    const i = daily('12000.00', { opening: '0', advances: '12000', repayments: '0' });
    const j = prepaymentJourney(paper(), i, { advances: '12000', repayments: '0', interest: '15' });
    expect(j.state === 'ready' && j.lines.map((l) => [l.label, l.amount, l.mark])).toEqual([
      ['Opening', '0', 'Agrees'],
      ['Additions', '12000', 'From the ledger'],
      ['Amounts that reduce the prepayment', '0', 'From the ledger'],
      ['Interest wording on this account', '15', 'Check'],
      ['Service period', null, 'Check'],
      ['Service cost', '12000', 'Check'],
      ['Released to expense', '7989.04', 'Check'],
      ['Released by the books', '7989.04', 'Check'],
      ['Books less the release', '0', 'Agrees'],
      ['Remaining benefit', '4010.96', 'Check'],
      ['Book less remaining benefit', '0', 'Agrees'],
      ['Trial balance less remaining benefit', '0', 'Agrees'],
      ['Current portion', '4010.96', 'Check'],
      ['Non-current portion', '0', 'Check'],
      ['Current plus non-current less remaining', '0', 'Agrees'],
      ['Expiry', '4010.96', 'Check'],
    ]);
    const byLabel = j.state === 'ready' ? new Map(j.lines.map((l) => [l.label, l])) : new Map();
    expect(byLabel.get('Service period')?.detail).toBe('01/07/2024 to 30/06/2025. 365 days. First and last day included.');
    expect(byLabel.get('Released by the books')?.detail).toBe(
      'Opening plus additions, less the book closing. The released or consumed line is still R0.00, so the movement roll-forward does not show this release.',
    );
    expect(byLabel.get('Current portion')?.detail).toBe('The service ends on 30/06/2025, within twelve months after the year end, so the whole remaining benefit is current.');
    expect(byLabel.get('Trial balance less remaining benefit')?.detail).toBe('Trial balance R4,010.96. Remaining benefit R4,010.96.');
    expect(byLabel.get('Expiry')?.detail).toBe('The service runs to 30/06/2025, after the year end. Confirm the benefit is still there.');
    expect(j.state === 'ready' && j.lines.every((l) => l.tint === { Agrees: 'agrees', Difference: 'difference', 'From the ledger': 'ledger', Check: 'check', Note: 'note' }[l.mark])).toBe(true);
  });

  it('marks a ledger that disagrees with the books, and a missing ledger as not yet taken', () => {
    const i = daily('12000.00', { opening: '0', advances: '11000', repayments: '-6989.04' });
    const disagree = prepaymentJourney(paper(), i, { advances: '12000', repayments: '0', interest: '0' });
    expect(disagree.state === 'ready' && disagree.lines[1]).toMatchObject({ detail: 'The general ledger says R12,000.00. The book additions are R11,000.00.', mark: 'Difference' });
    expect(disagree.state === 'ready' && disagree.lines.some((l) => l.label === 'Interest wording on this account')).toBe(false);
    const none = prepaymentJourney(paper(), i, null);
    expect(none.state === 'ready' && none.lines[1]).toMatchObject({ detail: 'Not taken from a reviewed ledger yet.', amount: '11000', mark: 'Check' });
  });

  it('a service ended before the year end with a remainder is a Difference under Expiry', () => {
    const i = dated('10000', [['2024-09-01', '6000'], ['2025-03-15', '4000']], { serviceStart: '2024-03-01', serviceEnd: '2024-12-31', closing: '4000' });
    const j = prepaymentJourney(paper(), i, null);
    const expiry = j.state === 'ready' ? j.lines.at(-1) : undefined;
    expect(expiry).toMatchObject({
      detail: 'The service ended on 31/12/2024, on or before the year end, but a benefit is still treated as unexpired. Check the delivery dates. A delivery is dated after the last service day.',
      amount: '4000',
      mark: 'Difference',
    });
  });

  it('a service fully used by the year end agrees under Expiry', () => {
    const i = daily('730', { serviceStart: '2024-03-01', serviceEnd: '2024-12-31', closing: '0' });
    const j = prepaymentJourney(paper(), i, null);
    expect(j.state === 'ready' && j.lines.at(-1)).toMatchObject({ amount: '0', mark: 'Agrees' });
    expect(j.state === 'ready' && j.lines.find((l) => l.label === 'Current portion')).toMatchObject({ detail: 'Nothing remains, so there is no current or non-current portion.', mark: 'Agrees' });
  });
});

describe('the ledger totals of a prepaid account', () => {
  it('keeps interest wording out of the additions and reductions', () => {
    const rows = [
      ['Date', 'Account', 'Description', 'Reference', 'Debit', 'Credit'],
      ['2024-07-01', '8100', 'Annual licence', 'INV-1', '12000.00', ''],
      ['2025-02-28', '8100', 'Release to expense', 'J7', '', '7989.04'],
      ['2025-02-28', '8100', 'Interest on deposit', 'J8', '15.00', ''],
      ['2025-02-28', '8200', 'Elsewhere', 'J9', '1.00', ''],
    ];
    const p: BalancePaper = { ...readyPaper('prepayments'), ledger: { label: 'the cleaned general ledger', origin: 'engagement-gl', fileName: 'gl', rawText: '', fingerprint: 'a', bytes: [], grid: { sheetName: 'GL', rows } } };
    expect(prepaymentLedgerTotals(p, daily('12000'))).toEqual({ advances: '12000', repayments: '-7989.04', interest: '15' });
    expect(prepaymentLedgerTotals({ ...p, ledger: null }, daily('12000'))).toBeNull();
  });
});
