// The asset ledger's plain import through the real program in Chromium: the
// complete template saved through the native dialog is filled in with 250
// rows and dropped onto the page, which reads it through the native reader,
// shows its progress, the staging summary and the issue cards; a row is
// fixed, the errors discarded, the legacy confirmation and the Section 11(g)
// attestation passed, and the committed assets are read back from disk and
// seen in the asset list.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const identifier = 'com.ledvik.assetledger';
const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

describe('the asset ledger plain import', () => {
  let app;
  let page;
  let registerPath;
  let templatePath;
  let cancelledPath;
  let errorsPath;
  let taxPath;
  let largeCsvPath;
  let largeBookPath;
  before(async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.env.LOCALAPPDATA, identifier);
    templatePath = join(iso.root, 'complete template.xlsx');
    cancelledPath = join(iso.root, 'never.xlsx');
    errorsPath = join(iso.root, 'all errors.csv');
    taxPath = join(iso.root, 'tax template.xlsx');
    writeFileSync(errorsPath, 'Code,Name,Class,Purchase date,Cost\nX-1,,Computer,2024-01-01,10\nX-2,Desk,Spaceships,2024-01-01,20\n');
    // 20,000 rows of six fields, more than the program answers at once, the last repeating the first.
    largeCsvPath = join(iso.root, 'large register.csv');
    largeBookPath = join(iso.root, 'large register.xlsx');
    const largeRows = Array.from({ length: 20000 }, (_, i) => {
      const n = i === 19999 ? 0 : i;
      return [`B-${n}`, `Bench ${n}`, 'Computer', '2024-06-01', 1000 + n, 3];
    });
    const largeHeadings = ['Code', 'Name', 'Class', 'Purchase date', 'Cost', 'Useful life'];
    writeFileSync(largeCsvPath, [largeHeadings, ...largeRows].map((r) => r.join(',')).join('\n') + '\n');
    const largeBook = new ExcelJS.Workbook();
    largeBook.addWorksheet('Computer').addRows([largeHeadings, ...largeRows]);
    await largeBook.xlsx.writeFile(largeBookPath);
    app = await startProgram({
      program: 'ledvik_asset_ledger',
      isolation: iso,
      env: iso.env,
      dialogAnswers: [null, templatePath, taxPath, errorsPath, largeCsvPath, largeBookPath],
    });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
    registerPath = join(folder, 'clients', 'acme_ltd.json');
    const register = readJson(registerPath);
    register.registerSettings.financialYearEnd = 2;
    register.fyEndMonth = 2;
    writeFileSync(registerPath, JSON.stringify(register));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Import' }).click();
    await page.getByText('Drop your completed workbook here').waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const summary = () => page.getByRole('region', { name: 'Staging summary' });
  const stagedRows = () => page.getByRole('table', { name: 'Staged rows' }).locator('tbody tr.staged');

  it('saves the complete template through the save dialog, writing nothing when cancelled', async () => {
    const button = page.getByRole('button', { name: 'Download complete template' });
    await button.click();
    await button.waitFor();
    assert.equal(existsSync(cancelledPath), false);
    await button.click();
    await page.waitForFunction(() => !document.body.innerText.includes('Saving…'));
    for (let i = 0; i < 50 && !existsSync(templatePath); i++) await new Promise((r) => setTimeout(r, 100));
    assert.ok(existsSync(templatePath), 'the template was written');
    const saves = app.dialogRequests().filter((r) => r.kind === 'save');
    assert.equal(saves.at(-1).title, 'Save complete import template');
    // The tax template waits for assets.
    assert.equal(await page.getByRole('button', { name: 'Generate tax template' }).isDisabled(), true);
    await page.getByText('Available once this register has assets.').waitFor();
  });

  it('reads the filled template with progress, the summary and the issue cards', async () => {
    const book = new ExcelJS.Workbook();
    await book.xlsx.readFile(templatePath);
    const computer = book.getWorksheet('Computer');
    const headings = computer.getRow(1).values.slice(1);
    const put = (sheet, values) => sheet.addRow(headings.map((h) => values[h] ?? null));
    for (let i = 1; i <= 244; i++) {
      put(computer, { 'Reference/Code': `C-${i}`, Description: `Laptop ${i}`, 'Purchase Date (YYYY-MM-DD)': '2024-06-01', Cost: 1000 + i, 'Useful Life (years)': 3 });
    }
    put(computer, { 'Reference/Code': 'C-900', Description: '', 'Purchase Date (YYYY-MM-DD)': '2024-06-01', Cost: 700, 'Useful Life (years)': 3 });
    put(computer, { 'Reference/Code': 'C-901', Description: 'Printer', 'Purchase Date (YYYY-MM-DD)': '2024-06-01', Cost: 500, 'Useful Life (years)': 3 });
    put(computer, { 'Reference/Code': 'C-901', Description: 'Printer stand', 'Purchase Date (YYYY-MM-DD)': '2024-06-01', Cost: 500, 'Useful Life (years)': 3 });
    put(computer, { 'Reference/Code': 'C-902', Description: 'Scanner', 'Purchase Date (YYYY-MM-DD)': '2024-06-01', Cost: -5, 'Useful Life (years)': 3 });
    put(computer, { 'Reference/Code': 'C-903', Description: 'Old monitor', Cost: 300, 'Useful Life (years)': 3 });
    const lease = book.getWorksheet('Leasehold Improvements');
    put(lease, {
      'Reference/Code': 'L-1',
      Description: 'Shop fitout',
      'Purchase Date (YYYY-MM-DD)': '2024-06-01',
      Cost: 9000,
      'Useful Life (years)': 5,
      'Lease Term (years)': 5,
      'Tax Treatment': 's11(g)',
    });
    const bytes = Array.from(new Uint8Array(await book.xlsx.writeBuffer()));

    // Every text the progress line shows, kept as it changes.
    await page.evaluate(() => {
      window.__progress = [];
      new MutationObserver(() => {
        const line = document.querySelector('.import-progress');
        if (line && window.__progress.at(-1) !== line.textContent) window.__progress.push(line.textContent);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await page.evaluate((data) => {
      const file = new File([new Uint8Array(data)], 'acme register.xlsx', { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' });
      const transfer = new DataTransfer();
      transfer.items.add(file);
      const area = document.querySelector('.import-drop');
      area.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      area.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, bytes);
    await page.getByText('250 rows parsed').waitFor();
    const progress = await page.evaluate(() => window.__progress);
    assert.equal(progress[0], 'Reading acme register.xlsx…');
    assert.ok(progress.includes('Checking 0 of 250 rows…'), progress.join(' | '));
    await page.getByText('acme register.xlsx', { exact: true }).waitFor();
    for (const text of ['245 valid', '1 flagged for review', '4 errors', '250 total rows']) await summary().getByText(text, { exact: true }).waitFor();
    const cards = page.getByRole('region', { name: 'Issue summary' });
    await cards.getByRole('heading', { name: 'Possible duplicate assets — 2 rows' }).waitFor();
    await cards.getByRole('heading', { name: 'Negative amounts — 1 row' }).waitFor();
    await cards.getByRole('heading', { name: 'Other blocking issues — 1 row' }).waitFor();
    await cards.getByRole('heading', { name: 'Missing purchase dates — 1 row' }).waitFor();
    assert.equal(await cards.getByRole('article', { name: 'Negative amounts' }).getByText('Attention Required').count(), 1);
  });

  it('pages 250 rows by 100 with the filter counts', async () => {
    assert.equal(await stagedRows().count(), 100);
    await page.getByText('Showing 1–100 of 250 rows').waitFor();
    const filter = page.getByRole('group', { name: 'Row filter' });
    for (const name of ['All rows (250)', 'Need attention (5)', 'Valid (245)', 'Updates (0)']) await filter.getByRole('button', { name }).waitFor();
    await page.getByRole('button', { name: 'Next rows' }).click();
    await page.getByText('Showing 101–200 of 250 rows').waitFor();
    await filter.getByRole('button', { name: 'Need attention (5)' }).click();
    assert.equal(await stagedRows().count(), 5);
    assert.equal(await page.getByText(/^Showing /).count(), 0, 'a new filter returns to its first and only page');
  });

  it('keeps the staging area through a visit to Assets', async () => {
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Assets' }).click();
    await page.getByRole('main', { name: 'Asset Register' }).waitFor();
    await page.getByText('250 rows parsed').waitFor({ state: 'detached' });
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Import' }).click();
    await page.getByText('250 rows parsed').waitFor();
    await summary().getByText('4 errors', { exact: true }).waitFor();
  });

  it('fixes a row in the editor, which turns it New, and discards the other errors', async () => {
    await page.getByRole('group', { name: 'Row filter' }).getByRole('button', { name: 'Need attention (5)' }).click();
    const nameless = stagedRows().filter({ hasText: 'C-900' });
    await nameless.getByText('missing').waitFor();
    await nameless.click();
    const editor = page.getByRole('dialog', { name: /^Edit Row \d+$/ });
    await editor.getByText('Asset name is required. — fix below then save').waitFor();
    await editor.getByLabel('Asset Name').fill('Docking station');
    await editor.getByRole('button', { name: 'Save & Re-validate' }).click();
    await summary().getByText('3 errors', { exact: true }).waitFor();
    await page.getByRole('group', { name: 'Row filter' }).getByRole('button', { name: 'Need attention (4)' }).waitFor();
    await page.getByRole('group', { name: 'Row filter' }).getByRole('button', { name: 'Valid (246)' }).click();
    await page.getByRole('button', { name: 'Next rows' }).click();
    await page.getByRole('button', { name: 'Next rows' }).click();
    await page.getByText('Showing 201–246 of 246 rows').waitFor();
    const fixed = stagedRows().filter({ hasText: 'Docking station' });
    assert.equal(await fixed.locator('.badge').innerText(), 'New');
    await page.getByRole('button', { name: 'Discard All 3 Error Rows' }).click();
    await summary().getByText('0 errors', { exact: true }).waitFor();
    await page.getByText('247 rows parsed').waitFor();
  });

  it('confirms with the legacy title, needs the Section 11(g) tick, and reports the result', async () => {
    await page.getByRole('button', { name: 'Commit Valid Assets (+ 1 flagged for review)' }).click();
    const confirm = page.getByRole('region', { name: 'Confirm import' });
    await confirm.getByRole('heading', { name: 'Confirm Legacy Take-on Import' }).waitFor();
    await confirm.getByText('247 new assets will be added (246 imported, 1 resolved).').waitFor();
    await confirm.getByText('1 legacy asset will be imported with unresolved issues and flagged for review in Register Health.').waitFor();
    await confirm.getByRole('button', { name: 'Import as legacy register and flag issues' }).click();
    const attestation = page.getByRole('alertdialog', { name: 'Section 11(g) — Leasehold Improvements' });
    const save = attestation.getByRole('button', { name: 'Confirm & Save' });
    assert.equal(await save.isDisabled(), true, 'the attestation needs its tick');
    await attestation.getByLabel('I confirm these conditions are met and documented.').check();
    await save.click();
    const result = page.getByRole('status', { name: 'Import result' });
    await result.getByText('Import complete.').waitFor();
    await result.getByText('247 new assets added to the register.').waitFor();
    await result
      .getByText('1 asset was imported with unresolved issues and flagged for review. These remain visible in Register Health until resolved.')
      .waitFor();

    const saved = readJson(registerPath);
    assert.equal(saved.assets.length, 247);
    const byCode = new Map(saved.assets.map((a) => [a.code, a]));
    assert.equal(byCode.get('C-900').name, 'Docking station');
    assert.equal(byCode.get('C-900').origin, 'resolved');
    assert.equal(byCode.get('C-903').purchaseDate, '');
    assert.deepEqual(
      byCode.get('C-903').changeHistory.map((e) => e.field),
      ['created', 'legacy_import_flag'],
    );
    assert.ok(byCode.get('L-1').changeHistory.some((e) => e.field !== 'created'), 'the attestation is recorded');

    await result.getByRole('button', { name: 'Return to register' }).click();
    await page.getByRole('table', { name: 'Assets' }).waitFor();
    await page.getByText('247 active assets').waitFor();
  });

  it('generates the tax template from the register and merges a filled treatment back as an update', async () => {
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Import' }).click();
    await page.getByRole('button', { name: 'Generate tax template' }).click();
    for (let i = 0; i < 50 && !existsSync(taxPath); i++) await new Promise((r) => setTimeout(r, 100));
    await page.getByRole('button', { name: 'Generate tax template' }).waitFor();
    const book = new ExcelJS.Workbook();
    await book.xlsx.readFile(taxPath);
    assert.deepEqual(book.worksheets.map((w) => w.name), ['Instructions', 'Computer', 'Not needed']);
    const computer = book.getWorksheet('Computer');
    let filled = 0;
    computer.eachRow((row, r) => {
      if (r > 1 && row.getCell(1).value === 'C-1') {
        row.getCell(8).value = 's11(e)';
        filled++;
      }
    });
    assert.equal(filled, 1);
    const updates = computer.rowCount - 1;
    const bytes = Array.from(new Uint8Array(await book.xlsx.writeBuffer()));
    await page.evaluate((data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], 'tax template.xlsx'));
      document.querySelector('.import-drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, bytes);
    await page.getByText(`${updates} rows parsed`).waitFor();
    await summary().getByText(`${updates} updates`, { exact: true }).waitFor();
    const row = stagedRows().filter({ has: page.getByRole('cell', { name: 'Laptop 1 → merging into C-1', exact: true }) });
    assert.equal(await row.locator('.badge').innerText(), 'Update');
    assert.equal(await row.getByRole('cell').nth(8).innerText(), 'Section 11(e) wear-and-tear');
    await page.getByRole('button', { name: `Commit Valid Assets (+ ${updates} Updates)` }).click();
    const confirm = page.getByRole('region', { name: 'Confirm import' });
    await confirm.getByRole('heading', { name: 'Confirm Import' }).waitFor();
    await confirm.getByText(`${updates} existing assets will have tax fields merged (no other data is overwritten).`).waitFor();
    await confirm.getByRole('button', { name: 'Confirm & Commit to Ledger' }).click();
    await page.getByText(`${updates} existing assets updated with tax data.`).waitFor();
    const saved = new Map(readJson(registerPath).assets.map((a) => [a.code, a]));
    assert.equal(saved.get('C-1').taxTreatment, 'Section 11(e) wear-and-tear');
    assert.equal(saved.get('C-1').changeHistory.at(-1).reason, 'Tax data merged from historical CSV import');
    assert.equal(saved.get('C-2').taxTreatment, undefined, 'a row left blank changes nothing');
    assert.equal(saved.size, 247);
  });

  it('stages nothing from an xls workbook, and offers no commit for a file of errors only', async () => {
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Import' }).click();
    await page.getByText('Drop your completed workbook here').waitFor();
    await page.evaluate(() => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array([0xd0, 0xcf, 0x11, 0xe0])], 'old register.xls'));
      document.querySelector('.import-drop').dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    });
    await page
      .getByRole('alert')
      .filter({ hasText: 'The file could not be imported: Unsupported file type "old register.xls". Please upload a .xlsx, .csv, or .txt file.' })
      .waitFor();
    await page.getByText('0 rows parsed').waitFor();
    await page.getByRole('button', { name: 'Upload different file' }).click();
    await page.getByText('2 rows parsed').waitFor();
    await page.getByText('Fix or discard all errors before committing.').waitFor();
    assert.equal(await page.getByRole('button', { name: /^Commit Valid Assets/ }).count(), 0);
    const pick = app.dialogRequests().filter((r) => r.kind === 'open').at(-1);
    assert.equal(pick.title, 'Choose an asset list to import');
  });

  // Both files come from the program in more than one piece of rows: the
  // duplicate pair stands in the first piece and the last.
  it('reads a CSV and a workbook larger than the program answers at once, finding a duplicate across their pieces', async () => {
    for (const name of ['large register.csv', 'large register.xlsx']) {
      await page.getByRole('button', { name: 'Upload different file' }).click();
      await page.getByText(name, { exact: true }).waitFor();
      await page.getByText('20000 rows parsed').waitFor();
      for (const text of ['19998 valid', '2 errors', '20000 total rows']) await summary().getByText(text, { exact: true }).waitFor();
      const cards = page.getByRole('region', { name: 'Issue summary' });
      await cards.getByRole('heading', { name: 'Possible duplicate assets — 2 rows' }).waitFor();
    }
  });
});
