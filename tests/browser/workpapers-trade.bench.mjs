// Benchmark, not a test (run by hand): how long the trade window takes to
// open and first draw a debtors paper holding a 10 MiB retained source with
// 20,000 parties, against `trade_load` of the same paper alone, in one run.
//
//   LEDVIK_BIN=$PWD/build/bin node tests/browser/workpapers-trade.bench.mjs

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';

const client = 'Acme Trading';
const yearEnd = '2025-02-28';
const parties = 20000;
const target = 10 * 1024 * 1024;

const iso = isolatedEnvironment();
const papers = join(iso.root, 'papers');
const folder = join(papers, 'engagements', 'Acme-Trading-2025-02-28');
mkdirSync(folder, { recursive: true });
writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd)));

// A delimited age analysis padded to 10 MiB with long customer names.
const head = 'Debtors age analysis as at 28 February 2025\nCurrency: ZAR\nAccount,Customer,Current,31-60 days,Total\n';
const pad = Math.floor((target - head.length) / parties) - 40;
let body = '';
let total = 0;
for (let i = 1; i <= parties; i += 1) {
  const amount = 100 + (i % 900);
  total += amount;
  body += `C${String(i).padStart(5, '0')},${`Customer ${i} `.padEnd(pad, 'x')},${amount},0,${amount}\n`;
}
const csv = `${head}${body},Total,${total},0,${total}\n`;
const source = join(iso.root, 'large.csv');
writeFileSync(source, csv);
const script = join(iso.root, 'dialogs.json');
writeFileSync(script, JSON.stringify([source]));

const env = {
  LEDVIK_PAPERS_ROOT: papers,
  LEDVIK_STATEMENT_KIND: 'debtors',
  LEDVIK_DIALOG_SCRIPT: script,
};
// Started without a launch engagement, the window opens the paper when asked, which is what is timed.
const askToOpen = async (page) => {
  await page.getByLabel('Client name').fill(client);
  await page.getByLabel('Year end').fill(yearEnd);
  await page.getByRole('button', { name: 'Open or start paper' }).click();
};
const wait = { timeout: 600000 };

// Stage the paper through the window: import the source, then save it.
let app = await startProgram({ program: 'ledvik_workpapers', isolation: iso, env });
try {
  await askToOpen(app.page);
  await app.page.getByRole('navigation', { name: 'Stages' }).getByRole('button', { name: "This year's analysis", exact: true }).click();
  await app.page.getByRole('button', { name: 'Import the age analysis' }).click();
  await app.page.getByText(/^large\.csv · /).waitFor(wait);
  await app.page.getByRole('button', { name: 'Save paper' }).click();
  await app.page.locator('.tp-status').getByText(/^Saved and read back/).waitFor(wait);
} finally {
  await app.stop();
}

app = await startProgram({ program: 'ledvik_workpapers', isolation: iso, env });
try {
  const { page } = app;
  // The baseline: the command alone, called and its answer parsed in the same page.
  const { loadMs, bytes } = await page.evaluate(
    async ([c, y]) => {
      const t0 = performance.now();
      const saved = await window.__LEDVIK__.invoke('trade_load', { kind: 'debtors', client: c, year: y });
      return { loadMs: performance.now() - t0, bytes: saved.paper.source.bytes.length };
    },
    [client, yearEnd],
  );

  await page.getByLabel('Client name').fill(client);
  await page.getByLabel('Year end').fill(yearEnd);
  const t1 = performance.now();
  await page.getByRole('button', { name: 'Open or start paper' }).click();
  await page.getByRole('navigation', { name: 'Stages' }).waitFor(wait);
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const openMs = performance.now() - t1;
  console.log(`source bytes ${bytes}, parties ${parties}`);
  console.log(`trade_load alone: ${loadMs.toFixed(0)} ms`);
  console.log(`open and first drawing in the window: ${openMs.toFixed(0)} ms`);
  console.log(`ratio: ${(openMs / loadMs).toFixed(2)}x`);
} finally {
  await app.stop();
  iso.cleanup();
}
