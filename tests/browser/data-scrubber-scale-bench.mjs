// The data scrubber at its users' sizes, in the real program: a client
// workbook of 605,424 cells (75,678 rows of eight columns) scanned from the
// window, and one of 60,000 cells scanned, then "Approve all pending
// high-confidence" pressed and the status filter set to "Pending" and back to
// "All statuses". Each stage is timed from the page; a 50 ms timer in the page
// gives the longest time the window could not answer. The baseline of the
// same run is the spreadsheet reader loading each workbook alone in this
// process. A benchmark, not a test: run by hand after a build.
//
//   LEDVIK_BIN=$PWD/build/bin node tests/browser/data-scrubber-scale-bench.mjs [small | large]

import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const PASS = 'correct horse battery';

/** A creditors listing of `rows` rows under one heading row, eight columns each. */
async function writeWorkbook(path, rows) {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet('Creditors');
  sheet.addRow(['Supplier', 'Contact person', 'Email', 'Phone', 'Account number', 'Reference', 'Amount', 'Memo']);
  for (let i = 1; i < rows; i += 1) {
    sheet.addRow([
      `Supplier ${i % 4_000} Trading (Pty) Ltd`,
      i % 5 === 0 ? 'Johan van der Merwe' : 'Accounts desk',
      `clerk${i}@farm${i % 90}.co.za`,
      `08${String(i % 100_000_000).padStart(8, '0')}`,
      String(10_000_000_000 + i),
      `INV-${i}`,
      (i * 1337) / 100,
      i % 7 === 0 ? `Paid to Supplier ${i % 4_000} Trading (Pty) Ltd` : 'Diesel and seed',
    ]);
  }
  writeFileSync(path, Buffer.from(await workbook.xlsx.writeBuffer()));
}

const seconds = (ms) => `${(ms / 1000).toFixed(2)} s`;

async function run(label, rows, goal, stages) {
  const iso = isolatedEnvironment();
  const folder = join(iso.root, 'Project');
  mkdirSync(folder, { recursive: true });
  const workbook = join(iso.root, 'Creditors.xlsx');
  await writeWorkbook(workbook, rows);
  const bytes = readFileSync(workbook);
  let started = performance.now();
  await new ExcelJS.Workbook().xlsx.load(bytes);
  console.log(`${label}: ${(bytes.length / 2 ** 20).toFixed(2)} MiB, ${(rows * 8).toLocaleString('en-US')} cells`);
  console.log(`  baseline, the spreadsheet reader loading it here: ${seconds(performance.now() - started)}`);
  const app = await startProgram({ program: 'ledvik_data_scrubber', isolation: iso, env: iso.env, dialogAnswers: [folder, [workbook]] });
  try {
    const { page } = app;
    page.on('crash', () => console.log(`  the window's page crashed after ${seconds(performance.now() - started)}`));
    page.on('console', (message) => message.type() === 'error' && console.log(`  page error: ${message.text().slice(0, 200)}`));
    const button = (name) => page.getByRole('button', { name, exact: true });
    await page.evaluate(() => {
      const probe = { last: performance.now(), longest: 0 };
      globalThis.__freeze = probe;
      setInterval(() => {
        const now = performance.now();
        probe.longest = Math.max(probe.longest, now - probe.last - 50);
        probe.last = now;
      }, 50);
    });
    const freeze = async () => page.evaluate(() => {
      const longest = globalThis.__freeze.longest;
      globalThis.__freeze.longest = 0;
      return longest;
    });
    await page.getByRole('button', { name: /^Choose Excel files/ }).click();
    await button('Browse…').click();
    await page.locator(`[value="${folder}"]`).waitFor();
    await page.getByLabel('Project name (e.g. client code - never use it to store the real client name if you prefer)').fill('BENCH');
    await page.getByLabel('Vault passphrase (min 8 characters - it cannot be recovered if lost)').fill(PASS);
    await page.getByLabel('Confirm passphrase').fill(PASS);
    await button('Create project').click();
    await button('Add Excel files…').click();
    await page.locator('.workbook', { hasText: 'Creditors.xlsx' }).getByText('not scanned yet').waitFor();
    await freeze();
    started = performance.now();
    await button('Scan workbooks').click();
    const reviewed = page.getByRole('heading', { name: 'Review what Ledvik found' });
    const failed = page.locator('.workbook-error, .banner');
    try {
      await Promise.race([reviewed.waitFor({ timeout: 900_000 }), failed.first().waitFor({ timeout: 900_000 })]);
    } catch (error) {
      console.log(`  scan: FAILED after ${seconds(performance.now() - started)}: ${String(error.message).split('\n')[0]}`);
      return;
    }
    const scanned = performance.now() - started;
    if (!(await reviewed.isVisible())) {
      console.log(`  scan: FAILED after ${seconds(scanned)}: ${await failed.first().innerText()}`);
      return;
    }
    const total = await page.locator('.totals .total').first().innerText();
    console.log(`  scan, from the button to the review screen: ${seconds(scanned)} (longest freeze ${seconds(await freeze())}); ${total.replace(/\s+/g, ' ')}; goal: ${goal}`);
    if (!stages) return;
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
console.log(`load average ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
if (only !== 'large') await run('60,000-cell workbook', 7_500, 'seconds', true);
if (only !== 'small') await run('605,424-cell client workbook', 75_678, 'completes, past 200,000 cells only the large-workbook warning', false);
console.log(`load average ${loadavg().map((n) => n.toFixed(2)).join(' ')}`);
