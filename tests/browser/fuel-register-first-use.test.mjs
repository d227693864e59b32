// The fuel register as a new user meets it, through the real program in
// Chromium: the set-up asks the reviewer initials once and when the dip was
// taken, the first claim period's start unless the user says, and says when
// a dip is dated after the weeks being claimed; the capture grid reads dates the
// way the date fields do and says when one cannot be read; and the screens
// name sheets, periods and findings in the user's words, not their keys.

import assert from 'node:assert/strict';
import { before, describe, it } from 'node:test';
import { documentPath, documentSaved, enterDate, julyClaim, menuButton, programForSuite, readJson, seedCompany, storedWhen, title, workspacePath } from './fuel-register-fixtures.mjs';

describe('the fuel register set-up, asked once', () => {
  const held = programForSuite();

  it('stamps the initials from the set-up and, left to its default, gives the dip to the first claim period’s weeks', async () => {
    const { page, iso } = held;
    await page.getByRole('heading', { name: 'Hello. We would love to know more about you.' }).waitFor();
    await page.getByLabel('What should we call you?').fill('Anna Smit');
    // Left blank, the initials come from the name, as the field shows.
    assert.equal(await page.getByLabel('Your initials').getAttribute('placeholder'), 'AS');
    await page.getByLabel('Company or farm name').fill('Overberg Grain');
    await page.getByLabel('VAT number').fill('4987654321');
    await page.getByLabel('Yes, registered').check();
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await page.getByRole('heading', { name: 'Nice to meet you, Anna. Where is the diesel stored?' }).waitFor();

    // Without a claim period the dip waits for the first one, and the field says so.
    assert.equal(await page.getByLabel('Dip taken on').inputValue(), '');
    await page.getByText('Left empty, the dip is dated the start of the first claim period you create, so that period’s first weekly sheet opens with this stock.').waitFor();
    await page.getByLabel('Tank name').fill('Bulk tank');
    await page.getByLabel('Capacity (L)').fill('20000');
    await page.getByLabel('Current dip (L)').fill('8400');
    await page.getByRole('button', { name: 'Save this tank' }).click();
    await page.getByText('TA1: Bulk tank').waitFor();
    const id = readJson(workspacePath(iso)).activeEntityId;
    const file = documentPath(iso, id);
    const stored = await storedWhen(page, file, (d) => d.movements.some((m) => m.type === 'opening'));
    assert.equal(stored.movements.find((m) => m.type === 'opening').litresMl, 8_400_000);
    assert.equal(stored.business.reviewerInitials, 'AS');

    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await page.getByRole('heading', { name: 'What uses the diesel?' }).waitFor();
    // The asset ledger by its name.
    await page.getByRole('button', { name: 'Connect Asset Ledger' }).waitFor();
    assert.equal((await page.locator('body').innerText()).includes('LDG'), false, 'no "LDG" on the machine step');
    await page.getByRole('button', { name: 'Skip for now' }).click();
    await page.getByRole('button', { name: 'Open my logbook' }).click();
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();

    // The claim starts in October 2025: the dip takes the period's start, and says so.
    await menuButton(page, 'Claim periods').click();
    await enterDate(page, 'Generate from', '1/10/2025');
    await page.getByRole('button', { name: 'Generate monthly period' }).click();
    await page.getByText('The opening dip of TA1 (8,400 L) is now dated 1 Oct 2025, the start of the first claim period.').waitFor();
    await page.getByRole('button', { name: 'Generate remaining weeks' }).click();
    const weeks = ['2025-W40', '2025-W41', '2025-W42', '2025-W43', '2025-W44'];
    const sheeted = await storedWhen(page, file, (d) => weeks.every((w) => d.tankWeeks?.some((t) => t.isoWeek === w)));
    const opening = sheeted.movements.find((m) => m.type === 'opening');
    assert.deepEqual([opening.date, 'datedByFirstPeriod' in opening], ['2025-10-01', false]);
    // Every October week opens with the dip.
    for (const w of weeks) assert.equal(sheeted.tankWeeks.find((t) => t.isoWeek === w).openingMl, 8_400_000, w);

    // A second tank dipped today, after the claimed weeks: said at the field and on each October week it misses.
    await menuButton(page, 'Tanks').click();
    await title(page).filter({ hasText: 'Diesel tanks' }).waitFor();
    assert.equal(await page.getByLabel('Dip taken on').inputValue() !== '', true, 'the first claim period’s start is offered');
    const today = new Date();
    await page.getByLabel('Tank name').fill('Field tank');
    await page.getByLabel('Capacity (L)').fill('1000');
    await page.getByLabel('Current dip (L)').fill('500');
    await enterDate(page, 'Dip taken on', `${today.getDate()}/${today.getMonth() + 1}/${today.getFullYear()}`);
    await page.locator('.tank-dip-after-claim').filter({ hasText: /^This dip is dated after the claim starts \(1 Oct 2025\): the weekly sheets of weeks that end before .+ open without this stock\.$/ }).waitFor();
    await page.getByRole('button', { name: 'Save tank' }).click();
    await page.locator('tr[data-tank="TA2"]').waitFor();
    await menuButton(page, 'Claim periods').click();
    await page.getByRole('button', { name: 'Generate remaining weeks' }).click();
    await menuButton(page, 'Weekly sheets').click();
    const missed = page.locator('.sheets-register tbody tr').filter({ hasText: 'TA2-2025-W41' }).locator('.opening-dip-after-week');
    await missed.filter({ hasText: /^The opening dip of TA2 \(500 L\) is dated .+, after this week: the week opens without it\.$/ }).waitFor();
    assert.equal(await page.locator('.sheets-register tbody tr').filter({ hasText: 'TA1-2025-W41' }).locator('.opening-dip-after-week').count(), 0);
    // And on the tank's own reconciliation of its newest October week.
    await menuButton(page, 'Tanks').click();
    await page.locator('tr[data-tank="TA2"]').getByRole('button', { name: 'Tank recon' }).click();
    await page.locator('.tank-recon .opening-dip-after-week').filter({ hasText: /^The opening dip of TA2 \(500 L\) is dated .+, after this week: the week opens without it\.$/ }).waitFor();

    // The Purchases page's sign is drawn, not a missing character.
    const purchases = menuButton(page, 'Purchases');
    assert.equal(await purchases.locator('.fuel-menu-icon svg').count(), 1);
    assert.equal((await purchases.locator('.fuel-menu-icon').textContent()).includes('\u26fd'), false);

    // The exceptions page asks for nothing more: the initials are there.
    await menuButton(page, 'Exceptions / close').click();
    await title(page).filter({ hasText: 'Exceptions and period close' }).waitFor();
    assert.equal(await page.getByText('Set your initials under Company setup so resolutions and lock actions are stamped.').count(), 0);
  });
});

