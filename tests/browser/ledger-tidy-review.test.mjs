// Review in the real ledger tidy, on a sectioned export with a running
// balance: a dated "Opening balance" line given the fate Opening balance, a
// row with no readable date, and an account total whose caption and amounts
// a page break put on two pages. Every account counts once among agree,
// differ and not supplied (the reading's summary too); Keep on the dateless
// row is refused in words; the page-cut total says why it stays blocked; and
// reopening the window continues on Review with the fates as they were.

import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { fillYearEndAndClient, isolatedEnvironment, openAndAssignColumns, openReview, startProgram } from './harness.mjs';

const ledgerText = [
  'Date,Account,Reference,Description,Debit,Credit,Balance',
  ',10100 - Bank,,,,,',
  '2025-03-01,,OB,Opening balance,100.00,,100.00',
  '2025-03-05,,R1,Receipt,50.00,,150.00',
  '2025-03-06,,P1,Payment,,20.00,130.00',
  'soon,,X1,Mystery,10.00,,140.00',
  ',40000 - Sales,,,,,',
  '2025-03-05,,R1,Sale,,50.00,-50.00',
  ',,,Account total,,,',
  'Page 1 of 2,,,,,,',
  'Date,Account,Reference,Description,Debit,Credit,Balance',
  ',,,,,50.00,',
  '',
].join('\n');

const cutTotal =
  "These amounts belong to the account total line above them, which a page break cut; the total could not be proven against its account's rows. It stays blocked. Check the total against the source, then choose Audit trail total to leave it out.";
const keepRefused =
  'Row 6 was not kept: a posting needs a date, and this row has none that can be read. To keep it, give it a readable date in the source (or choose the right Date column and date order in Layout), then read the source again. Until then it stays blocked, or choose another fate for it.';

/** Keeps the summary of every reading the page is answered with. */
async function watchSummaries(page) {
  const summaries = [];
  await page.route(
    (url) => url.pathname === '/__ledvik/invoke',
    async (route) => {
      const body = JSON.parse(route.request().postData() ?? '{}');
      if (body.name !== 'apply_layout') return route.continue();
      const response = await route.fetch();
      const reply = await response.json();
      if (reply.ok) summaries.push(reply.value.summary);
      return route.fulfill({ response, body: JSON.stringify(reply) });
    },
  );
  return summaries;
}

const sourceControls = async (page) =>
  (await page.locator('.figure', { hasText: 'Source controls' }).locator('dd').innerText()).split('\n');

describe('reviewing a sectioned export in the real program', () => {
  const iso = isolatedEnvironment();
  const ledger = join(iso.root, 'ledger.csv');
  writeFileSync(ledger, ledgerText);
  after(() => iso.cleanup());

  it('counts every account once, refuses Keep without a date, explains a page-cut total and reopens on Review', async () => {
    let app = await startProgram({ isolation: iso, dialogAnswers: [ledger] });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1200, height: 800 });
      const summaries = await watchSummaries(page);
      await openAndAssignColumns(page, [
        ['A', 'Date'],
        ['B', 'Account code'],
        ['C', 'Reference'],
        ['D', 'Description'],
        ['E', 'Debit'],
        ['F', 'Credit'],
        ['G', 'Cumulative'],
      ]);
      await page.getByRole('radio', { name: /Account sits in a heading/ }).check();
      await fillYearEndAndClient(page, '31/03/2025', 'Acme');
      // The first postings and the kept postings show their dates as the date fields take them.
      const preview = page.locator('aside', { has: page.getByRole('heading', { name: 'How the first postings will look' }) });
      const previewDate = preview.getByRole('row', { name: /Receipt/ }).getByRole('cell', { name: '05/03/2025', exact: true });
      await previewDate.waitFor();
      assert.ok(await previewDate.evaluate((cell) => cell.scrollWidth <= cell.clientWidth), 'the whole date shows in the narrow preview');
      await openReview(page);
      const kept = page.locator('section[aria-labelledby="kept-heading"]');
      await kept.getByRole('row', { name: /Receipt/ }).getByRole('cell', { name: '05/03/2025', exact: true }).waitFor();
      assert.equal(await kept.getByText(/\d{4}-\d\d-\d\d/).count(), 0, 'no kept posting shows its date as stored');
      await page.getByRole('heading', { name: 'Rows needing review: 3' }).waitFor();
      await page.getByRole('row', { name: /^12\b/ }).getByText(cutTotal).waitFor();

      // The dated opening line given its fate: the account prints a control that cannot be checked.
      await page.getByLabel('Fate for row 3').selectOption({ label: 'Opening balance' });
      await page.getByRole('heading', { name: 'Rows needing review: 2' }).waitFor();
      assert.deepEqual(await sourceControls(page), ['0 agree', '0 differ', '2 not supplied']);
      await page.getByText('1 account has no opening/closing control in the source.', { exact: false }).waitFor();
      await page
        .getByText('1 account prints an opening, closing or account-total line that could not be checked against its postings', { exact: false })
        .waitFor();
      const summary = summaries.at(-1);
      assert.equal(summary.accounts, 2);
      assert.equal(summary.accountsReconciled + summary.accountsDiverged + summary.accountsWithoutRunningBalance, summary.accounts);

      // Keep on the row without a date is refused where it was chosen, and nothing is read again.
      const readings = summaries.length;
      const fate = page.getByLabel('Fate for row 6');
      await fate.selectOption({ label: 'Keep' });
      await page.getByRole('alert').filter({ hasText: keepRefused }).waitFor();
      assert.equal(await fate.inputValue(), 'blocked');
      assert.equal(summaries.length, readings);
      await page.getByRole('heading', { name: 'Rows needing review: 2' }).waitFor();
      await page.getByRole('row', { name: /^6\b/ }).screenshot({ path: '/work/wt/shots/tidy/tidy-keep-refused-row.png' });
      await page.screenshot({ path: '/work/wt/shots/tidy/tidy-review-1200.png', fullPage: true });
    } finally {
      await app.stop();
    }

    // Reopened: the unchanged source continues on Review, its fates as they were.
    app = await startProgram({ isolation: iso, dialogAnswers: [] });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1920, height: 1080 });
      await page.getByRole('button', { name: 'Continue with this workbook' }).click();
      await page.getByRole('heading', { name: 'Review this reading' }).waitFor({ timeout: 30000 });
      await page.getByRole('heading', { name: 'Rows needing review: 2' }).waitFor();
      assert.equal(await page.getByLabel('Fate for row 3').count(), 0, 'the opening line is no longer open');
      assert.deepEqual(await sourceControls(page), ['0 agree', '0 differ', '2 not supplied']);
      await page.screenshot({ path: '/work/wt/shots/tidy/tidy-reopened-review-1920.png' });
    } finally {
      await app.stop();
    }
  });
});
