// The tax program's Deferred Tax tab through the real program in Chromium at
// 1200 x 800, on a workbook whose figures run into the millions and below zero:
// every figure in the schedule, its totals, the rate reconciliation and the
// consistency check reads in the one screen form, whole rand after "R" and a
// no-break space, thousands parted by no-break spaces and a negative led by
// "-" (never in brackets, never with commas).

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { differenceLine, startOnFixture } from './tax-return-builder-fixture.mjs';

const amounts = [1195000, -1195, -500, 2500000.5];
// A DTL turning into a DTA and the reverse: negative balance moves and P&L effects in the millions.
const measured = (i, itemKind) => ({
  id: `row-${i}`,
  description: `Schedule row ${i}`,
  deferredLinkKey: `t-${i}`,
  inputMode: 'measured',
  itemKind,
  openingCarryingAmount: 1000000 + i,
  openingTaxBase: 80000,
  closingCarryingAmount: 90000 + i,
  closingTaxBase: 1700000,
});

const oneForm = /^(?:(?:DTA|DTL) )?-?R\u00a0\d{1,3}(?:\u00a0\d{3})*$/;

describe('the tax program: the Deferred Tax tab figures in one form', () => {
  let app;
  let page;
  before(async () => {
    app = await startOnFixture('Figures (Pty) Ltd', {
      currentTax: {
        accountingProfit: 5000000,
        permanentDifferences: amounts.map((a, i) => differenceLine('p', i, a)),
        temporaryDifferences: amounts.map((a, i) => differenceLine('t', i, -a)),
      },
      deferredTax: { schedule: [measured(0, 'asset'), measured(1, 'liability'), measured(2, 'asset')], priorYearReview: [] },
    });
    page = app.page;
    await page.setViewportSize({ width: 1200, height: 800 });
    await page.getByRole('navigation', { name: 'Tax workpapers' }).getByRole('button', { name: 'Deferred Tax' }).click();
    await page.getByText('Total DTA:').waitFor();
    await page.getByRole('columnheader', { name: 'Temp diff amount (R)' }).waitFor();
  });
  after(async () => {
    await app?.stop();
  });

  it('shows every figure as whole rand with spaced thousands and a leading minus', async () => {
    const figures = (await page.locator('td.tax-amount').allInnerTexts()).map((t) => t.trim()).filter((t) => t !== '—' && t !== 'nil');
    const wrong = figures.filter((t) => !oneForm.test(t));
    assert.deepEqual(wrong, [], 'figures in another form');
    // The fixture puts negatives and millions on the screen, so the form is seen on both.
    for (const seen of ['-R\u00a01\u00a0195', '-R\u00a0500', 'R\u00a01\u00a0195\u00a0000', '-R\u00a0683\u00a0100', '-R\u00a01\u00a0680\u00a0292', 'DTA R\u00a0434\u00a0700', 'DTL R\u00a0248\u00a0400']) {
      assert.ok(figures.includes(seen), `${JSON.stringify(seen)} among ${figures.length} figures`);
    }
    const totals = await page.getByText(/^Total DTA:/).first().innerText();
    const parts = totals.match(/Total DTA: (.+) · Total DTL: (.+) · Net deferred tax balance: (.+?)(?: \((?:DTA|DTL|net)\))?$/);
    assert.ok(parts, totals);
    for (const figure of parts.slice(1)) assert.match(figure, oneForm);
  });
});
