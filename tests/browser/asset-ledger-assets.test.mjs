// The asset ledger's asset list through the real program in Chromium, on a
// scratch register of 250 listed assets: the row pager, the search that
// returns to the first page and the "need tax info" filter; and the add-asset
// wizard capturing assets onto an empty register, the edit form with a change in
// estimate and the reverse dialogs, each save read back from disk.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const identifier = 'com.ledvik.assetledger';
const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

/** Waits until a field shows the value (the page renders after the key or the blur). */
// The field is looked up afresh on every look: a form may draw its fields
// anew while the value settles, and a held element would then never change.
// After a minute of looks the last value is answered for the test to judge.
async function valueBecomes(field, expected) {
  let value = await field.inputValue();
  for (let look = 0; value !== expected && look < 1200; look++) {
    await field.page().waitForTimeout(50);
    value = await field.inputValue();
  }
  return value;
}

describe('the asset ledger asset list', () => {
  let app;
  let page;
  before(async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.env.LOCALAPPDATA, identifier);
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [] });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
    const path = join(folder, 'clients', 'acme_ltd.json');
    const register = readJson(path);
    register.registerSettings.financialYearEnd = 2;
    register.fyEndMonth = 2;
    const code = (i) => `COMP${String(i + 1).padStart(4, '0')}`;
    register.assets = Array.from({ length: 250 }, (_, i) => ({
      code: code(i),
      name: `Laptop ${i + 1}`,
      assetClass: 'Computer',
      cost: 1200,
      usefulLife: 3,
      purchaseDate: '2024-06-01',
      origin: 'manual',
      isImported: false,
      // Every fiftieth asset still needs its tax treatment.
      ...(i % 50 === 7 ? {} : { taxTreatment: 'Section 11(e) wear-and-tear', taxPeriod: 3 }),
      changeHistory: [],
    }));
    register.assets.push({ code: 'COMP0251', name: 'Old server', assetClass: 'Computer', cost: 900, usefulLife: 3, purchaseDate: '2023-06-01', disposed: true, disposalDate: '2024-06-01', changeHistory: [] });
    writeFileSync(path, JSON.stringify(register));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Assets' }).click();
    await page.getByRole('table', { name: 'Assets' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const bodyCodes = async () =>
    (await page.getByRole('table', { name: 'Assets' }).locator('tbody tr:not(.row-pager-row)').allInnerTexts()).map((t) => t.split('\t')[0].trim());

  it('shows 100 of the 250 listed assets with the pager, and pages on', async () => {
    await page.getByText('250 active assets').waitFor();
    await page.getByRole('button', { name: '1 disposed' }).waitFor();
    const codes = await bodyCodes();
    assert.equal(codes.length, 100);
    assert.equal(codes[0], 'COMP0001');
    await page.getByText('Showing 1–100 of 250 assets').waitFor();
    await page.getByRole('button', { name: 'Next rows' }).click();
    await page.getByText('Showing 101–200 of 250 assets').waitFor();
    assert.equal((await bodyCodes())[0], 'COMP0101');
  });

  it('a search returns to the first page', async () => {
    await page.getByText('Showing 101–200 of 250 assets').waitFor();
    await page.getByLabel('Search assets').fill('laptop');
    await page.getByText('Showing 1–100 of 250 assets').waitFor();
    assert.equal((await bodyCodes())[0], 'COMP0001');
    await page.getByText('Showing 250 of 251 assets').waitFor();
    await page.getByLabel('Search assets').fill('');
  });

  it('"5 need tax info" lists exactly the unconfirmed assets', async () => {
    await page.getByRole('button', { name: '5 need tax info' }).click();
    assert.equal(await page.getByLabel('Search assets').inputValue(), 'Needs tax info');
    await page.getByText('Showing 5 of 251 assets').waitFor();
    assert.deepEqual(await bodyCodes(), ['COMP0008', 'COMP0058', 'COMP0108', 'COMP0158', 'COMP0208']);
    assert.equal(await page.getByText(/^Showing \d+–/).count(), 0);
  });

  it('dismisses the tax-status introduction for the register', async () => {
    const intro = page.getByRole('region', { name: 'Tax status for this register' });
    await intro.getByText('5 need tax info', { exact: true }).waitFor();
    await intro.getByText('245 tax supplied').waitFor();
    await intro.getByRole('button', { name: 'Got it' }).click();
    assert.equal(await intro.count(), 0);
    const keys = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('ledvik.ldg.taxStateIntroDismissed.')));
    assert.equal(keys.length, 1);
  });
});

