// The tax program's toolbar and its rounded figures through the real program
// in Chromium, on a fixture workbook of three balance-only schedule rows whose
// closing balances end on half a cent: the toolbar names the company and the
// responsible person, the year end and the rate, and the journals, on the page
// and in the exported Tax Journals sheet, round each movement to cents with
// halves towards +∞ before its size is taken.

import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { startOnFixture, toolbarShows, until } from './tax-return-builder-fixture.mjs';

// Each a deferred tax asset growing from nil: movements of −0.015, −0.005 and −2,500.005.
const row = (id, description, closingBalance) => ({ id, description, inputMode: 'manual', position: 'asset', openingBalance: 0, closingBalance });
const schedule = [row('r1', 'Plant', 0.015), row('r2', 'Leave pay', 0.005), row('r3', 'Debtors', 2500.005)];

describe('the tax program toolbar and rounded journals', () => {
  let app;
  let page;
  const tab = (name) => page.getByRole('navigation', { name: 'Tax workpapers' }).getByRole('button', { name });

  before(async () => {
    app = await startOnFixture('Acme Farming', { responsiblePerson: 'Ann Bee', deferredTax: { schedule } });
    page = app.page;
  });
  after(async () => {
    await app?.stop();
  });

  it('shows the program on the left and the company, person, year end and rate in the toolbar', async () => {
    const bar = page.getByRole('banner');
    const heading = bar.locator('.tax-topbar__title').getByRole('heading', { level: 1 });
    await heading.waitFor();
    // The loader accent beside the name speaks for itself ("Tax builder ready").
    assert.equal((await heading.innerText()).split('\n')[0], 'Tax Return Builder');
    await toolbarShows(page, 'Acme Farming', 'FYE 28 Feb 2026');
    assert.equal(await bar.locator('.tax-topbar__identity').textContent(), 'Acme Farming · Ann Bee');
    await bar.getByText('Tax rate: 27%', { exact: true }).waitFor();
    const text = await bar.textContent();
    assert.doesNotMatch(text, /Acme Farming · FYE/);
    assert.doesNotMatch(text, /Ledvik Tax Return Builder/);
    const [title, identity] = await Promise.all([bar.locator('.tax-topbar__title').boundingBox(), bar.locator('.tax-topbar__identity').boundingBox()]);
    assert.ok(title.x < identity.x, 'the program name stands left of the workbook');
  });

  it('proposes journals of 0.01 and 2,500.00 and none for half a cent, on the page and in the export', async () => {
    await tab('Journals').click();
    await page.getByRole('heading', { name: 'Tax journals' }).waitFor();
    await page.getByRole('table', { name: 'Deferred tax — Plant' }).waitFor();
    await page.getByRole('table', { name: 'Deferred tax — Debtors' }).waitFor();
    assert.equal(await page.getByRole('table', { name: 'Deferred tax — Leave pay' }).count(), 0);

    const chosen = join(app.isolation.root, 'exports', 'Acme Farming tax.xlsx');
    app.answerDialogs([...app.dialogRequests().filter((r) => r.kind !== 'message').map(() => null), chosen]);
    await page.getByRole('banner').getByRole('button', { name: /^Export workbook/ }).click();
    const warnings = page.getByRole('alertdialog', { name: 'Export workbook with review warnings?' });
    await until(async () => existsSync(chosen) || (await warnings.count()) > 0, 'the export or its warnings dialog');
    if (!existsSync(chosen)) await warnings.getByRole('button', { name: 'Export anyway' }).click();
    await until(() => existsSync(chosen), 'the saved workbook');

    const book = new ExcelJS.Workbook();
    await book.xlsx.readFile(chosen);
    const lines = [];
    book.getWorksheet('Tax Journals').eachRow((r, n) => {
      if (n > 1 && String(r.getCell(1).value).startsWith('Deferred tax')) lines.push([r.getCell(1).value, r.getCell(3).value, r.getCell(4).value, r.getCell(5).value]);
    });
    assert.deepEqual(lines, [
      ['Deferred tax — Plant', 'Deferred tax asset', 0.01, 0],
      ['Deferred tax — Plant', 'Income tax expense — deferred', 0, 0.01],
      ['Deferred tax — Debtors', 'Deferred tax asset', 2500, 0],
      ['Deferred tax — Debtors', 'Income tax expense — deferred', 0, 2500],
    ]);
  });
});
