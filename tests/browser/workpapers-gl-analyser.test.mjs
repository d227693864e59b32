// The GL analyser window of the workpapers program in Chromium, over a small
// cleaned ledger in a scratch papers root: choosing the ledger, a missing
// ledger, Find with its keys and pager, pinning, the pinned traces and their
// export through the save dialog, and the fingerprint's Copy; a pin that is
// slow to reach the program while the Pinned traces tab is opened.

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync, existsSync } from 'node:fs';
import { join } from 'node:path';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { routeCommands } from './command-routes.mjs';

const program = 'ledvik_workpapers';

const posting = (accountCode, accountName, signedAmount, date, reference, description, more = {}) => ({
  accountCode, accountName, signedAmount, date, reference, description, ...more,
});

const records = [
  posting('1000', 'Bank', '100.00', '2026-03-02', 'INV-1', 'Cash sale'),
  posting('4000', 'Sales', '-100.00', '2026-03-02', 'INV-1', 'Cash sale'),
  posting('1000', 'Bank', '100.00', '2026-03-09', 'INV-2', 'Second sale'),
  posting('4000', 'Sales', '-100.00', '2026-03-09', 'INV-2', 'Second sale'),
  posting('6000', 'Repairs', '250.00', '2026-03-15', 'JV-7', 'Roof repair'),
  posting('1000', 'Bank', '-250.00', '2026-03-15', 'JV-7', 'Roof repair'),
  // Sixty small postings: more than one page of results.
  ...Array.from({ length: 60 }, (_, at) =>
    posting(at % 2 === 0 ? '6100' : '1000', at % 2 === 0 ? 'Bank charges' : 'Bank', at % 2 === 0 ? '7.00' : '-7.00', '2026-03-20', `BC-${Math.floor(at / 2)}`, 'Bank charge'),
  ),
];

function scratch() {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', 'Acme-2026-03-31');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'cleaned-gl.interchange.json'), JSON.stringify({ version: 'ledvik-gl-interchange-v2-dates', records }));
  Object.assign(iso.env, { LEDVIK_PAPERS_ROOT: papers });
  return { iso, papers, folder };
}

