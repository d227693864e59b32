// The loan book's screens through the real program in Chromium, from the
// first run to a saved year-end pack, with a scratch application-data
// folder and scripted save dialogs: an entity, a receivable at prime less 1%
// with daily accrual and annual capitalisation on the year end, a manual
// movement, a recorded calculation, an agreeing external balance and the
// pack; a reload shows the same store and revision; a save from a stale
// revision shows the conflict and writes nothing. Then the stored loan's
// inception date corrected, its trusted balance restated, a movement added,
// its terms reviewed, a rate change, its interest recorded through a date
// and its reports' as-at date, each typed as dd/mm/yyyy, and an impossible date refused with
// nothing written.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { assertLooksHeld, buttonLook, holdFirstCall, openStoredLoan, refuseImpossibleDate } from './loan-book-helpers.mjs';
import { assertApart, cutHints } from './layout-checks.mjs';

function scratchHome() {
  const iso = isolatedEnvironment();
  iso.env.XDG_DATA_HOME = iso.env.LOCALAPPDATA;
  const folder = join(iso.env.LOCALAPPDATA, 'com.ledvik.loanbook');
  mkdirSync(folder, { recursive: true });
  return { iso, folder };
}

const storeOn = (folder) => JSON.parse(readFileSync(join(folder, 'loans.json'), 'utf8'));

