// The prior-year deferred tax review through the real program in Chromium, on a
// fixture workbook saved through the program's own command: its rows mirror the
// schedule, the typed AFS figures and references stay across reopening (and a
// renamed row keeps its figure), the footer totals and Escape closing it.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startOnFixture } from './tax-return-builder-fixture.mjs';

const nbsp = (text) => text.replace(/ /g, '\u00a0');

describe('the prior-year deferred tax review', () => {
  let app;
  let page;

  before(async () => {
    app = await startOnFixture('Fixture Review (Pty) Ltd', {
      currentTax: { accountingProfit: 500000 },
      deferredTax: {
        // At 27%: carrying amount 100,000 over tax base 60,000 on an asset is a liability of 10,800;
        // the balance-only asset opens at 5,000.
        schedule: [
          { id: 'row-plant', description: 'Plant and machinery', inputMode: 'measured', itemKind: 'asset', openingCarryingAmount: 100000, openingTaxBase: 60000, closingCarryingAmount: 90000, closingTaxBase: 50000 },
          { id: 'row-leave', description: 'Leave pay', inputMode: 'manual', position: 'asset', openingBalance: 5000, closingBalance: 6000 },
        ],
        priorYearReview: [],
      },
    });
    page = app.page;
    await page.getByRole('navigation', { name: 'Tax workpapers' }).getByRole('button', { name: 'Deferred Tax' }).click();
  });
  after(async () => {
    await app?.stop();
  });

  const dialog = () => page.getByRole('dialog', { name: 'Prior-year deferred tax balance review' });
  const openReview = async () => {
    await page.getByRole('button', { name: 'Yes — open review' }).click();
    await dialog().waitFor();
  };
  const bodyRows = async () =>
    dialog()
      .locator('tbody tr')
      .evaluateAll((rows) =>
        rows.map((row) => {
          const cells = [...row.querySelectorAll('td')];
          return {
            item: cells[0].textContent,
            schedule: cells[1].textContent,
            afs: cells[2].querySelector('input').value,
            difference: cells[3].textContent,
            status: cells[4].textContent,
            reference: cells[5].querySelector('input').value,
          };
        }),
      );
  const footer = () => dialog().locator('tfoot tr').evaluate((row) => [...row.querySelectorAll('th, td')].map((cell) => cell.textContent));
  const commit = async (field, text) => {
    await field.click();
    await field.fill(text);
    await field.press('Enter');
  };

  it('mirrors the schedule rows with their openings, nothing typed yet', async () => {
    await openReview();
    assert.deepEqual(await bodyRows(), [
      { item: 'Plant and machinery', schedule: nbsp('-R 10 800'), afs: '0', difference: nbsp('-R 10 800'), status: 'Investigate', reference: '' },
      { item: 'Leave pay', schedule: nbsp('R 5 000'), afs: '0', difference: nbsp('R 5 000'), status: 'Investigate', reference: '' },
    ]);
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Close review');
  });

  it('takes the AFS figures and references and totals them in the footer', async () => {
    await commit(dialog().getByLabel('Plant and machinery signed prior-year AFS balance'), '-10800');
    await commit(dialog().getByLabel('Leave pay signed prior-year AFS balance'), '4000');
    await dialog().getByLabel('Leave pay review reference').fill('Signed 2025 AFS, note 8');
    assert.deepEqual(
      (await bodyRows()).map((r) => [r.afs, r.difference, r.status, r.reference]),
      [
        ['-10,800', nbsp('R 0'), 'Agrees', ''],
        ['4,000', nbsp('R 1 000'), 'Investigate', 'Signed 2025 AFS, note 8'],
      ],
    );
    assert.deepEqual(await footer(), ['Total', nbsp('-R 5 800'), nbsp('-R 6 800'), nbsp('R 1 000'), '']);
  });

  it('closes on Escape, the focus back on the button that opened it', async () => {
    await page.keyboard.press('Escape');
    await dialog().waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Yes — open review');
    // Escape closed the review only: the page is still the Deferred Tax tab.
    await page.getByRole('region', { name: 'Deferred tax schedule' }).waitFor();
  });

  it('keeps the figures and references on reopening, a renamed row keeping its own, and mirrors a new row', async () => {
    const descriptions = page.getByRole('region', { name: 'Deferred tax schedule' }).getByRole('textbox', { name: 'Description' });
    await descriptions.nth(1).fill('Leave pay provision');
    await page.getByRole('button', { name: '+ Add row: I only have the deferred tax balance' }).click();
    await openReview();
    assert.deepEqual(
      (await bodyRows()).map((r) => [r.item, r.afs, r.status, r.reference]),
      [
        ['Plant and machinery', '-10,800', 'Agrees', ''],
        ['Leave pay provision', '4,000', 'Investigate', 'Signed 2025 AFS, note 8'],
        ['(untitled deferred tax row)', '0', 'Agrees', ''],
      ],
    );
    assert.deepEqual(await footer(), ['Total', nbsp('-R 5 800'), nbsp('-R 6 800'), nbsp('R 1 000'), '']);
    await dialog().getByRole('button', { name: 'Close review' }).click();
    await dialog().waitFor({ state: 'detached' });
  });
});
