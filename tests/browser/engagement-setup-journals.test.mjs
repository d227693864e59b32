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
      const focused = (locator) => locator.evaluate((el) => el === document.activeElement);
      assert.equal(await focused(dialog.getByRole('button', { name: 'Continue editing' })), true);
      // Tab cycles among the dialog's controls; Escape closes it and gives the focus back.
      await page.keyboard.press('Tab');
      assert.equal(await focused(dialog.getByRole('button', { name: 'Save and continue' })), true);
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focused(dialog.getByRole('button', { name: 'Continue editing' })), true);
      await page.keyboard.press('Escape');
      assert.equal(await dialog.count(), 0);
      assert.equal(await focused(page.getByRole('tab', { name: '1 Compare' })), true);
      assert.equal(await page.getByRole('tab', { name: '4 Journals and results' }).getAttribute('aria-selected'), 'true');
      assert.equal(await currency.inputValue(), 'ZAR');

      // Cancelling the pending changes hands the leave to the procedures, whose new paper nobody changed: it leaves at once, and nothing more is written.
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await dialog.getByRole('button', { name: 'Cancel pending changes' }).click();
      await waitFor(async () => (await page.getByRole('tab', { name: '1 Compare' }).getAttribute('aria-selected')) === 'true', 'Compare');
      assert.equal(await page.getByRole('dialog', { name: 'Unsaved procedure paper' }).count(), 0);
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

// ---- The procedure review inside the stage ------------------------------------------------

/** Opens the stage's procedures panel and gives the procedure review. */
async function openProcedures(page) {
  await page.locator('summary', { hasText: /^Procedures and conclusion · / }).click();
  const review = page.getByRole('region', { name: 'Procedure review' });
  await review.getByRole('heading', { name: 'Opening balance procedures' }).waitFor();
  return review;
}

const indexRow = (review, id) => review.getByRole('row').filter({ has: review.page().getByRole('cell', { name: id, exact: true }) });
const responseOf = async (review, id) => (await indexRow(review, id).getByRole('cell').nth(2).textContent()).trim();
const reviewStatus = (review) => review.locator('.procedure-review__status').textContent();
const conclusionLine = (review) => review.locator('.procedure-conclusion__state').textContent();

/** Types a date into a date field, commits it and closes its calendar. */
async function date(field, iso) {
  await field.fill(iso);
  await field.press('Enter');
  await field.press('Escape');
}

/** Answers procedure `id` completely (as not applicable, performed or an exception) and confirms it. */
async function answer(review, id, { notApplicable = false, exception = false } = {}) {
  await review.getByRole('button', { name: `Review ${id}`, exact: true }).click();
  const detail = review.getByRole('region', { name: `Procedure ${id}` });
  if (notApplicable) {
    await detail.getByLabel('Applicability').selectOption({ label: 'Not applicable' });
    await detail.getByLabel('Response', { exact: true }).selectOption({ label: 'Not applicable' });
    await detail.getByLabel('Not-applicable rationale').fill('Not relevant to this engagement');
  } else {
    await detail.getByLabel('Applicability').selectOption({ label: 'Applicable' });
    await detail.getByLabel('Response', { exact: true }).selectOption({ label: exception ? 'Exception' : 'Performed' });
    await detail.getByLabel('Evidence references, one per line').fill(`WP ${id}\nFile note`);
    if (exception) await detail.getByLabel('Work and exception note').fill('A difference remains open');
  }
  await detail.getByLabel('Preparer', { exact: true }).fill('A. Preparer');
  await date(detail.getByLabel('Prepared on'), '2025-03-10');
  await detail.getByLabel('Reviewer', { exact: true }).fill('B. Reviewer');
  await date(detail.getByLabel('Reviewed on'), '2025-03-11');
  await detail.getByLabel('Reviewer extent').fill('Full review');
  await detail.getByRole('button', { name: `Confirm ${id} response` }).click();
  await review.getByText(`${id} confirmed for the current result. Save to keep it.`, { exact: true }).waitFor();
}

