// The opening-balance results and the arithmetic issues on two sources of
// 100,000 accepted rows each, mapped one to one by exact code, with 1,000
// confirmed prior-year adjustments (each an income line and a balance-sheet
// line differing by 1.00) and a journal review for each, against their
// baseline in the same run: the comparison lines alone. Each runs exactly
// once, the baseline first (the runner's repeats return at once; the printed
// lines are the figures), and the lengths of the result key and of a
// conclusion key on these findings are printed with them.
// Run with `npx vitest bench --run apps/engagement-setup/ui/src/journals/results.bench.ts`.
import { bench, describe } from 'vitest';
import { sumExactAmounts } from '@ledvik/ui-shared/opening-balance';
import { comparisonRows } from '../comparison/comparison';
import { proposeExactMapping, sourceBinding } from '../comparison/mapping';
import type { SourceSnapshot } from '../comparison/sourceRecords';
import { canonicalText } from '../opening/saveActions';
import { conclusionConfirmationKey, newProcedurePaper } from '../procedures/procedures';
import type { SetupPaper } from '../records';
import type { BasisReview, ClosingPaper, ExplanationDecision, JournalReview } from '../sections/records';
import { arithmeticIssues, openingBalanceResults, openingPositionFingerprint } from './results';

const ROWS = 100_000;
const ADJUSTMENTS = 1_000;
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

const prior = side('p');
const client = side('c');
const mapping = proposeExactMapping(prior, client);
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
const decisions: ExplanationDecision[] = [];
const journalReviews: Record<string, JournalReview> = {};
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

const paper: SetupPaper = {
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
};

const seconds: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

describe(`${ROWS.toLocaleString('en')} accepted rows a side, ${ADJUSTMENTS.toLocaleString('en')} reviewed prior-year adjustments`, () => {
  bench(
    'baseline: the comparison lines',
    () => {
      if (!first('baseline')) return;
      const started = performance.now();
      const grid = comparisonRows(prior, client, mapping);
      seconds.baseline = (performance.now() - started) / 1000;
      console.log(`baseline comparison lines: ${seconds.baseline.toFixed(3)} s; ${grid.rows.length} lines`);
    },
    once,
  );
  bench(
    'opening-balance results and arithmetic issues',
    () => {
      if (!first('results')) return;
      const started = performance.now();
      const results = openingBalanceResults(paper);
      const afterResults = performance.now();
      const findings = arithmeticIssues(paper);
      const ended = performance.now();
      seconds.total = (ended - started) / 1000;
      const ready = results.journals.filter((j) => j.readyForReview).length;
      console.log(
        `results ${((afterResults - started) / 1000).toFixed(3)} s (${results.journals.length} journals, ${ready} ready), ` +
          `arithmetic issues ${((ended - afterResults) / 1000).toFixed(3)} s (${findings.arithmeticIssues.length} findings); together ${seconds.total.toFixed(3)} s`,
      );
      console.log(`ratio to the baseline: ${(seconds.total / seconds.baseline).toFixed(2)}x`);
      const resultKey = openingPositionFingerprint(paper);
      const conclusion = newProcedurePaper('continuing', 'audited');
      const conclusionKey = conclusionConfirmationKey(conclusion, resultKey, findings, conclusion.conclusion);
      console.log(`result key ${resultKey.length.toLocaleString('en')} characters; conclusion key ${conclusionKey.length.toLocaleString('en')} characters (stored keys cap at 16,000,000 bytes)`);
    },
    once,
  );
});
