// The reconciliation page's and audit grid's figures for a large paper:
// the account comparison, the reconciliation and the testing status over
// 20,000 trial-balance lines (with their ledger movements) and 50,000
// sample lines, against the baseline of one plain pass summing the same
// amount texts in exact cents. Each is run five times in the same process,
// baseline first; the best time of each and their ratio are printed (the
// bench runner's own table says nothing, each bench body running once).
// Run with `npx vitest bench --run apps/workpapers/ui/src/paper/paperRules.bench.ts`.
import { bench, describe } from 'vitest';

import { amountCents, comparisonRows, comparisonTotals, reconciliationFigures } from './amounts';
import { emptyPaper, line, procedure, tbLine } from './paperFixture.test-support';
import type { Paper } from './records';
import { testingStatus } from './work';

const TB_LINES = 20_000;
const SAMPLE_LINES = 50_000;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const RUNS = 5;

function largePaper(): Paper {
  const cents = (i: number) => `${1000 + (i % 90_000)}.${String(i % 100).padStart(2, '0')}`;
  const trialBalance = Array.from({ length: TB_LINES }, (_, i) => tbLine(`${4000 + i}/${i % 7}`, cents(i), cents(i + 3)));
  const ledgerMoved = trialBalance.map((l, i) => ({ accountCode: l.accountCode.replace('/', '-'), ledgerMoved: i % 50 === 0 ? cents(i + 1) : l.current }));
  const ids = ['credit-source', 'credit-qty', 'credit-price', 'debit-authorised', 'debit-reason', 'cutoff-window'];
  const procedures = ids.map((id, i) => procedure(id, { number: String(i + 1), destination: id.startsWith('credit') ? 'credits' : id.startsWith('debit') ? 'debits' : 'cutOff' }));
  const sample = (side: 'credits' | 'debits' | 'cutoff', count: number, offset: number) =>
    Array.from({ length: count }, (_, i) =>
      line(`${side}-${i}`, {
        reference: `REF-${offset + i}`,
        amount: cents(offset + i),
        difference: i % 97 === 0 ? '1.25' : '',
        ticks: i % 11 === 0 ? ['credit-source'] : ids,
      }),
    );
  return emptyPaper({
    procedures,
    trialBalance,
    ledgerSource: 'planner',
    ledgerMoved,
    credits: sample('credits', 25_000, 0),
    debits: sample('debits', 20_000, 25_000),
    cutoff: sample('cutoff', 5_000, 45_000),
    recon: { ...emptyPaper().recon, materialCredits: '-1000000.00', items: [{ id: 'r1', description: 'Accrual', amount: '12.50' }] },
  });
}

const paper = largePaper();
const seconds: Record<string, number> = {};

function best(name: string, step: () => unknown): void {
  let fastest = Infinity;
  let kept: unknown;
  for (let run = 0; run < RUNS; run += 1) {
    const started = performance.now();
    kept = step();
    fastest = Math.min(fastest, performance.now() - started);
  }
  seconds[name] = fastest / 1000;
  console.log(`${name}: best of ${RUNS} ${(fastest).toFixed(1)} ms (${JSON.stringify(kept, (_k, v) => (typeof v === 'bigint' ? String(v) : v)).slice(0, 80)})`);
}

/** The baseline: every amount text the rules read, summed once in exact cents. */
function plainSum(): string {
  let total = 0n;
  for (const l of paper.trialBalance) total += amountCents(l.current)! + amountCents(l.prior)!;
  for (const l of paper.ledgerMoved) total += amountCents(l.ledgerMoved)!;
  for (const lines of [paper.credits, paper.debits, paper.cutoff]) for (const l of lines) total += amountCents(l.amount)! + amountCents(l.difference)!;
  return String(total);
}

describe(`${TB_LINES.toLocaleString('en-US')} trial-balance lines and ${SAMPLE_LINES.toLocaleString('en-US')} sample lines`, () => {
  bench(
    'baseline, comparison with reconciliation, testing status',
    () => {
      if (seconds['baseline'] !== undefined) return;
      best('baseline', plainSum);
      best('comparison and reconciliation', () => {
        const rows = comparisonRows({ paper, basis: 'movement' });
        return { totals: comparisonTotals(rows, 'movement'), recon: reconciliationFigures(paper, rows, 'movement').difference };
      });
      best('testing status', () => testingStatus(paper, 'revenue').openItems.length);
      const both = seconds['comparison and reconciliation']! + seconds['testing status']!;
      console.log(`ratio: comparison, reconciliation and testing status take ${(both / seconds['baseline']!).toFixed(1)} times the plain pass summing the same amounts`);
    },
    ONCE,
  );
});
