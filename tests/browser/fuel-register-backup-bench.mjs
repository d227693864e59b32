// Benchmark (run by hand, not a test): the fuel register's complete company
// Excel backup ("Backup & remove…") of a year at the users' size (ten tanks
// with a posted weekly sheet each week, 520 sheets of fifty issues, 26,000
// issues to 200 machines, twelve monthly periods) in the real window, from
// the press of OK to "Company removed only after the complete Excel backup
// was saved to …". Each run has a 50 ms timer in the page whose longest gap
// is how long the window could not answer, and samples the program's
// resident memory and its browser's (proportional, summed over its
// processes) every 50 ms. Two runs in one go: the backup built in the
// background worker, and built on the window's thread as before the worker
// (the page started with no Worker, so the client builds it itself). In the
// same go, LibreOffice reads the saved workbook and writes it again as xlsx
// (headless, after a warm-up conversion that makes its profile). Prints
// the figures, the stages the page showed, the bytes that crossed the
// bridge each way (per command: the arguments as sent, raw bytes at their
// length, and the replies as JSON text), and the load.
//
//   LEDVIK_BIN=$PWD/build/bin node tests/browser/fuel-register-backup-bench.mjs

import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';
import { menuButton, seed, title } from './fuel-register-fixtures.mjs';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { measured } from './process-memory.mjs';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

/** The year's claim document, built by the program's own document code. */
async function yearDocument() {
  const server = await createServer({ root: repoRoot, configFile: false, logLevel: 'error', appType: 'custom', server: { middlewareMode: true, hmr: false }, optimizeDeps: { noDiscovery: true, include: [] } });
  try {
    const made = await server.ssrLoadModule('/apps/fuel-register/ui/src/services/retention/yearCompany.test-support.ts');
    return made.yearCompany();
  } finally {
    await server.close();
  }
}

const documentText = JSON.stringify(await yearDocument());

async function runWindow(label, withWorker) {
  const iso = isolatedEnvironment();
  seed(iso, [
    ['ent-karoo', documentText],
    ['ent-other', JSON.stringify({ ...JSON.parse(documentText), business: { ...JSON.parse(documentText).business, name: 'Other Farm' }, movements: [], sheets: [], captureRows: [], purchases: [] })],
  ]);
  const saved = join(iso.root, 'Backups', 'Karoo backup.xlsx');
  const app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env, dialogAnswers: [] });
  try {
    const { page } = app;
    page.setDefaultTimeout(600_000);
    if (!withWorker) {
      await page.addInitScript(() => Object.defineProperty(window, 'Worker', { value: undefined, configurable: true }));
      await page.reload();
    }
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    await menuButton(page, 'Company').click();
    await page.getByRole('heading', { name: 'Your companies' }).waitFor();
    app.answerDialogs([saved]);
    await page.locator('li[data-company="ent-karoo"]').getByRole('button', { name: 'Backup & remove…' }).click();
    await page.locator('.fuel-confirm').waitFor();
    await page.evaluate(() => {
      const bench = (window.__bench = { gap: 0, ticks: 0, stages: [], longTasks: [], from: performance.now() });
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) bench.longTasks.push([entry.startTime - bench.from, entry.duration]);
      }).observe({ type: 'longtask' });
      let last = performance.now();
      bench.ticker = setInterval(() => {
        const now = performance.now();
        bench.gap = Math.max(bench.gap, now - last);
        bench.ticks += 1;
        last = now;
      }, 50);
      // The stages the companies section shows, each once.
      bench.watch = new MutationObserver(() => {
        for (const status of document.querySelectorAll('[role="status"]')) {
          const text = status.textContent ?? '';
          const stage = /(Working out|Laying out|Writing the Excel|Reopening)[^.]*…/.exec(text)?.[0];
          if (stage && bench.stages.at(-1)?.[0] !== stage) bench.stages.push([stage, performance.now() - bench.from]);
        }
      });
      bench.watch.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    // What crosses the bridge from here on: each request to the program,
    // its body and its answer's sizes, and its command where its text names one.
    const crossings = [];
    const counting = { on: true };
    page.on('requestfinished', (request) => {
      if (!counting.on || !new URL(request.url()).pathname.startsWith('/__ledvik/')) return;
      let head = '';
      try {
        head = (request.postData() ?? '').slice(0, 120);
      } catch {
        head = '';
      }
      const name = /"(?:cmd|command|name)"\s*:\s*"([^"]+)"/.exec(head)?.[1] ?? new URL(request.url()).pathname;
      crossings.push(
        Promise.all([request.sizes(), request.allHeaders()]).then(([sizes, headers]) => ({
          name,
          out: Math.max(sizes.requestBodySize, Number(headers['content-length'] ?? 0), request.postDataBuffer()?.length ?? 0),
          back: sizes.responseBodySize,
        })),
      );
    });
    const result = await measured(app, async () => {
      await page.locator('.fuel-confirm').getByRole('button', { name: 'OK', exact: true }).click();
      await page.getByRole('status').filter({ hasText: `Company removed only after the complete Excel backup was saved to ${saved}.` }).waitFor();
      return {};
    });
    counting.on = false;
    const bridge = {};
    for (const c of await Promise.all(crossings)) {
      const entry = (bridge[c.name] ??= { calls: 0, out: 0, back: 0 });
      entry.calls += 1;
      entry.out += c.out;
      entry.back += c.back;
    }
    const timer = await page.evaluate(() => {
      clearInterval(window.__bench.ticker);
      window.__bench.watch.disconnect();
      const { gap, ticks, stages, longTasks } = window.__bench;
      return { gap, ticks, stages, longTasks: longTasks.filter(([, d]) => d >= 100) };
    });
    return { label, ...result, ...timer, bridge, bytes: statSync(saved).size, saved: readFileSync(saved) };
  } finally {
    await app.stop();
    iso.cleanup();
  }
}

