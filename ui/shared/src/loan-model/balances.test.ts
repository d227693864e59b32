import { describe, expect, it } from 'vitest';
import {
  addManualMovement, calculateLoan, calculationStatus, compareBalances, effectiveAnchorDate, interestStartDate, makeMovement,
  recordCalculation, reverseManualMovement, walkCapital, defaultReportingDate,
} from './balances';
import { basis, loan, rate, repayment, stamp } from './fixtures.test-support';
import { parseRandAmount } from './money';
import type { Loan } from './types';

const move = (id: string, date: string, deltaCents: bigint) => makeMovement({ id, date, deltaCents, recordedAt: stamp });
const identities = (n: number) => ({ movementId: `movement-${n}`, eventId: `event-${n}`, now: `2026-03-0${n}T00:00:00.000Z`, revision: n });

describe('capital walk', () => {
  it('excludes a movement on the verified date and joins two on one day', () => {
    const walk = walkCapital(
      { amountCents: 1_000n, asAtDate: '2025-12-31', evidence: null, recordedAt: stamp },
      [move('b', '2026-01-05', -100n), move('x', '2025-12-31', 50n), move('a', '2026-01-05', 300n), move('c', '2026-02-01', 1n)],
      '2026-01-31',
    );
    expect(walk.steps.map((s) => [s.date, s.balanceCents, s.movements.map((m) => m.id)])).toEqual([
      ['2025-12-31', 1_000n, []],
      ['2026-01-05', 1_200n, ['a', 'b']],
    ]);
    expect(walk.excludedMovements.map((e) => [e.movement.id, e.reason])).toEqual([
      ['x', 'on-or-before-verified-date'],
      ['c', 'after-window-end'],
    ]);
    expect([walk.closingDate, walk.closingBalanceCents]).toEqual(['2026-01-31', 1_200n]);
  });

  it.each([
    ['2025-03-31', '2025-02-28', 101_000n],
    ['2025-04-01', '2025-04-01', 100_000n],
  ])('inception 28 February 2025, verified %s: anchor %s', (verified, anchor, closing) => {
    const l = loan({
      inceptionDate: '2025-02-28',
      verifiedBalance: { amountCents: 100_000n, asAtDate: verified, evidence: null, recordedAt: stamp },
      movements: [move('m', '2025-03-01', 1_000n)],
    });
    expect(effectiveAnchorDate(l)).toBe(anchor);
    expect(walkCapital({ ...l.verifiedBalance, asAtDate: effectiveAnchorDate(l) }, l.movements, '2025-06-30').closingBalanceCents).toBe(closing);
    expect(interestStartDate(l)).toBe(verified === '2025-03-31' ? '2025-04-01' : '2025-04-02');
  });
});

describe('manual movements', () => {
  it('adds and reverses, keeping both', () => {
    const l = loan({ direction: 'payable' });
    const added = addManualMovement(l, { date: '2026-01-10', effect: 'reduce', amount: '1 000', description: ' Repayment ', reference: '' }, parseRandAmount, identities(1));
    expect(added.loan.movements[0]).toMatchObject({ deltaCents: -100_000n, debitCents: 100_000n, creditCents: null, description: 'Repayment' });
    expect(added.event.payload).toMatchObject({ effect: 'reduce', amount: '1 000.00', origin: 'manual' });
    const reversed = reverseManualMovement(added.loan, 'movement-1', identities(2));
    expect(reversed.loan.movements.map((m) => [m.id, m.deltaCents, m.reversed, m.description])).toEqual([
      ['movement-1', -100_000n, true, 'Repayment'],
      ['movement-2', 100_000n, false, 'Reversal of movement-1'],
    ]);
    expect(() => reverseManualMovement(reversed.loan, 'movement-1', identities(3))).toThrow('That movement has already been reversed.');
  });

  it.each([
    ['2025-12-31', '1', 'x', 'A movement must fall after the trusted balance date, 31 December 2025. Anything earlier is already inside that balance.'],
    ['2026-01-10', '0', 'x', 'Enter an amount greater than zero, and choose what it does to the balance.'],
    ['2026-01-10', '5', '  ', 'Describe the movement, so the ledger reads as a ledger.'],
  ])('refuses %s %s %s', (date, amount, description, message) => {
    expect(() => addManualMovement(loan(), { date, effect: 'increase', amount, description, reference: '' }, parseRandAmount, identities(1))).toThrow(message);
  });
});

