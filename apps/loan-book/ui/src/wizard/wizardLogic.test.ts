import { describe, expect, it } from 'vitest';
import { newLoanDraft, wizardSteps, type LoanDraft } from '@ledvik/ui-shared/loan-model';
import { stepHeader } from './wizardLogic';

// A draft walked through the wizard: at each step the total never rises.
describe('the step header', () => {
  const at = (changes: Partial<LoanDraft>, step: Parameters<typeof stepHeader>[1]) => {
    const draft = { ...newLoanDraft('payable'), ...changes };
    return stepHeader(wizardSteps(draft), step, draft);
  };

  it.each([
    ['nothing chosen yet', {}, 'counterparty', 'Step 1 of 8 · Loan payable'],
    ['instalments chosen, interest not yet', { repaymentChoice: 'fixed-instalment' }, 'anchor', 'Step 4 of 8 · Loan payable'],
    ['instalments and interest', { repaymentChoice: 'fixed-instalment', bearsInterest: 'yes' }, 'interest-terms', 'Step 6 of 8 · Loan payable'],
    ['instalments and interest, at the review', { repaymentChoice: 'fixed-instalment', bearsInterest: 'yes' }, 'review', 'Step 8 of 8 · Loan payable'],
    ['on demand, interest not yet', { repaymentChoice: 'on-demand' }, 'anchor', 'Step 4 of 7 · Loan payable'],
    ['on demand, no interest, at the review', { repaymentChoice: 'on-demand', bearsInterest: 'no' }, 'review', 'Step 6 of 6 · Loan payable'],
  ] as const)('%s', (_, changes, step, header) => {
    expect(at(changes, step)).toBe(header);
  });
});
