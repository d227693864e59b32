// The planner's trial-balance screens in a real browser, driving the real
// program: each journey prepares an engagement in its managed Ledvik folder
// with an imported general ledger and one section through the program's
// commands, opens it in the window and reconciles small generated trial
// balances on screen.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import {
  answerDialogs,
  call,
  everyControlDisabled,
  openPopulations,
  prepareSection,
  setTickedCodes,
  settled,
  watchCommands,
  writeTrialBalance,
} from './planner-tb-steps.mjs';

const program = 'ledvik_sample_planner';
const yearEnd = '2024-06-30';

const sales = [
  ['2024-03-15', '4000', 'Sales', 'Invoice 1', '', '100.00'],
  ['2024-03-16', '4000', 'Sales', 'Invoice 2', '', '50.00'],
  ['2024-03-17', '5000', 'Bank charges', 'Fee', '12.50', ''],
];
const plant = [
  ['2024-03-15', '1000', 'Plant at cost', 'Lathe', '100.00', ''],
  ['2024-03-31', '1010', 'Plant depreciation', 'Depreciation', '', '20.00'],
];
const ppePlan = {
  treatment: 'include-accumulated-depreciation',
  accounts: [
    { accountCode: '1000', accountName: 'Plant at cost', netMovement: '100.00', role: 'cost', suggestedRole: 'cost', confirmed: true },
    {
      accountCode: '1010',
      accountName: 'Plant depreciation',
      netMovement: '-20.00',
      role: 'accumulated-depreciation',
      suggestedRole: 'accumulated-depreciation',
      confirmed: true,
    },
  ],
};

// Screenshots go to test-results/sample-planner-trial-balance/.
const shots = resolve(import.meta.dirname, '..', '..', 'test-results', 'sample-planner-trial-balance');
async function screenshot(page, name) {
  mkdirSync(shots, { recursive: true });
  await page.screenshot({ path: join(shots, `${name}.png`), fullPage: true });
}

/** Nothing on the page sticks out past the window's right edge. */
async function assertNoSideways(page, label) {
  const over = await page.evaluate(() => {
    const width = Math.max(document.documentElement.clientWidth, 320);
    return [...document.querySelectorAll('body *')]
      .filter((el) => el.getBoundingClientRect().right > width + 1 && getComputedStyle(el).position !== 'fixed' && !el.closest('.planner-tb-table-wrap'))
      .map((el) => `${el.tagName.toLowerCase()}.${el.className}`)
      .slice(0, 5);
  });
  assert.deepEqual(over, [], `${label}: wider than the window`);
}

/** Fills the exception form: the investigation, unknowns, evidence, suitability, the doubt answer and the box. */
async function documentDifference(form, evidence, doubt) {
  await form.getByLabel('What did you investigate?').fill('Traced the 50 cents to a rounding journal.');
  await form.getByLabel('What remains unknown?').fill('Nothing');
  await form.getByLabel('Supporting evidence reference').fill(evidence);
  await form.getByLabel('Why does the population remain suitable for this sample?').fill('Every invoice agrees to the sales journal.');
  await form.getByRole('radio', { name: doubt }).check();
  await form.getByRole('checkbox').check();
}

const savedProject = (path) => JSON.parse(readFileSync(path, 'utf8')).accounts.find((a) => a.accountId === 'section');

