// Benchmark (not a test): opening a register of 20,000 assets in the real
// program (load, normalise, first frame drawn) against `load_register`
// alone, one run each. Run with `flock /tmp/bench.lock node tests/browser/asset-ledger-open-bench.mjs`.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const count = Number(process.env.ASSETS ?? 20000);
const iso = isolatedEnvironment();
const folder = join(iso.env.LOCALAPPDATA, 'com.ledvik.assetledger');
mkdirSync(join(folder, 'clients'), { recursive: true });
writeFileSync(
  join(folder, 'app_config.json'),
  JSON.stringify({ defaultCurrency: 'ZAR', eulaAccepted: true, eulaVersionAccepted: '2027.1', storageDirectory: null, theme: 'light', totalRegistersCreated: 1 }),
);
const assets = Array.from({ length: count }, (_, i) => ({
  code: `COMP${String(i + 1).padStart(5, '0')}`,
  name: `Laptop ${i + 1}`,
  assetClass: 'Computer',
  cost: 1000 + (i % 97),
  residualValue: 0,
  usefulLife: 3,
  purchaseDate: `2024-${String((i % 12) + 1).padStart(2, '0')}-15`,
  taxTreatment: 'Section 11(e) wear-and-tear',
  origin: 'manual',
  isImported: false,
  changeHistory: [{ timestamp: '2024-01-15 10:00:00', field: 'created', oldValue: null, newValue: 'created', reason: 'Asset added to register' }],
}));
const path = join(folder, 'clients', 'big.json');
writeFileSync(
  path,
  JSON.stringify({ schemaVersion: 1, fyEndMonth: 2, taxRate: 27, workingFyYear: 2025, registerSettings: { companyName: 'Big Ltd', financialYearEnd: 2, depreciationConvention: 'Monthly' }, assets }),
);

const app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env });
try {
  const { page } = app;
  await page.getByText('Big Ltd').waitFor();
  // The baseline inside the page: the command's answer reaching the page,
  // nothing else (a first, unmeasured call warms the file cache).
  const timedLoad = () =>
    page.evaluate(async (p) => {
      const bridge = window[['__', 'LEDVIK', '__'].join('')];
      const start = performance.now();
      const answer = await bridge.invoke('load_register', { path: p });
      if (answer?.status !== 'ok') throw new Error('load_register did not answer ok');
      return performance.now() - start;
    }, path);
  await timedLoad();
  const loadMs = await timedLoad();
  const openStart = performance.now();
  await page.getByRole('button', { name: /^\d\d\s*Big Ltd/ }).click();
  await page.getByRole('heading', { name: 'Dashboard' }).waitFor({ timeout: 300000 });
  await page.getByRole('button', { name: /^Register Health: / }).waitFor({ timeout: 300000 });
  const openMs = performance.now() - openStart;
  console.log(`assets ${count}: open ${openMs.toFixed(0)} ms, load_register alone ${loadMs.toFixed(0)} ms, ratio ${(openMs / loadMs).toFixed(2)}`);
} finally {
  await app.stop();
  iso.cleanup();
}
