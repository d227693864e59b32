// The set-up program's opening-balance page in Chromium, through the real
// program on a scratch papers root: a fixture engagement opened from the
// home screen, its engagement details saved to disk, the leave guard, the
// import overlay and its setup check, a second window's save, and a stored
// client source that fixes the comparison date, and both sources at
// original precision under a current mapping.

import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, it } from 'node:test';
import { startProgram } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A papers root holding the engagement Acme, year end 28 February 2025, picked as the current client. */
function papersRoot() {
  const papers = realpathSync(mkdtempSync(join(tmpdir(), 'ledvik-opening-')));
  const folder = join(papers, 'engagements', 'Acme-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify({ clientName: 'Acme', yearEnd: '2025-02-28' }));
  writeFileSync(join(papers, 'current-client.json'), JSON.stringify({ clientName: 'Acme', yearEnd: '2025-02-28' }));
  return { papers, folder, paperFile: join(folder, 'opening-balance.v1.json'), cleanup: () => rmSync(papers, { recursive: true, force: true }) };
}

async function waitFor(check, what) {
  for (let i = 0; i < 200; ++i) {
    const value = check();
    if (value) return value;
    await sleep(50);
  }
  assert.fail(`waited for ${what}`);
}

const stored = (file) => {
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
};

async function openPage(papers, env = {}) {
  const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: papers, ...env } });
  const { page } = app;
  await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
  await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
  return app;
}

