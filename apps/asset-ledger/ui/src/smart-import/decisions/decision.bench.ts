// One review decision on a scanned register, from the handler call to the
// updated counts (the views the screen shows): 20,000 rows against 2,000,
// each run exactly once, smaller first. The register is scanned for real: two
// class sheets with a depreciation-rate column, a few rows without a purchase
// date and a few that do not reconcile. The decision converts one sheet's
// rates to useful lives; a second one excludes ten rows, which changes what
// the duplicate grouping reads, so that grouping runs again. The printed
// lines are the figures. Run with
// `npx vitest bench --run src/smart-import/decisions/decision.bench.ts` in apps/asset-ledger/ui.
import { bench, describe } from 'vitest';
import { applyDecision } from './handlers';
import { deriveViews } from './views';
import { stateOf, type Grid } from './decisions.fixtures';

const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const header = ['Asset code', 'Description', 'Purchase date', 'Cost', 'Acc dep', 'Book value', 'Dep rate'];

function sheet(prefix: string, words: readonly string[], count: number): Grid {
  return [
    header,
    ...Array.from({ length: count }, (_, i) => {
      const cost = 1_000 + (i % 977) * 13;
      const acc = Math.round(cost * 0.4);
      const book = i % 97 === 0 ? cost - acc + 250 : cost - acc;
      return [`${prefix}-${i}`, `${words[i % words.length]} ${i}`, i % 131 === 0 ? '' : `20${10 + (i % 12)}-0${1 + (i % 9)}-15`, String(cost), String(acc), String(book), i % 2 ? '20%' : '33.33%'];
    }),
  ];
}

async function run(count: number): Promise<{ ms: number; ready: number; excludeMs: number }> {
  const state = await stateOf({
    Computers: sheet('C', ['Dell laptop', 'HP desktop', 'Lenovo notebook', 'Monitor'], count / 2),
    'Office equipment': sheet('O', ['Printer', 'Shredder', 'Projector', 'Copier'], count / 2),
  });
  const views = deriveViews(state);
  const issue = views.issues.find((i) => i.issueType === 'depreciation_terms' && i.sheetName === 'Computers')!;
  const fix = issue.suggestedFixes.find((f) => f.depreciationTreatment === 'convert_rate_to_life')!;
  const start = performance.now();
  const result = applyDecision(state, { type: 'apply_fix', issue, fix });
  const after = deriveViews(result.state);
  const ms = performance.now() - start;
  const rowIds = result.state.rows.slice(0, 10).map((r) => r.id);
  const again = performance.now();
  deriveViews(applyDecision(result.state, { type: 'exclude_rows', rowIds }).state);
  const excludeMs = performance.now() - again;
  return { ms, ready: after.summary.rowsReadyForNormalImport, excludeMs };
}

let small = 0;
let smallExclude = 0;
describe('One review decision', () => {
  bench('2,000 rows', async () => {
    if (small) return;
    const r = await run(2_000);
    small = r.ms;
    smallExclude = r.excludeMs;
    console.log(`decision on 2,000 rows: ${r.ms.toFixed(0)} ms (ready after: ${r.ready}); excluding ten rows ${r.excludeMs.toFixed(0)} ms`);
  }, ONCE);
  let done = false;
  bench('20,000 rows', async () => {
    if (done) return;
    done = true;
    const r = await run(20_000);
    console.log(`decision on 20,000 rows: ${r.ms.toFixed(0)} ms (ready after: ${r.ready}); ratio ${(r.ms / small).toFixed(1)}; excluding ten rows ${r.excludeMs.toFixed(0)} ms, ratio ${(r.excludeMs / smallExclude).toFixed(1)}`);
  }, ONCE);
});
