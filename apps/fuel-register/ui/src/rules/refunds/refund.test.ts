import { describe, expect, it } from 'vitest';
import { calculateDatedRefund, exactNumber, missingRate, refundFromSlices, type PricedLine } from './refund';
import { applicableRateRule, carryRateForward, enterPeriodRate, rateOnDate, ruleSinceText, type RateRule } from './rates';
import { purchaseReversalStatus, type ReversalStatus } from './reversals';
import type { LitreMovement } from '../ledger/ledger';

const rule = (id: string, effectiveFrom: string, value: number, effectiveTo?: string): RateRule => ({
  id,
  kind: 'refund_rate_per_litre',
  effectiveFrom,
  value,
  notes: '',
  ...(effectiveTo ? { effectiveTo } : {}),
});
const line = (date: string, eligibleMl: number, nonEligibleMl = 0, unresolvedMl = 0): PricedLine => ({
  movement: { date, litresMl: eligibleMl + nonEligibleMl + unresolvedMl },
  eligibleMl,
  nonEligibleMl,
  unresolvedMl,
});

describe('dated refund', () => {
  it('reproduces the March worked example to the cent', () => {
    const rules = [rule('rate-a', '2027-01-01', 3.9325), rule('rate-b', '2027-03-15', 4.0125)];
    const calc = calculateDatedRefund('2027-03-01', '2027-03-31', rules, 0, [line('2027-03-05', 1_234_567, 100_000), line('2027-03-20', 2_345_678)], [
      { date: '2027-03-14', litresMl: 12_500 },
    ]);
    expect(calc.errors).toEqual([]);
    expect(calc.complete).toBe(true);
    expect(calc.slices.map((s) => [s.startDate, s.endDate, s.rateRuleIds, s.refundAmount])).toEqual([
      ['2027-03-01', '2027-03-14', ['rate-a'], 4854.93],
      ['2027-03-15', '2027-03-31', ['rate-b'], 9412.03],
    ]);
    expect(calc.slices[0]).toMatchObject({ allocatedIssueLitres: 1334.567, eligibleIssueLitres: 1234.567, nonEligibleIssueLitres: 100, excludedControlLitres: 12.5 });
    expect(calc.estimatedRefundAmount).toBe(14266.97);
    expect(calc.roundingAdjustment).toBe(0.01);
    const vat = calc.vat201Adjustment!;
    expect(vat.referenceRate).toBe(4.0125);
    expect(vat.lines.map((l) => [l.factor, l.adjustedTotalUsedLitres, l.adjustedNonEligibleLitres])).toEqual([
      [0.98006, 1320, 110],
      [1, 2346, 0],
    ]);
    expect([vat.adjustedTotalUsedLitres, vat.adjustedNonEligibleLitres, vat.adjustedEligibleLitres]).toEqual([3666, 110, 3556]);
    expect(vat.refundAmount).toBe(14268.45);
    expect(vat.differenceFromDatedEstimate).toBe(1.48);
  });

  it('prices the whole period at the legacy rate when there are no rules', () => {
    const calc = calculateDatedRefund('2027-03-01', '2027-03-31', [], 4, [line('2027-03-02', 1000)], []);
    expect(calc.slices).toHaveLength(1);
    expect(calc.slices[0]).toMatchObject({ startDate: '2027-03-01', endDate: '2027-03-31', rate: 4, rateRuleIds: [], error: null, refundAmount: 4 });
  });

  it.each([
    ['above the ceiling', 1000.01],
    ['nought', 0],
  ])('keeps the id of the rule applying that day when its value is %s', (_, value) => {
    const rules = [rule('rate-1', '2027-03-01', 4), rule('rate-bad', '2027-03-15', value)];
    const calc = calculateDatedRefund('2027-03-01', '2027-03-31', rules, 0, [], []);
    expect(calc.slices.map((s) => [s.startDate, s.endDate, s.rate, s.rateRuleIds, s.error])).toEqual([
      ['2027-03-01', '2027-03-14', 4, ['rate-1'], null],
      ['2027-03-15', '2027-03-31', 0, ['rate-bad'], missingRate('2027-03-15', '2027-03-31')],
    ]);
  });

  it('makes slices from a same-day conflict onward errors until a later rule starts', () => {
    const rules = [rule('rate-1', '2027-03-01', 4), rule('rate-x', '2027-03-10', 5), rule('rate-y', '2027-03-10', 6), rule('rate-z', '2027-03-20', 7)];
    const calc = calculateDatedRefund('2027-03-01', '2027-03-31', rules, 0, [], []);
    expect(calc.slices.map((s) => [s.startDate, s.endDate, s.rate, s.error])).toEqual([
      ['2027-03-01', '2027-03-09', 4, null],
      ['2027-03-10', '2027-03-19', 0, missingRate('2027-03-10', '2027-03-19')],
      ['2027-03-20', '2027-03-31', 7, null],
    ]);
    expect(calc.errors).toEqual(['Missing, invalid or conflicting refund rate for 10/03/2027 to 19/03/2027.']);
    expect(calc.complete).toBe(false);
    expect(calc.vat201Adjustment).toBeNull();
  });

  it('references the smaller id when rules of one day agree', () => {
    expect(applicableRateRule([rule('rate-b', '2027-03-01', 4), rule('rate-a', '2027-03-01', 4)], '2027-03-05')?.id).toBe('rate-a');
  });

  it('leaves the days after a rule ends without a rate', () => {
    const calc = calculateDatedRefund('2027-03-01', '2027-03-31', [rule('rate-1', '2027-03-01', 4, '2027-03-10')], 0, [], []);
    expect(calc.slices.map((s) => [s.startDate, s.endDate, s.error !== null])).toEqual([
      ['2027-03-01', '2027-03-10', false],
      ['2027-03-11', '2027-03-31', true],
    ]);
  });

  it.each([
    [1000, 1000],
    [1000.01, 0],
    [0, 0],
    [-1, 0],
    [Number.NaN, 0],
  ])('rate %s is usable as %s', (value, usable) => {
    expect(rateOnDate([rule('rate-1', '2027-01-01', value)], '2027-03-01', 0)).toBe(usable);
    expect(rateOnDate([], '2027-03-01', value)).toBe(usable);
  });

  it('refuses a rule that ends before it starts and prices without it', () => {
    const calc = calculateDatedRefund('2027-03-01', '2027-03-31', [rule('rate-1', '2027-03-01', 4), rule('rate-bad', '2027-03-15', 9, '2027-03-10')], 0, [], []);
    expect(calc.errors).toEqual(['Invalid effective dates on rate rule rate-bad.']);
    expect(calc.complete).toBe(false);
    expect(calc.slices.map((s) => s.rate)).toEqual([4]);
  });

  it('merges adjacent slices of equal rates with both ids', () => {
    const calc = calculateDatedRefund('2027-03-01', '2027-03-31', [rule('rate-2', '2027-03-01', 4, '2027-03-14'), rule('rate-1', '2027-03-15', 4)], 0, [], []);
    expect(calc.slices.map((s) => [s.startDate, s.endDate, s.rateRuleIds])).toEqual([['2027-03-01', '2027-03-31', ['rate-1', 'rate-2']]]);
  });

  it('withholds the VAT201 working for one unresolved millilitre', () => {
    const calc = calculateDatedRefund('2027-03-01', '2027-03-31', [rule('rate-1', '2027-01-01', 4)], 0, [line('2027-03-02', 1000, 0, 1)], []);
    expect(calc.complete).toBe(true);
    expect(calc.vat201Adjustment).toBeNull();
  });

  it.each([
    ['', '2027-03-31'],
    ['2027-03-31', '2027-03-01'],
    ['2027-02-30', '2027-03-31'],
  ])('refuses period dates %s to %s', (start, end) => {
    expect(calculateDatedRefund(start, end, [], 4, [], [])).toEqual({
      version: 1,
      slices: [],
      complete: false,
      errors: ['Valid claim-period dates are required for dated rates.'],
      estimatedRefundAmount: 0,
      roundingAdjustment: 0,
      vat201Adjustment: null,
    });
  });
});

