import { describe, expect, it } from 'vitest';
import { movementTable, naturalCompare } from './movement';

const row = (accountCode: string | null, amount: { debit: string; credit: string; signed: string } | null, accountName: string | null = null) => ({
  normalized: { accountCode, accountName, amount: amount && { ...amount, absolute: '0', signConvention: 'debit_positive' } },
});
const dr = (v: string) => ({ debit: v, credit: '0', signed: v });
const cr = (v: string) => ({ debit: '0', credit: v, signed: `-${v}` });

describe('the section movement table', () => {
  it('adds every row per account exactly, in natural order of the codes, with the section total', () => {
    const table = movementTable(
      [
        row('10-200', dr('100.10')),
        row('2', cr('50.005'), ''),
        row('10-30', dr('0.5'), 'Stock'),
        row('2', dr('1'), 'Bank'),
        row(null, dr('3')),
        row('2', { debit: '0', credit: '0', signed: '0' }),
        row('2', null),
      ],
      null,
      null,
    );
    expect(table.rows.map((r) => [r.code, r.name, r.debitRows, r.debits, r.creditRows, r.credits, r.net])).toEqual([
      ['(no account code)', '', 1, '3', 0, '0', '3'],
      ['2', 'Bank', 1, '1', 1, '50.005', '-49.005'],
      ['10-30', 'Stock', 1, '0.5', 0, '0', '0.5'],
      ['10-200', '', 1, '100.10', 0, '0', '100.10'],
    ]);
    expect(table.total).toMatchObject({ code: 'Section total — compare to the leadsheet', debitRows: 4, debits: '104.60', creditRows: 1, credits: '50.005', net: '54.595' });
    expect(table.notes).toEqual(['1 zero-amount row count toward neither side.', '1 row carry no readable amount and are not totalled.']);
  });

  it('keeps only an expense group’s codes and names accounts from the trial balance when it has one name', () => {
    const report = {
      accounts: [
        { accountCode: '61 00', accountName: 'Travel' },
        { accountCode: '6200', accountName: 'Fuel' },
        { accountCode: '6-200', accountName: 'Fuel and oil' },
      ],
    };
    const table = movementTable([row('6100', dr('1')), row('6200', dr('2')), row('6300', dr('3')), row('6300', dr('4')), row('6300', null)], ['6100', '6200'], report);
    expect(table.rows.map((r) => [r.code, r.name])).toEqual([
      ['6100', 'Travel'],
      ['6200', ''],
    ]);
    expect(table.notes).toEqual([]);
  });

  it('counts several zero and unreadable rows in the plural', () => {
    const zero = { debit: '0', credit: '0', signed: '0' };
    expect(movementTable([row('1', zero), row('1', zero), row('1', null), row('1', null)], null, null).notes).toEqual([
      '2 zero-amount rows count toward neither side.',
      '2 rows carry no readable amount and are not totalled.',
    ]);
  });

  it('refuses an amount that is not a plain decimal', () => {
    expect(() => movementTable([row('1', dr('1,000'))], null, null)).toThrow("Not a canonical decimal: '1,000'");
  });

  it.each([
    ['2', '10', -1],
    ['A2', 'A10', -1],
    ['10-30', '10-200', -1],
    ['007', '7', 1],
    ['4000', '4000', 0],
    ['4000', '4000A', -1],
  ])('compares %s and %s in natural order', (a, b, sign) => {
    expect(Math.sign(naturalCompare(a, b))).toBe(sign);
  });
});
