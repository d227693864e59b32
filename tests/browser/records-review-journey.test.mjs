// The records-review page through the real program: the preparer prompt,
// opening the launch client's paper, recovery of a damaged paper, the
// lost-work panel, Start over, the launcher's banner and the close guard.
// Each case runs the program in an isolated home with a scratch papers root
// and scripted dialogs.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { clickToClose, startProgram } from './harness.mjs';
import { paper, pickerLine, pickerPacket, scratch } from './records-review-helpers.mjs';

async function open(world, { launch, dialogAnswers } = {}) {
  const env = { LEDVIK_PAPERS_ROOT: world.papers };
  if (launch) Object.assign(env, { LEDVIK_ENGAGEMENT_CLIENT: launch[0], LEDVIK_ENGAGEMENT_YEAR_END: launch[1] });
  Object.assign(world.iso.env, env);
  const app = await startProgram({ program: 'ledvik_records_review', env, isolation: world.iso, dialogAnswers });
  return app;
}

async function run(world, options, body) {
  const app = await open(world, options);
  try {
    await body(app, app.page);
  } finally {
    await app.stop();
    world.iso.cleanup();
  }
}

function commandNameOf(request) {
  try {
    return JSON.parse(request.postData() ?? '').name;
  } catch {
    return null;
  }
}

const storedPaper = (folder) => JSON.parse(readFileSync(join(folder, 'paper.json'), 'utf8'));
const stageHeading = (page, name) => page.getByRole('heading', { name, exact: true, level: 1 });
const saveStatus = (page) => page.locator('.rr-save-status');
const problem = (page) => page.getByRole('alert');

describe('records review: the preparer', () => {
  it('asks once for the preparer, refusing one or five letters and keeping AB', async () => {
    const world = scratch({ preparer: false });
    await run(world, {}, async (app, page) => {
      await page.getByRole('heading', { name: /^(Good (morning|afternoon|evening)|Hello)\. Who is working on this paper\?$/ }).waitFor();
      await page.getByText('Saved on this machine, so this is the last time you will be asked.').waitFor();
      const initials = page.getByLabel('Initials');
      const fullName = page.getByLabel('Full name');
      for (const typed of ['a', 'abcde']) {
        await initials.fill(typed);
        await page.getByRole('button', { name: 'Continue' }).click();
        await page.getByText('Initials are between two and four characters.').waitFor();
        assert.equal(await initials.getAttribute('aria-invalid'), 'true');
      }
      await initials.fill('  ab ');
      await fullName.fill('   ');
      await page.getByRole('button', { name: 'Continue' }).click();
      await page.getByText('Please enter your full name.').waitFor();
      await fullName.fill('Ann Bee');
      await initials.focus();
      await fullName.focus();
      assert.equal(await initials.inputValue(), 'AB');
      await page.getByRole('button', { name: 'Continue' }).click();
      await stageHeading(page, 'Which client, and which year end?').waitFor();
      assert.deepEqual(JSON.parse(readFileSync(join(world.papers, 'preparer.json'), 'utf8')), {
        fullName: 'Ann Bee',
        initials: 'AB',
      });
      await page.locator('.rr-preparer-chip').getByText('AB').waitFor();
    });
  });
});

