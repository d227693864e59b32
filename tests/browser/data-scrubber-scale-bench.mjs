// The data scrubber at its users' sizes, in the real program: a client
// workbook of 605,424 cells (75,678 rows of eight columns) scanned from the
// window, and one of 60,000 cells scanned, then "Approve all pending
// high-confidence" pressed and the status filter set to "Pending" and back to
// "All statuses"; the large one's saved project is then reopened in a fresh
// page, changed and saved again with "Save project". Each stage is timed from the page; a 50 ms timer in the page gives
// the longest time the window could not answer, and the program's and its
// browser's peaks are sampled every half second. The baseline of the same
// run is the spreadsheet reader loading each workbook alone in this process
// and, with LEDVIK_BEFORE_BIN naming the folder of an earlier build, that
// build run on the same workbook just before this one. A benchmark, not a
// test: run by hand after a build.
//
//   LEDVIK_BIN=$PWD/build/bin [LEDVIK_BEFORE_BIN=/tmp/before/bin] node tests/browser/data-scrubber-scale-bench.mjs [small | large]

import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { FIRST, LAST, idNumber, longestFreeze, newProjectWithWorkbook, startFreezeProbe, withPeaks } from './data-scrubber-bench-steps.mjs';

const PASS = 'correct horse battery';

/**
 * A client's debtors listing of `rows` rows under one heading row, eight
 * columns each: people's names, identity numbers, e-mail addresses, phone
 * numbers, bank account numbers, companies, amounts and notes.
 */
async function writeWorkbook(path, rows) {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet('Debtors');
  sheet.addRow(['Customer', 'ID number', 'Email', 'Phone', 'Account number', 'Employer', 'Amount', 'Memo']);
  for (let i = 1; i < rows; i += 1) {
    const first = FIRST[i % FIRST.length];
    const last = LAST[Math.floor(i / FIRST.length) % LAST.length];
    sheet.addRow([
      `${first} ${last}`,
      idNumber(i),
      `${first.toLowerCase()}.${i}@farm${i % 90}.co.za`,
      `08${String(i % 100_000_000).padStart(8, '0')}`,
      String(10_000_000_000 + i),
      `Supplier ${i % 4_000} Trading (Pty) Ltd`,
      (i * 1337) / 100,
      i % 7 === 0 ? `Paid to Supplier ${i % 4_000} Trading (Pty) Ltd` : 'Diesel and seed',
    ]);
  }
  writeFileSync(path, Buffer.from(await workbook.xlsx.writeBuffer()));
}

const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;

