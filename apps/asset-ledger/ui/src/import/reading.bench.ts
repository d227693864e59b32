// Reading a large workbook grid into staged rows (staging and the cross-row
// checks, without the waits between slices): 50,000 rows against 5,000, each
// run exactly once, smaller first; the printed lines are the figures. Run
// with `npx vitest bench --run apps/asset-ledger/ui/src/import/reading.bench.ts`.
import { bench, describe } from 'vitest';
import type { GridCell } from '../records';
import { stageWorkbook, type GridSheets } from './reading';

const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const headings = ['Reference/Code', 'Description', 'Purchase Date (YYYY-MM-DD)', 'Cost', 'Useful Life (years)'];

/** The grid the native reader answers for a Computer tab of `count` rows. */
function grid(count: number): GridSheets {
  const cells: GridCell[] = headings.map((text, c) => ({ row: 1, column: c + 1, text, number: null }));
  for (let i = 0; i < count; i++) {
    const row = i + 2;
    const cost = 1000 + i + 0.5;
    cells.push(
      { row, column: 1, text: `C-${i + 1}`, number: null },
      { row, column: 2, text: `Laptop number ${i + 1}`, number: null },
      { row, column: 3, text: '2024-06-01', number: null },
      { row, column: 4, text: String(cost), number: cost },
      { row, column: 5, text: '3', number: 3 },
    );
  }
  return { sheets: [{ name: 'Computer', cells, hidden: false, merges: [] }] };
}

function run(count: number): number {
  const book = grid(count);
  const start = performance.now();
  const reader = stageWorkbook(book, [], { fyEndMonth: 2, currentReportingYear: 2025 }, 'legacy');
  let step = reader.next();
  while (!step.done) step = reader.next();
  const took = performance.now() - start;
  if (step.value.rows.length !== count) throw new Error(`staged ${step.value.rows.length} of ${count} rows`);
  return took;
}

let small = 0;
describe('workbook staging', () => {
  bench('5,000 rows', () => {
    if (small) return;
    small = run(5_000);
    console.log(`5,000 rows: ${small.toFixed(0)} ms`);
  }, ONCE);
  let done = false;
  bench('50,000 rows', () => {
    if (done) return;
    done = true;
    const big = run(50_000);
    console.log(`50,000 rows: ${big.toFixed(0)} ms (ratio ${(big / small).toFixed(1)})`);
  }, ONCE);
});
