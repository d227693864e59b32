// Opening a saved trade paper and recasting its age analysis, when the
// reading holds 100,000 party records, against the baseline of
// `JSON.parse` of the same paper text. One run of each, in the same
// process, baseline first; their times and the ratio are printed (the bench
// runner's own table says nothing, the bench body running once).
// Run with `npx vitest bench --run apps/workpapers/ui/src/trade/rules/openAndRecast.bench.ts`.
import { bench, describe } from 'vitest';

import { recastAgeing } from './ageing';
import { openTradePaper } from './document';
import type { AgeingRecord } from './document';
import { paper, report, source } from './tradeFixture.test-support';

const RECORDS = 100_000;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

function largeText(): string {
  const records: AgeingRecord[] = Array.from({ length: RECORDS }, (_, i) => {
    const current = `${100 + (i % 900)}.${String(i % 100).padStart(2, '0')}`;
    return {
      id: `ageing.xlsx:Sheet1:${i + 2}`,
      kind: 'party_summary',
      row: i + 2,
      account_id: `C${String(i).padStart(6, '0')}`,
      name: `Customer ${i}`,
      total: `${Number(current.split('.')[0]) + 50}.${current.split('.')[1]}`,
      buckets: { C: current, D: '50', E: null },
      age_analysis: { threshold_met: false, uncertain_bucket_count: 0 },
    };
  });
  const cents = records.reduce((sum, r) => sum + BigInt((r.total as string).replace('.', '')), 0n);
  const total = `${cents / 100n}.${String(cents % 100n).padStart(2, '0')}`;
  const reading = report(records, {
    buckets: { C: { label: 'Current' }, D: { label: '30 days' }, E: { label: '60 days' } },
    controls: [{ kind: 'report', values: { F: total }, differences: {} }],
    net_total: total,
  });
  const p = paper('debtors', (x) => (x.source = source(reading)));
  return JSON.stringify(p, null, 2);
}

const text = largeText();
const ms: Record<string, number> = {};

function timed(name: string, step: () => unknown): void {
  const started = performance.now();
  const kept = step();
  ms[name] = performance.now() - started;
  console.log(`${name}: ${ms[name]!.toFixed(1)} ms (${String(kept).slice(0, 80)})`);
}

describe(`a trade paper whose reading holds ${RECORDS.toLocaleString('en-US')} records (${(text.length / 1e6).toFixed(1)} MB)`, () => {
  bench(
    'JSON.parse, then opening and recast',
    () => {
      if (ms['JSON.parse'] !== undefined) return;
      timed('JSON.parse', () => (JSON.parse(text) as { kind: string }).kind);
      timed('JSON.parse, open and recast', () => {
        const opened = openTradePaper(JSON.parse(text), 'debtors', 'Acme Trading', '2025-02-28');
        if (!opened.ok) return opened.message;
        return recastAgeing(opened.paper.source!.report).headline;
      });
      console.log(`ratio: parsing, opening and recasting take ${(ms['JSON.parse, open and recast']! / ms['JSON.parse']!).toFixed(2)} times JSON.parse of the same text alone`);
    },
    ONCE,
  );
});
