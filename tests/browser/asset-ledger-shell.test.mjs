// The asset ledger's shell through the real program in Chromium, with a
// scratch application-data folder and scripted native dialogs: the first
// start and the terms, the set-up form, the frame's guarded Switch register
// and sidebar, removing and restoring registers, and App settings.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const identifier = 'com.ledvik.assetledger';
const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));
const registerFiles = (dir) => (existsSync(dir) ? readdirSync(dir).filter((f) => f.endsWith('.json')) : []);

async function started(dialogAnswers = []) {
  const iso = isolatedEnvironment();
  const folder = join(iso.env.LOCALAPPDATA, identifier);
  const app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers });
  return { app, folder, page: app.page };
}

async function acceptTerms(page) {
  await page.getByRole('button', { name: 'I accept these terms' }).click();
  await page.getByRole('heading', { name: 'Your registers' }).waitFor();
}

/** Opens a register from the picker's list and waits for the frame. */
async function openFromList(page, name) {
  await page.getByRole('button', { name: new RegExp(`^\\d\\d\\s*${name}`) }).click();
  await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
}

/** Waits until a field holds the value (an answer from a native dialog arrives later). */
async function valueBecomes(field, expected) {
  const handle = await field.elementHandle();
  await field.page().waitForFunction(([el, want]) => el.value === want, [handle, expected]);
  return field.inputValue();
}

const sidebarButton = (page, name) => page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name });

