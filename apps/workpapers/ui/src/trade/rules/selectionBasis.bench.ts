// The basis of a draw for a trade paper whose reading holds 100,000 party
// records, against the baseline of `JSON.stringify` of the same reading.
// One run of each, in the same process, baseline first; their times and the
// ratio are printed (the bench runner's own table says nothing, the bench
// body running once).
// Run with `npx vitest bench --run apps/workpapers/ui/src/trade/rules/selectionBasis.bench.ts`.
import { bench, describe } from 'vitest';

import type { AgeingRecord } from './document';
import { selectionBasis } from './sampleSelection';
import { paper, report, source } from './tradeFixture.test-support';

const RECORDS = 100_000;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

const records: AgeingRecord[] = Array.from({ length: RECORDS }, (_, i) => ({
  id: `ageing.xlsx:Sheet1:${i + 2}`,
  kind: 'party_summary',
  row: i + 2,
  account_id: `C${String(i).padStart(6, '0')}`,
  name: `Customer ${i}`,
  total: `${150 + (i % 900)}.${String(i % 100).padStart(2, '0')}`,
  buckets: { C: `${100 + (i % 900)}.${String(i % 100).padStart(2, '0')}`, D: '50', E: null },
  age_analysis: { threshold_met: false, uncertain_bucket_count: 0 },
}));
const reading = report(records, { buckets: { C: { label: 'Current' }, D: { label: '30 days' }, E: { label: '60 days' } }, side: 'receivables', as_of: '2025-02-28' });
const p = paper('debtors', (x) => (x.source = source(reading)));
const ms: Record<string, number> = {};

function timed(name: string, step: () => string): void {
  const started = performance.now();
  const length = step().length;
  ms[name] = performance.now() - started;
  console.log(`${name}: ${ms[name]!.toFixed(1)} ms (${(length / 1e6).toFixed(1)} MB of text)`);
}

describe(`selection basis of a trade paper whose reading holds ${RECORDS.toLocaleString('en-US')} records`, () => {
  bench(
    'JSON.stringify of the reading, then selection_basis of the paper',
    () => {
      if (ms['JSON.stringify'] !== undefined) return;
      timed('JSON.stringify', () => JSON.stringify(reading));
      timed('selection basis', () => selectionBasis(p));
      console.log(`ratio: the selection basis takes ${(ms['selection basis']! / ms['JSON.stringify']!).toFixed(2)} times JSON.stringify of the same reading`);
    },
    ONCE,
  );
});
