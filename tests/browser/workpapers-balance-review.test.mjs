// The balance window's context page, review page, close prompt and uncertain
// save in Chromium through the real program.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  alertLine,
  answerCommand,
  answers,
  client,
  identity,
  openPaper as openFromWelcome,
  openWindow,
  retainedReading,
  sampleCleanedGl,
  statusReads,
  world as scratchWorld,
  yearEnd,
} from './balance-window.mjs';
import { routeCommands } from './command-routes.mjs';

const world = () => scratchWorld({ cleanedGl: sampleCleanedGl() });

async function openPaper(page) {
  await answerCommand(page, 'balance_adopt_tb', (args) => [retainedReading('b'.repeat(64), { currentDate: args.year })]);
  await openFromWelcome(page);
}

const stageButton = (page, name) => page.getByRole('navigation', { name: 'Stages' }).getByRole('button', { name });
const paperFile = (w, kind = 'prepayments') => join(w.folder, `balance-${kind}-paper.json`);
const readPaper = (w, kind) => JSON.parse(readFileSync(paperFile(w, kind), 'utf8'));

/** The reference lines of the procedure map, in order. */
const mapReferences = (page) => page.getByRole('region', { name: 'Your procedure map' }).locator('.wp-note').allTextContents();
const performed = ' · Performed in individual item testing; population reconciliation and completeness are recorded separately.';

/** Makes `balance_save` reach the program but answers the page with a failure, so the save lands unseen. */
async function loseSaveAnswer(page) {
  await routeCommands(page, async (route, name) => {
    if (name !== 'balance_save') return route.fallback();
    await route.fetch();
    await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: false, error: 'The connection was lost.' }) });
  });
}

