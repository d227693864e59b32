// The audit road from the front door, every window started by the program
// before it: the launcher's "Ledvik Audit" opens the set-up program, which
// creates the client and opens the ledger tidy; the tidy cleans the
// project's fixture ledger and saves it in the client's folder; the set-up
// home opens the sample planner, which adopts that ledger, reconciles a
// trial balance, draws a monetary-unit sample, finalises it and hands it to
// the Revenue working paper, whose statement paper adopts exactly the
// selection workbook's items and holds them again after a restart. The
// preparer is typed once, in the set-up program's new-client form.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { scopeForRevenue } from './planner-engagement-steps.mjs';
import { readSheet } from './planner-files.mjs';
import { buildBothSides, chooseStage, reconcileToSalesTrialBalance } from './planner-groups-steps.mjs';
import { tidySavesToClientFolder } from './planner-ledger-steps.mjs';

const ledger = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'audit-road', 'general-ledger.csv');
const client = 'Acme Trading';
const yearEnd = '2026-02-28';
const preparer = 'Ana Botha';
const initials = 'AB';

/** The fixture ledger's postings: [account code, debit cents, credit cents]. */
function ledgerPostings() {
  const [, ...rows] = readFileSync(ledger, 'utf8').trim().split(/\r?\n/).map((line) => line.split(','));
  const cents = (text) => (text === '' ? 0 : Math.round(Number(text) * 100));
  return rows.map(([, code, , , debit, credit]) => [code, cents(debit), cents(credit)]);
}
const postings = ledgerPostings();
// Net sales in cents (a credit balance), and the number of postings.
const sales = postings.filter(([code]) => code === '4000').reduce((sum, [, debit, credit]) => sum + credit - debit, 0);

/**
 * Gives the preparer where the road first asks for one: step 1 of the set-up
 * program's new-client form, whose "Next" stays off until both are given.
 */
async function givePreparer(home, name, initials) {
  const next = home.getByRole('button', { name: 'Next' });
  assert.equal(await next.isDisabled(), true, 'no preparer yet: Next is off');
  await home.getByText('Enter your full name and initials.', { exact: false }).waitFor();
  await home.getByLabel('Your full name (preparer)').fill(name);
  await home.getByLabel('Your initials').fill(initials);
  assert.equal(await next.isDisabled(), false, 'the preparer given: Next is on');
}

/** The selected items of one side's "Selected Items" sheet: [selected item id, amount in cents]. */
function selectedItems(workbook, prefix) {
  const rows = readSheet(workbook, `${prefix} — Selected Items`);
  const header = rows[3];
  const id = header.indexOf('Selected item ID');
  const amount = header.indexOf('Amount');
  assert.ok(id >= 0 && amount >= 0, header.join(', '));
  return rows.slice(4).filter((row) => row[id] !== null).map((row) => [row[id], Math.round(row[amount] * 100)]);
}

