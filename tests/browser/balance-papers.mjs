// Saved balance papers as the journeys put them in the scratch papers root:
// a paper with its trial balance and accounts, an item with every text
// field, and the basis a selection of the paper is recorded on.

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

