// The asset ledger's asset list through the real program in Chromium, on a
// scratch register of 250 listed assets: the row pager, the search that
// returns to the first page and the "need tax info" filter.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const identifier = 'com.ledvik.assetledger';
const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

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
    await intro.getByText('5 needs tax info').waitFor();
    await intro.getByText('245 tax supplied').waitFor();
    await intro.getByRole('button', { name: 'Got it' }).click();
    assert.equal(await intro.count(), 0);
    const keys = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('ledvik.ldg.taxStateIntroDismissed.')));
    assert.equal(keys.length, 1);
  });
});