describe('the loan book journey', () => {
  it('runs from the first run to a saved year-end pack; a reload keeps the store; a stale save is refused', async () => {
    const { iso, folder } = scratchHome();
    const packPath = join(iso.root, 'pack.xlsx');
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env, dialogAnswers: [packPath] });
    const { page } = program;
    try {
      // First run: only the entity page.
      await page.getByRole('heading', { name: 'Set up the entity' }).waitFor();
      await page.getByRole('button', { name: 'Save entity' }).click();
      await page.getByText('Enter the entity name.').waitFor();
      await page.getByLabel('Entity name').fill('Journey Trading (Pty) Ltd');
      // The refusal answered by typing a name goes; it does not stand under the name.
      await page.getByText('Enter the entity name.').waitFor({ state: 'detached' });
      await page.getByLabel('What is this entity?').selectOption('company');
      await page.getByRole('button', { name: 'Save entity' }).click();
      await page.getByRole('heading', { name: 'Loans, clearly accounted for' }).waitFor();
      assert.equal(storeOn(folder).revision, 1);
      assert.equal(storeOn(folder).entities[0].name, 'Journey Trading (Pty) Ltd');

      // The wizard, step by step.
      await page.getByRole('button', { name: 'Add receivable' }).click();
      const dialog = page.getByRole('dialog');
      await dialog.getByText('Step 1 of 8 · Loan receivable').waitFor();
      assert.equal(await page.locator('#root').getAttribute('inert'), '', 'the page behind the wizard is inert');
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByText('Enter the counterparty name.').waitFor();
      await dialog.getByLabel('Counterparty name').fill('Thandi Dube');
      await dialog.getByRole('radio', { name: /^Shareholder/ }).check();
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByLabel('Loan name or reference').fill('Shareholder loan');
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByRole('radio', { name: 'Repayable on demand' }).check();
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByLabel('Last verified balance').fill('100000');
      await dialog.getByLabel('Verified as at').fill('28/02/2025');
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByRole('radio', { name: 'At prime, plus or minus a margin' }).check();
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByText('Step 6 of 7 · Loan receivable').waitFor();
      await dialog.getByRole('radio', { name: 'Prime less' }).check();
      await dialog.getByLabel('Margin (%)').fill('1');
      assert.equal(await dialog.getByLabel('Effective date').inputValue(), '28/02/2025');
      assert.equal(await dialog.getByLabel('Accrual frequency').inputValue(), 'daily');
      await dialog.getByLabel('Capitalisation', { exact: true }).selectOption('annual');
      assert.equal(await dialog.getByRole('radio', { name: 'Financial year-end' }).isChecked(), true);
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByRole('heading', { name: 'Review the loan' }).waitFor();
      await dialog.getByRole('button', { name: 'Create loan' }).click();

      // The workspace.
      await page.getByRole('heading', { name: 'Shareholder loan' }).waitFor();
      assert.equal(await page.locator('#root').getAttribute('inert'), null, 'the page is live again');
      const created = storeOn(folder);
      assert.equal(created.revision, 2);
      assert.deepEqual(created.loans[0].termVersions.map((v) => v.kind), ['repayment-terms', 'interest-rate', 'interest-terms']);
      assert.equal(created.loans[0].termVersions[1].rateType, 'prime-linked');
      assert.equal(created.loans[0].termVersions[1].marginScaled, '-1', 'prime less 1%');
      assert.deepEqual(
        (({ accrualFrequency, capitalizationFrequency, capitalizationBoundary }) => [accrualFrequency, capitalizationFrequency, capitalizationBoundary])(created.loans[0].termVersions[2].terms),
        ['daily', 'annual', 'entity-year-end'],
      );

      // A manual movement; one dated on the trusted balance date is refused first.
      await page.getByRole('tab', { name: 'Movements' }).click();
      await page.getByRole('button', { name: 'Add movement' }).click();
      const movement = page.getByRole('dialog');
      await movement.getByLabel('Date', { exact: true }).fill('2025-02-28');
      await movement.getByLabel('Amount', { exact: true }).fill('5000');
      await movement.getByLabel('Description', { exact: true }).fill('Further advance');
      await movement.getByRole('button', { name: 'Add movement' }).click();
      await movement.getByText('A movement must fall after the trusted balance date, 28 February 2025. Anything earlier is already inside that balance.').waitFor();
      assert.equal(storeOn(folder).revision, 2, 'a refused movement writes nothing');
      await page.keyboard.press('Escape');
      await movement.waitFor({ state: 'detached' });
      assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Add movement', 'focus goes back to the opener');
      await page.getByRole('button', { name: 'Add movement' }).click();
      await movement.getByLabel('Date', { exact: true }).fill('2025-06-30');
      await movement.getByLabel('Amount', { exact: true }).fill('5000');
      await movement.getByLabel('Description', { exact: true }).fill('Further advance');
      await movement.getByRole('button', { name: 'Add movement' }).click();
      await movement.waitFor({ state: 'detached' });
      await page.getByRole('cell', { name: 'Further advance' }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Reverse' }).count(), 1);

      // The calculation recorded.
      await page.getByRole('tab', { name: 'Interest' }).click();
      await page.getByText('This calculation has not been recorded yet.').waitFor();
      await page.getByRole('button', { name: 'Record this calculation' }).click();
      await page.getByText('Last recorded through 28 February 2026.').waitFor();
      const calculated = (await page.getByTestId('calculated-balance').textContent()).trim();

      // An agreeing external balance.
      await page.getByRole('button', { name: 'Verify balance' }).click();
      const verify = page.getByRole('dialog');
      assert.equal((await verify.getByTestId('ledvik-balance').textContent()).trim(), calculated);
      await verify.getByLabel('External balance').fill(calculated.replace(/^R /, '').replace(/ /g, ''));
      await verify.getByRole('button', { name: 'Record verification' }).click();
      await verify.getByText(/^AGREES\. Difference: R 0\.00 as at 28\/02\/2026\./).waitFor();
      await verify.getByRole('button', { name: 'Close' }).click();
      await page.getByTestId('health').filter({ hasText: /^Latest external balance agrees\. Difference R 0\.00 as at / }).waitFor();
      const verified = storeOn(folder);
      assert.equal(verified.revision, 5);
      assert.deepEqual(verified.auditEvents.map((e) => e.kind), ['loan-created', 'capital-movement-added', 'calculation-refreshed', 'balance-verified']);

      // The year-end pack through the scripted save dialog.
      await page.getByRole('button', { name: 'Export reports' }).click();
      const reports = page.getByRole('dialog');
      await reports.getByRole('button', { name: 'Download year-end pack' }).click();
      await reports.getByText(`Saved: ${packPath}`).waitFor();
      assert.ok(existsSync(packPath));
      assert.equal(readFileSync(packPath).subarray(0, 2).toString(), 'PK');
      await page.keyboard.press('Escape');
      await reports.waitFor({ state: 'detached' });

      // A reload shows the same store and revision.
      const before = readFileSync(join(folder, 'loans.json'), 'utf8');
      await page.reload();
      await page.getByRole('heading', { name: 'Loans, clearly accounted for' }).waitFor();
      await page.getByText('1 loan', { exact: true }).first().waitFor();
      assert.equal(readFileSync(join(folder, 'loans.json'), 'utf8'), before);

      // Another window saves first: this one, at a stale revision, shows the conflict and writes nothing.
      const other = JSON.parse(before);
      other.revision += 1;
      const otherText = JSON.stringify(other, null, 2);
      writeFileSync(join(folder, 'loans.json'), otherText);
      await page.getByRole('button', { name: 'View loans →' }).first().click();
      await page.getByRole('button', { name: /^All loans/ }).click();
      await page.getByRole('row', { name: /Shareholder loan/ }).click();
      await page.getByRole('tab', { name: 'Interest' }).click();
      await page.getByRole('button', { name: 'Record this calculation' }).click();
      await page.getByText('The loan store changed in another open Loan Book window. No stale data was saved. Reload Ledvik before continuing.').waitFor();
      await page.getByText('The change was not saved. No data was changed. Review the workspace message and try again.').waitFor();
      assert.equal(readFileSync(join(folder, 'loans.json'), 'utf8'), otherText);
    } finally {
      await program.stop();
      iso.cleanup();
    }
  });
});

