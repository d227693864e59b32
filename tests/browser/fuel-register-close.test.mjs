// The fuel register's VAT201 review, period close and claim evidence pack
// through the real program in Chromium: a VAT201 review saved through the
// exact confirmation, the evidence extract's two files downloaded, the
// clean weeks closed, and the period locked and unlocked with a reason;
// then the next claim period started on the claim periods screen and again,
// from the earlier period, in the week-done dialog of the eligibility page
// and of the capture screen.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { documentSaved, menuButton, seedCompany, title as pageTitle } from './fuel-register-fixtures.mjs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
// A July 2026 claim with one posted issue, its accepted tank week, a purchase, a rate and a current eligibility sign-off.
const fixture = readFileSync(join(here, 'fixtures', 'fuel-register-close-document.json'), 'utf8');

/** A program started on the document, with the helpers its journeys use. */
async function programOn(documentText) {
  const iso = isolatedEnvironment();
  const documentFile = seedCompany(iso, documentText);
  const app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
  const page = app.page;
  await pageTitle(page).filter({ hasText: 'Dashboard' }).waitFor();
  const stored = () => JSON.parse(readFileSync(documentFile, 'utf8'));
  const savedUntil = (check) => documentSaved(documentFile, check);
  const open = async (label, title) => {
    await menuButton(page, label).click();
    await pageTitle(page).filter({ hasText: title }).waitFor();
  };
  return { app, page, stored, savedUntil, open };
}

