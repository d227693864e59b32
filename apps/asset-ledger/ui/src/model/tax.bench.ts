// The tax rundown over a large register: 20,000 assets spread over the seven
// treatments (some taken on, some disposed in the year), one rundown row
// each, against the baseline of the year-end accumulated allowances alone
// on the same assets. Each runs exactly once, baseline first (the runner's
// repeats return at once; the printed lines are the figures). Run with
// `npx vitest bench --run apps/asset-ledger/ui/src/model/tax.bench.ts`.
import { bench, describe } from 'vitest';
import type { Asset } from './asset';
import { taxTreatmentLabels } from './assetClasses';
import { accumulatedAllowancesAtYearEnd, taxRundownRow } from './tax';

const COUNT = 20_000;
const FY = 2026;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const pad = (n: number) => String(n).padStart(2, '0');
const day = (i: number, year: number) => `${year}-${pad((i % 12) + 1)}-${pad((i % 28) + 1)}`;
const classes = ['Computer', 'Farming equipment', 'Machinery', 'Buildings', 'Farming equipment', 'Leasehold Improvements', 'Manufacturing plant'];

function taxAsset(i: number): Asset {
  const kind = i % 7;
  const asset: Asset = {
    code: `OPPE${String(i).padStart(5, '0')}`,
    name: `Asset ${i}`,
    assetClass: classes[kind]!,
    taxTreatment: taxTreatmentLabels[kind]!,
    purchaseDate: day(i, 2015 + (i % 11)),
    cost: 10_000 + (i % 977) * 13.37,
    taxPeriod: 3 + (i % 5),
    leaseTermYears: 10 + (i % 25),
    ...(kind === 6 && i % 2 === 0 ? { s12cNewOrUnused: true } : {}),
  };
  if (i % 5 === 0) Object.assign(asset, { takeOnDate: day(i, 2022), takeOnAccDepreciation: 1000, takeOnAccTaxAllowances: 2500 });
  if (i % 9 === 0) Object.assign(asset, { disposed: true, disposalDate: day(i, FY - 1 + ((i % 12) < 2 ? 1 : 0)), proceeds: (i % 3) * 5000 });
  return asset;
}

const assets = Array.from({ length: COUNT }, (_, i) => taxAsset(i));
const seconds: Record<string, number> = {};

function run(name: string, each: (a: Asset) => number) {
  const started = performance.now();
  let total = 0;
  for (const a of assets) total += each(a);
  const elapsed = (performance.now() - started) / 1000;
  seconds[name] = elapsed;
  console.log(`${name}: ${elapsed.toFixed(3)} s for ${assets.length.toLocaleString('en-US')} assets (total ${total.toFixed(2)})`);
}

describe(`FY${FY} tax rundown of ${COUNT.toLocaleString('en-US')} assets over the seven treatments`, () => {
  bench('baseline: accumulated allowances at the year end', () => {
    if (!('baseline' in seconds)) run('baseline', (a) => accumulatedAllowancesAtYearEnd(a, 2, FY));
  }, ONCE);
  bench('tax rundown rows', () => {
    if ('rundown' in seconds) return;
    run('rundown', (a) => taxRundownRow(a, 2, FY).closingTaxBase);
    console.log(`ratio rundown / baseline: ${(seconds.rundown! / seconds.baseline!).toFixed(2)}`);
  }, ONCE);
});
