// The scan and the duplicate groups over a sheet whose descriptions all share
// one word ("Pump …"): 2,000 rows against 20,000, each run exactly once,
// smaller first, beside the baseline of comparing every pair that shares a
// key; the printed lines are the figures. Run with
// `npx vitest bench --run apps/asset-ledger/ui/src/smart-import/scan.bench.ts`.
import { bench, describe } from 'vitest';
import { findDuplicateGroups, findDuplicateGroupsByEveryPair } from './duplicates';
import type { AnswerSheet } from './headers';
import type { ReadWorkbook } from './preflight';
import { scanWorkbook } from './scan';

const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

function sheet(count: number): AnswerSheet {
  const cells: AnswerSheet['cells'][number][] = [];
  const put = (row: number, texts: string[]) => texts.forEach((text, i) => cells.push({ row, column: i + 1, text, number: null }));
  put(1, ['Asset ID', 'Description', 'Purchase date', 'Cost', 'Accumulated depreciation']);
  for (let i = 0; i < count; i++) {
    // Every 50th row repeats the one before it, so each size has groups to find.
    const n = i % 50 === 49 ? i - 1 : i;
    const day = String(1 + (n % 28)).padStart(2, '0');
    put(i + 2, [`P${n}`, `Pump K${n}X`, `2023-05-${day}`, String(1_000 + n), '100']);
  }
  return { name: 'Machinery', cells, hidden: false, merges: [] };
}

const reader = (s: AnswerSheet): ReadWorkbook => async () => ({
  ok: true,
  reading: { sheets: [s], facts: { format: 'xlsx', sharedStringsBytes: 0, xmlBytes: 0, sheets: [{ name: s.name, part: '', hidden: false, partBytes: 0, rowEstimate: 0 }] } },
});

async function run(count: number): Promise<{ scan: number; groups: number; found: number; everyPair: number; sameGroups: boolean }> {
  const s = sheet(count);
  const t0 = performance.now();
  const result = await scanWorkbook('bench.xlsx', reader(s));
  const t1 = performance.now();
  const found = findDuplicateGroups(result.rows).length;
  const t2 = performance.now();
  // The baseline: every pair of rows sharing a reference or a word compared.
  const plain = findDuplicateGroupsByEveryPair(result.rows);
  const t3 = performance.now();
  const sameGroups = JSON.stringify(plain) === JSON.stringify(findDuplicateGroups(result.rows));
  return { scan: t1 - t0, groups: t2 - t1, found, everyPair: t3 - t2, sameGroups };
}

let small: Awaited<ReturnType<typeof run>> | undefined;
describe('Smart Import scan and duplicate groups', () => {
  bench('2,000 rows', async () => {
    if (small) return;
    small = await run(2_000);
    console.log(`scan 2,000 rows: ${small.scan.toFixed(0)} ms; groups ${small.groups.toFixed(0)} ms, ${small.found} found; every pair ${small.everyPair.toFixed(0)} ms, same groups ${small.sameGroups}`);
  }, ONCE);
  let done = false;
  bench('20,000 rows', async () => {
    if (done || !small) return;
    done = true;
    const big = await run(20_000);
    console.log(
      `scan 20,000 rows: ${big.scan.toFixed(0)} ms (ratio ${(big.scan / small.scan).toFixed(1)}); groups ${big.groups.toFixed(0)} ms (ratio ${(big.groups / Math.max(small.groups, 0.001)).toFixed(1)}), ${big.found} found; every pair ${big.everyPair.toFixed(0)} ms (ratio ${(big.everyPair / small.everyPair).toFixed(1)}), same groups ${big.sameGroups}`,
    );
  }, ONCE);
});
