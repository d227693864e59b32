// Benchmark (not a test): opening the reports screen (every tab's figures
// and the PPE note drawn) on a register of 20,000 assets in the real
// program, against opening the depreciation screen (the register schedule
// and its first page of rows), one run each, both after their code is
// loaded. Run with `flock /tmp/bench.lock node tests/browser/asset-ledger-reports-bench.mjs`.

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
const classes = ['Computer', 'Machinery', 'Motor vehicles', 'Furniture & fittings', 'Office equipment'];
const pad = (n) => String(n).padStart(2, '0');
const inProgress = new Date().getMonth() + 1 <= 2 ? new Date().getFullYear() : new Date().getFullYear() + 1;
const assets = Array.from({ length: count }, (_, i) => ({
  code: `A${String(i + 1).padStart(6, '0')}`,
  name: `Asset ${i + 1}`,
  assetClass: classes[i % classes.length],
  cost: 10000 + (i % 977) * 13.37,
  residualValue: 0,
  usefulLife: 5 + (i % 10),
  purchaseDate: `${inProgress - 1 - (i % 6)}-${pad((i % 12) + 1)}-15`,
  taxTreatment: 'Section 11(e) wear-and-tear',
  taxPeriod: 3 + (i % 5),
  ...(i % 10 === 0 ? { disposed: true, disposalDate: `${inProgress - 1}-11-15`, proceeds: 1000, status: 'Disposed' } : {}),
  ...(i % 25 === 3 ? { isLeased: true } : {}),
  origin: 'manual',
  isImported: false,
  changeHistory: [],
}));
writeFileSync(
  join(folder, 'clients', 'big.json'),
  JSON.stringify({ schemaVersion: 1, fyEndMonth: 2, taxRate: 27, registerSettings: { companyName: 'Big Ltd', financialYearEnd: 2, depreciationConvention: 'Monthly' }, assets }),
);

const app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env });
try {
  const { page } = app;
  await page.getByRole('button', { name: /^\d\d\s*Big Ltd/ }).click();
  await page.getByRole('heading', { name: 'Dashboard' }).waitFor({ timeout: 300000 });
  const nav = page.getByRole('navigation', { name: 'Register' });
  const main = page.getByRole('main');
  const open = async (screen, ready) => {
    const start = performance.now();
    await nav.getByRole('button', { name: screen }).click();
    await ready().waitFor({ timeout: 300000 });
    return performance.now() - start;
  };
  const reports = () => main.getByText('Property, Plant & Equipment — Carrying Value Reconciliation').first();
  const schedule = () => main.getByRole('table', { name: 'Depreciation schedule' });
  // First openings load each screen's code; the measured ones follow.
  const firstReports = await open('Reports', reports);
  const firstSchedule = await open('Depreciation', schedule);
  const dashboard = () => main.getByRole('heading', { name: 'Year activity' });
  await open('Dashboard', dashboard);
  const scheduleMs = await open('Depreciation', schedule);
  await open('Dashboard', dashboard);
  const reportsMs = await open('Reports', reports);
  console.log(
    `assets ${count}: reports screen ${reportsMs.toFixed(0)} ms, depreciation screen ${scheduleMs.toFixed(0)} ms, ratio ${(reportsMs / scheduleMs).toFixed(2)} ` +
      `(first openings with their code: ${firstReports.toFixed(0)} ms, ${firstSchedule.toFixed(0)} ms)`,
  );
} finally {
  await app.stop();
  iso.cleanup();
}
