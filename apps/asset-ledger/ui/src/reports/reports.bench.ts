// The register schedule, the PPE movement note and every figure of the
// reports screen's tabs over a large register, against the baseline of the
// year-end accumulated depreciation alone for the same 20,000 assets. Each runs exactly once, baseline first (the
// runner's repeats return at once; the printed lines are the figures). Run
// with `npx vitest bench --run apps/asset-ledger/ui/src/reports/reports.bench.ts`.
import { bench, describe } from 'vitest';
import { assetAccumulatedDepreciationAtYearEnd, defaultRegisterDocument, type Asset, type RegisterDocument } from '../model';
import { buildPpeMovementNote } from './ppeNote';
import { reportFigures } from './reportsView';
import { buildRegisterSchedule } from './schedule';

const COUNT = 20_000;
const FY = 2026;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const pad = (n: number) => String(n).padStart(2, '0');
const day = (i: number, year: number) => `${year}-${pad((i % 12) + 1)}-${pad((i % 28) + 1)}`;
const classes = ['Computer', 'Machinery', 'Motor vehicles', 'Furniture & fittings', 'Office equipment', 'Buildings'];

function asset(i: number): Asset {
  const a: Asset = {
    code: `A${String(i).padStart(6, '0')}`,
    name: `Asset ${i}`,
    assetClass: classes[i % classes.length]!,
    purchaseDate: day(i, 2018 + (i % 8)),
    cost: 10_000 + (i % 977) * 13.37,
    residualValue: 500,
    usefulLife: 5 + (i % 15),
    taxTreatment: 'Section 11(e) wear-and-tear',
    taxPeriod: 3 + (i % 5),
  };
  if (i % 25 === 3) a.isLeased = true;
  if (i % 10 === 0) Object.assign(a, { disposed: true, disposalDate: '2025-11-15', proceeds: 1000 });
  if (i % 20 === 5) {
    a.changeHistory = [
      { timestamp: 't', field: 'assetClass', oldValue: 'Computer', newValue: a.assetClass, reason: 'r', classification: { mode: 'transfer', effectiveDate: '2025-09-01' } },
    ];
  }
  return a;
}

const assets = Array.from({ length: COUNT }, (_, i) => asset(i));
const register: RegisterDocument = { ...defaultRegisterDocument('Bench'), fyEndMonth: 2, taxRate: 27, assets };
const seconds: Record<string, number> = {};

function time(name: string, work: () => string) {
  const started = performance.now();
  const figure = work();
  seconds[name] = (performance.now() - started) / 1000;
  console.log(`${name}: ${seconds[name]!.toFixed(3)} s for ${COUNT.toLocaleString('en-US')} assets (${figure})`);
}

describe(`FY${FY} reports of ${COUNT.toLocaleString('en-US')} assets`, () => {
  bench('baseline: year-end accumulated depreciation alone', () => {
    if ('baseline' in seconds) return;
    time('baseline', () => {
      let total = 0;
      for (const a of assets) total += assetAccumulatedDepreciationAtYearEnd(a, 2, FY, { convention: 'Monthly', fyEndMonth: 2 });
      return `total ${total.toFixed(2)}`;
    });
  }, ONCE);
  bench('register schedule', () => {
    if ('schedule' in seconds) return;
    time('schedule', () => `closing ${buildRegisterSchedule(assets, 2, FY, 'Monthly', {}).grandTotals.closingCarryingValue.toFixed(2)}`);
    console.log(`ratio schedule / baseline: ${(seconds.schedule! / seconds.baseline!).toFixed(2)}`);
  }, ONCE);
  bench('PPE movement note', () => {
    if ('note' in seconds) return;
    time('note', () => `${buildPpeMovementNote(assets, FY, 2, 'Monthly', {}).length} rows`);
    console.log(`ratio note / baseline: ${(seconds.note! / seconds.baseline!).toFixed(2)}`);
  }, ONCE);
  bench("every figure of the reports screen's tabs", () => {
    if ('screen' in seconds) return;
    time('screen', () => {
      const f = reportFigures(register, FY)!;
      return `${f.ppeRows.length} note rows, ${f.disposals.rows.length} disposals, ${f.temporaryDifferences.rows.length} deferred rows`;
    });
    console.log(`ratio screen / schedule: ${(seconds.screen! / seconds.schedule!).toFixed(2)}`);
  }, ONCE);
});