async function run(label, rows, goal, stages, build = { name: 'this build' }) {
  const iso = isolatedEnvironment();
  const folder = join(iso.root, 'Project');
  mkdirSync(folder, { recursive: true });
  const workbook = join(iso.root, 'Debtors.xlsx');
  await writeWorkbook(workbook, rows);
  const bytes = readFileSync(workbook);
  let started = performance.now();
  await new ExcelJS.Workbook().xlsx.load(bytes);
  console.log(`${label}, ${build.name}: ${(bytes.length / 2 ** 20).toFixed(2)} MiB, ${(rows * 8).toLocaleString('en-US')} cells`);
  console.log(`  baseline, the spreadsheet reader loading it here: ${seconds(performance.now() - started)}`);
  const app = await startProgram({
    program: 'ledvik_data_scrubber',
    isolation: iso,
    env: iso.env,
    dialogAnswers: [folder, [workbook]],
    ...(build.folder ? { programFolder: build.folder } : {}),
  });
  try {
    const { page } = app;
    page.on('crash', () => console.log(`  the window's page crashed after ${seconds(performance.now() - started)}`));
    page.on('console', (message) => message.type() === 'error' && console.log(`  page error: ${message.text().slice(0, 200)}`));
    const button = (name) => page.getByRole('button', { name, exact: true });
    const probe = () => startFreezeProbe(page);
    await probe();
    const freeze = () => longestFreeze(page);
    await newProjectWithWorkbook(page, folder, 'Debtors.xlsx', PASS);
    await freeze();
    started = performance.now();
    await button('Scan workbooks').click();
    const reviewed = page.getByRole('heading', { name: 'Review what Ledvik found' });
    const failed = page.locator('.workbook-error, .banner');
    const scan = await withPeaks(app, () => Promise.race([reviewed.waitFor({ timeout: 900_000 }), failed.first().waitFor({ timeout: 900_000 })]), 500);
    console.log(`    peaks during the scan: program ${scan.programMiB} MiB, browser ${scan.browserMiB} MiB`);
    if (scan.failed) {
      console.log(`  scan: FAILED after ${seconds(performance.now() - started)}: ${scan.outcome}`);
      return;
    }
    const scanned = performance.now() - started;
    if (!(await reviewed.isVisible())) {
      console.log(`  scan: FAILED after ${seconds(scanned)}: ${await failed.first().innerText()}`);
      return;
    }
    const total = await page.locator('.totals .total').first().innerText();
    console.log(`  scan, from the button to the review screen: ${seconds(scanned)} (longest freeze ${seconds(await freeze())}); ${total.replace(/\s+/g, ' ')}; goal: ${goal}`);
    if (!stages) {
      // The vault the scan saved opens again in a fresh page.
      await page.reload();
      await probe();
      app.answerDialogs([folder, [workbook], folder]);
      await page.getByRole('button', { name: /^Open a previous project/ }).click();
      await button('Browse…').click();
      await page.locator(`input[value="${folder}"]`).waitFor();
      await page.getByLabel('Vault passphrase', { exact: true }).fill(PASS);
      const at = performance.now();
      await button('Unlock and open').click();
      const opened = page.getByText(/protected mappings ·/);
      const reopen = await withPeaks(app, () => Promise.race([opened.waitFor({ timeout: 900_000 }), page.locator('[role="alert"]').first().waitFor({ timeout: 900_000 })]), 500);
      console.log(`    peaks during the reopen: program ${reopen.programMiB} MiB, browser ${reopen.browserMiB} MiB`);
      if (reopen.failed) {
        console.log(`  reopen: FAILED after ${seconds(performance.now() - at)}: ${reopen.outcome}`);
        return;
      }
      if (!(await opened.isVisible())) {
        console.log(`  reopen: FAILED after ${seconds(performance.now() - at)}: ${await page.locator('[role="alert"]').first().innerText()}`);
        return;
      }
      console.log(`  reopen of the saved project: ${seconds(performance.now() - at)} (longest freeze ${seconds(await freeze())}); ${await opened.innerText()}; goal: opens, the window answering`);
      // The reopened project changed (its workbook removed from the list) and saved with "Save project".
      await button('Remove').click();
      await page.locator('.badge.amber', { hasText: 'Unsaved changes' }).waitFor();
      const saveButton = button('Save project');
      await freeze();
      const saving = performance.now();
      await saveButton.click();
      const saved = page.locator('.badge.grey', { hasText: /^Saved$/ });
      const save = await withPeaks(app, () => Promise.race([saved.waitFor({ timeout: 900_000 }), page.locator('[role="alert"]').first().waitFor({ timeout: 900_000 })]), 500);
      const saveTime = performance.now() - saving;
      if (save.failed || !(await saved.isVisible())) {
        console.log(`  "Save project": FAILED after ${seconds(saveTime)}: ${save.failed ? save.outcome : await page.locator('[role="alert"]').first().innerText()}`);
        return;
      }
      console.log(`    peaks during the save: program ${save.programMiB} MiB, browser ${save.browserMiB} MiB`);
      console.log(`  "Save project" of the reopened project: ${seconds(saveTime)} (longest freeze ${seconds(await freeze())}); goal: the window answering`);
      return;
    }
    const timed = async (name, act, goalText) => {
      await freeze();
      const at = performance.now();
      await act();
      await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))));
      console.log(`  ${name}: ${seconds(performance.now() - at)} (longest freeze ${seconds(await freeze())}); goal: ${goalText}`);
    };
    const pending = () => page.locator('.totals .total').nth(1).innerText();
    const before = await pending();
    await timed('"Approve all pending high-confidence"', () => button('Approve all pending high-confidence').click(), 'under 1 s');
    console.log(`    pending before and after: ${before.replace(/\s+/g, ' ')} -> ${(await pending()).replace(/\s+/g, ' ')}`);
    await timed('status filter to "Pending"', () => page.getByLabel('Status filter').selectOption('pending'), 'under 1 s');
    await timed('status filter back to "All statuses"', () => page.getByLabel('Status filter').selectOption('all'), 'under 1 s');
    console.log(`    rows drawn: ${await page.locator('tbody tr').count()}`);
  } finally {
    await app.stop();
    iso.cleanup();
  }
}

const only = process.argv[2];
const builds = [
  ...(process.env.LEDVIK_BEFORE_BIN ? [{ name: `the earlier build in ${process.env.LEDVIK_BEFORE_BIN}`, folder: process.env.LEDVIK_BEFORE_BIN }] : []),
  { name: 'this build' },
];
console.log(`load average ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
for (const build of builds) {
  if (only !== 'large') await run('60,000-cell workbook', 7_500, 'seconds', true, build);
  if (only !== 'small') await run('605,424-cell client workbook', 75_678, 'completes, past 200,000 cells only the large-workbook warning; the window answering', false, build);
  console.log(`load average ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
}
