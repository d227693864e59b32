// Replacing a 20,000-line saved sample with 20,000 incoming lines (every
// line matched through the index of ids and population items, its work
// carried) against the baseline of building the two indexes alone. Each is
// run five times in the same process, baseline first; the best time of each
// and their ratio are printed.
// Run with `npx vitest bench --run apps/workpapers/ui/src/paper/sampleHandoff.bench.ts`.
import { bench, describe } from 'vitest';

import { emptyPaper, line } from './paperFixture.test-support';
import { LineIndex, replaceSample } from './sampleHandoff';

const LINES = 20_000;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const RUNS = 5;

const sample = (worked: boolean) =>
  Array.from({ length: LINES }, (_, i) =>
    line(`credits-${i}-${i.toString(16).padStart(64, '0')}`, {
      reference: `REF-${i}`,
      amount: `${100 + (i % 5000)}.${String(i % 100).padStart(2, '0')}`,
      ticks: worked ? ['credit-source'] : [],
      noteRef: worked && i % 9 === 0 ? 'N1' : '',
      // every fiftieth line repeated: matched to two, it starts untested
      ...(i % 50 === 1 ? { id: `credits-${i - 1}-${(i - 1).toString(16).padStart(64, '0')}`, reference: `REF-${i - 1}`, amount: `${100 + ((i - 1) % 5000)}.${String((i - 1) % 100).padStart(2, '0')}` } : {}),
    }),
  );
const saved = emptyPaper({ credits: sample(true), sampledThroughPlanner: true });
const incoming = { credits: sample(false), debits: [] };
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
  console.log(`${name}: best of ${RUNS} ${fastest.toFixed(1)} ms (${String(kept)})`);
}

describe(`replacing a ${LINES.toLocaleString('en-US')}-line sample`, () => {
  bench(
    'baseline indexes, replacement',
    () => {
      if (seconds['baseline'] !== undefined) return;
      best('baseline', () => new LineIndex(saved.credits).lines.length + new LineIndex(incoming.credits).lines.length);
      best('replacement', () => replaceSample(saved, incoming, '1000').credits.filter((l) => l.ticks.length > 0).length);
      console.log(`ratio replacement / baseline: ${(seconds['replacement']! / seconds['baseline']!).toFixed(2)}`);
    },
    ONCE,
  );
});