describe('GL analyser window', () => {
  let world;
  before(() => {
    world = scratch();
  });
  after(() => world?.iso.cleanup());

  it('asks which ledger without launch variables and opens the typed year end', async () => {
    const app = await startProgram({ program, env: { LEDVIK_STATEMENT_KIND: 'gl-analyser' }, isolation: world.iso });
    try {
      const { page } = app;
      await page.getByRole('heading', { name: 'Which ledger?' }).waitFor();
      await page.getByLabel('Client').fill('Acme');
      await page.getByLabel('Year end').fill('31/03/2026');
      await page.getByRole('button', { name: 'Open the ledger' }).click();
      await page.getByText('Acme · year end 31/03/2026').waitFor();
      await page.getByRole('tab', { name: 'Find' }).waitFor();
      assert.equal(await page.getByRole('heading', { name: 'Which ledger?' }).count(), 0);
    } finally {
      await app.stop();
    }
  });

  it('shows the client line and the missing notice, and no tabs, for a missing ledger', async () => {
    const launch = { LEDVIK_STATEMENT_KIND: 'gl-analyser', LEDVIK_ENGAGEMENT_CLIENT: 'Nobody', LEDVIK_ENGAGEMENT_YEAR_END: '2026-03-31' };
    const app = await startProgram({ program, env: launch, isolation: world.iso });
    try {
      const { page } = app;
      await page.getByText('Nobody · year end 31/03/2026').waitFor();
      const notice = (await page.locator('.identity .notice').textContent()) ?? '';
      assert.ok(notice.length > 0, 'a notice is shown');
      assert.equal(await page.getByRole('tab').count(), 0);
    } finally {
      await app.stop();
    }
  });

  it('finds, moves with the keys, pins once with the latest note, exports and copies the fingerprint', async () => {
    const saved = join(world.iso.root, 'traces.xlsx');
    const launch = { LEDVIK_STATEMENT_KIND: 'gl-analyser', LEDVIK_ENGAGEMENT_CLIENT: 'Acme', LEDVIK_ENGAGEMENT_YEAR_END: '2026-03-31' };
    const app = await startProgram({ program, env: launch, isolation: world.iso, dialogAnswers: [saved, null] });
    try {
      const { page } = app;
      await page.getByRole('tab', { name: 'Ledger' }).waitFor();

      // Copy puts the whole fingerprint on the clipboard.
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
      const whole = await page.locator('dd span[title]').getAttribute('title');
      assert.equal(whole.length, 64);
      await page.getByRole('button', { name: 'Copy' }).click();
      await page.waitForFunction((value) => navigator.clipboard.readText().then((text) => text === value), whole);

      await page.getByRole('tab', { name: 'Find' }).click();
      await page.getByRole('button', { name: 'Search', exact: true }).click();
      await page.getByText('Type an amount, a reference, words from the description, an account or a date.').waitFor();

      // Previous and Next follow page × page size against the total.
      await page.getByLabel('Search').fill('7.00');
      await page.getByLabel('Search').press('Enter');
      await page.locator('caption', { hasText: '60 postings, page 1' }).waitFor();
      assert.ok(await page.getByRole('button', { name: 'Previous' }).isDisabled());
      await page.getByRole('button', { name: 'Next' }).click();
      await page.locator('caption', { hasText: '60 postings, page 2' }).waitFor();
      assert.equal(await page.getByRole('table', { name: 'Results' }).locator('tbody tr').count(), 10);
      assert.ok(await page.getByRole('button', { name: 'Next' }).isDisabled());
      await page.getByRole('button', { name: 'Previous' }).click();
      await page.locator('caption', { hasText: '60 postings, page 1' }).waitFor();

      await page.getByLabel('Search').fill('100.00');
      await page.getByLabel('Search').press('Enter');
      await page.locator('caption', { hasText: '4 postings, page 1' }).waitFor();
      assert.ok(await page.getByRole('button', { name: 'Previous' }).isDisabled());
      assert.ok(await page.getByRole('button', { name: 'Next' }).isDisabled());
      const table = page.getByRole('table', { name: 'Results' });
      await table.focus();
      for (let i = 0; i < 6; i += 1) await table.press('ArrowDown');
      const rows = table.locator('tbody tr');
      assert.equal(await rows.nth(3).getAttribute('aria-selected'), 'true', 'arrow down on the last row stays');
      await table.press('ArrowUp');
      assert.equal(await rows.nth(2).getAttribute('aria-selected'), 'true');
      await table.press('Enter');
      const card = page.getByRole('region', { name: 'This posting' });
      await card.getByText('Second sale').first().waitFor();

      await card.getByLabel('Note for the trace').fill('First note');
      await card.getByRole('button', { name: 'Pin this posting' }).click();
      await page.getByText('Pinned. It is on Pinned traces, and it can go to Excel from there.').waitFor();
      await card.getByLabel('Note for the trace').fill('Latest note');
      await card.getByRole('button', { name: 'Pin this posting' }).click();
      await page.getByText('Pinned. It is on Pinned traces, and it can go to Excel from there.').waitFor();

      await page.getByRole('tab', { name: 'Pinned traces' }).click();
      const pinned = page.locator('table:has(caption:text("Pinned postings")) tbody tr');
      await pinned.first().waitFor();
      assert.equal(await pinned.count(), 1);
      assert.match(await pinned.first().textContent(), /Latest note/);

      await page.getByRole('button', { name: 'Export to Excel' }).click();
      await page.getByText(`Saved ${saved}`).waitFor();
      assert.ok(existsSync(saved));
      await page.getByRole('button', { name: 'Export to Excel' }).click();
      await page.getByText('The export was cancelled.').waitFor();

      await pinned.first().getByRole('button', { name: 'Remove' }).click();
      await page.getByText('Nothing is pinned yet. Open a posting and pin it.').waitFor();
    } finally {
      await app.stop();
    }
  });

  it('keeps a slow pin in the pinned list and frees the export once it is answered', async () => {
    const folder = join(world.papers, 'engagements', 'Gamma-2026-03-31');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'cleaned-gl.interchange.json'), JSON.stringify({ version: 'ledvik-gl-interchange-v2-dates', records }));
    const saved = join(world.iso.root, 'gamma-traces.xlsx');
    const launch = { LEDVIK_STATEMENT_KIND: 'gl-analyser', LEDVIK_ENGAGEMENT_CLIENT: 'Gamma', LEDVIK_ENGAGEMENT_YEAR_END: '2026-03-31' };
    const app = await startProgram({ program, env: launch, isolation: world.iso, dialogAnswers: [saved] });
    try {
      const { page } = app;
      // The second pin is held back before it reaches the program, as on a
      // machine too busy to answer at once; the test lets it go.
      let pins = 0;
      let heard;
      const held = new Promise((resolve) => (heard = resolve));
      let release;
      const released = new Promise((resolve) => (release = resolve));
      await routeCommands(page, async (route, name) => {
        if (name === 'gl_analyser_pin' && ++pins === 2) {
          heard();
          await released;
        }
        await route.continue();
      });

      await page.getByRole('tab', { name: 'Find' }).click();
      await page.getByLabel('Search').fill('JV-7');
      await page.getByLabel('Search').press('Enter');
      await page.getByRole('table', { name: 'Results' }).locator('tbody tr', { hasText: '6000 Repairs' }).click();
      const card = page.getByRole('region', { name: 'This posting' });
      await card.getByText('Roof repair').first().waitFor();
      const pinned = 'Pinned. It is on Pinned traces, and it can go to Excel from there.';
      await card.getByLabel('Note for the trace').fill('First note');
      await card.getByRole('button', { name: 'Pin this posting' }).click();
      await page.getByText(pinned).waitFor();

      // While the second pin runs, the first one's confirmation is gone and the list waits for it.
      await card.getByLabel('Note for the trace').fill('Held note');
      await card.getByRole('button', { name: 'Pin this posting' }).click();
      await held;
      await page.getByText(pinned).waitFor({ state: 'hidden' });
      assert.ok(await card.getByRole('button', { name: 'Pin this posting' }).isDisabled());
      await page.getByRole('tab', { name: 'Pinned traces' }).click();
      await page.getByText('Reading the pins…').waitFor();
      const exportButton = page.getByRole('button', { name: 'Export to Excel' });
      assert.ok(await exportButton.isDisabled());

      release();
      const rows = page.locator('table:has(caption:text("Pinned postings")) tbody tr');
      await rows.or(page.getByText('Nothing is pinned yet. Open a posting and pin it.')).first().waitFor();
      assert.equal(await rows.count(), 1, 'the list was read after the held pin was saved');
      assert.match(await rows.first().textContent(), /Held note/);
      await page.getByText(pinned).waitFor();
      assert.ok(await exportButton.isEnabled(), 'the answered pin ends the busy state');
      await exportButton.click();
      await page.getByText(`Saved ${saved}`).waitFor();
      assert.ok(existsSync(saved));
    } finally {
      await app.stop();
    }
  });

  it('opens an account in the drawer, lands on a source row, pins an unusual source and removes a vanished pin', async () => {
    const folder = join(world.papers, 'engagements', 'Beta-2026-03-31');
    mkdirSync(folder, { recursive: true });
    const ledger = [
      posting('6000', 'Repairs', '10.00', '2026-03-02', 'AP-1', 'Nails', { sourceType: 'AP' }),
      posting('6000', 'Repairs', '20.00', '2026-03-03', 'AP-2', 'Paint', { sourceType: 'AP' }),
      posting('6000', 'Repairs', '30.00', '2026-03-04', 'AP-3', 'Glue', { sourceType: 'AP' }),
      posting('6000', 'Repairs', '45.00', '2026-03-05', 'JV-9', 'Odd repair', { sourceType: 'CB' }),
    ];
    const file = join(folder, 'cleaned-gl.interchange.json');
    writeFileSync(file, JSON.stringify({ version: 'ledvik-gl-interchange-v2-dates', records: ledger }));
    const launch = { LEDVIK_STATEMENT_KIND: 'gl-analyser', LEDVIK_ENGAGEMENT_CLIENT: 'Beta', LEDVIK_ENGAGEMENT_YEAR_END: '2026-03-31' };

    let app = await startProgram({ program, env: launch, isolation: world.iso });
    try {
      const { page } = app;
      await page.getByRole('tab', { name: 'Accounts' }).click();
      await page.locator('table:has(caption:text("Accounts in this ledger")) tbody tr', { hasText: '6000 Repairs' }).click();
      await page.getByRole('heading', { name: '6000 Repairs' }).waitFor();
      await page.locator('tr[data-posting]', { hasText: 'Paint' }).click();
      const drawer = page.getByRole('dialog');
      await drawer.getByText('Paint').first().waitFor();
      await drawer.getByRole('button', { name: 'Back' }).click();
      assert.equal(await page.getByRole('dialog').count(), 0);

      // The source-row link opens the account on that posting.
      await page.getByRole('button', { name: 'All accounts' }).click();
      await page.getByRole('tab', { name: 'Find' }).click();
      await page.getByLabel('Search').fill('JV-9');
      await page.getByLabel('Search').press('Enter');
      await page.getByRole('table', { name: 'Results' }).locator('tbody tr').first().click();
      const card = page.getByRole('region', { name: 'This posting' });
      await card.getByText('Source CB is unusual for this account (usual: AP).').waitFor();
      await card.getByLabel('Note for the trace').fill('Check');
      await card.getByRole('button', { name: 'Pin this posting' }).click();
      await page.getByText('Pinned. It is on Pinned traces, and it can go to Excel from there.').waitFor();
      await card.getByRole('button', { name: /^Source row \d+ on / }).click();
      await page.locator('tr[data-posting].focused', { hasText: 'Odd repair' }).waitFor();

      await page.getByRole('tab', { name: 'Pinned traces' }).click();
      await page.getByText('Check — Source CB is unusual for this account (usual: AP).').waitFor();
    } finally {
      await app.stop();
    }

    // The pinned posting leaves the ledger; its pin can still be removed.
    writeFileSync(file, JSON.stringify({ version: 'ledvik-gl-interchange-v2-dates', records: ledger.slice(0, 3) }));
    app = await startProgram({ program, env: launch, isolation: world.iso });
    try {
      const { page } = app;
      await page.getByRole('tab', { name: 'Pinned traces' }).click();
      const row = page.locator('table:has(caption:text("Pinned postings")) tbody tr');
      await row.first().waitFor();
      assert.equal(await row.count(), 1);
      await row.first().getByRole('button', { name: 'Remove' }).click();
      await page.getByText('Nothing is pinned yet. Open a posting and pin it.').waitFor();
    } finally {
      await app.stop();
    }
  });
});
