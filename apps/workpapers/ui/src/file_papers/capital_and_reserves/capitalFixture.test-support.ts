// A capital and reserves paper that raises no review point: every figure ties,
// every answer and its evidence is recorded. Tests change one thing and see
// exactly what it raises.

import { capitalProgramme, newCapitalPaper, type CapitalPaper } from './document';

export const performanceMateriality = '3000000.00';

export function cleanPaper(): CapitalPaper {
  const paper = newCapitalPaper({ clientName: 'Acme Trading', yearEnd: '2026-02-28', preparerName: 'T. Clerk' });
  const work = paper.equityWork;
  return {
    ...paper,
    authorisedShares: '1000000',
    issuedShares: '150000',
    parValue: '1.00',
    shareCapitalCurrent: '150000.00',
    shareCapitalPrior: '150000.00',
    issues: '0',
    buybacks: '0',
    sharePremiumCurrent: '0',
    sharePremiumPrior: '0',
    otherReservesCurrent: '0',
    otherReservesPrior: '0',
    retainedOpening: '500000.00',
    profit: '100000.00',
    dividends: '0',
    retainedClosing: '600000.00',
    retainedPrior: '500000.00',
    shareholders: [
      { id: 'holder-1', name: 'J. Dube', shares: '100000', director: 'yes', evidence: 'Register p1' },
      { id: 'holder-2', name: 'K. Naidoo', shares: '50000', director: 'no', evidence: 'Register p1' },
    ],
    moiAuthorised: '1000000',
    moiEvidence: 'MOI clause 4',
    registerIssued: '150000',
    registerEvidence: 'Register p1',
    issuesCheck: 'none',
    buybackCheck: 'none',
    distribution: 'none',
    resolutions: 'none',
    issuesEvidence: 'Minutes',
    buybackEvidence: 'Minutes',
    solvency: 'yes',
    solvencyEvidence: 'Minutes',
    solvencyBasis: 'No distribution',
    resolutionEvidence: 'Minutes',
    directorsEligible: 'no',
    directorsEvidence: 'CIPC search',
    interestsDeclared: 'yes',
    interestsEvidence: 'Register of interests',
    equityWork: {
      ...work,
      preferenceClass: 'not-applicable',
      preferenceEvidence: 'MOI',
      framework: 'ifrs-for-smes',
      frameworkEvidence: 'AFS note 1',
      retainedDirectJournalEvidence: 'GL review',
      restatement: 'none',
      statementTotal: '750000.00',
      statementEvidence: 'AFS p5',
      dividend: { ...work.dividend, postYearEnd: 'no' },
      crossBorder: 'none',
      sec: {
        ...work.sec,
        listedPublic: 'no',
        stateOwned: 'no',
        years: work.sec.years.map((y) => ({ ...y, status: 'not-available' })),
      },
      isa580Evidence: 'Representation letter',
    },
    procedures: capitalProgramme.map((entry) => ({ id: entry.id, status: 'done', reason: '', evidenceRef: 'WP 805.2' })),
    conclusion: 'fairly-stated',
    conclusionBasis: 'Agreed to the register and the minutes.',
  };
}