describe('exact refund', () => {
  it.each([
    [[{ litres: 1234.567, rate: 3.9325 }], 4854.93],
    [[{ litres: 0.1, rate: 0.1 }, { litres: 0.2, rate: 0.1 }], 0.03],
    [[{ litres: 1, rate: 0.005 }], 0.01],
    [[{ litres: 1, rate: 0.00499 }], 0],
    [[{ litres: 1_000_000, rate: 1.5e-7 }], 0.15],
    [[{ litres: 3, rate: 0.335 }, { litres: 3, rate: 0.335 }], 2.01],
  ])('%j gives R %s', (pairs, rand) => {
    expect(refundFromSlices(pairs)).toBe(rand);
  });

  it('reads rates from their text, exponent forms included', () => {
    expect(exactNumber(1e-7)).toEqual({ units: 1n, scale: 7 });
    expect(exactNumber(1.5e-7)).toEqual({ units: 15n, scale: 8 });
    expect(exactNumber(4.0125)).toEqual({ units: 40125n, scale: 4 });
    expect(exactNumber(Number.POSITIVE_INFINITY)).toBeNull();
  });
});

describe('rate entry and carry-forward', () => {
  const doc = (rateRules: RateRule[], refundRatePerLitre = 0) => ({ rateRules, refundRatePerLitre });
  const id = () => 'rate-new';

  it.each([
    ['4.5', 4.5],
    ['', 0],
    ['abc', 0],
    ['1200', 1000],
    ['-3', 0],
  ])('typed %j stores %s on a new rule at the period start', (typed, value) => {
    const next = enterPeriodRate(doc([rule('rate-later', '2027-05-01', 6)]), '2027-03-01', typed, id);
    expect(next.refundRatePerLitre).toBe(value);
    expect(next.rateRules).toEqual([rule('rate-later', '2027-05-01', 6), { id: 'rate-new', kind: 'refund_rate_per_litre', effectiveFrom: '2027-03-01', value, notes: '' }]);
  });

  it('sets the rule starting on the period start and no other', () => {
    const next = enterPeriodRate(doc([rule('rate-1', '2027-03-01', 4), rule('rate-2', '2027-04-01', 5)]), '2027-03-01', '4.25', id);
    expect(next.rateRules).toEqual([rule('rate-1', '2027-03-01', 4.25), rule('rate-2', '2027-04-01', 5)]);
  });

  it('keeps only the legacy rate without a period start', () => {
    expect(enterPeriodRate(doc([]), undefined, '3', id)).toEqual(doc([], 3));
  });

  it('carries the rule of the old period end into the new start', () => {
    const next = carryRateForward(doc([rule('rate-1', '2027-01-01', 4.0125)]), '2027-03-31', '2027-04-01', id);
    expect(next.rateRules[1]).toEqual({ id: 'rate-new', kind: 'refund_rate_per_litre', effectiveFrom: '2027-04-01', value: 4.0125, notes: 'Carried forward from prior period' });
    expect(next.refundRatePerLitre).toBe(4.0125);
  });

  it.each([
    ['no rule', [] as RateRule[]],
    ['a zero rule', [rule('rate-1', '2027-01-01', 0)]],
    ['a rule already on the new start', [rule('rate-1', '2027-01-01', 4), rule('rate-2', '2027-04-01', 5)]],
  ])('carries nothing with %s', (_name, rules) => {
    const before = doc(rules, 2);
    expect(carryRateForward(before, '2027-03-31', '2027-04-01', id)).toBe(before);
  });

  it('names the rule on the period start', () => {
    expect(ruleSinceText([rule('rate-1', '2027-01-15', 4.0125)], '2027-03-01')).toBe('R4.01 since Jan 2027');
    expect(ruleSinceText([rule('rate-1', '2027-01-15', 4.005)], '2027-03-01')).toBe('R4.01 since Jan 2027');
    expect(ruleSinceText([], '2027-03-01')).toBeNull();
  });
});

