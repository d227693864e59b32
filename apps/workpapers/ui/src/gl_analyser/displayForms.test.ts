import { describe, expect, it } from 'vitest';
import { displayAmount, displayCount, displayDate, displayTotal, postingCount, rungLabel } from './displayForms';
import { groupLabel } from './GlAnalyserScreen';

describe('the analyser display forms', () => {
  it.each([
    ['1234567.5', '1,234,567.50'],
    ['-1234.5', '(1,234.50)'],
    ['R 1,000', '1,000.00'],
    ['0.00', '0.00'],
    ['-0.00', '0.00'],
    ['12.345', '12.35'],
    ['n/a', 'n/a'],
    ['', ''],
  ])('amount %j shows %j', (text, shown) => {
    expect(displayAmount(text)).toBe(shown);
  });

  it.each([
    ['1234.50', 'R1,234.50'],
    ['-99', '(R99.00)'],
    ['', '—'],
    [null, '—'],
  ])('ledger total %j shows %j', (text, shown) => {
    expect(displayTotal(text)).toBe(shown);
  });

  it.each([
    ['2026-03-31', '31/03/2026'],
    ['31 March', '31 March'],
    ['', ''],
  ])('date %j shows %j', (text, shown) => {
    expect(displayDate(text)).toBe(shown);
  });

  it('writes counts and rung labels', () => {
    expect([displayCount(1500), postingCount(1), postingCount(1500)]).toEqual(['1,500', '1 posting', '1,500 postings']);
    expect([rungLabel('B'), rungLabel('Z')]).toEqual(['Same reference, same date, and it balances', 'Z']);
  });

  it.each([
    [{ contraAccount: '4000 Sales', rung: 'A' }, '4000 Sales · Named on the ledger · 2 postings · Debits 1,000.00 · Credits 0.00 · Net 1,000.00'],
    [{ contraAccount: '', rung: 'A' }, 'Named on the ledger · 2 postings · Debits 1,000.00 · Credits 0.00 · Net 1,000.00'],
    [{ contraAccount: 'No matching other side', rung: 'F' }, 'No other side in this ledger · 2 postings · Debits 1,000.00 · Credits 0.00 · Net 1,000.00'],
    [{ contraAccount: 'Named on the ledger', rung: 'A' }, 'Named on the ledger · 2 postings · Debits 1,000.00 · Credits 0.00 · Net 1,000.00'],
  ])('labels a group %j', (group, label) => {
    expect(groupLabel({ ...group, postings: 2, debit: '1000', credit: '0', net: '1000' })).toBe(label);
  });
});
