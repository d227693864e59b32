// Benchmark (not a test): opening the reports screen (every tab's figures
// and the PPE note drawn) on a register of 20,000 assets in the real
// program, against opening the depreciation screen (the register schedule
// and its first page of rows), one run each, both after their code is
// loaded. Run with `flock /tmp/bench.lock node tests/browser/asset-ledger-reports-bench.mjs`.

import { startProgram } from './harness.mjs';
import { benchRegisterHome } from './asset-ledger-bench-register.mjs';

const count = Number(process.env.ASSETS ?? 20000);
const iso = benchRegisterHome(count);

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
