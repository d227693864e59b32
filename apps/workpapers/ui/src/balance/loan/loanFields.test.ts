import { describe, expect, it } from 'vitest';

import { rateEntry } from '../../shared/entry/entryChecks';
import { instalmentEntry, unsignedRandEntry } from './loanFields';

describe("the loan panel's checks", () => {
  const opening = unsignedRandEntry('receivable', 'verified balance');
  it.each([
    ['opening', opening, '1,800,000.00', { store: '1800000.00' }],
    ['opening', opening, '1 234,56', { store: '1234.56' }],
    ['opening', opening, '1,8oo,000', { problem: '1,8oo,000 is not a rand amount.' }],
    ['opening', opening, '-5000', { problem: 'This verified balance does not use the ledger sign. Enter the amount as a positive figure, or clear the box.' }],
    ['opening', opening, '  ', { store: '' }],
    ['instalment', instalmentEntry, '25 000', { store: '25000' }],
    ['instalment', instalmentEntry, '0.00', { problem: 'The instalment must be more than zero.' }],
    ['rate', rateEntry, '11.75', { store: '11.75' }],
    ['rate', rateEntry, '0', { store: '0' }],
    ['rate', rateEntry, '-7.5', { problem: '"-7.5" is not an interest rate percentage.' }],
  ])('%s %j', (_what, check, typed, outcome) => {
    expect(check(typed)).toEqual(outcome);
  });
});
