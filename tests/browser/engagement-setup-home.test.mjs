// The set-up program's home screen in Chromium: the real program installed
// beside a stub Ledger Tidy that records how it was started, on a scratch
// home folder. The guide on an empty folder, the hold-up dialog, the
// three-step client form with its year-end check starting the requested
// tool, a later pick moving only the next Open, an unavailable tile, and the
// deletion that needs the client's name typed.

import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { binDir, startProgram } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** An install folder with the set-up program and a stub Ledger Tidy; the stub's runs land in `runs`. */
function installBesideStub() {
  const folder = mkdtempSync(join(tmpdir(), 'ledvik-setup-home-'));
  const install = join(folder, 'install');
  const runs = join(folder, 'runs');
  mkdirSync(install);
  mkdirSync(runs);
  copyFileSync(join(binDir, 'ledvik_engagement_setup'), join(install, 'ledvik_engagement_setup'));
  chmodSync(join(install, 'ledvik_engagement_setup'), 0o755);
  writeFileSync(
    join(install, 'ledvik_ledger_tidy'),
    `#!/bin/sh\nenv > '${runs}'/$$.tmp\nmv '${runs}'/$$.tmp '${runs}'/$$.env\n`,
  );
  chmodSync(join(install, 'ledvik_ledger_tidy'), 0o755);
  const started = () =>
    readdirSync(runs)
      .filter((n) => n.endsWith('.env'))
      .map((n) => Object.fromEntries(readFileSync(join(runs, n), 'utf8').split('\n').filter(Boolean).map((l) => [l.slice(0, l.indexOf('=')), l.slice(l.indexOf('=') + 1)])));
  return { folder, program: join(install, 'ledvik_engagement_setup'), started, cleanup: () => rmSync(folder, { recursive: true, force: true }) };
}

async function waitFor(check, what) {
  for (let i = 0; i < 200; ++i) {
    const value = check();
    if (value) return value;
    await sleep(50);
  }
  assert.fail(`waited for ${what}`);
}