describe('balance paper context and review', () => {
  it('maps the procedures by framework and edition, and an edition chosen is saved with its early adoption', async () => {
    const w = world();
    const app = await openWindow(w, 'loans-to-group');
    try {
      const { page } = app;
      await openPaper(page);
      const map = page.getByRole('region', { name: 'Your procedure map' });
      // Full IFRS (the engagement's): no edition asked, the IFRS references.
      assert.equal(await page.getByLabel('SME edition').count(), 0);
      assert.deepEqual(await map.locator('h4').allTextContents(), [
        'Existence, rights and obligations',
        'Group relationship and completeness',
        'Opening balance and movements',
        'External balance support',
        'Contractual interest and initial measurement',
        'Recoverability and impairment',
        'Classification, disclosures and adjustments',
      ]);
      assert.equal(
        await map.getByRole('region', { name: 'Existence, rights and obligations' }).locator('p').first().textContent(),
        "Inspect the signed agreement, identity, purpose, authorisation, security and amendments. Establish the entity's rights or obligations; corroborate external support dated at year end.",
      );
      const ifrsReferences = [
        'ISA 500',
        'IAS 24; ISA 550',
        'ISA 500 / ISA 510 where applicable',
        'ISA 505 / ISA 500',
        'IFRS 9 / IFRS 7',
        'IFRS 9 / IFRS 7',
        'Applicable IFRS presentation and disclosures; IAS 24 where relevant',
      ];
      assert.deepEqual(await mapReferences(page), ifrsReferences.map((r) => r + performed));
      await page.getByRole('button', { name: 'Continue to accounts' }).waitFor();

      // IFRS for SMEs asks for the edition; until it is confirmed the references say so.
      await page.getByLabel('Framework').selectOption({ label: 'IFRS for SMEs' });
      const edition = page.getByLabel('SME edition');
      assert.deepEqual(await edition.locator('option').allTextContents(), ['Confirm edition', '2015 edition', '2025 edition, applied early']);
      assert.equal(await edition.locator('option:checked').textContent(), 'Confirm edition');
      const smeReferences = (f) => ['ISA 500', 'IFRS for SMEs Section 33; ISA 550', 'ISA 500 / ISA 510 where applicable', 'ISA 505 / ISA 500', f, f, 'IFRS for SMEs Sections 4, 11 and 33 where relevant'];
      assert.deepEqual(await mapReferences(page), smeReferences('IFRS for SMEs (edition unconfirmed), Section 11').map((r) => r + performed));
      assert.match(await page.locator('.bp-context-status').textContent(), /the SME edition\. Recording a selection needs them\.$/);

      await edition.selectOption({ label: '2025 edition, applied early' });
      assert.deepEqual(await mapReferences(page), smeReferences('IFRS for SMEs 2025, Section 11').map((r) => r + performed));
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, 'Paper saved and read back.');
      const saved = readPaper(w, 'loans-to-group');
      assert.deepEqual([saved.framework, saved.edition, saved.earlyAdoption], ['ifrsForSmes', '2025', true]);

      // A changed period start empties the edition; from 2027 only the required edition is offered.
      await page.getByLabel('Period start').fill('2027-01-01');
      assert.deepEqual(await edition.locator('option').allTextContents(), ['Confirm edition', '2025 edition (required for periods beginning on or after 1 January 2027)']);
      assert.equal(await edition.locator('option:checked').textContent(), 'Confirm edition');
      await edition.selectOption({ index: 1 });
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, 'Paper saved and read back.');
      const later = readPaper(w, 'loans-to-group');
      assert.deepEqual([later.periodStart, later.edition, later.earlyAdoption], ['2027-01-01', '2025', false]);
    } finally {
      await app.stop();
    }
  });

  it('lists the review points, records completeness against the selection, and keeps the review unrecorded while points remain', async () => {
    const w = world();
    const app = await openWindow(w);
    try {
      const { page } = app;
      await openPaper(page);
      await stageButton(page, 'Review & export').click();
      const points = page.getByRole('region', { name: 'Review points' });
      const heading = points.getByRole('heading');
      const listed = () => points.getByRole('listitem').allTextContents();
      const completenessPoint = 'Document completeness work beyond the selected accounts.';
      assert.deepEqual(await listed(), [
        'Select the trial-balance accounts for this paper.',
        'Describe the population scope and choose its currency.',
        'Add each balance to the listing before recording a selection. The accounts you ticked are the population; you choose which individual prepayments to test from the list inside them, so add each prepayment with “Add an item”. Each item needs a name and one of the ticked accounts. The cleaned ledger reconciles the accounts and is not turned into sample items.',
        'Selection is missing or stale.',
        completenessPoint,
      ]);
      assert.equal(await heading.textContent(), 'Review points (5)');

      const completeness = page.getByRole('region', { name: 'Completeness beyond the selected TB accounts' });
      await completeness.getByLabel('Work performed').fill('Searched the ledger beyond 8100 and 8200');
      await completeness.getByLabel('Results, differences and explanations').fill('No other prepaid services found');
      await completeness.getByLabel('Evidence / actual tested-elsewhere reference').fill('WP 8.3');
      await completeness.getByLabel('Status').selectOption({ label: 'Completed' });
      assert.equal((await listed()).includes(completenessPoint), false);
      assert.equal(await heading.textContent(), 'Review points (4)');

      // Editing the work afterwards unties the status from the selection.
      await completeness.getByLabel('Work performed').fill('Searched the ledger beyond 8100');
      await completeness.getByText('Inputs changed. Review retained work and reselect its status.').waitFor();
      assert.equal((await listed()).includes(completenessPoint), true);
      await completeness.getByLabel('Status').selectOption({ label: 'In progress' });
      await completeness.getByLabel('Status').selectOption({ label: 'Completed' });
      assert.equal(await completeness.getByText('Inputs changed. Review retained work and reselect its status.').count(), 0);

      await page.getByLabel('Overall conclusion').fill('Prepayments fairly stated');
      await page.getByLabel('Reviewer').fill('R. Reviewer');
      assert.equal(await page.getByRole('button', { name: 'Record review' }).isDisabled(), true);

      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, 'Paper saved and read back.');
      const saved = readPaper(w);
      assert.equal(saved.completeness.status, 'completed');
      assert.equal(saved.completeness.work, 'Searched the ledger beyond 8100');
      assert.notEqual(saved.completeness.basis, '');
      assert.deepEqual([saved.conclusion, saved.reviewer, saved.reviewedBasis], ['Prepayments fairly stated', 'R. Reviewer', '']);
    } finally {
      await app.stop();
    }
  });
});

