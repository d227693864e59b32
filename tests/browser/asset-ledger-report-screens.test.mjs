// The asset ledger's reports screen and dashboard through the real program in
// Chromium, with a scratch register and scripted native dialogs: the
// deferred-tax gate cleared by a bulk treatment and the take-on election,
// each tab's export in a projection year (the Disposed Assets sheet is
// styled, with its title in A1, and has no disclaimer; a projection year has
// no disposals to export), the PPE note in
// print, a disposal reversed, and the full-register audit pack saved and
// cancelled.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const identifier = 'com.ledvik.assetledger';
const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));
const pad = (n) => String(n).padStart(2, '0');
const today = () => {
  const d = new Date();
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
};

describe('the asset ledger reports screen', () => {
  let app;
  let page;
  let path;
  const inProgress = new Date().getMonth() + 1 <= 2 ? new Date().getFullYear() : new Date().getFullYear() + 1;
  const projection = inProgress + 2;
  const asset = (fields) => ({ origin: 'manual', isImported: false, changeHistory: [], usefulLife: 5, ...fields });
  const wearAndTear = { taxTreatment: 'Section 11(e) wear-and-tear', taxPeriod: 3 };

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
    register.taxRate = 27;
    register.assets = [
      asset({ code: 'COMP0001', name: 'Laptop', assetClass: 'Computer', cost: 1200, usefulLife: 3, purchaseDate: `${inProgress - 2}-06-01`, ...wearAndTear }),
      asset({ code: 'MOTO0001', name: 'Leased bakkie', assetClass: 'Motor vehicles', cost: 300000, purchaseDate: `${inProgress - 2}-04-01`, isLeased: true, ...wearAndTear }),
      asset({
        code: 'COMP0002',
        name: 'Old server',
        assetClass: 'Computer',
        cost: 9000,
        usefulLife: 3,
        purchaseDate: `${inProgress - 4}-05-01`,
        takeOnDate: `${inProgress - 2}-03-01`,
        takeOnAccDepreciation: 3000,
        taxUnconfirmed: true,
      }),
      asset({
        code: 'MACH0001',
        name: 'Lathe',
        assetClass: 'Machinery',
        cost: 10000,
        purchaseDate: `${inProgress - 2}-03-01`,
        ...wearAndTear,
        estimateChangeDate: `${projection - 1}-06-01`,
        estimateChangeCarryingAmount: 4000,
        estimateChangeUsefulLifeRemaining: 4,
        estimateChangeMethod: 'StraightLine',
      }),
      ...['OFFI0001', 'OFFI0002', 'OFFI0003'].map((code) =>
        asset({ code, name: `Desk ${code}`, assetClass: 'Office equipment', cost: 600, purchaseDate: `${inProgress - 1}-03-01`, taxUnconfirmed: true }),
      ),
      asset({
        code: 'FURN0001',
        name: 'Couch',
        assetClass: 'Furniture & fittings',
        cost: 2000,
        purchaseDate: `${inProgress - 3}-04-01`,
        disposed: true,
        disposalDate: `${inProgress - 1}-06-15`,
        proceeds: 500,
        status: 'Disposed',
        ...wearAndTear,
      }),
    ];
    writeFileSync(path, JSON.stringify(register));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    // The program takes its dialogs' answers in order over its whole run: the
    // four tab exports, then the pack cancelled and the pack saved.
    app.answerDialogs([...['PPE Note', 'Tax Rundown', 'Deferred Tax', 'Leased Assets', 'IAS 8 Disclosure'].map(saved), null, saved('pack')]);
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const main = () => page.getByRole('main');
  const saved = (name) => join(app.isolation.root, `${name.replace(/ /g, '_')}.xlsx`);
  const tab = (name) => main().getByRole('tab', { name }).click();

  it('shows the dashboard with the gate blocking deferred tax and the cost ring', async () => {
    await main().getByText('Not available').waitFor();
    await main().getByText('4 assets need a confirmed tax position — see the Deferred Tax report').waitFor();
    await main().getByRole('img', { name: 'Cost by asset class' }).waitFor();
    const before = await main().getByRole('region', { name: 'Year activity' }).innerText();
    await main().getByRole('button', { name: 'As of today' }).click();
    await main().getByText(/^Position as of today · /).waitFor();
    assert.equal(await main().getByRole('region', { name: 'Year activity' }).innerText(), before);
  });

  it('clears the deferred-tax gate by a bulk treatment and then records the election', async () => {
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Reports' }).click();
    await tab('Deferred Tax');
    const office = main().getByLabel('Tax treatment for Office equipment');
    await office.selectOption({ label: 'Section 11(e) wear-and-tear' });
    await main().getByRole('button', { name: 'Apply to all 3' }).click();
    await main().getByText('Deferred tax is not available yet — 1 asset to resolve').waitFor();
    const saved = readJson(path).assets.filter((a) => a.assetClass === 'Office equipment');
    assert.deepEqual(
      saved.map((a) => [a.taxTreatment, a.taxUnconfirmed ?? null]),
      Array(3).fill(['Section 11(e) wear-and-tear', null]),
    );

    await main().getByRole('button', { name: 'Exclude take-on assets by election…' }).click();
    await main().getByText('1 take-on asset will be excluded from deferred tax.').waitFor();
    const record = main().getByRole('button', { name: 'Record this election' });
    assert.equal(await record.isDisabled(), true);
    await main().getByLabel('I have read the consequences above and I am recording this election for this register.').check();
    await record.click();
    await main().getByText('Total Deferred Tax Liability').or(main().getByText('Total Deferred Tax Asset')).or(main().getByText('Total Net Deferred Tax')).first().waitFor();
    assert.equal(readJson(path).registerSettings.takeOnTaxDeferralElectedOn, today());
    // The excluded take-on asset's date reads as the date fields take it.
    const excluded = main().getByRole('row').filter({ has: page.getByRole('cell', { name: 'COMP0002', exact: true }) });
    assert.equal(await excluded.getByRole('cell').last().textContent(), `01/03/${inProgress - 2}`);
  });

  it('in a projection year writes the projection text in A1 of each tab export', async () => {
    await main().getByLabel('Target reporting year').selectOption(String(projection));
    await main().getByText(`Projection View: FY ${projection} — Estimates only.`).waitFor();
    for (const [name, sheet] of [
      ['PPE Note', 'PPE Note'],
      ['Tax Rundown', 'Tax Rundown'],
      ['Deferred Tax', 'Deferred Tax'],
      ['Leased Assets', 'Leased Assets'],
      ['IAS 8 Disclosure', 'IAS 8 Disclosure'],
    ]) {
      await tab(name);
      const workbook = saved(sheet);
      await main().getByRole('button', { name: 'Export to Excel' }).first().click();
      await main().getByText('Excel export saved.').waitFor();
      const book = new ExcelJS.Workbook();
      await book.xlsx.readFile(workbook);
      assert.equal(book.getWorksheet(sheet).getCell('A1').value, `DRAFT: PROJECTION FOR FY ${projection}`, name);
    }
    // The Disposed Assets sheet keeps its fixed layout with its title in A1; a
    // projection year lies after today, so it holds no disposal to export.
    await tab('Disposed Assets');
    await main().getByText('No disposed assets were recorded in this financial year.').waitFor();
    assert.equal(await main().getByRole('button', { name: 'Export to Excel' }).isDisabled(), true);
    // The year is the frame's: the other two screens show the same projection notice.
    const nav = page.getByRole('navigation', { name: 'Register' });
    for (const screen of ['Dashboard', 'Depreciation', 'Reports']) {
      await nav.getByRole('button', { name: screen }).click();
      await main().getByText(`Projection View: FY ${projection} — Estimates only.`).waitFor();
    }
  });

  it('prints the PPE note tables and the projection paragraph without the tab bar', async () => {
    await tab('PPE Note');
    await page.emulateMedia({ media: 'print' });
    try {
      await main().getByText('Carrying-amount reconciliation').waitFor();
      await main().getByText('Cost and accumulated depreciation balances').waitFor();
      assert.equal(await main().locator('[data-projection-print]').isVisible(), true);
      assert.equal(await main().locator('[data-projection-print]').innerText(), `DRAFT: PROJECTION FOR FY ${projection}`);
      assert.equal(await main().getByRole('tablist').isVisible(), false);
      assert.equal(await page.getByRole('navigation', { name: 'Register' }).isVisible(), false);
      assert.equal(await page.locator('style[data-ledvik-print]').count(), 1);
    } finally {
      await page.emulateMedia({ media: 'screen' });
    }
    assert.equal(await main().getByText('Carrying-amount reconciliation').isVisible(), false);
  });

  it('reverses a disposal from the Disposed Assets tab', async () => {
    await main().getByLabel('Target reporting year').selectOption(String(inProgress));
    await tab('Disposed Assets');
    await main().getByRole('button', { name: 'Reverse Disposal' }).click();
    const dialog = page.getByRole('dialog', { name: 'Reverse Disposal' });
    const submit = dialog.getByRole('button', { name: 'Reverse Disposal' });
    await dialog.getByRole('textbox').fill('   ');
    assert.equal(await submit.isDisabled(), true);
    await dialog.getByRole('textbox').fill('Recorded against the wrong asset');
    await submit.click();
    await dialog.waitFor({ state: 'detached' });
    await main().getByText('No disposed assets were recorded in this financial year.').waitFor();
    const couch = readJson(path).assets.find((a) => a.code === 'FURN0001');
    assert.notEqual(couch.disposed, true);
  });

  it('saves the full register pack, and says so when the save is cancelled', async () => {
    const workbook = saved('pack');
    const button = main().getByRole('button', { name: 'Export the full register to Excel for the auditors' });
    await button.click();
    await main().getByText('Export cancelled.').waitFor();
    assert.equal(existsSync(workbook), false);
    await button.click();
    await main().getByText(`Full register export saved to ${workbook}.`).waitFor({ timeout: 60000 });
    assert.equal(existsSync(workbook), true);
  });
});