describe('the fuel register screens in the user’s words', () => {
  let page;
  let documentFile;
  const held = programForSuite({
    seedWith: (iso) => {
      const doc = julyClaim({
        reviewerInitials: 'KF',
        accounts: [{ id: 'acc-tr01', kind: 'asset', label: 'TR01', active: true, entityId: 'asset-tr01' }],
        assets: [{ id: 'asset-tr01', code: 'TR01', name: 'Main tractor', assetType: 'Tractor', accountId: 'acc-tr01', defaultUsage: 'eligible', tankCapacityLitres: 400, active: true }],
        activities: [{ id: 'act-1', code: 'ORCH', name: 'Orchard work', defaultEligibility: 'qualifying', active: true }],
      });
      doc.periods[0].status = 'InReview';
      doc.exceptions = [
        {
          id: 'ex-tv-tw-sheet-1',
          kind: 'tank_variance',
          status: 'Open',
          title: 'Accepted tank shortage',
          detail: '12 L accepted tank shortage. This amount remains excluded from claimable issue litres.',
          createdAt: '2026-07-10T08:00:00.000Z',
          updatedAt: '2026-07-10T08:00:00.000Z',
          resolutions: [],
        },
      ];
      documentFile = seedCompany(iso, doc);
    },
  });
  before(async () => {
    page = held.page;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
  });

  it('reads a capture date written day first and says when a date cannot be read', async () => {
    await menuButton(page, 'Weekly sheets').click();
    await page.getByLabel('ISO week').fill('2026-W28');
    await page.getByRole('button', { name: 'Generate week sheet' }).click();
    const row = page.locator('.sheets-register tbody tr').filter({ hasText: '2026-W28' });
    // The sheet by the id printed on it.
    const printedId = (await row.locator('td').first().textContent()) ?? '';
    assert.match(printedId, /^[A-Z0-9]+-TA1-2026-W28$/);
    assert.equal((await page.locator('.sheets-register').innerText()).includes('sheet-2026-W28'), false);
    await row.getByRole('button', { name: 'Fill in manually' }).click();
    await page.getByRole('heading', { name: 'Weekly sheet capture' }).waitFor();
    await page.getByText(`Sheet ${printedId}.`, { exact: true }).waitFor();

    const date = page.getByLabel('Row 1 date');
    await date.fill('08/07/2026');
    await page.getByLabel('Row 1 asset').fill('TR01');
    assert.equal(await date.inputValue(), '08/07/2026', 'read as a date and shown in the suite form');
    await page.getByLabel('Row 1 litres').fill('40');
    await page.getByLabel('Row 1 activity').selectOption('ORCH');
    const bar = page.locator('.capture-post-bar');
    await bar.getByRole('button', { name: 'Validate sheet' }).click();
    await page.locator('.capture-status-line').filter({ hasText: 'Validation passed. This draft is ready to post.' }).waitFor();
    await documentSaved(documentFile, (d) => d.captureRows.some((r) => r.date === '2026-07-08'));

    await date.fill('8 July');
    await page.getByLabel('Row 1 litres').focus();
    assert.equal(await date.inputValue(), '8 July', 'kept as typed');
    await bar.getByRole('button', { name: 'Validate sheet' }).click();
    await page.getByText('Row 1: the date "8 July" could not be read. Enter it as DD/MM/YYYY or YYYY-MM-DD.').first().waitFor();
    assert.equal(await page.getByText('Row 1: date outside sheet week.').count(), 0);
  });

  it('names the period status and the finding as a user reads them', async () => {
    await menuButton(page, 'VAT201 summary').click();
    await title(page).filter({ hasText: 'VAT201 Part C support summary' }).waitFor();
    const header = await page.locator('section header p').first().textContent();
    assert.match(header ?? '', / · Monthly · In review · 01\/07\/2026 to 31\/07\/2026$/);
    assert.equal((await page.locator('body').innerText()).includes('InReview'), false);

    await page.getByRole('navigation', { name: 'Fuel register pages' }).getByRole('button', { name: /^Audit log/ }).click();
    await title(page).filter({ hasText: 'Audit log / control weaknesses' }).waitFor();
    const finding = page.locator('.fuel-audit-rows li').filter({ hasText: 'Open exception: Accepted tank shortage' });
    await finding.getByText('Claim risk · Exception', { exact: true }).waitFor();
    const text = await page.locator('.fuel-audit').innerText();
    for (const key of ['ClaimRisk', 'ExceptionRecord', 'BusinessEntity', 'MissingData', 'ex-tv-']) assert.equal(text.includes(key), false, key);
  });
});
