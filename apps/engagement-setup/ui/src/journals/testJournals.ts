// A setup paper with one confirmed prior-year adjustment and its journal
// review, ready for review. The audited side is the closed-off test ledger;
// the client file has sales 50 lower and creditors 50 higher, so the
// journal credits retained earnings 50 and debits creditors 50, and the
// client's retained earnings after it agree with the audited figure.

import { pair, review as basisReview } from '../closing/testClosing';
import { comparisonRows } from '../comparison/comparison';
import { sourceBinding } from '../paper/mapping';
import { rowId, type RowSpec } from '../comparison/testSources';
import { canonicalText } from '../paper/saveActions';
import type { SetupPaper } from '../records';
import type { Destination, ExplanationDecision, JournalReview } from '../sections/records';

export const clientLedger: RowSpec[] = [
  ['1000', 'Bank', '1500'],
  ['2000', 'Trade creditors', '-250'],
  ['3000', 'Retained earnings', '-1000'],
  ['4000', 'Sales', '-450'],
  ['5000', 'Cost of sales', '200'],
];

export const c = (n: number) => rowId('c', n);
export const p = (n: number) => rowId('p', n);

export function fixture() {
  const { prior, client, mapping, closing } = pair(undefined, clientLedger);
  const lines = comparisonRows(prior, client, mapping).rows;
  const keyOf = (code: string) => (lines.find((l) => l.code === code) as { key: string }).key;
  const salesKey = keyOf('4000');
  const creditorsKey = keyOf('2000');
  const decision: ExplanationDecision = {
    id: 'd1',
    kind: 'priorYearAdjustment',
    origin: 'auditorSelected',
    status: 'confirmed',
    members: [
      { key: creditorsKey, auditedRowIds: [p(3)], clientRowIds: [c(3)], difference: '50', incomeStatement: false },
      { key: salesKey, auditedRowIds: [p(5)], clientRowIds: [c(5)], difference: '-50', incomeStatement: true },
    ].sort((a, b) => (a.key < b.key ? -1 : 1)),
    note: 'Cut-off journal',
    reference: 'PJ1',
    revision: 1,
  };
  const destination = (row: string, change: Partial<Destination> = {}): Destination => ({
    sourceBinding: sourceBinding(client),
    rowId: row,
    evidence: 'Client TB',
    reviewedBy: 'A. Auditor',
    reviewedOn: '2024-05-01',
    ...change,
  });
  const journalReview = (change: Partial<JournalReview> = {}, of = decision): JournalReview => ({
    priorBinding: sourceBinding(prior),
    explanationKey: canonicalText(of),
    retainedDestination: destination(c(4)),
    adjustment: {
      priorJournalId: of.reference,
      evidence: 'Prior journal file',
      reviewedBy: 'A. Auditor',
      reviewedOn: '2024-05-01',
      portions: Object.fromEntries(of.members.map((m) => [m.key, { supported: m.allocated ?? m.difference, processed: [], remaining: m.allocated ?? m.difference }])),
    },
    currency: 'ZAR',
    units: 'whole',
    basisEvidence: 'Trial balance in rands',
    ...change,
  });
  const paper = (change: SetupPaper = {}): SetupPaper => ({
    schemaVersion: 2,
    clientName: 'Acme',
    yearEnd: '2025-02-28',
    priorClosingDate: '2024-02-29',
    priorAuditStatus: 'audited',
    priorSource: prior,
    clientSource: client,
    mapping,
    closing: { ...closing, clientReview: basisReview(client) },
    explanation: {
      methodVersion: 'opening-balance-explanations-v2',
      revision: 1,
      priorBinding: sourceBinding(prior),
      clientBinding: sourceBinding(client),
      decisions: [decision],
      events: [],
    },
    journalReviews: { d1: journalReview() },
    ...change,
  });
  return { prior, client, mapping, closing, lines, salesKey, creditorsKey, decision, destination, journalReview, paper };
}
