// The clean template build, which the review screen runs again after every
// decision: 20,000 rows against 2,000, each run exactly once, smaller first,
// over rows of several classes with a few to block, clamp and derive. The
// printed lines are the figures. Run with
// `npx vitest bench --run apps/asset-ledger/ui/src/smart-import/template/build.bench.ts`.
import { bench, describe } from 'vitest';
import { context, gateRow } from '../gate.fixtures';
import type { GateRow } from '../gate';
import { buildCleanTemplate } from './workbook';

const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const classes = ['Motor vehicles', 'Computer', 'Machinery', 'Furniture & fittings', 'Office equipment'];

function rows(count: number): GateRow[] {
  return Array.from({ length: count }, (_, i) => {
    const cost = 1_000 + (i % 977) * 13.25;
    const acc = i % 41 === 0 ? cost + 0.004 : Math.round(cost * 0.4 * 100) / 100;
    return gateRow(`r${i}`, { sourceRow: i + 2, sourceSheet: `Sheet ${i % 4}`, suggestedClass: i % 211 === 0 ? undefined : classes[i % classes.length] }, {
      referenceCode: `FA-${i}`,
      description: `Asset ${i}`,
      cost,
      accDepreciationAtTakeOn: acc,
      carryingAmount: i % 3 === 0 ? undefined : cost - acc,
      usefulLife: 5,
      residualValue: 0,
      purchaseDate: '2020-01-01',
    });
  });
}

function run(count: number): number {
  const input = rows(count);
  const start = performance.now();
  buildCleanTemplate(input, { context: context(), confirmedTakeOnDate: '2024-02-29', sourceWorkbook: 'register.xlsx' });
  return performance.now() - start;
}

let small = 0;
describe('Clean template build', () => {
  bench('2,000 rows', () => {
    if (small) return;
    small = run(2_000);
    console.log(`clean template 2,000 rows: ${small.toFixed(0)} ms`);
  }, ONCE);
  let done = false;
  bench('20,000 rows', () => {
    if (done) return;
    done = true;
    const large = run(20_000);
    console.log(`clean template 20,000 rows: ${large.toFixed(0)} ms; ratio ${(large / small).toFixed(1)}`);
  }, ONCE);
});