const runs = [];
for (let round = 0; round < Number(process.env.FUEL_BENCH_ROUNDS ?? 1); round += 1) {
  runs.push(await runWindow('in the background worker', true), await runWindow('on the window thread (no worker, as before)', false));
}

// LibreOffice reading the saved workbook and writing it again.
const office = join(isolatedEnvironment().root, 'office');
mkdirSync(join(office, 'out'), { recursive: true });
writeFileSync(join(office, 'warm.csv'), 'a,b\n1,2\n');
const profile = `-env:UserInstallation=file://${join(office, 'profile')}`;
const soffice = (file) => {
  const started = performance.now();
  const run = spawnSync('soffice', [profile, '--headless', '--convert-to', 'xlsx', '--outdir', join(office, 'out'), file], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`soffice failed: ${run.stderr}`);
  return (performance.now() - started) / 1000;
};
soffice(join(office, 'warm.csv'));
const copy = join(office, 'backup.xlsx');
writeFileSync(copy, runs[0].saved);
const officeSeconds = soffice(copy);

console.log(`company: ${(documentText.length / 1e6).toFixed(1)} MB of claim document`);
for (const r of runs) {
  console.log(`${r.label}: ${r.seconds.toFixed(2)} s from OK to removed; workbook ${(r.bytes / 1e6).toFixed(2)} MB`);
  console.log(`  longest gap of the page's 50 ms timer ${(r.gap / 1000).toFixed(2)} s (${r.ticks} ticks); page answering after: ${r.alive}`);
  console.log(`  peak resident: program ${r.programMiB} MiB, browser ${r.browserMiB} MiB`);
  const at = (ms) => `${(ms / 1000).toFixed(1)} s`;
  console.log(`  stages shown: ${r.stages.length === 0 ? 'none' : r.stages.map(([stage, ms]) => `${stage} (${at(ms)})`).join(' → ')}`);
  const MB = (n) => (n / 1e6).toFixed(1);
  const crossings = Object.entries(r.bridge);
  const total = crossings.reduce((t, [, e]) => ({ out: t.out + e.out, back: t.back + e.back }), { out: 0, back: 0 });
  console.log(`  across the bridge: ${MB(total.out)} MB out, ${MB(total.back)} MB back: ${crossings.map(([name, e]) => `${name} ×${e.calls} (${MB(e.out)} out, ${MB(e.back)} back)`).join(', ')}`);
  console.log(`  main-thread tasks of 100 ms or more: ${r.longTasks.map(([start, d]) => `${(d / 1000).toFixed(2)} s at ${at(start)}`).join(', ') || 'none'}`);
}
console.log(`LibreOffice ${spawnSync('soffice', ['--version'], { encoding: 'utf8' }).stdout.trim()}: soffice --headless --convert-to xlsx of the saved workbook: ${officeSeconds.toFixed(2)} s`);
console.log(`load average ${loadavg().map((n) => n.toFixed(2)).join(' ')} on ${cpus().length} CPUs`);