/** The stored fixture with its loan made calculable: on demand and interest-free from the verified date. */
const fixture = (() => {
  const doc = JSON.parse(readFileSync(fileURLToPath(new URL('./fixtures/loan-store-revision-3.json', import.meta.url)), 'utf8'));
  const loan = doc.loans[0];
  const from = loan.verifiedBalance.asAtDate;
  const recordedAt = loan.createdAt;
  loan.termVersions = [
    { kind: 'repayment-terms', id: 'term-repayment-1', effectiveFrom: from, terms: { kind: 'on-demand' }, note: null, recordedAt },
    { kind: 'interest-rate', id: 'term-rate-1', effectiveFrom: from, rateType: 'none', rateScaled: null, marginScaled: null, note: null, recordedAt },
  ];
  return JSON.stringify(doc, null, 2);
})();

describe('the hosted report dialog and rates screen', () => {
  it('saves the four reports, shows nothing on a cancel, disables every button while one runs', async () => {
    const { iso, folder } = scratchHome();
    writeFileSync(join(folder, 'loans.json'), fixture);
    const paths = ['book.xlsx', 'confirmation.xlsx', 'confirmation.pdf', 'pack.xlsx'].map((n) => join(iso.root, n));
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env, dialogAnswers: [...paths, null] });
    const { page } = program;
    try {
      await page.getByRole('button', { name: 'View loans →' }).first().click();
      await page.getByRole('button', { name: /^All loans/ }).click();
      await page.getByRole('row', { name: /Shareholder loan/ }).click();
      await page.getByRole('button', { name: 'Export reports' }).click();
      const reports = page.getByRole('dialog');
      const buttons = ['Download loan working paper', 'Download confirmation Excel', 'Download confirmation PDF', 'Download year-end pack'];
      // The confirmation's Excel and PDF buttons stand apart at both window sizes.
      for (const size of [{ width: 1200, height: 800 }, { width: 1920, height: 1080 }]) {
        await page.setViewportSize(size);
        await assertApart([reports.getByRole('button', { name: buttons[1] }), reports.getByRole('button', { name: buttons[2] })], [`${size.width}: ${buttons[1]}`, buttons[2]]);
      }
      // Hold the first save back: every report button is disabled while it runs.
      const release = await holdFirstCall(page, 'save_export');
      await reports.getByRole('button', { name: buttons[0] }).click();
      await reports.getByRole('button', { name: 'Preparing Excel…' }).waitFor();
      for (const name of buttons.slice(1)) assert.equal(await reports.getByRole('button', { name }).isDisabled(), true, name);
      release();
      for (let i = 0; i < buttons.length; i += 1) {
        if (i > 0) await reports.getByRole('button', { name: buttons[i] }).click();
        await reports.getByText(`Saved: ${paths[i]}`).waitFor();
        assert.ok(existsSync(paths[i]), paths[i]);
      }
      // The cancelled dialog: no status line at all.
      await reports.getByRole('button', { name: buttons[3] }).click();
      await reports.getByRole('button', { name: buttons[3] }).and(page.locator(':enabled')).waitFor();
      assert.equal(await reports.getByText(/^Saved:/).count(), 0);
      assert.equal(await reports.getByRole('alert').count(), 0);
      assert.equal(program.dialogRequests().length, 5);
    } finally {
      await program.stop();
      iso.cleanup();
    }
  });

  it('hosts the rates route: the only official rate cannot be removed', async () => {
    const { iso, folder } = scratchHome();
    const doc = JSON.parse(fixture);
    doc.taxRates.officialRates = doc.taxRates.officialRates.slice(0, 1);
    writeFileSync(join(folder, 'loans.json'), JSON.stringify(doc, null, 2));
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env });
    const { page } = program;
    try {
      await page.getByRole('button', { name: 'Interest rates' }).click();
      await page.getByRole('button', { name: 'Back to Loan overview' }).waitFor();
      const remove = page.locator('button[title="The workspace needs one rate."]');
      assert.equal(await remove.count(), 1);
      assert.equal(await remove.isDisabled(), true);
    } finally {
      await program.stop();
      iso.cleanup();
    }
  });
});

