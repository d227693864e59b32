// Benchmark (run by hand, not a test): the fuel register's complete company
// Excel backup ("Backup & remove…") of a year at the users' size (ten tanks
// with a posted weekly sheet each week, 520 sheets of fifty issues, 26,000
// issues to 200 machines, twelve monthly periods, stored as the program
// stores it) in the real window, from the press of OK to "Company removed
// only after the complete Excel backup was saved to …", on two roads: the
// backup alone, and the backup after the December draft workbook was
// exported (its export event stored in the company's file first). Each run
// has a 50 ms timer in the page whose longest gap is how long the window
// could not answer, and samples the program's resident memory and its
// browser's (proportional, summed over its processes) every 50 ms. The
// page's clock is fixed, so the saved files of two builds compare.
//
// Each round runs both roads in the background worker; with
// FUEL_BENCH_BEFORE_BIN=<folder> both roads of the program in that folder
// (a copy of an earlier build/bin) beside them, and each saved file
// compared with the earlier build's; with FUEL_BENCH_WINDOW_THREAD=1 the
// backup alone built on the window's thread too (the page started with no
// Worker, so the client builds it itself). In the same round, LibreOffice
// reads each road's saved workbook and writes it again as xlsx (headless,
// after a warm-up conversion that makes its profile). Prints the figures,
// the stages the page showed, the bytes that crossed the bridge each way
// for the draft and for the backup (per command: the arguments as sent, raw
// bytes at their length, and the replies as JSON text), and the load.
// FUEL_BENCH_ROUNDS sets the rounds (1); FUEL_BENCH_KEEP=<folder> keeps the
// saved files there.
//
//   FUEL_BENCH_ROUNDS=3 FUEL_BENCH_BEFORE_BIN=/tmp/before-bin \
//     LEDVIK_BIN=$PWD/build/bin node tests/browser/fuel-register-backup-bench.mjs

import { spawnSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { unzipSync } from 'fflate';
import { createServer } from 'vite';
import { menuButton, seed, title } from './fuel-register-fixtures.mjs';
import { binDir, isolatedEnvironment, startProgram } from './harness.mjs';
import { measured } from './process-memory.mjs';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

/**
 * The year's claim document, built by the program's own document code, and
 * the text the program stores it as (a company's file as its saves leave it).
 */
async function yearDocument() {
  const server = await createServer({ root: repoRoot, configFile: false, logLevel: 'error', appType: 'custom', server: { middlewareMode: true, hmr: false }, optimizeDeps: { noDiscovery: true, include: [] } });
  try {
    const made = await server.ssrLoadModule('/apps/fuel-register/ui/src/services/retention/yearCompany.test-support.ts');
    const { storedDocumentText } = await server.ssrLoadModule('/apps/fuel-register/ui/src/services/store/storedText.ts');
    const document = made.yearCompany();
    return { document, stored: storedDocumentText(document) };
  } finally {
    await server.close();
  }
}

const year = await yearDocument();
const documentText = JSON.stringify(year.document);
const storedText = (document) => (document === year.document ? year.stored : JSON.stringify(document));
const fixedNow = new Date('2027-01-04T06:00:00.000Z');

/** The bridge crossings in `counts`, per command: calls, bytes out and back. */
async function bridgeOf(counts) {
  const bridge = {};
  for (const c of await Promise.all(counts)) {
    const entry = (bridge[c.name] ??= { calls: 0, out: 0, back: 0 });
    entry.calls += 1;
    entry.out += c.out;
    entry.back += c.back;
  }
  return bridge;
}

async function runWindow({ label, withWorker = true, draftFirst = false, programFolder = binDir }) {
  const iso = isolatedEnvironment();
  seed(iso, [
    ['ent-karoo', storedText(year.document)],
    ['ent-other', storedText({ ...year.document, business: { ...year.document.business, name: 'Other Farm' }, movements: [], sheets: [], captureRows: [], purchases: [] })],
  ]);
  const saved = join(iso.root, 'Backups', 'Karoo backup.xlsx');
  const app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env, dialogAnswers: [], programFolder });
  try {
    const { page } = app;
    page.setDefaultTimeout(600_000);
    // One clock for every run, so that the workbooks of two builds can be
    // compared byte for byte.
    await page.clock.setFixedTime(fixedNow);
    if (!withWorker) await page.addInitScript(() => Object.defineProperty(window, 'Worker', { value: undefined, configurable: true }));
    await page.reload();
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    // What crosses the bridge: each request to the program, its body and
    // its answer's sizes, and its command where its text names one; into
    // the list `into` names (the draft workbook's, then the backup's).
    const counted = { draft: [], backup: [] };
    let into = null;
    // A long request goes as a Blob of its text, whose body the browser does
    // not show: the page notes each such Blob's command and size.
    await page.evaluate(() => {
      const Plain = window.Blob;
      window.__blobCommands = [];
      window.Blob = class extends Plain {
        constructor(parts, options) {
          super(parts, options);
          const head = parts?.length === 1 && typeof parts[0] === 'string' ? parts[0].slice(0, 200) : '';
          const name = /^\{"name":"([^"]+)"/.exec(head)?.[1];
          if (name) window.__blobCommands.push([name, this.size]);
        }
      };
    });
    const commandOf = async (request, headers, size) => {
      const header = headers['x-ledvik-command'];
      if (header) return decodeURIComponent(header);
      const head = (request.postData() ?? '').slice(0, 200);
      const named = /^\{"name":"([^"]+)"/.exec(head)?.[1];
      if (named) return named;
      const blobs = await page.evaluate(() => window.__blobCommands).catch(() => []);
      return blobs.find(([, n]) => n === size)?.[0] ?? new URL(request.url()).pathname;
    };
    page.on('requestfinished', (request) => {
      if (into === null || !new URL(request.url()).pathname.startsWith('/__ledvik/')) return;
      into.push(
        Promise.all([request.sizes(), request.allHeaders()]).then(async ([sizes, headers]) => {
          const out = Math.max(sizes.requestBodySize, Number(headers['content-length'] ?? 0), request.postDataBuffer()?.length ?? 0);
          return { name: await commandOf(request, headers, out), out, back: sizes.responseBodySize };
        }),
      );
    });
    let draft = null;
    if (draftFirst) {
      // The December draft workbook, saved through the dialog, and its
      // export event stored in the company's file, before the backup.
      const draftPath = join(iso.root, 'Backups', 'Karoo draft.xlsx');
      app.answerDialogs([draftPath]);
      await menuButton(page, 'Exports').click();
      into = counted.draft;
      const started = performance.now();
      await page.getByRole('button', { name: 'Export draft workbook' }).click();
      await page.getByRole('status').filter({ hasText: 'its draft export event was recorded' }).waitFor();
      const stored = join(iso.env.APPDATA ?? iso.env.LOCALAPPDATA, 'com.ledvik.fuelregister', 'entities', 'ent-karoo', 'document.json');
      let document = '';
      while (!(document = readFileSync(stored, 'utf8')).includes('"mode": "draft"')) await new Promise((r) => setTimeout(r, 50));
      const seconds = (performance.now() - started) / 1000;
      // The save's answer crosses after the file is written.
      await new Promise((r) => setTimeout(r, 1000));
      draft = { seconds, bytes: statSync(draftPath).size, document, workbook: readFileSync(draftPath) };
      into = null;
      app.answerDialogs([draftPath, saved]);
    } else {
      app.answerDialogs([saved]);
    }
    await menuButton(page, 'Company').click();
    await page.getByRole('heading', { name: 'Your companies' }).waitFor();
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
    into = counted.backup;
    const result = await measured(app, async () => {
      await page.locator('.fuel-confirm').getByRole('button', { name: 'OK', exact: true }).click();
      await page.getByRole('status').filter({ hasText: `Company removed only after the complete Excel backup was saved to ${saved}.` }).waitFor();
      return {};
    });
    into = null;
    const bridge = await bridgeOf(counted.backup);
    const draftBridge = await bridgeOf(counted.draft);
    const timer = await page.evaluate(() => {
      clearInterval(window.__bench.ticker);
      window.__bench.watch.disconnect();
      const { gap, ticks, stages, longTasks } = window.__bench;
      return { gap, ticks, stages, longTasks: longTasks.filter(([, d]) => d >= 100) };
    });
    return { label, ...result, ...timer, bridge, draft, draftBridge, bytes: statSync(saved).size, saved: readFileSync(saved) };
  } finally {
    await app.stop();
    iso.cleanup();
  }
}

