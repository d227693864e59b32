// The review points of a loans-to-group paper of 2,000 listed items under a
// current full selection, and the staleness guard of one edit of it (the
// scope, which makes the selection stale), each against the baseline of the
// canonical JSON text of the same paper alone. One run of each, in the same
// process, baseline first; their times and the ratios are printed (the bench
// runner's own table says nothing, the bench body running once).
// Run with `npx vitest bench --run apps/workpapers/ui/src/balance/rules/reviewPoints.bench.ts`.
import { bench, describe } from 'vitest';

import type { BalancePaper } from './document';
import { item, line, readyPaper, source } from './balanceFixture.test-support';
import { recordSelection } from './selection';
import { canonicalJson, guardStaleness, reviewPoints } from './working';

const ITEMS = 2_000;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

function largePaper(): BalancePaper {
  const items = Array.from({ length: ITEMS }, (_, i) =>
    item(`item-${i}`, '7100/201', '1000.50', {
      counterparty: `Group company ${i}`,
      opening: '1000.50', advances: '0', repayments: '0', interest: '0', fees: '0', otherMovement: '0',
      responses: { rights: { work: 'Agreement inspected', result: 'No exceptions', evidence: `WP-${i}`, status: 'completed', basis: '' } },
    }),
  );
  const total = (BigInt(ITEMS) * 100050n).toString();
  const p = { ...readyPaper(), source: source([line('7100/201', `${total.slice(0, -2)}.${total.slice(-2)}`, '0')]), items };
  const r = recordSelection(p, 'full', [], 'Every loan is tested.', '', '2025-03-10T09:00:00.000Z');
  if (!r.ok) throw new Error(r.message);
  return r.paper;
}

const paper = largePaper();
const ms: Record<string, number> = {};

function timed(name: string, step: () => unknown): void {
  const started = performance.now();
  const kept = step();
  ms[name] = performance.now() - started;
  console.log(`${name}: ${ms[name]!.toFixed(1)} ms (${String(kept).slice(0, 80)})`);
}

describe(`a balance paper of ${ITEMS.toLocaleString('en-US')} items`, () => {
  bench(
    'canonical text, then review points',
    () => {
      if (ms['canonical text'] !== undefined) return;
      timed('canonical text', () => canonicalJson(paper).length);
      timed('review points', () => reviewPoints(paper).length);
      console.log(`ratio: the review points take ${(ms['review points']! / ms['canonical text']!).toFixed(2)} times the canonical text of the same paper alone`);
      timed('staleness guard of one edit', () => guardStaleness(paper, { ...paper, scope: 'Group loans receivable' }).history.length);
      console.log(`ratio: the staleness guard takes ${(ms['staleness guard of one edit']! / ms['canonical text']!).toFixed(2)} times the canonical text of the same paper alone`);
    },
    ONCE,
  );
});