describe('purchase reversal status', () => {
  const base = { memo: '', createdAt: '', postedAt: '' };
  const route = (id: string, litresMl: number, extra: Partial<LitreMovement> = {}): LitreMovement => ({
    ...base,
    id,
    type: 'purchase',
    status: 'posted',
    date: '2027-03-02',
    litresMl,
    sourceAccountId: 'supplier',
    destinationAccountId: 'tank-1',
    purchaseId: 'p1',
    ...extra,
  });
  const reversalOf = (r: LitreMovement, id: string, extra: Partial<LitreMovement> = {}): LitreMovement => ({
    ...r,
    id,
    type: 'reversal',
    status: 'posted',
    sourceAccountId: r.destinationAccountId,
    destinationAccountId: r.sourceAccountId,
    reversesMovementId: r.id,
    ...extra,
  });
  const voided = (r: LitreMovement, by: string) => ({ ...r, status: 'voided' as const, voidedByMovementId: by });
  const a = route('m-a', 600);
  const b = route('m-b', 400);
  const purchase = { id: 'p1', litresMl: 1000 };
  const cases: [string, LitreMovement[], ReversalStatus, { litresMl: unknown }?][] = (
    [
    ['no reversal', [a, b], 'none'],
    ['one of two routes reversed', [voided(a, 'r-a'), reversalOf(a, 'r-a'), b], 'partial'],
    ['every route reversed', [voided(a, 'r-a'), reversalOf(a, 'r-a'), voided(b, 'r-b'), reversalOf(b, 'r-b')], 'full'],
    ['an unvoided route named by a reversal', [a, reversalOf(a, 'r-a'), b], 'invalid'],
    ['a reversal with another date', [voided(a, 'r-a'), reversalOf(a, 'r-a', { date: '2027-03-03' }), b], 'invalid'],
    ['a duplicated reversal id', [voided(a, 'r-a'), reversalOf(a, 'r-a'), reversalOf(a, 'r-a'), b], 'invalid'],
    ['a reversal without swapped accounts', [voided(a, 'r-a'), reversalOf(a, 'r-a', { sourceAccountId: 'supplier' }), b], 'invalid'],
    ['routes above the invoice', [voided(a, 'r-a'), reversalOf(a, 'r-a'), b, route('m-c', 1)], 'invalid'],
    ['all voided but routes below the invoice', [voided(a, 'r-a'), reversalOf(a, 'r-a')], 'partial'],
    ['a stray reversal naming the purchase', [a, b, reversalOf(route('m-x', 5), 'r-x')], 'invalid'],
    ['an invoice without litres', [voided(a, 'r-a'), reversalOf(a, 'r-a')], 'invalid', { litresMl: 0 }],
  ] as [string, LitreMovement[], ReversalStatus, { litresMl: unknown }?][]);
  it.each(cases.map(([name, movements, status, override]) => ({ name, movements, status, override })))('$name is $status', ({ movements, status, override }) => {
    expect(purchaseReversalStatus({ ...purchase, ...(override ?? {}) }, movements)).toBe(status);
  });
});
