// A large setup paper for the journals benchmarks: two sources of 100,000
// accepted rows each, mapped one to one by exact code, with 1,000 confirmed
// prior-year adjustments (each an income line and a balance-sheet line
// differing by 1.00) and a journal review for each.

import { sumExactAmounts } from '@ledvik/ui-shared/opening-balance';
import { comparisonRows } from '../comparison/comparison';
import { proposeExactMapping, sourceBinding } from '../paper/mapping';
import type { SourceSnapshot } from '../paper/sourceRecords';
import { canonicalText } from '../paper/saveActions';
import type { SetupPaper } from '../records';
import type { BasisReview, ClosingPaper, ExplanationDecision, JournalReview } from '../sections/records';

export const ROWS = 100_000;
export const ADJUSTMENTS = 1_000;
const HALF = ROWS / 2;

function side(which: 'p' | 'c'): SourceSnapshot {
  const fingerprint = (which === 'p' ? 'a' : 'b').repeat(64);
  const rows = [];
  for (let i = 0; i < ROWS; i += 1) {
    let cents = ((i * 7919) % 1_000_000) - 500_000;
    if (which === 'c' && i >= 1 && i <= ADJUSTMENTS) cents += 100;
    if (which === 'c' && i >= HALF && i < HALF + ADJUSTMENTS) cents -= 100;
    const amount = `${cents < 0 ? '-' : ''}${Math.floor(Math.abs(cents) / 100)}.${String(Math.abs(cents) % 100).padStart(2, '0')}`;
    rows.push({
      id: `${fingerprint}:TB:${i + 2}`,
      sourceRowNumber: i + 2,
      accountCode: `A${i}`,
      description: i === 0 ? 'Retained earnings' : i >= HALF ? `Income line ${i}` : `Asset ${i}`,
      amount,
      disposition: 'accepted',
      issues: [],
    });
  }
  return {
    role: which === 'p' ? 'priorAuditedClosing' : 'clientOpeningComparative',
    byteFingerprint: fingerprint,
    selectionFingerprint: (which === 'p' ? 'c' : 'd').repeat(64),
    sourceRevision: 1,
    selection: { balanceDate: '2024-02-29', reportDate: null },
    headerCells: [],
    scope: 'completeLedger',
    profitRepresentation: 'nominalAccounts',
    closingBasis: 'unclosed',
    acceptedTotal: sumExactAmounts(rows.map((r) => r.amount)),
    rows,
  };
}

const reviewOf = (source: SourceSnapshot): BasisReview => ({
  sourceBinding: sourceBinding(source),
  period: '2024-02-29',
  scope: 'completeLedger',
  representation: 'detail',
  basis: 'unclosed',
  retainedRowIds: [source.rows[0].id],
  profitRowIds: source.rows.slice(HALF).map((r) => r.id),
  equityRowIds: [],
  equityEvidence: {},
  coverageConfirmed: true,
  evidence: 'Signed trial balance',
  actor: 'A. Auditor',
  reviewedOn: '2024-05-01',
  confirmed: true,
  reportOnly: null,
});

export const prior = side('p');
export const client = side('c');
export const mapping = proposeExactMapping(prior, client);
const closing: ClosingPaper = {
  methodVersion: 'opening-balance-closing-basis-v1',
  revision: 1,
  priorReview: reviewOf(prior),
  clientReview: reviewOf(client),
  afs: { magnitude: '1', polarity: 'credit', units: 'whole', precision: 'cents', currency: 'ZAR', period: '2024-02-29', version: 'v', reference: 'r', versionConfirmed: true },
  manualProfit: null,
  note: '',
  confirmationKey: null,
  confirmedBy: '',
  confirmedOn: '',
};

const lineByRow = new Map(comparisonRows(prior, client, mapping).rows.map((line) => [line.auditedRows[0]?.id, line]));
export const decisions: ExplanationDecision[] = [];
export const journalReviews: Record<string, JournalReview> = {};
for (let k = 0; k < ADJUSTMENTS; k += 1) {
  const asset = lineByRow.get(prior.rows[1 + k].id)!;
  const income = lineByRow.get(prior.rows[HALF + k].id)!;
  const members = [
    { key: asset.key, auditedRowIds: [asset.auditedRows[0].id], clientRowIds: [asset.clientRows[0].id], difference: '-1', incomeStatement: false },
    { key: income.key, auditedRowIds: [income.auditedRows[0].id], clientRowIds: [income.clientRows[0].id], difference: '1', incomeStatement: true },
  ].sort((a, b) => (a.key < b.key ? -1 : 1));
  const decision: ExplanationDecision = {
    id: `d${k}`,
    kind: 'priorYearAdjustment',
    origin: 'auditorSelected',
    status: 'confirmed',
    members,
    note: 'Reviewed adjustment',
    reference: `PJ${k}`,
    revision: 1,
  };
  decisions.push(decision);
  journalReviews[decision.id] = {
    priorBinding: sourceBinding(prior),
    explanationKey: canonicalText(decision),
    retainedDestination: { sourceBinding: sourceBinding(client), rowId: client.rows[0].id, evidence: 'TB', reviewedBy: 'A', reviewedOn: '2024-05-01' },
    adjustment: {
      priorJournalId: decision.reference,
      evidence: 'Prior journal',
      reviewedBy: 'A',
      reviewedOn: '2024-05-01',
      portions: Object.fromEntries(members.map((m) => [m.key, { supported: m.difference, processed: [{ id: `${k}:${m.key}`, amount: '0', evidence: 'Posted' }], remaining: m.difference }])),
    },
    currency: 'ZAR',
    units: 'whole',
    basisEvidence: 'Rands',
  };
}

/** A new paper object each call, so that no result worked out for another is reused. */
export const benchPaper = (): SetupPaper => ({
  schemaVersion: 2,
  clientName: 'Bench',
  yearEnd: '2025-02-28',
  priorClosingDate: '2024-02-29',
  priorAuditStatus: 'audited',
  priorSource: prior,
  clientSource: client,
  mapping,
  closing,
  explanation: { methodVersion: 'opening-balance-explanations-v2', revision: 1, priorBinding: sourceBinding(prior), clientBinding: sourceBinding(client), decisions, events: [] },
  journalReviews,
});
