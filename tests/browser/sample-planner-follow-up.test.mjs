// The planner's follow-up journeys through the real programs, the page's own
// controls being the only path for what each one checks: a launch client
// whose ledger tidy left its interchange beside the client paper (the notice
// of the automatic import, the link kept after a restart, details and
// sections edited on screen reaching the file), a trial-balance share that
// failed and is retried, a changed performance materiality reaching a
// reopened section through the facts sync, and a section whose sample was
// written to the Ledvik folder refused removal. Then a section whose account
// carries credits only, finalised on its one side and shown on the Export
// stage with each item's short fields readable beside its long identifier.
//
// The failed share: while the file named by LEDVIK_TEST_SHARE_FAULT exists,
// the program's write of the shared trial-balance file fails with the file's
// text, as a full disk would.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { writeWorkbook } from './planner-files.mjs';
import { buildBothSides, chooseStage, reconcileOnScreen } from './planner-groups-steps.mjs';
import { scopeForRevenue } from './planner-engagement-steps.mjs';
import { errorLinesShown, tidyExportsToClientFolder } from './planner-ledger-steps.mjs';
import { assertNoSideways, screenshot, sizes } from './planner-view-steps.mjs';

const program = 'ledvik_sample_planner';
const client = 'Acme Trading';
const yearEnd = '2026-02-28';
const preparer = 'Ana Botha';
const invoices = [1234.5, 880, 2410.25, 615.75, 1999.99, 3020];
const creditNote = 150.4;
const cents = (amount) => Math.round(amount * 100);
const invoiced = invoices.reduce((sum, amount) => sum + cents(amount), 0);

/** A flat ledger: each invoice (and the credit note, when asked) to Sales and Bank, the dates day first. */
function writeSourceLedger(path, { withCreditNote }) {
  const rows = [['Date', 'Account', 'Account name', 'Description', 'Debit', 'Credit']];
  invoices.forEach((amount, i) => {
    const date = `0${(i % 6) + 3}/0${(i % 3) + 7}/2025`;
    rows.push([date, '4000', 'Sales', `Invoice ${i + 1}`, null, amount]);
    rows.push([date, '1200', 'Bank', `Invoice ${i + 1}`, amount, null]);
  });
  if (withCreditNote) {
    rows.push(['09/08/2025', '4000', 'Sales', 'Credit note 1', creditNote, null]);
    rows.push(['09/08/2025', '1200', 'Bank', 'Credit note 1', null, creditNote]);
  }
  return writeWorkbook(path, [{ name: 'GL', rows }]);
}

/** A trial balance agreeing with the ledger: Bank and Sales at `salesCents` either way. */
function writeTrialBalance(path, salesCents) {
  return writeWorkbook(path, [
    {
      name: 'TB',
      rows: [
        ['Trial balance as at 28 February 2026'],
        ['Code', 'Account name', 'Closing 28 Feb 2026'],
        ['1200', 'Bank', salesCents / 100],
        ['4000', 'Sales', -salesCents / 100],
      ],
    },
  ]);
}

/**
 * The client's folder in a papers root in the isolated home, with the set-up
 * program's client paper, the launch environment for it, and the ledger
 * tidy's export of the source ledger beside the paper.
 */
async function clientWithTidyLedger(iso, ledgerOptions) {
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', `Acme-Trading-${yearEnd}`);
  const env = { LEDVIK_PAPERS_ROOT: papers, LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd };
  mkdirSync(folder, { recursive: true });
  writeFileSync(
    join(folder, 'engagement.json'),
    JSON.stringify({ clientName: client, yearEnd, materiality: { overall: '100000', performance: '75000' }, preparer: { fullName: preparer } }),
  );
  Object.assign(iso.env, env);
  await tidyExportsToClientFolder(iso, env, writeSourceLedger(join(iso.root, 'ledger.xlsx'), ledgerOptions));
  assert.ok(existsSync(join(folder, 'cleaned-gl.interchange.json')));
  return { folder, env };
}

