// Each line's explanation state and the suggestions over 20,000 comparison
// lines (two sources of 20,000 accepted rows, mapped one to one by exact
// code) with 10,000 confirmed decisions, each taking half the difference of
// two lines that offset, so every line keeps a remainder for the
// suggestions; one line in ten names an account family. Against its
// baseline in the same run: the comparison lines of the same sources. Each
// runs exactly once, the baseline first (the runner's repeats return at
// once; the printed lines are the figures).
// Run with `npx vitest bench --run apps/engagement-setup/ui/src/explanations/explanations.bench.ts`.
import { bench, describe } from 'vitest';
import { sumExactAmounts } from '@ledvik/ui-shared/opening-balance';
import { comparisonRows } from '../comparison/comparison';
import type { SourceSnapshot } from '../paper/sourceRecords';
import type { ExplanationDecision, ExplanationPaper } from '../sections/records';
import { explanationMember, lineExplanationState, newExplanationPaper } from './paper';
import { explanationSuggestions } from './suggestions';

const LINES = 20_000;
const FAMILY_WORDS = ['Bank', 'Trade debtors', 'Trade creditors', 'Stock', 'Equipment', 'Loan', 'VAT', 'Lease', 'Cash float', 'Debtor'];

// Line i differs by +2(k+1) for even i = 2k and by -2(k+1) for odd i.
function side(which: 'p' | 'c'): SourceSnapshot {
  const fingerprint = (which === 'p' ? 'a' : 'b').repeat(64);
  const rows = [];
  for (let i = 0; i < LINES; i += 1) {
    const k = Math.floor(i / 2) + 1;
    const amount = which === 'c' ? '0' : `${i % 2 === 0 ? '' : '-'}${2 * k}`;
    rows.push({
      id: `${fingerprint}:TB:${i + 2}`,
      sourceRowNumber: i + 2,
      accountCode: `A${i}`,
      description: i % 10 === 0 ? `${FAMILY_WORDS[(i / 10) % 10]} ${i}` : `Sundry ${i}`,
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

const prior = side('p');
const client = side('c');
const setupLines = comparisonRows(prior, client, null).rows;
const noIncome = new Set<string>();

// The section is built directly: the steps' own checks are not what is measured.
function sectionOf(): ExplanationPaper {
  const section = newExplanationPaper(prior, client);
  const decisions: ExplanationDecision[] = [];
  for (let k = 0; k < LINES / 2; k += 1) {
    const members = [setupLines[2 * k], setupLines[2 * k + 1]].map((line) => explanationMember(line, noIncome));
    members[0].allocated = String(k + 1);
    members[1].allocated = `-${k + 1}`;
    decisions.push({
      id: `allocation:${k}`,
      kind: 'reclassification',
      origin: 'auditorSelected',
      status: 'confirmed',
      members,
      note: 'Half',
      reference: '',
      revision: k + 1,
      evidence: { reference: 'WP', reviewedBy: 'A', reviewedOn: '2024-03-01' },
    });
  }
  return {
    ...section,
    methodVersion: 'opening-balance-explanations-v2',
    revision: decisions.length,
    decisions,
    events: decisions.map((decision) => ({ revision: decision.revision, action: 'confirm', decision })),
  };
}
const section = sectionOf();
const balanceSheet = (rows: SourceSnapshot['rows']) => new Map(rows.map((row) => [row.id, 'balanceSheet']));
const classes = { prior: balanceSheet(prior.rows), client: balanceSheet(client.rows) };

const seconds: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

describe(`${LINES.toLocaleString('en')} lines with ${section.decisions.length.toLocaleString('en')} confirmed decisions`, () => {
  bench(
    'baseline: the comparison lines',
    () => {
      if (!first('baseline')) return;
      const started = performance.now();
      const rows = comparisonRows(prior, client, null).rows;
      seconds.baseline = (performance.now() - started) / 1000;
      console.log(`baseline comparison lines: ${seconds.baseline.toFixed(3)} s; ${rows.length} lines`);
    },
    once,
  );
  bench(
    'line states and suggestions',
    () => {
      if (!first('explanations')) return;
      const started = performance.now();
      const byKey = new Map(setupLines.map((line) => [line.key, line]));
      let partly = 0;
      for (const line of setupLines) if (lineExplanationState(line, section, byKey, noIncome).status === 'Partly explained') partly += 1;
      const afterStates = performance.now();
      const suggestions = explanationSuggestions(setupLines, section, noIncome, classes);
      const ended = performance.now();
      seconds.total = (ended - started) / 1000;
      console.log(
        `line states ${((afterStates - started) / 1000).toFixed(3)} s (${partly} partly explained), ` +
          `suggestions ${((ended - afterStates) / 1000).toFixed(3)} s (${suggestions.length}); together ${seconds.total.toFixed(3)} s`,
      );
      console.log(`ratio to the baseline: ${(seconds.total / seconds.baseline).toFixed(2)}x`);
    },
    once,
  );
});
