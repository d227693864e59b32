// Benchmark (run by hand, not a test): the section's accounts table over an
// engagement ledger of 5,000 accounts (300,000 rows) in the program's own
// Chromium window. Measures, from the input to the next painted frame that
// shows the result, one filter keystroke and "Tick all shown", beside
// drawing the same 5,000 rows as a plain list in the same page and run.
// The table draws only the rows in its scrolled view.
//
// The page only ever receives the ledger's per-account summary, so the
// program's ledger view reply is given 5,000 accounts whose row counts add up
// to 300,000; the ledger behind it is a small imported one.
//
//   LEDVIK_BIN=build/bin node tests/browser/planner-accounts-bench.mjs [rounds]

import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startProgram } from './harness.mjs';
import { addSections, importLedger, recordCommands, savedEngagement, writeLedgerWorkbook } from './planner-engagement-steps.mjs';

const rounds = Number(process.argv[2] ?? 7);
const accountCount = 5000;
const rowsPerAccount = 60;

const work = mkdtempSync(join(tmpdir(), 'ledvik-planner-bench-'));
const path = join(work, 'audit-engagement.json');
const gl = writeLedgerWorkbook(join(work, 'gl.xlsx'));
const app = await startProgram({ program: 'ledvik_sample_planner', dialogAnswers: [path] });

const accounts = Array.from({ length: accountCount }, (_, i) => {
  const code = `${1000 + Math.floor(i / 100)}-${String(i % 100).padStart(3, '0')}`;
  return {
    accountCode: code,
    accountName: `Account ${i + 1} ${['Rent', 'Repairs', 'Fuel', 'Wages', 'Stationery'][i % 5]}`,
    rowCount: rowsPerAccount,
    debitTotal: `${(i * 137) % 900000}.25`,
    creditTotal: `${(i * 71) % 500000}.10`,
    netMovement: `${((i * 137) % 900000) - ((i * 71) % 500000)}.15`,
    absoluteMonetaryValue: '0',
  };
});

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

try {
  const { page } = app;
  await page.setViewportSize({ width: 1180, height: 760 });
  const engagement = await savedEngagement(app, path);
  const imported = await importLedger(app, engagement, path, gl);
  await addSections(app, imported.engagement, path, [['Repairs', 'Occurrence of recorded repairs']]);
  await recordCommands(page, { get_engagement_ledger_view: (view) => ({ ...view, accounts }) });
  await page.getByRole('button', { name: 'Open an existing engagement' }).click();
  await page.getByText('Engagement opened.').waitFor();
  await page.getByRole('button', { name: 'Open Repairs' }).click();
  await page.getByLabel('Which working paper is this sample for?').selectOption('revenue');
  const table = page.getByRole('table', { name: 'Ledger accounts' });
  await page.waitForFunction(
    (n) => document.querySelector('table[aria-label="Ledger accounts"]')?.getAttribute('aria-rowcount') === String(n + 1),
    accountCount,
  );

  const timings = await page.evaluate(
    async ({ times, total, texts }) => {
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      const table = () => document.querySelector('table[aria-label="Ledger accounts"]');
      const rows = () => Number(table().getAttribute('aria-rowcount')) - 1;
      const drawn = () => table().querySelectorAll('tbody tr:not([aria-hidden])');
      const summary = () => document.querySelector('[data-testid="ticked-summary"]').textContent;
      const allTicked = `${total.toLocaleString('en-US')} of ${total.toLocaleString('en-US')} accounts ticked.`;
      const ticked = () => summary() === allTicked && [...drawn()].every((tr) => tr.querySelector('input').checked);
      const noneTicked = () => summary().startsWith('No accounts ticked');
      const until = async (done) => {
        while (!done()) await frame();
        await frame();
      };
      const filter = document.querySelector('input[type="search"]');
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
      const type = (text) => {
        setValue.call(filter, text);
        filter.dispatchEvent(new Event('input', { bubbles: true }));
      };
      const button = (name) => [...document.querySelectorAll('button')].find((b) => b.textContent === name);
      const out = { keystroke: [], tickAll: [], plainList: [] };
      for (let r = 0; r < times; r += 1) {
        // One keystroke: from the whole ledger to the one account it names.
        let start = performance.now();
        type('4999');
        await until(() => rows() === 1 && drawn().length === 1);
        out.keystroke.push(performance.now() - start);
        type('');
        await until(() => rows() === total);

        start = performance.now();
        button('Tick all shown').click();
        await until(ticked);
        out.tickAll.push(performance.now() - start);
        button('Untick all').click();
        await until(noneTicked);

        // The same rows as a plain list, drawn in the same page.
        start = performance.now();
        const list = document.createElement('ul');
        for (const text of texts) {
          const item = document.createElement('li');
          item.textContent = text;
          list.append(item);
        }
        document.body.append(list);
        await frame();
        await frame();
        out.plainList.push(performance.now() - start);
        list.remove();
        await frame();
      }
      return out;
    },
    {
      times: rounds,
      total: accountCount,
      texts: accounts.map((a) => [a.accountCode, a.accountName, a.rowCount, a.debitTotal, a.creditTotal, a.netMovement].join('\t')),
    },
  );
  await table.waitFor();
  const line = (label, values) =>
    console.log(`  ${label.padEnd(26)} median ${median(values).toFixed(1)} ms, best ${Math.min(...values).toFixed(1)} ms`);
  console.log(`${accountCount} accounts (${accountCount * rowsPerAccount} ledger rows), ${rounds} rounds:`);
  line('filter keystroke', timings.keystroke);
  line('Tick all shown', timings.tickAll);
  line('plain list of the rows', timings.plainList);
  console.log(`  keystroke / plain list    ${(median(timings.keystroke) / median(timings.plainList)).toFixed(2)}x`);
  console.log(`  Tick all / plain list     ${(median(timings.tickAll) / median(timings.plainList)).toFixed(2)}x`);
} finally {
  await app.stop();
  rmSync(work, { recursive: true, force: true });
}
