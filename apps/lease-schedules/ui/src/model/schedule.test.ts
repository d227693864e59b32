import { describe, expect, it } from 'vitest';
import {
  checkPaymentScheduleInput,
  describePaymentSchedule,
  factorHint,
  freshSchedule,
  indexFactorsOf,
  periodOfText,
  reconciliationLines,
} from './schedule';
import { defaultLeaseInput } from './form';
import type { LeaseInput, PaymentSchedule } from '../records';

const lease = (end: string, schedule?: PaymentSchedule): LeaseInput => {
  const base = defaultLeaseInput();
  return {
    ...base,
    contract: { ...base.contract, startDate: '2026-01-01', contractEndDate: end },
    financial: { ...base.financial, paymentAmount: '1500', ...(schedule ? { paymentSchedule: schedule } : {}) },
  };
};

describe('schedule editors', () => {
  it.each([
    ['2.7', 2],
    ['-3', 0],
    ['', 0],
    ['x', 0],
    ['4', 4],
  ])('custom period %j stores %d', (typed, period) => {
    expect(periodOfText(typed)).toBe(period);
  });

  it('known-index text drops empty pieces; an empty text is one not-a-number factor', () => {
    expect(indexFactorsOf('0, 5, , 6')).toEqual([0, 5, 6]);
    expect(indexFactorsOf('')).toEqual([Number.NaN]);
    const oneYear = lease('2026-12-31', { kind: 'knownIndexSchedule', annualIncreasePercents: indexFactorsOf('') });
    expect(checkPaymentScheduleInput(oneYear)).toBe('Known index increase for Y0 must be a finite number.');
  });

  it('a 36-month monthly lease gets three zero factors and their hint', () => {
    const input = lease('2028-12-31');
    expect(freshSchedule('knownIndexSchedule', input)).toEqual({ kind: 'knownIndexSchedule', annualIncreasePercents: [0, 0, 0] });
    expect(factorHint(3)).toBe('3 factors required for this contractual term (Y0 to Y2).');
  });

  it('fresh schedules of the other kinds', () => {
    const input = lease('2028-12-31');
    expect(freshSchedule('level', input)).toEqual({ kind: 'level' });
    expect(freshSchedule('levelWithExceptions', input)).toEqual({ kind: 'levelWithExceptions', exceptions: [{ period: 0, amount: '1500' }] });
    expect(freshSchedule('fixedAnnualEscalation', input)).toEqual({ kind: 'fixedAnnualEscalation', annualPercent: 8 });
    expect(freshSchedule('custom', input)).toEqual({ kind: 'custom', entries: [{ period: 1, amount: '1500' }] });
    expect(freshSchedule('knownIndexSchedule', lease(''))).toEqual({ kind: 'knownIndexSchedule', annualIncreasePercents: [0] });
  });
});

describe('the reconciliation line', () => {
  const r = { paymentCount: 36, totalPayments: 54000, presentValue: 47312.455, discountRatePercent: 9.6 };
  it.each([
    [{ ...r }, ['36 payments · total R 54,000.00 · PV at 9.60% = R 47,312.46']],
    [{ ...r, paymentCount: 1, totalPayments: 1500, presentValue: 1500 }, ['1 payment · total R 1,500.00 · PV at 9.60% = R 1,500.00']],
    [{ ...r, fairValue: 50000 }, ['36 payments · total R 54,000.00 · PV at 9.60% = R 47,312.46 · fair value entered R 50,000.00']],
    [
      { ...r, fairValue: 50000, difference: -2687.55, warning: 'Check the fair value.', trailingGapWarning: 'The last period pays nothing.' },
      [
        '36 payments · total R 54,000.00 · PV at 9.60% = R 47,312.46 · fair value entered R 50,000.00 · difference -R 2,687.55',
        'Check the fair value.',
        'The last period pays nothing.',
      ],
    ],
  ])('%j', (reconciliation, lines) => {
    expect(reconciliationLines({ reconciliation })).toEqual(lines);
  });

  it('is absent without a reconciliation', () => {
    expect(reconciliationLines({ numPeriods: 3, reconciliation: null })).toEqual([]);
    expect(reconciliationLines(null)).toEqual([]);
  });
});

describe('describePaymentSchedule', () => {
  it.each([
    [undefined, 'Level payments'],
    [{ kind: 'level' }, 'Level payments'],
    [{ kind: 'fixedAnnualEscalation', annualPercent: 8 }, 'Fixed annual escalation: 8.00%'],
    [{ kind: 'knownIndexSchedule', annualIncreasePercents: [0, 5.5, 6] }, 'Known index / CPI schedule: Y0 0.00%, Y1 5.50%, Y2 6.00%'],
    [{ kind: 'levelWithExceptions', exceptions: [{ period: 3, amount: '0' }] }, 'Level payments with 1 contractual exception'],
    [{ kind: 'levelWithExceptions', exceptions: [{ period: 3, amount: '0' }, { period: 4, amount: '0' }] }, 'Level payments with 2 contractual exceptions'],
    [{ kind: 'custom', entries: [{ period: 1, amount: '5' }, { period: 2, amount: '5' }] }, 'Custom payment schedule: 2 entries'],
  ])('%j reads %j', (schedule, text) => {
    expect(describePaymentSchedule(schedule as PaymentSchedule | undefined)).toBe(text);
  });
});

describe('checkPaymentScheduleInput', () => {
  it.each([
    [{ kind: 'fixedAnnualEscalation', annualPercent: Number.NaN }, 'Annual escalation must be a finite number.'],
    [{ kind: 'fixedAnnualEscalation', annualPercent: -1 }, 'Annual escalation cannot be negative.'],
    [{ kind: 'fixedAnnualEscalation', annualPercent: 0 }, null],
    [{ kind: 'knownIndexSchedule', annualIncreasePercents: [0, 5] }, 'Known index schedule requires exactly 3 annual factors (Y0 to Y2); received 2.'],
    [{ kind: 'knownIndexSchedule', annualIncreasePercents: [0, -5, 6] }, 'Known index increase for Y1 cannot be negative.'],
    [{ kind: 'knownIndexSchedule', annualIncreasePercents: [0, 5, 6] }, null],
    [{ kind: 'custom', entries: [] }, null],
  ])('%j on a 36-month lease: %j', (schedule, message) => {
    expect(checkPaymentScheduleInput(lease('2028-12-31', schedule as PaymentSchedule))).toBe(message);
  });

  it('names the factor counts of a 13-month monthly and a 24-month quarterly lease', () => {
    const thirteen = lease('2027-01-31', { kind: 'knownIndexSchedule', annualIncreasePercents: [0] });
    expect(checkPaymentScheduleInput(thirteen)).toBe('Known index schedule requires exactly 2 annual factors (Y0 to Y1); received 1.');
    const quarterly: LeaseInput = { ...lease('2027-12-31', { kind: 'knownIndexSchedule', annualIncreasePercents: [0] }) };
    quarterly.financial = { ...quarterly.financial, paymentInterval: 'quarterly' };
    expect(checkPaymentScheduleInput(quarterly)).toBe('Known index schedule requires exactly 2 annual factors (Y0 to Y1); received 1.');
  });
});