describe('the asset ledger shell: first start, set-up and the frame', () => {
  let app;
  let page;
  let folder;
  before(async () => {
    ({ app, page, folder } = await started());
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('saves theme "light" on the first start and shows the terms until accepted', async () => {
    await page.getByRole('heading', { name: 'Terms of use' }).waitFor();
    const config = readJson(join(folder, 'app_config.json'));
    assert.equal(config.theme, 'light');
    assert.equal(config.eulaAccepted, false);
    assert.deepEqual(await page.evaluate(() => [document.documentElement.dataset.theme, localStorage.getItem('ledvik-theme')]), ['light', 'light']);
    await acceptTerms(page);
    const accepted = readJson(join(folder, 'app_config.json'));
    assert.equal(accepted.eulaAccepted, true);
    assert.equal(typeof accepted.eulaVersionAccepted, 'string');
    await page.getByText('No registers found').waitFor();
  });

  it('refuses a faulty set-up form field by field, then creates a diminishing-balance register with its audit entry', async () => {
    await page.getByRole('button', { name: 'Create your first register' }).click();
    const dialog = page.getByRole('dialog', { name: 'Create new register' });
    await dialog.getByRole('group', { name: 'Depreciation method' }).getByLabel('Diminishing balance').check();
    await dialog.getByLabel('Corporate income tax rate').fill('abc');
    await dialog.getByRole('button', { name: 'Create register' }).click();
    for (const text of [
      'Company name is required.',
      'Enter an annual percentage greater than 0 and at most 100.',
      'Confirm that this pattern reflects expected consumption.',
      'Enter a valid tax rate between 0 and 100.',
    ]) {
      await dialog.getByText(text, { exact: true }).waitFor();
    }
    assert.deepEqual(registerFiles(join(folder, 'clients')), []);

    await dialog.getByLabel('Company name').fill('Karoo Farming (Pty) Ltd');
    await dialog.getByLabel('Annual diminishing-balance rate (%)').fill('20');
    await dialog.getByRole('checkbox', { name: /I confirm this rate and pattern/ }).check();
    await dialog.getByLabel('Corporate income tax rate').fill('27');
    await dialog.getByRole('button', { name: 'Create register' }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();

    const saved = readJson(join(folder, 'clients', 'karoo_farming_pty_ltd.json'));
    assert.equal(saved.registerSettings.defaultDepreciationMethod, 'DiminishingBalance');
    assert.equal(saved.registerSettings.diminishingBalanceRate, 20);
    assert.equal(saved.taxRate, 27);
    assert.deepEqual(
      saved.registerAuditLog.map((e) => [e.field, e.newValue.method, e.newValue.rate]),
      [['original_book_depreciation_policy', 'DiminishingBalance', 20]],
    );
    assert.equal(await page.locator('.frame-footer').innerText(), 'Last backup: —');
  });

  it('keeps Switch register inactive until a left click or a key elsewhere, arms it, then closes the register', async () => {
    const button = sidebarButton(page, /Switch register|Confirm switch\?/);
    assert.equal(await button.getAttribute('title'), 'Switch register unlocks after you click elsewhere in the register');
    await button.click({ force: true });
    assert.equal(await button.innerText(), 'Switch register');
    await page.locator('.page-area').click({ button: 'right' });
    await button.click({ force: true });
    assert.equal(await button.innerText(), 'Switch register', 'a right click does not release it');

    await page.locator('.page-area').click();
    await button.click({ force: true });
    assert.equal(await button.innerText(), 'Confirm switch?');
    assert.equal(await button.getAttribute('title'), 'Click again to close this register and return to the register list');
    await page.keyboard.press('Escape');
    assert.equal(await button.innerText(), 'Switch register', 'Escape disarms it');

    // Collapsing and expanding holds it again; a key press elsewhere releases it.
    await page.getByRole('button', { name: 'Menu, hide side menu' }).click();
    await page.getByRole('button', { name: 'Menu, show side menu' }).click();
    await button.click({ force: true });
    assert.equal(await button.innerText(), 'Switch register');
    await page.locator('.page-area').focus().catch(() => undefined);
    await page.keyboard.press('Shift');
    await button.click({ force: true });
    assert.equal(await button.innerText(), 'Confirm switch?');
    await button.click({ force: true });
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
  });

  it('reopens a register from the list and reads the stored sidebar flag', async () => {
    for (const [value, collapsed] of [
      ['1', true],
      ['true', true],
      ['x', false],
    ]) {
      await page.evaluate((v) => localStorage.setItem('ledvik.ldg.sidebar.collapsed.v1', v), value);
      await page.reload();
      await page.getByRole('heading', { name: 'Your registers' }).waitFor();
      await openFromList(page, 'Karoo Farming \\(Pty\\) Ltd');
      assert.equal(await page.getByRole('navigation', { name: 'Register' }).count(), collapsed ? 0 : 1, `stored ${value}`);
      const menu = collapsed ? 'Menu, show side menu' : 'Menu, hide side menu';
      await page.getByRole('button', { name: menu }).waitFor();
      if (collapsed) await page.getByRole('button', { name: menu }).click();
      await page.locator('.page-area').click();
      await sidebarButton(page, 'Switch register').click({ force: true });
      await sidebarButton(page, 'Confirm switch?').click({ force: true });
      await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    }
    const recent = await page.evaluate(() => JSON.parse(localStorage.getItem('ledvik.ldg.recentRegisters.v2')));
    assert.equal(recent.length, 1);
    assert.match(recent[0].path, /karoo_farming_pty_ltd\.json$/);
  });

  it('opens Register settings from the working-year button and the health panel from its badge', async () => {
    // An asset bought a year before the year in progress lets the working year move back.
    const path = join(folder, 'clients', 'karoo_farming_pty_ltd.json');
    const inProgress = new Date().getMonth() + 1 <= 2 ? new Date().getFullYear() : new Date().getFullYear() + 1;
    const earlier = inProgress - 1;
    const register = readJson(path);
    register.assets = [{ code: 'COMP0001', name: 'Laptop', assetClass: 'Computer', cost: 1200, usefulLife: 3, purchaseDate: `${earlier - 1}-06-01`, origin: 'manual', isImported: false, changeHistory: [] }];
    writeFileSync(path, JSON.stringify(register));
    await openFromList(page, 'Karoo Farming \\(Pty\\) Ltd');
    await page.getByRole('button', { name: `Working year FY${inProgress}` }).click();
    const settings = page.getByRole('dialog', { name: 'Register settings' });
    await settings.getByText('Currently capturing into').waitFor();

    // A backward move waits for its reason.
    await settings.getByRole('button', { name: 'Change the working year to' }).click();
    await settings.getByRole('option', { name: new RegExp(`^FY${earlier} — year ending`) }).click();
    const reopen = settings.getByRole('button', { name: `Reopen FY${earlier}` });
    assert.equal(await reopen.isDisabled(), true);
    await settings.getByLabel('Reason (required)').fill('Late supplier invoice');
    assert.equal(await reopen.isDisabled(), false);
    await reopen.click();
    await settings.getByText(`Currently capturing into FY${earlier}`).waitFor();
    assert.equal(readJson(path).workingFyYear, earlier);

    // A tax-rate change asks for the IAS 8 reason before anything is saved.
    await settings.getByLabel('Tax rate (%)').fill('28');
    await settings.getByRole('button', { name: 'Save changes' }).click();
    const warning = page.getByRole('alertdialog', { name: 'WARNING: Accounting estimate change' });
    await warning.getByRole('button', { name: 'Cancel' }).click();
    assert.equal(readJson(path).taxRate, 27);
    await settings.getByRole('button', { name: 'Cancel' }).click();
    await page.getByRole('button', { name: /^Register Health: / }).click();
    await page.getByRole('dialog', { name: 'Register Health' }).waitFor();
  });
});

describe('the asset ledger shell: removing and restoring registers', () => {
  let app;
  let page;
  let folder;
  let workbook;
  before(async () => {
    ({ app, page, folder } = await started());
    workbook = join(app.isolation.root, 'exports', 'acme-export.xlsx');
    await acceptTerms(page);
    for (const name of ['Acme Ltd', 'Beta Ltd', 'Gamma Ltd']) assert.equal((await app.invoke('create_register', { companyName: name })).ok, true);
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByText('Gamma Ltd').waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('lists three registers and two numbered empty slots', async () => {
    const rows = await page.locator('.register-rows > li').allInnerTexts();
    assert.equal(rows.length, 5);
    assert.match(rows[3], /^04\s*Empty register slot$/);
    assert.match(rows[4], /^05\s*Empty register slot$/);
    assert.match(rows[0], /0 assets · FY end not set · opened date unavailable/);
  });

  it('keeps the register when the export save is cancelled, then exports and removes it', async () => {
    app.answerDialogs([null, workbook]);
    await page.getByRole('button', { name: 'Remove register Acme Ltd' }).click();
    await page.getByRole('button', { name: 'Export to Excel & remove' }).click();
    await page.getByRole('dialog', { name: 'Remove register' }).waitFor({ state: 'detached' });
    assert.equal(existsSync(join(folder, 'clients', 'acme_ltd.json')), true);

    await page.getByRole('button', { name: 'Remove register Acme Ltd' }).click();
    await page.getByRole('button', { name: 'Export to Excel & remove' }).click();
    await page.getByRole('heading', { name: 'Register removed' }).waitFor();
    await page.getByText('Acme Ltd was exported and deleted from this device.').waitFor();
    assert.equal(existsSync(join(folder, 'clients', 'acme_ltd.json')), false);
    const book = new ExcelJS.Workbook();
    await book.xlsx.readFile(workbook);
    assert.deepEqual(
      book.worksheets.map((s) => s.name),
      ['Register Settings', 'Assets', 'Register Audit Log', 'Asset Audit Log'],
    );
    const saves = app.dialogRequests().filter((r) => r.kind === 'save');
    assert.equal(saves.length, 2);
    assert.equal(saves[0].title, 'Save register export before removal');
    assert.match(saves[0].defaultPath, /^Acme_Ltd_export_\d{4}-\d\d-\d\d\.xlsx$/);
    await page.getByRole('button', { name: 'Done' }).click();
    await page.getByText('Acme Ltd').waitFor({ state: 'detached' });
  });

  it('keeps delete-without-backup disabled for a name differing in case, then deletes', async () => {
    await page.getByRole('button', { name: 'Remove register Beta Ltd' }).click();
    const dialog = page.getByRole('dialog', { name: 'Remove register' });
    await dialog.getByLabel('Delete without backup').check();
    await dialog.getByRole('checkbox', { name: /I understand that/ }).check();
    await dialog.getByLabel('Type the register name to confirm').fill('beta ltd');
    await dialog.getByLabel('Sign to accept (full name)').fill('Ann Bee');
    const remove = dialog.getByRole('button', { name: 'Delete forever without backup' });
    assert.equal(await remove.isDisabled(), true);
    await dialog.getByLabel('Type the register name to confirm').fill('Beta Ltd');
    assert.equal(await remove.isDisabled(), false);
    await remove.click();
    await page.getByText('Beta Ltd was permanently deleted from this device with no Excel backup.').waitFor();
    assert.equal(existsSync(join(folder, 'clients', 'beta_ltd.json')), false);
    await page.getByRole('button', { name: 'Done' }).click();
  });

  it('restores a damaged register that has a backup, and gives the manual-recovery text without one', async () => {
    const path = join(folder, 'clients', 'gamma_ltd.json');
    const good = readJson(path);
    good.registerSettings.companyName = 'Gamma Ltd';
    mkdirSync(join(folder, 'backups'), { recursive: true });
    writeFileSync(join(folder, 'backups', 'gamma_ltd.json'), JSON.stringify(good));
    writeFileSync(path, '');
    await page.getByRole('button', { name: /^\d\d\s*Gamma Ltd/ }).click();
    const restore = page.getByRole('alertdialog', { name: 'Register file corrupted' });
    // What is wrong with the file, in words, not a guess at its cause.
    await restore.getByText('The register file could not be read as a register: the file is empty. Would you like to restore from the last auto-backup?').waitFor();
    await restore.getByRole('button', { name: 'Restore' }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    assert.equal(readJson(path).registerSettings.companyName, 'Gamma Ltd');

    await page.locator('.page-area').click();
    await sidebarButton(page, 'Switch register').click({ force: true });
    await sidebarButton(page, 'Confirm switch?').click({ force: true });
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    await page.getByText('Refreshing register list…').waitFor({ state: 'detached' });
    writeFileSync(path, '');
    writeFileSync(join(folder, 'backups', 'gamma_ltd.json'), '');
    assert.equal((await app.invoke('create_register', { companyName: 'Delta Ltd' })).ok, true);
    const delta = join(folder, 'clients', 'delta_ltd.json');
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    // Listed while whole, and no refresh still running: a damaged file is left out of the next list.
    await page.getByRole('button', { name: /^\d\d\s*Delta Ltd/ }).waitFor();
    await page.getByText('Refreshing register list…').waitFor({ state: 'detached' });
    writeFileSync(delta, '{');
    await page.getByRole('button', { name: /^\d\d\s*Delta Ltd/ }).click();
    await page
      .getByRole('alert')
      .getByText('This register file is corrupted and no valid auto-backup was found. The file may need manual recovery.')
      .waitFor();
    assert.equal(await page.getByRole('alertdialog', { name: 'Register file corrupted' }).count(), 0);
  });

  it('names beside the list each register file it could not read, and keeps the files as they are', async () => {
    const damaged = { 'delta_ltd.json': readFileSync(join(folder, 'clients', 'delta_ltd.json')), 'gamma_ltd.json': readFileSync(join(folder, 'clients', 'gamma_ltd.json')) };
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    const notice = page.locator('.unreadable-registers');
    await notice.getByText('2 register files could not be read:').waitFor();
    assert.equal(
      (await notice.innerText()).replace(/\s+/g, ' ').trim(),
      `2 register files could not be read: delta_ltd.json, gamma_ltd.json in ${join(folder, 'clients')}. They are left out of the list below and kept as they are: nothing is saved over them. Create a new register to start afresh beside them, or open copies of them outside Ledvik.`,
    );
    assert.equal(await page.getByRole('button', { name: /^\d\d\s*(Delta|Gamma) Ltd/ }).count(), 0);
    for (const [name, bytes] of Object.entries(damaged)) assert.deepEqual(readFileSync(join(folder, 'clients', name)), bytes, name);

    writeFileSync(join(folder, 'clients', 'gamma_ltd.json'), JSON.stringify({ registerSettings: { companyName: 'Gamma Ltd' }, assets: [] }));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await notice.getByText('A register file could not be read:').waitFor();
    await notice.getByText(/delta_ltd\.json in .*It is left out of the list below and kept as it is: nothing is saved over it\. Create a new register to start afresh beside it/).waitFor();
  });

  it('closes Create register with Escape, then takes a company name of 300 characters under a file name that fits', async () => {
    await page.getByRole('button', { name: 'Create new register' }).click();
    const dialog = page.getByRole('dialog', { name: 'Create new register' });
    await dialog.getByLabel('Company name').fill('Left open');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(registerFiles(join(folder, 'clients')).filter((f) => f.startsWith('left')), []);

    const name = 'Germiston Machinery and Plant Hire (Pty) Ltd '.repeat(7).slice(0, 300).trim();
    await page.getByRole('button', { name: 'Create new register' }).click();
    await dialog.getByLabel('Company name').fill(name);
    await dialog.getByRole('button', { name: 'Create register' }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    const made = registerFiles(join(folder, 'clients')).filter((f) => f.startsWith('germiston'));
    assert.equal(made.length, 1);
    assert.ok(made[0].length <= 185, made[0]);
    assert.equal(readJson(join(folder, 'clients', made[0])).registerSettings.companyName, name);
  });
});

describe('the asset ledger shell: App settings', () => {
  let app;
  let page;
  let folder;
  let moved;
  before(async () => {
    const iso = isolatedEnvironment();
    moved = join(iso.root, 'synced');
    folder = join(iso.env.LOCALAPPDATA, identifier);
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [moved] });
    page = app.page;
    await acceptTerms(page);
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('moves the clients folder with Browse, then returns it to the default when the field is cleared', async () => {
    await page.getByRole('button', { name: 'App settings' }).click();
    const dialog = page.getByRole('dialog', { name: 'App settings' });
    await dialog.getByRole('button', { name: 'Browse' }).click();
    assert.equal(await valueBecomes(dialog.getByLabel('Data storage folder'), moved), moved);
    await dialog.getByRole('button', { name: 'Save settings' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(readJson(join(folder, 'app_config.json')).storageDirectory, moved);
    assert.equal(existsSync(join(moved, 'clients')), true);
    const open = app.dialogRequests().find((r) => r.kind === 'open');
    assert.equal(open.title, 'Choose data storage folder');
    assert.equal(open.directory, true);

    await page.getByRole('button', { name: 'App settings' }).click();
    await dialog.getByText(`Active path: ${join(moved, 'clients')}`).waitFor();
    await dialog.getByLabel('Data storage folder').fill('');
    await dialog.getByRole('button', { name: 'Save settings' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal(readJson(join(folder, 'app_config.json')).storageDirectory, null);
  });
});
