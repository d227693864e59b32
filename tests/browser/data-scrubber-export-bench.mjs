// The data scrubber's safe copy at its users' sizes, in the real program: a
// creditors ledger of about 5 MiB (75,678 rows of eight columns, 500
// creditors) scanned,
// every pending high-confidence value approved, the export step shown and
// "Create and verify safe copies" pressed. The export step's previews and the
// run are each timed from the page; a 50 ms timer in the page gives the
// longest time the window could not answer, and the program's and its
// browser's peaks are sampled every half second. The baseline of the same
// run is, with LEDVIK_BEFORE_BIN naming the folder of an earlier build, that
// build run on the same workbook just before this one; the safe copies the
// two builds wrote are then compared byte for byte. With --numeric-accounts
// the bank accounts are held as numbers, as many ledgers hold them: each one
// then becomes its placeholder's text with a warning of its own. The summary
// step's longest long task is taken from the page's own record of them. A
// benchmark, not a test: run by hand after a build.
//
//   LEDVIK_BIN=$PWD/build/bin [LEDVIK_BEFORE_BIN=/tmp/before/bin] node tests/browser/data-scrubber-export-bench.mjs [rows] [--numeric-accounts]

import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { unzipSync } from 'fflate';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { FIRST, LAST, idNumber, longestFreeze, longestFreezeAt, newProjectWithWorkbook, startFreezeProbe, withPeaks } from './data-scrubber-bench-steps.mjs';

const PASS = 'correct horse battery';
/** How many creditors the ledger's rows are spread over. */
const CREDITORS = 500;

/**
 * A creditors ledger of `rows` rows under one heading row, the rows spread
 * over `CREDITORS` creditors: each one's contact, identity number, e-mail
 * address, phone number, bank account and company, then an amount and a
 * memo. Every value is one the scan finds with high confidence, so that
 * approving those leaves nothing unresolved.
 */
async function writeLedger(path, rows, numericAccounts) {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet('Creditors');
  sheet.addRow(['Full name', 'ID number', 'Email', 'Phone', 'Account number', 'Supplier', 'Amount', 'Memo']);
  for (let i = 1; i < rows; i += 1) {
    const c = i % CREDITORS;
    const first = FIRST[c % FIRST.length];
    const last = LAST[Math.floor(c / FIRST.length) % LAST.length];
    const phone = String(1_000_000 + c * 7);
    sheet.addRow([
      `${first} ${last}`,
      idNumber(c + 1),
      `${first.toLowerCase()}.${c}@farm${c % 90}.co.za`,
      `082 ${phone.slice(0, 3)} ${phone.slice(3)}`,
      numericAccounts ? 10_000_000_000 + c : String(10_000_000_000 + c),
      `Supplier ${c} Trading (Pty) Ltd`,
      (i * 1337) / 100,
      i % 7 === 0 ? `Invoice ${i} paid to Supplier ${c} Trading (Pty) Ltd` : `Invoice ${i}: diesel, seed and transport, batch ${(i * 7919) % 100_003}`,
    ]);
  }
  writeFileSync(path, Buffer.from(await workbook.xlsx.writeBuffer()));
}

const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;
const mib = (bytes) => `${(bytes / 2 ** 20).toFixed(2)} MiB`;

