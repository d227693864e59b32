// The trade debtors and creditors window in Chromium through the real
// program: a scratch papers root with an engagement, the age-analysis reader
// beside the program, and dialogs answered from a script.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';

const program = 'ledvik_workpapers';
const client = 'Acme Trading';
const yearEnd = '2025-02-28';

/** A scratch home with a papers root holding the engagement, and the files a journey picks. */
function world() {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', 'Acme-Trading-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd)));
  const files = join(iso.root, 'files');
  mkdirSync(files, { recursive: true });
  return { iso, papers, folder, files, script: join(iso.root, 'dialogs.json') };
}

/** A small debtors age analysis the reader reads as reconciled, in rand, as at the year end. */
async function debtorsWorkbook(path, { currency = true, rows } = {}) {
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet('Debtors');
  sheet.addRow(['Debtors age analysis as at 28 February 2025']);
  if (currency) sheet.addRow(['Currency: ZAR']);
  sheet.addRow(['Account', 'Customer', 'Current', '31-60 days', '61-90 days', '91-120 days', 'Over 120 days', 'Total']);
  const parties = rows ?? [
    ['C001', 'Alpha Stores', 1000, 500, 0, 0, 0, 1500],
    ['C002', 'Beta Traders', 300000, 0, 0, 0, 0, 300000],
    ['C003', 'Gamma Ltd', 200, 0, 0, 0, 800, 1000],
    ['C004', 'Delta Co', -250, 0, 0, 0, 0, -250],
    ['C005', 'Epsilon', 4000, 0, 0, 0, 0, 4000],
  ];
  for (const r of parties) sheet.addRow(r);
  const total = (c) => parties.reduce((s, r) => s + r[c], 0);
  sheet.addRow(['', 'Total', total(2), total(3), total(4), total(5), total(6), total(7)]);
  await book.xlsx.writeFile(path);
}

async function openWindow(w, kind = 'debtors', extra = {}) {
  writeFileSync(w.script, '[]');
  const app = await startProgram({
    program,
    isolation: w.iso,
    env: {
      LEDVIK_PAPERS_ROOT: w.papers,
      LEDVIK_STATEMENT_KIND: kind,
      LEDVIK_ENGAGEMENT_CLIENT: client,
      LEDVIK_ENGAGEMENT_YEAR_END: yearEnd,
      LEDVIK_DIALOG_SCRIPT: w.script,
      ...extra,
    },
  });
  return app;
}

const answers = (w, list) => writeFileSync(w.script, JSON.stringify(list));
const status = (page) => page.locator('.tp-status');
const alertLine = (page) => page.locator('.tp-alert');

async function openPaper(page) {
  await page.getByLabel('Client name').and(page.locator(`[value="${client}"]`)).waitFor();
  await page.getByText('This paper opens on the engagement that launched it.').waitFor();
  await page.getByRole('button', { name: 'Open or start paper' }).click();
  await page.getByRole('navigation', { name: 'Stages' }).waitFor();
}

describe('the trade window', () => {
  it('opens a new debtors paper with the thresholds, saves with read-back and guards the close', async () => {
    const w = world();
    const app = await openWindow(w);
    const { page } = app;
    try {
      await page.getByRole('heading', { name: 'Trade debtors' }).waitFor();
      await openPaper(page);
      await page.getByText('This engagement has no closing trial balance for this year yet.').waitFor();
      assert.match(await status(page).textContent(), /^Unsaved changes · 0 balances · 0 marked completed$/);
      assert.equal(await page.getByRole('button', { name: 'Reopen saved' }).isDisabled(), true);

      // Days typed with a letter keep the digits only.
      await page.getByLabel('Days in the year').fill('36a5');
      assert.equal(await page.getByLabel('Days in the year').inputValue(), '365');

      await page.getByRole('button', { name: 'Save paper' }).click();
      await status(page).getByText('Saved and read back · 0 balances · 0 marked completed').waitFor();
      const saved = JSON.parse(readFileSync(join(w.folder, 'trade-debtors-paper.json'), 'utf8'));
      assert.equal(saved.material, '250000.00');
      assert.equal(saved.specificMateriality, '187500');
      assert.equal(saved.days.periodDays, '365');
      assert.equal(await page.getByRole('button', { name: 'Reopen saved' }).isDisabled(), false);
      await page.getByRole('button', { name: 'Reopen saved' }).click();
      await status(page).getByText('Reopened saved paper · 0 balances · 0 marked completed').waitFor();

      // An edit makes the paper unsaved: the close is held and the prompt shown.
      await page.getByLabel('Working-paper reference').fill('D1');
      page.once('dialog', (dialog) => void dialog.dismiss());
      await page.close({ runBeforeUnload: true });
      const prompt = page.getByRole('alertdialog', { name: 'Save this paper before closing?' });
      await prompt.getByText('Changes you have not saved are not on disk. Closing now keeps only the last successful save.').waitFor();
      assert.equal(await prompt.getByRole('button', { name: 'Save and close' }).isDisabled(), false);
      await prompt.getByRole('button', { name: 'Keep this paper open' }).click();
      assert.equal(await prompt.count(), 0);
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });
});
