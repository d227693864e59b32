import { describe, expect, it } from 'vitest';
import {
  calculateInterest, capitalisationBoundaryLabel, expandLinkedRates, interestBasisLine, interestBasisSentence, interestFlagSentence,
  monthlyInterestSummary, primeLabel, projectRepayments, rateInForceLabel, resolveCapitalisationDates, roundingNote, segmentLimit,
} from './interest';
import { basis, loan, rate } from './fixtures.test-support';
import type { RateRecord } from './rates';
import type { TermVersion } from './types';

const steps = (amount: bigint, date = '2026-01-01') => [{ date, balanceCents: amount, movements: [] }];
const prime = (rows: [string, bigint][]): RateRecord[] =>
  rows.map(([d, r]) => ({ id: `p-${d}`, effectiveFrom: d, rateScaled: r, source: null, recordedAt: '' }));

describe('interest segments', () => {
  it.each([
    ['daily', 31, 101_928n],
    ['monthly', 1, 101_918n],
  ] as const)('120 000.00 at 10%% over January, %s accrual', (frequency, segments, total) => {
    const result = calculateInterest({
      capitalSteps: steps(12_000_000n),
      windowStart: '2026-01-01',
      windowEnd: '2026-01-31',
      termVersions: [rate('2026-01-01', 'fixed', 100_000n), basis('2026-01-01', { accrualFrequency: frequency })],
    });
    expect(result.segments).toHaveLength(segments);
    expect(result.totalInterestCents).toBe(total);
    if (frequency === 'daily') expect(result.segments.every((s) => s.interestCents === 3_288n)).toBe(true);
    expect(result.flags).toEqual([]);
  });

  it('capitalises January on 1 February and runs February on the larger base', () => {
    const result = calculateInterest({
      capitalSteps: steps(100_000_000n),
      windowStart: '2026-01-01',
      windowEnd: '2026-02-28',
      termVersions: [rate('2026-01-01', 'fixed', 120_000n), basis('2026-01-01', { capitalizationFrequency: 'monthly' })],
    });
    const [january, february] = result.segments;
    expect(january!.interestCents).toBe(1_019_178n);
    expect(january!.capitalizedAtEndCents).toBe(1_019_178n);
    expect(february!.balanceUsedCents).toBe(101_019_178n);
    expect(february!.interestCents).toBe(929_930n);
    expect(result.closingAccruedCents).toBe(929_930n);
  });

  it('adds interest accrued before the window on the first capitalisation date', () => {
    const result = calculateInterest({
      capitalSteps: steps(100_000_000n),
      windowStart: '2026-01-01',
      windowEnd: '2026-01-31',
      openingAccruedCents: 500n,
      termVersions: [rate('2026-01-01', 'fixed', 120_000n), basis('2026-01-01', { capitalizationFrequency: 'monthly' })],
    });
    // 1 February is outside the window: nothing is capitalised yet, all stays accrued.
    expect(result.totalCapitalizedCents).toBe(0n);
    expect(result.closingAccruedCents).toBe(1_019_678n);
    const longer = calculateInterest({
      capitalSteps: steps(100_000_000n), windowStart: '2026-01-01', windowEnd: '2026-02-01', openingAccruedCents: 500n,
      termVersions: [rate('2026-01-01', 'fixed', 120_000n), basis('2026-01-01', { capitalizationFrequency: 'monthly' })],
    });
    expect(longer.segments[0]!.capitalizedAtEndCents).toBe(1_019_678n);
  });

  it('splits a month at a repayment on the 15th', () => {
    const result = calculateInterest({
      capitalSteps: [...steps(12_000_000n), { date: '2026-01-15', balanceCents: 6_000_000n, movements: [] }],
      windowStart: '2026-01-01',
      windowEnd: '2026-01-31',
      termVersions: [rate('2026-01-01', 'fixed', 100_000n), basis('2026-01-01')],
    });
    expect(result.segments.map((s) => [s.periodStart, s.lastAccrualDay, s.balanceUsedCents])).toEqual([
      ['2026-01-01', '2026-01-14', 12_000_000n],
      ['2026-01-15', '2026-01-31', 6_000_000n],
    ]);
  });

  it('flags annual capitalisation on the anniversary without an inception date, and falls back to the year-end', () => {
    const terms = (boundary: 'loan-anniversary' | null): TermVersion[] => [
      rate('2026-01-01', 'fixed', 100_000n),
      basis('2026-01-01', { capitalizationFrequency: 'annual', capitalizationBoundary: boundary }),
    ];
    const run = (versions: TermVersion[]) =>
      calculateInterest({ capitalSteps: steps(12_000_000n), windowStart: '2026-01-01', windowEnd: '2026-12-31', termVersions: versions });
    const noInception = loan({ inceptionDate: null });
    expect(run(resolveCapitalisationDates(terms('loan-anniversary'), noInception, { financialYearEnd: { month: 2, day: 28 } })).flags)
      .toContain('capitalization-boundary-missing');
    const yearEnd = run(resolveCapitalisationDates(terms(null), noInception, { financialYearEnd: { month: 2, day: 28 } }));
    expect(yearEnd.flags).toEqual([]);
    // Interest to 27 February is capitalised on 28 February.
    const capitalised = yearEnd.segments.find((s) => s.capitalizedAtEndCents > 0n)!;
    expect(capitalised.periodEnd).toBe('2026-02-28');
  });

  it('charges 0% at prime 1.5% less 2% and flags the interest-free period', () => {
    const versions = expandLinkedRates(
      [rate('2026-01-01', 'prime-linked', null, -20_000n), basis('2026-01-01')],
      prime([['2025-01-01', 15_000n]]), '2026-01-01', '2026-01-31', [],
    );
    const result = calculateInterest({ capitalSteps: steps(12_000_000n), windowStart: '2026-01-01', windowEnd: '2026-01-31', termVersions: versions });
    expect(result.totalInterestCents).toBe(0n);
    expect(result.flags).toEqual(['interest-free-period']);
  });

  it('leaves the days before the prime table begins without a rate', () => {
    const versions = expandLinkedRates(
      [rate('2026-01-01', 'prime-linked', null, 0n), basis('2026-01-01')],
      prime([['2026-01-10', 100_000n]]), '2026-01-01', '2026-01-31', [],
    );
    const result = calculateInterest({ capitalSteps: steps(12_000_000n), windowStart: '2026-01-01', windowEnd: '2026-01-31', termVersions: versions });
    expect(result.flags).toEqual(['no-rate-in-force']);
    expect(result.segments.map((s) => [s.periodStart, s.rateScaled])).toEqual([['2026-01-01', 0n], ['2026-01-10', 100_000n]]);
    const earlier = expandLinkedRates(
      [rate('2025-06-01', 'fixed', 50_000n), rate('2026-01-01', 'prime-linked', null, 0n), basis('2025-06-01')],
      prime([['2026-01-10', 100_000n]]), '2026-01-01', '2026-01-31', [],
    );
    const withEarlier = calculateInterest({ capitalSteps: steps(12_000_000n), windowStart: '2026-01-01', windowEnd: '2026-01-31', termVersions: earlier });
    expect(withEarlier.flags).toEqual([]);
    expect(withEarlier.segments[0]!.rateScaled).toBe(50_000n);
  });

  it('an interest-free loan without a basis has no segments', () => {
    const result = calculateInterest({
      capitalSteps: steps(12_000_000n), windowStart: '2026-01-01', windowEnd: '2026-12-31', termVersions: [rate('2025-01-01', 'none', null)],
    });
    expect(result.segments).toEqual([]);
    expect(result.flags).toEqual(['interest-free-period']);
  });

  it('refuses the 25 001st segment', () => {
    const request = (windowEnd: string) => ({
      capitalSteps: steps(100n, '1950-01-01'), windowStart: '1950-01-01', windowEnd,
      termVersions: [rate('1950-01-01', 'fixed', 10_000n), basis('1950-01-01', { accrualFrequency: 'daily' as const })],
    });
    // 25 000 days from 1950-01-01 end on 2018-06-12.
    expect(calculateInterest(request('2018-06-12')).segments).toHaveLength(segmentLimit);
    expect(() => calculateInterest(request('2018-06-13'))).toThrow(
      'Interest calculation exceeded 25000 segments between 1950-01-01 and 2018-06-13. The accrual configuration is producing more periods than a loan can have.',
    );
  });
});

