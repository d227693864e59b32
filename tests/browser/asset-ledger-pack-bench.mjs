// The audit pack of a large register in the asset ledger: first in the real
// window, from the click on the full-register export to "Full register
// export saved to …", the pack and its bytes built by the program's own
// worker (with the helpers it starts); then on a test page bundled from the
// sources, the pack and its bytes built in the shipped worker, against the
// register schedule alone built on the page, the longest gap of a 10 ms page
// timer while the worker works, and the same built on the page. In the same
// run, LibreOffice converts the pack workbook the window saved to xlsx (read
// and written again, styles and all), after a warm-up conversion that makes
// its profile. With BEFORE_BIN naming a folder holding an earlier build's
// program, its window export is timed in turns with this one; with BEFORE
// naming the root of another copy of the sources (an earlier commit's), that
// copy's test page is too. ROUNDS rounds (3 unless given); each prints its
// figures and the load, then the minimum and median of each figure. The
// figures are printed, not asserted. (A test page's workers are served by
// routing, which a worker's own workers do not pass through: there the
// helpers cannot start and the worker deflates alone.)
//
//   LEDVIK_BIN=$PWD/build/bin flock /tmp/bench.lock node tests/browser/asset-ledger-pack-bench.mjs [assets]
//   BEFORE_BIN=/tmp/bin-before BEFORE=/tmp/sources-before ROUNDS=5 ... node tests/browser/asset-ledger-pack-bench.mjs 20000

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { binDir, startProgram } from './harness.mjs';
import { benchRegisterHome } from './asset-ledger-bench-register.mjs';
import { bundleTestPage, loadTestPage } from './page-bundle.mjs';

const count = Number(process.argv[2] ?? 20000);
const rounds = Number(process.env.ROUNDS ?? 3);
const here = resolve(import.meta.dirname, '..', '..');
const work = mkdtempSync(join(tmpdir(), 'ledvik-pack-bench-'));

// The pack test page of a copy of the sources.
const bundleOf = (root) =>
  bundleTestPage({ appFolder: join(root, 'apps', 'asset-ledger', 'ui'), entry: join(root, 'tests', 'browser', 'asset-ledger-pack-page.ts'), base: '/__pack/' });

const variants = [{ name: 'this build, test page', files: await bundleOf(here) }];
if (process.env.BEFORE) variants.push({ name: 'before, test page', files: await bundleOf(resolve(process.env.BEFORE)) });

/** One window: the test page's bench at `count` assets. */
async function measure(variant) {
  const app = await startProgram({ program: 'ledvik_asset_ledger' });
  try {
    await loadTestPage(app.page, variant.files, '/__pack/', '__assetPack');
    return { r: await app.page.evaluate((n) => window.__assetPack.bench(n), count) };
  } finally {
    await app.stop();
  }
}

/** The window's full-register export of a fresh copy of the bench register, with the program in `folder`: its time and the saved workbook. */
async function windowExport(folder) {
  const iso = benchRegisterHome(count);
  const saved = join(iso.root, 'pack.xlsx');
  const app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [], programFolder: folder });
  try {
    const { page } = app;
    await page.getByRole('button', { name: /^\d\d\s*Big Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor({ timeout: 300000 });
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Reports' }).click();
    const button = page.getByRole('main').getByRole('button', { name: 'Export the full register to Excel for the auditors' }).first();
    await button.waitFor({ timeout: 300000 });
    app.answerDialogs([saved]);
    const started = performance.now();
    await button.click();
    await page.getByText(/^Full register export saved to /).waitFor({ timeout: 900000 });
    const ms = performance.now() - started;
    return { ms, bytes: readFileSync(saved) };
  } finally {
    await app.stop();
    iso.cleanup();
  }
}
const windowBins = [{ name: 'this build', folder: binDir }];
if (process.env.BEFORE_BIN) windowBins.push({ name: 'before', folder: resolve(process.env.BEFORE_BIN) });

const office = join(work, 'office');
const profile = `-env:UserInstallation=file://${join(office, 'profile')}`;
const soffice = (file) => {
  const started = performance.now();
  const run = spawnSync('soffice', [profile, '--headless', '--convert-to', 'xlsx', '--outdir', join(office, 'out'), file], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`soffice failed: ${run.stderr}`);
  return performance.now() - started;
};

const ms = (v) => `${v.toFixed(0)} ms`;
const seconds = (v) => `${(v / 1000).toFixed(2)} s`;
const figures = new Map();
const note = (name, value) => figures.set(name, [...(figures.get(name) ?? []), value]);
let packFile = null;
try {
  for (let round = 1; round <= rounds; round += 1) {
    // Alternate which variant goes first, so neither always runs on the warmer machine.
    const turn = (list) => (round % 2 === 1 ? list : [...list].reverse());
    for (const { name, folder } of turn(windowBins)) {
      const { ms: windowMs, bytes } = await windowExport(folder);
      console.log(`round ${round}, ${name}: the window's export, click to saved: ${seconds(windowMs)}, workbook ${(bytes.length / 1e6).toFixed(1)} MB`);
      note(`${name}: the window's export, click to saved`, windowMs);
      if (packFile === null && folder === binDir) {
        packFile = join(work, 'pack.xlsx');
        writeFileSync(packFile, bytes);
        writeFileSync(join(work, 'warm.csv'), 'a,b\n1,2\n');
        soffice(join(work, 'warm.csv'));
      }
    }
    for (const variant of turn(variants)) {
      const { r } = await measure(variant);
      console.log(`round ${round}, ${variant.name}: assets ${r.count}, schedule rows ${r.rows}, workbook ${(r.bytes / 1e6).toFixed(1)} MB, worker replies ${r.workerReplies}`);
      console.log(`  register schedule alone on the page: ${ms(r.scheduleMs)}`);
      console.log(`  pack in the worker: ${ms(r.packMs)}; pack and bytes in the worker: ${ms(r.workerMs)}`);
      console.log(`  longest gap of the page's 10 ms timer during the worker build: ${ms(r.longestGapMs)}`);
      console.log(`  pack and bytes on the page: ${ms(r.pageMs)}; a structured copy of the register: ${ms(r.registerCloneMs)}, of the pack: ${ms(r.packCloneMs)}`);
      note(`${variant.name}: pack and bytes in the worker`, r.workerMs);
      note(`${variant.name}: pack in the worker`, r.packMs);
      note(`${variant.name}: pack and bytes on the page`, r.pageMs);
    }
    const officeMs = soffice(packFile);
    console.log(`round ${round}, LibreOffice converting this build's pack workbook to xlsx: ${seconds(officeMs)}`);
    note('LibreOffice converting the pack workbook to xlsx', officeMs);
    note("ratio: this build's window export / LibreOffice", figures.get("this build: the window's export, click to saved").at(-1) / officeMs);
    note('ratio: this build, test page (worker) / LibreOffice', figures.get('this build, test page: pack and bytes in the worker').at(-1) / officeMs);
    console.log(`  load average: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}

console.log(`LibreOffice ${spawnSync('soffice', ['--version'], { encoding: 'utf8' }).stdout.trim()}; ${rounds} rounds at ${count} assets:`);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
for (const [name, values] of figures) {
  const show = name.startsWith('ratio') ? (v) => `${v.toFixed(2)}×` : seconds;
  console.log(`  ${name}: min ${show(Math.min(...values))}, median ${show(median(values))} (${values.map(show).join(', ')})`);
}