describe('the fuel register VAT201 review and period close', () => {
  let app;
  let page;
  let savedUntil;
  let open;

  before(async () => {
    ({ app, page, savedUntil, open } = await programOn(fixture));
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('saves a VAT201 review through the exact confirmation', async () => {
    await open('VAT201 summary', 'VAT201 Part C support summary');
    await page.getByText('All current controls passed. Confirm the exact snapshot below.').waitFor();
    await page.getByRole('button', { name: 'Review exact snapshot' }).click();
    const confirmation = page.getByLabel('Exact confirmation');
    await confirmation.getByText('No accepted high-risk items are included in this snapshot.').waitFor();
    // The initials come filled from the company; cleared, they are asked for.
    assert.equal(await confirmation.getByLabel('Reviewer initials').inputValue(), 'AB');
    await confirmation.getByLabel('Reviewer initials').fill('');
    await confirmation.getByRole('button', { name: 'Confirm VAT201 review for July 2026' }).click();
    await page.getByText('Reviewer initials are required.').waitFor();
    await confirmation.getByLabel('Reviewer initials').fill('lv');
    await confirmation.getByLabel('VAT201 review note').fill('Invoice, dips and sign-off checked');
    await confirmation.getByRole('button', { name: 'Confirm VAT201 review for July 2026' }).click();
    await page.getByText('VAT201 review saved for the selected period. The exact snapshot and prior history were preserved.').waitFor();
    await page.getByText('The saved VAT201 review matches the current period figures and controls.').waitFor();
    const doc = await savedUntil((d) => d.vat201ReviewEvents?.length === 1);
    assert.deepEqual(
      [doc.vat201ReviewEvents[0].reviewerInitials, doc.vat201ReviewEvents[0].note, doc.vat201ReviewEvents[0].periodId, doc.checklist.vat201ReviewedAt],
      ['LV', 'Invoice, dips and sign-off checked', 'p-jul', doc.vat201ReviewEvents[0].reviewedAt],
    );
    assert.equal(await page.getByRole('button', { name: 'VAT201 review is current' }).isDisabled(), true);
  });

  it('downloads the evidence extract as two files', async () => {
    await open('Eligible litres', 'Fully eligible litres report');
    const downloads = [];
    const caught = new Promise((done) => {
      page.on('download', (d) => {
        downloads.push(d);
        if (downloads.length === 2) done();
      });
    });
    await page.getByRole('button', { name: 'Download evidence extract' }).click();
    await caught;
    assert.deepEqual(downloads.map((d) => d.suggestedFilename()).sort(), ['diesel-evidence-2026-07.json', 'diesel-evidence-2026-07.md']);
    const byName = Object.fromEntries(await Promise.all(downloads.map(async (d) => [d.suggestedFilename(), readFileSync(await d.path(), 'utf8')])));
    const md = byName['diesel-evidence-2026-07.md'].split('\n');
    assert.deepEqual(md.slice(0, 4), ['# Ledvik Diesel evidence pack', '', 'Client: Boerdery Farms', 'Period: 2026-07-01 to 2026-07-31']);
    assert.ok(md.includes('| Classified eligible issue litres used for claim | 50 |'));
    const json = JSON.parse(byName['diesel-evidence-2026-07.json']);
    assert.deepEqual([json.manifest.periodStart, json.manifest.supportScope.selectedPeriodSheets, json.movements.map((m) => m.id)], ['2026-07-01', 5, ['a', 'pm-1']]);
  });

  it('closes the clean weeks, then locks the period and unlocks it with a reason', async () => {
    await open('Exceptions / close', 'Exceptions and period close');
    await page.getByRole('button', { name: 'Close all clean weeks' }).click();
    await page.getByText('Closed 1 clean week. 4 still need attention.').waitFor();
    await page.getByText('Not signed: 4').waitFor();
    let doc = await savedUntil((d) => d.sheets.find((s) => s.id === 'sh-1')?.status === 'Reviewed');
    assert.deepEqual(doc.sheets.filter((s) => s.status === 'Reviewed').map((s) => s.id), ['sh-1']);

    const lock = page.getByRole('button', { name: 'Lock period' });
    await page.getByText('Asset receipts match tank issues.').waitFor();
    await lock.click();
    await page.getByText('The selected period is locked.').waitFor();
    doc = await savedUntil((d) => d.periods.find((p) => p.id === 'p-jul')?.status === 'Locked');
    const lockedAt = doc.periods.find((p) => p.id === 'p-jul').lockMetadata.lockedAt;
    assert.equal(doc.periods.find((p) => p.id === 'p-jul').lockMetadata.lockedBy, 'AB');
    assert.equal(await page.getByRole('button', { name: 'Close all clean weeks' }).isDisabled(), true);

    const unlock = page.getByRole('button', { name: 'Unlock with reason' });
    assert.equal(await unlock.isDisabled(), true);
    await page.getByLabel('Required reason for unlocking').fill('Correct supplier invoice allocation');
    await unlock.click();
    doc = await savedUntil((d) => d.periods.find((p) => p.id === 'p-jul')?.status === 'InReview');
    const meta = doc.periods.find((p) => p.id === 'p-jul').lockMetadata;
    assert.equal(meta.lockedAt, lockedAt);
    assert.match(meta.unlockReason, /^\d{4}-\d\d-\d\dT.* by AB: Correct supplier invoice allocation$/);
    await page.getByText(`Last unlock: ${meta.unlockReason}`).waitFor();
    assert.equal(await page.getByLabel('Required reason for unlocking').inputValue(), '');
  });
});

// The same July claim with a second issue on week 28's sheet, to the
// mixed-use bakkie and not yet reviewed; the week's accepted dip takes both
// issues, so the week balances. Every week of July has its sheet.
function weekDoneDocument() {
  const doc = JSON.parse(fixture);
  const at = '2026-07-20T08:00:00.000Z';
  doc.movements.push({
    id: 'mv-bk',
    type: 'tank_issue',
    status: 'posted',
    date: '2026-07-08',
    litresMl: 10_000,
    sourceAccountId: 'acc-tank1',
    destinationAccountId: 'acc-bk01',
    sheetId: 'sh-1',
    sheetRowId: 'row-sh-1-mv-bk',
    activityId: 'act-1',
    activityCode: 'ORCH',
    memo: '',
    createdAt: at,
    postedAt: at,
  });
  doc.captureRows.push({ ...doc.captureRows[0], id: 'row-sh-1-mv-bk', rowNumber: 2, date: '2026-07-08', assetCode: 'BK01', litres: 10 });
  Object.assign(doc.tankWeeks[0], { physicalClosingMl: 940_000, acceptedClosingMl: 940_000 });
  return JSON.stringify(doc);
}

describe('the next claim period', () => {
  let run;
  before(async () => {
    run = await programOn(weekDoneDocument());
  });
  after(async () => {
    await run?.app.stop();
    run?.app.isolation.cleanup();
  });
  const augustSheets = (d) => d.sheets.filter((s) => s.identity.isoWeek >= '2026-W32').map((s) => s.identity.isoWeek).sort();

  it('starts August on the claim periods screen with its sheets and the carried rate', async () => {
    const { page, open, savedUntil } = run;
    await open('Claim periods', 'Claim periods');
    await page.getByText('Creates the next monthly period after July 2026, carries the refund rate, and generates weekly sheets for active tanks.').waitFor();
    await page.getByRole('button', { name: 'Start next period' }).click();
    await page.getByRole('status').filter({ hasText: 'August ready. 5 weekly sheets created.' }).waitFor();
    const doc = await savedUntil((d) => d.periods.length === 3);
    const august = doc.periods[2];
    assert.deepEqual([august.startDate, august.endDate, august.periodType, august.status, doc.selectedPeriodId], ['2026-08-01', '2026-08-31', 'Monthly', 'Draft', august.id]);
    assert.deepEqual(augustSheets(doc), ['2026-W32', '2026-W33', '2026-W34', '2026-W35', '2026-W36']);
    assert.deepEqual(
      doc.rateRules.map((r) => [r.effectiveFrom, r.value, r.notes]),
      [
        ['2026-07-01', 3.5, ''],
        ['2026-08-01', 3.5, 'Carried forward from prior period'],
      ],
    );
    await page.getByRole('button', { name: 'Weekly sheets / print' }).click();
    await page.locator('.fuel-page-title').filter({ hasText: 'Weekly issue sheets' }).waitFor();
  });

  it("offers the next claim period once week 28's last mixed-use issue is reviewed, reusing August", async () => {
    const { page, open, stored, savedUntil } = run;
    await open('Claim periods', 'Claim periods');
    await page.locator('tr[data-period="p-jul"]').getByRole('button', { name: 'Select' }).click();
    await savedUntil((d) => d.selectedPeriodId === 'p-jul');
    const before = stored();

    await open('Eligibility review', 'Eligibility review');
    const bakkie = page.locator('.fuel-review-card[data-movement-id="mv-bk"]');
    await bakkie.getByLabel('Eligible percentage').fill('40');
    await bakkie.getByLabel('Note / rationale').fill('Two of five bakkie trips were orchard work');
    await bakkie.getByRole('button', { name: 'Save review' }).click();
    const dialog = page.getByRole('dialog', { name: 'Well done with surviving another week in accounting!' });
    await dialog.waitFor();
    await dialog.getByText("July's weeks are all on file.").waitFor();
    await dialog.getByText('Every week of this period already has a sheet.').waitFor();
    assert.equal(await dialog.getByRole('button', { name: 'Generate another week' }).count(), 1);
    const start = dialog.getByRole('button', { name: 'Start next claim period (August 2026)' });
    assert.equal(await start.getAttribute('class'), 'is-primary');
    await start.click();
    await page.locator('.fuel-page-title').filter({ hasText: 'Weekly issue sheets' }).waitFor();
    const doc = await savedUntil((d) => d.selectedPeriodId !== 'p-jul');
    assert.equal(doc.eligibilityReviewEvents.at(-1).movementId, 'mv-bk');
    // The stored August is selected again; no period, sheet or rate rule is added twice.
    assert.deepEqual(
      [doc.selectedPeriodId, doc.periods.length, doc.sheets.length, doc.rateRules.length],
      [before.periods[2].id, before.periods.length, before.sheets.length, before.rateRules.length],
    );
    assert.deepEqual(augustSheets(doc), ['2026-W32', '2026-W33', '2026-W34', '2026-W35', '2026-W36']);
  });

  it("offers the same next claim period on week 28's capture screen and opens Weekly sheets", async () => {
    const { page, open, stored, savedUntil } = run;
    await open('Claim periods', 'Claim periods');
    await page.locator('tr[data-period="p-jul"]').getByRole('button', { name: 'Select' }).click();
    await savedUntil((d) => d.selectedPeriodId === 'p-jul');
    const before = stored();

    await open('Weekly sheets', 'Weekly issue sheets');
    await page.locator('.sheets-register tbody tr').filter({ hasText: '2026-W28' }).getByRole('button', { name: 'Capture this sheet' }).click();
    await pageTitle(page).filter({ hasText: 'Sheet capture' }).waitFor();
    const dialog = page.getByRole('dialog', { name: 'Well done with surviving another week in accounting!' });
    await dialog.waitFor();
    await dialog.getByText("July's weeks are all on file.").waitFor();
    await dialog.getByText('Every week of this period already has a sheet.').waitFor();
    assert.deepEqual(await dialog.getByRole('button').allTextContents(), ['Close', 'Generate another week', 'Start next claim period (August 2026)', 'Not now']);
    const start = dialog.getByRole('button', { name: 'Start next claim period (August 2026)' });
    assert.equal(await start.getAttribute('class'), 'is-primary');
    await start.click();
    await page.locator('.fuel-page-title').filter({ hasText: 'Weekly issue sheets' }).waitFor();
    const doc = await savedUntil((d) => d.selectedPeriodId !== 'p-jul');
    assert.deepEqual(
      [doc.selectedPeriodId, doc.periods.length, doc.sheets.length, doc.rateRules.length],
      [before.periods[2].id, before.periods.length, before.sheets.length, before.rateRules.length],
    );
  });
});
