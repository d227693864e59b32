import { describe, expect, it } from 'vitest';
import type { PpePlan } from '../sections/sectionScope';
import { canSaveReview, codesWithReviewed, narrowedReview, planWithReviewed, reviewedCodesShown, tbOnlyAccountsOf, type TbOnlyScopeReview } from './tbOnly';

const plan: PpePlan = {
  treatment: 'exclude-accumulated-depreciation',
  accounts: [
    { accountCode: '1000', accountName: 'Plant', netMovement: '100.00', role: 'cost', suggestedRole: 'cost', confirmed: true },
    { accountCode: '1010', accountName: 'Depreciation', netMovement: '-20.00', role: 'accumulated-depreciation', suggestedRole: 'accumulated-depreciation', confirmed: true },
  ],
};

describe('the TB-only review', () => {
  const accounts = tbOnlyAccountsOf({
    tbOnlyAccounts: [
      { accountCode: '1010', accountName: 'Depreciation', openingBalance: '-100', closingBalance: '-100', noMovement: true },
      { accountCode: '1020', closingBalance: '50', noMovement: false },
    ],
  });

  it('saves only with the box ticked and a role on every added account', () => {
    expect(canSaveReview(new Map([['1020', '']]), true)).toBe(false);
    expect(canSaveReview(new Map([['1020', 'cost']]), false)).toBe(false);
    expect(canSaveReview(new Map(), true)).toBe(false);
    expect(canSaveReview(new Map([['1020', 'cost'], ['1010', 'accumulated-depreciation']]), true)).toBe(true);
  });

  it('adds the codes once and replaces an account already in the plan with its "No GL postings" entry', () => {
    expect(codesWithReviewed(['1000', '1010'], ['1020', '1010'])).toEqual(['1000', '1010', '1020']);
    const next = planWithReviewed(plan, accounts, new Map([['1010', 'accumulated-depreciation'], ['1020', 'cost']]));
    expect(next).toEqual({
      treatment: 'exclude-accumulated-depreciation',
      accounts: [
        plan.accounts[0],
        { accountCode: '1010', accountName: 'Depreciation', netMovement: 'No GL postings', role: 'accumulated-depreciation', suggestedRole: 'unresolved', confirmed: true },
        { accountCode: '1020', accountName: '', netMovement: 'No GL postings', role: 'cost', suggestedRole: 'unresolved', confirmed: true },
      ],
    });
  });

  it('lists and narrows the saved review to the codes still ticked', () => {
    const review = { path: '/tb.xlsx', selection: {}, accountCodes: ['1020', '1030'], sourceScope: 'full_general_ledger' } as unknown as TbOnlyScopeReview;
    expect(reviewedCodesShown(review, ['1000', '1030'])).toEqual(['1030']);
    expect(narrowedReview(review, ['1000', '1030'])).toEqual({ ...review, accountCodes: ['1030'] });
    expect(narrowedReview(review, ['1000'])).toBeUndefined();
    expect(narrowedReview(null, ['1000'])).toBeUndefined();
  });
});
