// A tank week through the real program in Chromium: a week's issues posted
// from its weekly sheet, the physical closing dip previewed and accepted on
// the capture screen's week check-in (a shortage posted against the
// unexplained-variance account with its exception), the foreman signature
// ticked, and the accepted week reopened again, each checked in the stored
// document; and the closing dip a returned sheet's close page read, offered
// for the preview.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { documentSaved, julyClaim, menuButton, movement, readJson, seedCompany } from './fuel-register-fixtures.mjs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

// Opening 1,000 L before the week and a 2,000 L delivery inside it; the week's issues come from its sheet.
const companyDocument = () =>
  julyClaim({
    reviewerInitials: 'kf',
    accounts: [
      { id: 'acc-pu01', kind: 'asset', label: 'PU01', active: true, entityId: 'asset-pu01' },
      { id: 'acc-bk01', kind: 'asset', label: 'BK01', active: true, entityId: 'asset-bk01' },
    ],
    assets: [
      { id: 'asset-pu01', code: 'PU01', name: 'Borehole pump', assetType: 'Pump', accountId: 'acc-pu01', defaultUsage: 'eligible', active: true },
      { id: 'asset-bk01', code: 'BK01', name: 'Farm bakkie', assetType: 'Bakkie', accountId: 'acc-bk01', defaultUsage: 'mixed', active: true },
    ],
    activities: [{ id: 'act-1', code: 'IRR', name: 'Irrigation', defaultEligibility: 'qualifying', active: true }],
    movements: [movement('pm-1-1', 'purchase', '2026-07-14', 2_000_000, 'acc-supplier', 'acc-tank1', 'Total INV-1')],
  });