describe('balance paper close prompt and uncertain save', () => {
  it('"Keep this paper open" leaves the unsaved paper, its stage and the file as they were', async () => {
    const w = world();
    const app = await openWindow(w);
    try {
      const { page } = app;
      await openPaper(page);
      await page.getByLabel('Population scope and boundaries').fill('Prepaid insurance');
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, 'Paper saved and read back.');
      const before = readFileSync(paperFile(w));
      await stageButton(page, 'Review & export').click();
      await page.getByLabel('Overall conclusion').fill('Draft conclusion');

      page.once('dialog', (dialog) => void dialog.dismiss());
      await page.close({ runBeforeUnload: true });
      const prompt = page.getByRole('alertdialog', { name: 'Keep your working paper' });
      await prompt.getByText('Save your changes before closing.', { exact: true }).waitFor();
      assert.equal(await prompt.getByRole('button', { name: 'Save and close' }).isDisabled(), false);
      assert.equal(await prompt.getByRole('button', { name: 'Discard unsaved changes' }).isDisabled(), false);
      await prompt.getByRole('button', { name: 'Keep this paper open' }).click();
      assert.equal(await prompt.count(), 0);

      assert.equal(page.isClosed(), false);
      assert.equal(await stageButton(page, 'Review & export').getAttribute('aria-current'), 'step');
      assert.equal(await page.getByLabel('Overall conclusion').inputValue(), 'Draft conclusion');
      assert.equal(await identity(page).textContent(), `${client} · ${yearEnd.split('-').reverse().join('/')} · Unsaved changes`);
      await stageButton(page, 'Context').click();
      assert.equal(await page.getByLabel('Population scope and boundaries').inputValue(), 'Prepaid insurance');
      assert.deepEqual(readFileSync(paperFile(w)), before);
      assert.equal(await page.getByRole('button', { name: 'Save paper' }).isDisabled(), false);
    } finally {
      await app.stop();
    }
  });

  it('"Check saved version" adopts a save that landed unseen, and refuses over a version saved elsewhere', async () => {
    const w = world();
    const app = await openWindow(w);
    try {
      const { page } = app;
      await openPaper(page);
      const panel = page.getByRole('region', { name: 'Save recovery' });

      // The save reaches the disk but its answer is lost: the saved version is the attempt.
      await page.getByLabel('Population scope and boundaries').fill('Prepaid insurance');
      await loseSaveAnswer(page);
      await page.getByRole('button', { name: 'Save paper' }).click();
      await alertLine(page).getByText('The connection was lost.').waitFor();
      await panel.getByText('The save result is uncertain. Your draft remains here.').waitFor();
      assert.equal(readPaper(w).scope, 'Prepaid insurance');
      assert.equal(await identity(page).textContent(), `${client} · ${yearEnd.split('-').reverse().join('/')} · Unsaved changes`);
      await page.unrouteAll({ behavior: 'wait' });
      await panel.getByRole('button', { name: 'Check saved version' }).click();
      await statusReads(page, 'Saved version matches the attempted save. Draft retained.');
      assert.equal(await panel.count(), 0);
      assert.equal(await identity(page).textContent(), `${client} · ${yearEnd.split('-').reverse().join('/')} · Saved`);
      // The token taken from the check lets the next save through.
      await page.getByLabel('Population scope and boundaries').fill('Prepaid insurance and rent');
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, 'Paper saved and read back.');

      // Another window saves a different version after the attempt: nothing is overwritten.
      await page.getByLabel('Population scope and boundaries').fill('Prepaid insurance, rent and licences');
      await loseSaveAnswer(page);
      await page.getByRole('button', { name: 'Save paper' }).click();
      await panel.getByText('The save result is uncertain. Your draft remains here.').waitFor();
      await page.unrouteAll({ behavior: 'wait' });
      const elsewhere = { ...readPaper(w), scope: 'Saved in another window' };
      writeFileSync(paperFile(w), JSON.stringify(elsewhere, null, 2));
      const onDisk = readFileSync(paperFile(w));
      await panel.getByRole('button', { name: 'Check saved version' }).click();
      await alertLine(page).getByText('Another saved version differs. Export recovery evidence; it was not overwritten.').waitFor();
      assert.equal(await panel.count(), 1);
      assert.equal(await page.getByRole('button', { name: 'Save paper' }).isDisabled(), true);
      assert.equal(await page.getByLabel('Population scope and boundaries').inputValue(), 'Prepaid insurance, rent and licences');
      assert.deepEqual(readFileSync(paperFile(w)), onDisk);

      // The recovery export, cancelled, says so and keeps the panel.
      answers(w, [null]);
      await panel.getByRole('button', { name: 'Export unsaved recovery' }).click();
      await statusReads(page, 'Recovery export cancelled.');
      assert.equal(await panel.count(), 1);
      assert.deepEqual(readFileSync(paperFile(w)), onDisk);
    } finally {
      await app.stop();
    }
  });
});

