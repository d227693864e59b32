import { describe, expect, it } from 'vitest';

import { newBalancePaper } from '../rules/document';
import { checkedInspection, ledgerPostings } from './balanceApi';

const paper = newBalancePaper('prepayments', 'Acme', '2025-02-28');
const token = 'b'.repeat(64);

describe('a recovery inspection from the program', () => {
  it.each([
    ['a current file', 'c'.repeat(64)],
    ['no current file', null],
  ])('passes with %s', (_, currentToken) => {
    expect(checkedInspection('prepayments', 'Acme', '2025-02-28', { paper, backupToken: token, currentToken })).toEqual({ paper, backupToken: token, currentToken });
  });

  it.each([
    ['a backup of another client', { paper: { ...paper, client: 'Other' }, backupToken: token, currentToken: null }, 'This file is not a valid paper for the selected client, year and paper type. It has been retained.'],
    ['a backup of another kind', { paper: { ...paper, kind: 'loans-to-group' }, backupToken: token, currentToken: null }, 'This file is not a valid paper for the selected client, year and paper type. It has been retained.'],
    ['no backup token', { paper, currentToken: null }, 'That step did not finish. Try it again.'],
    ['a current token that is not text', { paper, backupToken: token, currentToken: 5 }, 'That step did not finish. Try it again.'],
    ['a missing current token', { paper, backupToken: token }, 'That step did not finish. Try it again.'],
  ])('refuses %s', (_, answer, message) => {
    expect(() => checkedInspection('prepayments', 'Acme', '2025-02-28', answer)).toThrow(message);
  });
});

describe('the postings of a general-ledger workbook', () => {
  it('keeps the six texts of each posting and reads anything else as empty', () => {
    expect(
      ledgerPostings({
        fingerprint: 'f',
        postings: [
          { row: 2, date: '2024-05-01', accountCode: '8100', accountName: 'Prepaid', description: 'Rent', reference: 'B1', debit: '10.00', credit: '' },
          { date: 20240502, accountCode: '8100', credit: '4.50' },
        ],
      }),
    ).toEqual([
      { date: '2024-05-01', accountCode: '8100', description: 'Rent', reference: 'B1', debit: '10.00', credit: '' },
      { date: '', accountCode: '8100', description: '', reference: '', debit: '', credit: '4.50' },
    ]);
    expect(ledgerPostings(null)).toEqual([]);
  });
});