describe('the procedure review in the journals stage', () => {
  it('opens a new paper as a draft, guards leaving, adds a procedure and saves while the user types', async () => {
    const world = papersRoot();
    const app = await openStage(world.papers);
    const { page } = app;
    try {
      const review = await openProcedures(page);
      assert.equal(await reviewStatus(review), '0 of 26 responses confirmed for this result · Draft.');
      await review.getByText('No changes since this paper was opened.', { exact: true }).waitFor();
      assert.equal(await review.getByRole('button', { name: 'Export saved working paper XLSX' }).isDisabled(), false);
      assert.equal(await responseOf(review, 'M27'), 'Computed summary');
      assert.equal(await responseOf(review, 'M13'), 'Not started');

      // A never-changed new paper holds nothing to lose: looking at the unresolved items and leaving asks nothing.
      await page.locator('summary', { hasText: /^Unresolved items · / }).click();
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await page.getByRole('tab', { name: '1 Compare', selected: true }).waitFor();
      const dialog = page.getByRole('dialog', { name: 'Unsaved procedure paper' });
      assert.equal(await dialog.count(), 0);
      await page.getByRole('tab', { name: '4 Journals and results' }).click();
      await openProcedures(page);

      // An action of spaces cannot be added; a real one is, and clearing its field keeps it.
      const action = review.getByLabel('Additional procedure action');
      const add = review.getByRole('button', { name: 'Add engagement-specific procedure' });
      await action.fill('    ');
      assert.equal(await add.isDisabled(), true);
      await action.fill('Inspect the lease register');
      await add.click();
      await review.getByText('Additional procedure added. Complete and save its response.', { exact: true }).waitFor();
      assert.equal(await action.inputValue(), '');
      await review.getByText('Unsaved changes on screen.', { exact: true }).waitFor();

      // A changed paper is unsaved: leaving asks, and Escape stays.
      await review.getByRole('button', { name: 'Back to reconciliation' }).click();
      await dialog.getByText('Your procedure changes are not saved.').waitFor();
      assert.equal(await dialog.getByRole('button', { name: 'Continue review' }).evaluate((el) => el === document.activeElement), true);
      await page.keyboard.press('Escape');
      assert.equal(await dialog.count(), 0);
      assert.equal(await page.getByRole('tab', { name: '4 Journals and results' }).getAttribute('aria-selected'), 'true');
      const extra = review.getByRole('region', { name: 'Procedure X01' });
      await extra.getByRole('heading', { name: 'X01 · Engagement-specific procedure' }).waitFor();
      await extra.getByLabel('Additional action').fill('');
      assert.equal((await indexRow(review, 'X01').getByRole('cell').nth(1).textContent()).trim(), 'Inspect the lease register');
      assert.equal(await reviewStatus(review), '0 of 27 responses confirmed for this result · Draft.');

      // A confirmed response turns back to its status once typed into.
      await answer(review, 'M01');
      assert.equal(await responseOf(review, 'M01'), 'Confirmed');
      assert.equal(await reviewStatus(review), '1 of 27 responses confirmed for this result · Draft.');
      const detail = review.getByRole('region', { name: 'Procedure M01' });
      await detail.getByLabel('Work and exception note').fill('Route agreed with the partner');
      assert.equal(await responseOf(review, 'M01'), 'Performed');
      assert.equal(await conclusionLine(review), 'Draft or stale conclusion. This working-paper conclusion does not select an audit opinion.');

      // Typing while the save runs: the earlier revision is saved and the newer one stays unsaved.
      await page.evaluate(() => {
        const region = document.querySelector('section[aria-label="Procedure M01"]');
        const label = [...region.querySelectorAll('label')].find((l) => l.textContent === 'Work and exception note');
        const note = document.getElementById(label.htmlFor);
        [...document.querySelectorAll('button')].find((b) => b.textContent === 'Save procedure paper').click();
        const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set;
        setter.call(note, 'Route agreed with the partner on 10 March');
        note.dispatchEvent(new Event('input', { bubbles: true }));
      });
      await review.getByText('Earlier procedure revision saved. Save the newer changes still on screen.', { exact: true }).waitFor();
      await review.getByText('Unsaved changes on screen.', { exact: true }).waitFor();
      let onDisk = stored(world.paperFile);
      assert.equal(onDisk.procedure.responses.M01.note, 'Route agreed with the partner');
      assert.equal(onDisk.procedure.additional[0].action, 'Inspect the lease register');

      await review.getByRole('button', { name: 'Save procedure paper' }).click();
      await review.getByText('Procedure paper saved.', { exact: true }).waitFor();
      assert.match(await review.locator('.procedure-live').textContent(), /^Saved at \d{2}:\d{2}\.$/);
      onDisk = stored(world.paperFile);
      assert.equal(onDisk.procedure.responses.M01.note, 'Route agreed with the partner on 10 March');
      assert.equal(onDisk.procedureHistory.length, 1);
      assert.equal(onDisk.procedureHistory[0].responses.M01.note, 'Route agreed with the partner');

      // Saved: the back button leaves at once.
      await review.getByRole('button', { name: 'Back to reconciliation' }).click();
      await waitFor(async () => (await page.getByRole('tab', { name: '1 Compare' }).getAttribute('aria-selected')) === 'true', 'Compare');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('shows a confirmed response as stale after a saved mapping change', async () => {
    const world = papersRoot(bothSources());
    let app = await openStage(world.papers);
    try {
      let review = await openProcedures(app.page);
      await answer(review, 'M01');
      await review.getByRole('button', { name: 'Save procedure paper' }).click();
      await review.getByText('Procedure paper saved.', { exact: true }).waitFor();
      await app.stop();

      // Another window matches the bank accounts by hand.
      app = await openStage(world.papers);
      const args = { root: world.papers, ...ARGS };
      const other = await app.invoke('load_opening_balance_setup', args);
      assert.equal(other.ok, true, JSON.stringify(other));
      const group = { id: 'bank', priorRowIds: ['r6'], clientRowIds: ['r2'], origin: 'manual', note: 'Bank matched by hand' };
      const mapping = { ...other.value.mapping, revision: 1, groups: [group], events: [{ revision: 1, action: 'group', group }] };
      const second = await app.invoke('save_opening_balance_setup', { ...args, paper: { ...other.value, mapping } });
      assert.equal(second.ok, true, JSON.stringify(second));
      await app.stop();

      app = await openStage(world.papers);
      review = await openProcedures(app.page);
      assert.equal(await responseOf(review, 'M01'), 'Stale');
      assert.equal(await reviewStatus(review), '0 of 26 responses confirmed for this result · Draft. 1 response needs confirmation after a result change.');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('confirms every response of an unaudited paper, refuses a clean conclusion over an exception and saves the documented one', async () => {
    const world = papersRoot();
    const app = await openStage(world.papers);
    const { page } = app;
    try {
      await page.getByRole('button', { name: 'Engagement details', exact: true }).click();
      await page.getByLabel('Engagement type').selectOption({ label: 'Continuing audit' });
      await page.getByLabel('Prior period audit status').selectOption({ label: 'Unaudited — manual evidence route' });
      await page.getByRole('button', { name: 'Save engagement details' }).click();
      await page.getByText('Engagement details saved.', { exact: true }).waitFor();

      const review = await openProcedures(page);
      for (let n = 1; n <= 26; n += 1) {
        const id = `M${String(n).padStart(2, '0')}`;
        await answer(review, id, { notApplicable: id === 'M03' || id === 'M13', exception: id === 'M02' });
      }
      assert.equal(await reviewStatus(review), '26 of 26 responses confirmed for this result · Reviewed with exceptions.');

      const conclusion = review.getByRole('region', { name: 'Opening balance conclusion' });
      await conclusion.getByLabel('Authored conclusion').fill('Opening balances agreed to the manual evidence; one exception documented.');
      await conclusion.getByLabel('Conclusion by').fill('C. Partner');
      await date(conclusion.getByLabel('Conclusion date'), '2025-03-12');
      await conclusion.getByLabel('Evidence sufficient for a clean conclusion').check();
      await conclusion.getByRole('button', { name: 'Confirm without exceptions' }).click();
      const alert = review.getByRole('alert');
      await alert
        .filter({ hasText: 'A response records an exception or a finding remains, so the conclusion cannot be confirmed without exceptions. Confirm the documented exceptions instead.' })
        .waitFor();
      assert.doesNotMatch(await alert.textContent(), /[A-Z]+_[A-Z_]+/);
      assert.equal(await alert.evaluate((el) => el === document.activeElement), true);
      await review.getByText('The last attempt did not complete. Nothing on this screen was lost; the reason is shown above.').waitFor();

      await conclusion.getByRole('button', { name: 'Confirm documented exceptions' }).click();
      await review.getByText('Auditor conclusion confirmed for the current result. Save to keep it.', { exact: true }).waitFor();
      assert.equal(await conclusionLine(review), 'Confirmed with exceptions. This working-paper conclusion does not select an audit opinion.');
      assert.equal(await review.getByRole('button', { name: 'Export saved working paper XLSX' }).isDisabled(), false);

      await review.getByRole('button', { name: 'Save procedure paper' }).click();
      await review.getByText('Procedure paper saved.', { exact: true }).waitFor();
      const onDisk = stored(world.paperFile);
      assert.equal(onDisk.priorAuditStatus, 'unaudited');
      assert.equal(onDisk.procedure.conclusion.status, 'confirmedWithExceptions');
      assert.equal(onDisk.procedure.conclusion.actor, 'C. Partner');
      assert.equal(onDisk.procedure.responses.M02.status, 'exception');
      assert.equal(onDisk.procedure.responses.M13.applicability, 'notApplicable');
      assert.ok(Object.values(onDisk.procedure.responses).every((r) => typeof r.confirmationKey === 'string'));
      await page.getByText('Procedures and conclusion · 26 complete · 0 incomplete').waitFor();

      // Typing into a confirmed response withdraws its confirmation and the conclusion's.
      await review.getByRole('button', { name: 'Review M05', exact: true }).click();
      await review.getByRole('region', { name: 'Procedure M05' }).getByLabel('Work and exception note').fill('More work');
      assert.equal(await responseOf(review, 'M05'), 'Performed');
      assert.equal(await conclusionLine(review), 'Draft or stale conclusion. This working-paper conclusion does not select an audit opinion.');
      assert.equal(await reviewStatus(review), '25 of 26 responses confirmed for this result · Draft.');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('exports the saved working paper where the dialog answers, saving the procedure first, and reports a cancel', async () => {
    const world = papersRoot(journalsPaper());
    const out = join(world.papers, 'exports', 'Acme working paper.xlsx');
    const script = join(world.papers, 'dialogs.json');
    writeFileSync(script, JSON.stringify([out, null]));
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers, LEDVIK_DIALOG_SCRIPT: script } });
    const { page } = app;
    try {
      await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
      await page.getByRole('tab', { name: '4 Journals and results' }).click();
      const review = await openProcedures(page);
      const before = stored(world.paperFile).revision;
      await review.getByRole('button', { name: 'Export saved working paper XLSX' }).click();
      await review.getByText(`Working paper exported to ${out}.`).waitFor();
      const bytes = readFileSync(out);
      assert.deepEqual([...bytes.subarray(0, 4)], [0x50, 0x4b, 0x03, 0x04]);
      // The procedure on screen was saved first and the workbook carries that revision.
      const onDisk = stored(world.paperFile);
      assert.equal(onDisk.revision, before + 1);
      assert.equal(onDisk.procedure.methodVersion, 'opening-balance-method-proposed-v1');
      const offered = JSON.parse(readFileSync(`${script}.log`, 'utf8').trim().split('\n')[0]);
      assert.equal(offered.defaultPath, 'Acme 2025-02-28 Opening Balance.xlsx');
      assert.equal(offered.title, 'Export Opening Balance working paper');

      await review.getByRole('button', { name: 'Export saved working paper XLSX' }).click();
      await review.getByText('Export cancelled; saved paper remains available.').waitFor();
      assert.equal(stored(world.paperFile).revision, before + 1);
      assert.deepEqual(readFileSync(out), bytes);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });
});