/** Waits until the JSON file at `path` is written and `ready` holds of it. */
async function waitForFile(path, ready, ms = 20000) {
  const deadline = Date.now() + ms;
  for (;;) {
    try {
      if (ready(JSON.parse(readFileSync(path, 'utf8')))) return;
    } catch {
      // not written yet
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${path}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** The paper's entries of one schedule: [id, amount in cents]. */
const entries = (lines) => lines.map((line) => [line.id, Math.round(Number(line.amount) * 100)]);

describe('the audit road from the launcher', () => {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'profile', 'Documents', 'Ledvik');
  const folder = join(papers, 'engagements', `Acme-Trading-${yearEnd}`);
  let launcher;
  let setup;
  let planner;
  let workpapers;
  let revision;
  const paperFile = join(folder, 'revenue-paper.json');
  const readPaper = () => JSON.parse(readFileSync(paperFile, 'utf8'));
  // The selection workbook's items, read once it is saved.
  let debitItems;
  let creditItems;

  /** The paper's Credits and Debits stages list every item of the workbook's sides, by its selected item id. */
  async function paperShows(page) {
    const stages = page.getByRole('navigation', { name: 'Paper stages' });
    for (const [stage, name, items] of [['3 Credits', 'Credits', creditItems], ['4 Debits', 'Debits', debitItems]]) {
      await stages.getByRole('button', { name: stage }).click();
      const region = page.getByRole('region', { name, exact: true });
      await region.getByRole('heading', { name, level: 2 }).waitFor();
      const shown = await region.locator('table.wp-table tbody tr td:nth-child(2)').allInnerTexts();
      assert.deepEqual(shown.sort(), items.map(([id]) => id).sort(), stage);
    }
  }

  before(async () => {
    launcher = await startProgram({ program: 'ledvik_launcher', isolation: iso, dialogAnswers: [] });
  });
  after(async () => {
    await launcher?.stop();
    iso.cleanup();
  });

  it('the launcher opens Ledvik Audit, which creates the client and opens the ledger tidy for it', async () => {
    const { page } = launcher;
    await page.getByRole('button', { name: 'Close' }).click();
    await page.getByRole('button', { name: /Ledvik Audit/ }).click();
    setup = await launcher.window('ledvik_engagement_setup');
    const home = setup.page;
    // A new papers folder: the guide opens by itself.
    await home.getByRole('dialog', { name: 'One folder for the whole file' }).waitFor();
    await home.getByRole('button', { name: 'Next' }).click();
    await home.getByRole('button', { name: 'Next' }).click();
    await home.getByRole('button', { name: 'Start work' }).click();
    await home.getByText('No clients in this folder yet.').waitFor();

    await home.getByRole('button', { name: 'Open Ledger Tidy' }).click();
    const holdUp = home.getByRole('dialog', { name: 'Start from the client, not the tool' });
    await holdUp.getByRole('button', { name: 'Create the client' }).click();
    await home.getByText('1 of 3').waitFor();
    await home.getByLabel('Client name').fill(client);
    await home.getByLabel('Year end').fill('28/02/2026');
    await home.getByLabel('Year end').press('Enter');
    await home.getByLabel('Year end').press('Escape');
    await givePreparer(home, preparer, initials);
    await home.getByRole('button', { name: 'Next' }).click();
    await home.getByText('2 of 3').waitFor();
    await home.getByRole('button', { name: 'Next' }).click();
    await home.getByText('3 of 3').waitFor();
    await home.getByLabel('Overall materiality').fill('100000');
    await home.getByLabel('Performance materiality').fill('75000');
    await home.getByLabel('Clearly trivial').fill('5000');
    await home.getByRole('button', { name: 'Add client' }).click();
    await home.getByText(`Opened Ledger Tidy on ${client}.`, { exact: false }).waitFor();
    assert.ok(existsSync(join(folder, 'engagement.json')), 'the client has its folder in the papers root');
    assert.deepEqual(JSON.parse(readFileSync(join(papers, 'preparer.json'), 'utf8')), { fullName: preparer, initials });
    assert.deepEqual(JSON.parse(readFileSync(join(folder, 'engagement.json'), 'utf8')).preparer, { fullName: preparer, initials });

    const tidy = await setup.window('ledvik_ledger_tidy');
    assert.equal(tidy.env.LEDVIK_ENGAGEMENT_CLIENT, client);
    assert.equal(tidy.env.LEDVIK_ENGAGEMENT_YEAR_END, yearEnd);
    tidy.answerDialogs([ledger]);
    await tidySavesToClientFolder(tidy, { yearEnd: '28/02/2026' });
    await tidy.stop();
    assert.ok(existsSync(join(folder, 'cleaned-gl.interchange.json')));
    assert.ok(existsSync(join(folder, 'cleaned-gl.xlsx')));
  });
  it('the set-up home opens the sample planner, which adopts the cleaned ledger and holds the preparer given in the set-up', async () => {
    assert.ok(setup, 'the set-up program is open');
    const home = setup.page;
    await home.getByRole('button', { name: 'Open Sample Planner', exact: true }).click();
    await home.getByText(`Opened Sample Planner on ${client}.`, { exact: false }).waitFor();
    planner = await setup.window('ledvik_sample_planner');
    const { page } = planner;
    await page.getByRole('status').filter({ hasText: 'Opened this client from the Ledvik folder.' }).waitFor();
    await page.getByRole('status').filter({ hasText: `Ledger Tidy interchange automatically imported: ${postings.length} postings across 2 accounts.` }).waitFor();
    await page.getByRole('heading', { name: client, level: 1 }).waitFor();
    // The name typed once in the set-up program: the planner holds it without being told again.
    const details = page.getByRole('form', { name: 'Engagement details' });
    assert.equal(await details.getByLabel('Preparer').inputValue(), preparer);
    const stored = JSON.parse(readFileSync(join(folder, 'audit-engagement.json'), 'utf8'));
    assert.equal(stored.details.preparer, preparer);
  });

  it('the planner scopes Revenue, reconciles it to the trial balance and draws a monetary-unit sample', async () => {
    assert.ok(planner, 'the planner is open');
    const { page } = planner;
    await page.getByLabel('New account name').fill('Revenue');
    await page.getByLabel('Audit objective').fill('Occurrence of revenue');
    await page.getByRole('button', { name: 'Add account' }).click();
    await page.getByText('Revenue added. Open it to import and sample.').waitFor();
    await scopeForRevenue(page, 'Revenue');

    await reconcileToSalesTrialBalance(planner, join(iso.root, 'tb.xlsx'), sales);

    await chooseStage(page, 'Method & rules');
    assert.equal(await page.getByLabel('Selection method').inputValue(), 'monetary_unit_sampling');
    await page.getByRole('button', { name: 'Generate secure seed' }).click();
    await page.getByText('A secure seed was generated. Save the method to keep it with this section.').waitFor();
    await page.getByRole('button', { name: 'Save method and continue' }).click();
    await page.locator('main > .planner-notice').filter({ hasText: 'Draft method saved.' }).waitFor();
    const review = await buildBothSides(page);
    assert.ok(review.reviewFingerprint);
  });

  it('the planner finalises the sample and hands it to the Revenue working paper', async () => {
    assert.ok(planner, 'the planner is open');
    const { page } = planner;
    await page.getByRole('navigation', { name: 'Sample Planner stages' }).getByRole('button', { name: /Finalised run/ }).click();
    const stage = page.getByRole('region', { name: 'Finalise or reopen the paired run' });
    const form = stage.getByRole('form', { name: 'Finalise both sides' });
    await form.getByLabel('New run ID').fill('REV-1');
    await form.getByLabel('Finalised by').fill(preparer);
    await form.getByRole('button', { name: 'Finalise both sides' }).click();
    await page.getByRole('status').filter({ hasText: 'Both sides finalised as immutable evidence. Later changes require a reopened revision.' }).waitFor();
    await page.getByTestId('planner-state').filter({ hasText: /^Finalised · revision \d+$/ }).waitFor();

    await chooseStage(page, 'Export');
    await page.getByRole('button', { name: 'Save to Ledvik Folder' }).click();
    const receipt = page.getByRole('dialog', { name: 'Saved to the Ledvik ecosystem' });
    await receipt.getByText('Thank you. Your sample is saved.').waitFor();
    const files = readdirSync(folder);
    assert.ok(files.includes('audit-sample.v1.json'), files.join(', '));
    assert.ok(files.includes('audit-sample.v1.xlsx'), files.join(', '));
    debitItems = selectedItems(join(folder, 'audit-sample.v1.xlsx'), 'DR');
    creditItems = selectedItems(join(folder, 'audit-sample.v1.xlsx'), 'CR');
    await receipt.getByRole('button', { name: 'Open Revenue WP' }).click();
    workpapers = await planner.window('ledvik_workpapers');
    assert.equal(workpapers.env.LEDVIK_STATEMENT_KIND, 'revenue');
    assert.equal(workpapers.env.LEDVIK_ENGAGEMENT_CLIENT, client);
    await page.keyboard.press('Escape');
    await receipt.waitFor({ state: 'detached' });
  });
  it('the workpapers, started by the planner, open the client and the statement paper adopts the sample', async () => {
    assert.ok(workpapers, 'the planner started the workpapers');
    const { page } = workpapers;
    // The welcome names the engagement the planner started it for, and "Let's begin" opens its paper.
    await page.getByRole('heading', { name: 'Hello, ready for some assurance?' }).waitFor();
    await page.getByText(`${client} · ${yearEnd.split('-').reverse().join('/')} This paper opens on the engagement that launched it.`).waitFor();
    await page.getByRole('button', { name: "Let's begin" }).click();
    await page.getByRole('heading', { name: 'These are the default procedures' }).waitFor();
    assert.equal(await page.getByText('That file is not a Sample Planner packet', { exact: false }).count(), 0);
    await paperShows(page);

    // The paper is stored with the sample, each entry as the selection workbook lists it.
    await waitForFile(paperFile, (paper) => paper.sampledThroughPlanner === true);
    const paper = readPaper();
    assert.deepEqual(entries(paper.debits), debitItems);
    assert.deepEqual(entries(paper.credits), creditItems);
    assert.ok(debitItems.length > 0 && creditItems.length > 0, 'both sides hold a sample');
    revision = paper.revision;
  });

  it('the statement paper reopens with the same sample after the workpapers are started again', async () => {
    assert.ok(revision, 'the paper was stored');
    const env = workpapers.env;
    await workpapers.stop();
    workpapers = null;
    const again = await startProgram({
      program: 'ledvik_workpapers',
      isolation: iso,
      env: Object.fromEntries(['LEDVIK_STATEMENT_KIND', 'LEDVIK_ENGAGEMENT_CLIENT', 'LEDVIK_ENGAGEMENT_YEAR_END'].map((k) => [k, env[k]])),
    });
    try {
      const { page } = again;
      // Its paper saved, the launched engagement opens by itself.
      await page.getByRole('heading', { name: 'These are the default procedures' }).waitFor();
      await paperShows(page);
      const paper = readPaper();
      assert.deepEqual(entries(paper.debits), debitItems);
      assert.deepEqual(entries(paper.credits), creditItems);
      assert.equal(paper.plannerReplacementPending, false);
    } finally {
      await again.stop();
    }
  });
});
