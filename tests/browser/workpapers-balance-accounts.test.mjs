// The balance paper's "Accounts" and "Reconcile & select" stages in Chromium
// through the real program: a scratch papers root holding an engagement, its
// cleaned ledger and a saved loans-to-group paper with its trial balance.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { routeCommands } from './command-routes.mjs';
import { status, statusReads } from './window-status.mjs';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';
import { client, program, yearEnd } from './balance-window.mjs';
import { fingerprint, itemOf as sharedItemOf, paperOf as sharedPaperOf } from './balance-papers.mjs';

const kind = 'loans-to-group';
const paperFile = `balance-${kind}-paper.json`;

const plannerNotice = 'Ledger moved is the cleaned general ledger for these accounts — the same tie the Planner already proved.';
const noItemsIssue =
  'Add each balance to the listing before recording a selection. The accounts you ticked are the population; you choose which individual loans to test from the list inside them, so add each loan with “Add an item”. Each item needs a name and one of the ticked accounts. The cleaned ledger reconciles the accounts and is not turned into sample items.';

const tbLine = (accountCode, accountName, current, prior = '') => ({ accountCode, accountName, current, prior });
const trialBalance = [
  tbLine('7100/201', 'Loan to Sub A', '300000', '100000'),
  tbLine('7100/202', 'Loan to Sub B', '50000'),
  tbLine('9100/201', 'Loan from Parent', '-400000', '-400000'),
  tbLine('7100/203', 'Loan to Sub C', '1000.005'),
];

const record = (accountCode, accountName, signedAmount, description) => ({ accountCode, accountName, signedAmount, date: '2024-06-30', reference: 'J1', description });
const interchange = JSON.stringify({
  version: 'ledvik-gl-interchange-v2-dates',
  records: [record('7100/201', 'Loan to Sub A', '200000.00', 'Loan advance'), record('7100/202', 'Loan to Sub B', '40000.00', 'Loan advance'), record('1000', 'Bank', '-240000.00', 'Advances paid')],
});

/** The paper's ledger as the cleaned ledger gives it: the interchange bytes and their rows under the six headings. */
function cleanedLedger() {
  const bytes = Buffer.from(interchange, 'utf8');
  const rows = JSON.parse(interchange).records.map((r) => {
    const credit = r.signedAmount.startsWith('-');
    return [r.date, r.accountCode, r.description, r.reference, credit ? '' : r.signedAmount, credit ? r.signedAmount.slice(1) : ''];
  });
  return {
    label: 'the cleaned general ledger',
    origin: 'engagement-gl',
    fileName: 'cleaned-gl.interchange.json',
    rawText: interchange,
    fingerprint: createHash('sha256').update(bytes).digest('hex'),
    bytes: [...bytes],
    grid: { sheetName: 'cleaned-gl.interchange.json', rows: [['Date', 'Account', 'Description', 'Reference', 'Debit', 'Credit'], ...rows] },
  };
}

const itemOf = (id, accountCode, counterparty, closing, selectionReason = '') => sharedItemOf(id, accountCode, counterparty, closing, { selectionReason });

const paperOf = ({ accounts = [], items = [] } = {}) =>
  sharedPaperOf(kind, trialBalance, accounts, {
    scope: 'Loans to the group companies in the 71xx accounts',
    source: {
      name: 'tb.xlsx',
      fingerprint,
      origin: 'reviewed-import',
      lines: trialBalance,
      evidence: { selection: { sourceFingerprint: fingerprint, sheetName: 'TB', currentMeasureId: 'closing-2025', currentRole: 'closing', currentDate: yearEnd, scopeConfirmed: true } },
    },
    ledger: cleanedLedger(),
    items,
  });

function world(paper) {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', 'Acme-Trading-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd)));
  writeFileSync(join(folder, 'cleaned-gl.interchange.json'), interchange);
  writeFileSync(join(folder, paperFile), JSON.stringify(paper, null, 2));
  return { iso, papers, folder };
}

const saved = (w) => JSON.parse(readFileSync(join(w.folder, paperFile), 'utf8'));

async function openSavedPaper(w) {
  const app = await startProgram({
    program,
    isolation: w.iso,
    dialogAnswers: [],
    env: { LEDVIK_PAPERS_ROOT: w.papers, LEDVIK_STATEMENT_KIND: kind, LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd },
  });
  const { page } = app;
  // Launched on its engagement, the window opens the saved paper by itself.
  await statusReads(page, 'Saved paper opened.');
  return app;
}