describe('the set-up home screen', () => {
  it('adds a client from a tool, starts that tool, moves only the next Open and deletes a client by name', async () => {
    const install = installBesideStub();
    const app = await startProgram({ program: install.program });
    const { page } = app;
    const papers = join(app.isolation.root, 'profile', 'Documents', 'Ledvik');
    try {
      // An empty folder: the guide opens by itself at its first page.
      const guide = page.getByRole('dialog', { name: 'One folder for the whole file' });
      await guide.waitFor();
      assert.ok(existsSync(join(papers, 'engagements')));
      assert.equal(await page.getByText(papers, { exact: true }).count(), 1);
      await page.getByRole('button', { name: 'Next' }).click();
      await page.getByRole('dialog', { name: 'This client is a shortcut' }).waitFor();
      await page.getByRole('button', { name: 'Next' }).click();
      await page.getByRole('button', { name: 'Start work' }).click();
      await page.getByText('No clients in this folder yet.').waitFor();
      // The header link opens it again at its first page.
      await page.getByRole('banner').getByRole('button', { name: 'How this works' }).click();
      await guide.waitFor();
      await page.getByRole('button', { name: 'Next' }).click();
      await page.getByRole('button', { name: 'Back' }).click();
      await guide.waitFor();
      await page.getByRole('button', { name: 'Next' }).click();
      await page.getByRole('button', { name: 'Next' }).click();
      await page.getByRole('button', { name: 'Start work' }).click();
      assert.equal(await page.getByRole('dialog').count(), 0);
      // Escape closes it from any page, as it closes the suite's other dialogs.
      await page.getByRole('banner').getByRole('button', { name: 'How this works' }).click();
      await guide.waitFor();
      await page.keyboard.press('Escape');
      await guide.waitFor({ state: 'detached' });
      await page.getByRole('banner').getByRole('button', { name: 'How this works' }).click();
      await page.getByRole('button', { name: 'Next' }).click();
      await page.getByRole('dialog', { name: 'This client is a shortcut' }).waitFor();
      await page.keyboard.press('Escape');
      await page.getByRole('dialog', { name: 'This client is a shortcut' }).waitFor({ state: 'detached' });
      assert.equal(await page.getByRole('dialog').count(), 0);

      // A tool that is not installed shows why, its button off.
      // The revenue paper's tile is named as the other papers are.
      assert.equal(await page.getByRole('heading', { name: 'Workpapers', exact: true }).count(), 0);
      await page.getByRole('heading', { name: 'Revenue WP', exact: true }).waitFor();
      const workpapers = page.getByRole('button', { name: 'Open Revenue WP', exact: true });
      assert.equal(await workpapers.isDisabled(), true);
      const reason = `Could not find the Workpapers at '${join(install.folder, 'install', 'ledvik_workpapers')}'.`;
      assert.match(await page.locator('[data-command="launch_workpapers"] .tile-reason').textContent(), new RegExp(`^${reason.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&')}`));

      // Open without a client: the hold-up dialog, then the form.
      await page.getByRole('button', { name: 'Open Ledger Tidy' }).click();
      const holdUp = page.getByRole('dialog', { name: 'Start from the client, not the tool' });
      await holdUp.waitFor();
      assert.match(await holdUp.textContent(), /Open Ledger Tidy without one and you redo the same details each time\./);
      assert.equal(await holdUp.getByRole('button', { name: 'Pick an existing client' }).count(), 0);
      await holdUp.getByRole('button', { name: 'Create the client' }).click();

      await page.getByText('1 of 3').waitFor();
      const next = page.getByRole('button', { name: 'Next' });
      assert.equal(await next.isDisabled(), true);
      await page.getByLabel('Client name').fill('Acme Traders');
      await page.getByLabel('Year end').fill('15/06/2025');
      await page.getByLabel('Year end').press('Enter');
      await page.getByLabel('Year end').press('Escape');
      // No preparer yet: Next stays off with the reason beside it, until both are given.
      const missing = 'Enter your full name and initials. The planner, the workpapers and the records review record them as the preparer of this client’s papers.';
      assert.equal(await next.isDisabled(), true);
      await page.getByText(missing).waitFor();
      await page.getByLabel('Your full name (preparer)').fill('  Ann Bee ');
      assert.equal(await next.isDisabled(), true);
      await page.getByLabel('Your initials').fill('AB');
      assert.equal(await next.isDisabled(), false);
      assert.equal(await page.getByText(missing).count(), 0);
      await next.click();
      const check = page.getByRole('dialog', { name: 'Please check the financial year-end' });
      await check.waitFor();
      assert.match(await check.textContent(), /15 June 2025 is not a month-end date\./);
      await page.getByLabel('Why this year end (optional)').fill('  Aligned with the group  ');
      await check.getByRole('button', { name: 'Confirm this year-end' }).click();
      await page.getByText('2 of 3').waitFor();
      await page.getByRole('button', { name: 'Next' }).click();
      await page.getByText('3 of 3').waitFor();
      await page.getByLabel('Overall materiality').fill('R 5,800,000');
      await page.getByLabel('Performance materiality').fill('6 000 000');
      await page.getByLabel('Clearly trivial').fill('174000');
      await page.getByRole('button', { name: 'Add client' }).click();
      await page.getByText('Performance materiality cannot exceed overall materiality.').waitFor();
      await page.getByLabel('Performance materiality').fill('4 640 000');
      await page.getByLabel('Overall materiality').click();
      assert.equal(await page.getByLabel('Performance materiality').inputValue(), 'R 4,640,000');
      await page.getByRole('button', { name: 'Add client' }).click();

      // The tool starts for the new client without a second press.
      const [first] = await waitFor(() => install.started().length === 1 && install.started(), 'the tool to start');
      assert.equal(first.LEDVIK_ENGAGEMENT_CLIENT, 'Acme Traders');
      assert.equal(first.LEDVIK_ENGAGEMENT_YEAR_END, '2025-06-15');
      assert.equal(first.LEDVIK_PAPERS_ROOT, papers);
      await page.getByText('Opened Ledger Tidy on Acme Traders. A window that was already open stays on the client it started with.').waitFor();
      const written = JSON.parse(readFileSync(join(papers, 'engagements', 'Acme-Traders-2025-06-15', 'engagement.json'), 'utf8'));
      assert.deepEqual(written.materiality, { clearlyTrivial: '174000', overall: '5800000', performance: '4640000', workingPaperRef: '10.60' });
      assert.deepEqual(written.yearEndConfirmation, { confirmedNonMonthEnd: true, note: 'Aligned with the group' });
      // The name typed once is the folder's preparer and the engagement's.
      assert.deepEqual(written.preparer, { fullName: 'Ann Bee', initials: 'AB' });
      assert.deepEqual(JSON.parse(readFileSync(join(papers, 'preparer.json'), 'utf8')), { fullName: 'Ann Bee', initials: 'AB' });
      assert.deepEqual(JSON.parse(readFileSync(join(papers, 'current-client.json'), 'utf8')), { clientName: 'Acme Traders', yearEnd: '2025-06-15' });

      // A second client; the guide does not come back.
      await page.getByRole('button', { name: 'Add a new client' }).click();
      // The kept preparer fills the next client's form.
      assert.equal(await page.getByLabel('Your full name (preparer)').inputValue(), 'Ann Bee');
      assert.equal(await page.getByLabel('Your initials').inputValue(), 'AB');
      await page.getByLabel('Client name').fill('Beta');
      // Typed and left by a click beside it: leaving the field commits the date.
      await page.getByLabel('Year end').fill('2025-06-30');
      assert.equal(await page.getByRole('button', { name: 'Next', exact: true }).isDisabled(), false);
      await page.getByRole('heading', { name: 'Who is this paper for?' }).click();
      await page.getByRole('button', { name: 'Next', exact: true }).click();
      await page.getByText('2 of 3').waitFor();
      await page.getByRole('button', { name: 'Next' }).click();
      await page.getByLabel('Overall materiality').fill('100');
      await page.getByLabel('Performance materiality').fill('75');
      await page.getByLabel('Clearly trivial').fill('0');
      await page.getByRole('button', { name: 'Add client' }).click();
      await page.getByLabel('Already in this folder').waitFor();
      assert.equal(await page.getByRole('dialog').count(), 0);
      assert.equal(await page.getByLabel('Already in this folder').inputValue(), 'Beta||2025-06-30');

      // A later pick moves only the next Open.
      await page.getByLabel('Already in this folder').selectOption({ label: 'Acme Traders · 15/06/2025' });
      await waitFor(() => readFileSync(join(papers, 'current-client.json'), 'utf8').includes('Acme Traders'), 'the pick to be recorded');
      assert.equal(install.started().length, 1);
      await page.getByRole('button', { name: 'Open Ledger Tidy' }).click();
      const runs = await waitFor(() => install.started().length === 2 && install.started(), 'the second start');
      assert.deepEqual(runs.map((r) => r.LEDVIK_ENGAGEMENT_CLIENT).sort(), ['Acme Traders', 'Acme Traders']);

      // Deleting needs the name typed.
      await page.getByLabel('Already in this folder').selectOption({ label: 'Beta · 30/06/2025' });
      await page.getByRole('button', { name: 'Delete Beta · 30/06/2025…' }).click();
      const dialog = page.getByRole('dialog', { name: 'Delete Beta · 30/06/2025?' });
      await dialog.getByRole('cell', { name: 'engagement.json' }).waitFor();
      assert.equal(await dialog.getByRole('cell', { name: '1 file' }).count(), 1);
      const remove = dialog.getByRole('button', { name: 'Delete this client' });
      assert.equal(await remove.isDisabled(), true);
      await dialog.getByLabel('Type Beta to confirm').fill('Bet');
      assert.equal(await remove.isDisabled(), true);
      await dialog.getByLabel('Type Beta to confirm').fill(' Beta ');
      await remove.click();
      await page.getByText('Beta · 30/06/2025 was deleted.').waitFor();
      assert.equal(existsSync(join(papers, 'engagements', 'Beta-2025-06-30')), false);
      assert.equal(await page.getByLabel('Already in this folder').inputValue(), '');
      await waitFor(() => readFileSync(join(papers, 'current-client.json'), 'utf8').includes('"clientName": ""'), 'the cleared client');
    } finally {
      await app.stop();
      install.cleanup();
    }
  });

  it('asks for a folder when the picker is cancelled without a usable root, and opens the workspace on a chosen one', async () => {
    const scratch = mkdtempSync(join(tmpdir(), 'ledvik-setup-folder-'));
    const chosen = join(scratch, 'Chosen');
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: '/' }, dialogAnswers: [null, chosen] });
    const { page } = app;
    try {
      const panel = page.getByRole('region', { name: 'Ledvik folder' });
      await panel.waitFor();
      await panel.getByRole('button', { name: 'Choose a folder' }).click();
      await page.getByText('No folder was chosen, so a client cannot be added.').waitFor();
      assert.equal(app.dialogRequests()[0].title, 'Choose the Ledvik folder');
      assert.equal(app.dialogRequests()[0].directory, true);

      // Without a status there is no default to offer; a chosen folder opens the workspace.
      assert.equal(await panel.getByRole('button', { name: 'Use Documents/Ledvik' }).count(), 0);
      await panel.getByRole('button', { name: 'Choose a folder' }).click();
      await page.getByRole('heading', { name: 'Your audit workspace' }).waitFor();
      assert.equal(await page.locator('.folder-path').textContent(), chosen);
      assert.ok(existsSync(join(chosen, 'engagements')));
    } finally {
      await app.stop();
      rmSync(scratch, { recursive: true, force: true });
    }
  });
});