describe('the asset ledger add-asset wizard', () => {
  let app;
  let page;
  let path;
  before(async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.env.LOCALAPPDATA, identifier);
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [] });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
    path = join(folder, 'clients', 'acme_ltd.json');
    const register = readJson(path);
    register.registerSettings.financialYearEnd = 2;
    register.fyEndMonth = 2;
    writeFileSync(path, JSON.stringify(register));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Assets' }).click();
    await page.getByText('No assets recorded yet').waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const wizard = () => page.getByRole('dialog', { name: 'Add New Asset' });
  const next = (label) => wizard().getByRole('button', { name: `Next: ${label}` }).click();
  async function identity(name, className) {
    await page.getByRole('button', { name: 'Add Asset', exact: true }).click();
    await wizard().getByLabel('Asset name').fill(name);
    await wizard().getByLabel('Asset category').selectOption(className);
    await next('Dates');
    await next('Financials');
  }

  it('captures Machinery with life 30 warned of, after refusing life 0', async () => {
    await identity('n'.repeat(400), 'Machinery');
    await wizard().getByRole('button', { name: /Identity/ }).click();
    assert.equal((await wizard().getByLabel('Asset name').inputValue()).length, 300);
    await wizard().getByText('Lengthy text may negatively impact the visual layout of the app.').waitFor();
    await wizard().getByLabel('Asset name').fill('Lathe');
    await wizard().getByRole('button', { name: /Financials/ }).click();
    await wizard().getByLabel('Purchase cost').fill('50 000');
    await wizard().getByLabel(/^Residual value/).fill('5000');
    await wizard().getByLabel(/^Useful life/).fill('0');
    await next('Tax & Compliance');
    await next('Leasing');
    await wizard().getByRole('button', { name: 'Save Asset' }).click();
    await wizard().getByText('Useful life must be a positive whole number of years.').waitFor();
    assert.equal(readJson(path).assets.length, 0);
    await wizard().getByLabel(/^Useful life/).fill('30');
    await wizard().getByText('This value deviates from industry norms derived from SARS interpretations.').waitFor();
    await next('Tax & Compliance');
    await next('Leasing');
    await wizard().getByRole('button', { name: 'Save Asset' }).click();
    await wizard().waitFor({ state: 'detached' });
    const [saved] = readJson(path).assets;
    assert.deepEqual(
      [saved.code, saved.name, saved.assetClass, saved.cost, saved.residualValue, saved.usefulLife, saved.taxTreatment, saved.taxPeriod, saved.origin],
      ['MACH0001', 'Lathe', 'Machinery', 50000, 5000, 30, 'Section 11(e) wear-and-tear', 6, 'manual'],
    );
    assert.equal(saved.changeHistory[0].field, 'created');
    await page.getByRole('table', { name: 'Assets' }).getByRole('row', { name: /MACH0001/ }).waitFor();
  });

  it('leaves focus where it moved when a money field is left within a frame of entering it', async () => {
    await identity('Quick', 'Machinery');
    const moved = await page.evaluate(async () => {
      const [, money] = document.querySelectorAll('.wizard-body input[inputmode="decimal"]');
      const [plain] = document.querySelectorAll('.wizard-body input[inputmode="numeric"]');
      money.focus();
      plain.focus();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return [money !== undefined && plain !== undefined, document.activeElement === plain];
    });
    assert.deepEqual(moved, [true, true]);
    await wizard().getByRole('button', { name: 'Cancel' }).click();
    await wizard().waitFor({ state: 'detached' });
  });

  it('refuses a purchase date of 31/02/2026 in words, keeps it as typed and holds Next and the save', async () => {
    const before = readJson(path).assets.length;
    await page.getByRole('button', { name: 'Add Asset', exact: true }).click();
    await wizard().getByLabel('Asset name').fill('Impossible date');
    await wizard().getByLabel('Asset category').selectOption('Computer');
    await next('Dates');
    const date = wizard().getByLabel('Purchase date');
    const held = await date.inputValue();
    await date.fill('31/02/2026');
    await date.press('Tab');
    await wizard().getByText('There is no 31/02 in 2026.').waitFor();
    await wizard().getByText('Correct "Purchase date" first: nothing is saved while a date field shows a date it refused.').waitFor();
    assert.equal(await date.inputValue(), '31/02/2026');
    assert.notEqual(held, '31/02/2026');
    assert.equal(await wizard().getByRole('button', { name: 'Next: Financials' }).isDisabled(), true);
    assert.equal(await wizard().getByRole('button', { name: 'Back' }).isDisabled(), true);
    assert.equal(readJson(path).assets.length, before);
    await wizard().getByRole('button', { name: 'Cancel' }).click();
    await wizard().waitFor({ state: 'detached' });
    assert.equal(readJson(path).assets.length, before);
  });

  it('saves Leasehold Improvements only after "Confirm & Save", with the attestation entry', async () => {
    await identity('Shopfitting', 'Leasehold Improvements');
    await wizard().getByLabel('Purchase cost').fill('12000');
    await wizard().getByLabel(/^Residual value/).fill('0');
    await wizard().getByLabel(/^Useful life/).fill('5');
    await next('Tax & Compliance');
    await wizard().getByLabel('Lease Term (years)').fill('4');
    await next('Leasing');
    await wizard().getByRole('button', { name: 'Save Asset' }).click();
    const attestation = page.getByRole('alertdialog', { name: 'Section 11(g) — Leasehold Improvements' });
    await attestation.getByRole('button', { name: 'Cancel' }).click();
    await attestation.waitFor({ state: 'detached' });
    assert.equal(readJson(path).assets.length, 1);
    await wizard().getByRole('button', { name: 'Save Asset' }).click();
    await attestation.getByLabel('I confirm these conditions are met and documented.').check();
    await attestation.getByRole('button', { name: 'Confirm & Save' }).click();
    await wizard().waitFor({ state: 'detached' });
    const saved = readJson(path).assets.find((a) => a.assetClass === 'Leasehold Improvements');
    assert.equal(saved.leaseTermYears, 4);
    assert.equal(saved.changeHistory.length, 2);
    assert.equal(saved.changeHistory[0].field, 'created');
  });
});

