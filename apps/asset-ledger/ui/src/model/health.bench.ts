// The register health checks over a large register: 20,000 assets with a
// spread of findings (defaulted periods, take-on balances, missing lives,
// custom classes, disposals), one run of every rule against the baseline of
// computing the panel carrying amount of each asset alone. Each runs
// exactly once, baseline first (the runner's repeats return at once; the
// printed lines are the figures). Run with
// `npx vitest bench --run apps/asset-ledger/ui/src/model/health.bench.ts`.
import { bench, describe } from 'vitest';
import type { Asset } from './asset';
import { taxTreatmentLabels } from './assetClasses';
import { healthCarryingAmount, runRegisterHealth, type HealthContext } from './health';

const COUNT = 20_000;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const context: HealthContext = { policy: {}, isFarmingEntity: false, fyEndMonth: 2, reportFyYear: 2026, convention: 'Monthly' };
const pad = (n: number) => String(n).padStart(2, '0');
const day = (i: number, year: number) => `${year}-${pad((i % 12) + 1)}-${pad((i % 28) + 1)}`;
const classes = ['Computer', 'Machinery', 'Buildings', 'Leasehold Improvements', 'Manufacturing plant', 'Furniture & fittings'];

function healthAsset(i: number): Asset {
  const kind = i % classes.length;
  const asset: Asset = {
    code: `OPPE${String(i).padStart(5, '0')}`,
    name: `Asset ${i}`,
    assetClass: classes[kind]!,
    purchaseDate: day(i, 2015 + (i % 11)),
    cost: 10_000 + (i % 977) * 13.37,
    usefulLife: 3 + (i % 20),
    residualValue: i % 4 === 0 ? 500 : 0,
    taxTreatment: kind === 2 ? taxTreatmentLabels[3] : kind === 3 ? taxTreatmentLabels[5] : kind === 4 ? taxTreatmentLabels[6] : taxTreatmentLabels[0],
    ...(i % 3 === 0 ? {} : { taxPeriod: 3 + (i % 5) }),
    ...(kind === 3 && i % 2 === 0 ? { leaseTermYears: 10 } : {}),
  };
  if (i % 5 === 0) Object.assign(asset, { takeOnDate: day(i, 2022), takeOnAccDepreciation: 1000 + (i % 7) * 900, origin: 'imported' });
  if (i % 11 === 0) delete asset.usefulLife;
  if (i % 13 === 0) Object.assign(asset, { assetClass: 'Boats', customAssetClass: true });
  if (i % 17 === 0) Object.assign(asset, { depreciationMethod: 'DiminishingBalance', diminishingBalanceRate: i % 34 === 0 ? 0 : 30 });
  if (i % 9 === 0) Object.assign(asset, { disposed: true, disposalDate: day(i, 2025), proceeds: (i % 3) * 5000 });
  return asset;
}

const assets = Array.from({ length: COUNT }, (_, i) => healthAsset(i));
const seconds: Record<string, number> = {};

function timed(name: string, work: () => string) {
  const started = performance.now();
  const what = work();
  const elapsed = (performance.now() - started) / 1000;
  seconds[name] = elapsed;
  console.log(`${name}: ${elapsed.toFixed(3)} s for ${assets.length.toLocaleString('en-US')} assets (${what})`);
}

describe(`register health of ${COUNT.toLocaleString('en-US')} assets`, () => {
  bench('baseline: the panel carrying amounts alone', () => {
    if ('baseline' in seconds) return;
    timed('baseline', () => {
      let total = 0;
      for (const a of assets) total += healthCarryingAmount(a, context) ?? 0;
      return `total ${total.toFixed(2)}`;
    });
  }, ONCE);
  bench('runRegisterHealth', () => {
    if ('health' in seconds) return;
    timed('health', () => {
      const r = runRegisterHealth(assets, context);
      return `${r.totalCritical} critical, ${r.totalReview} review in ${r.criticalIssues.length + r.reviewIssues.length} issues`;
    });
    console.log(`ratio health / baseline: ${(seconds.health! / seconds.baseline!).toFixed(2)}`);
  }, ONCE);
});
