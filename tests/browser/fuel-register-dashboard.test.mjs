// The fuel register's dashboard through the real program in Chromium: the
// selected period's next action, whose button opens its page on its
// record, its stages, the side menu's Next, Current and Done marks and the
// posting receipt's way on, all from the same workflow, and the note of
// what to ask the client copied to the clipboard.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { seed, setUpCompany, weeklySheet as sheet } from './fuel-register-fixtures.mjs';

// The set-up company with an activity, July selected, a purchase in July and
// two of its weekly sheets printed and not yet captured.
function companyDocument() {
  const base = setUpCompany('Karoo Farms');
  return {
    ...base,
    activities: [{ id: 'act-1', code: 'IRR', name: 'Irrigation', defaultEligibility: 'qualifying', active: true }],
    purchases: [{ id: 'pur-1', date: '2026-07-02', supplier: 'Fuel Co', invoiceNumber: 'INV-1', litresMl: 500000, destinationKind: 'tank', destinations: [] }],
    sheets: [sheet('sh-w29', '2026-W29', '2026-07-13', '2026-07-19', 'Printed'), sheet('sh-w28', '2026-W28', '2026-07-06', '2026-07-12', 'Printed')],
    periods: [{ id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' }],
    selectedPeriodId: 'p-jul',
  };
}

const title = (page) => page.locator('.fuel-page-title');
const menu = (page) => page.getByRole('navigation', { name: 'Fuel register pages' });
const menuButton = (page, label) => menu(page).getByRole('button', { name: label, exact: true });

// Each side-menu page with its mark: "Next", "Current", "✓" or none.
async function marks(page) {
  return menu(page)
    .locator('.fuel-menu-button')
    .evaluateAll((buttons) =>
      buttons.map((b) => {
        const mark = b.querySelector('.fuel-menu-mark, .fuel-menu-done');
        const described = b.getAttribute('aria-describedby');
        return [b.querySelector('.fuel-menu-label').textContent, mark ? mark.textContent.trim() : '', described ? document.getElementById(described) === mark : mark === null];
      }),
    );
}

describe('the fuel register dashboard', () => {
  let app;
  let page;

  before(async () => {
    const iso = isolatedEnvironment();
    seed(iso, [['ent-karoo', companyDocument()]]);
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
    page = app.page;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('names the next action of the selected period and marks the side menu from it', async () => {
    const action = page.locator('.dashboard-action');
    assert.equal(await action.locator('h3').textContent(), 'Capture returned sheet');
    assert.equal(
      await action.locator('p').nth(1).textContent(),
      'KARO-TA1-2026-W28 for 6-12 Jul has not been posted. PDF import remains review-first and never auto-posts.',
    );
    assert.equal(await action.locator('.dashboard-action-facts').textContent(), '1 item');
    assert.match(await page.locator('.dashboard-context').textContent(), /Karoo Farms.*July 2026.*Period status: Draft/);
    const stages = await page.locator('.dashboard-stage').evaluateAll((all) => all.map((b) => [b.querySelector('.dashboard-stage-label').textContent, b.querySelector('.dashboard-stage-status').textContent]));
    assert.deepEqual(stages, [
      ['1. Setup', 'Complete'],
      ['2. Purchases', 'Complete'],
      ['3. Weekly sheets', 'Needs attention'],
      ['4. Capture and dips', 'Needs attention'],
      ['5. Tank reconciliation', 'Not applicable'],
      ['6. Eligibility review', 'Not applicable'],
      ['7. Period sign-off', 'Not applicable'],
      ['8. VAT201 review', 'Not applicable'],
      ['9. Evidence workbook', 'Blocked'],
    ]);
    assert.deepEqual(await marks(page), [
      ['How it works', '✓', true],
      ['Dashboard', '', true],
      ['Company', '✓', true],
      ['Tanks', '✓', true],
      ['Assets', '✓', true],
      ['Activities', '✓', true],
      ['Claim periods', '✓', true],
      ['Purchases', '✓', true],
      ['Weekly sheets', '✓', true],
      ['Sheet capture', 'Next', true],
      // Nothing is issued yet: the review steps are not ticked as done.
      ['Exceptions / close', '', true],
      ['Eligibility review', '', true],
      ['Eligible litres', '', true],
      ['VAT201 summary', '', true],
      ['Exports', '', true],
      ['Audit log', '', true],
    ]);
  });

  it("opens the action's page on its sheet, and the menu then marks it Current", async () => {
    await page.locator('.dashboard-action').getByRole('button', { name: 'Continue: Capture week 6-12 Jul', exact: true }).click();
    await title(page).filter({ hasText: 'Sheet capture and review' }).waitFor();
    await page.getByText('Sheet KARO-TA1-2026-W28.', { exact: true }).waitFor();
    assert.match(await page.locator('.capture-summary').textContent(), /Capturing: TA1 · week 2026-W28 · status: Printed/);
    assert.equal(await menuButton(page, 'Sheet capture').getAttribute('aria-current'), 'page');
    assert.equal(await menuButton(page, 'Sheet capture').locator('.fuel-menu-mark').textContent(), 'Current');
  });

  it("passes the next action's sheet when the menu's Next page is pressed", async () => {
    await page.getByLabel('Other sheets').selectOption('sh-w29');
    await page.getByText('Sheet KARO-TA1-2026-W29.', { exact: true }).waitFor();
    await menuButton(page, 'Weekly sheets').click();
    await title(page).filter({ hasText: 'Weekly issue sheets' }).waitFor();
    assert.equal(await menuButton(page, 'Sheet capture').locator('.fuel-menu-mark').textContent(), 'Next');
    await menuButton(page, 'Sheet capture').click();
    await page.getByText('Sheet KARO-TA1-2026-W28.', { exact: true }).waitFor();
  });

  it("opens a stage's page from the workflow", async () => {
    await menuButton(page, 'Dashboard').click();
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    await page.locator('.dashboard-stage').filter({ hasText: '2. Purchases' }).click();
    await title(page).filter({ hasText: 'Purchases' }).waitFor();
  });

  // A week typed in on its capture page, validated and posted; the receipt appears.
  async function postWeek(date, litres) {
    await page.getByLabel('Row 1 date').fill(date);
    await page.getByLabel('Row 1 asset').fill('PU01');
    await page.getByLabel('Row 1 litres').fill(litres);
    await page.getByLabel('Row 1 activity').selectOption('IRR');
    const bar = page.locator('.capture-post-bar');
    await bar.getByRole('button', { name: 'Validate sheet' }).click();
    const post = bar.getByRole('button', { name: 'Confirm and post to ledger' });
    await page.waitForFunction((el) => !el.disabled, await post.elementHandle());
    await post.click();
    const receipt = page.getByRole('region', { name: 'Posting receipt' });
    await receipt.waitFor();
    return receipt;
  }

  it("leads on from the posting receipt with the workflow's next action: another sheet's capture, then this sheet's check-in", async () => {
    await menuButton(page, 'Sheet capture').click();
    await page.getByLabel('Other sheets').selectOption('sh-w29');
    await page.getByText('Sheet KARO-TA1-2026-W29.', { exact: true }).waitFor();
    let receipt = await postWeek('2026-07-14', '40');
    assert.match(await receipt.textContent(), /July 2026 covers 14 July 2026\. Next: Capture returned sheet\. KARO-TA1-2026-W28 for 6-12 Jul has not been posted\./);
    await receipt.getByRole('button', { name: 'Continue: Capture week 6-12 Jul', exact: true }).click();
    await page.getByText('Sheet KARO-TA1-2026-W28.', { exact: true }).waitFor();

    receipt = await postWeek('2026-07-07', '30');
    assert.match(await receipt.textContent(), /Next: Finish sheet check-in\. Add the foreman signature and physical closing dip for 6-12 Jul\./);
    await receipt.getByRole('button', { name: 'Continue: Finish check-in for week 6-12 Jul', exact: true }).click();
    await page.waitForFunction(() => document.activeElement?.closest('.week-check-in') !== null && document.activeElement?.getAttribute('type') === 'checkbox');
    assert.equal(await page.getByText('Sheet KARO-TA1-2026-W28 (read-only).', { exact: true }).count(), 1);
  });

  it('copies the note of what to ask the client, and says so when the clipboard refuses', async () => {
    await menuButton(page, 'Dashboard').click();
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    const ask = page.locator('.dashboard-ask');
    const note = await ask.locator('pre').textContent();
    assert.equal(note.split('\n')[0], 'Hi Anna Smit - to finish July 2026 I still need:');
    assert.match(note, /- Foreman signatures on the weekly sheets for 6-12 Jul \(Bulk tank\) and 13-19 Jul \(Bulk tank\)\n/);
    // The page's own clipboard, with what it was given kept beside it.
    await page.evaluate(() => {
      const write = navigator.clipboard.writeText.bind(navigator.clipboard);
      navigator.clipboard.writeText = (text) => {
        window.__copied = text;
        return write(text);
      };
    });
    await ask.getByRole('button', { name: 'Copy message' }).click();
    await ask.getByRole('button', { name: 'Copied' }).waitFor();
    assert.equal(await page.evaluate(() => window.__copied), note);
    await ask.getByRole('button', { name: 'Copy message' }).waitFor();
    await page.evaluate(() => {
      navigator.clipboard.writeText = () => Promise.reject(new DOMException('Write permission denied.', 'NotAllowedError'));
    });
    await ask.getByRole('button', { name: 'Copy message' }).click();
    await ask.getByRole('button', { name: 'Copy failed' }).waitFor();
  });
});
