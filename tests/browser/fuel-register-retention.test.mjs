// Removing a company from the fuel register through the real program in
// Chromium: "Backup & remove…" saves the company's complete Excel backup
// where the scripted save dialog says, outside the data folder, and the
// native core verifies it before the company folder is staged and deleted
// and the workspace written without it. A cancelled save, a save inside the
// data folder and a document changed after the backup leave the company as
// it was; the sample demo offers no removal and the core refuses its files.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { routeCommands } from './command-routes.mjs';
import { dataFolder, documentPath, menuButton, readJson, seed, setUpCompany, title, workspacePath } from './fuel-register-fixtures.mjs';

const row = (page, id) => page.locator(`li[data-company="${id}"]`);
const today = () => new Date().toISOString().slice(0, 10);
const stagingFolder = (iso) => join(dataFolder(iso), 'retention-delete-staging');
const PDF = Buffer.from('%PDF-1.4\n% returned weekly sheet\n%%EOF\n');

async function openCompanies(page) {
  await menuButton(page, 'Company').click();
  await page.getByRole('heading', { name: 'Your companies' }).waitFor();
}

// Clicks the row's "Backup & remove…" and answers the question on the page with OK.
async function backupAndRemove(page, id, displayName) {
  await row(page, id).getByRole('button', { name: 'Backup & remove…' }).click();
  const question = page.locator('.fuel-confirm');
  await question.waitFor();
  assert.equal(
    await question.locator('p').textContent(),
    `Remove "${displayName}" from this computer?\n\nLedvik first saves and verifies a complete Excel backup of this company's setup, all periods, transactions, review history, evidence and every other retained company file. If its stored sheet PDFs are too large to back up, they are deleted so the company can still be removed.\n\nClick OK to choose where to save the backup. Click Cancel to keep the company.`,
  );
  await question.getByRole('button', { name: 'OK', exact: true }).click();
}

const saveRequests = (app) => app.dialogRequests().filter((r) => r.kind === 'save');