/** Adds a section on the engagement view. */
async function addSection(page, name, objective) {
  await page.getByLabel('New account name').fill(name);
  await page.getByLabel('Audit objective').fill(objective);
  await page.getByRole('button', { name: 'Add account' }).click();
  await noticeIs(page, `${name} added. Open it to import and sample.`);
}

/** Monetary-unit sampling with a generated seed, both sides built, and the run finalised as `runId`. */
async function planBuildAndFinalise(page, runId) {
  await chooseStage(page, 'Method & rules');
  await page.getByRole('button', { name: 'Generate secure seed' }).click();
  await page.getByText('A secure seed was generated. Save the method to keep it with this section.').waitFor();
  await page.getByRole('button', { name: 'Save method and continue' }).click();
  await page.locator('main > .planner-notice').filter({ hasText: 'Draft method saved.' }).waitFor();
  await buildBothSides(page);
  await page.getByRole('navigation', { name: 'Sample Planner stages' }).getByRole('button', { name: /Finalised run/ }).click();
  const form = page.getByRole('region', { name: 'Finalise or reopen the paired run' }).getByRole('form', { name: 'Finalise both sides' });
  await form.getByLabel('New run ID').fill(runId);
  await form.getByLabel('Finalised by').fill(preparer);
  await form.getByRole('button', { name: 'Finalise both sides' }).click();
}

/** The Export stage's "Save to Ledvik Folder", its receipt read and closed. */
async function saveFromExportStage(page) {
  await chooseStage(page, 'Export');
  await page.getByRole('button', { name: 'Save to Ledvik Folder' }).click();
  const receipt = page.getByRole('dialog', { name: 'Saved to the Ledvik ecosystem' });
  await receipt.getByText('Thank you. Your sample is saved.').waitFor();
  await page.keyboard.press('Escape');
  await receipt.waitFor({ state: 'detached' });
}

const sha256 = (path) => createHash('sha256').update(readFileSync(path)).digest('hex');

/** Every regular file under `folder` (relative name → SHA-256). */
function folderState(folder) {
  const state = {};
  const walk = (dir, prefix) => {
    for (const name of readdirSync(dir).sort()) {
      const full = join(dir, name);
      if (statSync(full).isDirectory()) walk(full, `${prefix}${name}/`);
      else state[`${prefix}${name}`] = sha256(full);
    }
  };
  walk(folder, '');
  return state;
}

/** A positive decimal text rounded half up to two places, as the page shows an amount. */
function twoPlaces(text) {
  const [whole, fraction = ''] = text.split('.');
  const cents = BigInt(whole + fraction.padEnd(2, '0').slice(0, 2)) + (Number(fraction[2] ?? '0') >= 5 ? 1n : 0n);
  const digits = cents.toString().padStart(3, '0');
  return `${digits.slice(0, -2)}.${digits.slice(-2)}`;
}

/** The sampling interval the factor command gives the section in the engagement as saved. */
async function savedInterval(app, engagement) {
  const factor = await app.invoke('derive_audit_account_factor', { engagement, accountId: 'acc-revenue', judgements: null });
  assert.ok(factor.ok, JSON.stringify(factor.error));
  return twoPlaces(factor.value.samplingInterval);
}

/** The window's notice line, once it has settled on `text` exactly. */
async function noticeIs(page, text) {
  const notice = page.locator('main > .planner-notice');
  await page.waitForFunction(
    (want) => document.querySelector('main > .planner-notice')?.textContent?.trim() === want,
    text,
    { timeout: 20000 },
  ).catch(async () => {
    const shown = await page.locator('main > .planner-notice, .planner-errors').allInnerTexts();
    assert.fail(`the notice never read "${text}"; the window shows ${JSON.stringify(shown)}`);
  });
  assert.equal((await notice.innerText()).trim(), text);
}

