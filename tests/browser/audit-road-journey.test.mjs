// The audit road from the front door, every window started by the program
// before it: the launcher's "Ledvik Audit" opens the set-up program, which
// creates the client and opens the ledger tidy; the tidy cleans the
// project's fixture ledger and saves it in the client's folder; the set-up
// home opens the sample planner, which adopts that ledger, reconciles a
// trial balance, draws a monetary-unit sample, finalises it and hands it to
// the Revenue working paper, whose window offers the client.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { scopeForRevenue } from './planner-engagement-steps.mjs';
import { writeWorkbook } from './planner-files.mjs';
import { buildBothSides, chooseStage, reconcileOnScreen } from './planner-groups-steps.mjs';
import { tidySavesToClientFolder } from './planner-ledger-steps.mjs';

const ledger = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'audit-road', 'general-ledger.csv');
const client = 'Acme Trading';
const yearEnd = '2026-02-28';
const preparer = 'Ana Botha';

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
 * Gives the engagement its preparer where the road first asks for one. Until
 * the set-up program asks for the preparer, it is typed into the planner's
 * engagement details and saved with "Update engagement details".
 */
async function givePreparer(planner, name) {
  const { page } = planner;
  const details = page.getByRole('form', { name: 'Engagement details' });
  await details.getByLabel('Preparer').fill(name);
  await details.getByRole('button', { name: 'Update engagement details' }).click();
  await page.getByText('Engagement updated.', { exact: true }).waitFor();
  assert.equal(await details.getByLabel('Preparer').inputValue(), name);
}

describe('the audit road from the launcher', () => {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'profile', 'Documents', 'Ledvik');
  const folder = join(papers, 'engagements', `Acme-Trading-${yearEnd}`);
  let launcher;
  let setup;
  let planner;
  let workpapers;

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

    const tidy = await setup.window('ledvik_ledger_tidy');
    assert.equal(tidy.env.LEDVIK_ENGAGEMENT_CLIENT, client);
    assert.equal(tidy.env.LEDVIK_ENGAGEMENT_YEAR_END, yearEnd);
    tidy.answerDialogs([ledger]);
    await tidySavesToClientFolder(tidy, { yearEnd: '28/02/2026' });
    await tidy.stop();
    assert.ok(existsSync(join(folder, 'cleaned-gl.interchange.json')));
    assert.ok(existsSync(join(folder, 'cleaned-gl.xlsx')));
  });
  it('the set-up home opens the sample planner, which adopts the cleaned ledger and takes the preparer', async () => {
    assert.ok(setup, 'the set-up program is open');
    const home = setup.page;
    await home.getByRole('button', { name: 'Open Sample Planner', exact: true }).click();
    await home.getByText(`Opened Sample Planner on ${client}.`, { exact: false }).waitFor();
    planner = await setup.window('ledvik_sample_planner');
    const { page } = planner;
    await page.getByRole('status').filter({ hasText: 'Opened this client from the Ledvik folder.' }).waitFor();
    await page.getByRole('status').filter({ hasText: `Ledger Tidy interchange automatically imported: ${postings.length} postings across 2 accounts.` }).waitFor();
    await page.getByRole('heading', { name: client, level: 1 }).waitFor();
    await givePreparer(planner, preparer);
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

    const tb = writeWorkbook(join(iso.root, 'tb.xlsx'), [
      {
        name: 'TB',
        rows: [
          ['Trial balance as at 28 February 2026'],
          ['Code', 'Account name', 'Closing 28 Feb 2026'],
          ['1200', 'Bank', sales / 100],
          ['4000', 'Sales', -sales / 100],
        ],
      },
    ]);
    await reconcileOnScreen(planner, tb);
    await page.getByText(`The population reconciles to ${tb}`, { exact: false }).first().waitFor();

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
    await receipt.getByRole('button', { name: 'Open Revenue WP' }).click();
    workpapers = await planner.window('ledvik_workpapers');
    assert.equal(workpapers.env.LEDVIK_STATEMENT_KIND, 'revenue');
    assert.equal(workpapers.env.LEDVIK_ENGAGEMENT_CLIENT, client);
    await page.keyboard.press('Escape');
    await receipt.waitFor({ state: 'detached' });
  });
  it('the workpapers, started by the planner, offer the handed-over client', async () => {
    assert.ok(workpapers, 'the planner started the workpapers');
    const { page } = workpapers;
    await page.getByRole('heading', { name: 'Hello, ready for some assurance?' }).waitFor();
    await page.getByRole('button', { name: "Let's begin" }).click();
    await page.getByRole('button', { name: 'Continue an existing one' }).click();
    await page.getByRole('heading', { name: 'Which paper should we open?' }).waitFor();
    await page.getByRole('button', { name: `${client} · ${yearEnd}`, exact: true }).waitFor();
  });
});