describe('removing a company after its verified Excel backup', () => {
  let app;
  let iso;
  let backups;
  // The save dialog's answers, counted from the program's first dialog.
  const answers = [];
  const answerNext = (path) => {
    answers.push(path);
    app.answerDialogs(answers);
  };

  before(async () => {
    iso = isolatedEnvironment();
    seed(iso, [
      ['ent-karoo', setUpCompany('Karoo Farms')],
      ['ent-overberg', setUpCompany('Overberg Grain')],
      ['ent-swart', setUpCompany('Swartland Wheat')],
    ]);
    mkdirSync(join(dataFolder(iso), 'entities', 'ent-overberg', 'evidence'), { recursive: true });
    writeFileSync(join(dataFolder(iso), 'entities', 'ent-overberg', 'evidence', 'week-28.pdf'), PDF);
    backups = join(iso.root, 'Backups');
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env, dialogAnswers: [] });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('saves the backup outside the data folder, then stages and deletes the company folder and writes the workspace', async () => {
    const { page } = app;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    await openCompanies(page);
    const backup = join(backups, 'Overberg backup.xlsx');
    answerNext(backup);
    const revision = readJson(workspacePath(iso)).revision;
    // The workbook is built in the page's background worker, each stage shown under the removal's progress,
    // on a line of its own below the progress text.
    const workers = [];
    const seeWorker = (worker) => workers.push(worker.url());
    page.on('worker', seeWorker);
    await page.evaluate(() => {
      window.__stages = [];
      window.__stagesBeside = [];
      window.__stageWatch = new MutationObserver(() => {
        for (const status of document.querySelectorAll('[role="status"]')) {
          const shown = status.querySelector('.fuel-removal-stage');
          if (!shown) continue;
          const stage = shown.textContent;
          const text = document.createRange();
          text.selectNodeContents(status.firstChild);
          if (shown.getBoundingClientRect().top < text.getBoundingClientRect().bottom - 1) window.__stagesBeside.push(stage);
          if (window.__stages.at(-1) !== stage) window.__stages.push(stage);
        }
      });
      window.__stageWatch.observe(document.body, { subtree: true, childList: true, characterData: true });
    });

    await backupAndRemove(page, 'ent-overberg', 'Overberg Grain');
    await page.getByRole('status').filter({ hasText: `Company removed only after the complete Excel backup was saved to ${backup}.` }).waitFor();
    page.off('worker', seeWorker);
    assert.equal(workers.filter((url) => /\/assets\/retentionWorker-[^/]+\.js$/.test(url)).length, 1, workers.join(', '));
    // Stages told close together may be drawn as one; those drawn come in order, the check last.
    const stages = ['Working out the claim figures…', 'Laying out the backup sheets…', 'Writing the Excel workbook…', 'Reopening the workbook to check it…'];
    const [shown, beside] = await page.evaluate(() => {
      window.__stageWatch.disconnect();
      return [window.__stages, window.__stagesBeside];
    });
    assert.deepEqual(shown, stages.filter((stage) => shown.includes(stage)));
    assert.deepEqual(beside, [], 'stages drawn on the progress text\'s line');
    assert.equal(shown.at(-1), 'Reopening the workbook to check it…');

    const [request] = saveRequests(app);
    assert.equal(request.title, 'Export accountant evidence workbook');
    assert.match(JSON.stringify(request.defaultPath), new RegExp(`Diesel-Company-Retention-Overberg-Grain-${today()}\\.xlsx`));
    assert.equal(readFileSync(backup).subarray(0, 4).toString('latin1'), 'PK\x03\x04');
    assert.ok(statSync(backup).size > PDF.length);
    // The company folder went through the staging folder and is gone; the others stay.
    assert.equal(existsSync(join(dataFolder(iso), 'entities', 'ent-overberg')), false);
    assert.deepEqual(readdirSync(stagingFolder(iso)), []);
    assert.deepEqual(readdirSync(join(dataFolder(iso), 'entities')).sort(), ['ent-karoo', 'ent-swart']);
    const workspace = readJson(workspacePath(iso));
    assert.deepEqual(workspace.entities.map((e) => e.id), ['ent-karoo', 'ent-swart']);
    assert.equal(workspace.activeEntityId, 'ent-karoo');
    assert.equal(workspace.revision, revision + 1);
    assert.equal(await row(page, 'ent-overberg').count(), 0);
    assert.equal(await page.getByText('2 of 5 used').count(), 1);
  });

  it('keeps the company after a cancelled save, a save inside the data folder and an edit after the backup', async () => {
    const { page } = app;
    await openCompanies(page);
    const beforeWorkspace = readFileSync(workspacePath(iso));

    // Cancelled: nothing is said, nothing changes.
    answerNext(null);
    const asked = saveRequests(app).length;
    await backupAndRemove(page, 'ent-swart', 'Swartland Wheat');
    while (saveRequests(app).length === asked) await page.waitForTimeout(50);
    await page.locator('.fuel-removal-error, .fuel-removal-status').waitFor({ state: 'detached' });
    await row(page, 'ent-swart').getByRole('button', { name: 'Backup & remove…' }).and(page.locator(':enabled')).waitFor();
    // The company's document as the removal saved it back before its backup (brought to the current schema).
    const before = readFileSync(documentPath(iso, 'ent-swart'));

    // Inside the data folder: the core refuses it before anything moves.
    const inside = join(dataFolder(iso), 'Swartland backup.xlsx');
    answerNext(inside);
    await backupAndRemove(page, 'ent-swart', 'Swartland Wheat');
    await page
      .getByRole('alert')
      .filter({
        hasText: `The Excel backup was saved to ${inside}, but the company was not removed and remains in your workspace. Save the company backup outside Ledvik's application-data folder.`,
      })
      .waitFor();
    assert.deepEqual(readFileSync(documentPath(iso, 'ent-swart')), before);
    assert.deepEqual(readFileSync(workspacePath(iso)), beforeWorkspace);

    // Another window edits the document after the backup was saved, before the removal is sent.
    const outside = join(backups, 'Swartland backup.xlsx');
    answerNext(outside);
    await routeCommands(page, async (route, name) => {
      if (name === 'delete_diesel_entity') {
        const doc = readJson(documentPath(iso, 'ent-swart'));
        writeFileSync(documentPath(iso, 'ent-swart'), JSON.stringify({ ...doc, business: { ...doc.business, notes: 'Edited in another window' } }));
      }
      await route.continue();
    });
    await backupAndRemove(page, 'ent-swart', 'Swartland Wheat');
    await page
      .getByRole('alert')
      .filter({
        hasText: `The Excel backup was saved to ${outside}, but the company was not removed and remains in your workspace. The company changed after its Excel backup was created. Create a new backup before removing it.`,
      })
      .waitFor();
    await page.unrouteAll();
    assert.ok(existsSync(outside));
    assert.equal(readJson(documentPath(iso, 'ent-swart')).business.notes, 'Edited in another window');
    assert.deepEqual(readFileSync(workspacePath(iso)), beforeWorkspace);
    assert.deepEqual(readdirSync(stagingFolder(iso)), []);
    assert.equal(await row(page, 'ent-swart').count(), 1);
  });

  it('offers no removal inside the sample demo, and the core refuses the demo its backup files', async () => {
    const { page } = app;
    await menuButton(page, 'Purchases').click();
    await page.getByRole('button', { name: 'Open sample farm demo' }).click();
    await page.locator('.fuel-header-company').filter({ hasText: 'Sample farm demo' }).waitFor();
    const demoId = readJson(workspacePath(iso)).demoSession.demoEntityId;
    await menuButton(page, 'Company').click();
    await page.getByRole('heading', { name: 'Sample farm demo' }).waitFor();
    assert.equal(await page.getByRole('button', { name: 'Backup & remove…' }).count(), 0);
    const refusal = await page.evaluate(
      (entityId) => window.__LEDVIK__.invoke('list_diesel_retention_files', { entityId }).then(() => 'listed', (reason) => String(reason?.message ?? reason)),
      demoId,
    );
    assert.match(refusal, /Return fully to client data before creating a company-removal backup\./);
    assert.ok(existsSync(join(dataFolder(iso), 'entities', demoId)));
  });
});
