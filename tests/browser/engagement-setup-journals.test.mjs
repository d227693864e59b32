// The opening-balance page's fourth stage, "4 Journals and results", in
// Chromium through the real program on a scratch papers root: the proposed
// journal's review edited live and saved with its history (files read
// back), the leave dialog, a second window's save, and the procedure review
// inside the stage with its confirmations, conclusion and saves.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import { bothSources, journalsPaper, review } from './opening-journals-papers.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ARGS = { clientName: 'Acme', yearEnd: '2025-02-28' };

/** A papers root holding the engagement Acme (year end 28 February 2025), with `paper` stored when given. */
function papersRoot(paper = null) {
  const papers = realpathSync(mkdtempSync(join(tmpdir(), 'ledvik-journals-')));
  const folder = join(papers, 'engagements', 'Acme-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(ARGS));
  writeFileSync(join(papers, 'current-client.json'), JSON.stringify(ARGS));
  const paperFile = join(folder, 'opening-balance.v1.json');
  if (paper) writeFileSync(paperFile, JSON.stringify(paper, null, 2));
  return { papers, paperFile, cleanup: () => rmSync(papers, { recursive: true, force: true }) };
}

const stored = (file) => JSON.parse(readFileSync(file, 'utf8'));

async function waitFor(check, what) {
  for (let i = 0; i < 200; ++i) {
    const value = await check();
    if (value) return value;
    await sleep(50);
  }
  assert.fail(`waited for ${what}`);
}

/** The program opened on the engagement's opening-balance page, at "4 Journals and results". */
async function openStage(papers) {
  const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: papers } });
  const { page } = app;
  await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
  await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
  await page.getByRole('tab', { name: '4 Journals and results' }).click();
  await page.getByRole('heading', { name: 'Journals and results', level: 3 }).waitFor();
  return app;
}

const stageStatus = (page) => page.locator('.journals-stage__status').textContent();