// LibreOffice reading a saved workbook and writing it again.
const office = join(isolatedEnvironment().root, 'office');
mkdirSync(join(office, 'out'), { recursive: true });
const profile = `-env:UserInstallation=file://${join(office, 'profile')}`;
const soffice = (bytes, name = 'backup.xlsx') => {
  const file = join(office, name);
  writeFileSync(file, bytes);
  const started = performance.now();
  const run = spawnSync('soffice', [profile, '--headless', '--convert-to', 'xlsx', '--outdir', join(office, 'out'), file], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`soffice failed: ${run.stderr}`);
  return (performance.now() - started) / 1000;
};
// A warm-up conversion makes its profile.
soffice('a,b\n1,2\n', 'warm.csv');

// Each round: the backup alone and the backup after a draft workbook, in
// the background worker; with FUEL_BENCH_BEFORE_BIN, the same two roads of
// the build in that folder beside them; with FUEL_BENCH_WINDOW_THREAD=1,
// the backup built on the window's thread too; and LibreOffice converting
// the round's workbook of each road.
const before = process.env.FUEL_BENCH_BEFORE_BIN;
const runs = [];
const offices = [];
for (let round = 0; round < Number(process.env.FUEL_BENCH_ROUNDS ?? 1); round += 1) {
  const roads = [
    { label: 'backup alone, in the background worker' },
    { label: 'draft workbook first, then the backup, in the background worker', draftFirst: true },
  ];
  if (before) {
    roads.push(
      { label: 'backup alone, before this change', programFolder: resolve(before) },
      { label: 'draft workbook first, then the backup, before this change', draftFirst: true, programFolder: resolve(before) },
    );
  }
  if (process.env.FUEL_BENCH_WINDOW_THREAD === '1') roads.push({ label: 'backup alone, on the window thread (no worker, as before)', withWorker: false });
  for (const road of roads) runs.push({ round, ...(await runWindow(road)) });
  // LibreOffice converting each road's workbook (the backup alone, and after the draft).
  for (const draftFirst of [false, true]) {
    const made = runs.find((r) => r.round === round && !!r.draft === draftFirst);
    offices.push([draftFirst ? 'after the draft' : 'alone', soffice(made.saved)]);
  }
  console.log(`round ${round + 1}: load average ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
}
const officeSeconds = offices;

const sha = (bytes) => createHash('sha256').update(bytes).digest('hex').slice(0, 16);
// With FUEL_BENCH_KEEP, the saved workbooks and documents are kept there to be compared.
if (process.env.FUEL_BENCH_KEEP) {
  mkdirSync(process.env.FUEL_BENCH_KEEP, { recursive: true });
  runs.forEach((r, i) => {
    const stem = join(process.env.FUEL_BENCH_KEEP, `${r.round + 1}-${i}-${r.label.replace(/[^a-z]+/gi, '-')}`);
    writeFileSync(`${stem}.xlsx`, r.saved);
    if (r.draft) {
      writeFileSync(`${stem}-draft.xlsx`, r.draft.workbook);
      writeFileSync(`${stem}-document.json`, r.draft.document);
    }
  });
}
const MB = (n) => (n / 1e6).toFixed(2);
const bridgeText = (bridge) => {
  const crossings = Object.entries(bridge);
  const total = crossings.reduce((t, [, e]) => ({ out: t.out + e.out, back: t.back + e.back }), { out: 0, back: 0 });
  return `${MB(total.out)} MB out, ${MB(total.back)} MB back: ${crossings.map(([name, e]) => `${name} ×${e.calls} (${MB(e.out)} out, ${MB(e.back)} back)`).join(', ')}`;
};
console.log(`company: ${(documentText.length / 1e6).toFixed(1)} MB of claim document as JSON, ${(year.stored.length / 1e6).toFixed(1)} MB as the program stores it`);
for (const r of runs) {
  console.log(`round ${r.round + 1}, ${r.label}: ${r.seconds.toFixed(2)} s from OK to removed; workbook ${(r.bytes / 1e6).toFixed(2)} MB, sha256 ${sha(r.saved)}`);
  if (r.draft) {
    console.log(`  draft workbook ${(r.draft.bytes / 1e6).toFixed(2)} MB (sha256 ${sha(r.draft.workbook)}) and its event stored in ${r.draft.seconds.toFixed(2)} s; document then ${(r.draft.document.length / 1e6).toFixed(1)} MB, sha256 ${sha(r.draft.document)}`);
    console.log(`  across the bridge for the draft: ${bridgeText(r.draftBridge)}`);
  }
  console.log(`  longest gap of the page's 50 ms timer ${(r.gap / 1000).toFixed(2)} s (${r.ticks} ticks); page answering after: ${r.alive}`);
  console.log(`  peak resident: program ${r.programMiB} MiB, browser ${r.browserMiB} MiB`);
  const at = (ms) => `${(ms / 1000).toFixed(1)} s`;
  console.log(`  stages shown: ${r.stages.length === 0 ? 'none' : r.stages.map(([stage, ms]) => `${stage} (${at(ms)})`).join(' → ')}`);
  console.log(`  across the bridge for the backup: ${bridgeText(r.bridge)}`);
  console.log(`  main-thread tasks of 100 ms or more: ${r.longTasks.map(([start, d]) => `${(d / 1000).toFixed(2)} s at ${at(start)}`).join(', ') || 'none'}`);
}
// The two builds' saved files compared: the backup workbook part by part
// (its creation time, from the clock, aside), the draft workbook and the
// stored document byte for byte.
if (before) {
  const differing = (a, b) => {
    const x = unzipSync(new Uint8Array(a));
    const y = unzipSync(new Uint8Array(b));
    const names = [...new Set([...Object.keys(x), ...Object.keys(y)])];
    return names.filter((n) => n !== 'docProps/core.xml' && !(x[n] && y[n] && Buffer.from(x[n]).equals(Buffer.from(y[n]))));
  };
  for (const r of runs.filter((run) => !run.label.includes('before this change'))) {
    const old = runs.find((o) => o.round === r.round && o.label.includes('before this change') && !!o.draft === !!r.draft);
    if (!old) continue;
    const parts = differing(r.saved, old.saved);
    const same = (a, b) => (Buffer.from(a).equals(Buffer.from(b)) ? 'the same bytes' : 'DIFFERENT bytes');
    console.log(`round ${r.round + 1}, ${r.label} against the build before: backup workbook parts ${parts.length === 0 ? 'all the same' : `DIFFERENT: ${parts.join(', ')}`}` +
      (r.draft ? `; draft workbook ${same(r.draft.workbook, old.draft.workbook)}; stored document ${same(r.draft.document, old.draft.document)}` : ''));
  }
}
console.log(`LibreOffice ${spawnSync('soffice', ['--version'], { encoding: 'utf8' }).stdout.trim()}: soffice --headless --convert-to xlsx of each round's saved workbooks: ${officeSeconds.map(([road, t]) => `${road} ${t.toFixed(2)} s`).join(', ')}`);
console.log(`load average ${loadavg().map((n) => n.toFixed(2)).join(' ')} on ${cpus().length} CPUs`);