describe('the entity switcher and manager', () => {
  it('with five in use Add entity is disabled; switching saves a revision; withdrawing one enables Add', async () => {
    const { iso, folder } = scratchHome();
    const doc = JSON.parse(fixture);
    for (let i = 2; i <= 5; i += 1) doc.entities.push({ ...doc.entities[0], id: `entity-${i}`, name: `Entity ${i}` });
    writeFileSync(join(folder, 'loans.json'), JSON.stringify(doc, null, 2));
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env });
    const { page } = program;
    try {
      const add = page.getByRole('button', { name: 'Add entity' });
      await add.waitFor();
      assert.equal(await add.isDisabled(), true);
      assert.equal(await add.getAttribute('title'), 'Five entities are in use. Archive one first.');
      const revision = storeOn(folder).revision;
      await page.getByLabel('Entity', { exact: true }).selectOption('entity-3');
      await page.waitForFunction(() => !document.querySelector('#entity-switcher')?.hasAttribute('disabled'));
      await page.locator('.home-page .eyebrow').filter({ hasText: 'Entity 3' }).waitFor();
      assert.equal(storeOn(folder).revision, revision + 1);
      assert.equal(storeOn(folder).activeEntityId, 'entity-3');

      await page.getByRole('button', { name: 'Manage' }).click();
      const manager = page.getByRole('dialog', { name: 'Manage entities' });
      await manager.getByRole('listitem').filter({ hasText: 'Entity 5' }).getByRole('button', { name: 'Delete' }).click();
      const confirm = page.getByRole('dialog', { name: 'Delete this entity' });
      await confirm.getByText('Nothing has been recorded against this entity yet, so it can be removed outright.').waitFor();
      await confirm.getByRole('button', { name: 'Delete entity' }).click();
      await confirm.waitFor({ state: 'detached' });
      await page.keyboard.press('Escape');
      await manager.waitFor({ state: 'detached' });
      assert.equal(await add.isDisabled(), false);
      assert.equal(storeOn(folder).entities.length, 4);
    } finally {
      await program.stop();
      iso.cleanup();
    }
  });
});

/** Every text box of the dialog shows its example whole at 1,200 × 800 and 1,920 × 1,080. */
async function expectHintsWhole(page, dialog) {
  for (const size of [{ width: 1200, height: 800 }, { width: 1920, height: 1080 }]) {
    await page.setViewportSize(size);
    assert.deepEqual(await cutHints(dialog.locator('input[placeholder]:not([placeholder="dd/mm/yyyy"])')), [], `${size.width}: examples cut`);
  }
}

