// A long workbook through the real program in Chromium: 1,000 permanent and
// 1,000 temporary differences and 200 deferred tax rows. Each tab draws only
// the rows near its view, the table still counts every row for a screen
// reader, the last row is reached by scrolling, a row being typed in stays
// drawn when scrolled away, and the header shows a long company name cut
// with an ellipsis, the responsible person whole after the separator.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { differenceLine, numberedLines, numberedScheduleRows, startOnFixture } from './tax-return-builder-fixture.mjs';

const LINES = 1000;
const ROWS = 200;
const COMPANY = 'Mokoena Logistics and Long Distance Transport Services (Pty) Ltd';
const PERSON = 'Thandiwe Nomvula Preparer';

// Two temporary lines of one link group, so that the schedule row linked to the group marks them "Linked".
const leavePay = (id, description, amount) => ({ ...differenceLine('t', 0, amount), id, description, optionLabel: 'Provision for leave pay', deferredLinkKey: 'leave_pay', isCustom: false });

describe('the tax program on a long workbook', () => {
  let app;
  let page;

  before(async () => {
    app = await startOnFixture(COMPANY, {
      responsiblePerson: PERSON,
      currentTax: {
        accountingProfit: 5000000,
        permanentDifferences: numberedLines('p', LINES),
        temporaryDifferences: [
          leavePay('t-leave-now', 'Provision for leave pay - current year', 5000),
          leavePay('t-leave-before', 'Provision for leave pay - previous year', -4000),
          ...numberedLines('t', LINES - 2),
        ],
      },
      deferredTax: {
        schedule: [
          { id: 'row-leave', description: 'Leave pay', deferredLinkKey: 'leave_pay', inputMode: 'measured', itemKind: 'liability', openingCarryingAmount: 4000, openingTaxBase: 0, closingCarryingAmount: 5000, closingTaxBase: 0 },
          ...numberedScheduleRows(ROWS - 1),
        ],
        priorYearReview: [],
      },
    });
    page = app.page;
    page.setDefaultTimeout(60000);
  });
  after(async () => {
    await app?.stop();
  });

  const tab = (name) => page.getByRole('navigation', { name: 'Tax workpapers' }).getByRole('button', { name });
  const drawnScheduleRows = () => page.locator('[data-guide-deferred-row-id]').count();

  // Scrolled to the foot as a user would, again as the drawn rows' measured
  // heights lengthen the table, until no row is left below.
  const scrollToFoot = () =>
    page.waitForFunction(() => {
      const box = document.querySelector('[data-windowed-list]:has(table[aria-label="Deferred tax rows"])');
      box.scrollTo(0, box.scrollHeight);
      const bodies = [...box.querySelectorAll('tbody[data-window-key]')];
      return bodies.at(-1)?.dataset.windowKey === 'row-198' && !bodies.at(-1).nextElementSibling?.hasAttribute('data-window-spacer');
    }, null, { polling: 100 });

  it('draws a few of the 200 schedule rows, counts them all, and reaches the last by scrolling', async () => {
    await tab('Deferred Tax').click();
    const table = page.getByRole('table', { name: 'Deferred tax rows' });
    await table.locator('[data-row-id="row-0"]').waitFor();
    const drawn = await drawnScheduleRows();
    assert.ok(drawn > 0 && drawn < 60, `${drawn} of ${ROWS} schedule rows drawn`);
    // Every drawn row carries its place in the whole table: from the top, the header being row 1, and at the foot the last row is the count.
    const rowCount = Number(await table.getAttribute('aria-rowcount'));
    assert.ok(rowCount > ROWS, `aria-rowcount ${rowCount}`);
    const places = () => table.locator('tr[aria-rowindex]').evaluateAll((rows) => rows.map((row) => Number(row.getAttribute('aria-rowindex'))));
    const top = await places();
    assert.deepEqual(top, top.map((_, k) => k + 2));
    await scrollToFoot();
    const last = table.locator(`[data-row-id="row-${ROWS - 2}"]`);
    const foot = await places();
    assert.equal(Math.max(...foot), rowCount);
    assert.deepEqual(foot, foot.map((_, k) => foot[0] + k));
    assert.equal(await last.getByRole('textbox', { name: 'Description' }).inputValue(), `Schedule row ${ROWS - 2}`);
    assert.equal(await table.locator('[data-row-id="row-0"]').count(), 0, 'the first row is let go once far out of view');
  });

  it('keeps the row being typed in drawn and focused when it is scrolled far away, and stores what was typed', async () => {
    const table = page.getByRole('table', { name: 'Deferred tax rows' });
    const box = page.locator('[data-windowed-list]').filter({ has: table });
    const description = table.locator(`[data-row-id="row-${ROWS - 2}"]`).getByRole('textbox', { name: 'Description' });
    await scrollToFoot();
    await description.focus();
    await page.keyboard.press('End');
    await page.keyboard.type(' (typed)');
    await box.evaluate((element) => element.scrollTo(0, 0));
    await table.locator('[data-row-id="row-0"]').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.closest('[data-row-id]')?.getAttribute('data-row-id')), `row-${ROWS - 2}`);
    await page.keyboard.press('Tab');
    await tab('Current Tax').click();
    await tab('Deferred Tax').click();
    await table.locator('[data-row-id="row-0"]').waitFor();
    await scrollToFoot();
    assert.equal(await description.inputValue(), `Schedule row ${ROWS - 2} (typed)`);
  });

  it('switches through all five tabs with a bounded number of rows drawn on each', async () => {
    for (const name of ['Current Tax', 'Deferred Tax', 'Reconciliation / Review', 'Journals', 'Disclosures', 'Current Tax']) {
      await tab(name).click();
      await page.locator('main.tax-page > h2', { hasText: name }).waitFor();
      const rows = await page.locator('[data-row-id]').count();
      assert.ok(rows < 150, `${rows} rows drawn on ${name}`);
    }
    // The differences tables reach their last line by scrolling.
    const temporary = page.getByRole('region', { name: 'Temporary differences' });
    await temporary.locator('[data-windowed-list]').evaluate((box) => box.scrollTo(0, box.scrollHeight));
    await temporary.locator(`[data-row-id="t-${LINES - 3}"]`).waitFor();
  });

  it('separates a linked line\'s description from its "Linked" mark', async () => {
    const row = page.getByRole('region', { name: 'Temporary differences' }).locator('[data-row-id="t-leave-now"]');
    await page.getByRole('region', { name: 'Temporary differences' }).locator('[data-windowed-list]').evaluate((box) => box.scrollTo(0, 0));
    await row.getByRole('button', { name: 'Linked into Leave pay' }).waitFor();
    assert.match(await row.innerText(), /Provision for leave pay - current year Linked/);
  });

  for (const [width, height, cut] of [
    [1200, 800, true],
    [1920, 1080, false],
  ]) {
    it(`shows the header's company and person properly at ${width} × ${height}`, async () => {
      await page.setViewportSize({ width, height });
      const identity = page.locator('.tax-topbar__identity');
      assert.equal(await identity.getAttribute('title'), `${COMPANY} · ${PERSON}`);
      assert.equal(await identity.textContent(), `${COMPANY} · ${PERSON}`);
      const shown = await identity.evaluate((element) => {
        const [company, person] = element.children;
        const style = getComputedStyle(company);
        const box = person.getBoundingClientRect();
        return {
          companyCut: company.scrollWidth > company.clientWidth,
          ellipsis: style.textOverflow,
          personText: person.textContent,
          personWhole: person.scrollWidth <= person.clientWidth && box.right <= window.innerWidth,
          personAfterCompany: box.left >= company.getBoundingClientRect().right - 1,
        };
      });
      assert.equal(shown.companyCut, cut);
      assert.equal(shown.ellipsis, 'ellipsis');
      assert.equal(shown.personText, ` · ${PERSON}`);
      assert.ok(shown.personWhole, 'the person is shown whole');
      assert.ok(shown.personAfterCompany);
    });
  }
});