describe('the opening-balance page', () => {
  it('opens a fresh engagement, saves its details, guards leaving, hosts the overlay and refuses a stale save', async () => {
    const world = papersRoot();
    const app = await openPage(world.papers);
    const { page } = app;
    try {
      // The heading's two lines, at the default comparison date.
      await page.getByText('Acme · Audit year ended 28 February 2025', { exact: true }).waitFor();
      const dates = page.locator('.opening-page__dates');
      assert.equal(
        (await dates.textContent()).replace(/\s+/g, ' ').trim(),
        'Comparing balances at 29 February 2024 Opening position for 1 March 2024',
      );
      const tabs = page.getByRole('tablist', { name: 'Opening balance work' }).getByRole('tab');
      assert.deepEqual(await tabs.allTextContents(), ['1 Compare', '2 Differences', '3 Retained earnings', '4 Journals and results']);
      assert.equal(await page.getByRole('tab', { name: '1 Compare' }).getAttribute('aria-selected'), 'true');
      const yearEndBox = page.getByRole('checkbox', { name: 'Year-end changed?' });
      assert.equal(await yearEndBox.isChecked(), false);
      assert.equal(await yearEndBox.isDisabled(), false);

      // Engagement details: nothing to save until a detail changes.
      await page.getByRole('button', { name: 'Engagement details', exact: true }).click();
      const details = page.getByRole('region', { name: 'Engagement details' });
      const saveDetails = details.getByRole('button', { name: 'Save engagement details' });
      assert.equal(await saveDetails.isDisabled(), true);
      await details.getByText('Nothing new to save. Change a detail above, then save it.').waitFor();
      await details.getByLabel('Engagement type').selectOption({ label: 'Continuing audit' });
      await details.getByLabel('Prior period audit status').selectOption({ label: 'Audited' });
      assert.equal(await saveDetails.isDisabled(), false);
      assert.equal(await details.getByText('Nothing new to save.', { exact: false }).count(), 0);
      await saveDetails.click();
      await page.getByText('Engagement details saved.', { exact: true }).waitFor();
      const first = await waitFor(() => stored(world.paperFile), 'the paper on disk');
      assert.equal(first.revision, 1);
      assert.equal(first.engagementType, 'continuing');
      assert.equal(first.priorAuditStatus, 'audited');
      assert.equal(first.provider, 'caseware');
      assert.equal(first.yearEndConfirmed, true);
      assert.equal(first.priorClosingDate, '2024-02-29');
      assert.equal(await saveDetails.isDisabled(), true);

      // The year-end box: on keeps the date until it is changed and saved; the header says so.
      await yearEndBox.check();
      const dateField = page.getByLabel('Prior closing date');
      const saveDate = page.getByRole('button', { name: 'Save comparison date' });
      assert.equal(await dateField.inputValue(), '29/02/2024');
      await dateField.fill('2024-01-31');
      await dateField.press('Enter');
      await saveDate.click();
      await page.getByText('Comparison date saved.', { exact: true }).waitFor();
      await page.getByText('Nothing new to save. Change the comparison date, then save it.').waitFor();
      assert.equal(await saveDate.isDisabled(), true);
      assert.match(await dates.textContent(), /Comparing balances at 31 January 2024.*Opening position for 1 February 2024 · date changed for this engagement/);
      let onDisk = stored(world.paperFile);
      assert.deepEqual([onDisk.revision, onDisk.priorClosingDate, onDisk.priorYearEndOverride], [2, '2024-01-31', true]);
      // Off again: the default date comes back, saved with the details.
      await yearEndBox.uncheck();
      assert.equal(await dateField.count(), 0);
      await saveDetails.click();
      await page.getByText('Engagement details saved.', { exact: true }).waitFor();
      onDisk = stored(world.paperFile);
      assert.deepEqual([onDisk.revision, onDisk.priorClosingDate, onDisk.priorYearEndOverride], [3, '2024-02-29', false]);

      // The import overlay for the client side; checking the setup closes it and opens the details.
      await page.getByRole('button', { name: 'Engagement details', exact: true }).click();
      assert.equal(await details.count(), 0);
      await page.getByRole('button', { name: 'Import client source' }).click();
      const overlay = page.getByRole('dialog', { name: 'Import client opening balances' });
      await overlay.waitFor();
      await overlay.getByRole('button', { name: 'Check setup' }).click();
      assert.equal(await overlay.count(), 0);
      await details.waitFor();
      await page
        .getByText('Check the audit year and comparison date above. To use a different client year, return to Audit tools and select the correct engagement.')
        .waitFor();

      // Leaving with an unsaved detail asks first.
      await details.getByLabel("Have the prior balances been restated since last year's signed statements?").selectOption({ label: 'Not yet confirmed' });
      await page.getByRole('button', { name: 'Back to Audit tools' }).click();
      const unsaved = page.getByRole('dialog', { name: 'Unsaved changes' });
      await unsaved.getByText('Your engagement details have unsaved changes.').waitFor();
      await unsaved.getByRole('button', { name: 'Continue editing' }).click();
      assert.equal(await unsaved.count(), 0);
      await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();

      // Another window saves the paper meanwhile: this window's save is refused and its edit kept.
      const args = { root: world.papers, clientName: 'Acme', yearEnd: '2025-02-28' };
      const other = await app.invoke('load_opening_balance_setup', args);
      assert.equal(other.ok, true, JSON.stringify(other));
      const second = await app.invoke('save_opening_balance_setup', { ...args, paper: { ...other.value, engagementType: 'initial' } });
      assert.equal(second.ok, true, JSON.stringify(second));
      assert.equal(second.value.revision, 4);
      await saveDetails.click();
      await page.getByText('Another window saved this setup. Reopen it before trying again.', { exact: true }).waitFor();
      assert.equal(await page.getByText('Check the audit year and comparison date above.', { exact: false }).count(), 0);
      assert.equal(stored(world.paperFile).engagementType, 'initial');
      assert.equal(await details.getByLabel("Have the prior balances been restated since last year's signed statements?").inputValue(), 'unknown');

      // Discarding returns to the audit tools without saving.
      await page.getByRole('button', { name: 'Back to Audit tools' }).click();
      await unsaved.getByRole('button', { name: 'Discard changes' }).click();
      await page.getByRole('button', { name: /^Open Opening Balance/ }).waitFor();
      assert.equal(stored(world.paperFile).comparativeBasis, '');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('fixes the comparison date once a source is stored and keeps Retained earnings for both sources', async () => {
    const world = papersRoot();
    copyFileSync(join(here, 'fixtures', 'opening-balance-client-source.json'), world.paperFile);
    const app = await openPage(world.papers);
    const { page } = app;
    try {
      const yearEndBox = page.getByRole('checkbox', { name: 'Year-end changed?' });
      await yearEndBox.waitFor();
      assert.equal(await yearEndBox.isChecked(), false);
      assert.equal(await yearEndBox.isDisabled(), true);
      await page.getByText('The comparison date is fixed while imported files are saved. The year-end box stays off until those files are removed.').waitFor();
      await page.getByText('The comparison date is fixed while imported files are saved for 28 February 2024.').waitFor();

      // The chips: no audited source, the client source opened shows its three lines.
      const chips = page.locator('.source-chip summary');
      assert.deepEqual(
        (await chips.allTextContents()).map((t) => t.replace(/\s+/g, ' ').trim()),
        ['Audited target No source selected', 'Client source Client TB.xlsx'],
      );
      await chips.nth(1).click();
      const client = page.locator('.source-chip').nth(1);
      assert.deepEqual(
        (await client.locator('p').allTextContents()).map((t) => t.replace(/\s+/g, ' ').trim()),
        ['TB · Selected column 3', 'Reviewed comparative balance basis · 28/02/2024', 'Source role: client opening comparative · unaudited · source revision 1'],
      );

      // The audit status is free while no audited source is stored.
      await page.getByRole('button', { name: 'Engagement details', exact: true }).click();
      assert.equal(await page.getByLabel('Prior period audit status').isDisabled(), false);

      // One source: Retained earnings shows the note and goes back at once.
      await page.getByRole('tab', { name: '3 Retained earnings' }).click();
      await page.locator('[role="tab"][aria-selected="true"]', { hasText: '3 Retained earnings' }).waitFor();
      await page.getByText('Import both trial balances first. Profit, retained earnings and reclassifications are reviewed against the matched accounts.').waitFor();
      assert.equal(await page.getByRole('navigation', { name: 'Adjustments' }).count(), 0);
      await page.getByRole('button', { name: 'Back to reconciliation' }).click();
      await page.locator('[role="tab"][aria-selected="true"]', { hasText: '1 Compare' }).waitFor();

      // Differences without both sources.
      await page.getByRole('tab', { name: '2 Differences' }).click();
      await page.getByRole('heading', { name: 'Bring in both sources first' }).waitFor();
      await page.getByText('Import both sources in Compare before explaining differences.').waitFor();
      assert.equal(JSON.parse(readFileSync(world.paperFile, 'utf8')).revision, 1);

      // Save and return keeps the unsaved detail and leaves.
      await page.getByLabel('Engagement type').selectOption({ label: 'Initial audit' });
      await page.getByRole('button', { name: 'Back to Audit tools' }).click();
      await page.getByRole('dialog', { name: 'Unsaved changes' }).getByRole('button', { name: 'Save and return' }).click();
      await page.getByRole('button', { name: /^Open Opening Balance/ }).waitFor();
      const saved = JSON.parse(readFileSync(world.paperFile, 'utf8'));
      assert.deepEqual([saved.revision, saved.engagementType, saved.clientSource.basename], [2, 'initial', 'Client TB.xlsx']);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });
  it('shows both sources at original precision and opens the retained-earnings sub-navigation on a current mapping', async () => {
    const world = papersRoot();
    copyFileSync(join(here, 'fixtures', 'opening-balance-both-sources.json'), world.paperFile);
    const app = await openPage(world.papers);
    const { page } = app;
    try {
      // The stored 29 February 2024 is the prior year end of a 28 February 2025 year end, not a changed date.
      await page.getByText('Comparing balances at 29 February 2024', { exact: false }).waitFor();
      assert.equal(await page.getByText(' · date changed for this engagement', { exact: false }).count(), 0);
      const exact = page.getByRole('region', { name: 'Comparison at original precision' });
      assert.deepEqual(await exact.locator('li p').allTextContents(), [
        'Audited source: 4 accounts; exact total 270.',
        'Workbook displayed account amounts total 270; display less exact 0. This is observed presentation, not a journal adjustment.',
        'Client source: 2 accounts; exact total 50.',
        'Workbook displayed account amounts total 50; display less exact 0. This is observed presentation, not a journal adjustment.',
      ]);
      assert.equal(await exact.getByRole('button', { name: 'Export exact source comparison' }).isDisabled(), false);
      await exact.getByRole('button', { name: 'Import audited source' }).click();
      const overlay = page.getByRole('dialog', { name: 'Import audited CaseWare TB' });
      await overlay.getByRole('button', { name: 'Close' }).click();
      assert.equal(await overlay.count(), 0);

      // The audited chip and the audit status fixed by the stored audited source.
      await page.locator('.source-chip summary').first().click();
      await page.locator('.source-chip').first().getByText('Audited prior closing position · 29/02/2024').waitFor();
      await page.getByRole('button', { name: 'Engagement details', exact: true }).click();
      assert.equal(await page.getByLabel('Prior period audit status').isDisabled(), true);
      await page.getByText('Recorded as audited when WTB.xlsx was accepted as the audited balances.').waitFor();

      // Both sources and a current mapping: the sub-navigation, movements still closed.
      await page.getByRole('tab', { name: '3 Retained earnings' }).click();
      const adjustments = page.getByRole('navigation', { name: 'Adjustments' });
      assert.deepEqual(await adjustments.getByRole('button').allTextContents(), [
        'Profit and retained earnings',
        'Detailed bridge and AFS check',
        'Movements after the AFS check',
      ]);
      // A move between screens passes the screen's leave check first: wait for it to land.
      await adjustments.locator('button[aria-current="page"]', { hasText: 'Profit and retained earnings' }).waitFor();
      assert.equal(await adjustments.getByRole('button', { name: 'Movements after the AFS check' }).isDisabled(), true);
      await page
        .getByText('Movements after the AFS check open once the detailed bridge and AFS check is confirmed. Use Explain to review presentation differences.')
        .waitFor();
      await adjustments.getByRole('button', { name: 'Detailed bridge and AFS check' }).click();
      await adjustments.locator('button[aria-current="page"]', { hasText: 'Detailed bridge and AFS check' }).waitFor();
      await page.locator('[role="tab"][aria-selected="true"]', { hasText: '3 Retained earnings' }).waitFor();
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await page.locator('[role="tab"][aria-selected="true"]', { hasText: '1 Compare' }).waitFor();
      assert.equal(JSON.parse(readFileSync(world.paperFile, 'utf8')).revision, 1);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('saves the precise paper and exports its exact source comparison where the dialog answers', async () => {
    const world = papersRoot();
    copyFileSync(join(here, 'fixtures', 'opening-balance-both-sources.json'), world.paperFile);
    const out = join(world.papers, 'exports', 'exact.xlsx');
    const script = join(world.papers, 'dialogs.json');
    writeFileSync(script, JSON.stringify([out]));
    const before = stored(world.paperFile).revision;
    const app = await openPage(world.papers, { LEDVIK_DIALOG_SCRIPT: script });
    const { page } = app;
    try {
      const exact = page.getByRole('region', { name: 'Comparison at original precision' });
      await exact.getByRole('button', { name: 'Export exact source comparison' }).click();
      await page.getByText('Exact source comparison exported. Fractional-cent journal conversion remains subject to review.').waitFor();
      assert.deepEqual([...readFileSync(out).subarray(0, 4)], [0x50, 0x4b, 0x03, 0x04]);
      assert.equal(stored(world.paperFile).revision, before + 1);
      const offered = JSON.parse(readFileSync(`${script}.log`, 'utf8').trim());
      assert.equal(offered.defaultPath, 'Acme 2025-02-28 Opening Balance.xlsx');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });
});