describe('the stored loan\'s date boxes typed as dd/mm/yyyy', () => {
  /** The stored fixture (or `doc`) in a scratch home, the program on it and the loan's workspace open; `run` gets its page and data folder. */
  async function onStoredLoan(run, { doc = fixture, dialogAnswers } = {}) {
    const { iso, folder } = scratchHome();
    writeFileSync(join(folder, 'loans.json'), doc);
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env, ...(dialogAnswers ? { dialogAnswers } : {}) });
    try {
      await openStoredLoan(program.page, 'Shareholder loan');
      await run({ page: program.page, folder, iso, program });
    } finally {
      await program.stop();
      iso.cleanup();
    }
  }

  it('corrects the inception date to 28/02/2025 and stores 2025-02-28; 31/02/2025 is refused and nothing is saved', () =>
    onStoredLoan(async ({ page, folder }) => {
      await page.getByRole('button', { name: 'Correct', exact: true }).click();
      const dialog = page.getByRole('dialog', { name: 'Correct loan details' });
      const box = dialog.getByLabel('Inception date');
      const save = dialog.getByRole('button', { name: 'Save correction' });
      await refuseImpossibleDate(box, save);
      const held = await buttonLook(save);
      await dialog.getByText('Correct "Inception date" first: nothing is saved while a date field shows a date it refused.').waitFor();
      await dialog.locator('form').evaluate((form) => form.requestSubmit());
      assert.equal(readFileSync(join(folder, 'loans.json'), 'utf8'), fixture, 'nothing is saved');

      await box.fill('28/02/2025');
      await box.press('Tab');
      assert.equal(await save.isDisabled(), false);
      await assertLooksHeld(held, save);
      await save.click();
      await dialog.waitFor({ state: 'detached' });
      assert.equal(storeOn(folder).loans[0].inceptionDate, '2025-02-28');
    }));

  it('restates the trusted balance as at 30/11/2025 and stores 2025-11-30; 31/02/2025 is refused and nothing is saved', () =>
    onStoredLoan(async ({ page, folder }) => {
      await page.getByRole('button', { name: 'Restate', exact: true }).click();
      const dialog = page.getByRole('dialog', { name: 'Restate the trusted balance' });
      const box = dialog.getByLabel('Verified as at');
      assert.equal(await box.inputValue(), '31/12/2025', 'the verified date as the box takes it');
      await dialog.getByLabel('Why is it being restated?').fill('The confirmation was dated a month earlier.');
      const restate = dialog.getByRole('button', { name: 'Restate balance' });
      await refuseImpossibleDate(box, restate);
      await dialog.getByText('Correct "Verified as at" first: nothing is saved while a date field shows a date it refused.').waitFor();
      await dialog.locator('form').evaluate((form) => form.requestSubmit());
      assert.equal(readFileSync(join(folder, 'loans.json'), 'utf8'), fixture, 'nothing is saved');

      await box.fill('30/11/2025');
      await box.press('Tab');
      await restate.click();
      await dialog.waitFor({ state: 'detached' });
      assert.equal(storeOn(folder).loans[0].verifiedBalance.asAtDate, '2025-11-30');
    }));

  it('adds a movement dated 15/01/2026 as 2026-01-15; 31/02/2025 is refused and nothing is saved', () =>
    onStoredLoan(async ({ page, folder }) => {
      await page.getByRole('tab', { name: 'Movements' }).click();
      await page.getByRole('button', { name: 'Add movement' }).click();
      const dialog = page.getByRole('dialog', { name: 'Add a capital movement' });
      await expectHintsWhole(page, dialog);
      await dialog.getByLabel('Amount', { exact: true }).fill('5000');
      await dialog.getByLabel('Description', { exact: true }).fill('Further advance');
      const box = dialog.getByLabel('Date', { exact: true });
      const add = dialog.getByRole('button', { name: 'Add movement' });
      await refuseImpossibleDate(box, add);
      await dialog.getByText('Correct "Date" first: nothing is saved while a date field shows a date it refused.').waitFor();
      await dialog.locator('form').evaluate((form) => form.requestSubmit());
      assert.equal(readFileSync(join(folder, 'loans.json'), 'utf8'), fixture, 'nothing is saved');

      await box.fill('15/01/2026');
      await box.press('Tab');
      await add.click();
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual(storeOn(folder).loans[0].movements.map((m) => [m.date, m.description]), [['2026-01-15', 'Further advance']]);
    }));

  it('reviews the terms on 15/01/2026 as 2026-01-15, and holds the review and the changed interest basis on 31/02/2025', () =>
    onStoredLoan(async ({ page, folder }) => {
      await page.getByRole('button', { name: 'Review terms' }).click();
      const review = page.getByRole('dialog', { name: 'Review recorded terms' });
      const reviewDate = review.getByLabel('Review date');
      await refuseImpossibleDate(reviewDate, review.getByRole('button', { name: 'Confirm review' }));
      await review.getByText('Correct "Review date" first: nothing is saved while a date field shows a date it refused.').waitFor();
      assert.equal(readFileSync(join(folder, 'loans.json'), 'utf8'), fixture, 'nothing is saved');

      // A change of the interest basis reached from the review starts on the review date, and holds on a refused one.
      await reviewDate.fill('15/01/2026');
      await reviewDate.press('Tab');
      await review.getByRole('radio', { name: 'Interest mechanics changed' }).check();
      await review.getByRole('button', { name: 'Continue to change' }).click();
      const basis = page.getByRole('dialog', { name: 'Change interest basis' });
      const from = basis.getByLabel('Effective from');
      assert.equal(await from.inputValue(), '15/01/2026');
      await basis.getByLabel('I confirm these interest mechanics match the agreement.').check();
      await refuseImpossibleDate(from, basis.getByRole('button', { name: 'Save interest basis' }));
      await basis.getByRole('button', { name: 'Back to the review' }).click();

      // The review opens afresh: dated again, the terms unchanged.
      await reviewDate.fill('15/01/2026');
      await reviewDate.press('Tab');
      await review.getByRole('button', { name: 'Confirm review' }).click();
      await review.waitFor({ state: 'detached' });
      const event = storeOn(folder).auditEvents.at(-1);
      assert.equal(event.kind, 'terms-reviewed');
      assert.ok(JSON.stringify(event).includes('"reviewDate":"2026-01-15"'), JSON.stringify(event));
    }));

  it('records a rate change effective 15/01/2026 as 2026-01-15; 31/02/2025 is refused and nothing is saved', () =>
    onStoredLoan(async ({ page, folder }) => {
      await page.getByRole('button', { name: 'Add rate change' }).click();
      const dialog = page.getByRole('dialog', { name: 'Add rate change' });
      await expectHintsWhole(page, dialog);
      await dialog.getByLabel('Interest treatment').selectOption('no');
      const from = dialog.getByLabel('Effective from');
      const save = dialog.getByRole('button', { name: 'Save rate change' });
      await refuseImpossibleDate(from, save);
      await dialog.getByText('Correct "Effective from" first: nothing is saved while a date field shows a date it refused.').waitFor();
      assert.equal(readFileSync(join(folder, 'loans.json'), 'utf8'), fixture, 'nothing is saved');

      await from.fill('15/01/2026');
      await from.press('Tab');
      await save.click();
      await dialog.waitFor({ state: 'detached' });
      assert.equal(storeOn(folder).loans[0].termVersions.filter((v) => v.kind === 'interest-rate').at(-1).effectiveFrom, '2026-01-15');
    }));

  it('records the interest calculation through 31/01/2026; 31/02/2025 is refused and nothing is recorded', () =>
    onStoredLoan(async ({ page, folder }) => {
      await page.getByRole('tab', { name: 'Interest' }).click();
      const through = page.getByLabel('Through', { exact: true });
      const record = page.getByRole('button', { name: 'Record this calculation' });
      await refuseImpossibleDate(through, record);
      await page.getByText('Correct "Through" first: nothing is saved while a date field shows a date it refused.').waitFor();
      assert.equal(readFileSync(join(folder, 'loans.json'), 'utf8'), fixture, 'nothing is recorded');

      await through.fill('31/01/2026');
      await through.press('Tab');
      await record.click();
      await page.getByText('Last recorded through 31 January 2026.').waitFor();
      const event = storeOn(folder).auditEvents.at(-1);
      assert.equal(event.kind, 'calculation-refreshed');
      assert.ok(JSON.stringify(event).includes('2026-01-31'), JSON.stringify(event));
    }));

  it('prepares the year-end pack at 28/02/2025 as at 2025-02-28; 31/02/2025 is refused and no report is written', () => {
    // Verified before the as-at date, so that the loan calculates to it.
    const doc = JSON.parse(fixture);
    doc.loans[0].verifiedBalance.asAtDate = '2024-12-31';
    for (const version of doc.loans[0].termVersions) version.effectiveFrom = '2024-12-31';
    return onStoredLoan(async ({ page, iso, program }) => {
      const packPath = join(iso.root, 'pack.xlsx');
      program.answerDialogs([packPath]);
      await page.getByRole('button', { name: 'Export reports' }).click();
      const reports = page.getByRole('dialog');
      const box = reports.getByLabel('As-at / year-end date');
      const pack = reports.getByRole('button', { name: 'Download year-end pack' });
      await refuseImpossibleDate(box, pack);
      const held = await buttonLook(pack);
      await reports.getByText('Correct "As-at / year-end date" first: nothing is saved while a date field shows a date it refused.').waitFor();
      for (const name of ['Download loan working paper', 'Download confirmation Excel', 'Download confirmation PDF']) {
        assert.equal(await reports.getByRole('button', { name }).isDisabled(), true, name);
      }
      assert.equal(program.dialogRequests().length, 0, 'no report is written');

      await box.fill('28/02/2025');
      await box.press('Tab');
      await assertLooksHeld(held, pack);
      await pack.click();
      await reports.getByText(`Saved: ${packPath}`).waitFor();
      assert.ok(existsSync(packPath));
      const asked = JSON.stringify(program.dialogRequests());
      assert.ok(asked.includes('loan-year-end-pack-2025-02-28.xlsx'), `the pack is named for its as-at date: ${asked}`);
    }, { doc: JSON.stringify(doc, null, 2), dialogAnswers: [] });
  });
});
