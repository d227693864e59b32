import { describe, expect, it } from 'vitest';

import { newTradePaper } from '../rules/document';
import { atOrAboveThreshold, emptyPopulation, headingsRefusal, importPayments, malformed, rowRefusal, tooLarge, windowFirst } from './paymentsImport';

const yearEnd = '2025-02-28';
const searched = { ...newTradePaper('creditors', 'Acme', yearEnd).liabilities, start: '2025-03-01', end: '2025-04-30' };
const bytes = (text: string) => new TextEncoder().encode(text);
const run = (text: string, liabilities = searched) => importPayments(liabilities, yearEnd, 'payments.csv', bytes(text));
const refusal = (text: string, liabilities = searched) => {
  const out = run(text, liabilities);
  return out.ok ? 'imported' : out.message;
};

describe('the payments import', () => {
  it('imports rows with their row numbers after blank lines are skipped', () => {
    const out = run('Date,Supplier,Amount,Reference\n\n2025-03-01,Kappa,100.50,P1\n   \n2025-04-30,"Lambda, Ltd",=SUM(A1),P2\n');
    expect(out.ok).toBe(false);
    const good = run('Date,Supplier,Amount,Reference\n\n2025-03-01,Kappa,100.50,P1\n   \n2025-04-30,"Lambda, Ltd",7,=P2\n');
    expect(good.ok && good.liabilities.rows.map((r) => [r.id, r.supplier, r.amount, r.reference, r.recordedAtYearEnd])).toEqual([
      ['payment:2', 'Kappa', '100.50', 'P1', 'unknown'],
      ['payment:3', 'Lambda, Ltd', '7', '=P2', 'unknown'],
    ]);
    expect(good.ok && good.liabilities.sourceName).toBe('payments.csv');
    // The file is kept whole, as base64 text.
    const file = 'Date,Supplier,Amount,Reference\n\n2025-03-01,Kappa,100.50,P1\n   \n2025-04-30,"Lambda, Ltd",7,=P2\n';
    expect(good.ok && Buffer.from(good.liabilities.sourceBytes, 'base64').toString('utf8')).toBe(file);
  });

  it('reads a semicolon-separated file as well', () => {
    const out = run('Date;Supplier;Amount;Reference\n2025-03-02;Kappa;5;P1\n');
    expect(out.ok && out.liabilities.rows.length).toBe(1);
  });

  it.each([
    ['lower-case headings', 'date,supplier,amount,reference\n2025-03-02,Kappa,5,P1\n', headingsRefusal],
    ['no data row', 'Date,Supplier,Amount,Reference\n', emptyPopulation],
    ['a repeated reference names the second row', 'Date,Supplier,Amount,Reference\n2025-03-02,Kappa,5,P1\n2025-03-03,Mu,6,P1\n', rowRefusal(3)],
    ['a payment on the year end', 'Date,Supplier,Amount,Reference\n2025-02-28,Kappa,5,P1\n', rowRefusal(2)],
    ['a zero amount', 'Date,Supplier,Amount,Reference\n2025-03-02,Kappa,0,P1\n', rowRefusal(2)],
    ['three decimals', 'Date,Supplier,Amount,Reference\n2025-03-02,Kappa,1.234,P1\n', rowRefusal(2)],
    ['a blank supplier', 'Date,Supplier,Amount,Reference\n2025-03-02, ,5,P1\n', rowRefusal(2)],
    ['an unclosed quote', 'Date,Supplier,Amount,Reference\n2025-03-02,"Kappa,5,P1\n', malformed],
  ])('refuses %s', (_, text, message) => {
    expect(refusal(text)).toBe(message);
  });

  it('accepts a payment on the search end', () => {
    expect(refusal('Date,Supplier,Amount,Reference\n2025-04-30,Kappa,5,P1\n')).toBe('imported');
  });

  it('checks the size, the encoding and the window first', () => {
    expect(importPayments(searched, yearEnd, 'big.csv', new Uint8Array(50 * 1024 * 1024 + 1)).ok ? '' : 'refused').toBe('refused');
    const big = importPayments(searched, yearEnd, 'big.csv', new Uint8Array(50 * 1024 * 1024 + 1));
    expect(!big.ok && big.message).toBe(tooLarge);
    const bad = importPayments(searched, yearEnd, 'bad.csv', Uint8Array.from([0x44, 0xff, 0x0a]));
    expect(bad.ok).toBe(false);
    expect(refusal('Date,Supplier,Amount,Reference\n2025-03-02,Kappa,5,P1\n', { ...searched, start: '2025-02-28' })).toBe(windowFirst);
    expect(refusal('Date,Supplier,Amount,Reference\n2025-03-02,Kappa,5,P1\n', { ...searched, end: '2025-02-01' })).toBe(windowFirst);
  });

  it.each([
    ['0', '0.01', true],
    ['100', '100', true],
    ['100', '99.99', false],
    ['', '5', false],
    ['-1', '5', false],
    ['abc', '5', false],
  ])('threshold %j and payment %j: at or above is %s', (threshold, amount, above) => {
    expect(atOrAboveThreshold(amount, threshold)).toBe(above);
  });
});