describe('the journals stage', () => {
  it('shows no journal without a confirmed adjustment, and Save stays off', async () => {
    const world = papersRoot(bothSources());
    const app = await openStage(world.papers);
    const { page } = app;
    try {
      await page.getByText('No proposed journals yet', { exact: true }).waitFor();
      await page.getByText('No confirmed prior-year adjustment has proposed posting lines. Presentation allocations create no journal.').waitFor();
      await page.getByRole('heading', { name: 'Proposed journals · 0' }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Save journal review' }).isDisabled(), true);
      assert.equal(await page.locator('.journal-card').count(), 0);
      assert.equal(await stageStatus(page), 'Saved result · Draft — required review or procedures remain.');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('edits the proposed journal live, keeps destinations only with an account, and saves its history', async () => {
    const world = papersRoot(journalsPaper());
    const app = await openStage(world.papers);
    const { page } = app;
    try {
      const card = page.getByRole('article', { name: 'Prior adjustment PJ1' });
      await card.waitFor();
      await page.getByRole('heading', { name: 'Proposed journals · 1' }).waitFor();
      assert.match(await card.locator('.journal-card__state').textContent(), /^Draft — posting is blocked · Proposed opening journal dated 01\/03\/2024 · never posted by this tool$/);
      const save = page.getByRole('button', { name: 'Save journal review' });
      assert.equal(await save.isDisabled(), true);
      assert.equal(await stageStatus(page), 'Saved result · Draft — required review or procedures remain.');
      // The lines and the client balances: creditors debited 50, retained earnings still to choose.
      const lines = card.getByRole('table', { name: 'Proposed journal lines' });
      assert.deepEqual(
        (await lines.locator('tbody tr').allTextContents()),
        ['No code supplied Choose destination accountCost of sales050.00', '2000 CreditorsTrade creditors50.000'],
      );
      const balances = card.getByRole('table', { name: 'Client balances before and after' });
      assert.deepEqual(await balances.locator('tbody tr').allTextContents(), ['2000 Creditors(130.00)50.00(80.00)']);

      // A character typed and deleted: the review now exists, so there are unsaved changes.
      await card.getByText('Review currency, units and prior processing evidence').click();
      const currency = card.getByLabel('d1 currency');
      await currency.press('R');
      await currency.press('Backspace');
      assert.equal(await currency.inputValue(), '');
      assert.equal(await stageStatus(page), 'Unsaved review preview · Draft — required review or procedures remain.');
      await page.getByText('Your review has unsaved changes.').waitFor();
      assert.equal(await save.isDisabled(), false);

      // The precise audited source admits twelve decimals: the creditors' portion reads once its amounts agree exactly.
      await card.getByLabel('d1 adjustment evidence').fill('Prior journal file');
      await card.getByLabel('d1 adjustment reviewedBy').fill('A. Auditor');
      const reviewDate = card.getByLabel('Review date').first();
      await reviewDate.fill('2024-05-01');
      await reviewDate.press('Enter');
      const messages = card.locator('.journal-card__messages li');
      await waitFor(async () => (await messages.allTextContents()).includes('Establish the supported unprocessed portion for Trade creditors.'), 'the portion messages');
      await card.getByLabel('d1 supported exact:2000').fill('50.000000000001');
      await card.getByRole('region', { name: 'Member Trade creditors' }).getByRole('button', { name: 'Add processed or reversed portion' }).click();
      await card.getByLabel('d1 processed exact:2000 0 id').fill('JNL 9');
      await card.getByLabel('d1 processed exact:2000 0 amount').fill('0.000000000001');
      await card.getByLabel('d1 processed exact:2000 0 evidence').fill('Client journal');
      await card.getByLabel('d1 remaining exact:2000').fill('50');
      await waitFor(async () => !(await messages.allTextContents()).includes('Establish the supported unprocessed portion for Trade creditors.'), 'the creditors portion to read');
      assert.ok((await messages.allTextContents()).includes('Establish the supported unprocessed portion for Cost of sales.'));

      // Destination fields typed before the account are not kept; after it, both are.
      await card.getByText('Retained-earnings destination', { exact: true }).click();
      const evidence = card.getByLabel('d1 destination retained-income evidence');
      await evidence.fill('Client TB');
      assert.equal(await evidence.inputValue(), '');
      const account = card.getByLabel('d1 destination retained-income', { exact: true });
      await account.selectOption({ label: '3000 Retained earnings · source row 5' });
      await evidence.fill('Client TB');
      assert.equal(await evidence.inputValue(), 'Client TB');

      await save.click();
      await page.getByText('Journal review saved; proposed lines are not posted.', { exact: true }).waitFor();
      assert.equal(await save.isDisabled(), true);
      assert.equal(await stageStatus(page), 'Saved result · Draft — required review or procedures remain.');
      let onDisk = stored(world.paperFile);
      const first = onDisk.journalReviews.d1;
      assert.equal(first.precisionVersion, 1);
      assert.equal(first.currency, '');
      assert.equal(first.adjustment.priorJournalId, 'PJ1');
      assert.equal(first.adjustment.reviewedOn, '2024-05-01');
      assert.deepEqual(first.adjustment.portions['exact:2000'], {
        processed: [{ amount: '0.000000000001', evidence: 'Client journal', id: 'JNL 9' }],
        remaining: '50',
        supported: '50.000000000001',
      });
      assert.equal(first.retainedDestination.rowId, 'r5');
      assert.equal(first.retainedDestination.evidence, 'Client TB');
      assert.equal(onDisk.journalReviewHistory, undefined);

      // "Choose destination account" takes the retained destination away; the saved map goes to the history.
      await account.selectOption({ label: 'Choose destination account' });
      assert.equal(await evidence.inputValue(), '');
      await save.click();
      await waitFor(() => stored(world.paperFile).revision === onDisk.revision + 1, 'the second save');
      onDisk = stored(world.paperFile);
      assert.equal(onDisk.journalReviews.d1.retainedDestination, null);
      assert.equal(onDisk.journalReviewHistory.length, 1);
      assert.deepEqual(onDisk.journalReviewHistory[0], { d1: first });

      // Escape in the leave dialog keeps the stage and the edits.
      await currency.fill('ZAR');
      await page.getByRole('tab', { name: '1 Compare' }).click();
      const dialog = page.getByRole('dialog', { name: 'Unsaved journal review' });
      await dialog.getByText('Your journal review has unsaved changes.').waitFor();
      assert.equal(await dialog.getByRole('button', { name: 'Continue editing' }).evaluate((el) => el === document.activeElement), true);
      await page.keyboard.press('Escape');
      assert.equal(await dialog.count(), 0);
      assert.equal(await page.getByRole('tab', { name: '4 Journals and results' }).getAttribute('aria-selected'), 'true');
      assert.equal(await currency.inputValue(), 'ZAR');

      // Cancelling the pending changes hands the leave to the procedures, whose new paper is not saved yet; nothing more is written.
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await dialog.getByRole('button', { name: 'Cancel pending changes' }).click();
      const procedureDialog = page.getByRole('dialog', { name: 'Unsaved procedure paper' });
      await procedureDialog.getByText('Your procedure changes are not saved.').waitFor();
      await procedureDialog.getByRole('button', { name: 'Discard and return' }).click();
      await waitFor(async () => (await page.getByRole('tab', { name: '1 Compare' }).getAttribute('aria-selected')) === 'true', 'Compare');
      assert.equal(stored(world.paperFile).revision, onDisk.revision);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('clears the changed-explanation message on an edit and saves over a full history, the oldest snapshot dropped', async () => {
    const history = Array.from({ length: 20 }, (_, i) => ({ d1: review({ currency: `R${i}` }) }));
    const world = papersRoot(journalsPaper({ journalReviews: { d1: review() }, journalReviewHistory: history }));
    const app = await openStage(world.papers);
    const { page } = app;
    try {
      const card = page.getByRole('article', { name: 'Prior adjustment PJ1' });
      const messages = card.locator('.journal-card__messages li');
      await waitFor(async () => (await messages.allTextContents()).includes('Review the journal again after the explanation changed.'), 'the changed-explanation message');
      await card.getByText('Review currency, units and prior processing evidence').click();
      await card.getByLabel('d1 units').selectOption({ label: 'Whole currency units' });
      assert.equal((await messages.allTextContents()).includes('Review the journal again after the explanation changed.'), false);

      await page.getByRole('button', { name: 'Save journal review' }).click();
      await page.getByText('Journal review saved; proposed lines are not posted.', { exact: true }).waitFor();
      const onDisk = stored(world.paperFile);
      assert.equal(onDisk.journalReviewHistory.length, 20);
      assert.equal(onDisk.journalReviewHistory[0].d1.currency, 'R1');
      assert.equal(onDisk.journalReviewHistory[18].d1.currency, 'R19');
      assert.deepEqual(onDisk.journalReviewHistory[19], { d1: review() });
      assert.equal(onDisk.journalReviews.d1.units, 'whole');
      assert.notEqual(onDisk.journalReviews.d1.explanationKey, 'an earlier explanation');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('keeps every edit and Save on when another window saved first', async () => {
    const world = papersRoot(journalsPaper());
    const app = await openStage(world.papers);
    const { page } = app;
    try {
      const card = page.getByRole('article', { name: 'Prior adjustment PJ1' });
      await card.getByText('Review currency, units and prior processing evidence').click();
      await card.getByLabel('d1 currency').fill('ZAR');
      await card.getByLabel('d1 basisEvidence').fill('Trial balance in rands');

      const args = { root: world.papers, ...ARGS };
      const other = await app.invoke('load_opening_balance_setup', args);
      assert.equal(other.ok, true, JSON.stringify(other));
      const second = await app.invoke('save_opening_balance_setup', { ...args, paper: other.value });
      assert.equal(second.ok, true, JSON.stringify(second));
      const before = readFileSync(world.paperFile, 'utf8');

      const save = page.getByRole('button', { name: 'Save journal review' });
      await save.click();
      await page.getByRole('alert').filter({ hasText: 'Save failed. The last saved paper is unchanged; your review remains here.' }).waitFor();
      await page.getByText('Another window saved this setup. Reopen it before trying again.', { exact: true }).waitFor();
      assert.equal(await card.getByLabel('d1 currency').inputValue(), 'ZAR');
      assert.equal(await card.getByLabel('d1 basisEvidence').inputValue(), 'Trial balance in rands');
      assert.equal(await save.isDisabled(), false);
      assert.equal(await stageStatus(page), 'Unsaved review preview · Draft — required review or procedures remain.');
      assert.equal(readFileSync(world.paperFile, 'utf8'), before);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });
});

