// The fuel register's VAT201 review, period close and claim evidence pack
// through the real program in Chromium: a VAT201 review saved through the
// exact confirmation, the evidence extract's two files downloaded, the
// clean weeks closed, and the period locked and unlocked with a reason.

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

describe('the fuel register VAT201 review and period close', () => {
  let app;
  let page;
  let documentFile;

  before(async () => {
    const iso = isolatedEnvironment();
    documentFile = seedCompany(iso, fixture);
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
    page = app.page;
    await page.locator('.fuel-page-title').filter({ hasText: 'Dashboard' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const savedUntil = (check) => documentSaved(documentFile, check);
  const open = async (label, title) => {
    await menuButton(page, label).click();
    await pageTitle(page).filter({ hasText: title }).waitFor();
  };

  it('saves a VAT201 review through the exact confirmation', async () => {
    await open('VAT201 summary', 'VAT201 Part C support summary');
    await page.getByText('All current controls passed. Confirm the exact snapshot below.').waitFor();
    await page.getByRole('button', { name: 'Review exact snapshot' }).click();
    const confirmation = page.getByLabel('Exact confirmation');
    await confirmation.getByText('No accepted high-risk items are included in this snapshot.').waitFor();
    await confirmation.getByRole('button', { name: 'Confirm VAT201 review for 2026-07' }).click();
    await page.getByText('Reviewer initials are required.').waitFor();
    await confirmation.getByLabel('Reviewer initials').fill('lv');
    await confirmation.getByLabel('VAT201 review note').fill('Invoice, dips and sign-off checked');
    await confirmation.getByRole('button', { name: 'Confirm VAT201 review for 2026-07' }).click();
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
