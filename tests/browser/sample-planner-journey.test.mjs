// The sample planner's whole road in one window, through the real programs:
// the set-up program's client paper in a papers root, the ledger tidy
// exporting its cleaned ledger beside it, then the planner started for that
// client opening it with the interchange as its ledger, a Revenue section
// scoped, reconciled, planned, built, finalised, saved to the Ledvik folder,
// handed to a stand-in working-paper program and exported; reopened at the
// end. Every view and stage is pictured at both window sizes
// (test-results/sample-planner-ui/journey-*.png).

import assert from 'node:assert/strict';
import { chmodSync, copyFileSync, existsSync, linkSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { binDir, isolatedEnvironment, startProgram } from './harness.mjs';
import { scopeForRevenue } from './planner-engagement-steps.mjs';
import { tidyExportsToClientFolder } from './planner-ledger-steps.mjs';
import { writeWorkbook } from './planner-files.mjs';
import { buildBothSides, chooseStage, reconcileToSalesTrialBalance } from './planner-groups-steps.mjs';
import { answerDialogs } from './planner-tb-steps.mjs';
import { assertNoSideways, screenshot, sizes } from './planner-view-steps.mjs';

const client = 'Acme Trading';
const yearEnd = '2026-02-28';
const preparer = 'Ana Botha';
const invoices = [1234.5, 880, 2410.25, 615.75, 1999.99, 3020];
const creditNote = 150.4;
// Net sales in cents: the invoices less one credit note, so both sides of the account carry rows.
const sales = invoices.reduce((sum, amount) => sum + Math.round(amount * 100), 0) - Math.round(creditNote * 100);
const postings = invoices.length * 2 + 2;

/** Both window sizes: nothing sticks out sideways, and a picture of each. */
async function lookAt(page, name) {
  for (const size of sizes) {
    await page.setViewportSize(size);
    await assertNoSideways(page, `${name} ${size.name}`);
    await screenshot(page, `journey-${name}-${size.name}`);
  }
  await page.setViewportSize(sizes[0]);
}

/** A folder holding the planner (linked, or copied where a link cannot be made) and a stand-in `ledvik_workpapers` that writes the environment it ran with. */
function plannerBeside(root) {
  const bin = join(root, 'bin');
  mkdirSync(bin, { recursive: true });
  const planner = join(bin, 'ledvik_sample_planner');
  try {
    linkSync(join(binDir, 'ledvik_sample_planner'), planner);
  } catch {
    copyFileSync(join(binDir, 'ledvik_sample_planner'), planner);
    chmodSync(planner, 0o755);
  }
  const stub = join(bin, 'ledvik_workpapers');
  writeFileSync(stub, '#!/bin/sh\nenv > "$(dirname "$0")/launched.tmp" && mv "$(dirname "$0")/launched.tmp" "$(dirname "$0")/launched.env"\n');
  chmodSync(stub, 0o755);
  return { planner, launched: join(bin, 'launched.env') };
}

/** A flat ledger: each invoice and a credit note to Sales and Bank, the dates day-first text that reads both ways. */
function writeSourceLedger(path) {
  const rows = [['Date', 'Account', 'Account name', 'Description', 'Debit', 'Credit']];
  invoices.forEach((amount, i) => {
    const date = `0${(i % 6) + 3}/0${(i % 3) + 7}/2025`;
    rows.push([date, '4000', 'Sales', `Invoice ${i + 1}`, null, amount]);
    rows.push([date, '1200', 'Bank', `Invoice ${i + 1}`, amount, null]);
  });
  rows.push(['09/08/2025', '4000', 'Sales', 'Credit note 1', creditNote, null]);
  rows.push(['09/08/2025', '1200', 'Bank', 'Credit note 1', null, creditNote]);
  return writeWorkbook(path, [{ name: 'GL', rows }]);
}

const waitFor = async (check, what) => {
  const deadline = Date.now() + 20000;
  while (Date.now() < deadline) {
    if (check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`${what} did not happen`);
};

describe('the sample planner’s whole road for a client', () => {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', `Acme-Trading-${yearEnd}`);
  const work = join(iso.root, 'work');
  const out = join(work, 'out');
  const exported = join(out, 'Revenue paper.xlsx');
  const launchEnv = { LEDVIK_PAPERS_ROOT: papers, LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd };
  let app;
  let beside;
  let snapshotIds = [];

  before(() => {
    mkdirSync(folder, { recursive: true });
    mkdirSync(out, { recursive: true });
    writeFileSync(
      join(folder, 'engagement.json'),
      JSON.stringify({ clientName: client, yearEnd, materiality: { overall: '100000', performance: '75000' }, preparer: { fullName: preparer } }),
    );
    Object.assign(iso.env, launchEnv);
    beside = plannerBeside(iso.root);
  });
  after(async () => {
    await app?.stop();
    iso.cleanup();
  });

  it('the ledger tidy exports the cleaned ledger beside the client paper', async () => {
    await tidyExportsToClientFolder(iso, launchEnv, writeSourceLedger(join(work, 'ledger.xlsx')), { yearEnd: '28/02/2026' });
    assert.ok(existsSync(join(folder, 'cleaned-gl.interchange.json')));
    assert.ok(existsSync(join(folder, 'cleaned-gl.xlsx')));
  });

  it('opens the client by itself with the interchange as its ledger', async () => {
    app = await startProgram({ program: beside.planner, isolation: iso, env: launchEnv, dialogAnswers: [] });
    const { page } = app;
    page.setDefaultTimeout(20000);
    await page.setViewportSize(sizes[0]);
    await page.getByRole('status').filter({ hasText: 'Opened this client from the Ledvik folder.' }).waitFor();
    await page.getByRole('status').filter({ hasText: `Ledger Tidy interchange automatically imported: ${postings} postings across 2 accounts.` }).waitFor();
    await page.getByRole('heading', { name: client, level: 1 }).waitFor();
    const card = page.getByLabel('Imported ledger');
    await card.getByText(new RegExp(`^cleaned-gl\\.interchange\\.json — ${postings} rows · 2 accounts · adopted from the Ledger Tidy’s cleaned ledger`)).waitFor();
    assert.equal(await card.getByText(/imported by Not recorded/).count(), 0, 'an adopted ledger is not said to be imported by nobody');
    await lookAt(page, 'engagement');
    assert.ok(existsSync(join(folder, 'audit-engagement.json')), 'the planner keeps its own file beside the client paper');
  });

  it('adds and scopes a Revenue section, and saves it', async () => {
    const { page } = app;
    await page.getByLabel('New account name').fill('Revenue');
    await page.getByLabel('Audit objective').fill('Occurrence of revenue');
    await page.getByRole('button', { name: 'Add account' }).click();
    await page.getByText('Revenue added. Open it to import and sample.').waitFor();
    await scopeForRevenue(page, 'Revenue');
    const stored = JSON.parse(readFileSync(join(folder, 'audit-engagement.json'), 'utf8')).accounts.find((a) => a.accountName === 'Revenue');
    assert.deepEqual(stored.judgements.map((j) => [j.assertion, j.rmm]), [['existence_and_occurrence', 'high']]);
    assert.equal(stored.project.details.purpose, 'revenue');
    await lookAt(page, 'scope-and-risk');
  });

  it('reconciles a trial balance picked through the dialog', async () => {
    const { page } = app;
    await reconcileToSalesTrialBalance(app, join(work, 'tb.xlsx'), sales);
    await lookAt(page, 'reconciled');
  });

  it('plans monetary-unit sampling with a generated seed', async () => {
    const { page } = app;
    await chooseStage(page, 'Method & rules');
    assert.equal(await page.getByLabel('Selection method').inputValue(), 'monetary_unit_sampling');
    await page.getByRole('button', { name: 'Generate secure seed' }).click();
    await page.getByText('A secure seed was generated. Save the method to keep it with this section.').waitFor();
    const seed = await page.getByLabel('Seed').inputValue();
    assert.match(seed, /^[0-9a-f]{64}$/);
    await lookAt(page, 'method');
    await page.getByRole('button', { name: 'Save method and continue' }).click();
    await page.locator('main > .planner-notice').filter({ hasText: 'Draft method saved.' }).waitFor();
    const draft = JSON.parse(readFileSync(join(folder, 'audit-engagement.json'), 'utf8')).accounts.find((a) => a.accountName === 'Revenue').project.methodDraft;
    assert.equal(draft.samplingPlan.seed, seed);
    assert.equal(draft.samplingPlan.method.method, 'monetary_unit_sampling');
  });

  it('builds both sides and finalises them with a run id', async () => {
    const { page } = app;
    const review = await buildBothSides(page);
    assert.ok(review.reviewFingerprint);
    await lookAt(page, 'both-sides');
    await page.getByRole('navigation', { name: 'Sample Planner stages' }).getByRole('button', { name: /Finalised run/ }).click();
    const stage = page.getByRole('region', { name: 'Finalise or reopen the paired run' });
    const form = stage.getByRole('form', { name: 'Finalise both sides' });
    await form.getByLabel('New run ID').fill('REV-1');
    await form.getByLabel('Finalised by').fill(preparer);
    await lookAt(page, 'finalise');
    await form.getByRole('button', { name: 'Finalise both sides' }).click();
    await page.getByRole('status').filter({ hasText: 'Both sides finalised as immutable evidence. Later changes require a reopened revision.' }).waitFor();
    await stage.getByRole('group', { name: 'Latest run' }).getByText(/^REV-1 — /).waitFor();
    await page.getByTestId('planner-state').filter({ hasText: /^Finalised · revision \d+$/ }).waitFor();
    const project = JSON.parse(readFileSync(join(folder, 'audit-engagement.json'), 'utf8')).accounts.find((a) => a.accountName === 'Revenue').project;
    assert.equal(project.status, 'finalised');
    snapshotIds = project.finalisedSnapshots.map((s) => s.snapshotId);
    assert.ok(snapshotIds.length > 0);
    assert.ok(project.finalisedSnapshots.every((s) => s.sampleRun.runId.startsWith('REV-1')));
    await lookAt(page, 'finalised-run');
  });

  it('saves to the Ledvik folder, shows the receipt and opens the Revenue paper with the launch environment', async () => {
    const { page } = app;
    await chooseStage(page, 'Export');
    await page.getByRole('heading', { name: 'Export the finalised testing workbook' }).waitFor();
    await lookAt(page, 'export');
    await page.getByRole('button', { name: 'Save to Ledvik Folder' }).click();
    // The section is for the Revenue paper already, so the save does not ask which one.
    const receipt = page.getByRole('dialog', { name: 'Saved to the Ledvik ecosystem' });
    await receipt.getByText('Thank you. Your sample is saved.').waitFor();
    await receipt.getByText('Revenue working paper', { exact: false }).first().waitFor();
    await lookAt(page, 'receipt');
    const files = readdirSync(folder);
    assert.ok(files.includes('audit-sample.v1.json'), files.join(', '));
    assert.ok(files.includes('audit-sample.v1.xlsx'), files.join(', '));
    assert.equal(JSON.parse(readFileSync(join(folder, 'audit-sample.v1.json'), 'utf8')).schema, 'ledvik.auditSample.v1');

    await receipt.getByRole('button', { name: 'Open Revenue WP' }).click();
    await waitFor(() => existsSync(beside.launched), 'the working-paper program start');
    const env = `\n${readFileSync(beside.launched, 'utf8')}`;
    for (const line of [
      'LEDVIK_STATEMENT_KIND=revenue',
      `LEDVIK_ENGAGEMENT_CLIENT=${client}`,
      `LEDVIK_ENGAGEMENT_YEAR_END=${yearEnd}`,
      `LEDVIK_PAPERS_ROOT=${papers}`,
    ]) {
      assert.ok(env.includes(`\n${line}\n`), `${line} in\n${env}`);
    }
    // The program starting is not the end of the open: the receipt holds
    // Escape until the launch has answered and says the paper is open.
    await receipt.getByText('Revenue working paper opened for this engagement.', { exact: true }).waitFor();
    await receipt.getByRole('button', { name: 'Done' }).and(receipt.locator(':enabled')).waitFor();
    await page.keyboard.press('Escape');
    await receipt.waitFor({ state: 'detached' });
  });

  it('exports a new workbook and packet where the user chooses', async () => {
    const { page } = app;
    answerDialogs(app, exported);
    await page.getByRole('button', { name: 'Choose new export file' }).click();
    await page.getByText(/^Exported a new workbook to .*Revenue paper\.xlsx\. The JSON packet sits beside it\. The source workbook was not overwritten\.$/).waitFor();
    assert.deepEqual(readdirSync(out).sort(), ['Revenue paper.json', 'Revenue paper.xlsx']);
    await lookAt(page, 'exported');
  });

  it('opens the finalised section on its run again, and reopening lands on Method & rules with the earlier snapshot still shown', async () => {
    const { page } = app;
    await page.reload();
    // The interchange is linked already, and the window says it kept the accepted import.
    await page.getByRole('status').filter({ hasText: 'The saved Ledger Tidy interchange is already linked to this engagement.' }).waitFor();
    await page.getByRole('button', { name: 'Open Revenue', exact: true }).click();
    const rail = page.getByRole('navigation', { name: 'Sample Planner stages' });
    const current = (label) => rail.locator('li[data-state="current"] .planner-rail__label').filter({ hasText: label });
    await current('Finalised run').waitFor();
    const stage = page.getByRole('region', { name: 'Finalise or reopen the paired run' });
    const reopen = stage.getByRole('form', { name: 'Reopen for a new revision' });
    await reopen.getByLabel('Actor').fill(preparer);
    await reopen.getByLabel('Reason').fill('Late credit note found');
    await reopen.getByRole('button', { name: 'Reopen project' }).click();
    await page.getByRole('status').filter({ hasText: 'Project reopened. The finalised snapshot remains unchanged; new work creates a revision.' }).waitFor();
    await current('Method & rules').waitFor();
    await page.getByTestId('planner-state').filter({ hasText: /^Reopened · revision \d+$/ }).waitFor();
    await lookAt(page, 'reopened');
    await rail.getByRole('button', { name: /Finalised run/ }).click();
    const table = stage.getByRole('table', { name: 'Finalised snapshots' });
    assert.deepEqual(await table.locator('tbody tr td:first-child').allInnerTexts(), snapshotIds);
    await lookAt(page, 'reopened-run');
  });
});
