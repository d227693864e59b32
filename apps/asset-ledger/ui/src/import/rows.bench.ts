// Staged-row validation over a large file: 50,000 distinct rows against
// 5,000, each run exactly once, smaller first; the printed lines are the
// figures, with the vocabulary caches' entry counts after each run. Run with
// `npx vitest bench --run apps/asset-ledger/ui/src/import/rows.bench.ts`.
import { bench, describe } from 'vitest';
import { parseImportRow, validateImportRow, type StagedImportRow } from './rows';
import { isTotalRow, mapImportHeaders, vocabularyCacheSizes } from './vocabulary';

const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const classes = ['Computer', 'Motor vehicles', 'Furniture & fittings', 'Machinery', 'Office equipment'];
const pad = (n: number) => String(n).padStart(2, '0');

function record(i: number): Record<string, string> {
  return {
    [`Code`]: `FA-${i}`,
    Description: `Asset number ${i} for site ${i % 97}`,
    Class: classes[i % classes.length]!,
    'Purchase date': `${2010 + (i % 14)}-${pad((i % 12) + 1)}-${pad((i % 28) + 1)}`,
    Cost: `${10_000 + i},${pad(i % 100)}`,
    'Useful life (years)': String(3 + (i % 5)),
    Residual: String(100 + (i % 50)),
    ...(i % 2 === 0 ? { 'Take-on date': '2024-02-29', 'Accumulated depreciation': String(1_000 + (i % 9_000)) } : {}),
  };
}

function run(count: number): number {
  const headers = mapImportHeaders(Object.keys(record(0)));
  const start = performance.now();
  for (let i = 0; i < count; i++) {
    const raw = record(i);
    if (isTotalRow({ description: raw.Description, code: raw.Code, purchaseDate: raw['Purchase date'], cost: 1 })) continue;
    const row: StagedImportRow = {
      id: `0_${i}`,
      rowNumber: i + 1,
      raw,
      parsed: parseImportRow(raw, headers),
      status: 'valid',
      errors: [],
      warnings: [],
      fieldWarnings: [],
      legacyFlags: [],
    };
    validateImportRow(row, { fyEndMonth: 2, currentReportingYear: 2025 }, 'legacy');
  }
  return performance.now() - start;
}

let small = 0;
describe('staged-row validation', () => {
  bench('5,000 rows', () => {
    if (small) return;
    small = run(5_000);
    console.log(`5,000 rows: ${small.toFixed(0)} ms; caches ${JSON.stringify(vocabularyCacheSizes())}`);
  }, ONCE);
  let done = false;
  bench('50,000 rows', () => {
    if (done) return;
    done = true;
    const big = run(50_000);
    console.log(`50,000 rows: ${big.toFixed(0)} ms (ratio ${(big / small).toFixed(1)}); caches ${JSON.stringify(vocabularyCacheSizes())}`);
  }, ONCE);
});
