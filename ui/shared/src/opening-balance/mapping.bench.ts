// Evaluating the exact mapping of two 100,000-row sources (every row in an
// exact group) against its baseline in the same run: one pass over both
// sources' accepted rows summing their exact amounts. Each runs exactly once,
// the baseline first (the bench runner's repeats return at once; the printed
// lines are the figures).
// Run with `npx vitest bench --run ui/shared/src/opening-balance/mapping.bench.ts`.
import { bench, describe } from 'vitest';
import { formatExactAmount, parseExactAmount } from './amounts';
import { evaluateMapping, proposeExactMapping, type MappingSource } from './mapping';

const ROWS = 100_000;

function source(role: string, tag: string): MappingSource {
  const fingerprint = tag.repeat(64);
  return {
    role,
    byteFingerprint: fingerprint,
    selectionFingerprint: 'c'.repeat(64),
    sourceRevision: 1,
    selection: {},
    rows: Array.from({ length: ROWS }, (_, i) => ({
      id: `${fingerprint}:TB:${i + 2}`,
      sourceRowNumber: i + 2,
      accountCode: String(100_000 + i),
      amount: `${(i % 2 === 0 ? '' : '-')}${i * 37}.${String(i % 1000).padStart(3, '0')}`,
      disposition: 'accepted',
    })),
  };
}

const prior = source('priorAuditedClosing', 'a');
const client = source('clientOpeningComparative', 'b');
const mapping = proposeExactMapping(prior, client);
const seconds: Record<string, number> = {};
const ran = new Set<string>();
const first = (name: string) => !ran.has(name) && Boolean(ran.add(name));
const once = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

describe(`evaluating ${mapping.groups.length.toLocaleString('en')} exact groups over ${ROWS.toLocaleString('en')} accepted rows a side`, () => {
  bench(
    'baseline: one pass summing every accepted row of both sources',
    () => {
      if (!first('baseline')) return;
      const started = performance.now();
      let prior_total = 0n;
      let client_total = 0n;
      for (const row of prior.rows) if (row.disposition === 'accepted') prior_total += parseExactAmount(row.amount ?? '');
      for (const row of client.rows) if (row.disposition === 'accepted') client_total += parseExactAmount(row.amount ?? '');
      seconds.baseline = (performance.now() - started) / 1000;
      console.log(`baseline: ${seconds.baseline.toFixed(3)} s; difference ${formatExactAmount(client_total - prior_total)}`);
    },
    once,
  );
  bench(
    'evaluateMapping',
    () => {
      if (!first('evaluate')) return;
      const started = performance.now();
      const result = evaluateMapping(prior, client, mapping);
      seconds.evaluate = (performance.now() - started) / 1000;
      console.log(`evaluateMapping: ${seconds.evaluate.toFixed(3)} s; ${result.groups.length} groups, difference ${result.differenceControl}`);
      console.log(`ratio to the baseline: ${(seconds.evaluate / seconds.baseline).toFixed(2)}x`);
    },
    once,
  );
});