/** The ledger through one build; gives the safe copy's bytes, or null when the run did not finish. */
async function run(ledger, build) {
  const iso = isolatedEnvironment();
  const folder = join(iso.root, 'Project');
  mkdirSync(folder, { recursive: true });
  const app = await startProgram({
    program: 'ledvik_data_scrubber',
    isolation: iso,
    env: iso.env,
    dialogAnswers: [folder, [ledger]],
    ...(build.folder ? { programFolder: build.folder } : {}),
  });
  console.log(`${build.name}:`);
  try {
    const { page } = app;
    page.on('console', (message) => message.type() === 'error' && console.log(`  page error: ${message.text().slice(0, 200)}`));
    const button = (name) => page.getByRole('button', { name, exact: true });
    await startFreezeProbe(page);
    const freeze = () => longestFreeze(page);
    const banner = page.locator('.banner');
    /** Runs `act`, then waits for `done` or the error banner; prints the time and the longest freeze. */
    const stage = async (name, act, done) => {
      await freeze();
      const at = performance.now();
      await act();
      const result = await withPeaks(app, () => Promise.race([done.waitFor({ timeout: 900_000 }), banner.first().waitFor({ timeout: 900_000 })]), 500);
      const took = performance.now() - at;
      if (result.failed || (await banner.count()) > 0) {
        console.log(`  ${name}: FAILED after ${seconds(took)}: ${result.failed ? result.outcome : await banner.first().innerText()}`);
        return false;
      }
      const frozen = await longestFreezeAt(page);
      console.log(`  ${name}: ${seconds(took)} (longest freeze ${seconds(frozen.longest)}, ending at "${frozen.during}"); peaks: program ${result.programMiB} MiB, browser ${result.browserMiB} MiB`);
      return true;
    };

    await newProjectWithWorkbook(page, folder, 'Creditors.xlsx', PASS);
    if (!(await stage('scan', () => button('Scan workbooks').click(), page.getByRole('heading', { name: 'Review what Ledvik found' })))) return null;
    await button('Approve all pending high-confidence').click();
    const pending = (await page.locator('.totals .total').nth(1).innerText()).replace(/\s+/g, ' ');
    console.log(`  after approving the high-confidence values: ${pending}`);
    const create = button('Create and verify safe copies');
    if (!(await stage('export step and its previews', () => page.getByRole('button', { name: /^Continue to export/ }).click(), create))) return null;
    // The previews run on after the step shows: wait until the window has answered within 0.1 s for three seconds running.
    let longestWhilePreviewing = 0;
    for (let quiet = 0, waited = 0; quiet < 3 && waited < 300; waited += 1) {
      await new Promise((resolve) => setTimeout(resolve, 1_000));
      const longest = await freeze();
      longestWhilePreviewing = Math.max(longestWhilePreviewing, longest);
      quiet = longest < 100 ? quiet + 1 : 0;
    }
    console.log(`  longest freeze while the previews finished: ${seconds(longestWhilePreviewing)}`);
    // The run's steps as the busy label tells them, with when each began.
    await page.evaluate(() => {
      const told = [];
      globalThis.__exportSteps = told;
      new MutationObserver(() => {
        const text = document.querySelector('.ledvik-busy-detail')?.textContent;
        const step = text?.replace(/[\d,]+ of [\d,]+/gu, 'n of m');
        if (step && told.at(-1)?.step !== step) told.push({ step, at: performance.now() });
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    // The page's own record of its long tasks, from the press to the summary drawn.
    await page.evaluate(() => {
      const tasks = [];
      globalThis.__longTasks = tasks;
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) tasks.push({ at: entry.startTime, took: entry.duration });
      }).observe({ type: 'longtask' });
    });
    const clicked = await page.evaluate(() => performance.now());
    if (!(await stage('"Create and verify safe copies"', () => create.click(), page.getByRole('heading', { name: 'Your safe copies are ready' })))) return null;
    // Whatever the summary still draws after its heading shows.
    await new Promise((resolve) => setTimeout(resolve, 2_000));
    const longTasks = await page.evaluate(() => globalThis.__longTasks);
    const longest = longTasks.reduce((top, task) => (task.took > top.took ? task : top), { at: clicked, took: 0 });
    const summaryLines = await page.evaluate(() => document.querySelectorAll('main *').length);
    console.log(
      `  long tasks from the press: ${longTasks.length}, the longest ${seconds(longest.took)} at ${seconds(longest.at - clicked)} after it; the summary's page holds ${summaryLines.toLocaleString('en-US')} elements`,
    );
    const steps = await page.evaluate(() => [...globalThis.__exportSteps, { step: 'done', at: performance.now() }]);
    let previous = { step: 'before the first step', at: clicked };
    for (const step of steps) {
      console.log(`    ${seconds(step.at - previous.at)}  ${previous.step}`);
      previous = step;
    }
    const outputs = join(folder, 'sanitized-output', 'xlsx');
    const [name] = readdirSync(outputs);
    const bytes = readFileSync(join(outputs, name));
    console.log(`  the safe copy ${name}: ${bytes.length.toLocaleString('en-US')} bytes, SHA-256 ${createHash('sha256').update(bytes).digest('hex')}`);
    const own = join(folder, '.ledvik-scrubber');
    const size = (path) => (existsSync(path) ? statSync(path).size : 0);
    const runs = existsSync(join(own, 'runs')) ? readdirSync(join(own, 'runs')).map((file) => join(own, 'runs', file)) : [];
    const reports = readdirSync(join(folder, 'sanitized-output')).filter((file) => file.endsWith('-report.json'));
    console.log(
      `  sizes: vault ${mib(size(join(own, 'vault.enc.json')))}, its .bak ${mib(size(join(own, 'vault.enc.json.bak')))}, sealed detailed report ${mib(runs.reduce((sum, path) => sum + size(path), 0))}, safe report ${mib(reports.reduce((sum, file) => sum + size(join(folder, 'sanitized-output', file)), 0))}`,
    );
    return bytes;
  } finally {
    await app.stop();
    iso.cleanup();
  }
}

const numericAccounts = process.argv.includes('--numeric-accounts');
const rows = Number(process.argv.slice(2).find((arg) => !arg.startsWith('--')) ?? 75_678);
const ledgerFolder = join(tmpdir(), `ledvik-creditors-${rows}${numericAccounts ? '-numeric' : ''}`);
mkdirSync(ledgerFolder, { recursive: true });
const ledger = join(ledgerFolder, 'Creditors.xlsx');
await writeLedger(ledger, rows, numericAccounts);
console.log(
  `creditors ledger${numericAccounts ? ' (bank accounts held as numbers)' : ''}: ${(readFileSync(ledger).length / 2 ** 20).toFixed(2)} MiB, ${(rows * 8).toLocaleString('en-US')} cells; load average ${loadavg().map((n) => n.toFixed(2)).join(' ')}`,
);
// LibreOffice writing the same workbook, in the same run: the measure the safe copy's time is held to.
if (process.env.LEDVIK_NO_LIBREOFFICE !== '1') {
  const out = join(ledgerFolder, 'libreoffice');
  mkdirSync(out, { recursive: true });
  // The first run also makes LibreOffice's profile; the second is the one to compare.
  for (const round of ['first (making its profile)', 'second']) {
    const at = performance.now();
    execFileSync('libreoffice', [`-env:UserInstallation=file://${join(ledgerFolder, 'lo-profile')}`, '--headless', '--convert-to', 'xlsx', '--outdir', out, ledger], { stdio: 'ignore' });
    console.log(`libreoffice --headless --convert-to xlsx, ${round} run: ${seconds(performance.now() - at)}`);
  }
}
const builds = [
  ...(process.env.LEDVIK_BEFORE_BIN ? [{ name: `the earlier build in ${process.env.LEDVIK_BEFORE_BIN}`, folder: process.env.LEDVIK_BEFORE_BIN }] : []),
  { name: 'this build' },
];
const copies = [];
for (const build of builds) copies.push(await run(ledger, build));
if (copies.length === 2 && copies[0] && copies[1]) {
  const whole = Buffer.compare(copies[0], copies[1]) === 0;
  // The package's parts compared one by one: a zip also records when each part was written.
  const [before, after] = copies.map((bytes) => unzipSync(new Uint8Array(bytes)));
  const names = [...new Set([...Object.keys(before), ...Object.keys(after)])].sort();
  const differing = names.filter((name) => !before[name] || !after[name] || Buffer.compare(Buffer.from(before[name]), Buffer.from(after[name])) !== 0);
  let bytesDiffering = 0;
  for (let at = 0; at < Math.min(copies[0].length, copies[1].length); at += 1) if (copies[0][at] !== copies[1][at]) bytesDiffering += 1;
  console.log(
    `the two builds' safe copies: ${whole ? 'identical, byte for byte' : `${bytesDiffering} of ${copies[1].length.toLocaleString('en-US')} bytes differ (sizes ${copies[0].length} and ${copies[1].length})`}; ${names.length} package parts, differing: ${differing.length === 0 ? 'none' : differing.join(', ')}`,
  );
  for (const [at, bytes] of copies.entries()) writeFileSync(join(ledgerFolder, `copy-${at}.xlsx`), bytes);
}
console.log(`load average ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