const stageButton = (page, name) => page.getByRole('navigation', { name: 'Stages' }).getByRole('button', { name, exact: true });
const showStage = (page, name) => stageButton(page, name).click();
const failureLine = (page) => page.locator('.bp-selection-failure');
const selectionStatus = (page) => page.locator('.bp-selection-status');

async function savePaper(page) {
  await page.getByRole('button', { name: 'Save paper' }).click();
  await statusReads(page, 'Paper saved and read back.');
}

/** The reconciliation table's rows as their cells' texts. */
const reconciliation = (page) =>
  page.getByRole('table', { name: 'Account reconciliation' }).locator('tbody tr').evaluateAll((rows) => rows.map((r) => [...r.cells].map((c) => c.textContent)));

/** Waits for the reconciliation to show these rows; says what it showed instead. */
async function reconciliationReads(page, rows) {
  const table = page.getByRole('table', { name: 'Account reconciliation' });
  await table.waitFor();
  try {
    await page.waitForFunction(
      (wanted) => {
        const shown = [...document.querySelectorAll('table[aria-label="Account reconciliation"] tbody tr')].map((r) => [...r.cells].map((c) => c.textContent));
        return JSON.stringify(shown) === wanted;
      },
      JSON.stringify(rows),
      { timeout: 30000 },
    );
  } catch (error) {
    throw new Error(`${error.message}\nshown: ${JSON.stringify(await reconciliation(page))}`);
  }
}

async function recordFails(page, message) {
  await page.getByRole('button', { name: 'Record selection' }).click();
  await failureLine(page).getByText(message, { exact: true }).waitFor();
}

/** Holds the first command of this name until released, then answers it with `answer`; every other call goes through. */
async function holdFirst(page, command, answer) {
  let release;
  const released = new Promise((resolve) => (release = resolve));
  let held = false;
  let arrived;
  const seen = new Promise((resolve) => (arrived = resolve));
  let answered;
  const done = new Promise((resolve) => (answered = resolve));
  await routeCommands(page, async (route, name) => {
    if (name !== command || held) return route.continue();
    held = true;
    arrived();
    await released;
    await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: true, value: answer }) });
    answered();
  });
  return { release: () => release(), seen, answered: done };
}