describe('projection', () => {
  const fixedRate = [rate('2026-01-01', 'fixed', 120_000n), basis('2026-01-01')];

  it('an instalment below the interest repays negative capital and is flagged', () => {
    const p = projectRepayments({
      openingCapitalCents: 100_000_000n, openingDate: '2026-01-31', termVersions: fixedRate,
      terms: { kind: 'fixed-instalment', instalmentCents: 100_000n, frequency: 'monthly', firstPaymentDate: '2026-02-28', maturityDate: '2026-04-30', instalmentComposition: 'total-payment' },
    });
    expect(p.rows[0]!.capitalRepaymentCents).toBeLessThan(0n);
    expect(p.rows[0]!.closingCapitalCents).toBeGreaterThan(100_000_000n);
    expect(p.flags).toEqual(['instalment-does-not-cover-interest', 'balloon-payment-required']);
    expect(p.rows.at(-1)!.kind).toBe('balloon');
    expect(p.reviewRequired).toBe(true);
  });

  it('stops after 1 200 rows without a maturity', () => {
    const p = projectRepayments({
      openingCapitalCents: 100_000_000n, openingDate: '2026-01-31', termVersions: fixedRate,
      terms: { kind: 'fixed-instalment', instalmentCents: 100n, frequency: 'monthly', firstPaymentDate: '2026-02-28', maturityDate: null, instalmentComposition: 'capital-only' },
    });
    expect(p.rows).toHaveLength(1200);
    expect(p.flags).toEqual(['maturity-date-missing', 'schedule-truncated', 'residual-capital-remaining']);
  });

  it('an instalment on the maturity date leaves the balloon to take what is left', () => {
    const p = projectRepayments({
      openingCapitalCents: 300_000n, openingDate: '2026-01-31', termVersions: [rate('2026-01-01', 'none', null)],
      fallbackInterestTerms: basis('2026-01-01').terms,
      terms: { kind: 'fixed-instalment', instalmentCents: 100_000n, frequency: 'monthly', firstPaymentDate: '2026-02-28', maturityDate: '2026-04-28', instalmentComposition: 'capital-only' },
    });
    expect(p.rows.map((r) => [r.paymentDate, r.kind, r.capitalRepaymentCents])).toEqual([
      ['2026-02-28', 'instalment', 100_000n],
      ['2026-03-28', 'instalment', 100_000n],
      ['2026-04-28', 'balloon', 100_000n],
    ]);
    expect(p.flags).toEqual(['balloon-payment-required']);
    expect(p.reviewRequired).toBe(false);
  });

  it('on demand and no plan are not projected', () => {
    const base = { openingCapitalCents: 1n, openingDate: '2026-01-31', termVersions: [] };
    expect(projectRepayments({ ...base, terms: { kind: 'on-demand' } })).toMatchObject({ applicable: false, reviewRequired: false, rows: [] });
    expect(projectRepayments({ ...base, terms: { kind: 'no-plan', note: null } })).toMatchObject({ applicable: false, reviewRequired: true });
  });

  it('a fixed maturity pays interest-only rows and the capital at maturity', () => {
    const p = projectRepayments({
      openingCapitalCents: 12_000_000n, openingDate: '2025-12-31', termVersions: [rate('2025-01-01', 'fixed', 100_000n), basis('2025-01-01')],
      terms: { kind: 'fixed-maturity', maturityDate: '2026-06-30', interestPaymentFrequency: 'quarterly', firstInterestPaymentDate: '2026-03-31' },
    });
    expect(p.rows.map((r) => [r.kind, r.paymentDate])).toEqual([['interest-only', '2026-03-31'], ['maturity-capital', '2026-06-30']]);
    expect(p.projectedClosingCapitalCents).toBe(0n);
    expect(p.maturityDate).toBe('2026-06-30');
  });
});