describe('a launch client followed up in the window', () => {
  const iso = isolatedEnvironment();
  const shareFault = join(iso.root, 'share-fault');
  // Six invoices and a credit note, each on Sales and Bank.
  const postings = invoices.length * 2 + 2;
  let folder;
  let plannerEnv;
  const onDisk = () => JSON.parse(readFileSync(join(folder, 'audit-engagement.json'), 'utf8'));
  const section = (name) => onDisk().accounts.find((a) => a.accountName === name);
  let app;
  let opened;

  before(async () => {
    const made = await clientWithTidyLedger(iso, { withCreditNote: true });
    folder = made.folder;
    plannerEnv = { ...made.env, LEDVIK_TEST_SHARE_FAULT: shareFault };
  });
  after(async () => {
    await app?.stop();
    iso.cleanup();
  });

  it('opens the client with the notice of the automatic import of the interchange', async () => {
    app = await startProgram({ program, isolation: iso, env: plannerEnv, dialogAnswers: [] });
    const { page } = app;
    page.setDefaultTimeout(20000);
    await noticeIs(
      page,
      `Opened this client from the Ledvik folder. Ledger Tidy interchange automatically imported: ${postings} postings across 2 accounts.`,
    );
    await page.getByRole('heading', { name: client, level: 1 }).waitFor();
    await page.getByLabel('Imported ledger').getByText(new RegExp(`^cleaned-gl\\.interchange\\.json — ${postings} rows · 2 accounts`)).waitFor();
    const { ledger } = onDisk();
    assert.equal(ledger.sourceFileName, 'cleaned-gl.interchange.json');
    assert.equal(ledger.workbookFingerprint, sha256(join(folder, 'cleaned-gl.interchange.json')));
    opened = folderState(folder);
  });

  it('after a restart says the interchange is linked already and imports nothing again', async () => {
    await app.stop();
    app = await startProgram({ program, isolation: iso, env: plannerEnv, dialogAnswers: [] });
    const { page } = app;
    page.setDefaultTimeout(20000);
    await noticeIs(
      page,
      'The saved Ledger Tidy interchange is already linked to this engagement. The existing accepted import was retained, not reimported. To reread it explicitly, use Replace GL in General ledger and reconcile affected unfinished sections again. Finalised evidence remains preserved.',
    );
    await page.getByLabel('Imported ledger').getByText(new RegExp(`^cleaned-gl\\.interchange\\.json — ${postings} rows · 2 accounts`)).waitFor();
    // Not a file of the folder was written: the engagement, its ledger and the tidy's files are as the first opening left them.
    assert.deepEqual(folderState(folder), opened);
  });

  it('saves the details and sections edited on screen to the engagement file', async () => {
    const { page } = app;
    await page.getByLabel('Reviewer').fill(' Sipho Dlamini ');
    await page.getByLabel('Clearly trivial (optional)').fill('R 1 500');
    await page.getByRole('button', { name: 'Update engagement details' }).click();
    await noticeIs(page, 'Engagement updated.');
    const { details } = onDisk();
    assert.equal(details.reviewer, 'Sipho Dlamini');
    assert.equal(details.clearlyTrivial, '1500');
    assert.equal(details.preparer, preparer);
    assert.equal(details.performanceMateriality, '75000');

    await addSection(page, 'Revenue', 'Occurrence of revenue');
    assert.deepEqual(
      onDisk().accounts.map((a) => [a.accountId, a.accountName, a.auditObjective, a.specificMateriality.source]),
      [['acc-revenue', 'Revenue', 'Occurrence of revenue', 'inherited']],
    );

    await page.getByRole('button', { name: 'Edit Revenue' }).click();
    const editor = page.getByRole('dialog', { name: 'Revenue — working paper details' });
    await editor.getByLabel('What one sampling unit is').fill(' One invoice line. ');
    await editor.getByLabel('How completeness of the population was considered').fill('Invoices agreed to the sales journal');
    await editor.getByLabel('What will be treated as a misstatement').fill('An invoice not supported by a delivery');
    await editor.getByRole('button', { name: 'Save working paper details' }).click();
    await noticeIs(page, 'Working paper details saved for Revenue.');
    const revenue = section('Revenue');
    assert.equal(revenue.samplingUnitDescription, 'One invoice line.');
    assert.equal(revenue.completenessConsideration, 'Invoices agreed to the sales journal');
    assert.equal(revenue.misstatementDefinition, 'An invoice not supported by a delivery');
    assert.deepEqual(revenue.specificMateriality, { source: 'inherited' });
  });

  it('offers to retry a trial-balance share that failed, and the retry shares the reading', async () => {
    const { page } = app;
    await scopeForRevenue(page, 'Revenue');
    const tb = writeTrialBalance(join(iso.root, 'tb.xlsx'), invoiced - cents(creditNote));
    const slot = join(folder, 'trial-balance.v1.json');
    writeFileSync(shareFault, 'No space left on device\n');
    await reconcileOnScreen(app, tb);
    const sharing = page.locator('.planner-sharing');
    await sharing.getByText('Engagement saved. Trial balance not shared.', { exact: true }).waitFor();
    assert.deepEqual(await sharing.locator('p').allInnerTexts(), ['Engagement saved. Trial balance not shared.', 'No space left on device']);
    const { readingId } = section('Revenue').project.trialBalanceReconciliation.readingReference;
    assert.match(readingId, /^[0-9a-f]{64}$/);
    assert.equal(existsSync(slot), false, 'nothing was shared');
    assert.ok(existsSync(join(folder, 'trial-balance-evidence', 'pending', `${readingId}.json`)), 'the share is staged for a retry');

    rmSync(shareFault);
    // The program's answer is watched on the wire, not changed.
    const answered = page.waitForResponse((r) => {
      if (new URL(r.url()).pathname !== '/__ledvik/invoke') return false;
      try {
        return JSON.parse(r.request().postData() ?? '').name === 'retry_shared_trial_balance';
      } catch {
        return false;
      }
    });
    await sharing.getByRole('button', { name: 'Retry sharing trial balance' }).click();
    const retried = await (await answered).json();
    assert.deepEqual(retried, { ok: true, value: { readingId, status: 'published', message: 'The durably accepted reading was shared.' } });
    await sharing.getByText('Trial balance saved and shared with the working paper.', { exact: true }).waitFor();
    assert.equal(await sharing.getByRole('button', { name: 'Retry sharing trial balance' }).count(), 0);
    assert.deepEqual(readFileSync(slot), readFileSync(join(folder, 'trial-balance-evidence', 'readings', `${readingId}.json`)));
  });

  it('brings a changed performance materiality into the reopened section through the facts sync', async () => {
    const { page } = app;
    // The grid's interval, without its digit grouping.
    const interval = page.locator('.judgement-readout dt', { hasText: 'Sampling interval' }).locator('xpath=following-sibling::dd[1]');
    const shown = async () => (await interval.innerText()).replace(/[\s,\u00a0\u202f]/g, '');
    await chooseStage(page, 'Scope & risk');
    const before = await savedInterval(app, onDisk());
    await page.waitForFunction(
      ([el, want]) => el?.textContent?.replace(/[\s,\u00a0\u202f]/g, '') === want,
      [await interval.elementHandle(), before],
    );

    await page.getByRole('button', { name: 'Engagement', exact: true }).click();
    // Focusing the box leaves its figure as shown; the new figure then replaces it.
    const performance = page.getByLabel('Performance materiality');
    await performance.focus();
    await page.waitForFunction((el) => el.value === 'R 75,000.00', await performance.elementHandle());
    await performance.fill('60000');
    await page.getByRole('button', { name: 'Update engagement details' }).click();
    await noticeIs(page, 'Engagement updated. 1 inheriting account now sample against the revised performance materiality.');
    assert.equal(onDisk().details.performanceMateriality, '60000');
    const historyBefore = section('Revenue').project.history.length;

    await page.getByRole('button', { name: 'Open Revenue', exact: true }).click();
    await noticeIs(page, 'Revenue reopened where it was left.');
    const project = section('Revenue').project;
    assert.equal(project.history.length, historyBefore + 1, 'the sync wrote one event');
    const event = project.history.at(-1);
    assert.deepEqual([event.kind, event.actor, event.note], [
      'details_updated',
      preparer,
      'Engagement facts refreshed; the assertion grid or a materiality moved, so risk, plan and preview must be configured again.',
    ]);
    assert.equal(project.engagement.details.performanceMateriality, '60000');
    assert.equal(project.riskConfig ?? null, null);
    assert.equal(project.samplingPlan ?? null, null);
    assert.ok(project.trialBalanceReconciliation.report.reconciles, 'the reconciliation does not depend on materiality');

    await chooseStage(page, 'Scope & risk');
    const after = await savedInterval(app, onDisk());
    assert.notEqual(after, before);
    await page.waitForFunction(
      ([el, want]) => el?.textContent?.replace(/[\s,\u00a0\u202f]/g, '') === want,
      [await interval.elementHandle(), after],
    );
    assert.equal(await shown(), after);
  });

  it('refuses to remove a section whose sample was written to the Ledvik folder', async () => {
    const { page } = app;
    await planBuildAndFinalise(page, 'REV-1');
    await page.getByRole('status').filter({ hasText: 'Both sides finalised as immutable evidence.' }).waitFor();
    await saveFromExportStage(page);
    assert.ok(existsSync(join(folder, 'audit-sample.v1.json')));

    // A second section for the same working paper, not finalised.
    await page.getByRole('button', { name: 'Engagement', exact: true }).click();
    await addSection(page, 'Other revenue', 'Occurrence of other revenue');
    await page.getByRole('button', { name: 'Open Other revenue', exact: true }).click();
    await page.getByLabel('Which working paper is this sample for?').selectOption('revenue');
    await page.waitForFunction(() => document.querySelector('[data-testid="working-paper-state"]')?.textContent?.startsWith('Saved for Revenue'));
    await page.getByRole('button', { name: 'Engagement', exact: true }).click();

    const sections = page.getByRole('table', { name: 'Sections' });
    const listed = ['Revenue', 'Other revenue'];
    assert.deepEqual(await sections.locator('tbody th').allInnerTexts(), listed);
    const kept = folderState(folder);

    // The finalised section: the page refuses before asking the program.
    await page.getByRole('button', { name: 'Remove Revenue' }).click();
    const refused = page.getByRole('dialog', { name: 'Revenue cannot be removed' });
    await refused.getByText('Revenue carries a finalised selection. Removing it would delete that evidence. The section stays.').waitFor();
    await refused.getByRole('button', { name: 'Close' }).click();
    await refused.waitFor({ state: 'detached' });

    // The other: the program finds the sample written for its working paper.
    await page.getByRole('button', { name: 'Remove Other revenue' }).click();
    await page.getByRole('dialog', { name: 'Remove Other revenue?' }).getByRole('button', { name: 'Remove this section' }).click();
    assert.deepEqual(await errorLinesShown(page), [
      "'Other revenue' cannot be removed. A sample has already been written for its working paper (audit-sample.v1.json). The section stays, and that file is left as it is.",
    ]);
    assert.deepEqual(await sections.locator('tbody th').allInnerTexts(), listed);
    assert.deepEqual(folderState(folder), kept, 'the engagement file and the written sample are as they were');
    assert.deepEqual(onDisk().accounts.map((a) => a.accountName), listed);
  });
});

