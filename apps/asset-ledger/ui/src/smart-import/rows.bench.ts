// Row typing and class detection over a large sheet: 50,000 distinct rows
// against 5,000, each run exactly once, smaller first; the printed lines are
// the figures. Run with
// `npx vitest bench --run apps/asset-ledger/ui/src/smart-import/rows.bench.ts`.
import { bench, describe } from 'vitest';
import { vocabularyCacheSizes } from '../import/vocabulary';
import { detectClass } from './detection';
import { assetNameLabel, classHeadingOf, rowKind } from './rows';

const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const descriptions = ['Dell laptop', 'Toyota Hilux 2.8 GD6', 'Office chair', 'BOREHOLE PUMP', 'John Deere 5055E', 'Main tractor', 'Pump'];

function cells(i: number): string[] {
  if (i % 50 === 0) return ['MOTOR VEHICLES - 20' + String(i % 30).padStart(2, '0')];
  if (i % 97 === 0) return [`Total Computers ${i}`, '', String(i * 10)];
  return [`FA-${i}`, `${descriptions[i % descriptions.length]} ${i}`, '2024-03-01', `${1_000 + i}`, `${i % 900}`];
}

function run(count: number): number {
  const start = performance.now();
  for (let i = 0; i < count; i++) {
    const row = cells(i);
    const kind = rowKind(row);
    if (kind) continue;
    const description = row[1] ?? row[0]!;
    classHeadingOf({ description, values: row, valuesMap: { description, cost: Number(row[3] ?? 0) } });
    assetNameLabel(description);
    detectClass({ sheetName: i % 3 === 0 ? 'Computers' : 'Register', description });
  }
  return performance.now() - start;
}

let small = 0;
describe('Smart Import row typing', () => {
  bench('5,000 rows', () => {
    if (small) return;
    small = run(5_000);
    console.log(`smart 5,000 rows: ${small.toFixed(0)} ms; caches ${JSON.stringify(vocabularyCacheSizes())}`);
  }, ONCE);
  let done = false;
  bench('50,000 rows', () => {
    if (done) return;
    done = true;
    const big = run(50_000);
    console.log(`smart 50,000 rows: ${big.toFixed(0)} ms (ratio ${(big / small).toFixed(1)}); caches ${JSON.stringify(vocabularyCacheSizes())}`);
  }, ONCE);
});