describe('the asset ledger reverse dialogs', () => {
  let app;
  let page;
  let path;
  before(async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.env.LOCALAPPDATA, identifier);
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [] });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
    path = join(folder, 'clients', 'acme_ltd.json');
    const register = readJson(path);
    register.registerSettings.financialYearEnd = 2;
    register.fyEndMonth = 2;
    const transfer = { Event: 'WIPTransfer', AssetCode: 'BLDG0001', PreviousClass: 'Buildings', DestinationClass: 'Buildings', TransferDate: '2024-09-01', UserAction: 'Transfer to Register' };
    register.assets = [
      { code: 'COMP0001', name: 'Laptop', assetClass: 'Computer', cost: 1200, usefulLife: 3, purchaseDate: '2024-06-01', origin: 'manual', isImported: false, changeHistory: [] },
      {
        code: 'BLDG0001',
        name: 'Warehouse',
        assetClass: 'Buildings',
        cost: 900000,
        usefulLife: 40,
        residualValue: 0,
        purchaseDate: '2024-03-01',
        availableForUseDate: '2024-09-01',
        status: 'Active',
        takeOnSource: 'wip_transfer',
        origin: 'manual',
        isImported: false,
        changeHistory: [
          { timestamp: '2024-09-01 10:00:00', field: 'status', oldValue: 'WIP', newValue: 'Active', reason: 'Transferred from WIP to active register' },
          { timestamp: '2024-09-01 10:00:00', field: 'wip_transfer', oldValue: 'WIP', newValue: transfer, reason: 'transfer' },
        ],
      },
    ];
    writeFileSync(path, JSON.stringify(register));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Assets' }).click();
    await page.getByRole('table', { name: 'Assets' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const row = (code) => page.getByRole('table', { name: 'Assets' }).getByRole('row', { name: new RegExp(code) });

  it('reverses a WIP transfer only with a reason, back to work in progress on disk', async () => {
    assert.equal(await row('COMP0001').getByRole('button', { name: 'Reverse Transfer' }).count(), 0);
    await row('BLDG0001').getByRole('button', { name: 'Reverse Transfer' }).click();
    const dialog = page.getByRole('dialog', { name: 'Reverse Transfer' });
    await dialog.getByText('01/09/2024').waitFor();
    await dialog.getByRole('button', { name: 'Reverse Transfer' }).click();
    await dialog.getByText('A reason is required to reverse a WIP transfer.').waitFor();
    await dialog.getByLabel('Reason for Reversal').fill('Wrong available-for-use date');
    await dialog.getByRole('button', { name: 'Reverse Transfer' }).click();
    await dialog.waitFor({ state: 'detached' });
    const saved = readJson(path).assets.find((a) => a.code === 'BLDG0001');
    assert.deepEqual([saved.status, saved.wipNotInUse, saved.availableForUseDate], ['WIP', true, undefined]);
    const last = saved.changeHistory.at(-1);
    assert.deepEqual([last.field, last.reason], ['wip_transfer_reversed', 'Wrong available-for-use date']);
    assert.equal(await row('BLDG0001').count(), 0);
    await page.getByText('1 active asset').waitFor();
  });

  it('signs a reversed acquisition only with both texts, and lists it under the reversed acquisitions', async () => {
    await row('COMP0001').getByRole('button', { name: 'Reverse', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Reverse acquisition — captured in error' });
    const sign = dialog.getByRole('button', { name: 'Sign and reverse acquisition' });
    assert.equal(await sign.isDisabled(), true);
    await dialog.getByLabel('Declared by').fill('Thandi Nkosi');
    assert.equal(await sign.isDisabled(), true);
    await dialog.getByLabel('Reason this asset should never have been captured').fill('Wrong client');
    assert.equal(await sign.isDisabled(), false);
    await sign.click();
    await dialog.waitFor({ state: 'detached' });
    const register = readJson(path);
    assert.equal(register.assets.some((a) => a.code === 'COMP0001'), false);
    assert.deepEqual([register.reversedAssets[0].asset.code, register.reversedAssets[0].declaredBy, register.reversedAssets[0].reason], ['COMP0001', 'Thandi Nkosi', 'Wrong client']);
    await page.getByRole('region', { name: 'Reversed acquisitions' }).getByRole('button', { name: 'Show' }).click();
    await page.getByText('Thandi Nkosi').waitFor();
  });
});

describe('the asset ledger edit-asset form', () => {
  let app;
  let page;
  let path;
  before(async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.env.LOCALAPPDATA, identifier);
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [] });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
    path = join(folder, 'clients', 'acme_ltd.json');
    const register = readJson(path);
    register.registerSettings.financialYearEnd = 2;
    register.fyEndMonth = 2;
    register.assets = [
      {
        code: 'MACH0001', name: 'Lathe', assetClass: 'Machinery', cost: 10000, residualValue: 1000, usefulLife: 5, purchaseDate: '2024-06-01',
        taxTreatment: 'Section 11(e) wear-and-tear', taxPeriod: 6, location: 'Plant', origin: 'manual', isImported: false,
        changeHistory: [{ timestamp: '2024-06-01 08:00:00', field: 'created', oldValue: null, newValue: 'created', reason: 'Asset added to register' }],
      },
    ];
    writeFileSync(path, JSON.stringify(register));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Assets' }).click();
    await page.getByRole('table', { name: 'Assets' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const form = () => page.getByRole('dialog', { name: 'Edit Asset' });
  const open = () => page.getByRole('table', { name: 'Assets' }).getByRole('row', { name: /MACH0001/ }).getByRole('button', { name: 'Edit' }).click();
  const step = (name) => form().getByRole('button', { name: new RegExp(`^\\d+ ${name}$`) }).click();

  it('saves the location alone as one "location" entry with the reason, without the IAS 8 dialog', async () => {
    await open();
    await form().getByLabel('Location').fill('Workshop');
    await step('Change Reason');
    await form().getByLabel('Reason for this change').fill('Moved to the workshop');
    await form().getByRole('button', { name: 'Save Changes' }).click();
    await form().waitFor({ state: 'detached' });
    const saved = readJson(path).assets[0];
    assert.equal(saved.location, 'Workshop');
    const added = saved.changeHistory.slice(1);
    assert.deepEqual(added.map((e) => [e.field, e.oldValue, e.newValue, e.reason]), [['location', 'Plant', 'Workshop', 'Moved to the workshop']]);
  });

  it('a life of 5 to 7 opens the IAS 8 dialog: cancelled saves nothing, confirmed records the estimate change', async () => {
    const before = readFileSync(path, 'utf8');
    await open();
    await step('Financials');
    await form().getByLabel('Useful life (years)').fill('7');
    await step('Change Reason');
    await form().getByRole('button', { name: 'Save Changes' }).click();
    const warning = page.getByRole('alertdialog', { name: 'WARNING: Accounting estimate change' });
    await warning.getByRole('button', { name: 'Cancel' }).click();
    await warning.waitFor({ state: 'detached' });
    assert.equal(readFileSync(path, 'utf8'), before);
    await form().getByRole('button', { name: 'Save Changes' }).click();
    await warning.getByLabel('Reason for change').fill('Reviewed useful life');
    await warning.getByRole('button', { name: 'Confirm change' }).click();
    await form().waitFor({ state: 'detached' });
    const saved = readJson(path).assets[0];
    assert.equal(saved.estimateChangeUsefulLifeRemaining, 7);
    assert.equal(typeof saved.estimateChangeDate, 'string');
    assert.equal(saved.changeHistory.at(-1).field, 'estimate_change');
  });

  it('shows the audit trail newest first with its labels and values', async () => {
    await open();
    await form().getByRole('tab', { name: /Audit Trail/ }).click();
    const trail = form().getByRole('list', { name: 'Audit trail' });
    const items = await trail.locator('li').allInnerTexts();
    assert.match(items[0], /^IAS 8 Estimate Change/);
    assert.ok(items.some((t) => /^Location/.test(t) && t.includes('Plant') && t.includes('Workshop') && t.includes('Note: Moved to the workshop')));
    assert.match(items.at(-1), /^Asset Created/);
    // Stored as "2027-01-03 09:22:59" in UTC; shown as the suite shows times.
    const stamps = await trail.locator('.stamp').allInnerTexts();
    assert.equal(stamps.length, items.length);
    for (const stamp of stamps) assert.match(stamp, /^\d\d\/\d\d\/\d{4} \d\d:\d\d UTC$/);
    await form().getByText(`${items.length} change records`).waitFor();
    await form().getByRole('button', { name: 'Close' }).click();
    await form().waitFor({ state: 'detached' });
  });

  it('opens the dispose wizard with the focus inside it, so Escape closes it at once', async () => {
    const dispose = page.getByRole('table', { name: 'Assets' }).getByRole('row', { name: /MACH0001/ }).getByRole('button', { name: 'Dispose' });
    await dispose.click();
    const wizard = page.getByRole('dialog', { name: 'Dispose Asset' });
    await wizard.getByRole('button', { name: 'Next: Disposal Details' }).waitFor();
    assert.equal(await wizard.evaluate((el) => el.contains(document.activeElement)), true);
    await page.keyboard.press('Escape');
    await wizard.waitFor({ state: 'detached' });
  });

  it('disposes the asset as scrapped, the proceeds reset to 0 and the scrapping election declined', async () => {
    await page.getByRole('table', { name: 'Assets' }).getByRole('row', { name: /MACH0001/ }).getByRole('button', { name: 'Dispose' }).click();
    const wizard = page.getByRole('dialog', { name: 'Dispose Asset' });
    await wizard.getByRole('button', { name: 'Next: Disposal Details' }).click();
    const date = wizard.getByLabel('Disposal Date', { exact: true });
    await date.fill('1/12/2026');
    await date.press('Tab');
    await wizard.getByLabel(/^Disposal Proceeds/).fill('500');
    await wizard.getByLabel(/^Disposal Proceeds/).press('Tab');
    assert.equal(await valueBecomes(wizard.getByLabel(/^Disposal Proceeds/), 'R 500.00'), 'R 500.00');
    await wizard.getByLabel('Disposal Type').selectOption('scrapped');
    assert.equal(await valueBecomes(wizard.getByLabel(/^Disposal Proceeds/), 'R 0.00'), 'R 0.00');
    await wizard.getByText(/^A scrapped asset cannot have proceeds/).waitFor();
    await wizard.getByRole('button', { name: 'Next: Financial Impact' }).click();
    await wizard.getByRole('group', { name: 'Section 11(o) scrapping allowance election' }).waitFor();
    await wizard.getByText('Section 11(o) scrapping allowance not claimed (election declined at disposal).').waitFor();
    await wizard.getByRole('button', { name: 'Next: Confirmation' }).click();
    await wizard.getByRole('button', { name: 'Confirm Disposal' }).click();
    await wizard.getByText('Please check the confirmation box before proceeding.').waitFor();
    assert.equal(readJson(path).assets[0].disposed, undefined);
    await wizard.getByRole('checkbox').check();
    await wizard.getByRole('button', { name: 'Confirm Disposal' }).click();
    await wizard.waitFor({ state: 'detached' });
    const saved = readJson(path).assets[0];
    assert.deepEqual([saved.disposed, saved.disposalDate, saved.disposalType, saved.proceeds, saved.section11oClaimed], [true, '2026-12-01', 'scrapped', 0, false]);
    await page.getByRole('button', { name: '1 disposed' }).waitFor();
  });
});

describe('the asset ledger edit-asset form: reclassifying, depreciation complete, method changes; the disposal calendar', () => {
  let app;
  let page;
  let path;
  const created = [{ timestamp: '2024-09-01 08:00:00', field: 'created', oldValue: null, newValue: 'created', reason: 'Asset added to register' }];
  const base = { residualValue: 0, purchaseDate: '2024-09-01', availableForUseDate: '2025-03-01', origin: 'manual', isImported: false, taxTreatment: 'Section 11(e) wear-and-tear' };
  before(async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.env.LOCALAPPDATA, identifier);
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [] });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
    path = join(folder, 'clients', 'acme_ltd.json');
    const register = readJson(path);
    // A June year end with FY2025 open: capture runs from 2024-07-01 to 2025-06-30.
    register.registerSettings.financialYearEnd = 6;
    register.fyEndMonth = 6;
    register.workingFyYear = 2025;
    register.assets = [
      { ...base, code: 'MACH0001', name: 'Lathe', assetClass: 'Machinery', cost: 10000, usefulLife: 5, taxPeriod: 6, changeHistory: created },
      { ...base, code: 'MACH0002', name: 'Press', assetClass: 'Machinery', cost: 8000, usefulLife: 5, taxPeriod: 6, changeHistory: created },
      {
        ...base, code: 'COMP0001', name: 'Server', assetClass: 'Computer', cost: 3000, usefulLife: 3, taxTreatment: 'Section 12C manufacturing plant', s12cNewOrUnused: true,
        takeOnDate: '2024-09-01', takeOnAccDepreciation: 3000, takeOnCarryingAmount: 0, depreciationCompleteAtTakeOn: true, changeHistory: created,
      },
    ];
    writeFileSync(path, JSON.stringify(register));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Assets' }).click();
    await page.getByRole('table', { name: 'Assets' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const form = () => page.getByRole('dialog', { name: 'Edit Asset' });
  const open = (code) => page.getByRole('table', { name: 'Assets' }).getByRole('row', { name: new RegExp(code) }).getByRole('button', { name: 'Edit' }).click();
  // A step already passed shows a tick in place of its number.
  const stepButton = (name) => form().getByRole('button', { name: new RegExp(`^(\\d+|✓) ${name}$`) });
  const saved = (code) => readJson(path).assets.find((a) => a.code === code);

  it('ticks the steps passed, and moves the asset to another class through the reclassify panel', async () => {
    await open('MACH0001');
    await stepButton('Financials').click();
    assert.equal(await stepButton('Identity').innerText(), '✓ Identity');
    assert.equal(await stepButton('Dates').innerText(), '✓ Dates');
    assert.match(await stepButton('Leasing').innerText(), /^\d+ Leasing$/);
    await form().getByRole('button', { name: 'Reclassify', exact: true }).click();
    const panel = form().getByRole('region', { name: 'Reclassify this asset' });
    const classes = await panel.getByLabel('New asset class').locator('option').allInnerTexts();
    assert.ok(classes.includes('Computer'));
    assert.ok(!classes.includes('Land') && !classes.includes('Machinery'));
    await panel.getByRole('button', { name: 'Reclassify asset' }).click();
    await panel.getByText('Select the asset class to move this asset to.').waitFor();
    await panel.getByLabel('New asset class').selectOption('Computer');
    await panel.getByRole('button', { name: 'Reclassify asset' }).click();
    await panel.getByText('A reason for the reclassification is required.').waitFor();
    await panel.getByLabel('Dated transfer').check();
    const date = panel.getByLabel('Effective date (required)');
    await date.fill('1/4/2025');
    await date.press('Enter');
    await panel.getByLabel('Reason (required)').fill('Moved to the server room');
    await panel.getByRole('button', { name: 'Reclassify asset' }).click();
    await form().waitFor({ state: 'detached' });
    const lathe = saved('MACH0001');
    assert.equal(lathe.assetClass, 'Computer');
    assert.equal(lathe.code, 'MACH0001');
    assert.deepEqual(lathe.changeHistory.at(-1).classification, { mode: 'transfer', effectiveDate: '2025-04-01' });
    assert.equal(lathe.changeHistory.at(-1).reason, 'Moved to the server room');
  });

  it('holds the useful life while depreciation is complete at take-on, and clears the status only on save', async () => {
    await open('COMP0001');
    await stepButton('Financials').click();
    const box = form().getByLabel('Depreciation complete at take-on');
    await box.getByText('The supplied accumulated depreciation stays fixed and no future book depreciation accrues. This status is retained by ordinary edits.').waitFor();
    assert.equal(await form().getByLabel('Useful life (years)').isDisabled(), true);
    await form().getByText('Useful life is not required while the depreciation-complete status remains in force.').waitFor();
    await box.getByRole('button', { name: 'Reverse depreciation-complete status' }).click();
    await box.getByText('Reversal is pending. Normal useful-life validation now applies and the status will clear only when this form saves successfully.').waitFor();
    assert.equal(await form().getByLabel('Useful life (years)').isDisabled(), false);
    await box.getByRole('button', { name: 'Cancel depreciation-complete reversal' }).click();
    assert.equal(await form().getByLabel('Useful life (years)').isDisabled(), true);
    await box.getByRole('button', { name: 'Reverse depreciation-complete status' }).click();
    await stepButton('Tax & Compliance').click();
    // Section 12C is no longer offered for computers: kept, marked as legacy, never changed behind the user's back.
    assert.equal(await form().getByLabel('Tax treatment').inputValue(), 'Section 12C manufacturing plant');
    await form().getByRole('option', { name: 'Section 12C manufacturing plant (legacy — no longer offered for this class)' }).waitFor({ state: 'attached' });
    await form().getByText(/^Review needed\. This asset's tax treatment is no longer offered for Computer\. It has not been changed automatically/).waitFor();
    await stepButton('Change Reason').click();
    await form().getByRole('button', { name: 'Save Changes' }).click();
    await form().getByText('Please describe the reason for this change.').waitFor();
    assert.equal(saved('COMP0001').depreciationCompleteAtTakeOn, true);
    await form().getByLabel('Reason for this change').fill('Asset still in use: depreciation resumes');
    await form().getByRole('button', { name: 'Save Changes' }).click();
    await form().waitFor({ state: 'detached' });
    const server = saved('COMP0001');
    assert.equal(server.depreciationCompleteAtTakeOn, undefined);
    assert.equal(server.taxTreatment, 'Section 12C manufacturing plant');
    assert.deepEqual(
      server.changeHistory.slice(1).map((e) => [e.field, e.oldValue, e.newValue, e.reason]),
      [['depreciationCompleteAtTakeOn', true, null, 'Asset still in use: depreciation resumes']],
    );
  });

  it('straight line to diminishing balance needs the rate, the confirmation and a remaining life', async () => {
    await open('MACH0002');
    await stepButton('Financials').click();
    await form().getByLabel('Diminishing balance').check();
    await form().getByLabel('Annual diminishing-balance rate (%)').fill('');
    await stepButton('Change Reason').click();
    await form().getByRole('button', { name: 'Save Changes' }).click();
    await form().getByText('Enter an explicit annual rate greater than 0 and at most 100%.').waitFor();
    await form().getByLabel('Annual diminishing-balance rate (%)').fill('30');
    await stepButton('Change Reason').click();
    await form().getByRole('button', { name: 'Save Changes' }).click();
    await form().getByText("Confirm that this policy reflects the asset's consumption pattern.").waitFor();
    await form().getByLabel(/I confirm this policy reflects the consumption pattern/).check();
    await stepButton('Change Reason').click();
    await form().getByRole('button', { name: 'Save Changes' }).click();
    const warning = page.getByRole('alertdialog', { name: 'WARNING: Accounting estimate change' });
    await warning.getByLabel('Reason for change').fill('Wear is front-loaded');
    const confirm = warning.getByRole('button', { name: 'Confirm change' });
    assert.equal(await confirm.isDisabled(), true);
    await warning.getByRole('textbox').first().fill('4');
    await confirm.click();
    await form().waitFor({ state: 'detached' });
    const press = saved('MACH0002');
    assert.deepEqual([press.estimateChangeMethod, press.estimateChangeDiminishingBalanceRate, press.estimateChangeUsefulLifeRemaining], ['DiminishingBalance', 30, 4]);
  });

  it("limits the disposal calendar to the asset's in-use date and the open year's end", async () => {
    await page.getByRole('table', { name: 'Assets' }).getByRole('row', { name: /MACH0002/ }).getByRole('button', { name: 'Dispose' }).click();
    const wizard = page.getByRole('dialog', { name: 'Dispose Asset' });
    await wizard.getByRole('button', { name: 'Next: Disposal Details' }).click();
    await wizard.getByText('Must be on or after the Available for Use Date (01/03/2025).').waitFor();
    const date = wizard.getByLabel('Disposal Date', { exact: true });
    await date.fill('15/6/2025');
    await date.press('Tab');
    await date.click();
    const calendar = page.getByRole('dialog', { name: 'Choose date' });
    assert.equal(await calendar.getByRole('button', { name: 'Next year' }).isDisabled(), true);
    assert.equal(await calendar.getByRole('button', { name: 'Previous year' }).isDisabled(), true);
    assert.equal(await calendar.getByRole('button', { name: 'Next month' }).isDisabled(), true);
    assert.equal(await calendar.getByRole('button', { name: 'Choose 30 June 2025' }).isDisabled(), false);
    assert.equal(await calendar.getByRole('button', { name: 'Choose 1 July 2025' }).isDisabled(), true);
    // Escape closes the calendar and leaves the wizard open; a second Escape closes the wizard.
    await date.press('Escape');
    await calendar.waitFor({ state: 'detached' });
    assert.equal(await wizard.isVisible(), true);
    await date.press('Escape');
    await wizard.waitFor({ state: 'detached' });
  });
});

describe('the asset ledger work-in-progress page', () => {
  let app;
  let page;
  let path;
  before(async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.env.LOCALAPPDATA, identifier);
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [] });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
    path = join(folder, 'clients', 'acme_ltd.json');
    const register = readJson(path);
    register.registerSettings.financialYearEnd = 2;
    register.fyEndMonth = 2;
    register.assets = [
      { code: 'WIPC0001', name: 'Site works', assetClass: 'WIP / Capital Work in Progress', cost: 80000, purchaseDate: '2026-04-01', origin: 'imported', isImported: true, changeHistory: [] },
      { code: 'BLDG0001', name: 'Store room', assetClass: 'Buildings', cost: 20000, usefulLife: 40, residualValue: 0, purchaseDate: '2026-05-01', status: 'WIP', wipNotInUse: true, origin: 'manual', isImported: false, changeHistory: [{ timestamp: '2026-05-01 08:00:00', field: 'created', oldValue: null, newValue: 'created', reason: 'Asset added to register' }] },
    ];
    writeFileSync(path, JSON.stringify(register));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.getByRole('button', { name: 'WIP 2' }).click();
    await page.getByRole('table', { name: 'Work in progress' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const row = (code) => page.getByRole('table', { name: 'Work in progress' }).getByRole('row', { name: new RegExp(code) });

  it('transfers a WIP-class balance only once a destination is chosen: Land offered, the WIP class not', async () => {
    await page.getByText('2 work in progress assets').waitFor();
    await row('WIPC0001').getByRole('button', { name: 'Transfer to Register' }).click();
    const dialog = page.getByRole('dialog', { name: 'Transfer to Register' });
    const options = await dialog.getByLabel('Asset class after capitalisation').locator('option').allInnerTexts();
    assert.ok(options.includes('Land'));
    assert.ok(!options.includes('WIP / Capital Work in Progress'));
    await dialog.getByRole('button', { name: 'Confirm transfer' }).click();
    await dialog.getByText('Asset class after capitalisation is required.').waitFor();
    await dialog.getByLabel('Asset class after capitalisation').selectOption('Land');
    await dialog.getByRole('button', { name: 'Confirm transfer' }).click();
    await dialog.waitFor({ state: 'detached' });
    const saved = readJson(path).assets.find((a) => a.code === 'WIPC0001');
    assert.equal(saved.assetClass, 'Land');
    assert.match(saved.availableForUseDate, /^\d{4}-\d{2}-\d{2}$/);
    assert.ok(saved.changeHistory.some((e) => e.field === 'wip_transfer'));
    await page.getByText('1 work in progress asset').waitFor();
  });

  it('cancelling a WIP asset removes it and its history from the register', async () => {
    await row('BLDG0001').getByRole('button', { name: 'Cancel WIP' }).click();
    const dialog = page.getByRole('dialog', { name: 'Cancel WIP asset' });
    await dialog.getByRole('button', { name: 'Cancel WIP asset' }).click();
    await dialog.waitFor({ state: 'detached' });
    assert.deepEqual(readJson(path).assets.map((a) => a.code), ['WIPC0001']);
    await page.getByText('No work-in-progress assets. Mark an asset as WIP when adding it, or import a supported capital-work-in-progress balance.').waitFor();
  });
});

describe('the asset ledger asset label', () => {
  let app;
  let page;
  before(async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.env.LOCALAPPDATA, identifier);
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
      { code: 'MOTO0001', name: 'Bakkie', assetClass: 'Motor vehicles', numberPlate: 'CA 123-456', cost: 300000, residualValue: 50000, usefulLife: 5, purchaseDate: '2024-05-02', origin: 'manual', isImported: false, changeHistory: [] },
    ];
    writeFileSync(path, JSON.stringify(register));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Assets' }).click();
    await page.getByRole('table', { name: 'Assets' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it("shows a QR code that decodes to the vehicle's label text", async () => {
    await page.getByRole('table', { name: 'Assets' }).getByRole('row', { name: /MOTO0001/ }).getByRole('button', { name: 'QR' }).click();
    const dialog = page.getByRole('dialog', { name: 'Asset Label' });
    await dialog.getByText('Scan to read asset details in plain text.').waitFor();
    const code = dialog.getByRole('img', { name: 'QR label for MOTO0001' });
    await code.waitFor();
    assert.equal(await code.evaluate((img) => img.width), 128);
    const shot = join(app.isolation.root, 'label.png');
    // The code has no margin of its own: the decoder is given the image on a white quiet zone.
    const png = await code.evaluate((img) => {
      const canvas = document.createElement('canvas');
      canvas.width = canvas.height = img.naturalWidth + 64;
      const ctx = canvas.getContext('2d');
      ctx.fillStyle = '#fff';
      ctx.fillRect(0, 0, canvas.width, canvas.height);
      ctx.imageSmoothingEnabled = false;
      ctx.drawImage(img, 32, 32);
      return canvas.toDataURL('image/png').split(',')[1];
    });
    writeFileSync(shot, Buffer.from(png, 'base64'));
    const decoded = execFileSync('zbarimg', ['--raw', '-q', shot], { encoding: 'utf8' }).replace(/\n$/, '');
    assert.equal(
      decoded,
      'Asset Ledger\n\nAsset Code: MOTO0001\nAsset Name: Bakkie\nRegistration / Number Plate: CA 123-456\nPurchase Date: 02/05/2024\nStill Active: Yes\nStatus: Active',
    );
    await dialog.getByRole('button', { name: 'Close' }).click();
    await dialog.waitFor({ state: 'detached' });
  });
});