describe('descriptions', () => {
  const tables = prime([['2026-01-01', 105_000n]]);
  it.each([
    [null, 'Needs review'],
    [rate('2026-01-01', 'none', null), 'Interest-free'],
    [rate('2026-01-01', 'prime-linked', null, 0n), 'Prime (10.5% p.a.)'],
    [rate('2026-01-01', 'prime-linked', null, -20_000n), 'Prime less 2% (8.5% p.a.)'],
    [rate('2026-01-01', 'official-rate-linked', null), 'SARS official rate \u2014 no official rate recorded'],
    [rate('2026-01-01', 'fixed', null), 'Rate needs review'],
    [rate('2026-01-01', 'fixed', 117_500n), '11.75% p.a.'],
  ])('rate label %#', (version, label) => {
    expect(rateInForceLabel(version, '2026-02-01', tables, [])).toBe(label);
  });

  it('describes bases, boundaries, flags and rounding', () => {
    expect(primeLabel(15_000n)).toBe('Prime plus 1.5%');
    const annual = basis('2026-01-01', { capitalizationFrequency: 'annual', capitalizationFirstDate: '2000-02-28', accrualFrequency: 'daily' }).terms;
    expect(interestBasisLine(annual)).toBe('Accrues daily on actual/365; capitalised annually on 28 February');
    expect(interestBasisSentence(basis('2026-01-01').terms)).toBe('interest accrues monthly on an actual/365 basis and is not capitalised');
    expect(capitalisationBoundaryLabel('loan-anniversary', null, null)).toBe('On the loan anniversary (the inception date)');
    expect(capitalisationBoundaryLabel('entity-year-end', null, { financialYearEnd: { month: 2, day: 29 } })).toBe('On the financial year-end (29 February)');
    expect(interestFlagSentence('no-rate-in-force')).toMatch(/^No interest rate has taken effect/);
    expect(roundingNote('daily', 1)).toBeNull();
    expect(roundingNote('daily', 31)).toMatch(/this period has 31 of them/);
  });

  it('groups segments by month', () => {
    const result = calculateInterest({
      capitalSteps: steps(12_000_000n), windowStart: '2026-01-01', windowEnd: '2026-02-10',
      termVersions: [rate('2026-01-01', 'fixed', 100_000n), basis('2026-01-01', { accrualFrequency: 'daily' })],
    });
    const months = monthlyInterestSummary(result.segments);
    expect(months.map((m) => [m.key, m.label, m.dayCount, m.interestCents, m.coveredEnd])).toEqual([
      ['2026-01', 'January 2026', 31, 101_928n, '2026-01-31'],
      ['2026-02', 'February 2026', 10, 32_880n, '2026-02-10'],
    ]);
  });
});

