// Year-end accumulated depreciation over a large register, both ways an
// asset may be depreciated: 20,000 daily diminishing-balance assets, each
// with a chain of three changes in estimate, against the baseline of 20,000
// monthly straight-line assets without changes. Each runs exactly once,
// baseline first (the runner's repeats return at once; the printed lines
// are the figures). Run with
// `npx vitest bench --run apps/asset-ledger/ui/src/model/depreciation.bench.ts`.
import { bench, describe } from 'vitest';
import type { Asset } from './asset';
import { assetAccumulatedDepreciationAtYearEnd } from './depreciation';

const COUNT = 20_000;
const FY = 2031;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const pad = (n: number) => String(n).padStart(2, '0');
const day = (i: number, year: number) => `${year}-${pad((i % 12) + 1)}-${pad((i % 28) + 1)}`;

function straightLineAsset(i: number): Asset {
  return {
    code: `MACH${String(i).padStart(5, '0')}`,
    name: `Machine ${i}`,
    assetClass: 'Machinery',
    purchaseDate: day(i, 2018 + (i % 6)),
    cost: 10_000 + (i % 977) * 13.37,
    residualValue: 500,
    usefulLife: 5 + (i % 15),
  };
}

function chainedAsset(i: number): Asset {
  const a = straightLineAsset(i);
  const change = (year: number, share: number, life: number, previous?: object) => ({
    date: day(i + year, year),
    carryingAmount: Math.round(a.cost! * share * 100) / 100,
    residualValue: 400,
    usefulLifeRemaining: life,
    method: 'DiminishingBalance',
    diminishingBalanceRate: 20 + (i % 20),
    convention: 'Daily',
    ...(previous ? { previous } : {}),
  });
  const first = change(2024, 0.8, 8);
  const second = change(2026, 0.6, 7, first);
  return {
    ...a,
    depreciationMethod: 'DiminishingBalance',
    diminishingBalanceRate: 25,
    estimateChangeDate: day(i + 2028, 2028),
    estimateChangeCarryingAmount: Math.round(a.cost! * 0.4 * 100) / 100,
    estimateChangeResidualValue: 300,
    estimateChangeUsefulLifeRemaining: 6.5,
    estimateChangeMethod: 'DiminishingBalance',
    estimateChangeDiminishingBalanceRate: 30,
    estimateChangeConvention: 'Daily',
    estimateChangePrevious: second,
  };
}

const plain = Array.from({ length: COUNT }, (_, i) => straightLineAsset(i));
const chained = Array.from({ length: COUNT }, (_, i) => chainedAsset(i));
const seconds: Record<string, number> = {};

function run(name: string, assets: Asset[], convention: string) {
  const started = performance.now();
  let total = 0;
  for (const a of assets) total += assetAccumulatedDepreciationAtYearEnd(a, 2, FY, { convention, fyEndMonth: 2 });
  const elapsed = (performance.now() - started) / 1000;
  seconds[name] = elapsed;
  console.log(`${name}: ${elapsed.toFixed(3)} s for ${assets.length.toLocaleString('en-US')} assets (total ${total.toFixed(2)})`);
}

describe(`FY${FY} year-end accumulated depreciation of ${COUNT.toLocaleString('en-US')} assets`, () => {
  bench('baseline: monthly straight line, no changes', () => {
    if (!('baseline' in seconds)) run('baseline', plain, 'Monthly');
  }, ONCE);
  bench('daily diminishing balance, three-change chains', () => {
    if ('chained' in seconds) return;
    run('chained', chained, 'Daily');
    console.log(`ratio chained / baseline: ${(seconds.chained! / seconds.baseline!).toFixed(2)}`);
  }, ONCE);
});
