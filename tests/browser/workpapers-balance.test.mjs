// The balance window in Chromium through the real program: a scratch
// papers root with an engagement, dialogs answered from a script.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import {
  fillEngagement,
  alertLine,
  answerCommand,
  answers,
  client,
  identity,
  openPaper as openFromWelcome,
  openWindow,
  retainedReading,
  sampleCleanedGl,
  status,
  statusReads,
  world as scratchWorld,
  yearEnd,
} from './balance-window.mjs';
import { routeCommands } from './command-routes.mjs';

/** The engagement with its cleaned ledger; the one retained reading is answered for the program. */
const world = () => scratchWorld({ cleanedGl: sampleCleanedGl() });

/** Answers every `balance_save` with the refusal `error`, as the program sends one. */
const refuseSaves = (page, error) =>
  routeCommands(page, async (route, name) => {
    if (name !== 'balance_save') return route.continue();
    await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: false, error }) });
  });

async function openPaper(page) {
  await answerCommand(page, 'balance_adopt_tb', (args) => [retainedReading('a'.repeat(64), { currentDate: args.year })]);
  await openFromWelcome(page);
}

describe('balance paper window', () => {
  it('opens a new prepayments paper, saves it with read-back, exports it and reopens it saved', async () => {
    const w = world();
    let app = await openWindow(w);
    try {
      const { page } = app;
      // Choosing the engagement in the list fills both fields.
      await page.getByLabel('Client', { exact: true }).fill('');
      await page.getByLabel('Year end').fill('');
      await page.getByLabel('Existing engagement').selectOption({ label: `${client} · 28/02/2025` });
      assert.equal(await page.getByLabel('Client', { exact: true }).inputValue(), client);
      assert.equal(await page.getByLabel('Year end').inputValue(), '28/02/2025');

      await openPaper(page);
      await statusReads(page, 'New paper. Save when you are ready.');
      assert.equal(await identity(page).textContent(), `${client} · 28/02/2025 · Unsaved changes`);
      // The engagement's framework is full IFRS: no SME edition is asked for.
      assert.equal(await page.getByLabel('Framework').inputValue(), 'ifrs');
      const needs = page.locator('.bp-context-status');
      assert.equal(await needs.textContent(), 'Still needed on this page: a currency, the population scope. Recording a selection needs them.');
      const currencies = await page.getByLabel('Currency').locator('option').allTextContents();
      assert.deepEqual(currencies.slice(0, 2), ['Choose', 'ZAR — South African Rand']);
      await page.getByLabel('Currency').selectOption('ZAR');
      await page.getByLabel('Population scope and boundaries').fill('Prepaid insurance and licences');
      assert.equal(await needs.textContent(), 'The currency, population scope and framework are set.');
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, 'Paper saved and read back.');
      assert.equal(await identity(page).textContent(), `${client} · ${yearEnd.split('-').reverse().join('/')} · Saved`);
      const file = join(w.folder, 'balance-prepayments-paper.json');
      assert.equal(JSON.parse(readFileSync(file, 'utf8')).scope, 'Prepaid insurance and licences');
      assert.equal(JSON.parse(readFileSync(file, 'utf8')).currency, 'ZAR');

      // An edit made while a save runs stays on screen and unsaved.
      let release;
      const held = new Promise((resolve) => (release = resolve));
      await routeCommands(page, async (route, name) => {
        if (name === 'balance_save') await held;
        await route.continue();
      });
      await page.getByLabel('Population scope and boundaries').fill('Prepaid insurance');
      await page.getByRole('button', { name: 'Save paper' }).click();
      await status(page).getByText('Working…').waitFor();
      await page.getByLabel('Population scope and boundaries').fill('Prepaid insurance, licences and rent');
      release();
      await statusReads(page, 'Submitted paper saved and read back. Newer work remains unsaved.');
      assert.equal(await page.getByLabel('Population scope and boundaries').inputValue(), 'Prepaid insurance, licences and rent');
      assert.equal(await identity(page).textContent(), `${client} · 28/02/2025 · Unsaved changes`);
      assert.equal(JSON.parse(readFileSync(file, 'utf8')).scope, 'Prepaid insurance');
      await page.unrouteAll({ behavior: 'wait' });

      // Save and export Excel saves the newer work, then writes the workbook.
      const xlsx = join(w.files, 'prepayments.xlsx');
      answers(w, [xlsx]);
      await page.getByRole('navigation', { name: 'Stages' }).getByRole('button', { name: 'Review & export' }).click();
      await page.getByRole('button', { name: 'Save and export Excel' }).click();
      await statusReads(page, `Saved paper exported. Saved to ${xlsx}`);
      assert.equal(JSON.parse(readFileSync(file, 'utf8')).scope, 'Prepaid insurance, licences and rent');
      assert.ok(existsSync(xlsx));
      const book = new ExcelJS.Workbook();
      await book.xlsx.readFile(xlsx);
      assert.ok(book.worksheets.length > 0);
      assert.equal(await identity(page).textContent(), `${client} · ${yearEnd.split('-').reverse().join('/')} · Saved`);
    } finally {
      await app.stop();
    }

    app = await openWindow(w);
    try {
      const { page } = app;
      await openPaper(page);
      await statusReads(page, 'Saved paper opened.');
      assert.equal(await page.getByLabel('Population scope and boundaries').inputValue(), 'Prepaid insurance, licences and rent');
      assert.equal(await identity(page).textContent(), `${client} · ${yearEnd.split('-').reverse().join('/')} · Saved`);
    } finally {
      await app.stop();
    }
  });

  it('refuses a client without an engagement and asks the reason for a non-month-end year end', async () => {
    const w = world();
    const app = await openWindow(w, 'loans-to-group');
    try {
      const { page } = app;
      await fillEngagement(page);
      await page.getByLabel('Client', { exact: true }).fill('Beta Holdings');
      await page.getByRole('button', { name: 'Open working paper' }).click();
      await alertLine(page).getByText('Choose an existing client engagement. Add new clients in the Engagement Setup.').waitFor();
      assert.equal(await page.getByRole('navigation', { name: 'Stages' }).count(), 0);

      await page.getByLabel('Year end').fill('2025-06-15');
      await page.getByRole('button', { name: 'Create a new client engagement' }).click();
      for (const [label, value] of [
        ['New overall materiality', '100000'],
        ['New performance materiality', '75000'],
        ['Clearly trivial threshold', '5000'],
        ['Preparer initials', 'AB'],
        ['Preparer name', 'Ann Brown'],
      ]) {
        await page.getByLabel(label).fill(value);
      }
      const reason = page.getByLabel('Confirm the non-month-end reporting date and reason');
      await reason.waitFor();
      await page.getByRole('button', { name: 'Create engagement and start paper' }).click();
      await alertLine(page).getByText('Confirm why the reporting date is not a month end.').waitFor();
      assert.equal(await page.getByRole('navigation', { name: 'Stages' }).count(), 0);

      // A month-end date asks for no reason.
      await page.getByLabel('Year end').fill('2025-06-30');
      assert.equal(await reason.count(), 0);
      await page.getByLabel('Year end').fill('2025-06-15');
      await reason.fill('Group reporting date');
      await answerCommand(page, 'balance_adopt_tb', (args) => [retainedReading('a'.repeat(64), { currentDate: args.year })]);
      await page.getByRole('button', { name: 'Create engagement and start paper' }).click();
      // The new engagement has no cleaned ledger yet: the paper starts once a ledger file is given.
      const ledger = page.getByRole('region', { name: 'Before the paper starts' }).getByLabel('General ledger file');
      await ledger.waitFor();
      await statusReads(page, 'New paper. Save when you are ready.');
      await ledger.setInputFiles({ name: 'gl.csv', mimeType: 'text/csv', buffer: Buffer.from('Date,Account,Debit,Credit\n2025-01-10,7100,500.00,\n') });
      await page.getByRole('navigation', { name: 'Stages' }).waitFor();
      assert.equal(await page.getByLabel('Overall materiality').inputValue(), 'R 100,000.00');
    } finally {
      await app.stop();
    }
  });

  it('keeps the draft after a failed save and checks the saved version before a retry', async () => {
    const w = world();
    const app = await openWindow(w);
    try {
      const { page } = app;
      await openPaper(page);
      await page.getByLabel('Population scope and boundaries').fill('Prepaid rent');
      await refuseSaves(page, 'The disk is full.');
      await page.getByRole('button', { name: 'Save paper' }).click();
      await alertLine(page).getByText('The disk is full.').waitFor();
      const panel = page.getByRole('region', { name: 'Save recovery' });
      await panel.getByText('The save result is uncertain. Your draft remains here.').waitFor();
      assert.equal(await page.getByRole('button', { name: 'Save paper' }).isDisabled(), true);
      assert.equal(await page.getByLabel('Population scope and boundaries').inputValue(), 'Prepaid rent');

      // The recovery workbook is built from the draft on screen.
      const xlsx = join(w.files, 'recovery.xlsx');
      answers(w, [xlsx]);
      await panel.getByRole('button', { name: 'Export unsaved recovery' }).click();
      await statusReads(page, 'Recovery evidence exported; managed paper unchanged.');
      assert.match(JSON.stringify(app.dialogRequests().find((r) => r.kind === 'save')), /prepayments-UNSAVED-RECOVERY\.xlsx/);
      assert.equal(readFileSync(xlsx).subarray(0, 2).toString(), 'PK');

      // Nothing was saved before: the check says so and the save can be retried.
      await panel.getByRole('button', { name: 'Check saved version' }).click();
      await statusReads(page, 'Previous saved version is unchanged. You can retry.');
      assert.equal(await panel.count(), 0);
      await page.unrouteAll({ behavior: 'wait' });
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, 'Paper saved and read back.');
      assert.equal(JSON.parse(readFileSync(join(w.folder, 'balance-prepayments-paper.json'), 'utf8')).scope, 'Prepaid rent');
    } finally {
      await app.stop();
    }
  });

  it('says a save a full disk stopped wrote nothing: the status keeps no word of an earlier save and nothing is called uncertain', async () => {
    const w = world();
    const app = await openWindow(w);
    try {
      const { page } = app;
      await openPaper(page);
      await page.getByLabel('Population scope and boundaries').fill('Prepaid rent');
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, 'Paper saved and read back.');
      const file = join(w.folder, 'balance-prepayments-paper.json');
      const before = readFileSync(file, 'utf8');

      // The program's own words for a save the disk stopped before the paper was replaced.
      const full = 'The disk is full, so nothing was saved: the saved paper is as it was. Free some space on the disk, then save again.';
      await refuseSaves(page, full);
      await page.getByLabel('Population scope and boundaries').fill('Prepaid rent and rates');
      await page.getByRole('button', { name: 'Save paper' }).click();
      await alertLine(page).getByText(full).waitFor();
      assert.equal(await status(page).textContent(), '');
      assert.equal(await identity(page).textContent(), `${client} · 28/02/2025 · Unsaved changes`);
      assert.equal(await page.getByRole('region', { name: 'Save recovery' }).count(), 0);
      assert.equal(await page.getByText('The save result is uncertain. Your draft remains here.').count(), 0);
      assert.equal(await page.getByRole('button', { name: 'Save paper' }).isDisabled(), false);
      assert.equal(await page.getByLabel('Population scope and boundaries').inputValue(), 'Prepaid rent and rates');
      assert.equal(readFileSync(file, 'utf8'), before);

      // Space freed: the same draft saves.
      await page.unrouteAll({ behavior: 'wait' });
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, 'Paper saved and read back.');
      assert.equal(JSON.parse(readFileSync(file, 'utf8')).scope, 'Prepaid rent and rates');
    } finally {
      await app.stop();
    }
  });
});
