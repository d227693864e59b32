// The asset list of a large register with its first page drawn (listed
// assets, their carrying amounts, the summary and 100 rows), against the
// baseline of the carrying amounts alone for the same 20,000 assets. Each runs
// exactly once, baseline first (the runner's repeats return at once; the
// printed lines are the figures). Run with
// `npx vitest bench --run apps/asset-ledger/ui/src/assets/assetList.bench.ts`.
import { createElement } from 'react';
import { renderToStaticMarkup } from 'react-dom/server';
import { bench, describe, vi } from 'vitest';
import { defaultRegisterDocument, type Asset, type RegisterDocument } from '../model';
import { todayIso } from '../reports/schedule';
import AssetListScreen from './AssetListScreen';
import { carryingAmounts, listedAssets } from './assetList';

const COUNT = 20_000;
const ONCE = { iterations: 1, time: 0, warmupIterations: 0, warmupTime: 0 };
const pad = (n: number) => String(n).padStart(2, '0');
const classes = ['Computer', 'Machinery', 'Motor vehicles', 'Furniture & fittings', 'Office equipment', 'Buildings'];
const year = Number(todayIso().slice(0, 4));

function asset(i: number): Asset {
  return {
    code: `A${String(i + 1).padStart(6, '0')}`,
    name: `Asset ${i + 1}`,
    assetClass: classes[i % classes.length]!,
    cost: 10000 + (i % 977) * 13.37,
    residualValue: 0,
    usefulLife: 5 + (i % 10),
    purchaseDate: `${year - 1 - (i % 6)}-${pad((i % 12) + 1)}-15`,
    taxTreatment: i % 40 === 7 ? undefined : 'Section 11(e) wear-and-tear',
    taxPeriod: 3 + (i % 5),
    ...(i % 10 === 0 ? { disposed: true, disposalDate: `${year - 1}-11-15`, proceeds: 1000 } : {}),
    origin: 'manual',
    isImported: false,
    changeHistory: [],
  } as Asset;
}

const register: RegisterDocument = { ...defaultRegisterDocument('Big Ltd'), fyEndMonth: 2, assets: Array.from({ length: COUNT }, (_, i) => asset(i)) };
vi.mock('../store/providers', () => ({ useAssetState: () => ({ register }), useAssetActions: () => ({}) }));

const timed = (label: string, work: () => unknown) => {
  const start = performance.now();
  work();
  const ms = performance.now() - start;
  console.log(`${label}: ${ms.toFixed(1)} ms`);
  return ms;
};

let baseline = 0;
let ranBaseline = false;
let ranList = false;
describe(`asset list of ${COUNT} assets`, () => {
  bench(
    'carrying amounts alone (baseline)',
    () => {
      if (ranBaseline) return;
      ranBaseline = true;
      baseline = timed('carrying amounts alone', () => carryingAmounts(register, listedAssets(register.assets), todayIso()));
    },
    ONCE,
  );
  bench(
    'asset list, first page drawn',
    () => {
      if (ranList) return;
      ranList = true;
      let html = '';
      const ms = timed('asset list, first page drawn', () => (html = renderToStaticMarkup(createElement(AssetListScreen))));
      const rows = (html.match(/<tr/g) ?? []).length;
      console.log(`rows drawn ${rows}; ratio list / carrying amounts ${(ms / baseline).toFixed(2)}`);
    },
    ONCE,
  );
});