describe('balance paper accounts and reconciliation', () => {
  it('ticks the accounts that set the population and reconciles them to the cleaned ledger, keeping only the answer for the accounts now ticked', async () => {
    const w = world(paperOf({ accounts: ['7100/999'] }));
    const app = await openSavedPaper(w);
    try {
      const { page } = app;
      await showStage(page, 'Accounts');
      const stage = page.getByRole('region', { name: 'Choose the accounts for this paper' });
      // An account ticked before the trial balance changed, and no longer in it, can be unticked.
      const gone = stage.getByRole('list', { name: 'Selected accounts not in the trial balance' });
      await gone.getByText('7100/999 is not in the imported trial balance.', { exact: true }).waitFor();
      await page.getByLabel('Use 7100/999').click();
      await gone.waitFor({ state: 'detached' });
      await stage.getByText('Tick the accounts for this paper. Ticking an account sets the population: its balance in the trial balance.').waitFor();
      await stage.getByText('This paper covers loans to group companies (trial balance 71xx, for example 7100/201).', { exact: false }).waitFor();
      await stage.getByText('Choosing which loans to test comes next, after you list the individual loans with “Add an item”.').waitFor();
      // The closing that is not an exact cent is noted and cannot be ticked.
      await stage.getByText('7100/203 Loan to Sub C: closing 1000.005 is not an exact cent. The stored amount was kept and was not rounded.').waitFor();
      assert.equal(await page.getByLabel('Use 7100/203').isDisabled(), true);
      const table = page.getByRole('table', { name: 'Trial-balance accounts' });
      assert.deepEqual(
        await table.locator('tbody tr').evaluateAll((rows) => rows.map((r) => [...r.cells].slice(1).map((c) => c.textContent))),
        [
          ['7100/201', 'Loan to Sub A', 'R300,000.00', 'R100,000.00'],
          ['7100/202', 'Loan to Sub B', 'R50,000.00', 'Unknown'],
          ['9100/201', 'Loan from Parent', '(R400,000.00)', '(R400,000.00)'],
          ['7100/203', 'Loan to Sub C', '1000.005', 'Unknown'],
        ],
      );

      // Without an exact overall materiality the material balances cannot be ticked together.
      await showStage(page, 'Context');
      await page.getByLabel('Overall materiality').fill('');
      await showStage(page, 'Accounts');
      const material = page.getByRole('button', { name: 'Select all material balances' });
      assert.equal(await material.isDisabled(), true);
      await stage.getByText('Set overall materiality on the Context page before the large balances can be selected together.').waitFor();
      await showStage(page, 'Context');
      await page.getByLabel('Overall materiality').fill('250000.00');
      await showStage(page, 'Accounts');
      await stage.getByText("This ticks every exact-cent balance in this paper's range that is at least as large as overall materiality.", { exact: false }).waitFor();

      // The large balance in range is ticked; the larger one for another paper stays unticked.
      await material.click();
      assert.equal(await page.getByLabel('Use 7100/201').isChecked(), true);
      assert.equal(await page.getByLabel('Use 9100/201').isChecked(), false);
      assert.equal(await page.getByLabel('Use 7100/202').isChecked(), false);
      // An account for another paper may be ticked, with a note that warns only.
      await page.getByLabel('Use 9100/201').check();
      await stage.getByText('9100/201 Loan from Parent belongs on Loans from Group Companies.').waitFor();
      await page.getByLabel('Use 9100/201').uncheck();
      assert.equal(await stage.getByRole('list', { name: 'Account notes' }).count(), 0);

      // An answer asked for the accounts as they were is not shown once they changed.
      const late = await holdFirst(page, 'reconcile_population_to_gl', {
        notice: 'An answer for accounts no longer ticked.',
        source: 'cleaned-gl',
        accounts: [{ accountCode: '7100/201', accountName: 'Loan to Sub A', ledgerMoved: '1.00' }],
        balanced: null,
        debitTotal: null,
        creditTotal: null,
      });
      await page.getByLabel('Use 7100/202').check();
      await late.seen;
      await page.getByLabel('Use 7100/202').uncheck();
      await showStage(page, 'Reconcile & select');
      const rows = [['7100/201 Loan to Sub A', 'R100,000.00', 'R200,000.00', 'R300,000.00', 'R300,000.00', 'R0.00', 'None listed', 'Not listed']];
      await reconciliationReads(page, rows);
      await page.getByText(plannerNotice, { exact: true }).waitFor();
      late.release();
      await late.answered;
      // One more round trip through the program: the late answer has been taken by then.
      await savePaper(page);
      assert.deepEqual(await reconciliation(page), rows);
      assert.equal(await page.getByText('An answer for accounts no longer ticked.').count(), 0);
      await page.unrouteAll({ behavior: 'wait' });
      assert.deepEqual(saved(w).accounts, ['7100/201']);

      // The account's first item takes the exact comparative as its opening and its blank movements from the ledger.
      await page.getByRole('button', { name: 'Add an item' }).click();
      await status(page).getByText(/^Blank movement lines were filled from the general ledger\. Advances R200,000\.00\..*These figures are a suggestion until you confirm them\.$/).waitFor();
      await stageButton(page, 'Item testing').and(page.locator('[aria-current="step"]')).waitFor();
      await savePaper(page);
      const [first] = saved(w).items;
      assert.deepEqual([first.accountCode, first.opening, first.advances, first.repayments, first.movementSuggestion.confirmedBy], ['7100/201', '100000', '200000', '0', '']);
    } finally {
      await app.stop();
    }
  });

  it('lists the loans, refuses a selection that does not reconcile, records a full selection and keeps it when it goes stale', async () => {
    const w = world(paperOf({ accounts: ['7100/201', '7100/202'] }));
    const app = await openSavedPaper(w);
    try {
      const { page } = app;
      await showStage(page, 'Reconcile & select');
      await page.getByText('Next: list the loans inside the accounts you ticked', { exact: true }).waitFor();
      await page.getByText('If each ticked account is one loan, start from the trial balance:', { exact: true }).waitFor();
      // An issue put right on the Context page leads there.
      await showStage(page, 'Context');
      await page.getByLabel('Population scope and boundaries').fill('');
      await showStage(page, 'Reconcile & select');
      await page.getByText('Describe the population scope and choose its currency.', { exact: true }).waitFor();
      await page.getByRole('button', { name: 'Go to Context' }).click();
      await page.getByLabel('Population scope and boundaries').fill('Loans to the group companies in the 71xx accounts');
      await showStage(page, 'Reconcile & select');
      assert.equal(await page.getByRole('button', { name: 'Go to Context' }).count(), 0);

      await page.getByLabel('Selection rationale').fill('Every loan is tested.');
      await recordFails(page, noItemsIssue);
      assert.equal(await selectionStatus(page).textContent(), 'No selection recorded.');

      await page.getByRole('button', { name: 'List each ticked account as an item' }).click();
      await statusReads(page, 'One item per ticked account was started from the trial balance. Check each name and fill in its movements.');
      const listed = page.getByRole('list', { name: 'Listed items' });
      assert.deepEqual(await listed.locator('.tp-tick').allTextContents(), ['Loan to Sub A · R300,000.00', 'Loan to Sub B · R50,000.00']);
      await reconciliationReads(page, [
        ['7100/201 Loan to Sub A', 'R100,000.00', 'R200,000.00', 'R300,000.00', 'R300,000.00', 'R0.00', 'R300,000.00', 'R0.00'],
        ['7100/202 Loan to Sub B', 'Opening blank on the trial balance — read as nil', 'R40,000.00', 'R40,000.00', 'R50,000.00', 'R10,000.00', 'R50,000.00', 'R0.00'],
      ]);

      // A new item opens on the item-testing stage; unnamed and unvalued, it blocks the selection.
      await page.getByRole('button', { name: 'Add an item' }).click();
      await stageButton(page, 'Item testing').and(page.locator('[aria-current="step"]')).waitFor();
      await showStage(page, 'Reconcile & select');
      assert.deepEqual(await listed.locator('.tp-tick').allTextContents(), ['Loan to Sub A · R300,000.00', 'Loan to Sub B · R50,000.00', 'Unnamed item · Unknown']);
      await recordFails(page, "Complete each item's identity and selected account.");
      await page.getByText('Reconcile the complete instrument list to every selected TB account.', { exact: true }).waitFor();

      // Removing asks first; keeping it changes nothing.
      const question = 'Remove Unnamed item? A snapshot of the paper as it stands stays in the retained history, and a selection that used this item must be recorded again.';
      await page.getByRole('button', { name: 'Remove Unnamed item' }).click();
      await page.getByText(question, { exact: true }).waitFor();
      await page.getByRole('button', { name: 'Keep it' }).click();
      assert.equal(await page.getByText(question).count(), 0);
      assert.equal(await listed.locator('li').count(), 3);
      await page.getByRole('button', { name: 'Remove Unnamed item' }).click();
      await page.getByRole('button', { name: 'Yes, remove this item' }).click();
      await statusReads(page, 'Item removed. A snapshot of it stays in the retained history.');
      assert.equal(await listed.locator('li').count(), 2);

      // A targeted item needs its own reason.
      await page.getByLabel('Selection method').selectOption({ label: 'Targeted judgemental selection' });
      await listed.getByLabel('Loan to Sub A · R300,000.00').check();
      await recordFails(page, 'Record why each targeted item was selected.');

      // All listed items: the ticks are off, the selection is recorded and saved.
      await page.getByLabel('Selection method').selectOption({ label: 'All listed items' });
      assert.equal(await listed.getByLabel('Loan to Sub A · R300,000.00').isDisabled(), true);
      await page.getByLabel('Selection reference / seed (if applicable)').fill('WP 7.1');
      await page.getByRole('button', { name: 'Record selection' }).click();
      await statusReads(page, 'Selection recorded. Testing responses remain separate.');
      assert.equal(await failureLine(page).count(), 0);
      assert.equal(await selectionStatus(page).textContent(), '2 of 2 items selected (full).');
      await savePaper(page);
      const recorded = saved(w);
      assert.deepEqual(
        [recorded.selection.method, recorded.selection.reason, recorded.selection.seed, recorded.selection.ids],
        ['full', 'Every loan is tested.', 'WP 7.1', recorded.items.map((i) => i.id)],
      );
      assert.deepEqual(recorded.history.map((h) => h.reason), ['Item without a name removed']);

      // A changed currency makes the selection stale: it stays, and the paper as it was is archived.
      await showStage(page, 'Context');
      await page.getByLabel('Currency').selectOption('USD');
      await showStage(page, 'Reconcile & select');
      assert.equal(await selectionStatus(page).textContent(), 'Previous selection is stale; retained in the paper.');
      assert.equal(await page.getByRole('button', { name: 'Start selected item testing' }).isDisabled(), true);
      await savePaper(page);
      const stale = saved(w);
      assert.deepEqual(stale.history.map((h) => h.reason), ['Item without a name removed', 'Inputs or evidence changed after selection or sign-off']);
      assert.equal(stale.history[1].paper.currency, 'ZAR');
      assert.deepEqual(stale.selection, recorded.selection);

      // Back to the same inputs, the same selection is current again.
      await showStage(page, 'Context');
      await page.getByLabel('Currency').selectOption('ZAR');
      await showStage(page, 'Reconcile & select');
      assert.equal(await selectionStatus(page).textContent(), '2 of 2 items selected (full).');
      await page.getByRole('button', { name: 'Start selected item testing' }).click();
      await stageButton(page, 'Item testing').and(page.locator('[aria-current="step"]')).waitFor();
    } finally {
      await app.stop();
    }
  });

  it('draws the residual items by monetary unit through the native sampling command, the directed ones set aside', async () => {
    const w = world(
      paperOf({
        accounts: ['7100/201', '7100/202'],
        items: [
          itemOf('item-a', '7100/201', 'Sub A main loan', '250000'),
          itemOf('item-c', '7100/201', 'Sub A overdrawn', '50000', ''),
          itemOf('item-b', '7100/202', 'Sub B loan', '60000'),
          itemOf('item-d', '7100/202', 'Sub B credit', '-10000', 'Credit balance on a receivable'),
        ],
      }),
    );
    const app = await openSavedPaper(w);
    try {
      const { page } = app;
      await showStage(page, 'Reconcile & select');
      await page.getByLabel('Selection method').selectOption({ label: 'Directed items plus residual MUS' });
      await page.getByText('Tick directed items below. Unticked positive exposures form the residual MUS population.', { exact: true }).waitFor();
      await page.getByLabel('Selection rationale').fill('The credit is directed; MUS over the rest.');
      await recordFails(page, 'Confirm the ordinary sign, positive specific materiality, assertion, RMM, assurance and reproducible seed.');

      await page.getByLabel('Ordinary sign').selectOption({ label: 'Debit positive' });
      await page.getByLabel('Specific materiality').fill('100000');
      await page.getByLabel('Assertion').selectOption({ label: 'Existence' });
      await page.getByLabel('Risk of material misstatement').selectOption({ label: 'High' });
      await page.getByLabel('Other assurance obtained').selectOption({ label: 'None' });
      await page.getByText('Seed not generated', { exact: true }).waitFor();
      await page.getByRole('button', { name: 'Generate reproducible seed' }).click();
      const seed = await page.locator('.bp-seed').textContent();
      assert.match(seed, /^[0-9a-f]{64}$/);

      // The credit cannot be a monetary unit; directed, it needs its reason, and so does any other directed item.
      await recordFails(page, 'Residual MUS requires positive exposures. Select zero and opposite-sign items explicitly for directed review.');
      const listed = page.getByRole('list', { name: 'Listed items' });
      await listed.getByLabel('Sub B credit · (R10,000.00)').check();
      await listed.getByLabel('Sub A overdrawn · R50,000.00').check();
      await recordFails(page, 'Each directed item needs its own selection reason.');
      await listed.getByLabel('Sub A overdrawn · R50,000.00').uncheck();

      await page.getByRole('button', { name: 'Record selection' }).click();
      await statusReads(page, 'Selection recorded. Testing responses remain separate.');
      assert.equal(await selectionStatus(page).textContent(), '4 of 4 items selected (statistical).');
      await savePaper(page);
      const selection = saved(w).selection;
      assert.deepEqual(
        [selection.method, selection.seed, selection.targetedIds, selection.ids],
        ['statistical', seed, ['item-d'], ['item-d', 'item-a', 'item-c', 'item-b']],
      );
      // The command planned over the three residual items: 360000 at an interval of 100000 / 2.78.
      assert.match(selection.result.plan.populationAmount, /^360000(\.0+)?$/);
      assert.equal(selection.result.plan.sampleSize, 11);
      assert.deepEqual(selection.result.selection.selectedUnitIds, ['item-a', 'item-c', 'item-b']);
      assert.equal(saved(w).sampling.seed, seed);
    } finally {
      await app.stop();
    }
  });
});
