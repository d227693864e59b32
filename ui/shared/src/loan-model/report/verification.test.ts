import { describe, expect, it } from 'vitest';
import { calculateLoan, calculationStatus, inputEvidence, recordVerification } from '../balances';
import { stamp } from '../fixtures.test-support';
import type { Loan, LoanAuditEvent } from '../types';
import { agreeing, entity, loans, move, verify } from './fixtures.test-support';
import { reportVerification } from './verification';

describe('external balance verification', () => {
  const l = loans[1]!;

  it('an equal balance agrees with a difference of 0; a cent lower does not agree with a difference of 1', () => {
    const equal = agreeing(l);
    expect(equal.payload).toMatchObject({ status: 'agrees', difference: '0', tolerance: '0', asAtDate: '2026-02-28' });
    expect(calculationStatus([equal], l.id, l, '2026-02-28')).toEqual({
      tone: 'healthy', heading: 'Latest external balance agrees', detail: 'Difference R 0.00 as at 28 February 2026.',
    });
    const lower = verify(l, '2026-02-28', (b) => b - 1n);
    expect(lower.payload).toMatchObject({ status: 'does-not-agree', difference: '1' });
  });

  it('refuses a date other than the calculation end, and a movement added later makes the card out of date', () => {
    const calc = calculateLoan(l, '2026-01-01', '2026-02-28', [], [], entity);
    expect(() => recordVerification(l, calc, '1', '2026-02-27', { now: stamp, eventId: 'e', revision: 1 }))
      .toThrow('The verification date must match the calculation end date so both balances refer to the same day.');
    const event = agreeing(l);
    const later = { ...l, movements: [move('late', '2026-02-10', 1_000n)] };
    expect(calculationStatus([event], l.id, later, '2026-02-28')).toMatchObject({ tone: 'review', heading: 'External balance comparison is out of date' });
  });

  it('the fingerprint ignores key order and follows movement order', () => {
    const two = { ...l, movements: [move('a', '2026-01-10', 1n), move('b', '2026-01-11', 2n)] };
    const shuffled = JSON.parse(JSON.stringify(two, (_k, v) => (typeof v === 'bigint' ? `${v}n` : v)), (_k, v) =>
      typeof v === 'string' && /^-?\d+n$/.test(v) ? BigInt(v.slice(0, -1)) : v);
    const reKeyed = (o: Record<string, unknown>) => Object.fromEntries(Object.entries(o).reverse());
    const reordered = { ...reKeyed(shuffled), verifiedBalance: reKeyed(shuffled.verifiedBalance), movements: shuffled.movements.map(reKeyed) } as unknown as Loan;
    expect(Object.keys(reordered)[0]).not.toBe(Object.keys(two)[0]);
    expect(inputEvidence(reordered)).toBe(inputEvidence(two));
    expect(inputEvidence({ ...two, movements: [...two.movements].reverse() })).not.toBe(inputEvidence(two));
  });

  it('the report picks the latest date on or before the reporting date, ties by the latest record, unreadable dates ignored', () => {
    const at = (id: string, asAtDate: unknown, occurredAt: string): LoanAuditEvent => ({
      id, kind: 'balance-verified', occurredAt, actor: { kind: 'user', label: 'Accountant' }, entityId: 'entity-1', loanId: 'fixed', revision: 1,
      payload: { asAtDate: asAtDate as string },
    });
    const events = [
      at('early-late-record', '2026-01-31', '2026-04-01T00:00:00.000Z'),
      at('tie-first', '2026-02-27', '2026-03-01T00:00:00.000Z'),
      at('tie-second', '2026-02-27', '2026-03-02T00:00:00.000Z'),
      at('after', '2026-03-31', '2026-03-03T00:00:00.000Z'),
      at('unreadable', '2026-02-30', '2026-05-01T00:00:00.000Z'),
      at('number', 20260228, '2026-05-01T00:00:00.000Z'),
      { ...at('other loan', '2026-02-28', '2026-05-01T00:00:00.000Z'), loanId: 'free' },
    ];
    expect(reportVerification(events, 'fixed', '2026-02-28')?.id).toBe('tie-second');
    expect(reportVerification(events, 'fixed', '2026-01-31')?.id).toBe('early-late-record');
    expect(reportVerification(events, 'fixed', '2026-01-30')).toBeNull();
  });
});

