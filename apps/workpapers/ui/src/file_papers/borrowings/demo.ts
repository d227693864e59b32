// The built-in demonstration of the borrowings paper: a fictitious client
// with a bank term loan and a group loan, filled in, on fictitious
// materiality figures. Nothing of it reaches a client file.

import type { FilePaperOpening } from '../shared/filePaperApi';
import { applyProposal } from './computations';
import { editPaper } from './edits';
import { completenessSources, newLoan, newPaper, type BorrowingsAccount, type BorrowingsPaper, type Loan } from './paper';

export const demoOpening: FilePaperOpening<BorrowingsPaper> = {
  clientName: 'Demonstration Trading (Pty) Ltd',
  yearEnd: '2026-02-28',
  overall: '750000.00',
  performance: '500000.00',
  clearlyTrivial: '37500.00',
  preparerName: 'Demo preparer',
  framework: 'ifrsForSmes',
  paper: null,
};

const bank: BorrowingsAccount = { id: 'tb:2100', code: '2100', name: 'Bank term loan', populationKind: 'external', current: '-850000.00', prior: '-900000.00', accountType: '' };
const group: BorrowingsAccount = { id: 'tb:2200', code: '2200', name: 'Loan from holding company', populationKind: 'group', current: '-300000.00', prior: '-300000.00', accountType: '' };

function filled(account: BorrowingsAccount, lender: string, closing: string, change: (loan: Loan) => Loan): Loan {
  const fresh = newLoan(account);
  const loan: Loan = {
    ...fresh,
    lender,
    borrower: demoOpening.clientName,
    assertedClosing: closing,
    interestAgreement: { ...fresh.interestAgreement, lenderDocumentRef: 'Lender interest statement', agreed: 'yes' },
    classification: { ...fresh.classification, breachAtReportingDate: 'no', waiverAtReportingDate: 'no' },
    fsComparison: { ...fresh.fsComparison, clerkConclusion: 'Agrees to the draft financial statements.' },
  };
  const proposed = applyProposal(change(loan), demoOpening.yearEnd);
  return { ...proposed, classification: { ...proposed.classification, status: 'confirmed', clerkConfirmed: 'yes' } };
}

export function demoPaper(): BorrowingsPaper {
  const paper = newPaper(demoOpening.clientName, demoOpening.yearEnd, demoOpening.preparerName, demoOpening.framework);
  const termLoan = filled(bank, 'Demonstration Bank Ltd', '850000.00', (l) => ({
    ...l, principal: '1000000.00', nominalRate: '10.5', rateKind: 'fixed', dayCount: 'actual/365', repaymentSchedule: 'R50 000 each year',
    maturityDate: '2028-02-29', onDemand: 'no',
    rollforward: { ...l.rollforward, opening: '900000.00', advances: '0.00', repayments: '50000.00', repaymentsDate: '2025-09-30', closing: '850000.00', evidence: 'Bank statements' },
    confirmation: {
      ...l.confirmation, confirmingParty: 'Demonstration Bank Ltd', sentBy: 'Audit senior', sentDate: '2026-03-05', auditorReturnAddress: 'audit@example.test',
      receivedDirect: 'yes', confirmedBalance: '850000.00', state: 'received-direct', reference: 'CONF-1',
    },
    classification: { ...l.classification, instalmentsWithinTwelveMonths: 'yes', currentPortion: '50000.00' },
    securityRegister: [{ id: 'sec:0000d001', description: 'Mortgage bond over erf 101', kind: 'bond', assetCrossRef: 'PPE 2', disclosureCrossRef: 'Note 12', registerAgrees: 'yes', evidence: 'Title deed' }],
    securityNarrative: 'Mortgage bond over erf 101',
  }));
  const groupLoan = filled(group, 'Demonstration Holdings Ltd', '300000.00', (l) => ({
    ...l, principal: '300000.00', rateKind: 'interest-free', dayCount: 'not-stated', onDemand: 'yes', repaymentSchedule: 'Repayable on demand',
    relatedPartyMinutesCrossCheck: 'yes',
    rollforward: { ...l.rollforward, opening: '300000.00', advances: '0.00', repayments: '0.00', closing: '300000.00', evidence: 'Group confirmation' },
    confirmation: { ...l.confirmation, state: 'not-requested', alternativeProcedures: 'Agreed to the holding company ledger', alternativeEvidence: 'Group ledger print' },
  }));
  return editPaper(paper, (p) => ({
    ...p,
    reviewerName: 'Demo reviewer',
    accounts: [bank, group],
    loans: [termLoan, groupLoan],
    completeness: Object.fromEntries(
      completenessSources.map(([key]) => [key, { ...p.completeness[key], inspected: 'yes', evidence: 'Inspected', result: 'No unrecorded loans', preparerName: 'Demo preparer', preparerDate: '2026-03-10' }]),
    ) as BorrowingsPaper['completeness'],
    writtenRepresentations: {
      completenessOfLoans: 'All loans recorded', termsAndSecurityDisclosed: 'Disclosed', covenantBreaches: 'None', relatedPartyLoans: 'Holding company loan',
      subsequentRefinancing: 'None', classificationIntentions: 'No refinancing intended',
    },
  }));
}