describe('sample planner trial-balance screens', () => {
  let app;
  let papers;
  let n = 0;
  // Each journey has its own client, so its own managed engagement folder.
  const client = () => `Client ${++n} Ltd`;

  before(async () => {
    papers = mkdtempSync(join(tmpdir(), 'ledvik-tb-papers-'));
    app = await startProgram({ program, dialogAnswers: [], env: { LEDVIK_PAPERS_ROOT: papers } });
  });
  after(async () => {
    await app?.stop();
    if (papers) {
      rmSync(papers, { recursive: true, force: true });
      // The program keeps its store lock beside the papers root.
      rmSync(`${papers}.audit-store.lock`, { force: true });
    }
  });

  /** A revenue section off its trial balance by 50 cents, clearly trivial 10, its trial balance chosen. */
  async function chooseDifferingTrialBalance(heading) {
    const { path, folder } = await prepareSection(app, {
      papers, clientName: client(), yearEnd, purpose: 'revenue', codes: ['4000'], postings: sales, clearlyTrivial: '10',
    });
    const tb = writeTrialBalance(join(folder, 'tb.xlsx'), ['Code', 'Account name', heading], [['4000', 'Sales', -150.5]]);
    await openPopulations(app, path);
    answerDialogs(app, tb);
    await app.page.getByRole('button', { name: 'Choose trial balance' }).click();
    return { path, tb };
  }

  it('records a consistent proposal without the chooser, reads it back and shares it', async () => {
    const { page } = app;
    const { path, folder } = await prepareSection(app, { papers, clientName: client(), yearEnd, purpose: 'revenue', codes: ['4000'], postings: sales });
    const tb = writeTrialBalance(join(folder, 'tb.xlsx'), ['Code', 'Account name', 'Balance 30/06/2024'], [['4000', 'Sales', -150], ['5000', 'Bank charges', 12.5]]);
    await openPopulations(app, path);
    await page.getByText('Required before sampling: choose the trial balance and reconcile every selected account to the general ledger.').waitFor();
    // A cancelled file dialog reconciles nothing.
    answerDialogs(app, null);
    await page.getByRole('button', { name: 'Choose trial balance' }).click();
    await page.getByText('Trial-balance selection cancelled; nothing was reconciled.').waitFor();
    await settled(page);
    const watch = await watchCommands(page);
    try {
      answerDialogs(app, tb);
      await page.getByRole('button', { name: 'Choose trial balance' }).click();
      await page.getByText('Trial balance saved and shared with the working paper.').waitFor();
      await settled(page);
      await page.getByText(`The population reconciles to ${tb}: every account agrees.`, { exact: false }).waitFor();
      assert.equal(await page.getByRole('heading', { name: 'Choose the trial-balance measures' }).count(), 0);
      const read = page.locator('.planner-tb-read-as p');
      assert.equal(await read.textContent(), 'Read as: Current year "Balance 30/06/2024" at 30/06/2024; no comparative column.');
      // The selection sent has its nine members in order and is confirmed.
      const reconcile = watch.calls.find((c) => c.name === 'pick_and_reconcile_trial_balance');
      assert.deepEqual(Object.keys(reconcile.args.selection), [
        'sourceFingerprint', 'sheetName', 'currentMeasureId', 'currentRole', 'currentDate', 'periodStart', 'priorMeasureId', 'priorDate', 'scopeConfirmed',
      ]);
      assert.equal(reconcile.args.selection.scopeConfirmed, true);
      assert.deepEqual(reconcile.args.accountCodes, ['4000']);
      assert.deepEqual(
        // The assessment and the stage's read of the section's rows follow every change of project.
        watch.names().filter((name) => name !== 'assess_trial_balance_reconciliation' && name !== 'audit_import_movements'),
        [
          'pick_and_scan_audit_workbook', 'inspect_trial_balance_measures', 'slice_engagement_ledger_to_section', 'set_audit_account_project',
          'save_audit_engagement', 'pick_and_reconcile_trial_balance', 'record_trial_balance_reconciliation', 'upsert_audit_engagement_account',
          'set_audit_account_project', 'save_audit_engagement',
        ],
      );
      // Verified: the gate is clear and the conclusion says the population is complete.
      await page.getByText('Every account agrees. Saved with this engagement.').waitFor();
      await page
        .getByText('The general ledger for the selected accounts agrees to the trial balance. The population is complete for the selected accounts and period, and a sample may be selected from it.')
        .waitFor();
      assert.equal(await page.locator('.planner-tb-gate').count(), 0);
      assert.deepEqual(
        await page.locator('.planner-tb-table tbody tr').first().locator('td').allTextContents(),
        ['4000 · Sales', '-150.00', 'Not supplied', '-150.00', '0.00', 'Agrees'],
      );
      assert.ok(existsSync(join(folder, 'trial-balance.v1.json')));
      for (const size of [{ width: 1180, height: 760 }, { width: 760, height: 620 }]) {
        await page.setViewportSize(size);
        await assertNoSideways(page, `reconciled ${size.width}`);
        await screenshot(page, `reconciled-${size.width}`);
      }
      assert.ok(savedProject(path).project.trialBalanceReconciliation.report.reconciles);
      // "Change reading" reopens the chooser on the same inspection; using it records the reading again.
      await page.getByRole('button', { name: 'Change reading' }).click();
      const chooser = page.getByRole('dialog', { name: 'Choose the trial-balance measures' });
      await chooser.waitFor();
      assert.equal(await chooser.getByLabel('Source sheet').inputValue(), 'TB');
      // A measure whose meaning its headings fix says it in words, not in a box that cannot be changed.
      await chooser.getByText('What do these amounts represent? Closing balances at a date, as the column’s headings say.').waitFor();
      assert.equal(await chooser.locator('select:disabled').count(), 0);
      const recorded = watch.names().filter((name) => name === 'record_trial_balance_reconciliation').length;
      await chooser.getByRole('button', { name: 'Use this reading' }).click();
      await chooser.waitFor({ state: 'detached' });
      await page.getByText(`The population reconciles to ${tb}: every account agrees.`, { exact: false }).waitFor();
      assert.equal(watch.names().filter((name) => name === 'record_trial_balance_reconciliation').length, recorded + 1);
      await settled(page);
      assert.equal(
        await page.locator('.planner-tb-read-as p').textContent(),
        'Read as: Current year "Balance 30/06/2024" at 30/06/2024; no comparative column.',
      );
    } finally {
      await watch.stop();
    }
  });

  it('accepts a PPE comparative at the opening and alerts on one a day later', async () => {
    const { page } = app;
    const { path, folder } = await prepareSection(app, {
      papers, clientName: client(), yearEnd, purpose: 'ppe', codes: ['1000', '1010'], ppePlan, postings: plant,
    });
    const header = (prior) => ['Account', 'Description', 'Closing 30 Jun 2024', prior];
    const lines = [['1000', 'Plant at cost', 500, 400], ['1010', 'Plant depreciation', -120, -100]];
    const opening = writeTrialBalance(join(folder, 'tb-opening.xlsx'), header('Closing 30 Jun 2023'), lines);
    const late = writeTrialBalance(join(folder, 'tb-late.xlsx'), header('Closing 1 Jul 2023'), lines);
    await openPopulations(app, path);

    answerDialogs(app, opening);
    await page.getByRole('button', { name: 'Choose trial balance' }).click();
    await page.getByText('Every account agrees. Saved with this engagement.').waitFor();
    assert.equal(
      await page.locator('.planner-tb-read-as p').textContent(),
      'Read as: Current year "Closing 30 Jun 2024" at 30/06/2024; comparative "Closing 30 Jun 2023" at 30/06/2023.',
    );
    await page.getByText('Basis:').waitFor();
    assert.deepEqual(await page.locator('.planner-tb-table thead th').allTextContents(), [
      'Account', 'Closing balance (trial balance)', 'Opening balance (prior year)', 'Ledger moved', 'Expected closing (opening + moved)',
      'Difference (closing less expected)', 'Outcome',
    ]);

    // The second workbook's proposal has no comparative: taken as it stands, the
    // balance-sheet comparison refuses it and the chooser opens with the refusal.
    // How each part of the window behind the chooser is shown.
    const windowParts = () =>
      page.evaluate(() =>
        [...document.querySelectorAll('.planner-window > *')].map((part) => ({
          overlay: part.classList.contains('ledvik-busy-overlay'),
          display: getComputedStyle(part).display,
        })),
      );
    const shownBefore = await windowParts();
    assert.ok(shownBefore.some((part) => part.display !== 'none'));
    answerDialogs(app, late);
    await page.getByRole('button', { name: 'Choose trial balance' }).click();
    const chooser = page.getByRole('dialog', { name: 'Choose the trial-balance measures' });
    await chooser.waitFor();
    // The chooser stands in for the whole window: every part of the window behind it is hidden.
    const behind = await windowParts();
    assert.ok(behind.length > 0);
    assert.deepEqual(behind.filter((part) => !part.overlay).map((part) => part.display), behind.filter((part) => !part.overlay).map(() => 'none'));
    const problems = chooser.locator('.planner-errors');
    await problems.getByText('The trial balance was not imported').waitFor();
    await problems.getByText('no prior-year balance column identified', { exact: false }).waitFor();
    await chooser.getByText('Suggested columns and dates are prefilled. Check the reading and confirm the scope before continuing.').waitFor();
    const use = chooser.getByRole('button', { name: 'Use this reading' });
    await chooser.getByLabel('Comparative measure').selectOption({ label: 'D — Closing 1 Jul 2023' });
    assert.equal(await chooser.getByLabel('Comparative closing date').inputValue(), '01/07/2023');
    const wrongOpening =
      'This comparative is dated 01/07/2023. The opening for this reporting period is 30/06/2023. Choose that date, or another column. This date is not used as the opening to remove a difference.';
    await chooser.getByText(wrongOpening).waitFor();
    assert.equal(await use.isDisabled(), true);
    // The comparative column chosen as the current measure: the advice is to choose the other column.
    await chooser.getByLabel('Current measure').selectOption({ label: 'D — Closing 1 Jul 2023' });
    await chooser
      .getByText('The current measure is dated 01/07/2023, not the reporting date 30/06/2024. Choose C — Closing 30 Jun 2024 as the current measure instead; this column can be the comparative.')
      .waitFor();
    assert.equal(await chooser.getByText('Correct or re-export the source', { exact: false }).count(), 0);
    assert.equal(await use.isDisabled(), true);
    await chooser.getByLabel('Current measure').selectOption({ label: 'C — Closing 30 Jun 2024' });
    await chooser.getByLabel('Comparative measure').selectOption({ label: 'D — Closing 1 Jul 2023' });
    await chooser.getByText(wrongOpening).waitFor();
    // Moving the date to the opening contradicts the column's own heading.
    await chooser.getByLabel('Comparative closing date').fill('30/06/2023');
    await chooser.getByLabel('Comparative closing date').press('Enter');
    await chooser.getByLabel('Comparative closing date').press('Escape');
    await chooser.getByText('The selected source headings conflict with these periods or amounts. Correct or re-export the source before importing.').waitFor();
    assert.equal(await chooser.getByText(wrongOpening).count(), 0);
    assert.equal(await use.isDisabled(), true);
    await screenshot(page, 'chooser-conflict');

    // Without a comparative the reading may be used again; while it runs every control is disabled.
    await chooser.getByLabel('Comparative measure').selectOption({ label: 'No comparative imported' });
    assert.equal(await use.isDisabled(), false);
    const watch = await watchCommands(page);
    try {
      const held = watch.hold('pick_and_reconcile_trial_balance');
      await use.click();
      await held.reached;
      await everyControlDisabled(chooser);
      // Only the busy overlay stays over the hidden window.
      const shown = (await windowParts()).filter((part) => part.display !== 'none');
      assert.ok(shown.length > 0);
      assert.ok(shown.every((part) => part.overlay), JSON.stringify(shown));
      held.release();
      await problems.getByText('no prior-year balance column identified', { exact: false }).waitFor();
      await page.waitForFunction(() => !document.querySelector('[data-testid="busy-overlay"]'));
    } finally {
      await watch.stop();
    }
    const reconcile = watch.calls.find((c) => c.name === 'pick_and_reconcile_trial_balance');
    assert.equal(reconcile.args.path, late);
    assert.deepEqual([reconcile.args.selection.priorMeasureId, reconcile.args.selection.priorDate], [null, null]);
    // Escape, like "Cancel trial-balance import", closes the chooser and leaves the saved comparison of the first workbook.
    await chooser.getByLabel('Comparative measure').focus();
    await page.keyboard.press('Escape');
    await chooser.waitFor({ state: 'detached' });
    await page.getByText('Trial-balance selection cancelled; nothing was reconciled.').waitFor();
    // Without the chooser the window is shown again as it was.
    assert.deepEqual(await windowParts(), shownBefore);
    await page.getByText('Every account agrees. Saved with this engagement.').waitFor();
  });

  it('documents a below-clearly-trivial difference and clears the gate', async () => {
    const { page } = app;
    const { path, tb } = await chooseDifferingTrialBalance('Movement 1 Jul 2023 to 30 Jun 2024');
    // No proposal: the chooser opens with the one eligible movement preselected.
    const chooser = page.getByRole('dialog', { name: 'Choose the trial-balance measures' });
    await chooser.waitFor();
    assert.equal(await chooser.getByLabel('Movement period starts').inputValue(), '01/07/2023');
    await chooser.getByRole('button', { name: 'Use this reading' }).click();
    await page.getByText(`Read ${tb}. The population does NOT reconcile.`, { exact: false }).waitFor();
    await page.getByText('Small difference — review required. Document the difference and accept the exception before sampling.').waitFor();
    const panel = page.getByRole('region', { name: 'Reconciliation exception' });
    await panel.getByRole('heading', { name: 'Small difference — review required' }).waitFor();
    await panel.getByText('R 10.00', { exact: true }).waitFor();
    await panel.getByRole('button', { name: 'Document difference' }).click();
    const form = panel.getByRole('group', { name: 'Document the difference' });
    const accept = form.getByRole('button', { name: 'Accept exception and continue' });
    await form.getByLabel('What did you investigate?').fill(`   ${'x'.repeat(19)}   `);
    await accept.click();
    await form
      .getByText('Still needed: what you investigated (at least 20 characters); what remains unknown; the supporting evidence reference; why the population remains suitable (at least 20 characters); whether anything casts doubt on the population.')
      .waitFor();
    await documentDifference(form, 'WP 4.2', 'Yes');
    await accept.click();
    await form
      .getByText('You recorded doubt about whether this population is complete and accurate. Resolve that before sampling; an exception cannot be accepted.')
      .waitFor();
    await form.getByRole('radio', { name: 'No' }).check();
    await form.getByRole('checkbox').uncheck();
    await accept.click();
    await form
      .getByText('Confirm that the nature and circumstances do not make the difference more than clearly trivial or undermine the population.')
      .waitFor();
    await form.getByRole('checkbox').check();
    await assertNoSideways(page, 'exception form');
    await screenshot(page, 'exception-form');
    const watch = await watchCommands(page);
    try {
      const held = watch.hold('accept_trial_balance_exception');
      await accept.click();
      await held.reached;
      await everyControlDisabled(form);
      held.release();
      await page
        .getByText('The exception is documented and saved with this section. Sampling may proceed; the exported working paper shows the exception record.')
        .waitFor();
    } finally {
      await watch.stop();
    }
    assert.equal(await form.count(), 0);
    await panel.getByRole('heading', { name: 'Sampling may proceed with a documented exception' }).waitFor();
    await panel.getByText('Traced the 50 cents to a rounding journal.').waitFor();
    await panel.getByText('Not established').waitFor();
    await settled(page);
    assert.equal(await page.locator('.planner-tb-gate').count(), 0);
    assert.equal(savedProject(path).project.trialBalanceReconciliation.exception.evidenceReference, 'WP 4.2');
  });

  it('keeps an accepted exception blocking sampling until the engagement saves it', async () => {
    const { page } = app;
    const { path } = await chooseDifferingTrialBalance('Movement 1 Jul 2023 to 30 Jun 2024');
    await page.getByRole('dialog', { name: 'Choose the trial-balance measures' }).getByRole('button', { name: 'Use this reading' }).click();
    const panel = page.getByRole('region', { name: 'Reconciliation exception' });
    await panel.getByRole('button', { name: 'Document difference' }).click();
    const form = panel.getByRole('group', { name: 'Document the difference' });
    await documentDifference(form, 'WP 4.3', 'No');
    const watch = await watchCommands(page);
    try {
      watch.fail(
        'save_audit_engagement',
        { code: 'AUDIT_ENGAGEMENT_SAVE_FAILED', message: 'The engagement file could not be written.', issues: [] },
        (calls) => calls.some((c) => c.name === 'accept_trial_balance_exception'),
      );
      await form.getByRole('button', { name: 'Accept exception and continue' }).click();
      await page.getByRole('alert').filter({ hasText: 'The engagement file could not be written.' }).waitFor();
    } finally {
      await watch.stop();
    }
    // The form closed once the exception was accepted; unsaved, it keeps sampling blocked.
    assert.equal(await form.count(), 0);
    await panel.getByRole('heading', { name: 'Sampling may proceed with a documented exception' }).waitFor();
    await panel.getByText('The accepted exception has not saved. Sampling stays blocked until it does.').waitFor();
    await page.getByText('The reconciliation has not saved. Choose the trial balance again to retry before sampling.').waitFor();
    assert.equal(savedProject(path).project.trialBalanceReconciliation.exception ?? null, null);
    await panel.getByRole('button', { name: 'Retry saving' }).click();
    await page.getByText('The documented exception is saved.').waitFor();
    await settled(page);
    assert.equal(await panel.getByText('The accepted exception has not saved.', { exact: false }).count(), 0);
    assert.equal(await page.locator('.planner-tb-gate').count(), 0);
    assert.equal(savedProject(path).project.trialBalanceReconciliation.exception.evidenceReference, 'WP 4.3');
  });

  it('assesses a closing balance that differs on its amounts: not blocked, not stale, offered for documentation', async () => {
    const { page } = app;
    // A closing balance that differs in an income section: the same measure reconciles once the amount is right,
    // so the difference is for review, not a reason that the comparison cannot stand.
    await chooseDifferingTrialBalance('Balance 30/06/2024');
    await page.locator('.planner-tb-gate').filter({ hasText: 'Small difference — review required. Document the difference and accept the exception before sampling.' }).waitFor();
    await page.getByText('Basis:', { exact: true }).waitFor();
    const body = await page.locator('body').innerText();
    assert.equal(body.includes('Saved comparison is stale'), false);
    assert.equal(body.includes('The selected trial-balance measure is not period movement'), false);
    const panel = page.getByRole('region', { name: 'Reconciliation exception' });
    await panel.getByRole('heading', { name: 'Small difference — review required' }).waitFor();
    assert.equal(await panel.getByText('The saved reconciliation cannot support a sample yet, whatever the amounts:').count(), 0);
    await panel.getByRole('button', { name: 'Document difference' }).waitFor();
    assert.equal(await page.getByRole('region', { name: 'Population completeness conclusion' }).count(), 0);
  });

  it('adds a TB-only PPE account with its role and a "No GL postings" plan entry, then reconciles the full section', async () => {
    const { page } = app;
    const { path, folder } = await prepareSection(app, {
      papers, clientName: client(), yearEnd, purpose: 'ppe', codes: ['1000', '1010'], ppePlan, postings: plant,
    });
    const tb = writeTrialBalance(join(folder, 'tb.xlsx'), ['Account', 'Description', 'Closing 30 Jun 2024', 'Closing 30 Jun 2023'], [
      ['1000', 'Plant at cost', 500, 400],
      ['1010', 'Plant depreciation', -120, -100],
      ['1020', 'Vehicles depreciation', -50, -50],
    ]);
    await openPopulations(app, path);
    const rail = page.getByRole('navigation', { name: 'Sample Planner stages' });
    await rail.getByRole('button', { name: /Scope & risk/ }).click();
    answerDialogs(app, tb);
    await page.getByRole('button', { name: 'Review TB-only PPE accounts' }).click();
    const dialog = page.getByRole('dialog', { name: 'Review TB-only PPE accounts' });
    await dialog.getByRole('heading', { name: 'Accounts on the trial balance with no GL postings' }).waitFor();
    assert.deepEqual(await dialog.locator('tbody tr').first().locator('td').allTextContents(), [
      '', '1020 · Vehicles depreciation', '-50.00', '-50.00', 'Opening and closing are unchanged', 'Choose a roleCostAccumulated depreciation',
    ]);
    const save = dialog.getByRole('button', { name: 'Save reviewed TB-only accounts' });
    assert.equal(await dialog.getByLabel('TB-only role for 1020').isDisabled(), true);
    await dialog.getByLabel('Add TB-only 1020').check();
    await dialog.getByText(' I confirm the imported GL covers these accounts and this financial year; it is not an extract that omits them.').click();
    // Added without a role: the save waits.
    assert.equal(await save.isDisabled(), true);
    await dialog.getByLabel('TB-only role for 1020').selectOption({ label: 'Accumulated depreciation' });
    await screenshot(page, 'tb-only-dialog');
    const watch = await watchCommands(page);
    try {
      const held = watch.hold('upsert_audit_engagement_account');
      await save.click();
      await held.reached;
      await everyControlDisabled(dialog);
      held.release();
      await page.getByText('TB-only accounts reviewed and saved. Reconcile the full section before sampling.').waitFor();
    } finally {
      await watch.stop();
    }
    assert.equal(await dialog.count(), 0);
    await page.getByText('Reviewed TB-only account 1020: no GL postings were added.').waitFor();
    const account = savedProject(path);
    assert.deepEqual(account.glAccountCodes, ['1000', '1010', '1020']);
    assert.deepEqual(account.ppePlan.accounts.at(-1), {
      accountCode: '1020', accountName: 'Vehicles depreciation', netMovement: 'No GL postings', role: 'accumulated-depreciation',
      suggestedRole: 'unresolved', confirmed: true,
    });
    assert.deepEqual(account.project.sectionScope.tbOnlyReview.review.accountCodes, ['1020']);
    const slice = watch.calls.find((c) => c.name === 'slice_engagement_ledger_to_section');
    assert.equal(slice.args.tbOnlyReview.sourceScope, 'full_general_ledger');
    assert.deepEqual(slice.args.codes, ['1000', '1010', '1020']);
    const reconciled = page.locator('.planner-tb-context div').filter({ hasText: 'Accounts being reconciled:' }).locator('dd');
    await rail.getByRole('button', { name: /Populations & preview/ }).click();
    assert.equal(await reconciled.textContent(), '1000, 1010, 1020');
    // The full section now reconciles, the reviewed account with no postings and no movement.
    const again = await watchCommands(page);
    try {
      answerDialogs(app, tb);
      await page.getByRole('button', { name: 'Choose trial balance' }).click();
      await page.getByText('Every account agrees. Saved with this engagement.').waitFor();
    } finally {
      await again.stop();
    }
    const prepared = again.calls.find((c) => c.name === 'slice_engagement_ledger_to_section');
    assert.deepEqual(prepared.args.tbOnlyReview.accountCodes, ['1020']);
    const row = page.locator('.planner-tb-table tbody tr').filter({ hasText: '1020 · Vehicles depreciation' });
    assert.match(await row.textContent(), /No postings — no movement/);
    await page.getByText('No postings — no movement: the ledger has no entries for this account and the trial balance shows nothing moved, so it counts as agreeing.').waitFor();
    // Removing the reviewed account takes it out of the section, not out of the saved review.
    await rail.getByRole('button', { name: /Scope & risk/ }).click();
    await page.getByRole('button', { name: 'Remove TB-only 1020 from this section' }).click();
    assert.equal(await page.getByText('Reviewed TB-only account 1020: no GL postings were added.').count(), 0);
    await rail.getByRole('button', { name: /Populations & preview/ }).click();
    assert.equal(await reconciled.textContent(), '1000, 1010');
  });

  it('groups an expense section by its plan and tells the group panel the scope agrees', async () => {
    const { page } = app;
    const expenses = [
      ['2024-03-15', '6100', 'Rent', 'March rent', '600.00', ''],
      ['2024-03-20', '6200', 'Travel', 'Flights', '40.00', ''],
      ['2024-03-21', '6300', 'Cleaning', 'Contract', '25.00', ''],
    ];
    const prepared = await prepareSection(app, {
      papers, clientName: client(), yearEnd, purpose: 'operating-expenses', codes: ['6100', '6200'], postings: expenses,
    });
    const plan = { version: 1, parentAccountId: 'section', selectedAccountCodes: ['6100', '6200'], groups: [{ groupId: 'rent', name: 'Rent', accountCodes: ['6100'] }] };
    const grouped = await call(app, 'configure_audit_expense_groups', { engagement: prepared.engagement, plan, reviewGroupId: null });
    await call(app, 'save_audit_engagement', { engagement: grouped.engagement ?? grouped, currentPath: prepared.path, suggestedName: 'audit-engagement.json' });
    const tb = writeTrialBalance(join(prepared.folder, 'tb.xlsx'), ['Code', 'Account name', 'Balance 30/06/2024'], [
      ['6100', 'Rent', 600],
      ['6200', 'Travel', 40],
      ['6300', 'Cleaning', 25],
    ]);
    await openPopulations(app, prepared.path);
    // The group panel on the section's scope stage says what the trial-balance block reports of the scope.
    const rail = page.getByRole('navigation', { name: 'Sample Planner stages' });
    const next = page.getByRole('region', { name: 'Expense groups' }).getByRole('group', { name: 'Next step' });
    await rail.getByRole('button', { name: /Scope & risk/ }).click();
    await next.getByText('The complete expense scope is not reconciled to the trial balance yet.', { exact: true }).waitFor();
    await page.getByText('Selection opens after the complete expense scope is reconciled.').waitFor();
    await rail.getByRole('button', { name: /Populations & preview/ }).click();
    await page.getByText('Required before sampling: choose the trial balance and reconcile every selected account to the general ledger.').waitFor();
    answerDialogs(app, tb);
    await page.getByRole('button', { name: 'Choose trial balance' }).click();
    await page.getByText('Every account agrees. Saved with this engagement.').waitFor();
    const rows = await page.locator('.planner-tb-table tbody tr').evaluateAll((trs) =>
      trs.map((tr) => [...tr.querySelectorAll('th, td')].map((c) => c.textContent.trim()).filter((t) => t !== '').join(' | ')),
    );
    assert.deepEqual(rows, [
      'Rent · 1 account',
      '6100 · Rent | 600.00 | Not supplied | 600.00 | 0.00 | Agrees',
      'Rent subtotal | 600.00 | — | 600.00 | 0.00 | All agree',
      'General expenses · 1 account',
      '6200 · Travel | 40.00 | Not supplied | 40.00 | 0.00 | Agrees',
      'General expenses subtotal | 40.00 | — | 40.00 | 0.00 | All agree',
      'Selected expense scope total | 640.00 | — | 640.00 | 0.00',
    ]);
    assert.equal(await page.locator('.planner-tb-gate').count(), 0, 'the sampling gate is clear');
    await rail.getByRole('button', { name: /Scope & risk/ }).click();
    await next.getByText('The complete expense scope agrees to the trial balance.', { exact: true }).waitFor();
    assert.equal(await page.getByText('Selection opens after the complete expense scope is reconciled.').count(), 0);
  });

  it('discards a reading when the ticked accounts change while it runs', async () => {
    const { page } = app;
    const { path, folder } = await prepareSection(app, { papers, clientName: client(), yearEnd, purpose: 'revenue', codes: ['4000', '5000'], postings: sales });
    const tb = writeTrialBalance(join(folder, 'tb.xlsx'), ['Code', 'Account name', 'Balance 30/06/2024'], [['4000', 'Sales', -150], ['5000', 'Bank charges', 12.5]]);
    await openPopulations(app, path);
    const watch = await watchCommands(page);
    try {
      const held = watch.hold('pick_and_reconcile_trial_balance');
      answerDialogs(app, tb);
      await page.getByRole('button', { name: 'Choose trial balance' }).click();
      await held.reached;
      // While the reading runs the window is busy: the rail does not leave
      // the populations stage, so the accounts table cannot be reached to
      // untick an account. The change comes through the window's state, as a
      // click in that table would make it.
      const scope = page.getByRole('navigation', { name: 'Sample Planner stages' }).getByRole('button', { name: /Scope & risk/ });
      assert.equal(await scope.getAttribute('aria-disabled'), 'true');
      await scope.click({ force: true });
      assert.equal(await page.getByRole('heading', { name: '1. Reconcile the trial balance · required' }).count(), 1);
      assert.equal(await page.getByRole('region', { name: 'This section’s accounts' }).count(), 0);
      await setTickedCodes(page, ['4000']);
      held.release();
      await page.getByText('The section changed while the source was being read. Reconcile the current scope again.').waitFor();
      await settled(page);
    } finally {
      await watch.stop();
    }
    assert.equal(watch.names().includes('record_trial_balance_reconciliation'), false);
    assert.equal(savedProject(path).project.trialBalanceReconciliation ?? null, null);
    await page.getByText('Required before sampling: choose the trial balance and reconcile every selected account to the general ledger.').waitFor();
    // The accounts table shows the change as its own.
    await page.getByRole('navigation', { name: 'Sample Planner stages' }).getByRole('button', { name: /Scope & risk/ }).click();
    const accounts = page.getByRole('region', { name: 'This section’s accounts' });
    assert.equal(await accounts.getByRole('checkbox', { name: 'Tick 4000' }).isChecked(), true);
    assert.equal(await accounts.getByRole('checkbox', { name: 'Tick 5000' }).isChecked(), false);
  });

  it('keeps sampling blocked when the engagement does not save after recording', async () => {
    const { page } = app;
    const { path, folder } = await prepareSection(app, { papers, clientName: client(), yearEnd, purpose: 'revenue', codes: ['4000'], postings: sales });
    const tb = writeTrialBalance(join(folder, 'tb.xlsx'), ['Code', 'Account name', 'Balance 30/06/2024'], [['4000', 'Sales', -150]]);
    await openPopulations(app, path);
    const watch = await watchCommands(page);
    try {
      watch.fail(
        'save_audit_engagement',
        { code: 'AUDIT_ENGAGEMENT_SAVE_FAILED', message: 'The engagement file could not be written.', issues: [] },
        (calls) => calls.some((c) => c.name === 'record_trial_balance_reconciliation'),
      );
      answerDialogs(app, tb);
      await page.getByRole('button', { name: 'Choose trial balance' }).click();
      await page.getByRole('alert').filter({ hasText: 'The engagement file could not be written.' }).waitFor();
      await settled(page);
    } finally {
      await watch.stop();
    }
    await page.getByText('The reconciliation has not saved. Choose the trial balance again to retry before sampling.').waitFor();
    await page.getByText('Comparison shown below; complete the required step above before sampling.').waitFor();
    assert.equal(savedProject(path).project.trialBalanceReconciliation ?? null, null);
    // Choosing again saves it, and the gate clears.
    answerDialogs(app, tb);
    await page.getByRole('button', { name: 'Choose trial balance' }).click();
    await page.getByText('Every account agrees. Saved with this engagement.').waitFor();
    assert.equal(await page.locator('.planner-tb-gate').count(), 0);
  });
});
