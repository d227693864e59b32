// The tax program's Current Tax differences tables with rows in them, at the
// two window sizes users keep: the page does not scroll sideways, each row's
// "Remove" stands whole inside the table, a hand-described item's picker and
// description stand apart, and the search box's hint reads whole.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { assertApart, cutHints } from './layout-checks.mjs';
import { differenceLine, startOnFixture } from './tax-return-builder-fixture.mjs';

const amounts = [12500, -48000, 1195000];

describe('the tax differences tables with rows', () => {
  let app;
  let page;
  before(async () => {
    app = await startOnFixture('Karoo Transport Services and Logistics (Pty) Ltd', {
      currentTax: {
        accountingProfit: 2450000,
        permanentDifferences: amounts.map((a, i) => differenceLine('p', i, a)),
        temporaryDifferences: amounts.map((a, i) => differenceLine('t', i, -a)),
      },
    });
    page = app.page;
    await page.getByRole('navigation', { name: 'Tax workpapers' }).getByRole('button', { name: 'Current Tax' }).click();
    await page.getByRole('region', { name: 'Permanent differences' }).getByRole('button', { name: 'Remove' }).nth(2).waitFor();
  });
  after(async () => {
    await app?.stop();
  });

  it('fit the window at 1,200 × 800 and 1,920 × 1,080', async () => {
    for (const size of [{ width: 1200, height: 800 }, { width: 1920, height: 1080 }]) {
      await page.setViewportSize(size);
      const at = `at ${size.width}`;
      assert.equal(await page.evaluate(() => document.scrollingElement.scrollWidth - document.scrollingElement.clientWidth), 0, `the page scrolls sideways ${at}`);
      for (const name of ['Permanent differences', 'Temporary differences']) {
        const table = page.getByRole('region', { name });
        const grid = await table.getByRole('table').boundingBox();
        assert.equal(await table.getByRole('button', { name: 'Remove' }).count(), amounts.length);
        for (let i = 0; i < amounts.length; i++) {
          // The heading row first, then the rows.
          const row = table.getByRole('row').nth(i + 1);
          const remove = row.getByRole('button', { name: 'Remove' });
          const box = await remove.boundingBox();
          assert.ok(box.x + box.width <= grid.x + grid.width, `${name} row ${i + 1}'s Remove ends at ${box.x + box.width}, its table at ${grid.x + grid.width} ${at}`);
          assert.equal(await remove.evaluate((el) => el.scrollWidth <= el.clientWidth), true, `${name} row ${i + 1}'s Remove is cut ${at}`);
          await assertApart([row.getByRole('combobox', { name: 'Item' }), row.getByRole('textbox', { name: 'Manual item description' })], [`${name} row ${i + 1}'s Item`, 'its description']);
        }
        assert.deepEqual(await cutHints(table.getByRole('searchbox')), [], `${name}'s search hint ${at}`);
      }
    }
  });
});
