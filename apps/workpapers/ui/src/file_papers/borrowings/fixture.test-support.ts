// A borrowings paper with nothing left to review: one external bank term
// loan tied, rolled forward, confirmed directly, split and concluded, on an
// IFRS for SMEs engagement with performance materiality 500000.00.

import { applyProposal } from './computations';
import { editPaper } from './edits';
import { completenessSources, newLoan, newPaper, type BorrowingsAccount, type BorrowingsPaper, type Loan } from './paper';

export const performance = '500000.00';

export const termLoanAccount: BorrowingsAccount = {
  id: 'tb:2100', code: '2100', name: 'Bank term loan', populationKind: 'external', current: '-850000.00', prior: '-900000.00', accountType: '',
};

export function completeLoan(account: BorrowingsAccount = termLoanAccount): Loan {
  const fresh = newLoan(account);
  const loan: Loan = {
    ...fresh,
    lender: 'First Bank', borrower: 'Acme', principal: '1000000.00', nominalRate: '10', rateKind: 'fixed', dayCount: 'actual/365',
    repaymentSchedule: 'R50 000 a year', maturityDate: '2028-02-28', onDemand: 'no', assertedClosing: '850000.00',
    rollforward: { ...fresh.rollforward, opening: '900000.00', advances: '0.00', repayments: '50000.00', repaymentsDate: '2025-09-30', evidence: 'Bank statements' },
    confirmation: {
      ...fresh.confirmation, confirmingParty: 'First Bank', address: '1 Main Road', sentBy: 'Audit senior', sentDate: '2026-03-05',
      auditorReturnAddress: 'audit@firm.example', receivedDate: '2026-03-20', receivedDirect: 'yes', confirmedBalance: '850000.00',
      state: 'received-direct', reference: 'CONF-1',
    },
    interestAgreement: { ...fresh.interestAgreement, lenderDocumentRef: 'Bank interest certificate', agreed: 'yes' },
    classification: {
      ...fresh.classification, breachAtReportingDate: 'no', waiverAtReportingDate: 'no', instalmentsWithinTwelveMonths: 'yes', currentPortion: '50000.00',
    },
    fsComparison: { ...fresh.fsComparison, afsCurrent: '50000.00', afsNonCurrent: '800000.00', clerkConclusion: 'Agrees to the AFS.' },
  };
  const proposed = applyProposal(loan, '2026-02-28');
  return { ...proposed, classification: { ...proposed.classification, status: 'confirmed', clerkConfirmed: 'yes' } };
}

export function completePaper(): BorrowingsPaper {
  const paper = newPaper('Acme', '2026-02-28', 'P. Preparer', 'ifrsForSmes');
  return editPaper(paper, (p) => ({
    ...p,
    reviewerName: 'R. Reviewer',
    accounts: [termLoanAccount],
    loans: [completeLoan()],
    completeness: Object.fromEntries(
      completenessSources.map(([key]) => [
        key,
        { ...p.completeness[key], inspected: 'yes', evidence: 'Inspected', result: 'No unrecorded loans', preparerName: 'P', preparerDate: '2026-03-10' },
      ]),
    ) as BorrowingsPaper['completeness'],
    writtenRepresentations: {
      completenessOfLoans: 'All loans disclosed', termsAndSecurityDisclosed: 'Yes', covenantBreaches: 'None', relatedPartyLoans: 'None',
      subsequentRefinancing: 'None', classificationIntentions: 'None',
    },
    procedures: p.procedures.map((r) => ({
      ...r, status: 'done', evidenceRef: `WP ${r.id}`, result: 'Done', conclusion: 'Satisfactory', preparerName: 'P', preparerDate: '2026-03-10',
    })),
    conclusion: 'fairly-stated',
    conclusionBasis: 'Confirmed and agreed.',
  }));
}