const fixedTen = [rate('2025-12-31', 'fixed', 100_000n), basis('2025-12-31')];

describe('loan calculation', () => {
  it('as at the verified date gives the verified amount and no segments', () => {
    const l = loan({ termVersions: [...fixedTen, repayment('2025-12-31', { kind: 'on-demand' })] });
    const c = calculateLoan(l, '2026-01-01', '2025-12-31', [], [], null);
    expect(c.interest.segments).toEqual([]);
    expect(c.calculatedBalanceCents).toBe(12_000_000n);
    expect(c.classification).toMatchObject({ outcome: 'all-current', currentCapitalCents: 12_000_000n });
  });

  it.each([
    ['2026-01-02', '2026-01-31', 'Calculate from the day after the verified balance date so earlier accrued and capitalized interest is not omitted.'],
    ['2025-12-31', '2026-01-31', 'Interest must start after the verified balance date, 31 December 2025.'],
    ['2026-02-01', '2026-01-31', 'The calculation start date is after the end date.'],
  ])('refuses start %s end %s', (start, end, message) => {
    expect(() => calculateLoan(loan({ termVersions: fixedTen }), start, end, [], [], null)).toThrow(message);
  });

  it('refuses to calculate without interest terms', () => {
    expect(() => calculateLoan(loan({ termVersions: [rate('2025-12-31', 'fixed', 100_000n)] }), '2026-01-01', '2026-01-31', [], [], null))
      .toThrow(/^The interest calculation is incomplete\./);
  });

  it('a fixed-maturity loan past maturity is all current as arrears', () => {
    const l = loan({ termVersions: [...fixedTen, repayment('2025-12-31', { kind: 'fixed-maturity', maturityDate: '2026-06-30', interestPaymentFrequency: null, firstInterestPaymentDate: null })] });
    const c = calculateLoan(l, '2026-01-01', '2026-12-31', [], [], null);
    expect(c.classification.outcome).toBe('all-current');
    expect(c.classification.arrearsCapitalCents).toBe(12_000_000n);
    expect(c.classification.currentCapitalCents).toBe(12_000_000n);
    expect(c.classification.flags).toEqual(['capital-in-arrears', 'balance-differs-from-schedule', 'accrued-interest-not-classified']);
    expect(c.classification.accruedInterestMemoCents).toBe(c.interest.closingAccruedCents);
  });

  it('instalments that fell behind are arrears; the rest split at twelve months, the instalment on that date current', () => {
    const l = loan({
      verifiedBalance: { amountCents: 2_400_000n, asAtDate: '2025-12-31', evidence: null, recordedAt: stamp },
      termVersions: [
        rate('2025-12-31', 'none', null), basis('2025-12-31'),
        repayment('2025-12-31', { kind: 'fixed-instalment', instalmentCents: 100_000n, frequency: 'monthly', firstPaymentDate: '2026-01-31', maturityDate: '2027-12-31', instalmentComposition: 'capital-only' }),
      ],
      movements: [move('paid', '2026-01-31', -100_000n)],
    });
    const c = calculateLoan(l, '2026-01-01', '2026-03-31', [], [], null);
    // Three instalments due by 31 March, one paid: 2 000.00 in arrears.
    expect(c.classification.arrearsCapitalCents).toBe(200_000n);
    const rows = c.classification.contributions;
    expect(rows.find((r) => r.date === '2027-03-31')).toMatchObject({ bucket: 'current' });
    expect(rows.find((r) => r.date === '2027-04-30')).toMatchObject({ bucket: 'non-current' });
    expect(c.classification.outcome).toBe('contractual-split');
    expect(c.classification.currentCapitalCents! + c.classification.nonCurrentCapitalCents!).toBe(2_300_000n);
    expect(c.classification.currentCapitalCents).toBe(200_000n + 12n * 100_000n);
  });
});