describe('a tank week checked in on its weekly sheet', () => {
  let app;
  let page;
  let documentFile;

  before(async () => {
    const iso = isolatedEnvironment();
    documentFile = seedCompany(iso, companyDocument());
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
    page = app.page;
    await page.locator('.fuel-page-title').filter({ hasText: 'Dashboard' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const stored = () => readJson(documentFile);
  const savedUntil = (check) => documentSaved(documentFile, check);
  const menu = (name) => menuButton(page, name);
  const panel = () => page.locator('.week-check-in');
  const panelStatus = () => panel().getByRole('status');

  it("posts the week's issues from its sheet", async () => {
    await menu('Weekly sheets').click();
    await page.getByRole('heading', { name: 'Weekly sheets · July 2026' }).waitFor();
    await page.getByLabel('ISO week').fill('2026-W29');
    await page.getByRole('button', { name: 'Generate week sheet' }).click();
    const row = page.locator('.sheets-register tbody tr').filter({ hasText: '2026-W29' });
    await row.getByRole('button', { name: 'Fill in manually' }).click();
    await page.getByRole('heading', { name: 'Weekly sheet capture' }).waitFor();
    await page.getByLabel('Row 1 date').fill('2026-07-15');
    await page.getByLabel('Row 1 asset').fill('PU01');
    await page.getByLabel('Row 1 litres').fill('1500');
    await page.getByLabel('Row 1 activity').selectOption('IRR');
    await page.getByLabel('Row 2 date').fill('2026-07-16');
    await page.getByLabel('Row 2 asset').fill('BK01');
    await page.getByLabel('Row 2 litres').fill('25');
    await page.getByLabel('Row 2 activity').selectOption('IRR');
    const bar = page.locator('.capture-post-bar');
    await bar.getByRole('button', { name: 'Validate sheet' }).click();
    await page.locator('.capture-status-line').filter({ hasText: /^Validation passed/ }).waitFor();
    // The filled grid fits the 1200 x 800 window, before posting and read-only after it.
    const fit = () =>
      page.evaluate(() => {
        const page = document.scrollingElement;
        const grid = document.querySelector('.capture-grid');
        return {
          window: [innerWidth, innerHeight],
          pageScrolls: page.scrollWidth > page.clientWidth,
          gridScrolls: grid.scrollWidth > grid.clientWidth,
          gridInside: grid.getBoundingClientRect().right <= page.clientWidth,
          // Each activity and correction choice shows its whole words (its text, with room for its arrow).
          choicesCut: [...grid.querySelectorAll('td:last-child select, select[data-field="activity"]')].filter((select) => {
            const context = document.createElement('canvas').getContext('2d');
            context.font = getComputedStyle(select).font;
            return context.measureText(select.selectedOptions[0]?.textContent ?? '').width + 24 > select.clientWidth;
          }).length,
          // Each date shows whole.
          datesCut: [...grid.querySelectorAll('input[data-field="date"]')].filter((input) => input.scrollWidth > input.clientWidth).length,
          // The draft's figures stand apart, each its own item.
          figuresTouching: [...document.querySelectorAll('.capture-summary-bar > span')]
            .map((span) => span.getBoundingClientRect())
            .filter((box, i, all) => i > 0 && Math.abs(box.top - all[i - 1].top) < 2 && box.left - all[i - 1].right < 8).length,
          // The week check-in's signature question and its mark stand apart from the dip's field.
          checkInTouching: [...document.querySelectorAll('.week-check-in > label')]
            .map((label) => label.getBoundingClientRect())
            .filter((box, i, all) => i > 0 && box.top < all[i - 1].bottom - 1).length,
          // The rows' heading stands clear of the buttons above it.
          headingGap: Math.round(
            [...document.querySelectorAll('h2, h3')].find((h) => h.textContent === 'Manual capture rows').getBoundingClientRect().top -
              Math.max(...[...document.querySelectorAll('.capture-returned button')].map((b) => b.getBoundingClientRect().bottom)),
          ) >= 8,
        };
      });
    const fits = { window: [1200, 800], pageScrolls: false, gridScrolls: false, gridInside: true, choicesCut: 0, datesCut: 0, figuresTouching: 0, checkInTouching: 0, headingGap: true };
    assert.deepEqual(await fit(), fits);
    await bar.getByRole('button', { name: 'Confirm and post to ledger' }).click();
    await page.getByRole('region', { name: 'Posting receipt' }).waitFor();
    assert.deepEqual(await fit(), fits);
    const doc = await savedUntil((d) => d.sheets?.some((s) => s.status === 'Posted'));
    assert.deepEqual(
      doc.movements.filter((m) => m.type === 'tank_issue').map((m) => [m.litresMl, m.sourceAccountId, m.destinationAccountId]),
      [
        [1_500_000, 'acc-tank1', 'acc-pu01'],
        [25_000, 'acc-tank1', 'acc-bk01'],
      ],
    );
  });

  it('previews the closing dip, asks for the reviewed tick, and accepts the shortage', async () => {
    await panel().getByRole('heading', { name: 'Week check-in' }).waitFor();
    assert.match(await panel().textContent(), /Enter the physical dip to preview the reconciliation\. Nothing is posted until you accept it\./);
    const accept = panel().getByRole('button', { name: 'Accept closing dip' });
    assert.equal(await accept.isDisabled(), true);
    // Outside the bounds: the entry says so and nothing can be accepted.
    await panel().getByLabel('Physical closing dip (L)').fill('10000001');
    await panel().getByRole('alert').filter({ hasText: 'Enter a physical dip from 0 to 10,000,000 L.' }).waitFor();
    assert.equal(await accept.isDisabled(), true);
    await panel().getByLabel('Physical closing dip (L)').fill('1425');
    const preview = await panel()
      .locator('.week-check-in-preview')
      .evaluate((dl) => [...dl.querySelectorAll('dt')].map((dt) => [dt.textContent, dt.nextElementSibling.textContent]));
    assert.deepEqual(
      preview.map(([label]) => label),
      ['Opening', 'Purchases in', 'Issues out', 'Expected closing', 'Physical dip', 'Signed raw variance', 'Stock adjustment if accepted'],
    );
    assert.deepEqual(
      preview.map(([, value]) => value.replace(/[^0-9.,-]/g, '')),
      ['1,000', '2,000', '1,525', '1,475', '1,425', '-50', '-50'],
    );
    await panel()
      .getByText('50 L will be recorded as an unexplained shortage and excluded from the claim. The stock adjustment posts tank → unexplained variance.')
      .waitFor();
    // The adjustment waits for the reviewed tick.
    assert.equal(await accept.isDisabled(), true);
    await panel().getByLabel('I reviewed this exact variance and accept the adjustment shown above.').check();
    assert.equal(await accept.isDisabled(), false);
    await accept.click();
    // The foreman has not signed: the acceptance is saved and the signature is asked for.
    await panelStatus().filter({ hasText: 'Dip accepted. This week still needs the foreman signature before its litres leave pending review.' }).waitFor();
    const doc = await savedUntil((d) => d.tankWeeks.some((w) => w.acceptedClosingMl === 1_425_000));
    const sheet = doc.sheets.find((s) => s.identity.isoWeek === '2026-W29');
    const week = doc.tankWeeks.find((w) => w.isoWeek === '2026-W29');
    assert.deepEqual(
      [week.id, week.tankAccountId, week.weekStart, week.weekEnd, week.openingMl, week.physicalClosingMl, week.acceptedClosingMl, week.acceptedBy],
      [`tw-${sheet.id}`, 'acc-tank1', '2026-07-13', '2026-07-19', 1_000_000, 1_425_000, 1_425_000, 'KF'],
    );
    assert.match(week.acceptedAt, /^\d{4}-\d{2}-\d{2}T/);
    const variances = doc.movements.filter((m) => m.type === 'variance');
    assert.deepEqual(
      variances.map((m) => [m.id, m.status, m.date, m.litresMl, m.sourceAccountId, m.destinationAccountId, m.memo, m.tankWeekId, m.sheetId]),
      [[`mv-variance-${week.id}`, 'posted', '2026-07-19', 50_000, 'acc-tank1', 'acc-unexplained', 'Accepted tank shortage for 2026-W29', week.id, sheet.id]],
    );
    const exceptions = doc.exceptions.filter((e) => e.kind === 'tank_variance');
    assert.deepEqual(
      exceptions.map((e) => [e.status, e.title, e.detail, e.relatedTankWeekId, e.relatedSheetId, e.relatedMovementId, e.resolutions.length]),
      [['Open', 'Accepted tank shortage', '50 L accepted tank shortage. This amount remains excluded from claimable issue litres.', week.id, sheet.id, variances[0].id, 0]],
    );
    assert.deepEqual([sheet.closeBlock.physicalClosingLitres, sheet.closeBlock.dipAt, sheet.closeBlock.foremanSignaturePresent], [1425, week.acceptedAt, false]);
    // The accepted view beside the entry.
    const acceptedView = await panel()
      .locator('.week-check-in-accepted dl')
      .evaluate((dl) => [...dl.querySelectorAll('dt')].map((dt) => [dt.textContent, dt.nextElementSibling.textContent]));
    assert.deepEqual(acceptedView.map(([label]) => label), ['Current accepted status', 'Posted variance adjustment', 'Accepted final ledger close']);
    assert.equal(acceptedView[0][1], 'Shortage recorded');
    assert.deepEqual(acceptedView.slice(1).map(([, value]) => value.replace(/[^0-9.,-]/g, '')), ['-50', '1,425']);
  });

  it('records the signature, and the same dip again changes nothing', async () => {
    await panel().getByLabel(/Was the sheet signed by the foreman\?/).check();
    let doc = await savedUntil((d) => d.sheets.some((s) => s.identity.isoWeek === '2026-W29' && s.closeBlock.foremanSignaturePresent === true));
    // Signed and accepted, the week is done but for the bakkie's mixed issue, which waits for its farming share.
    await page.locator('.capture-week-review').getByText('1 issue (25 L) on W29 still needs a farming %.', { exact: true }).waitFor();
    assert.equal(await page.getByRole('dialog').count(), 0);
    const before = doc.movements.length;
    // The tick was for the acceptance made; the same adjustment is ticked again.
    const accept = panel().getByRole('button', { name: 'Accept closing dip' });
    assert.equal(await accept.isDisabled(), true);
    await panel().getByLabel('I reviewed this exact variance and accept the adjustment shown above.').check();
    await accept.click();
    await panelStatus().filter({ hasText: 'Shortage recorded. Nothing changed.' }).waitFor();
    doc = stored();
    assert.equal(doc.movements.length, before);
    assert.equal(doc.exceptions.filter((e) => e.kind === 'tank_variance' && e.status === 'Open').length, 1);
  });

  it("shows the week's litres on the machine pages as the selected period classifies them", async () => {
    await menu('Assets').click();
    const tiles = await page.locator('.asset-register .fuel-tiles div').evaluateAll((divs) => divs.map((d) => [d.querySelector('dt').textContent, d.querySelector('dd').textContent]));
    assert.deepEqual(tiles.slice(-2), [
      ['Selected-period classified eligible', '1,500 L'],
      ['Selected-period unresolved / stale', '25 L'],
    ]);
    const review = await page.locator('.asset-list tbody tr').evaluateAll((rows) => rows.map((r) => [r.dataset.asset, r.cells[r.cells.length - 1].textContent]));
    assert.deepEqual(review, [
      ['BK01', '25 L needs attention'],
      ['PU01', 'No stale/unresolved litres'],
    ]);
    assert.equal(await page.locator('.asset-list thead th').last().textContent(), 'Selected-period review');
    const figures = async () =>
      page.locator('.usage-eligibility dl div').evaluateAll((divs) => divs.map((d) => [d.querySelector('dt').textContent, d.querySelector('dd').textContent]));
    await page.locator('tr[data-asset="PU01"]').getByRole('button', { name: 'PU01' }).click();
    await page.getByRole('heading', { name: 'Selected-period eligibility' }).waitFor();
    assert.deepEqual(await figures(), [
      ['Automatically eligible', '1,500 L Included in period sign-off'],
      ['Automatically non-eligible', '0 L'],
      ['Reviewed eligible', '0 L'],
      ['Reviewed mixed eligible', '0 L'],
      ['Reviewed non-eligible', '0 L'],
      ['Reviewed mixed non-eligible', '0 L'],
      ['Unresolved', '0 L'],
      ['Stale review', '0 L'],
      ['Unreviewed', '0 L'],
    ]);
    await page.getByRole('button', { name: 'All assets' }).click();
    await page.locator('tr[data-asset="BK01"]').getByRole('button', { name: 'BK01' }).click();
    await page.getByRole('heading', { name: 'BK01 · Farm bakkie' }).waitFor();
    const bakkie = Object.fromEntries(await figures());
    assert.deepEqual([bakkie['Automatically eligible'], bakkie.Unresolved, bakkie.Unreviewed], ['0 L Included in period sign-off', '25 L', '25 L']);
    // Back to the sheet's capture screen for its check-in.
    await menu('Weekly sheets').click();
    await page.locator('.sheets-register tbody tr').filter({ hasText: '2026-W29' }).getByRole('button', { name: 'Capture this sheet' }).click();
    await panel().getByRole('heading', { name: 'Week check-in' }).waitFor();
  });

  it('reopens the accepted week after asking, reversing its adjustment and clearing the dip', async () => {
    await panel().getByRole('button', { name: 'Reopen accepted tank week' }).click();
    await panel().getByText('Reopening reverses the current adjustment and clears the accepted dip.').waitFor();
    // Cancel leaves the week accepted.
    await panel().getByRole('button', { name: 'Cancel' }).click();
    assert.equal(await panel().getByRole('button', { name: 'Confirm reopen' }).count(), 0);
    assert.equal(stored().tankWeeks.find((w) => w.isoWeek === '2026-W29').acceptedClosingMl, 1_425_000);
    await panel().getByRole('button', { name: 'Reopen accepted tank week' }).click();
    await panel().getByRole('button', { name: 'Confirm reopen' }).click();
    await panelStatus().filter({ hasText: 'Tank week reopened. Any current variance adjustment was reversed; enter and accept a new dip when ready.' }).waitFor();
    const doc = await savedUntil((d) => d.tankWeeks.some((w) => w.isoWeek === '2026-W29' && w.acceptedClosingMl === null));
    const week = doc.tankWeeks.find((w) => w.isoWeek === '2026-W29');
    assert.deepEqual([week.physicalClosingMl, week.acceptedClosingMl, 'acceptedAt' in week, 'acceptedBy' in week], [null, null, false, false]);
    const variance = doc.movements.find((m) => m.type === 'variance');
    const reversal = doc.movements.find((m) => m.type === 'reversal');
    assert.deepEqual([variance.status, variance.voidedByMovementId], ['voided', reversal.id]);
    assert.match(reversal.id, /^mv-reversal-mv-variance-/);
    assert.deepEqual(
      [reversal.status, reversal.litresMl, reversal.sourceAccountId, reversal.destinationAccountId, reversal.memo],
      ['posted', 50_000, 'acc-unexplained', 'acc-tank1', 'Reopen tank closing for 2026-W29'],
    );
    const [exception] = doc.exceptions.filter((e) => e.kind === 'tank_variance');
    assert.equal(exception.status, 'Corrected');
    assert.deepEqual(
      exception.resolutions.map((r) => [r.action, r.reason, r.by, r.toStatus]),
      [['Reopened tank week', 'The accepted closing dip was deliberately reopened for correction.', 'KF', 'Corrected']],
    );
    const sheet = doc.sheets.find((s) => s.identity.isoWeek === '2026-W29');
    assert.deepEqual([sheet.closeBlock.physicalClosingLitres, sheet.closeBlock.dipAt, sheet.closeBlock.foremanSignaturePresent], [null, null, true]);
    // The panel offers the acceptance again and no reopening.
    await panel().getByRole('button', { name: 'Accept closing dip' }).waitFor();
    assert.equal(await panel().getByRole('button', { name: 'Reopen accepted tank week' }).count(), 0);
  });
});

// The July claim of the close journeys with week 29's returned sheet imported:
// its close page read a physical closing of 1,460 L, not yet accepted.
function importedCloseDocument() {
  const doc = JSON.parse(readFileSync(join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'fuel-register-close-document.json'), 'utf8'));
  const sheet = doc.sheets.find((s) => s.id === 'sh-2026-W29');
  sheet.status = 'OcrReview';
  const at = '2026-07-20T09:00:00.000Z';
  const dip = { source: { pageNumber: 3, region: 'v3.page.3.close.physicalClosingLitres' }, confidence: 'high', rawSuggestion: '1460', acceptedValue: 1460, reviewState: 'suggested', reviewedBy: null, reviewedAt: null, bulkAttested: false };
  doc.weeklyPdfImports.push({ id: 'run-w29', sheetId: sheet.id, printedSheetId: sheet.identity.sheetId, formVersion: 'v3', pageNumbers: [1, 2, 3], sha256: 'a'.repeat(64), importedAt: at, rows: [], close: { sourcePageNumber: 3, fields: { physicalClosingLitres: dip } } });
  return JSON.stringify(doc);
}

describe("the week check-in of an imported sheet", () => {
  let app;
  before(async () => {
    const iso = isolatedEnvironment();
    seedCompany(iso, importedCloseDocument());
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
    await app.page.locator('.fuel-page-title').filter({ hasText: 'Dashboard' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it("offers the close page's dip, which only fills the entry for the preview", async () => {
    const { page } = app;
    await menuButton(page, 'Weekly sheets').click();
    const row = page.locator('.sheets-register tbody tr').filter({ hasText: '2026-W29' });
    // The register reads the sheet's status in words too.
    assert.match(await row.textContent(), /OCR review/);
    assert.doesNotMatch(await page.locator('.sheets-register').textContent(), /OcrReview/);
    await row.getByRole('button', { name: 'Capture this sheet' }).click();
    const panel = page.locator('.week-check-in');
    await panel.getByRole('heading', { name: 'Week check-in' }).waitFor();
    // The sheet's status is read in words, not as it is stored.
    assert.match(await page.locator('.capture-summary').textContent(), /status: OCR review/);
    assert.doesNotMatch(await page.locator('.sheet-capture').textContent(), /OcrReview/);
    const entry = panel.getByLabel('Physical closing dip (L)');
    assert.equal(await entry.inputValue(), '');
    await panel.getByText('Imported suggestion — not accepted: 1,460 L').waitFor();
    await panel.getByRole('button', { name: 'Use in preview' }).click();
    assert.equal(await entry.inputValue(), '1460');
    const dipLine = await panel.locator('.week-check-in-preview dt', { hasText: 'Physical dip' }).evaluate((dt) => dt.nextElementSibling.textContent);
    assert.equal(dipLine.replace(/[^0-9.,-]/g, ''), '1,460');
    // Nothing was accepted: the suggestion stays offered.
    await panel.getByText('Imported suggestion — not accepted: 1,460 L').waitFor();
  });
});
