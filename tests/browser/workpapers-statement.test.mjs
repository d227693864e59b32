// The statement paper window through the real program: an engagement is
// created in a scratch papers root and its paper edited (revision 1, then 2
// with the earlier save kept as .bak); a reload reopens it; a damaged paper
// goes to the recovery screen and is restored; the Engagement Setup moving to
// another client shows the notice and "Switch this window" reopens on it;
// closing over unsaved work asks first. A failed save offers "Retry save" and
// holds the export back until it is stored, and "Lost your work?" says it is
// checking the folder until the answer comes. The PPE window shows its own rail,
// a trial balance is imported by hand through the measures chooser and the
// paper exported, and a paper with an invalid saved difference opens for
// repair, sends nothing and holds the window on its client until the line is
// corrected on its own page (on a grouped operating-expenses paper, inside
// its group).

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startProgram } from './harness.mjs';
import { writeWorkbook } from './planner-files.mjs';

const program = 'ledvik_workpapers';
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(check, what, ms = 20000) {
  const deadline = Date.now() + ms;
  for (;;) {
    try {
      if (check()) return;
    } catch {
      // not there yet
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

function scratchRoot() {
  const root = mkdtempSync(join(tmpdir(), 'ledvik-statement-'));
  const papers = join(root, 'Ledvik');
  mkdirSync(papers, { recursive: true });
  return { papers, cleanup: () => rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 }) };
}

/** The chooser's details step from the welcome of a window launched on an engagement not saved yet, filled by hand. */
async function toDetails(page) {
  await page.getByRole('button', { name: "Let's begin" }).click();
  // The welcome leads to the new paper's step.
  await page.getByRole('heading', { name: 'Did you sample through the Ledvik Sample Planner?' }).waitFor();
  await page.getByRole('button', { name: 'No, I will import a template' }).click();
  await page.getByRole('heading', { name: 'Who is this paper for?' }).waitFor();
}

/** Fills the details step by hand and creates the paper. */
async function createByHand(page, { overall = 'R 250 000', performance = '187 500' } = {}) {
  await page.getByLabel('Overall materiality').fill(overall);
  await page.getByLabel('Performance materiality').fill(performance);
  await page.getByLabel('Your initials').fill('AB');
  await page.getByLabel('Your name').fill('Ann Bee');
  await page.getByRole('button', { name: 'Create this paper' }).click();
}

const statusLine = (page) => page.locator('.wp-status-line');

/** A window of the statement kind launched for Acme 2025-02-28 on a scratch papers root. */
const startAcme = (world, kind = 'revenue', extra = {}) =>
  startProgram({
    program,
    env: { LEDVIK_PAPERS_ROOT: world.papers, LEDVIK_STATEMENT_KIND: kind, LEDVIK_ENGAGEMENT_CLIENT: 'Acme', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' },
    ...extra,
  });

/** Creates the launched client's paper by hand and waits for its first save. */
async function createSaved(page) {
  await toDetails(page);
  await createByHand(page);
  await statusLine(page).getByText('Saved').waitFor();
}

/** The name of the command a bridge request carries, or null. */
function commandNameOf(route) {
  try {
    return JSON.parse(route.request().postData() ?? '').name ?? null;
  } catch {
    return null;
  }
}

describe('the statement paper window', () => {
  it('creates, edits, reopens, recovers and switches client', async () => {
    const world = scratchRoot();
    const folder = join(world.papers, 'engagements', 'Acme-Trading-2025-02-28');
    const paperFile = join(folder, 'revenue-paper.json');
    writeFileSync(join(world.papers, 'current-client.json'), JSON.stringify({ clientName: 'Acme Trading', yearEnd: '2025-02-28' }));
    const app = await startProgram({
      program,
      env: {
        LEDVIK_PAPERS_ROOT: world.papers,
        LEDVIK_STATEMENT_KIND: 'revenue',
        LEDVIK_ENGAGEMENT_CLIENT: 'Acme Trading',
        LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28',
      },
    });
    const { page } = app;
    try {
      // A launched window starts at the welcome with the client filled, and opens nothing by itself.
      await page.getByRole('heading', { name: 'Hello, ready for some assurance?' }).waitFor();
      assert.equal(existsSync(folder), false);
      await toDetails(page);
      assert.equal(await page.getByLabel('Client').inputValue(), 'Acme Trading');
      assert.equal(await page.getByLabel('Year end', { exact: true }).inputValue(), '28/02/2025');
      await createByHand(page);

      // The paper opens on its procedures page, stored at revision 1.
      await page.getByRole('heading', { name: 'These are the default procedures' }).waitFor();
      await page.getByText('Acme Trading · 28/02/2025').waitFor();
      await statusLine(page).getByText('Saved').waitFor();
      const first = JSON.parse(readFileSync(paperFile, 'utf8'));
      assert.equal(first.revision, 1);
      assert.equal(existsSync(`${paperFile}.bak`), false);
      const engagement = JSON.parse(readFileSync(join(folder, 'engagement.json'), 'utf8'));
      assert.deepEqual(
        [engagement.materiality.overall, engagement.materiality.performance, engagement.materiality.clearlyTrivial],
        ['250000', '187500', '0'],
      );

      // An edit is saved at revision 2, the first save kept beside it.
      const revised = first.applyIsa240Revised;
      await page.getByLabel('Apply ISA 240 (Revised) on this paper').click();
      await waitFor(() => JSON.parse(readFileSync(paperFile, 'utf8')).revision === 2, 'the second save');
      await statusLine(page).getByText('Saved').waitFor();
      assert.equal(JSON.parse(readFileSync(paperFile, 'utf8')).applyIsa240Revised, !revised);
      assert.equal(JSON.parse(readFileSync(`${paperFile}.bak`, 'utf8')).revision, 1);

      // The rail moves between stages; the system page starts empty.
      await page.getByRole('navigation', { name: 'Paper stages' }).getByRole('button', { name: '6 System' }).click();
      await page.getByText('Write in the boxes above. This description appears here once something is written.').waitFor();
      assert.equal(await page.getByRole('button', { name: 'Copy this description' }).isDisabled(), true);

      // A reload opens the launched engagement's saved paper by itself.
      await page.reload();
      await page.getByRole('heading', { name: 'These are the default procedures' }).waitFor();
      assert.equal(await page.getByRole('heading', { name: 'Hello, ready for some assurance?' }).count(), 0);
      assert.equal(await page.getByLabel('Apply ISA 240 (Revised) on this paper').isChecked(), !revised);

      // A damaged paper goes to recovery, and the last good save is restored.
      await page.getByRole('button', { name: 'Papers' }).click();
      await page.getByRole('heading', { name: 'Which paper should we open?' }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Back' }).count(), 0);
      writeFileSync(paperFile, '{"reference": ');
      await page.getByRole('button', { name: 'Acme Trading · 28/02/2025' }).click();
      await page.getByRole('heading', { name: 'This paper could not be read' }).waitFor();
      await page.getByText('The last good save can be restored.').waitFor();
      await page.getByRole('button', { name: 'Restore the last good save' }).click();
      await page.getByRole('heading', { name: 'These are the default procedures' }).waitFor();
      assert.equal(JSON.parse(readFileSync(paperFile, 'utf8')).revision, 1);

      // "Lost your work?" reads this client's folder.
      await page.getByRole('button', { name: 'Lost your work?' }).click();
      await page.getByText(`This client's folder: ${folder}`).waitFor();

      // The Engagement Setup moves to another client: the notice shows within the watch's 6 seconds,
      // a later client replaces it, and "Stay on this one" hides it until another.
      const current = join(world.papers, 'current-client.json');
      const notice = page.getByRole('region', { name: 'Current client changed' });
      // The year end is shown in the suite's date form.
      const noticeOf = (client, yearEnd) =>
        notice.getByText(
          `The Engagement Setup is now on ${client} ${yearEnd.split('-').reverse().join('/')}. This window is still on the one you opened.`,
        );
      writeFileSync(current, JSON.stringify({ clientName: 'Delta', yearEnd: '2025-03-31' }));
      await noticeOf('Delta', '2025-03-31').waitFor({ timeout: 9000 });
      writeFileSync(current, JSON.stringify({ clientName: 'Echo', yearEnd: '2025-04-30' }));
      await noticeOf('Echo', '2025-04-30').waitFor({ timeout: 9000 });
      await notice.getByRole('button', { name: 'Stay on this one' }).click();
      assert.equal(await notice.count(), 0);
      await sleep(6500);
      assert.equal(await notice.count(), 0);
      writeFileSync(current, JSON.stringify({ clientName: 'Beta Stores', yearEnd: '2025-06-30' }));
      await noticeOf('Beta Stores', '2025-06-30').waitFor({ timeout: 9000 });
      await notice.getByRole('button', { name: 'Switch this window' }).click();
      await page.getByRole('heading', { name: 'Hello, ready for some assurance?' }).waitFor();
      await toDetails(page);
      assert.equal(await page.getByLabel('Client').inputValue(), 'Beta Stores');
      assert.equal(await page.getByRole('region', { name: 'Current client changed' }).count(), 0);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('asks before closing over unsaved work, and shows the PPE rail', async () => {
    const world = scratchRoot();
    const app = await startProgram({
      program,
      env: { LEDVIK_PAPERS_ROOT: world.papers, LEDVIK_STATEMENT_KIND: 'ppe', LEDVIK_ENGAGEMENT_CLIENT: 'Gamma', LEDVIK_ENGAGEMENT_YEAR_END: '2024-02-29' },
    });
    const { page } = app;
    try {
      await toDetails(page);
      await createByHand(page);
      const rail = page.getByRole('navigation', { name: 'Paper stages' });
      await rail.getByText('1 Procedures').waitFor();
      assert.deepEqual(
        (await rail.locator('li').allTextContents()).map((t) => t.trim()),
        ['1 Procedures', '2 Recon', '3 Acquisitions', '4 Disposals', '5 Depreciation', '6 Kick the tyres', '7 Audit grid', '8 Conclusion'],
      );
      await statusLine(page).getByText('Saved').waitFor();

      // A save that does not come back leaves the paper unsaved: closing asks first.
      await page.route(
        (url) => url.pathname === '/__ledvik/invoke',
        async (route) => {
          if (commandNameOf(route) !== 'save_paper') return route.fallback();
          await new Promise(() => {});
        },
      );
      await page.getByLabel('Apply ISA 240 (Revised) on this paper').click();
      await statusLine(page).getByText('Saving…').waitFor();
      const held = new Promise((resolve) =>
        page.once('dialog', async (dialog) => {
          const type = dialog.type();
          await dialog.dismiss();
          resolve(type);
        }),
      );
      await page.close({ runBeforeUnload: true });
      assert.equal(await held, 'beforeunload');
      await page.getByRole('alertdialog', { name: 'Close this window?' }).waitFor();
      await page.getByText('This paper has changes that are not saved yet. Closing now loses them.').waitFor();
      await page.getByRole('button', { name: 'Close window' }).click();
      assert.equal(await app.exited, 0);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('offers "Retry save" after a failed save, refuses the export until it is stored, and checks the folder', async () => {
    const world = scratchRoot();
    const engagements = join(world.papers, 'engagements');
    const folder = join(engagements, 'Acme-2025-02-28');
    const paperFile = join(folder, 'revenue-paper.json');
    const app = await startAcme(world);
    const { page } = app;
    try {
      await createSaved(page);
      const retry = statusLine(page).getByRole('button', { name: 'Retry save' });
      assert.equal(await retry.count(), 0, 'nothing to retry while saved');
      const revised = JSON.parse(readFileSync(paperFile, 'utf8')).applyIsa240Revised;

      // The client's folder is moved away (as a sync program might) while a change is saved: the save fails.
      const aside = join(engagements, 'moved-aside');
      renameSync(folder, aside);
      await page.getByLabel('Apply ISA 240 (Revised) on this paper').click();
      await statusLine(page).getByText('Unsaved changes').waitFor();
      const message = page.locator('.wp-message');
      await message
        .getByText('No saved paper was found for this client and year end on this machine. Check the name and date match the paper you saved.')
        .waitFor();
      await retry.waitFor();

      // The unsent change holds the export back; nothing is asked or written.
      await page.getByRole('button', { name: 'Export Excel' }).click();
      await message.getByText('Retry saving this paper before exporting.').waitFor();

      // With the folder back, "Retry save" clears the message and stores the change on this page.
      renameSync(aside, folder);
      await retry.click();
      await statusLine(page).getByText('Saved').waitFor();
      assert.equal(await message.count(), 0);
      assert.equal(await retry.count(), 0);
      const stored = JSON.parse(readFileSync(paperFile, 'utf8'));
      assert.deepEqual([stored.revision, stored.applyIsa240Revised], [2, !revised]);

      // "Lost your work?" says it is checking until the folder's status comes back.
      let answer = () => {};
      const answered = new Promise((resolve) => (answer = resolve));
      await page.route(
        (url) => url.pathname === '/__ledvik/invoke',
        async (route) => {
          if (commandNameOf(route) !== 'paper_recovery_status') return route.fallback();
          await answered;
          return route.fallback();
        },
      );
      await page.getByRole('button', { name: 'Lost your work?' }).click();
      const panel = page.getByRole('region', { name: 'Where your work is kept' });
      await panel.getByText("Checking this client's folder…").waitFor();
      answer();
      await panel.getByText(`This client's folder: ${folder}`).waitFor();
      await panel.getByText(/^Last good save \(revenue-paper\.json\.bak\): Saved /).waitFor();
      assert.equal(await panel.getByText("Checking this client's folder…").count(), 0);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('imports a trial balance by hand through the measures chooser', async () => {
    const world = scratchRoot();
    const book = writeWorkbook(join(world.papers, 'tb.xlsx'), [
      {
        name: 'TB',
        rows: [
          ['Trial balance for the year ended 28 February 2025'],
          ['Code', 'Account name', 'YTD movement 28 Feb 2025', 'YTD movement 29 Feb 2024'],
          ['4000', 'Sales', -1200.5, -1000],
          ['4100', 'Other sales', -300, -250],
        ],
      },
    ]);
    const app = await startProgram({
      program,
      env: { LEDVIK_PAPERS_ROOT: world.papers, LEDVIK_STATEMENT_KIND: 'revenue', LEDVIK_ENGAGEMENT_CLIENT: 'Acme', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' },
      dialogAnswers: [book, join(world.papers, 'out', 'Acme.xlsx')],
    });
    const { page } = app;
    try {
      await toDetails(page);
      await createByHand(page);
      await page.getByRole('navigation', { name: 'Paper stages' }).getByRole('button', { name: '2 Recon' }).click();
      await page.getByText('Choose the current and comparative measures and confirm their accounting meaning and dates. Only the accounts on this paper are kept.').waitFor();
      await page.getByRole('button', { name: 'Import revenue trial balance' }).click();
      const chooser = page.getByRole('dialog', { name: 'Choose the trial-balance measures' });
      await chooser.waitFor();
      // The proposal names the sheet and the two movement columns; the period's start and the scope are the user's.
      await chooser.getByLabel('Movement period starts').fill('2024-03-01');
      await chooser.getByRole('checkbox').check();
      await chooser.getByRole('button', { name: 'Confirm and continue' }).click();
      await page.getByText('Import again to replace these figures with explicitly selected source measures.').waitFor();
      const paperFile = join(world.papers, 'engagements', 'Acme-2025-02-28', 'revenue-paper.json');
      await waitFor(() => JSON.parse(readFileSync(paperFile, 'utf8')).reconSource === 'manual', 'the imported trial balance to be saved');
      const saved = JSON.parse(readFileSync(paperFile, 'utf8'));
      assert.deepEqual(
        saved.trialBalance.map((l) => [l.accountCode, l.current]),
        [
          ['4000', '-1200.5'],
          ['4100', '-300'],
        ],
      );
      assert.equal(saved.recon.leadSheetTotal, '-1500.50');
      assert.equal(saved.manualTrialBalanceEvidence.selection.sheetName, 'TB');

      // The header's export saves the working paper where the save dialog says.
      await page.getByRole('button', { name: 'Export Excel' }).click();
      await page.getByText(/^Exported to .*Acme\.xlsx at \d\d:\d\d\.$/).waitFor();
      assert.equal(readFileSync(join(world.papers, 'out', 'Acme.xlsx')).subarray(0, 2).toString(), 'PK');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('refuses a population figure that is no amount at its field and keeps it off the paper', async () => {
    const world = scratchRoot();
    const app = await startAcme(world);
    const { page } = app;
    try {
      await createSaved(page);
      await page.getByRole('navigation', { name: 'Paper stages' }).getByRole('button', { name: '2 Recon' }).click();
      const population = page.getByRole('region', { name: 'Population reconciliation' });
      const debits = population.getByLabel('Material debits', { exact: true });
      await debits.fill('12o,500.00');
      await debits.press('Tab');
      await population.getByRole('alert').filter({ hasText: 'Enter a complete amount with at most two decimal places.' }).waitFor();
      assert.equal(await debits.getAttribute('aria-invalid'), 'true');
      assert.equal(await debits.inputValue(), '12o,500.00');
      const paperFile = join(world.papers, 'engagements', 'Acme-2025-02-28', 'revenue-paper.json');
      assert.notEqual(JSON.parse(readFileSync(paperFile, 'utf8')).recon.materialDebits, '12o,500.00');

      // Corrected, it is taken and saved as the amount it is.
      await debits.fill('120,500.00');
      await debits.press('Tab');
      assert.equal(await population.getByRole('alert').count(), 0);
      await waitFor(() => JSON.parse(readFileSync(paperFile, 'utf8')).recon.materialDebits === '120500', 'the corrected figure to be saved');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('opens a grouped operating-expenses paper for repair and corrects a difference inside its group', async () => {
    const world = scratchRoot();
    const app = await startAcme(world, 'operating-expenses');
    const { page } = app;
    try {
      await createSaved(page);
      const paperFile = join(world.papers, 'engagements', 'Acme-2025-02-28', 'operating-expenses-paper.json');
      const stored = JSON.parse(readFileSync(paperFile, 'utf8'));
      const rent = {
        id: 'r1', side: 'debit', material: true, date: '2025-01-31', entryType: 'material', description: 'January rent',
        reference: 'RENT-1', amount: '100', account: '6000', ticks: [], noteRef: '', difference: '12,5',
      };
      const groupPaper = { ...stored, procedures: [], debits: [rent], credits: [], cutoff: [], notes: [] };
      delete groupPaper.expenseGroups;
      stored.debits = [rent];
      stored.expenseGroups = [{ groupId: 'rent', name: 'Rent', accountCodes: ['6000'], paper: groupPaper }];
      writeFileSync(paperFile, JSON.stringify(stored));

      await page.getByRole('button', { name: 'Papers' }).click();
      await page.getByRole('button', { name: 'Acme · 28/02/2025' }).click();
      await page.getByRole('button', { name: 'Open saved paper to correct amounts' }).click();
      const groups = page.getByRole('region', { name: 'Test each group' });
      await groups.getByText('In progress').waitFor();
      await groups.getByRole('button', { name: 'Continue testing' }).click();
      await page.getByRole('region', { name: 'Expense group' }).getByText('Group 1 of 1: Rent').waitFor();
      await page.getByRole('navigation', { name: 'Paper stages' }).getByRole('button', { name: '4 Debits' }).click();
      const difference = page.getByLabel('Difference');
      assert.equal(await difference.inputValue(), '12,5');
      await difference.fill('12.5');
      await difference.press('Enter');
      // A paper with expense groups is stored inside its schema's document.
      const storedPaper = () => {
        const document = JSON.parse(readFileSync(paperFile, 'utf8'));
        return document.paper ?? document;
      };
      await waitFor(() => storedPaper().revision === stored.revision + 1, 'the corrected paper to be saved');
      await statusLine(page).getByText('Saved').waitFor();
      const corrected = storedPaper();
      assert.deepEqual(
        [corrected.expenseGroups[0].paper.debits[0].difference, corrected.debits[0].difference],
        ['12.50', '12.50'],
      );
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('opens a paper with an invalid saved difference for repair, sends nothing and will not change client until it is corrected', async () => {
    const world = scratchRoot();
    const app = await startAcme(world);
    const { page } = app;
    try {
      await createSaved(page);
      const paperFile = join(world.papers, 'engagements', 'Acme-2025-02-28', 'revenue-paper.json');
      const stored = JSON.parse(readFileSync(paperFile, 'utf8'));
      stored.credits = [
        {
          id: 'c1', side: 'credit', material: true, date: '2025-01-31', entryType: 'material', description: 'Sale',
          reference: 'INV-1', amount: '100', account: '4000', ticks: [], noteRef: '', difference: '12,5',
        },
      ];
      writeFileSync(paperFile, JSON.stringify(stored));

      await page.getByRole('button', { name: 'Papers' }).click();
      await page.getByRole('button', { name: 'Acme · 28/02/2025' }).click();
      await page.getByRole('heading', { name: 'This paper has amounts to correct' }).waitFor();
      await page.getByText('Acme · 28/02/2025: the saved rows and work have been kept. Correct the incomplete amounts, or explicitly restore the last good save.').waitFor();
      await page.getByRole('button', { name: 'Open saved paper to correct amounts' }).click();
      await page.getByRole('heading', { name: 'These are the default procedures' }).waitFor();

      // A change is not sent while the saved difference is invalid.
      await page.getByLabel('Apply ISA 240 (Revised) on this paper').click();
      await page.getByText('Correct the remaining saved amounts before saving. Your changes stay on this page.').waitFor();
      await statusLine(page).getByText('Unsaved changes').waitFor();
      assert.equal(JSON.parse(readFileSync(paperFile, 'utf8')).applyIsa240Revised, stored.applyIsa240Revised);

      writeFileSync(join(world.papers, 'current-client.json'), JSON.stringify({ clientName: 'Beta', yearEnd: '2025-06-30' }));
      const notice = page.getByRole('region', { name: 'Current client changed' });
      await notice.getByRole('button', { name: 'Switch this window' }).click({ timeout: 9000 });
      await page.getByText('Finish or undo the amount edit, and correct any remaining saved amounts, before changing client.').waitFor();
      await page.getByRole('heading', { name: 'These are the default procedures' }).waitFor();
      await notice.getByRole('button', { name: 'Stay on this one' }).click();

      // The user goes to the line and corrects it: the paper is sent with both changes, from the revision it was opened at.
      await page.getByRole('navigation', { name: 'Paper stages' }).getByRole('button', { name: '3 Credits' }).click();
      const difference = page.getByLabel('Difference');
      assert.equal(await difference.inputValue(), '12,5');
      await difference.fill('12.5');
      await difference.press('Enter');
      await waitFor(() => JSON.parse(readFileSync(paperFile, 'utf8')).revision === stored.revision + 1, 'the corrected paper to be saved');
      await statusLine(page).getByText('Saved').waitFor();
      const corrected = JSON.parse(readFileSync(paperFile, 'utf8'));
      assert.deepEqual([corrected.credits[0].difference, corrected.applyIsa240Revised], ['12.50', !stored.applyIsa240Revised]);

      // The next change carries the revision that save answered.
      await page.getByRole('navigation', { name: 'Paper stages' }).getByRole('button', { name: '1 Procedures' }).click();
      await page.getByLabel('Apply ISA 240 (Revised) on this paper').click();
      await waitFor(() => JSON.parse(readFileSync(paperFile, 'utf8')).revision === stored.revision + 2, 'the next change to be saved');
      await statusLine(page).getByText('Saved').waitFor();
      assert.equal(JSON.parse(readFileSync(paperFile, 'utf8')).applyIsa240Revised, stored.applyIsa240Revised);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });
});

describe('the statement paper chooser at both window sizes', () => {
  it('keeps "Lost your work?" in the card\'s column, clear of the window\'s edge', async () => {
    const app = await startProgram({ program: 'ledvik_workpapers' });
    try {
      const { page } = app;
      await page.getByRole('heading', { name: 'Hello, ready for some assurance?' }).waitFor();
      for (const size of [{ width: 1200, height: 800 }, { width: 1920, height: 1080 }]) {
        await page.setViewportSize(size);
        const card = await page.locator('.wp-chooser-card').boundingBox();
        const toggle = await page.getByRole('button', { name: 'Lost your work?' }).boundingBox();
        assert.ok(Math.abs(toggle.x - card.x) <= 1, `${size.width}: the toggle starts at ${Math.round(toggle.x)} px, the card at ${Math.round(card.x)} px`);
        assert.ok(toggle.y >= card.y + card.height, `${size.width}: the toggle stands inside the card`);
        assert.ok(toggle.y + toggle.height <= size.height, `${size.width}: the toggle is below the window's foot`);
      }
    } finally {
      await app.stop();
    }
  });
});
