// A small closed-off pair of sources and a ready closing paper for the
// closing and movement tests. Both sides: bank 1500, creditors -200,
// retained earnings -1000, sales -500 and cost of sales 200 (rows 2 to 6),
// so each equivalent is -1300 and the AFS figure 1 300 credit agrees.

import { proposeExactMapping, sourceBinding } from '../paper/mapping';
import type { SourceSnapshot } from '../paper/sourceRecords';
import { rowId, source, type RowSpec } from '../comparison/testSources';
import type { AfsInput, BasisReview, ClosingPaper } from '../sections/records';

export const ledger: RowSpec[] = [
  ['1000', 'Bank', '1500'],
  ['2000', 'Trade creditors', '-200'],
  ['3000', 'Retained earnings', '-1000'],
  ['4000', 'Sales', '-500'],
  ['5000', 'Cost of sales', '200'],
];

export function review(of: SourceSnapshot, change: Partial<BasisReview> = {}): BasisReview {
  const side = of.role === 'priorAuditedClosing' ? 'p' : 'c';
  return {
    sourceBinding: sourceBinding(of),
    period: of.selection.balanceDate,
    scope: 'completeLedger',
    representation: 'detail',
    basis: 'unclosed',
    retainedRowIds: [rowId(side, 4)],
    profitRowIds: [rowId(side, 5), rowId(side, 6)],
    equityRowIds: [],
    equityEvidence: {},
    coverageConfirmed: true,
    evidence: 'Signed trial balance',
    actor: 'A. Auditor',
    reviewedOn: '2024-05-01',
    confirmed: true,
    reportOnly: null,
    ...change,
  };
}

export const afs: AfsInput = {
  magnitude: '1300',
  polarity: 'credit',
  units: 'whole',
  precision: 'cents',
  currency: 'ZAR',
  period: '2024-02-29',
  version: 'Signed 2024 AFS',
  reference: 'AFS p. 4',
  versionConfirmed: true,
};

export function pair(priorSpecs: RowSpec[] = ledger, clientSpecs: RowSpec[] = ledger) {
  const prior = source('p', priorSpecs);
  const client = source('c', clientSpecs);
  const mapping = proposeExactMapping(prior, client);
  const closing: ClosingPaper = {
    methodVersion: 'opening-balance-closing-basis-v1',
    revision: 1,
    priorReview: review(prior),
    clientReview: review(client),
    afs,
    manualProfit: null,
    note: '',
    confirmationKey: null,
    confirmedBy: 'A. Auditor',
    confirmedOn: '2024-05-02',
  };
  return { prior, client, mapping, closing };
}
