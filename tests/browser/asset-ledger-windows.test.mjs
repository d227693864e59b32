// Two asset ledger programs on one data folder, as a team on one machine
// opens the tile twice: each window adds an asset to the same register, in
// both orders. The later save is refused in words, the earlier window's
// asset stays on disk, and the refused window, shown the other's work, saves
// its own asset on the next try; a damaged register is named and kept.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const identifier = 'com.ledvik.assetledger';
const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));
const digest = (path) => createHash('sha256').update(readFileSync(path)).digest('hex');
const stale =
  "Another window saved this register after this window read it, so this change was not saved over that window's work. This window now shows what it saved; your changes are kept here: save them again to add them.";

async function openRegister(page, name) {
  await page.getByRole('button', { name: 'Refresh register list' }).click();
  await page.getByRole('button', { name: new RegExp(`^\\d\\d\\s*${name}`) }).click();
  await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
  await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Assets' }).click();
}

async function closeRegister(page) {
  const nav = page.getByRole('navigation', { name: 'Register' });
  await page.locator('.page-area').click();
  await nav.getByRole('button', { name: 'Switch register' }).click({ force: true });
  await nav.getByRole('button', { name: 'Confirm switch?' }).click({ force: true });
  await page.getByRole('heading', { name: 'Your registers' }).waitFor();
}

const wizard = (page) => page.getByRole('dialog', { name: 'Add New Asset' });

/** Fills the add-asset wizard for a computer named `name` and presses Save Asset. */
async function addComputer(page, name) {
  await page.getByRole('button', { name: 'Add Asset', exact: true }).click();
  const w = wizard(page);
  await w.getByLabel('Asset name').fill(name);
  await w.getByLabel('Asset category').selectOption('Computer');
  await w.getByRole('button', { name: 'Next: Dates' }).click();
  await w.getByRole('button', { name: 'Next: Financials' }).click();
  await w.getByLabel('Purchase cost').fill('12000');
  await w.getByLabel(/^Residual value/).fill('0');
  await w.getByLabel(/^Useful life/).fill('3');
  await w.getByRole('button', { name: 'Next: Tax & Compliance' }).click();
  await w.getByRole('button', { name: 'Next: Leasing' }).click();
  await w.getByRole('button', { name: 'Save Asset' }).click();
}

describe('the asset ledger: two windows on one register', () => {
  let iso;
  let folder;
  const apps = [];
  before(async () => {
    iso = isolatedEnvironment();
    folder = join(iso.env.LOCALAPPDATA, identifier);
    for (let k = 0; k < 2; k++) {
      const app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [] });
      apps.push(app);
      const terms = app.page.getByRole('button', { name: 'I accept these terms' });
      await Promise.race([terms.waitFor(), app.page.getByRole('heading', { name: 'Your registers' }).waitFor()]);
      if (await terms.count()) await terms.click();
      await app.page.getByRole('heading', { name: 'Your registers' }).waitFor();
    }
  });
  after(async () => {
    for (const app of apps) await app?.stop();
    iso?.cleanup();
  });

  for (const [order, firstIndex] of [
    ['window A saves first', 0],
    ['window B saves first', 1],
  ]) {
    it(`${order}: the later save is told in words, nothing either window saved is lost`, async () => {
      const company = firstIndex === 0 ? 'Alpha Ltd' : 'Beta Ltd';
      const made = await apps[0].invoke('create_register', { companyName: company });
      assert.equal(made.ok, true);
      const path = made.value;
      const register = readJson(path);
      register.registerSettings.financialYearEnd = 2;
      register.fyEndMonth = 2;
      register.assets = [{ code: 'COMP0001', name: 'Seed', assetClass: 'Computer', cost: 1000, usefulLife: 3, purchaseDate: '2024-06-01', origin: 'manual', isImported: false, changeHistory: [] }];
      writeFileSync(path, JSON.stringify(register));
      const [first, second] = firstIndex === 0 ? [apps[0].page, apps[1].page] : [apps[1].page, apps[0].page];
      await openRegister(first, company);
      await openRegister(second, company);

      await addComputer(first, 'From the first window');
      await wizard(first).waitFor({ state: 'detached' });
      await addComputer(second, 'From the second window');
      await wizard(second).getByText(stale).waitFor();
      assert.deepEqual(readJson(path).assets.map((a) => a.name), ['Seed', 'From the first window']);
      // The refused window shows the other's asset behind its form, which keeps its own.
      await second.getByRole('table', { name: 'Assets' }).getByRole('row', { name: /From the first window/ }).waitFor();
      await wizard(second).getByRole('button', { name: 'Save Asset' }).click();
      await wizard(second).waitFor({ state: 'detached' });
      const saved = readJson(path).assets;
      assert.deepEqual(saved.map((a) => a.name), ['Seed', 'From the first window', 'From the second window']);
      assert.equal(new Set(saved.map((a) => a.code)).size, 3);
      await closeRegister(first);
      await closeRegister(second);
    });
  }

  it('names a register file that holds another program\'s document, keeps it byte for byte and offers its backup', async () => {
    const made = await apps[0].invoke('create_register', { companyName: 'Gamma Ltd' });
    const path = made.value;
    assert.equal((await apps[0].invoke('backup_active_register', { filename: 'gamma_ltd.json', data: readJson(path) })).ok, true);
    writeFileSync(path, JSON.stringify({ schemaVersion: 5, business: { name: 'Boer Farms' }, tanks: [], assets: [] }));
    const before = digest(path);
    const page = apps[1].page;
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    const notice = page.locator('.unreadable-registers');
    await notice.getByText('A register file could not be read:').waitFor();
    await notice.getByText(`gamma_ltd.json in ${join(folder, 'clients')}`, { exact: false }).waitFor();
    assert.equal(await page.getByRole('button', { name: /^\d\d\s*Gamma Ltd/ }).count(), 0);
    const refused = await apps[0].invoke('save_register', { path, data: { registerSettings: {}, assets: [] }, revision: 0 });
    assert.equal(refused.ok, false);
    assert.equal(digest(path), before);

    await notice.getByRole('button', { name: 'Restore gamma_ltd.json from its backup' }).click();
    const dialog = page.getByRole('alertdialog', { name: 'Register file corrupted' });
    await dialog.getByText(`${path} is kept beside the restored register as gamma_ltd.json.corrupt.`).waitFor();
    await dialog.getByRole('button', { name: 'Restore' }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    assert.equal(digest(`${path}.corrupt`), before);
    assert.equal(readJson(path).registerSettings.companyName, 'Gamma Ltd');
  });
});