describe('comparisons and status', () => {
  it.each([[0n, 'does-not-agree'], [1n, 'agrees']] as const)('a one-cent difference with tolerance %s cents %s', (tolerance, status) => {
    const c = compareBalances('2026-02-28', 100_000n, 100_001n, tolerance, null, 'receivable');
    expect(c.status).toBe(status);
    if (status === 'does-not-agree') {
      expect(c.statement).toBe(
        "DOES NOT AGREE. Difference: R 0.01 as at 28/02/2026. Ledvik's balance is higher for the amount owed to the entity. Ledvik does not attempt to explain the difference; review the movements on both sides.",
      );
    } else {
      expect(c.statement).toBe('AGREES. Difference: R 0.01 as at 28/02/2026.');
    }
  });

  it('a change to movements, terms or the anchor makes a recorded calculation out of date', () => {
    const l: Loan = loan({ termVersions: [...fixedTen, repayment('2025-12-31', { kind: 'on-demand' })] });
    const c = calculateLoan(l, '2026-01-01', '2026-01-31', [], [], null);
    const event = recordCalculation(l, c, { now: stamp, eventId: 'event-calc', revision: 2 });
    expect(event.payload).toMatchObject({ interest: '101918', segmentCount: 1, classificationOutcome: 'all-current' });
    expect(calculationStatus([event], l.id, l, '2026-01-31')).toEqual({ tone: 'healthy', heading: 'Interest recorded through 31 January 2026', detail: '' });
    const changed = [
      { ...l, movements: [move('m', '2026-01-10', 1n)] },
      { ...l, termVersions: [...l.termVersions, rate('2026-01-15', 'fixed', 110_000n)] },
      { ...l, verifiedBalance: { ...l.verifiedBalance, amountCents: 12_000_001n } },
    ];
    for (const other of changed) {
      expect(calculationStatus([event], l.id, other, '2026-01-31')).toMatchObject({ tone: 'review', heading: 'Calculation is out of date' });
    }
    expect(calculationStatus([event], l.id, l, '2026-02-28')).toMatchObject({ heading: 'Calculation is out of date' });
  });

  it('keeps the evidence stable: sorted keys, digits as strings', () => {
    const l = loan({ termVersions: [rate('2025-12-31', 'fixed', 117_500n), basis('2025-12-31')] });
    const event = recordCalculation(l, calculateLoan(l, '2026-01-01', '2025-12-31', [], [], null), { now: stamp, eventId: 'e', revision: 1 });
    expect(event.payload.inputEvidence).toBe(
      '{"direction":"receivable","movements":[],"termVersions":[{"effectiveFrom":"2025-12-31","id":"rate-2025-12-31","kind":"interest-rate","marginScaled":null,"note":null,"rateScaled":"117500","rateType":"fixed","recordedAt":"2026-01-01T00:00:00.000Z"},{"effectiveFrom":"2025-12-31","id":"terms-2025-12-31","kind":"interest-terms","note":null,"recordedAt":"2026-01-01T00:00:00.000Z","terms":{"accrualBasis":"actual/365","accrualFrequency":"monthly","capitalizationBoundary":null,"capitalizationFirstDate":null,"capitalizationFrequency":"never"}}],"verifiedBalance":{"amountCents":"12000000","asAtDate":"2025-12-31","evidence":null,"recordedAt":"2026-01-01T00:00:00.000Z"}}',
    );
  });

  it('the default reporting date is the latest year-end on or before today, never before the first after the interest start', () => {
    const entity = { financialYearEnd: { month: 2, day: 28 } };
    expect(defaultReportingDate(loan(), entity, '2027-05-01')).toBe('2027-02-28');
    expect(defaultReportingDate(loan(), entity, '2026-01-15')).toBe('2026-02-28');
  });
});