describe('a section whose account carries credits only', () => {
  const iso = isolatedEnvironment();
  let folder;
  let app;

  before(async () => {
    // Invoices only: Sales is credited, Bank debited, and nothing else.
    const made = await clientWithTidyLedger(iso, { withCreditNote: false });
    folder = made.folder;
    app = await startProgram({ program, isolation: iso, env: made.env, dialogAnswers: [] });
  });
  after(async () => {
    await app?.stop();
    iso.cleanup();
  });

  it('finalises the credit side and says the debit side was skipped and why', async () => {
    const { page } = app;
    page.setDefaultTimeout(20000);
    await page.getByRole('status').filter({ hasText: 'Ledger Tidy interchange automatically imported' }).waitFor();
    await addSection(page, 'Revenue', 'Occurrence of revenue');
    await scopeForRevenue(page, 'Revenue');
    const tb = writeTrialBalance(join(iso.root, 'tb.xlsx'), invoiced);
    await reconcileOnScreen(app, tb);
    await planBuildAndFinalise(page, 'CR-1');
    await noticeIs(
      page,
      'Run finalised. No Debits population: No eligible row carries a movement on the debits only side for these accounts. An empty population would sample nothing and read as a clean result.',
    );
    await page.getByRole('group', { name: 'Latest run' }).getByText('CR-1 — Credits', { exact: true }).waitFor();
    const project = JSON.parse(readFileSync(join(folder, 'audit-engagement.json'), 'utf8')).accounts.find((a) => a.accountName === 'Revenue').project;
    assert.equal(project.status, 'finalised');
    assert.deepEqual(project.finalisedSnapshots.map((s) => s.sampleRun.runId), ['CR-1 — Credits']);
    await chooseStage(page, 'Export');
    await page.getByRole('heading', { name: 'Export the finalised testing workbook' }).waitFor();
    // The usual window: the item's short fields each stay on one line beside the long item identifier.
    await page.setViewportSize(sizes[0]);
    const table = page.getByRole('table', { name: 'Credits' });
    assert.deepEqual(await table.locator('thead th').allInnerTexts(), ['#', 'Item', 'Date', 'Account', 'Description', 'Reference', 'Amount', 'Why selected']);
    const lines = await table.locator('tbody tr').first().locator('td').evaluateAll((cells) =>
      cells.map((cell) => {
        const range = document.createRange();
        range.selectNodeContents(cell);
        const tops = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
        return [cell.textContent, tops.size];
      }),
    );
    assert.deepEqual(
      lines.slice(2, 7).map(([text, count]) => [text, count]),
      lines.slice(2, 7).map(([text]) => [text, 1]),
      'date, account, description, reference and amount each on one line',
    );
    const shownAmounts = invoices.map((a) => a.toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 }));
    assert.ok(shownAmounts.includes(lines[6][0]), `${lines[6][0]} is one of the invoices`);
    const fit = await table.evaluate((el) => [el.getBoundingClientRect().width, el.parentElement.clientWidth]);
    assert.ok(fit[0] <= fit[1], `the table (${fit[0]} px) fits its frame (${fit[1]} px) without scrolling sideways`);
    await assertNoSideways(page, 'export wide');
    await screenshot(page, 'follow-up-export-wide');
    await page.setViewportSize(sizes[1]);
    await assertNoSideways(page, 'export minimum');
    await screenshot(page, 'follow-up-export-minimum');
  });

  it('keeps the skipped side in the saved packet after the method form changes', async () => {
    const { page } = app;
    // A new seed drops the review on show; the finalised run it does not touch.
    await chooseStage(page, 'Method & rules');
    await page.getByRole('button', { name: 'Generate secure seed' }).click();
    await page.getByText('A secure seed was generated. Save the method to keep it with this section.').waitFor();
    await saveFromExportStage(page);
    const packet = JSON.parse(readFileSync(join(folder, 'audit-sample.v1.json'), 'utf8'));
    assert.deepEqual(packet.skippedSides, [
      {
        side: 'Debits',
        reason: 'No Debits population: No eligible row carries a movement on the debits only side for these accounts. An empty population would sample nothing and read as a clean result.',
      },
    ]);
    assert.deepEqual(packet.sides.map((s) => s.side), ['Credits']);
  });
});
