// Setup papers for the journals stage, made from the stored paper with both
// sources (the audited one a CaseWare trial balance at original precision):
// the client file gets creditors 50 lower, a cost-of-sales line of 50 and
// retained earnings, and one confirmed prior-year adjustment explains
// creditors against cost of sales, so the stage proposes one opening
// journal. Each paper is one the real load accepts.

import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

/** The stored paper with both sources and an empty current mapping. */
export const bothSources = () => JSON.parse(readFileSync(join(here, 'fixtures', 'opening-balance-both-sources.json'), 'utf8'));

const binding = (source) => [source.role, source.byteFingerprint, source.selectionFingerprint, source.sourceRevision].join(':');

function clientRow(n, code, name, amount) {
  const cell = (column, letter, type, raw, formatted) => ({
    address: `${letter}${n}`,
    cellType: type,
    columnNumber: column,
    formatted,
    hasCachedValue: true,
    raw,
    rowNumber: n,
  });
  return {
    accountCode: code,
    amount,
    cells: [cell(1, 'A', 's', code, code), cell(2, 'B', 's', name, name), cell(3, 'C', 'n', Number(amount), amount)],
    description: name,
    disposition: 'accepted',
    id: `r${n}`,
    issues: [],
    sourceRowNumber: n,
  };
}

/** The one confirmed prior-year adjustment: creditors 50 against cost of sales. */
export const decision = () => ({
  id: 'd1',
  kind: 'priorYearAdjustment',
  origin: 'auditorSelected',
  status: 'confirmed',
  members: [
    { key: 'client:r4', auditedRowIds: [], clientRowIds: ['r4'], difference: '-50', incomeStatement: true },
    { key: 'exact:2000', auditedRowIds: ['r13'], clientRowIds: ['r3'], difference: '50', incomeStatement: false },
  ],
  note: 'Cut-off journal',
  reference: 'PJ1',
  revision: 1,
});

/** Both sources mapped by code and the explanation with its one adjustment; `change` adds or replaces members. */
export function journalsPaper(change = {}) {
  const paper = bothSources();
  const client = paper.clientSource;
  client.rows = [clientRow(2, '1000', 'Bank', '100.5'), clientRow(3, '2000', 'Creditors', '-130'), clientRow(4, '5000', 'Cost of sales', '50'), clientRow(5, '3000', 'Retained earnings', '-20.5')];
  client.acceptedTotal = '0';
  const prior = paper.priorSource;
  const exact = (code, priorRow, clientRowId) => ({
    id: `exact:${code}`,
    priorRowIds: [priorRow],
    clientRowIds: [clientRowId],
    origin: 'exact',
    note: 'Exact unique account code',
  });
  paper.mapping = {
    clientBinding: binding(client),
    events: [],
    groups: [exact('1000', 'r6', 'r2'), exact('2000', 'r13', 'r3')],
    priorBinding: binding(prior),
    revision: 0,
  };
  // The client's basis review, confirmed, places cost of sales in profit; the audited one is still open.
  const basisReview = (source, retainedRowIds, profitRowIds, confirmed) => ({
    sourceBinding: binding(source),
    period: '2024-02-29',
    scope: 'completeLedger',
    representation: 'detail',
    basis: 'unclosed',
    retainedRowIds,
    profitRowIds,
    equityRowIds: [],
    equityEvidence: {},
    coverageConfirmed: confirmed,
    evidence: confirmed ? 'Client trial balance' : '',
    actor: confirmed ? 'A. Auditor' : '',
    reviewedOn: confirmed ? '2024-05-01' : '',
    confirmed,
    reportOnly: null,
  });
  paper.closing = {
    methodVersion: 'opening-balance-closing-basis-v2',
    revision: 1,
    priorReview: basisReview(prior, [], [], false),
    clientReview: basisReview(client, ['r5'], ['r4'], true),
    afs: { magnitude: '', polarity: 'credit', units: 'whole', precision: 'cents', currency: '', period: '', version: '', reference: '', versionConfirmed: false },
    manualProfit: null,
    note: '',
    confirmationKey: null,
    confirmedBy: '',
    confirmedOn: '',
  };
  const d = decision();
  paper.explanation = {
    methodVersion: 'opening-balance-explanations-v3',
    revision: 1,
    priorBinding: binding(prior),
    clientBinding: binding(client),
    decisions: [d],
    events: [{ revision: 1, action: 'confirm', decision: d }],
  };
  return { ...paper, ...change };
}

/** A review of the adjustment as the stage writes one, with `change` applied. */
export const review = (change = {}) => ({
  precisionVersion: 1,
  priorBinding: binding(bothSources().priorSource),
  explanationKey: 'an earlier explanation',
  retainedDestination: null,
  adjustment: null,
  currency: 'ZAR',
  units: 'unknown',
  basisEvidence: '',
  ...change,
});
