// The asset ledger's depreciation schedule screen through the real program in
// Chromium, with a scratch register and scripted native dialogs: the shared
// reporting-year bar with its projection notice, the calculation toggle and
// the export read back from the saved workbook.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const identifier = 'com.ledvik.assetledger';
const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

describe('the asset ledger depreciation schedule screen', () => {
  let app;
  let page;
  let folder;
  const inProgress = new Date().getMonth() + 1 <= 2 ? new Date().getFullYear() : new Date().getFullYear() + 1;
  const projection = inProgress + 2;
  before(async () => {
    const iso = isolatedEnvironment();
    folder = join(iso.env.LOCALAPPDATA, identifier);
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [] });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
    const path = join(folder, 'clients', 'acme_ltd.json');
    const register = readJson(path);
    register.registerSettings.financialYearEnd = 2;
    register.fyEndMonth = 2;
    register.assets = [
      { code: 'COMP0001', name: 'Laptop', assetClass: 'Computer', cost: 1200, usefulLife: 3, purchaseDate: `${inProgress - 2}-06-01`, origin: 'manual', isImported: false, changeHistory: [] },
      { code: 'OFFI0001', name: 'Printer', assetClass: 'Office equipment', cost: 600, usefulLife: 5, purchaseDate: `${inProgress - 1}-03-01`, origin: 'manual', isImported: false, changeHistory: [] },
    ];
    writeFileSync(path, JSON.stringify(register));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Depreciation' }).click();
    await page.getByRole('table', { name: 'Depreciation schedule' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('shows the schedule by class with totals and the framework line', async () => {
    const table = page.getByRole('table', { name: 'Depreciation schedule' });
    const texts = await table.locator('tbody tr').allInnerTexts();
    assert.deepEqual(
      texts.map((t) => t.split('\t')[0].trim()),
      ['Computer', 'COMP0001', 'Computer total', 'Office equipment', 'OFFI0001', 'Office equipment total', 'Grand total'],
    );
    await page.getByText('Reporting framework: IFRS for SMEs, Section 17 Property, Plant and Equipment.').waitFor();
    assert.equal(await page.getByText(/^Projection View:/).count(), 0);
  });

  it('opens one calculation at a time and closes it again', async () => {
    const table = page.getByRole('table', { name: 'Depreciation schedule' });
    await table.getByRole('row', { name: /COMP0001/ }).getByRole('button', { name: 'Show calculation' }).click();
    await table.getByText('Depreciable amount').waitFor();
    assert.equal(await table.getByRole('button', { name: 'Hide calculation' }).count(), 1);
    await table.getByRole('button', { name: 'Hide calculation' }).click();
    assert.equal(await table.getByText('Depreciable amount').count(), 0);
  });

  it('in a projection year shows the notice and exports the projection text through the save dialog', async () => {
    // A cancelled save writes nothing and says so.
    await page.getByLabel('Target reporting year').selectOption(String(projection));
    const workbook = join(app.isolation.root, 'schedule.xlsx');
    app.answerDialogs([null, workbook]);
    await page.getByRole('button', { name: 'Export to Excel' }).click();
    await page.getByText('Export cancelled.').waitFor();
    await page.getByText(`Projection View: FY ${projection} — Estimates only.`).waitFor();
    assert.equal(existsSync(workbook), false);
    await page.getByRole('button', { name: 'Export to Excel' }).click();
    await page.getByText('Excel export saved.').waitFor();
    const book = new ExcelJS.Workbook();
    await book.xlsx.readFile(workbook);
    const sheet = book.getWorksheet('Depreciation Schedule');
    assert.ok(sheet, 'the saved workbook has the schedule sheet');
    const column = [];
    sheet.getColumn(1).eachCell((c) => column.push(String(c.value)));
    assert.ok(column.includes(`DRAFT: PROJECTION FOR FY ${projection}`), column.slice(0, 8).join(' | '));
    const save = app.dialogRequests().filter((r) => r.kind === 'save').at(-1);
    assert.equal(save.title, 'Save depreciation schedule export');
  });

  it('builds the exported workbook in the page\'s background worker', async () => {
    const workbook = join(app.isolation.root, 'schedule-worker.xlsx');
    // The script's answers count from the window's first save dialog: the next two are this test's.
    const answered = app.dialogRequests().filter((r) => r.kind === 'save').length;
    const again = join(app.isolation.root, 'schedule-worker-again.xlsx');
    app.answerDialogs([...Array(answered).fill(null), workbook, again]);
    await page.getByRole('button', { name: 'Export to Excel' }).click();
    await page.getByText('Excel export saved.').waitFor();
    // One worker serves the page; it is counted into and the export run again.
    const workers = page.workers();
    assert.equal(workers.length, 1);
    await workers[0].evaluate(() => {
      globalThis.scheduleRequests = 0;
      globalThis.addEventListener('message', (event) => {
        if (event.data?.kind === 'schedule') globalThis.scheduleRequests += 1;
      });
    });
    await page.getByRole('button', { name: 'Export to Excel' }).click();
    // The second file is there once the second export has written it.
    await page.waitForFunction(() => document.querySelector('.export-button button:not([disabled])') !== null);
    await page.getByText('Excel export saved.').waitFor();
    for (let tries = 0; !existsSync(again) && tries < 600; tries++) await new Promise((r) => setTimeout(r, 100));
    assert.equal(existsSync(again), true);
    assert.equal(await workers[0].evaluate(() => globalThis.scheduleRequests), 1);
    const book = new ExcelJS.Workbook();
    await book.xlsx.readFile(again);
    assert.deepEqual(book.worksheets.map((w) => w.name), ['Depreciation Schedule', 'Calculation notes']);
    assert.equal(book.getWorksheet('Calculation notes').getCell(2, 1).value, 'COMP0001');
  });

  it('shows "Excel export saved." without moving the year bar or what stands under it', async () => {
    await page.setViewportSize({ width: 1200, height: 800 });
    // Away and back: the screen opens with no export notice.
    const nav = page.getByRole('navigation', { name: 'Register' });
    await nav.getByRole('button', { name: 'Dashboard' }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await nav.getByRole('button', { name: 'Depreciation' }).click();
    await page.getByRole('table', { name: 'Depreciation schedule' }).waitFor();
    assert.equal(await page.getByText('Excel export saved.').count(), 0);
    const boxes = () =>
      Promise.all([page.locator('.reporting-year-bar').boundingBox(), page.getByLabel('Target reporting year').boundingBox(), page.locator('.framework-line').boundingBox()]);
    const before = await boxes();
    const answered = app.dialogRequests().filter((r) => r.kind === 'save').length;
    app.answerDialogs([...Array(answered).fill(null), join(app.isolation.root, 'schedule-bar.xlsx')]);
    await page.getByRole('button', { name: 'Export to Excel' }).click();
    await page.getByText('Excel export saved.').waitFor();
    assert.deepEqual(await boxes(), before, 'the bar, its year choice and the line under it keep their places');
    const [bar, notice] = await Promise.all([page.locator('.reporting-year-bar').boundingBox(), page.getByText('Excel export saved.').boundingBox()]);
    assert.ok(notice.y >= bar.y && notice.y + notice.height <= bar.y + bar.height, 'the notice stands inside the bar');
  });
});
