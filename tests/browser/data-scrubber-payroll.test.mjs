// A client's payroll sheet through the real data scrubber in Chromium: the
// staff names under "Full name" are found and replaced, no heading is taken
// for a value, types read in words, and the names come back when the safe
// copy is returned and restored, the staff's invoice numbers left alone.
// At 1200 x 800 the review list's columns stand under their headings. The
// same sheet below a title, a note and a blank row: its names found,
// replaced and restored too, and a mapping added by hand kept through the
// window's close, which asks first, and the project's reopening.

import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { strFromU8, unzipSync } from 'fflate';
import { clickToClose, isolatedEnvironment, startProgram } from './harness.mjs';
import { PAY_HEADINGS, PAYROLL_HEADINGS, PAYROLL_STAFF, writePayrollWorkbook } from './fixtures/payroll-sheet.mjs';

const PASS = 'payroll passphrase';

const packageText = (path) =>
  Object.values(unzipSync(readFileSync(path)))
    .map((bytes) => strFromU8(bytes))
    .join('\n');

describe('the data scrubber on a payroll sheet', () => {
  let app;
  let projectFolder;
  let workbook;
  let returned;

  before(async () => {
    const iso = isolatedEnvironment();
    projectFolder = join(iso.root, 'Payroll Scrubber Project');
    mkdirSync(projectFolder, { recursive: true });
    mkdirSync(join(iso.root, 'originals'), { recursive: true });
    mkdirSync(join(iso.root, 'returned'), { recursive: true });
    workbook = join(iso.root, 'originals', 'Payroll.xlsx');
    returned = join(iso.root, 'returned', 'Payroll checked.xlsx');
    await writePayrollWorkbook(workbook);
    app = await startProgram({ program: 'ledvik_data_scrubber', isolation: iso, env: iso.env, dialogAnswers: [projectFolder, [workbook], [returned]] });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('replaces every staff name and restores each one from the returned copy', async () => {
    const { page } = app;
    const button = (name) => page.getByRole('button', { name, exact: true });

    // The open form's help names the button as it stands.
    await page.getByRole('button', { name: /^Open a previous project/ }).click();
    await page.getByText('Select the client/engagement folder you used when you clicked Create project.').waitFor();
    assert.equal(await page.getByText('Create scrubber project').count(), 0);
    await button('Cancel').click();

    await page.getByRole('button', { name: /^Choose Excel files/ }).click();
    await button('Browse…').click();
    await page.locator(`input[value="${projectFolder}"]`).waitFor();
    await page.getByLabel('Project name (e.g. client code - never use it to store the real client name if you prefer)').fill('PAY-2027');
    await page.getByLabel('Vault passphrase (min 8 characters - it cannot be recovered if lost)').fill(PASS);
    await page.getByLabel('Confirm passphrase').fill(PASS);
    await button('Create project').click();
    await page.getByRole('heading', { name: 'PAY-2027' }).waitFor();
    await button('Add Excel files…').click();
    await page.locator('.workbook', { hasText: 'Payroll.xlsx' }).getByText('not scanned yet').waitFor();
    await button('Scan workbooks').click();
    await page.getByRole('heading', { name: 'Review what Ledvik found' }).waitFor();

    // At 1200 x 800 each column's heading stands over its cells in the list drawn beneath it, and each row's type choice and badges keep to their columns.
    await page.setViewportSize({ width: 1200, height: 800 });
    const drawnLayout = () =>
      page.evaluate(() => {
        const left = (el) => Math.round(el.getBoundingClientRect().left);
        const rowsDrawn = [...document.querySelectorAll('[data-windowed-list] tr')];
        return {
          heads: [...document.querySelectorAll('.entries thead th')].map(left),
          rows: rowsDrawn.map((tr) => [...tr.cells].map(left)),
          spill: rowsDrawn.map((tr) => {
            const choice = tr.querySelector('select').getBoundingClientRect();
            const cell = tr.querySelector('select').closest('td').getBoundingClientRect();
            return Math.round(choice.right - cell.right);
          }),
          // Each status and confidence badge: its word, its lines, whether it stays inside its cell.
          badges: rowsDrawn.flatMap((tr) =>
            [...tr.querySelectorAll('.badge')].map((badge) => {
              const text = document.createRange();
              text.selectNodeContents(badge);
              const lines = new Set([...text.getClientRects()].map((r) => Math.round(r.top))).size;
              return [badge.textContent, lines, badge.getBoundingClientRect().right <= badge.closest('td').getBoundingClientRect().right];
            }),
          ),
        };
      });
    const layout = await drawnLayout();
    assert.ok(layout.rows.length > 0, 'no rows drawn');
    assert.deepEqual(layout.rows, layout.rows.map(() => layout.heads));
    assert.ok(layout.spill.every((past) => past <= 0), `type choices past their column by ${layout.spill.join(', ')} px`);
    assert.deepEqual(layout.badges.filter(([, lines, inside]) => lines !== 1 || !inside), []);
    // The longest single words the badges hold fit as well: each set in a drawn row's badges, measured, and put back.
    const longest = await page.evaluate(() => {
      const [status, confidence] = document.querySelectorAll('[data-windowed-list] tr')[0].querySelectorAll('.badge');
      const fits = (badge, word) => {
        const was = badge.textContent;
        badge.textContent = word;
        const text = document.createRange();
        text.selectNodeContents(badge);
        const lines = new Set([...text.getClientRects()].map((r) => Math.round(r.top))).size;
        const inside = badge.getBoundingClientRect().right <= badge.closest('td').getBoundingClientRect().right;
        badge.textContent = was;
        return [word, lines, inside];
      };
      return [fits(status, 'approved'), fits(confidence, 'medium')];
    });
    assert.deepEqual(longest, [['approved', 1, true], ['medium', 1, true]]);

    const rows = page.locator('tbody tr');
    // The list draws only the rows near its view: each value is sought through the search box first.
    const row = async (text) => {
      await page.getByLabel('Search', { exact: true }).fill(text);
      return rows.filter({ has: page.locator('div.value').getByText(text, { exact: true }) });
    };
    // Each name found as a person, with high confidence.
    for (const staff of PAYROLL_STAFF) {
      const found = await row(staff.name);
      assert.equal(await found.count(), 1, staff.name);
      assert.equal(await found.getByLabel('Type', { exact: true }).inputValue(), 'Person', staff.name);
      assert.match(await found.locator('code').innerText(), /^Person-\d{4}$/);
    }
    // No heading is listed as a value.
    for (const heading of PAYROLL_HEADINGS) assert.equal(await (await row(heading)).count(), 0, `the heading "${heading}" is listed`);
    // Types in words, the placeholder keeping the type's name.
    const account = await row(PAYROLL_STAFF[0].account);
    assert.equal(await account.getByLabel('Type', { exact: true }).locator('option:checked').innerText(), 'Bank account');
    assert.match(await account.locator('code').innerText(), /^BankAccount-\d{4}$/);
    const identity = await row(PAYROLL_STAFF[0].id);
    assert.equal(await identity.getByLabel('Type', { exact: true }).locator('option:checked').innerText(), 'ID number');
    const typeNames = await page.getByLabel('Type filter').locator('option').allInnerTexts();
    for (const raw of ['BankAccount', 'IDNumber', 'VATNumber', 'CompanyReg']) assert.equal(typeNames.includes(raw), false, raw);
    assert.ok(typeNames.includes('Bank account') && typeNames.includes('ID number'));

    // A bank's name beside "Bank" is no account number, and no secret here: it is not listed.
    const blocked = page.locator('.blocked');
    for (const bank of new Set(PAYROLL_STAFF.map((staff) => staff.bank))) assert.equal(await (await row(bank)).count(), 0, `the bank "${bank}" is listed`);
    await page.getByLabel('Search', { exact: true }).fill('');
    await button('Approve all pending high-confidence').click();
    assert.equal(await blocked.count(), 0, 'no detection is left unresolved');
    await page.getByRole('button', { name: /^Continue to export \(\d+ active mappings\)$/ }).click();
    await page.getByRole('heading', { name: 'Create safe copies' }).waitFor();
    await button('Create and verify safe copies').click();
    await page.getByRole('heading', { name: 'Your safe copies are ready' }).waitFor({ timeout: 60000 });

    const outputs = join(projectFolder, 'sanitized-output', 'xlsx');
    const [safeName] = readdirSync(outputs);
    const safe = join(outputs, safeName);
    const safeText = packageText(safe).toLowerCase();
    for (const staff of PAYROLL_STAFF) {
      for (const value of [staff.name, staff.id, staff.account, staff.email]) assert.equal(safeText.includes(value.toLowerCase()), false, `the safe copy holds ${value}`);
    }
    const safeBook = new ExcelJS.Workbook();
    await safeBook.xlsx.readFile(safe);
    const safeSheet = safeBook.getWorksheet('Payroll');
    assert.deepEqual(safeSheet.getRow(1).values.slice(1), PAYROLL_HEADINGS, 'the headings stay as written');
    for (let at = 0; at < PAYROLL_STAFF.length; at++) assert.match(String(safeSheet.getCell(`A${at + 2}`).value), /^Person-\d{4}$/);

    // The safe copy comes back and is restored.
    copyFileSync(safe, returned);
    await button('Back to project').click();
    await page.getByRole('heading', { name: 'PAY-2027' }).waitFor();
    await button('Restore original names').click();
    const notice = page.locator('.notice.success');
    await notice.waitFor({ timeout: 60000 });
    // The staff's invoice numbers look like placeholders but are the client's own codes: nothing is left for review.
    assert.match(await notice.innerText(), / 0 items require review; formulas and unknown placeholders were not changed\.$/);
    assert.equal(await page.getByRole('list', { name: 'Items that require review' }).count(), 0);

    const restored = new ExcelJS.Workbook();
    await restored.xlsx.readFile(join(projectFolder, 'sanitized-output', 'restored', 'Payroll checked.re-identified.xlsx'));
    const sheet = restored.getWorksheet('Payroll');
    PAYROLL_STAFF.forEach((staff, at) => {
      const line = sheet.getRow(at + 2).values.slice(1, 6).map(String);
      assert.deepEqual(line, [staff.name, staff.id, staff.bank, staff.account, staff.email], staff.name);
    });
  });
});

describe('the data scrubber on a payroll sheet with a title above its headings', () => {
  let iso;
  let app;
  let projectFolder;
  let workbook;
  let returned;
  let firstRow;

  before(async () => {
    iso = isolatedEnvironment();
    projectFolder = join(iso.root, 'Titled Payroll Project');
    mkdirSync(projectFolder, { recursive: true });
    mkdirSync(join(iso.root, 'originals'), { recursive: true });
    mkdirSync(join(iso.root, 'returned'), { recursive: true });
    workbook = join(iso.root, 'originals', 'Payroll.xlsx');
    returned = join(iso.root, 'returned', 'Payroll checked.xlsx');
    firstRow = await writePayrollWorkbook(workbook, { titled: true });
    app = await startProgram({ program: 'ledvik_data_scrubber', isolation: iso, env: iso.env, dialogAnswers: [projectFolder, [workbook]] });
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  it('finds, replaces and restores its five names, and keeps a mapping added by hand through a close and a reopen', async () => {
    let { page } = app;
    const button = (name) => page.getByRole('button', { name, exact: true });
    const search = async (text) => {
      await page.getByLabel('Search', { exact: true }).fill(text);
      return page.locator('tbody tr').filter({ has: page.locator('div.value').getByText(text, { exact: true }) });
    };

    await page.getByRole('button', { name: /^Choose Excel files/ }).click();
    await button('Browse…').click();
    await page.locator(`input[value="${projectFolder}"]`).waitFor();
    await page.getByLabel('Project name (e.g. client code - never use it to store the real client name if you prefer)').fill('PAY-TITLED');
    await page.getByLabel('Vault passphrase (min 8 characters - it cannot be recovered if lost)').fill(PASS);
    await page.getByLabel('Confirm passphrase').fill(PASS);
    await button('Create project').click();
    await button('Add Excel files…').click();
    await page.locator('.workbook', { hasText: 'Payroll.xlsx' }).getByText('not scanned yet').waitFor();
    await button('Scan workbooks').click();
    await page.getByRole('heading', { name: 'Review what Ledvik found' }).waitFor();
    for (const staff of PAYROLL_STAFF) {
      const found = await search(staff.name);
      assert.equal(await found.count(), 1, `${staff.name} is not listed`);
      assert.equal(await found.getByLabel('Type', { exact: true }).inputValue(), 'Person', staff.name);
    }
    for (const heading of [...PAYROLL_HEADINGS, ...PAY_HEADINGS]) assert.equal(await (await search(heading)).count(), 0, `the heading "${heading}" is listed`);

    // A value the scan cannot know is added by hand: the review says it is not saved yet.
    await page.getByLabel('Search', { exact: true }).fill('');
    const mappings = async () => Number(/\((\d+) active mappings\)/.exec(await page.getByRole('button', { name: /^Continue to export/ }).innerText())[1]);
    const saved = page.locator('.screen.review .badge.grey', { hasText: /^Saved$/ });
    await saved.waitFor();
    await page.getByPlaceholder('Exact value as it appears in the workbook, e.g. Orchard Farms (Pty) Ltd').fill('Payroll office');
    await button('Add mapping').click();
    await page.locator('.screen.review .badge.amber', { hasText: 'Unsaved changes' }).waitFor();
    assert.equal(await (await search('Payroll office')).locator('.badge', { hasText: 'manual' }).count(), 1);
    await page.getByLabel('Search', { exact: true }).fill('');
    const total = await page.locator('.totals .total').first().innerText();

    // Closing the window now asks; keeping on working leaves everything as it was.
    const held = new Promise((resolve) => page.once('dialog', async (dialog) => resolve([dialog.type(), await dialog.dismiss()][0])));
    await page.close({ runBeforeUnload: true });
    assert.equal(await held, 'beforeunload');
    const prompt = page.getByRole('alertdialog', { name: 'Close Ledvik Data Scrubber?' });
    await prompt
      .getByText('This project has changes that are not saved yet, such as review decisions and added mappings. Closing without saving loses them.')
      .waitFor();
    await prompt.getByRole('button', { name: 'Keep working' }).click();
    assert.equal(await prompt.count(), 0);
    assert.equal(await Promise.race([app.exited, new Promise((r) => setTimeout(() => r('running'), 1000))]), 'running');
    // Asked again, the user saves and closes: the window closes once the project is saved.
    const again = new Promise((resolve) => page.once('dialog', async (dialog) => resolve(await dialog.dismiss())));
    await page.close({ runBeforeUnload: true });
    await again;
    await clickToClose(page, prompt.getByRole('button', { name: 'Save and close' }));
    assert.equal(await app.exited, 0);

    // Reopened with its passphrase, the project holds the mapping.
    app = await startProgram({ program: 'ledvik_data_scrubber', isolation: iso, env: iso.env, dialogAnswers: [projectFolder, [workbook], [returned]] });
    page = app.page;
    await page.getByRole('button', { name: /^Open a previous project/ }).click();
    await button('Browse…').click();
    await page.locator(`input[value="${projectFolder}"]`).waitFor();
    await page.getByLabel('Vault passphrase', { exact: true }).fill(PASS);
    await button('Unlock and open').click();
    await page.getByRole('heading', { name: 'PAY-TITLED' }).waitFor();
    // The workbook waits to be added again, by design: no error.
    const listed = page.locator('.workbook', { hasText: 'Payroll.xlsx' });
    await listed.getByText('add again to relink').waitFor();
    assert.equal(await listed.locator('.badge.red').count(), 0);
    await button('Add Excel files…').click();
    await listed.getByText('not scanned yet').waitFor();
    await page.getByRole('button', { name: /^Go to review \(\d+ mappings\)$/ }).click();
    await page.getByRole('heading', { name: 'Review what Ledvik found' }).waitFor();
    assert.equal(await page.locator('.totals .total').first().innerText(), total);
    assert.equal(await (await search('Payroll office')).locator('.badge', { hasText: 'manual' }).count(), 1);
    await page.getByLabel('Search', { exact: true }).fill('');

    // The safe copy holds none of the names; the restored copy holds them all again.
    await button('Approve all pending high-confidence').click();
    // The farm's name in the title is found with medium confidence: it is approved on its own.
    assert.equal(await page.locator('.blocked').innerText(), 'Export blocked: 1 unresolved detection across Company (1).');
    await (await search('Karoo Farms')).getByRole('button', { name: 'Approve', exact: true }).click();
    await page.getByLabel('Search', { exact: true }).fill('');
    assert.equal(await page.locator('.blocked').count(), 0, 'no detection is left unresolved');
    assert.ok((await mappings()) > PAYROLL_STAFF.length);
    await page.getByRole('button', { name: /^Continue to export/ }).click();
    await button('Create and verify safe copies').click();
    await page.getByRole('heading', { name: 'Your safe copies are ready' }).waitFor({ timeout: 60000 });
    const outputs = join(projectFolder, 'sanitized-output', 'xlsx');
    const safe = join(outputs, readdirSync(outputs)[0]);
    const safeText = packageText(safe).toLowerCase();
    for (const staff of PAYROLL_STAFF) assert.equal(safeText.includes(staff.name.toLowerCase()), false, `the safe copy holds ${staff.name}`);
    const safeBook = new ExcelJS.Workbook();
    await safeBook.xlsx.readFile(safe);
    const safeSheet = safeBook.getWorksheet('Payroll');
    PAYROLL_STAFF.forEach((_, at) => assert.match(String(safeSheet.getCell(`A${firstRow + at}`).value), /^Person-\d{4}$/));
    assert.match(String(safeSheet.getCell('B2').value), /^Client-\d{4}$/);

    copyFileSync(safe, returned);
    await button('Back to project').click();
    await button('Restore original names').click();
    await page.locator('.notice.success').waitFor({ timeout: 60000 });
    const restored = new ExcelJS.Workbook();
    await restored.xlsx.readFile(join(projectFolder, 'sanitized-output', 'restored', 'Payroll checked.re-identified.xlsx'));
    const sheet = restored.getWorksheet('Payroll');
    PAYROLL_STAFF.forEach((staff, at) => assert.equal(String(sheet.getCell(`A${firstRow + at}`).value), staff.name));
    assert.equal(String(sheet.getCell('B2').value), 'Payroll office');
  });
});
