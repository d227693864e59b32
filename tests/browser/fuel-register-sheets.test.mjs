// The fuel register's weekly sheets through the real program in Chromium:
// a week generated and printed to PDF by a stand-in browser, a second week
// filled in manually by typing and pasting, validated, posted to the litre
// ledger with its receipt and then read-only; and a draft discarded.

import assert from 'node:assert/strict';
import { chmodSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { documentSaved, julyClaim, menuButton, readJson, seedCompany } from './fuel-register-fixtures.mjs';
import { isolatedEnvironment, startProgram, stubOpener } from './harness.mjs';
import { assertApart } from './layout-checks.mjs';

const companyDocument = () =>
  julyClaim({
    reviewerInitials: 'KF',
    accounts: [
      { id: 'acc-tr01', kind: 'asset', label: 'TR01', active: true, entityId: 'asset-tr01' },
      { id: 'acc-bk01', kind: 'asset', label: 'BK01', active: true, entityId: 'asset-bk01' },
    ],
    assets: [
      { id: 'asset-tr01', code: 'TR01', name: 'Main tractor', assetType: 'Tractor', accountId: 'acc-tr01', defaultUsage: 'eligible', tankCapacityLitres: 400, active: true },
      { id: 'asset-bk01', code: 'BK01', name: 'Farm bakkie', assetType: 'Bakkie', accountId: 'acc-bk01', defaultUsage: 'mixed', active: true },
    ],
    activities: [
      { id: 'act-1', code: 'ORCH', name: 'Orchard work', defaultEligibility: 'qualifying', active: true },
      { id: 'act-2', code: 'ROAD', name: 'Public road', defaultEligibility: 'non_qualifying', active: true },
    ],
    operators: [{ id: 'op-1', code: 'YH', name: 'Yard hand', active: true }],
  });

describe('the fuel register weekly sheets', () => {
  let app;
  let page;
  let documentFile;
  let opener;
  let standIn;

  before(async () => {
    const iso = isolatedEnvironment();
    documentFile = seedCompany(iso, companyDocument());
    opener = stubOpener(iso.root);
    // A stand-in for the PDF browser: writes a small PDF where it is told to.
    standIn = join(iso.root, 'pdf-browser');
    writeFileSync(
      standIn,
      '#!/bin/sh\nfor a in "$@"; do case "$a" in --print-to-pdf=*) pdf="${a#--print-to-pdf=}";; esac; done\nprintf "%%PDF-1.4\\n%%%%EOF\\n" > "$pdf"\nexit 0\n',
    );
    chmodSync(standIn, 0o755);
    const env = { ...iso.env, LEDVIK_PDF_BROWSER: standIn, PATH: `${opener.bin}:${iso.env.PATH ?? process.env.PATH}` };
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env });
    page = app.page;
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: app.origin });
    await page.locator('.fuel-page-title').filter({ hasText: 'Dashboard' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const stored = () => readJson(documentFile);
  const savedUntil = (check) => documentSaved(documentFile, check);
  const menu = (name) => menuButton(page, name);
  const status = () => page.locator('.sheets-message');
  const postBar = () => page.locator('.capture-post-bar');
  const sheetRow = (week) => page.locator('.sheets-register tbody tr').filter({ hasText: week });

  async function generate(week) {
    await page.getByLabel('ISO week').fill(week);
    await page.getByRole('button', { name: 'Generate week sheet' }).click();
    await status().filter({ hasText: `Generated sheet KARO-TA1-${week}` }).waitFor();
    assert.equal(await status().textContent(), `Generated sheet KARO-TA1-${week} (3 pages: 2 issue pages and the close page).`);
  }

  it('generates a week and prints it to PDF, and the sheet becomes "Printed"', async () => {
    await menu('Weekly sheets').click();
    await page.getByRole('heading', { name: 'Weekly sheets · July 2026' }).waitFor();
    assert.equal(await page.locator('.sheets-coverage').textContent(), '0 sheets. 5 weeks still without one: 2026-W27, 2026-W28, 2026-W29, 2026-W30, 2026-W31.');
    await generate('2026-W28');
    assert.equal(await page.getByRole('button', { name: 'Already generated' }).isDisabled(), true);
    await sheetRow('2026-W28').getByRole('button', { name: 'Fill in manually' }).waitFor();
    await sheetRow('2026-W28').getByRole('button', { name: 'Print / PDF' }).click();
    await status().filter({ hasText: 'Sheet PDF created and opened.' }).waitFor();
    assert.equal(
      await status().textContent(),
      'Sheet PDF created and opened. Print it at Actual size (100%) — do not use Fit to page. Send a blue pen out with it. Black writing hides in the printed lines and the reader has to go digging; blue ink lifts straight off them.',
    );
    const [openedPdf] = await opener.opened();
    assert.match(openedPdf, /\.pdf$/);
    assert.equal(readFileSync(openedPdf, 'latin1').slice(0, 8), '%PDF-1.4');
    assert.equal(await sheetRow('2026-W28').locator('td').nth(2).textContent(), 'Printed');
    const doc = await savedUntil((d) => d.sheets?.length === 1 && d.sheets[0].status === 'Printed');
    assert.deepEqual(doc.tankWeeks.map((w) => w.isoWeek), ['2026-W28']);
    await sheetRow('2026-W28').getByRole('button', { name: 'Capture this sheet' }).waitFor();
  });

  it('fills a week in by hand and by paste, validates, posts, shows the receipt and turns read-only', async () => {
    await generate('2026-W29');
    await sheetRow('2026-W29').getByRole('button', { name: 'Fill in manually' }).click();
    await page.getByRole('heading', { name: 'Weekly sheet capture' }).waitFor();
    const summary = page.locator('.capture-summary');
    assert.match(await summary.textContent(), /Capturing: TA1 · week 2026-W29 · status: Generated/);
    // Row 1 typed in; the two rows the grid starts with, the second still blank.
    await page.getByLabel('Row 1 date').fill('2026-07-13');
    // The asset from its list by the keyboard: the name below the field; Enter in litres goes to the next row.
    await page.getByLabel('Row 1 asset').fill('tract');
    await page.getByLabel('Row 1 asset').press('ArrowDown');
    assert.deepEqual(await page.getByRole('listbox').getByRole('option').allTextContents(), ['TR01 · Main tractor']);
    await page.getByLabel('Row 1 asset').press('Enter');
    assert.equal(await page.getByLabel('Row 1 asset').inputValue(), 'TR01');
    await page.locator('.capture-hint').filter({ hasText: 'Main tractor' }).waitFor();
    await page.getByLabel('Row 1 litres').fill('40.5');
    await page.getByLabel('Row 1 litres').press('Enter');
    assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Row 2 litres');
    await page.getByLabel('Row 1 activity').selectOption('ORCH');
    // A clipboard that refuses to be read says how else to paste, and changes nothing.
    await page.evaluate(() => {
      window.__readClipboard = navigator.clipboard.readText.bind(navigator.clipboard);
      navigator.clipboard.readText = () => Promise.reject(new DOMException('Read permission denied.', 'NotAllowedError'));
    });
    await page.getByRole('button', { name: 'Paste from Excel' }).click();
    await page.locator('.capture-paste-note').filter({ hasText: 'Could not read the clipboard. Use Ctrl/Cmd+V in the grid, or allow clipboard access.' }).waitFor();
    assert.equal(await page.locator('.capture-grid tbody tr').count(), 2);
    await page.evaluate(() => {
      navigator.clipboard.readText = window.__readClipboard;
    });
    // Two rows pasted through "Paste from Excel": the blank row 2 is reused, one row is added.
    await page.evaluate(() => navigator.clipboard.writeText('Date\tAsset\tLitres\tActivity\n14/07/2026\tBK01\t1 234,5\tROAD\n2026-07-15\tTR01\t25\tORCH\n'));
    await page.getByRole('button', { name: 'Paste from Excel' }).click();
    await page.locator('.capture-paste-note').filter({ hasText: 'Pasted 2 draft rows (header row detected).' }).waitFor();
    assert.equal(await page.getByLabel('Row 2 asset').inputValue(), 'BK01');
    assert.equal(await page.getByLabel('Row 2 date').inputValue(), '14/07/2026');
    assert.equal(await page.getByLabel('Row 2 litres').inputValue(), '1234.5');
    assert.equal(await page.getByLabel('Row 3 asset').inputValue(), 'TR01');
    assert.equal(await page.locator('.capture-grid tbody tr').count(), 3);
    // 1234.5 L is more than the tank holds after validation passes: posting is refused whole.
    await postBar().getByRole('button', { name: 'Validate sheet' }).click();
    await page.locator('.capture-status-line').filter({ hasText: 'Validation passed. This draft is ready to post.' }).waitFor();
    await postBar().getByRole('button', { name: 'Confirm and post to ledger' }).click();
    await page.locator('.blocker-card').filter({ hasText: 'The sheet was not posted' }).waitFor();
    assert.match(await page.locator('.blocker-card').textContent(), /Not enough diesel in the tank to post these issues\./);
    assert.equal(stored().movements.length, 1);
    // Correcting the row makes the validation stale, and posting waits for a new one.
    await page.getByLabel('Row 2 litres').fill('34.5');
    await page.locator('.capture-status-line').filter({ hasText: 'Draft changed. Validate the current rows again before posting.' }).waitFor();
    assert.equal(await postBar().getByRole('button', { name: 'Confirm and post to ledger' }).isDisabled(), true);
    await postBar().getByRole('button', { name: 'Validate sheet' }).click();
    await page.locator('.capture-status-line').filter({ hasText: 'Validation passed. This draft is ready to post.' }).waitFor();
    await postBar().getByRole('button', { name: 'Confirm and post to ledger' }).click();
    const receipt = page.getByRole('region', { name: 'Posting receipt' });
    await receipt.waitFor();
    assert.equal(await receipt.getByRole('heading').textContent(), 'Posted to the litre ledger');
    assert.match(await receipt.textContent(), /100 L posted successfully to TA1\. 3 weekly-sheet rows are now read-only\./);
    // The way on is the period workflow's next action: this company has not confirmed its refund registration.
    assert.match(
      await receipt.textContent(),
      /July 2026 covers 13 July 2026, 14 July 2026, 15 July 2026\. Next: Complete company details\. Capture the company name, VAT number, and confirmed diesel-refund registration\./,
    );
    assert.deepEqual(await receipt.getByRole('button').allTextContents(), ['Continue: Company details', 'View posted rows', 'Return to Weekly sheets', 'Why this next step?']);
    // The four next steps stand apart at both window sizes.
    for (const size of [{ width: 1200, height: 800 }, { width: 1920, height: 1080 }]) {
      await page.setViewportSize(size);
      const steps = receipt.getByRole('button');
      await assertApart([0, 1, 2, 3].map((i) => steps.nth(i)), await steps.allTextContents());
    }
    await receipt.getByRole('button', { name: 'Why this next step?' }).click();
    const why = page.getByRole('dialog');
    await why.getByRole('heading', { name: 'Why this is the next step' }).waitFor();
    assert.match(await why.textContent(), /July 2026 covers 13 July 2026, 14 July 2026, 15 July 2026\./);
    await why.getByRole('button', { name: 'Close' }).click();
    await why.waitFor({ state: 'detached' });
    // Read-only now: the note, the summary bar, and no field can change.
    await page.locator('.capture-read-only').filter({ hasText: 'Posted 3 rows (100 L). Capture rows are read-only.' }).waitFor();
    assert.equal(await page.getByLabel('Row 1 litres').isDisabled(), true);
    assert.equal(await postBar().getByRole('button', { name: 'Confirm and post to ledger' }).count(), 0);
    const doc = await savedUntil((d) => d.sheets.some((s) => s.status === 'Posted'));
    const sheet = doc.sheets.find((s) => s.identity.isoWeek === '2026-W29');
    const issues = doc.movements.filter((m) => m.type === 'tank_issue');
    const rows = doc.captureRows.filter((r) => r.sheetId === sheet.id).sort((a, b) => a.rowNumber - b.rowNumber);
    assert.deepEqual(
      issues.map((m) => [m.id, m.litresMl, m.destinationAccountId, m.activityCode, m.memo]),
      rows.map((r, i) => [`mv-${sheet.id}-${r.id}`, [40500, 34500, 25000][i], ['acc-tr01', 'acc-bk01', 'acc-tr01'][i], ['ORCH', 'ROAD', 'ORCH'][i], `Sheet ${sheet.id} row ${i + 1}`]),
    );
    await receipt.getByRole('button', { name: 'Return to Weekly sheets' }).click();
    await page.getByRole('heading', { name: 'Weekly sheets · July 2026' }).waitFor();
    assert.equal(await sheetRow('2026-W29').locator('td').nth(2).textContent(), 'Posted');
  });

  it('discards a typed draft: "start over" keeps a printed sheet "Printed", closing out makes it "Replaced"', async () => {
    await sheetRow('2026-W28').getByRole('button', { name: 'Capture this sheet' }).click();
    await page.locator('.capture-summary').filter({ hasText: 'Capturing: TA1 · week 2026-W28 · status: Printed' }).waitFor();
    // Pasted with the keyboard into the grid: a text with a tab is taken over and fills the first blank row.
    await page.evaluate(() => navigator.clipboard.writeText('2026-07-07\tTR01\t12\n'));
    await page.getByLabel('Row 1 date').focus();
    await page.keyboard.press('ControlOrMeta+V');
    await page.locator('.capture-paste-note').filter({ hasText: 'Pasted 1 draft row. Review the rows, then validate the sheet.' }).waitFor();
    assert.equal(await page.getByLabel('Row 1 date').inputValue(), '07/07/2026');
    assert.equal(await page.getByLabel('Row 1 asset').inputValue(), 'TR01');
    await savedUntil((d) => d.captureRows.some((r) => r.litres === 12));
    await page.getByRole('button', { name: 'Discard this sheet’s draft…' }).click();
    await page.getByRole('button', { name: 'Discard the draft' }).click();
    await page.locator('.capture-status-line').filter({ hasText: 'Draft discarded for' }).waitFor();
    let doc = await savedUntil((d) => !d.captureRows.some((r) => r.litres === 12));
    const sheet = doc.sheets.find((s) => s.identity.isoWeek === '2026-W28');
    assert.equal(sheet.status, 'Printed');
    assert.deepEqual(doc.captureRows.filter((r) => r.sheetId === sheet.id), []);
    await page.getByRole('button', { name: 'Discard this sheet’s draft…' }).click();
    await page.getByLabel(/Close this sheet out — it stops opening/).check();
    await page.getByRole('button', { name: 'Close this sheet out' }).click();
    doc = await savedUntil((d) => d.sheets.some((s) => s.id === sheet.id && s.status === 'Replaced'));
    assert.equal(doc.movements.filter((m) => m.sheetId === sheet.id).length, 0);
  });

  it('generates the remaining weeks of the period from Claim periods', async () => {
    await menu('Claim periods').click();
    await page.locator('.fuel-page-title').filter({ hasText: 'Claim periods' }).waitFor();
    assert.match(await page.locator('.period-missing-weeks').textContent(), /^4 weeks of July 2026 still have no issue sheet: 2026-W27, 2026-W28, 2026-W30, 2026-W31\./);
    await page.getByRole('button', { name: 'Generate remaining weeks' }).click();
    await page.getByRole('status').filter({ hasText: '4 weekly sheets created for July 2026.' }).waitFor();
    const doc = await savedUntil((d) => d.sheets.length === 6);
    assert.deepEqual(doc.sheets.filter((s) => s.status === 'Generated').map((s) => [s.identity.isoWeek, s.pages.length]), [
      ['2026-W27', 3],
      ['2026-W28', 3],
      ['2026-W30', 3],
      ['2026-W31', 3],
    ]);
    assert.equal(await page.locator('.period-missing-weeks').count(), 0);
    await menu('Weekly sheets').click();
    assert.equal(await page.locator('.sheets-coverage').textContent(), '5 sheets, every week of this period covered.');
  });
});
