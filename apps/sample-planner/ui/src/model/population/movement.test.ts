import { describe, expect, it } from 'vitest';
import { codeMovements, movementTable, naturalCompare, type CodeMovement } from './movement';

// One code's movements as the program answers them; the figures the native
// tests derive from rows.
const code = (accountCode: string, figures: Partial<CodeMovement> = {}): CodeMovement => ({
  accountCode,
  accountName: '',
  debitRows: 0,
  creditRows: 0,
  zeroRows: 0,
  unreadableRows: 0,
  summed: true,
  debits: '0',
  credits: '0',
  net: '0',
  ...figures,
});
const dr = (accountCode: string, v: string, accountName = '') => code(accountCode, { accountName, debitRows: 1, debits: v, net: v });

describe('the section movement table', () => {
  it('adds every row per account exactly, in natural order of the codes, with the section total', () => {
    const table = movementTable(
      [
        dr('10-200', '100.10'),
        code('2', { accountName: 'Bank', debitRows: 1, creditRows: 1, zeroRows: 1, unreadableRows: 1, debits: '1', credits: '50.005', net: '-49.005' }),
        dr('10-30', '0.5', 'Stock'),
        dr('', '3'),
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
    const table = movementTable(
      [dr('6100', '1'), dr('6200', '2'), code('6300', { debitRows: 2, unreadableRows: 1, debits: '7', net: '7' })],
      ['6100', '6200'],
      report,
    );
    expect(table.rows.map((r) => [r.code, r.name])).toEqual([
      ['6100', 'Travel'],
      ['6200', ''],
    ]);
    expect(table.notes).toEqual([]);
  });

  it('counts several zero and unreadable rows in the plural, and gives a code with no amount at all no line', () => {
    const table = movementTable([code('1', { zeroRows: 2, unreadableRows: 1 }), code('2', { unreadableRows: 1 })], null, null);
    expect(table.rows.map((r) => r.code)).toEqual(['1']);
    expect(table.notes).toEqual(['2 zero-amount rows count toward neither side.', '2 rows carry no readable amount and are not totalled.']);
  });

  it('refuses a kept code whose amounts did not add up, and not one it leaves out', () => {
    const unsummed = code('2', { debitRows: 1, summed: false });
    expect(() => movementTable([dr('1', '5'), unsummed], null, null)).toThrow('The amounts of account 2 do not read as plain decimals.');
    expect(movementTable([dr('1', '5'), unsummed], ['1'], null).total.debits).toBe('5');
  });

  it('reads the program\'s answer strictly', () => {
    const answer = [{ ...dr('4000', '12.50', 'Sales') }];
    expect(codeMovements(answer)).toEqual(answer);
    expect(() => codeMovements({})).toThrow('The import movements are not a list.');
    for (const broken of [{ ...answer[0], debitRows: -1 }, { ...answer[0], debitRows: 1.5 }, { ...answer[0], net: 12.5 }, { ...answer[0], summed: 'yes' }, null]) {
      expect(() => codeMovements([broken])).toThrow('An import movement does not read.');
    }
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
