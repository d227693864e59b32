// Saved balance papers as the journeys put them in the scratch papers root:
// a paper with its trial balance and accounts, an item with every text
// field, the basis a selection of the paper is recorded on, and a selected
// loan paper whose item carries its loan terms.

import { client, yearEnd } from './balance-window.mjs';

export const fingerprint = 'a'.repeat(64);
const response = () => ({ work: '', result: '', evidence: '', status: 'not-started', basis: '' });

export function paperOf(kind, lines, accounts, extra = {}) {
  return {
    schema: 'ledvik.balancePaper.v1',
    kind,
    client,
    yearEnd,
    periodStart: '2024-03-01',
    framework: 'ifrs',
    edition: '',
    earlyAdoption: false,
    overallMateriality: '250000.00',
    performanceMateriality: '187500',
    currency: 'ZAR',
    scope: 'Every balance on the ticked accounts',
    source: {
      name: 'tb.xlsx',
      fingerprint,
      origin: 'reviewed-import',
      lines,
      evidence: { selection: { sourceFingerprint: fingerprint, sheetName: 'TB', currentMeasureId: 'm1', currentRole: 'closing', currentDate: yearEnd } },
    },
    accounts,
    items: [],
    selection: null,
    history: [],
    completeness: response(),
    conclusion: '',
    reviewer: '',
    reviewedBasis: '',
    sampling: { normalSign: '', specificMateriality: '', assertion: '', rmm: '', assurance: '', seed: '' },
    ...extra,
  };
}

export function itemOf(id, accountCode, counterparty, closing, extra = {}) {
  const texts = [
    'relationship', 'purpose', 'selectionReason', 'agreement', 'security', 'terms', 'openingEvidence', 'opening', 'advances', 'repayments', 'interest',
    'fees', 'otherMovement', 'externalDate', 'externalBalance', 'externalEvidence', 'serviceStart', 'serviceEnd', 'servicePattern', 'amendments',
    'conclusion', 'signoff', 'signoffBasis',
  ];
  return {
    id,
    accountCode,
    counterparty,
    ...Object.fromEntries(texts.map((t) => [t, ''])),
    closing,
    reconcilingItems: [],
    confirmation: { generated: '', sent: '', returned: '', reviewed: '', differencesResolved: '', addressee: '', replyTo: '' },
    responses: {},
    ...extra,
  };
}

/** The saved paper's canonical text of a value, as its selection basis is written: keys sorted (index keys first), no spaces. */
export function canonical(value) {
  const order = (v) =>
    Array.isArray(v) ? v.map(order) : v !== null && typeof v === 'object' ? Object.fromEntries(Object.keys(v).sort().map((k) => [k, order(v[k])])) : v;
  return JSON.stringify(order(value));
}

/** The basis a selection of the paper as it stands is recorded on. */
export function contextBasis(p) {
  const items = p.items.map(({ responses, conclusion, signoff, signoffBasis, confirmation, loan, ...rest }) =>
    loan ? { ...rest, loan: { draft: loan.draft, movements: loan.movements, rates: loan.rates, imports: loan.imports } } : rest,
  );
  const ledger = p.ledger ? [p.ledger.fingerprint] : [];
  return canonical([
    p.kind, p.client, p.yearEnd, p.periodStart, p.framework, p.edition, p.earlyAdoption, p.overallMateriality, p.performanceMateriality,
    p.currency, p.scope, p.source, ...ledger, p.accounts, p.sampling, items,
  ]);
}

/** The account of the loan journeys' one loan to a group company. */
export const loanCode = '7100/201';

const loanDraft = {
  direction: 'receivable', existingCounterpartyId: '', linkedEntityId: '', counterpartyName: 'Sub (Pty) Ltd', classification: 'group-company', connectedPerson: '',
  naturalPersonInstigated: '', loanName: 'Sub (Pty) Ltd', inceptionDate: '', originalAmount: '', secured: false, securityDetails: '',
  repaymentChoice: 'on-demand', noPlanNote: '', verifiedBalance: '100000.00', verifiedDate: '2024-02-29', evidence: 'Prior-year AFS', bearsInterest: 'yes',
  primeMarginDirection: 'plus', ratePercent: '10', rateEffectiveDate: '2024-03-01', accrualBasis: 'actual/365', accrualFrequency: 'daily',
  capitalizationFrequency: 'never', capitalizationBoundary: '', capitalizationFirstDate: '', instalmentAmount: '',
  paymentFrequency: 'monthly', firstPaymentDate: '', maturityDate: '', instalmentComposition: 'total-payment',
};

const loanItem = () =>
  itemOf('a', loanCode, 'Sub (Pty) Ltd', '110000', {
    agreement: 'Loan agreement 2020',
    terms: 'Interest at 10% a year, repayable on demand',
    confirmation: { generated: '', sent: '', returned: '', reviewed: '', differencesResolved: '', addressee: 'The directors, Sub (Pty) Ltd', replyTo: 'audit@firm.example' },
    loan: { draft: { ...loanDraft }, confirmed: false, movements: [], rates: [], imports: [], retiredImports: [], replyTo: '', addressee: '', result: null },
  });

/** A saved loans-to-group paper whose one item, selected in full, carries fixed-rate terms on demand from a 100,000.00 opening. */
export function loanPaper() {
  const paper = paperOf('loans-to-group', [{ accountCode: loanCode, accountName: 'Loan to Sub (Pty) Ltd', current: '110000.00', prior: '100000.00' }], [loanCode], {
    scope: 'Every loan to a group company',
    items: [loanItem()],
  });
  paper.selection = { basis: contextBasis(paper), method: 'full', reason: 'Every loan is tested.', seed: '', ids: ['a'], created: '2025-03-10T09:00:00.000Z' };
  return paper;
}
