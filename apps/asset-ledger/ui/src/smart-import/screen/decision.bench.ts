// One review decision on a scanned register of 2,000 rows against one of
// 20,000, from the decision to the rebuilt counts (the handler and every
// derived view), each run exactly once, smaller first; the printed lines are
// the figures. Run with
// `npx vitest bench --run apps/asset-ledger/ui/src/smart-import/screen/decision.bench.ts`.
import { bench, describe } from 'vitest';
import { applyDecision, deriveViews, reviewIssues, reviewPlan, reviewStateOf } from '../decisions';
import type { AnswerSheet } from '../headers';
import type { ReadWorkbook } from '../preflight';
import { scanWorkbook } from '../scan';
import { findDuplicateGroups } from '../duplicates';
import { initialSheetDecisions } from '../sheetClasses';

const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };

const makes = ['Dell', 'Lenovo', 'Apple', 'Samsung', 'Canon', 'Epson', 'Cisco', 'Bosch', 'Makita', 'Toyota', 'Isuzu', 'Nissan', 'Volvo', 'Honda', 'Sharp', 'Xerox', 'Ricoh', 'Brother', 'Asus', 'Acer'];
const things = ['laptop', 'printer', 'router', 'desk', 'chair', 'drill', 'server', 'monitor', 'scanner', 'phone', 'tablet', 'projector', 'camera', 'switch', 'generator', 'compressor', 'forklift', 'trailer', 'bakkie', 'safe'];
const colours = ['red', 'blue', 'grey', 'black', 'white', 'silver', 'green', 'brown', 'yellow', 'orange', 'navy', 'maroon', 'teal'];
/** Descriptions of three words drawn apart, so few rows look alike. */
const descriptionOf = (i: number): string => `${makes[i % 20]} ${things[Math.floor(i / 20) % 20]} ${colours[Math.floor(i / 400) % 13]} ${i}`;

function sheet(count: number): AnswerSheet {
  const cells: AnswerSheet['cells'][number][] = [];
  const put = (row: number, texts: string[]) => texts.forEach((text, i) => cells.push({ row, column: i + 1, text, number: null }));
  put(1, ['Asset ID', 'Description', 'Purchase date', 'Cost', 'Accumulated depreciation', 'Carrying amount', 'Useful life (years)']);
  for (let i = 0; i < count; i++) {
    // Every 20th row has no purchase date, so the review has an issue to decide.
    const day = String(1 + (i % 28)).padStart(2, '0');
    put(i + 2, [`C${i}`, descriptionOf(i), i % 20 === 19 ? '' : `2023-05-${day}`, String(10_000 + i), '2000', String(8_000 + i), '3']);
  }
  return { name: 'Computer Equipment', cells, hidden: false, merges: [] };
}

const reader = (s: AnswerSheet): ReadWorkbook => async () => ({
  ok: true,
  reading: { sheets: [s], facts: { format: 'xlsx', sharedStringsBytes: 0, xmlBytes: 0, sheets: [{ name: s.name, part: '', hidden: false, partBytes: 0, rowEstimate: 0 }] } },
});

async function run(count: number): Promise<{ ms: number; issue: string; before: number; after: number }> {
  const scan = await scanWorkbook('bench.xlsx', reader(sheet(count)), { takeOnDate: '2025-02-28' });
  const state = reviewStateOf({ scan, scanDate: '2025-03-01', confirmedTakeOnDate: '2025-02-28', sheetClassDecisions: initialSheetDecisions(scan.sheetReviews, scan.rows) });
  const first = deriveViews(state);
  const issue = first.issues.find((i) => i.suggestedFixes.some((f) => f.action !== 'review_rows'));
  if (!issue) throw new Error('no issue to decide');
  const fix = issue.suggestedFixes.find((f) => f.action !== 'review_rows')!;
  const t0 = performance.now();
  const next = applyDecision(state, { type: 'apply_fix', issue, fix }).state;
  const t1 = performance.now();
  const views = deriveViews(next);
  const ms = performance.now() - t0;
  if (process.env.PARTS) {
    const a = performance.now();
    const issues = reviewIssues(next);
    const b = performance.now();
    reviewPlan(next, issues);
    const c = performance.now();
    const d0 = performance.now();
    findDuplicateGroups(next.rows);
    const d1 = performance.now();
    console.log(`  duplicate groups ${(d1 - d0).toFixed(0)} ms`);
    console.log(`  handler ${(t1 - t0).toFixed(0)} ms, views ${(ms - (t1 - t0)).toFixed(0)} ms (issues ${(b - a).toFixed(0)}, plan ${(c - b).toFixed(0)})`);
  }
  return { ms, issue: `${issue.issueType} / ${fix.action}`, before: first.plan.acceptedRowIds.length, after: views.plan.acceptedRowIds.length };
}

let small: Awaited<ReturnType<typeof run>> | undefined;
describe('one Smart Import review decision', () => {
  bench('2,000 rows', async () => {
    if (small) return;
    small = await run(2_000);
    console.log(`decision on 2,000 rows (${small.issue}): ${small.ms.toFixed(0)} ms; accepted ${small.before} → ${small.after}`);
  }, ONCE);
  let done = false;
  bench('20,000 rows', async () => {
    if (done || !small) return;
    done = true;
    const big = await run(20_000);
    console.log(`decision on 20,000 rows (${big.issue}): ${big.ms.toFixed(0)} ms (ratio ${(big.ms / small.ms).toFixed(1)}); accepted ${big.before} → ${big.after}`);
  }, ONCE);
});