describe('records review: opening and recovery', () => {
  it('opens the launch client on the Materiality stage', async () => {
    const world = scratch({ clients: [{ clientName: 'Acme', yearEnd: '2025-02-28', paper: paper() }] });
    await run(world, { launch: ['Acme', '2025-02-28'] }, async (app, page) => {
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      const rail = page.getByRole('navigation', { name: 'Working paper stages' });
      assert.match(await rail.locator('[aria-current="step"]').innerText(), /Materiality/);
      await page.getByText('Acme · 28/02/2025').waitFor();
      assert.equal(await saveStatus(page).innerText(), '');
    });
  });

  it('keeps the engagement when its client name is emptied and typed back, and saves', async () => {
    const world = scratch({ clients: [{ clientName: 'Acme', yearEnd: '2025-02-28', paper: paper() }] });
    const file = join(world.papers, 'engagements', 'Acme-2025-02-28', 'engagement.json');
    await run(world, { launch: ['Acme', '2025-02-28'] }, async (app, page) => {
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      const before = JSON.parse(readFileSync(file, 'utf8')).revision;
      const rail = page.getByRole('navigation', { name: 'Working paper stages' });
      await rail.getByRole('button', { name: /Client/ }).click();
      await stageHeading(page, 'Which client, and which year end?').waitFor();
      const name = page.getByLabel('Client name');
      await name.fill('');
      await name.fill('Acme');
      await rail.getByRole('button', { name: /Materiality/ }).click();
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      await page.getByLabel('Overall materiality').fill('2000000');
      await page.getByRole('button', { name: 'Save this paper', exact: true }).click();
      await stageHeading(page, 'How are journals controlled?').waitFor();
      assert.equal(await page.getByText(/already exists on this machine/).count(), 0);
      const saved = JSON.parse(readFileSync(file, 'utf8'));
      assert.equal(saved.materiality.overall, '2000000');
      assert.equal(saved.revision, before + 1);
    });
  });

  it('restores the last good save once for a double click', async () => {
    const world = scratch({
      clients: [{ clientName: 'Acme', yearEnd: '2025-02-28', paper: '{"reference": ', backup: paper({ system: { ...paper().system, discussedWith: 'restored' } }) }],
    });
    await run(world, { launch: ['Acme', '2025-02-28'] }, async (app, page) => {
      const restores = [];
      page.on('request', (request) => {
        if (commandNameOf(request) === 'restore_paper_from_backup') restores.push(request);
      });
      await page.getByRole('heading', { name: 'This paper could not be read' }).waitFor();
      await page.getByText(/^Acme · 28\/02\/2025: the saved paper could not be read/).waitFor();
      await page.getByText(/The unreadable file is kept in the client's folder as paper\.json(\.corrupt)?\./).waitFor();
      await page.getByText('The last good save can be restored.').waitFor();
      await page.getByText(`Client folder: ${world.folders.Acme}`).waitFor();
      await page.getByRole('button', { name: 'Restore the last good save' }).dblclick();
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      assert.equal(restores.length, 1);
      assert.equal(storedPaper(world.folders.Acme).system.discussedWith, 'restored');
      await page.getByRole('navigation', { name: 'Working paper stages' }).getByRole('button', { name: /System/ }).click();
      assert.equal(await page.getByLabel('Discussed with').inputValue(), 'restored');
    });
  });

  it('starts a new blank paper after its question, or leaves it for now', async () => {
    const world = scratch({
      clients: [{ clientName: 'Acme', yearEnd: '2025-02-28', paper: 'not json', backup: paper({ reference: 'old' }) }],
    });
    await run(world, { launch: ['Acme', '2025-02-28'] }, async (app, page) => {
      await page.getByRole('heading', { name: 'This paper could not be read' }).waitFor();
      await page.getByRole('button', { name: 'Not now' }).click();
      await stageHeading(page, 'Which client, and which year end?').waitFor();
      assert.equal(await page.getByRole('heading', { name: 'This paper could not be read' }).count(), 0);
      // Opening the client again (a reload starts the launch over) offers recovery again.
      await page.reload();
      await page.getByRole('button', { name: 'Start a new blank paper' }).click();
      const question = page.getByRole('group', { name: 'Start a new blank paper' });
      await question.getByText(/^Start a new blank paper for this client\?/).waitFor();
      await question.getByRole('button', { name: 'Cancel' }).click();
      await page.getByRole('button', { name: 'Restore the last good save' }).waitFor();
      await page.getByRole('button', { name: 'Start a new blank paper' }).click();
      await page.getByRole('button', { name: 'Yes, start a new blank paper' }).click();
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      await page.getByRole('navigation', { name: 'Working paper stages' }).getByRole('button', { name: /System/ }).click();
      // No paper is stored, so the window shows a new one with its default routine types.
      assert.equal(await page.getByLabel('Routine type 1', { exact: true }).inputValue(), 'Inventory adjustments');
      const kept = readdirSync(world.folders.Acme);
      assert.ok(kept.some((f) => f.startsWith('paper.json.corrupt')), kept.join(', '));
    });
  });

  it('shows where the work is kept, with and without a backup and with a waiting damaged file', async () => {
    const world = scratch({
      clients: [
        { clientName: 'Acme', yearEnd: '2025-02-28', paper: paper({ revision: 2 }), backup: paper({ journals: null }) },
        { clientName: 'Beta', yearEnd: '2025-06-30', paper: paper() },
      ],
    });
    const panelOf = async (page) => {
      await page.getByRole('button', { name: 'Lost your work?' }).click();
      const panel = page.getByRole('region', { name: 'Where your work is kept' });
      await panel.getByText('Each save keeps the one before it beside it, as paper.json.bak.').waitFor();
      return panel;
    };
    const app = await open(world, { launch: ['Acme', '2025-02-28'] });
    try {
      const { page } = app;
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      let panel = await panelOf(page);
      await panel.getByText(`This client's folder: ${world.folders.Acme}`).waitFor();
      await panel.getByText(/^Last good save \(paper\.json\.bak\): Saved (\d{2}\/\d{2}\/\d{4} \d{2}:\d{2} UTC|at an unknown time), with 0 sampled journals and 0 answered procedures\.$/).waitFor();
      await panel.getByRole('button', { name: 'Close' }).click();
      assert.equal(await panel.count(), 0);
    } finally {
      await app.stop();
    }
    const second = await open(world, { launch: ['Beta', '2025-06-30'] });
    try {
      const { page } = second;
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      // Another program damages the open paper on disk.
      writeFileSync(join(world.folders.Beta, 'paper.json'), '{"reference": ');
      const panel = await panelOf(page);
      await panel.getByText('No earlier save is kept yet. One is kept from the second save onwards.').waitFor();
      await panel
        .getByText('A file that could not be read is waiting: paper.json. Open this client again to restore the last good save.')
        .waitFor();
      // Escape closes the panel, as it closes a dialog.
      await page.keyboard.press('Escape');
      await panel.waitFor({ state: 'detached' });
    } finally {
      await second.stop();
      world.iso.cleanup();
    }
  });
});

describe('records review: Start over', () => {
  it('changes nothing when cancelled, wipes the window once saved, and keeps newer edits', async () => {
    const world = scratch({ clients: [{ clientName: 'Acme', yearEnd: '2025-02-28', paper: paper() }] });
    const first = join(world.iso.root, 'chosen', 'Acme-backup.json');
    const second = join(world.iso.root, 'chosen', 'Acme-backup-2.json');
    mkdirSync(join(world.iso.root, 'chosen'), { recursive: true });
    await run(world, { launch: ['Acme', '2025-02-28'], dialogAnswers: [null, first, second] }, async (app, page) => {
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      const startOver = page.getByRole('button', { name: 'Start over' });
      await startOver.click();
      await page.waitForTimeout(500);
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      await page.getByText('Acme · 28/02/2025').waitFor();
      assert.equal(await problem(page).count(), 0);

      // An edit while the save dialog is open: the backup is written, nothing is wiped.
      await page.getByRole('navigation', { name: 'Working paper stages' }).getByRole('button', { name: /System/ }).click();
      let release;
      const held = new Promise((resolve) => (release = resolve));
      await page.route(
        (url) => url.pathname === '/__ledvik/invoke',
        async (route) => {
          if (commandNameOf(route.request()) !== 'backup_working_paper') return route.continue();
          await held;
          return route.continue();
        },
      );
      await startOver.click();
      await page.getByLabel('Discussed with').fill('10.71');
      release();
      await page
        .getByText('The backup was saved, but newer edits are still in this paper. Save them or use Start over again to back them up.')
        .waitFor();
      await page.unroute((url) => url.pathname === '/__ledvik/invoke');
      assert.equal(await page.getByLabel('Discussed with').inputValue(), '10.71');
      const backup = JSON.parse(readFileSync(first, 'utf8'));
      // The page sends the keys in the document's order; the file is written with them sorted.
      assert.deepEqual(Object.keys(backup), ['client', 'engagement', 'kind', 'materiality', 'paper', 'savedAt', 'version']);
      assert.match(backup.savedAt, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
      assert.equal(backup.kind, 'ledvik.recordsReview.backup');
      assert.equal(backup.client.clientName, 'Acme');
      assert.equal(backup.engagement.clientName, 'Acme');
      assert.equal(backup.paper.system.discussedWith, '');

      // Saved: the window is wiped, the preparer stays.
      await startOver.click();
      await page.getByText('This paper was wiped. A copy is in the file you just saved. The preparer is unchanged.').waitFor();
      await stageHeading(page, 'Which client, and which year end?').waitFor();
      assert.equal(await page.getByLabel('Client name').inputValue(), '');
      await page.locator('.rr-preparer-chip').getByText('AB').waitFor();
      assert.equal(JSON.parse(readFileSync(second, 'utf8')).paper.system.discussedWith, '10.71');
      assert.equal(storedPaper(world.folders.Acme).system.discussedWith, '');
      const dialogs = app.dialogRequests();
      assert.deepEqual(
        dialogs.map((d) => [d.kind, d.defaultPath]),
        Array(3).fill(['save', 'Acme-2025-02-28.records-review.json']),
      );
    });
  });
});

describe('records review: the launcher and closing', () => {
  it('offers the client the Engagement Setup moved to within six seconds and switches onto it', async () => {
    const world = scratch({
      clients: [
        { clientName: 'Acme', yearEnd: '2025-02-28', paper: paper() },
        { clientName: 'Beta', yearEnd: '2025-06-30', paper: paper({ reference: 'beta' }) },
      ],
    });
    await run(world, { launch: ['Acme', '2025-02-28'] }, async (app, page) => {
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      await page.waitForTimeout(500);
      writeFileSync(join(world.papers, 'current-client.json'), JSON.stringify({ clientName: 'Beta', yearEnd: '2025-06-30' }));
      const banner = page.getByRole('region', { name: 'Current client changed' });
      const since = Date.now();
      await banner.waitFor({ timeout: 8000 });
      assert.ok(Date.now() - since <= 6500, `${Date.now() - since} ms`);
      assert.match(await banner.innerText(), /The Engagement Setup is now on Beta 30\/06\/2025\. This window is still on the one you opened\./);
      const reloaded = page.waitForEvent('load');
      await banner.getByRole('button', { name: 'Switch this window' }).click();
      await reloaded;
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      await page.getByText('Beta · 30/06/2025').waitFor();
    });
  });

  it('holds a close with unsaved changes: keep it open, save and close', async () => {
    const world = scratch({ clients: [{ clientName: 'Acme', yearEnd: '2025-02-28', paper: paper() }] });
    await run(world, { launch: ['Acme', '2025-02-28'] }, async (app, page) => {
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      await page.getByRole('navigation', { name: 'Working paper stages' }).getByRole('button', { name: /System/ }).click();
      await page.getByLabel('Discussed with').fill('10.99');
      assert.equal(await saveStatus(page).innerText(), 'Unsaved changes');
      const closeHeld = async () => {
        const held = new Promise((resolve) =>
          page.once('dialog', async (dialog) => {
            await dialog.dismiss();
            resolve(dialog.type());
          }),
        );
        await page.close({ runBeforeUnload: true });
        assert.equal(await held, 'beforeunload');
      };
      await closeHeld();
      const prompt = page.getByRole('dialog', { name: 'Save this paper before closing?' });
      await prompt.getByText('Changes you have not saved are not on disk. Closing now keeps only the last successful save.').waitFor();
      // Escape keeps the paper open, as "Keep this paper open" does.
      await page.keyboard.press('Escape');
      await prompt.waitFor({ state: 'detached' });
      assert.equal(await saveStatus(page).innerText(), 'Unsaved changes');
      await closeHeld();
      await prompt.getByRole('button', { name: 'Keep this paper open' }).click();
      assert.equal(await prompt.count(), 0);
      assert.equal(await Promise.race([app.exited, new Promise((r) => setTimeout(() => r('running'), 500))]), 'running');
      await closeHeld();
      await clickToClose(page, prompt.getByRole('button', { name: 'Save and close' }));
      assert.equal(await app.exited, 0);
      const stored = storedPaper(world.folders.Acme);
      assert.equal(stored.system.discussedWith, '10.99');
      assert.equal(stored.revision, 2);
    });
  });

  it('discards unsaved changes when asked to', async () => {
    const world = scratch({ clients: [{ clientName: 'Acme', yearEnd: '2025-02-28', paper: paper() }] });
    await run(world, { launch: ['Acme', '2025-02-28'] }, async (app, page) => {
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      await page.getByRole('navigation', { name: 'Working paper stages' }).getByRole('button', { name: /System/ }).click();
      await page.getByLabel('Discussed with').fill('lost');
      page.once('dialog', (dialog) => void dialog.dismiss());
      await page.close({ runBeforeUnload: true });
      await clickToClose(page, page.getByRole('button', { name: 'Discard unsaved changes' }));
      assert.equal(await app.exited, 0);
      assert.equal(storedPaper(world.folders.Acme).system.discussedWith, '');
      assert.equal(existsSync(join(world.folders.Acme, 'paper.json.bak')), false);
    });
  });
});

describe('records review: from materiality to the exported paper', () => {
  it('saves materiality, takes the sample, ticks, concludes and exports what is stored', async () => {
    const world = scratch();
    const folder = join(world.papers, 'engagements', 'Acme-2025-02-28');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'journal-sample.v1.json'), pickerPacket('Acme'));
    const exported = join(world.iso.root, 'chosen', 'Acme WP.xlsx');
    mkdirSync(join(world.iso.root, 'chosen'), { recursive: true });
    await run(world, { launch: ['Acme', '2025-02-28'], dialogAnswers: [exported] }, async (app, page) => {
      // No engagement yet: the launch client waits on the client stage.
      await stageHeading(page, 'Which client, and which year end?').waitFor();
      assert.equal(await page.getByLabel('Client name').inputValue(), 'Acme');
      await page.getByRole('button', { name: 'Continue' }).click();

      await stageHeading(page, 'What are the materiality figures?').waitFor();
      await page.getByLabel('Overall materiality').fill('1000000');
      assert.equal(await page.getByLabel('Performance materiality', { exact: true }).inputValue(), 'R 800 000');
      assert.equal(await page.getByLabel('Clearly trivial', { exact: true }).inputValue(), 'R 30 000');
      await page.getByRole('button', { name: 'Raise Performance materiality percentage by one percent' }).click();
      assert.equal(await page.getByLabel('Performance materiality', { exact: true }).inputValue(), 'R 810 000');
      await page.getByRole('button', { name: 'Save this paper', exact: true }).click();
      await stageHeading(page, 'How are journals controlled?').waitFor();
      const engagement = JSON.parse(readFileSync(join(folder, 'engagement.json'), 'utf8'));
      assert.deepEqual(engagement.materiality, { clearlyTrivial: '30000', overall: '1000000', performance: '810000', workingPaperRef: '<10.60>' });
      assert.equal(engagement.revision, 1);

      // The listing is obtained; a poster without an approver gives the report point.
      assert.equal(await page.getByRole('radio', { name: 'Obtained' }).isChecked(), true);
      await page.getByRole('button', { name: 'Add a person' }).click();
      await page.getByLabel('Name of person 1').fill('Ben');
      await page.getByText('No authorisation has been obtained from management for journals processed by Ben. This will be raised in the management report.').first().waitFor();
      await page.getByRole('button', { name: 'Continue' }).click();

      await stageHeading(page, 'Journals sample').waitFor();
      await page.getByRole('button', { name: 'Use the journal sample for this client' }).click();
      await page.getByText(/^Imported from journal-sample\.v1\.json on \d\d\/\d\d\/\d{4}\. 2 journals in 3 groups\./).waitFor();
      await page.getByRole('heading', { name: 'Material journals' }).waitFor();
      await page.getByRole('heading', { name: 'Year end journals' }).waitFor();
      await page.getByText('GJ0042', { exact: true }).waitFor();
      await page.getByText('GJ0099', { exact: true }).waitFor();
      const yearEndLines = page.getByRole('region', { name: 'Lines for journal GJ0099' });
      assert.deepEqual(await yearEndLines.locator('tfoot td').allInnerTexts(), ['Total', '0.30', '0.30']);
      const card = page.locator('.rr-journal').filter({ hasText: 'GJ0042' });
      await card.getByRole('button', { name: 'Agreed to source' }).click();
      assert.equal(await card.getByRole('button', { name: 'Agreed to source' }).getAttribute('aria-pressed'), 'true');
      await card.getByLabel('Audit note for GJ0042').fill('=Seen the lease');
      await page.getByText('Unsaved changes').waitFor();
      await page.getByRole('button', { name: 'Save this paper', exact: true }).click();
      await page.getByText('This paper has been saved.').waitFor();
      let stored = storedPaper(folder);
      const journal = stored.journals.buckets.flatMap((b) => b.journals).find((j) => j.documentNo === 'GJ0042');
      assert.deepEqual([journal.ticks, journal.comment], [['agreed'], '=Seen the lease']);
      await page.getByRole('button', { name: 'Continue' }).click();

      await stageHeading(page, 'Ticks').waitFor();
      await page.getByText('No queries have been raised on this sample.').waitFor();
      await page.getByRole('button', { name: 'Continue' }).click();

      await stageHeading(page, 'Conclusion').waitFor();
      const exportButton = page.getByRole('button', { name: 'Export Excel' });
      await page.getByLabel(/^Response to: Conclude on the validity/).fill('Journals are valid and accurate.');
      assert.equal(await exportButton.isDisabled(), true, 'an unsaved paper is not exported');
      await page.getByRole('button', { name: 'Save this paper', exact: true }).click();
      await page.getByText('This paper has been saved.').waitFor();
      await exportButton.click();
      await page.getByText(`Excel working paper exported to ${exported}`).waitFor();
      stored = storedPaper(folder);
      assert.equal(stored.procedures.find((p) => p.id === 'conclude').response, 'Journals are valid and accurate.');
      assert.equal(stored.journals.sourceFileName, 'journal-sample.v1.json');
      assert.ok(existsSync(exported));
      // The ticks sheet says the per-document procedures were answered by the journal's ticks, not "No".
      const book = new ExcelJS.Workbook();
      await book.xlsx.readFile(exported);
      const rows = [];
      book.getWorksheet('Ticks and notes').eachRow((row, n) => n > 1 && rows.push([1, 2, 3, 5].map((c) => row.getCell(c).text)));
      const perDocument = ['test-year-end', 'test-through-period', 'agree-support'];
      assert.deepEqual(
        rows.filter((r) => r[0] === 'All journals'),
        perDocument.map((id) => ['All journals', '', id, '1 of 2']),
      );
      assert.deepEqual(
        rows.filter((r) => r[1] === 'GJ0042').map((r) => [r[2], r[3]]),
        perDocument.map((id) => [id, 'By ticks: Agreed to source']),
      );
      assert.equal(rows.filter((r) => r[1] === 'GJ0042' && r[3] === 'No').length, 0);
      const out = join(world.iso.root, 'converted');
      execFileSync('soffice', [`-env:UserInstallation=file://${world.iso.root}/lo-profile`, '--headless', '--convert-to', 'csv', '--outdir', out, exported], {
        stdio: 'pipe',
        timeout: 120000,
      });
      assert.deepEqual(readdirSync(out), ['Acme WP.csv']);
      assert.deepEqual(
        app.dialogRequests().map((d) => [d.kind, d.defaultPath]),
        [['save', 'Acme 2025-02-28 Records Review WP.xlsx']],
      );
    });
  });

  it('draws a sample of many journals only near the view, and a journal scrolled to keeps its tick and note', async () => {
    const world = scratch({ clients: [{ clientName: 'Acme', yearEnd: '2025-02-28', paper: paper() }] });
    const many = Array.from({ length: 600 }, (_, i) => ({
      journalId: `MJ${String(i + 1).padStart(4, '0')}`,
      date: '2025-02-27',
      balances: true,
      lines: [pickerLine('1000', 100 + i, 0), pickerLine('2000', 0, 100 + i)],
    }));
    writeFileSync(join(world.folders.Acme, 'journal-sample.v1.json'), pickerPacket('Acme', many));
    await run(world, { launch: ['Acme', '2025-02-28'] }, async (app, page) => {
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      await page.getByRole('navigation', { name: 'Working paper stages' }).getByRole('button', { name: /Journals/ }).click();
      await page.getByRole('button', { name: 'Use the journal sample for this client' }).click();
      await page.getByText(/^Imported from journal-sample\.v1\.json on \d\d\/\d\d\/\d{4}\. 601 journals in 3 groups\./).waitFor();
      await page.getByText('MJ0001', { exact: true }).waitFor();
      const drawn = await page.locator('.rr-journal').count();
      assert.ok(drawn > 0 && drawn < 100, `${drawn} of 601 cards drawn`);
      assert.equal(await page.getByText('Year end journals', { exact: true }).count(), 0);
      // The list's end: the year end bucket's heading and its one journal.
      await page.locator('[data-windowed-list]').evaluate((list) => {
        list.scrollTop = list.scrollHeight;
        list.dispatchEvent(new Event('scroll'));
      });
      await page.getByRole('heading', { name: 'Year end journals' }).waitFor();
      await page.getByText('MJ0001', { exact: true }).waitFor({ state: 'detached' });
      const card = page.locator('.rr-journal').filter({ hasText: 'GJ0099' });
      await card.getByRole('button', { name: 'Agreed to source' }).click();
      await card.getByLabel('Audit note for GJ0099').fill('Seen at the end');
      await page.getByRole('button', { name: 'Save this paper', exact: true }).click();
      await page.getByText('This paper has been saved.').waitFor();
      const stored = storedPaper(world.folders.Acme);
      const journal = stored.journals.buckets.flatMap((b) => b.journals).find((j) => j.documentNo === 'GJ0099');
      assert.deepEqual([journal.ticks, journal.comment], [['agreed'], 'Seen at the end']);
      assert.equal(stored.journals.buckets.flatMap((b) => b.journals).length, 601);
    });
  });

  it('refuses a sample made for another client with its message', async () => {
    const world = scratch({ clients: [{ clientName: 'Acme', yearEnd: '2025-02-28', paper: paper() }] });
    writeFileSync(join(world.folders.Acme, 'journal-sample.v1.json'), pickerPacket('Beta'));
    await run(world, { launch: ['Acme', '2025-02-28'] }, async (app, page) => {
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      await page.getByRole('navigation', { name: 'Working paper stages' }).getByRole('button', { name: /Journals/ }).click();
      await page.getByRole('button', { name: 'Use the journal sample for this client' }).click();
      const refusal = await problem(page).innerText();
      assert.match(refusal, /Beta/);
      assert.equal(await page.getByRole('heading', { name: 'Material journals' }).count(), 0);
      assert.equal(storedPaper(world.folders.Acme).journals, null);
    });
  });
});
