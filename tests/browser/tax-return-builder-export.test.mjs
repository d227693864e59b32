// The toolbar's export of the tax program through the real program in
// Chromium, on a fixture workbook with one open prior-year warning saved
// through the program's own command: the warnings dialog before the save,
// "Export anyway" saving the computation, a cancelled save showing nothing,
// a refused path shown as the failure, and a stale workbook compiled afresh
// for its export. The save dialogs are answered from the dialog script and
// the saved files read back with exceljs.

import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { startOnFixture } from './tax-return-builder-fixture.mjs';

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function until(check, what) {
  for (let i = 0; i < 100; i += 1) {
    const value = await check();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

async function readBack(path) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.readFile(path);
  return book;
}

/** The second column of the first row whose first cell reads so. */
function valueOf(sheet, label) {
  let found;
  sheet.eachRow((row) => {
    if (found === undefined && row.getCell(1).value === label) found = row.getCell(2).value;
  });
  return found;
}

const warning = 'Prior-year review';

describe('the tax program toolbar export', () => {
  let app;
  let page;
  // The script's answers count from the program's first prompt (message
  // boxes take none): the dialogs already shown keep theirs, the next ones
  // take these.
  const answerNext = (...answers) =>
    app.answerDialogs([...app.dialogRequests().filter((r) => r.kind !== 'message').map(() => null), ...answers]);
  const saves = () => app.dialogRequests().filter((r) => r.kind === 'save');
  const messages = () => app.dialogRequests().filter((r) => r.kind === 'message');
  const exportButton = () => page.getByRole('banner').getByRole('button', { name: /^Export workbook/ });
  const dialog = () => page.getByRole('alertdialog', { name: 'Export workbook with review warnings?' });
  const tab = (name) => page.getByRole('navigation', { name: 'Tax workpapers' }).getByRole('button', { name });

  before(async () => {
    app = await startOnFixture('Acme (Pty) Ltd', {
      currentTax: { accountingProfit: 1000000 },
      deferredTax: { priorYearReview: [{ id: 'p1', item: warning, priorPerSchedule: 100, priorPerFS: 40, source: 'AFS 2025' }] },
    });
    page = app.page;
    await page.getByRole('status').getByText('1 review warning', { exact: true }).waitFor();
  });
  after(async () => {
    await app?.stop();
  });

  it('asks about the open warning first, and "Export anyway" saves the computation with its Warnings sheet', async () => {
    const chosen = join(app.isolation.root, 'exports', 'Acme tax.xlsx');
    answerNext(chosen);
    assert.equal(await exportButton().textContent(), 'Export workbook');
    await exportButton().click();
    await dialog().waitFor();
    await dialog().getByText('This workbook has 1 open review warning. The Warnings sheet will be included.').waitFor();
    await dialog().getByText('Accept the ones you have judged on the Reconciliation page and this will stop asking.').waitFor();
    await dialog().getByText('Export anyway?').waitFor();
    assert.equal(saves().length, 0, 'no save dialog before the answer');

    await dialog().getByRole('button', { name: 'Export anyway' }).click();
    await until(() => existsSync(chosen), 'the saved workbook');
    await until(async () => (await exportButton().textContent()) === 'Export workbook' && (await exportButton().isEnabled()), 'the export to end');
    assert.equal(await dialog().count(), 0);
    assert.equal(saves().length, 1);
    assert.equal(saves()[0].defaultPath, 'Acme (Pty) Ltd_TaxWorkbook_2026.xlsx');

    const book = await readBack(chosen);
    assert.equal(book.worksheets.length, 16);
    assert.equal(book.worksheets.at(-1).name, 'Warnings');
    const bar = page.getByRole('status', { name: 'Current tax totals' });
    assert.equal(await bar.getByTestId('bar-current-tax').textContent(), 'R\u00a0270\u00a0000');
    const summary = book.getWorksheet('Summary');
    assert.equal(valueOf(summary, 'Taxable income'), 1000000);
    assert.equal(valueOf(summary, 'Total current tax expense'), 270000);
    assert.deepEqual(messages(), []);
  });

  it('saves nothing and shows nothing when the dialog or the save is cancelled, and shows a refused path as the failure', async () => {
    await exportButton().click();
    await dialog().getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await dialog().count(), 0);
    assert.equal(saves().length, 1, 'a cancelled warnings dialog opens no save dialog');

    answerNext(null);
    await exportButton().click();
    await dialog().getByRole('button', { name: 'Export anyway' }).click();
    await until(() => saves().length === 2, 'the cancelled save dialog');
    await until(async () => (await exportButton().textContent()) === 'Export workbook' && (await exportButton().isEnabled()), 'the export to end');
    assert.deepEqual(messages(), []);

    answerNext('relative/tax.xlsx');
    await exportButton().click();
    await dialog().getByRole('button', { name: 'Export anyway' }).click();
    const failed = await until(() => messages()[0], 'the failure message');
    assert.equal(failed.message, 'Export failed: Invalid save path.');
  });

  it('compiles a stale workbook afresh for its export and clears the stale mark', async () => {
    await tab('Reconciliation / Review').click();
    const review = page.getByRole('region', { name: 'Final review' });
    await review.getByRole('button', { name: 'Accept' }).click();
    await page.getByRole('status').getByText('Compiled figures updating').waitFor();
    assert.equal(await page.getByRole('status').getByText('review warning').count(), 0);
    const stale = page.getByRole('banner').getByRole('button', { name: 'Export workbook (will recompile)' });
    assert.equal(await stale.getAttribute('title'), 'Pending changes will be recompiled on export');

    const chosen = join(app.isolation.root, 'exports', 'recompiled.xlsx');
    answerNext(chosen);
    await stale.click();
    await until(() => existsSync(chosen), 'the saved workbook');
    assert.equal(await dialog().count(), 0, 'no warnings dialog without open items');
    await until(async () => (await page.getByRole('status').getByText('Compiled figures updating').count()) === 0, 'the stale mark to clear');
    assert.equal(await exportButton().textContent(), 'Export workbook');
    assert.equal(await page.getByText('Totals may be stale', { exact: false }).count(), 0);

    const book = await readBack(chosen);
    const summary = book.getWorksheet('Summary');
    assert.equal(valueOf(summary, 'Taxable income'), 1000000);
    assert.equal(valueOf(summary, 'Total current tax expense'), 270000);
    const warnings = book.getWorksheet('Warnings');
    const rows = [];
    warnings.eachRow((row) => rows.push(row.values.join('|')));
    assert.ok(rows.some((r) => r.includes('Accepted') && r.includes('T. Preparer')), rows.join('\n'));
  });
});
