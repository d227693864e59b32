// Benchmark (run by hand, not a test): the depreciation schedule's Excel
// export of a large register (20,000 assets; ASSETS sets another count) in
// the real window, from the click to "Excel export saved.", with a 50 ms
// timer in the page whose longest gap is how long the window could not
// answer, and the program's and its browser's resident memory summed over
// their processes, sampled every 100 ms from the start. In the same run,
// LibreOffice writes the same schedule: headless conversions of the saved
// workbook's two sheets as CSV into one xlsx each, and of the saved workbook
// itself to xlsx (read and written again, styles and all), each after a
// warm-up conversion that makes its profile. Prints the figures and the load.
//
//   LEDVIK_BIN=$PWD/build/bin flock /tmp/bench.lock node tests/browser/asset-ledger-schedule-export-bench.mjs

import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { startProgram } from './harness.mjs';
import { benchRegisterHome } from './asset-ledger-bench-register.mjs';
import { descendants, residentKiB } from './process-memory.mjs';

const count = Number(process.env.ASSETS ?? 20000);
const iso = benchRegisterHome(count);
const saved = join(iso.root, 'schedule.xlsx');
const app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [] });
let peakKiB = 0;
const sample = () => {
  peakKiB = Math.max(peakKiB, descendants(app.pid).reduce((sum, pid) => sum + residentKiB(pid), 0));
};
const sampler = setInterval(sample, 100);
let exportMs;
let timer;
try {
  const { page } = app;
  await page.getByRole('button', { name: /^\d\d\s*Big Ltd/ }).click();
  await page.getByRole('heading', { name: 'Dashboard' }).waitFor({ timeout: 300000 });
  await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Depreciation' }).click();
  await page.getByRole('main').getByRole('table', { name: 'Depreciation schedule' }).waitFor({ timeout: 300000 });
  await page.evaluate(() => {
    const state = { last: performance.now(), longest: 0, ticks: 0 };
    window.__exportTimer = state;
    setInterval(() => {
      const now = performance.now();
      state.longest = Math.max(state.longest, now - state.last);
      state.last = now;
      state.ticks += 1;
    }, 50);
  });
  app.answerDialogs([saved]);
  const started = performance.now();
  await page.evaluate(() => {
    window.__exportTimer.longest = 0;
    window.__exportTimer.ticks = 0;
    window.__exportTimer.last = performance.now();
  });
  await page.getByRole('button', { name: 'Export to Excel' }).click();
  await page.getByText('Excel export saved.').waitFor({ timeout: 900000 });
  exportMs = performance.now() - started;
  timer = await page.evaluate(() => window.__exportTimer);
  sample();
} finally {
  clearInterval(sampler);
  await app.stop();
}

// The saved workbook's sheets as CSV, for LibreOffice to write as workbooks.
const book = new ExcelJS.Workbook();
await book.xlsx.readFile(saved);
const quoted = (v) => {
  const value = v && typeof v === 'object' ? ('result' in v ? v.result : v instanceof Date ? v.toISOString().slice(0, 10) : String(v)) : v;
  const text = value === null || value === undefined ? '' : String(value);
  return /[",\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
};
const office = join(iso.root, 'office');
mkdirSync(join(office, 'out'), { recursive: true });
const csvs = book.worksheets.map((sheet, k) => {
  const lines = [];
  const columns = sheet.columnCount;
  sheet.eachRow({ includeEmpty: true }, (row) => {
    const cells = [];
    for (let c = 1; c <= columns; c++) cells.push(quoted(row.getCell(c).value));
    lines.push(cells.join(','));
  });
  const path = join(office, `sheet${k + 1}.csv`);
  writeFileSync(path, `${lines.join('\n')}\n`);
  return path;
});
writeFileSync(join(office, 'warm.csv'), 'a,b\n1,2\n');
const profile = `-env:UserInstallation=file://${join(office, 'profile')}`;
const soffice = (files) => {
  const started = performance.now();
  const run = spawnSync('soffice', [profile, '--headless', '--convert-to', 'xlsx', '--outdir', join(office, 'out'), ...files], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`soffice failed: ${run.stderr}`);
  return performance.now() - started;
};
soffice([join(office, 'warm.csv')]);
const csvMs = soffice(csvs);
const copy = join(office, 'schedule-copy.xlsx');
writeFileSync(copy, readFileSync(saved));
const roundTripMs = soffice([copy]);
const bytes = statSync(saved).size;
iso.cleanup();

const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;
const rows = book.worksheets.map((w) => `"${w.name}" ${w.rowCount} rows`).join(', ');
console.log(`assets ${count}: workbook ${(bytes / 1e6).toFixed(2)} MB (${rows})`);
console.log(`window export, click to "Excel export saved.": ${seconds(exportMs)}`);
console.log(`longest gap of the page's 50 ms timer during the export: ${timer.longest.toFixed(0)} ms (${timer.ticks} ticks)`);
console.log(`program + browser peak resident memory: ${(peakKiB / 1024).toFixed(0)} MiB`);
console.log(`LibreOffice ${spawnSync('soffice', ['--version'], { encoding: 'utf8' }).stdout.trim()}:`);
console.log(`  the two sheets as CSV to xlsx: ${seconds(csvMs)} (ratio window / this ${(exportMs / csvMs).toFixed(2)})`);
console.log(`  the saved workbook to xlsx (read and written): ${seconds(roundTripMs)} (ratio window / this ${(exportMs / roundTripMs).toFixed(2)})`);
console.log(`load average: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
