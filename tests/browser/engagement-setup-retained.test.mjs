// The set-up program's "3 Retained earnings" tab in Chromium, through the
// real program on a scratch papers root: the profit and retained-earnings
// bridge, the detailed closing-basis review with its AFS check, and the
// movement review after it, each read back from the paper on disk.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import { importSide, typeDate } from './opening-balance-steps.mjs';
import { writeWorkbook } from './planner-files.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ENGAGEMENT = { clientName: 'Acme', yearEnd: '2025-02-28' };
const BALANCE_DATE = '2024-02-29';
const PRIOR_FP = 'a'.repeat(64);
const CLIENT_FP = 'c'.repeat(64);
const SELECTION_FP = 'B'.repeat(64);

/** Today on this computer as the page writes it. */
function today() {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}
const shown = (iso) => `${iso.slice(8, 10)}/${iso.slice(5, 7)}/${iso.slice(0, 4)}`;

const cell = (row, column, value) => ({
  address: `${'ABCD'[column - 1]}${row}`,
  cellType: typeof value === 'number' ? 'n' : 's',
  columnNumber: column,
  formatted: String(value),
  hasCachedValue: true,
  raw: value,
  rowNumber: row,
});

/**
 * An accepted trial balance of rows [code, description, whole-rand amount, account type]
 * with a "Type" column the bridge classifies by.
 */
function source(role, fingerprint, specs) {
  const rows = specs.map(([code, description, amount, type], i) => {
    const n = i + 2;
    return {
      accountCode: code,
      amount: String(amount),
      cells: [cell(n, 1, code), cell(n, 2, description), cell(n, 3, amount), cell(n, 4, type)],
      description,
      disposition: 'accepted',
      id: `${fingerprint}:TB:${n}`,
      issues: [],
      sourceRowNumber: n,
    };
  });
  const total = specs.reduce((sum, spec) => sum + spec[2], 0);
  return {
    acceptedTotal: String(total),
    auditStatus: role === 'priorAuditedClosing' ? 'audited' : 'unaudited',
    basename: role === 'priorAuditedClosing' ? 'WTB.xlsx' : 'Client TB.xlsx',
    byteFingerprint: fingerprint,
    closingBasis: 'unclosed',
    headerCells: ['Account', 'Description', 'Balance', 'Type'].map((text, i) => cell(1, i + 1, text)),
    profitRepresentation: 'nominalAccounts',
    role,
    rows,
    scope: 'completeLedger',
    selection: {
      balanceDate: BALANCE_DATE,
      blankAsZero: false,
      codeColumn: 1,
      combinedColumn: null,
      confirmed: true,
      creditColumn: null,
      dashAsZero: false,
      debitColumn: null,
      descriptionColumn: 2,
      firstDataRow: 2,
      headerRow: 1,
      provider: role === 'priorAuditedClosing' ? 'caseware' : 'client',
      reportDate: null,
      role,
      sheetName: 'TB',
      signedBalanceColumn: 3,
    },
    selectionFingerprint: SELECTION_FP,
    sourceRevision: 1,
  };
}

const binding = (s) => `${s.role}:${s.byteFingerprint}:${s.selectionFingerprint}:${s.sourceRevision}`;

/** A stored paper of both sources under a current (empty) mapping. */
function paperOf(priorSpecs, clientSpecs, extra = {}) {
  const priorSource = source('priorAuditedClosing', PRIOR_FP, priorSpecs);
  const clientSource = source('clientOpeningComparative', CLIENT_FP, clientSpecs);
  return {
    ...ENGAGEMENT,
    clientSource,
    comparativeBasis: '',
    engagementType: '',
    mapping: { clientBinding: binding(clientSource), events: [], groups: [], priorBinding: binding(priorSource), revision: 0 },
    priorAuditStatus: 'audited',
    priorClosingDate: BALANCE_DATE,
    priorSource,
    provider: 'caseware',
    revision: 1,
    schemaVersion: 2,
    yearEndConfirmed: true,
    ...extra,
  };
}

// The audited file has one account of an unknown type; otherwise both files agree.
const AUDITED = [
  ['1000', 'Bank', 90, 'Bank'],
  ['2000', 'Creditors', -40, 'Current liabilities'],
  ['3000', 'Retained earnings', -50, 'Retained earnings'],
  ['4000', 'Sales', -30, 'Sales'],
  ['5000', 'Expenses', 20, 'Expenses'],
  ['9000', 'Suspense', 10, 'Misc'],
];
const CLIENT = [
  ['1000', 'Bank', 100, 'Bank'],
  ['2000', 'Creditors', -40, 'Current liabilities'],
  ['3000', 'Retained earnings', -50, 'Retained earnings'],
  ['4000', 'Sales', -30, 'Sales'],
  ['5000', 'Expenses', 20, 'Expenses'],
];

// Five balance-sheet accounts in each file; the client moved 10 from creditors into the bank.
const MOVED_PRIOR = [
  ['1000', 'Bank', 100, 'Bank'],
  ['1100', 'Debtors', 30, 'Current assets'],
  ['1500', 'Equipment', 50, 'Fixed assets'],
  ['2000', 'Creditors', -40, 'Current liabilities'],
  ['2500', 'Loan', -20, 'Term liabilities'],
  ['3000', 'Retained earnings', -100, 'Retained earnings'],
  ['4000', 'Sales', -50, 'Sales'],
  ['5000', 'Expenses', 30, 'Expenses'],
];
const MOVED_CLIENT = MOVED_PRIOR.map((spec) => (spec[0] === '1000' ? [...spec.slice(0, 2), 110, spec[3]] : spec[0] === '2000' ? [...spec.slice(0, 2), -50, spec[3]] : spec));

/** A papers root with the engagement Acme and its stored paper. */
function world(paper) {
  const papers = realpathSync(mkdtempSync(join(tmpdir(), 'ledvik-retained-')));
  const folder = join(papers, 'engagements', 'Acme-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(ENGAGEMENT));
  writeFileSync(join(papers, 'current-client.json'), JSON.stringify(ENGAGEMENT));
  const paperFile = join(folder, 'opening-balance.v1.json');
  writeFileSync(paperFile, JSON.stringify(paper, null, 2));
  return {
    papers,
    paperFile,
    stored: () => JSON.parse(readFileSync(paperFile, 'utf8')),
    cleanup: () => rmSync(papers, { recursive: true, force: true }),
  };
}

async function waitFor(check, what) {
  for (let i = 0; i < 200; ++i) {
    const value = await check();
    if (value) return value;
    await sleep(50);
  }
  assert.fail(`waited for ${what}`);
}

/** The program on the world's papers root, at the retained-earnings tab. */
async function openTab(w, dialogAnswers) {
  const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: w.papers }, dialogAnswers });
  const loaded = await app.invoke('load_opening_balance_setup', { root: w.papers, ...ENGAGEMENT });
  if (!loaded.ok) await app.stop();
  assert.equal(loaded.ok, true, JSON.stringify(loaded));
  await reopen(app.page, false);
  return app;
}

/** Opens the opening-balance page (leaving it first when asked) at "3 Retained earnings". */
async function reopen(page, leave = true) {
  if (leave) {
    await page.getByRole('button', { name: 'Back to Audit tools' }).click();
    const unsaved = page.getByRole('dialog', { name: 'Unsaved changes' });
    if (await unsaved.isVisible().catch(() => false)) await unsaved.getByRole('button', { name: 'Discard changes' }).click();
  }
  await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
  await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
  await page.getByRole('tab', { name: '3 Retained earnings' }).click();
}

/** Another window saves the stored paper again, so this window's next save meets a newer revision. */
async function saveElsewhere(app, w, change = (p) => p) {
  const args = { root: w.papers, ...ENGAGEMENT };
  const loaded = await app.invoke('load_opening_balance_setup', args);
  assert.equal(loaded.ok, true, JSON.stringify(loaded));
  const saved = await app.invoke('save_opening_balance_setup', { ...args, paper: change(loaded.value) });
  assert.equal(saved.ok, true, JSON.stringify(saved));
  return saved.value;
}

const bridgeOf = (page) => page.getByRole('region', { name: 'Profit and retained earnings' });
const detailOf = (page) => page.getByRole('region', { name: 'Detailed bridge and AFS check' });
const subnav = (page) => page.getByRole('navigation', { name: 'Adjustments' });
const text = async (locator) => (await locator.textContent()).replace(/\s+/g, ' ').trim();

/** The AFS inputs of the detailed screen, filled for a credit of `magnitude` whole rand. */
async function fillAfs(detail, magnitude) {
  const afs = detail.getByRole('region', { name: 'Prior audited AFS retained earnings' });
  await afs.getByLabel('Reported magnitude').fill(magnitude);
  await afs.getByLabel('Reported magnitude').blur();
  await afs.getByLabel('version', { exact: true }).fill('Signed AFS 2024');
  await afs.getByLabel('reference', { exact: true }).fill('AFS p. 4');
  await afs.getByLabel('I checked the AFS period, version and reference against this source.').check();
}

/** Confirms the bridge from the inference, then the AFS check at `afs`, after `adjust` works on the detailed screen. */
async function confirmAll(page, afs, adjust = async () => {}) {
  const bridge = bridgeOf(page);
  await bridge.getByLabel('Reviewed by').fill('Thandi Mokoena');
  await bridge.getByRole('button', { name: 'Confirm this bridge' }).click();
  await bridge.getByText('Profit and retained-earnings bridge confirmed and saved.').waitFor();
  await bridge.getByRole('button', { name: 'Detailed bridge and AFS check' }).click();
  const detail = detailOf(page);
  await adjust(detail);
  await fillAfs(detail, afs);
  await detail.getByLabel('Confirmed by').fill('Thandi Mokoena');
  await typeDate(detail.getByLabel('Confirmation date'), '01/03/2024');
  await detail.getByRole('button', { name: 'Confirm bridge checks' }).click();
  await detail.getByRole('button', { name: 'Save closing-basis review' }).click();
  await detail.getByText('Closing-basis review saved for this engagement.').waitFor();
}

const focusedText = (page) => page.evaluate(() => document.activeElement?.textContent?.trim() ?? '');
const rowOf = (fingerprint, n) => `${fingerprint}:TB:${n}`;

describe('the retained-earnings tab', () => {
  it('confirms the bridge from the inference, refuses a failed save, keeps a confirmed side and opens movements only after the AFS check', async () => {
    const w = world(paperOf(AUDITED, CLIENT));
    const app = await openTab(w);
    const { page } = app;
    try {
      const bridge = bridgeOf(page);
      await bridge.getByRole('heading', { name: 'Profit and retained earnings' }).waitFor();
      await bridge.getByText('Balances at 29/02/2024; raw debits positive', { exact: false }).waitFor();
      const audited = bridge.getByRole('group', { name: 'Question about the audited file' });
      assert.equal(
        await text(audited.locator('p')),
        "1 account in the audited file (9000) sits outside its account types, together 10.00.",
      );
      assert.equal(await bridge.getByRole('group', { name: 'Question about the client file' }).count(), 0);
      const table = bridge.getByRole('table', { name: 'Retained earnings source comparison' });
      const row = (label) => table.locator('tr', { has: page.getByRole('rowheader', { name: label, exact: true }) }).locator('td').allTextContents();
      assert.deepEqual(await row('Already transferred?'), ['Needs your answer', 'Not yet; the open balances are added']);
      assert.deepEqual(await row('Comparable opening retained income'), ['—', '(60.00)']);
      await bridge.getByLabel('Reviewed by').fill('Thandi Mokoena');
      const confirm = bridge.getByRole('button', { name: 'Confirm this bridge' });
      // The reviewer's box and the button beside it stand apart.
      const [box, button] = [await bridge.getByLabel('Reviewed by').boundingBox(), await confirm.boundingBox()];
      assert.ok(button.x - (box.x + box.width) >= 4 || button.y - (box.y + box.height) >= 4, `${JSON.stringify({ box, button })}`);
      assert.equal(await confirm.isDisabled(), true);
      await bridge.getByText('Answer the question above first.').waitFor();

      // The balance-sheet answer removes the audited question; no other follows.
      await audited.getByRole('button', { name: 'They are balance-sheet accounts' }).click();
      assert.equal(await audited.count(), 0);
      assert.deepEqual(await row('Comparable opening retained income'), ['(60.00)', '(60.00)']);
      assert.deepEqual(await row('Already transferred?'), ['Not yet; the open balances are added', 'Not yet; the open balances are added']);
      assert.equal(await confirm.isDisabled(), false);

      // Another window saved meanwhile: the confirmation is refused and the name kept.
      await saveElsewhere(app, w);
      await confirm.click();
      await bridge.getByText('The bridge could not be saved. Nothing was confirmed; try again.').waitFor();
      assert.equal(await bridge.getByLabel('Reviewed by').inputValue(), 'Thandi Mokoena');
      assert.equal(w.stored().closing, undefined);

      // Opened afresh: the answer is asked again, and the confirmation saves both inferred reviews.
      await reopen(page);
      await bridgeOf(page).getByRole('group', { name: 'Question about the audited file' }).getByRole('button', { name: 'They are balance-sheet accounts' }).click();
      await bridgeOf(page).getByLabel('Reviewed by').fill('Thandi Mokoena');
      await bridgeOf(page).getByRole('button', { name: 'Confirm this bridge' }).click();
      await bridgeOf(page).getByText('Profit and retained-earnings bridge confirmed and saved.').waitFor();
      let onDisk = w.stored();
      for (const review of [onDisk.closing.priorReview, onDisk.closing.clientReview]) {
        assert.deepEqual([review.confirmed, review.coverageConfirmed, review.actor, review.reviewedOn], [true, true, 'Thandi Mokoena', today()]);
      }
      assert.deepEqual([onDisk.closing.revision, onDisk.closing.confirmationKey ?? null, onDisk.closingHistory], [1, null, undefined]);
      assert.equal(await text(bridgeOf(page).locator('.bridge-confirmed')), `Confirmed by Thandi Mokoena on ${shown(today())}.`);
      const movements = subnav(page).getByRole('button', { name: 'Movements after the AFS check' });
      assert.equal(await movements.isDisabled(), true);

      // The detailed AFS check: the confirmation date is the date field, so a date it cannot read is
      // refused there, in its form, and the checks cannot be confirmed with it.
      await bridgeOf(page).getByRole('button', { name: 'Detailed bridge and AFS check' }).click();
      const detail = detailOf(page);
      // Its comparisons name each line as a person does, never by the mapping's own key.
      await detail.getByText('Nominal Prior row only: prior -30, client 0, difference 30').waitFor();
      await detail.getByText('Nominal Client row only: prior 0, client 20, difference 20').waitFor();
      const [note, confirmedBy] = [await detail.getByLabel('Review note').boundingBox(), await detail.getByLabel('Confirmed by').boundingBox()];
      assert.ok(confirmedBy.x - (note.x + note.width) >= 4 || confirmedBy.y - (note.y + note.height) >= 4, `${JSON.stringify({ note, confirmedBy })}`);
      assert.doesNotMatch(await detail.innerText(), /exact:|unmatched-(prior|client):/);
      await fillAfs(detail, '60');
      await detail.getByLabel('Confirmed by').fill('Thandi Mokoena');
      // Enter leaves the refused text and its refusal showing (Escape would drop both).
      await detail.getByLabel('Confirmation date').fill('1/3/2024');
      await detail.getByLabel('Confirmation date').press('Enter');
      await detail.getByText('Please enter the date as dd/mm/yyyy.').waitFor();
      const confirmChecks = detail.getByRole('button', { name: 'Confirm bridge checks' });
      assert.equal(await confirmChecks.isDisabled(), true);
      const saveReview = detail.getByRole('button', { name: 'Save closing-basis review' });
      assert.equal(w.stored().closing.revision, 1);

      // A manual profit typed and cleared stays incomplete and keeps the checks closed.
      const manual = detail.getByRole('region', { name: 'Optional manual profit corroboration' });
      const confirmedAs = async (date) => {
        await detail.getByLabel('Confirmed by').fill('Thandi Mokoena');
        await typeDate(detail.getByLabel('Confirmation date'), date);
      };
      await confirmedAs('01/03/2024');
      assert.equal(await confirmChecks.isDisabled(), false);
      await manual.getByLabel('Signed amount').fill('5');
      await manual.getByLabel('Signed amount').fill('');
      await manual.getByLabel('Signed amount').blur();
      assert.equal(await manual.getByLabel('Period').inputValue(), BALANCE_DATE);
      // Editing the manual profit withdrew the confirmation fields; given again, the checks stay closed.
      assert.equal(await detail.getByLabel('Confirmed by').inputValue(), '');
      await confirmedAs('01/03/2024');
      assert.equal(await confirmChecks.isDisabled(), true);
      await manual.getByLabel('Signed amount').fill('(10)');
      await manual.getByLabel('Signed amount').blur();
      await manual.getByLabel('Reference').fill('Management accounts');
      await confirmedAs('01/03/2024');
      await confirmChecks.click();
      await detail.getByText('Bridge checks confirmed. Save this decision.').waitFor();
      await detail.getByText('Confirmed for the current source pair and evidence.').waitFor();
      await saveReview.click();
      await detail.getByText('Closing-basis review saved for this engagement.').waitFor();
      onDisk = w.stored();
      assert.equal(onDisk.closing.revision, 2);
      assert.equal(typeof onDisk.closing.confirmationKey, 'string');
      assert.deepEqual([onDisk.closing.confirmedBy, onDisk.closing.confirmedOn], ['Thandi Mokoena', '2024-03-01']);
      assert.deepEqual(onDisk.closing.manualProfit, { amount: '-10', period: BALANCE_DATE, reference: 'Management accounts' });
      assert.equal(onDisk.closingHistory.length, 1);
      assert.equal(await movements.isDisabled(), false);

      // The bridge's AFS note agrees with the audited target.
      await subnav(page).getByRole('button', { name: 'Profit and retained earnings' }).click();
      assert.equal(
        await text(bridgeOf(page).locator('.bridge-afs')),
        'Independent AFS retained earnings: (60.00) · audited TB target: (60.00). Arithmetic agrees; period and version review remains separate.',
      );

      // The client side unconfirmed in the detail; confirming the bridge again keeps the audited review as it was.
      await bridgeOf(page).getByRole('button', { name: 'Detailed bridge and AFS check' }).click();
      await detail.getByRole('button', { name: 'Undo client source confirmation' }).click();
      await detail.getByText('Source review changed. Confirm this source and the checks again.').waitFor();
      await saveReview.click();
      await detail.getByText('Closing-basis review saved for this engagement.').waitFor();
      assert.equal(await movements.isDisabled(), true);
      const auditedBefore = w.stored().closing.priorReview;
      await subnav(page).getByRole('button', { name: 'Profit and retained earnings' }).click();
      await bridgeOf(page).getByLabel('Reviewed by').fill('Sipho Dlamini');
      await bridgeOf(page).getByRole('button', { name: 'Confirm this bridge' }).click();
      await bridgeOf(page).getByText('Profit and retained-earnings bridge confirmed and saved.').waitFor();
      onDisk = w.stored();
      assert.deepEqual(onDisk.closing.priorReview, auditedBefore);
      assert.deepEqual([onDisk.closing.clientReview.actor, onDisk.closing.clientReview.confirmed], ['Sipho Dlamini', true]);
      assert.deepEqual([onDisk.closing.confirmationKey ?? null, onDisk.closing.confirmedBy, onDisk.closing.revision], [null, '', 4]);
      assert.equal(await text(bridgeOf(page).locator('.bridge-confirmed')), `Confirmed by Thandi Mokoena, Sipho Dlamini on ${shown(today())}.`);
      assert.equal(await movements.isDisabled(), true);
    } finally {
      await app.stop();
      w.cleanup();
    }
  });
  it('confirms the bridge after an account was classified on the compare tab', async () => {
    const w = world(paperOf(AUDITED, CLIENT));
    const app = await openTab(w);
    const { page } = app;
    try {
      // The audited 9000 classified before the bridge was ever opened: the closing review is saved with that class only.
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await page.getByText('Classification review and source evidence').click();
      await page.getByLabel('Class of 9000 (audited)').selectOption('incomeStatement');
      await page.getByText('Classification saved.', { exact: true }).waitFor();
      const classified = w.stored().closing;
      assert.deepEqual(classified.priorReview.accountClasses, { [rowOf(PRIOR_FP, 7)]: 'incomeStatement' });
      assert.equal(classified.clientReview.confirmed, false);

      await page.getByRole('tab', { name: '3 Retained earnings' }).click();
      const bridge = bridgeOf(page);
      await bridge.getByRole('heading', { name: 'Profit and retained earnings' }).waitFor();
      const table = bridge.getByRole('table', { name: 'Retained earnings source comparison' });
      const row = (label) => table.locator('tr', { has: page.getByRole('rowheader', { name: label, exact: true }) }).locator('td').allTextContents();
      // Neither side is left waiting for an answer to a question that is not on screen.
      assert.deepEqual(await row('Already transferred?'), ['Not yet; the open balances are added', 'Not yet; the open balances are added']);
      assert.deepEqual(await row('Comparable opening retained income'), ['(50.00)', '(60.00)']);
      assert.equal(await bridge.getByRole('group', { name: /^Question about the/ }).count(), 0);
      assert.equal(await bridge.getByText('Answer the question above first.').count(), 0);
      await bridge.getByLabel('Reviewed by').fill('Thandi Mokoena');
      await bridge.getByRole('button', { name: 'Confirm this bridge' }).click();
      await bridge.getByText('Profit and retained-earnings bridge confirmed and saved.').waitFor();
      const onDisk = w.stored().closing;
      assert.deepEqual([onDisk.priorReview.confirmed, onDisk.clientReview.confirmed], [true, true]);
      assert.deepEqual(onDisk.priorReview.accountClasses, { [rowOf(PRIOR_FP, 7)]: 'incomeStatement' });
      assert.deepEqual(onDisk.priorReview.profitRowIds, [rowOf(PRIOR_FP, 5), rowOf(PRIOR_FP, 6), rowOf(PRIOR_FP, 7)]);
      assert.equal(await text(bridge.locator('.bridge-confirmed')), `Confirmed by Thandi Mokoena on ${shown(today())}.`);
    } finally {
      await app.stop();
      w.cleanup();
    }
  });
  it('takes the answer to the question a classification on the compare tab left open', async () => {
    const w = world(paperOf(AUDITED, CLIENT));
    const app = await openTab(w);
    const { page } = app;
    try {
      // Another audited account classified while 9000 is still unplaced: the saved review cannot bridge by itself.
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await page.getByText('Classification review and source evidence').click();
      await page.getByLabel('Class of 2000 (audited)').selectOption('balanceSheet');
      await page.getByText('Classification saved.', { exact: true }).waitFor();
      await page.getByRole('tab', { name: '3 Retained earnings' }).click();
      const bridge = bridgeOf(page);
      const audited = bridge.getByRole('group', { name: 'Question about the audited file' });
      await audited.getByRole('button', { name: 'They are balance-sheet accounts' }).click();
      assert.equal(await audited.count(), 0);
      const table = bridge.getByRole('table', { name: 'Retained earnings source comparison' });
      const row = (label) => table.locator('tr', { has: page.getByRole('rowheader', { name: label, exact: true }) }).locator('td').allTextContents();
      assert.deepEqual(await row('Comparable opening retained income'), ['(60.00)', '(60.00)']);
      assert.equal(await bridge.getByText('Answer the question above first.').count(), 0);
      await bridge.getByLabel('Reviewed by').fill('Thandi Mokoena');
      await bridge.getByRole('button', { name: 'Confirm this bridge' }).click();
      await bridge.getByText('Profit and retained-earnings bridge confirmed and saved.').waitFor();
      const onDisk = w.stored().closing;
      assert.deepEqual(onDisk.priorReview.accountClasses, { [rowOf(PRIOR_FP, 3)]: 'balanceSheet' });
      assert.deepEqual([onDisk.priorReview.confirmed, onDisk.priorReview.basis, onDisk.clientReview.confirmed], [true, 'unclosed', true]);
    } finally {
      await app.stop();
      w.cleanup();
    }
  });
  it('says which chosen classes a confirmation changes, and why, before anything is stored', async () => {
    const w = world(paperOf(AUDITED, CLIENT));
    const app = await openTab(w);
    const { page } = app;
    try {
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await page.getByText('Classification review and source evidence').click();
      await page.getByLabel('Class of 2000 (audited)').selectOption('otherEquity');
      await page.getByText('Classification saved.', { exact: true }).waitFor();
      await page.getByRole('tab', { name: '3 Retained earnings' }).click();
      const bridge = bridgeOf(page);
      const question = bridge.getByRole('group', { name: 'Question about the audited file' });
      await bridge.getByRole('heading', { name: 'Profit and retained earnings' }).waitFor();
      if ((await question.count()) > 0) await question.getByRole('button', { name: 'They are balance-sheet accounts' }).click();
      await bridge.getByLabel('Reviewed by').fill('Thandi Mokoena');
      const before = JSON.stringify(w.stored().closing);
      await bridge.getByRole('button', { name: 'Confirm this bridge' }).click();
      const changes = bridge.getByRole('alertdialog', { name: 'Classes that change on confirmation' });
      await changes.getByText(/^Audited file: 2000 .* becomes Balance sheet \(chosen: Other equity\), because a confirmed bridge keeps a line as other equity only with its evidence, given in the detailed bridge\.$/).waitFor();
      assert.equal(JSON.stringify(w.stored().closing), before, 'nothing is stored before the changes are confirmed');
      // The list takes the focus; Escape goes back to the confirm button as "Go back" does.
      assert.equal(await changes.evaluate((el) => el.contains(document.activeElement)), true);
      await page.keyboard.press('Escape');
      assert.equal(await changes.count(), 0);
      assert.equal(await bridge.getByRole('button', { name: 'Confirm this bridge' }).evaluate((el) => el === document.activeElement), true);
      await bridge.getByRole('button', { name: 'Confirm this bridge' }).click();
      await changes.getByRole('button', { name: 'Go back' }).click();
      assert.equal(await changes.count(), 0);
      assert.equal(JSON.stringify(w.stored().closing), before);
      // A tab switch away and back keeps the reviewer's name.
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await page.getByRole('tab', { name: '1 Compare', selected: true }).waitFor();
      await page.getByRole('tab', { name: '3 Retained earnings' }).click();
      assert.equal(await bridge.getByLabel('Reviewed by').inputValue(), 'Thandi Mokoena');

      await bridge.getByRole('button', { name: 'Confirm this bridge' }).click();
      await changes.getByRole('button', { name: 'Confirm with these changes' }).click();
      await bridge.getByText('Profit and retained-earnings bridge confirmed and saved.').waitFor();
      assert.deepEqual([w.stored().closing.priorReview.confirmed, w.stored().closing.clientReview.confirmed], [true, true]);
    } finally {
      await app.stop();
      w.cleanup();
    }
  });
  it('edits each side row by row, pages and searches the rows, keeps every save in the history and keeps a failed save on screen', async () => {
    const items = Array.from({ length: 120 }, (_, i) => [`6${String(i).padStart(3, '0')}`, `Item ${i + 1}`, 0, 'Expenses']);
    const w = world(paperOf(CLIENT, [...CLIENT, ...items]));
    const app = await openTab(w);
    const { page } = app;
    try {
      await subnav(page).getByRole('button', { name: 'Detailed bridge and AFS check' }).click();
      const detail = detailOf(page);
      const prior = detail.getByRole('region', { name: 'Prior audited closing' });
      const client = detail.getByRole('region', { name: 'Client opening/comparative' });
      const caption = (panel) => panel.locator('caption').textContent();

      // A search that matches nothing: no rows and no paging line on either side.
      await prior.getByLabel('Find source row').fill('zzz');
      assert.equal(await caption(prior), 'Prior audited closing source rows · 0 filtered');
      assert.equal(await caption(client), 'Client opening/comparative source rows · 0 filtered');
      assert.equal(await detail.locator('.closing-paging').count(), 0);
      assert.equal(await client.locator('tbody tr').count(), 0);

      // 120 matching rows page by fifty.
      await client.getByLabel('Find source row').fill('item');
      assert.equal(await caption(client), 'Client opening/comparative source rows · 120 filtered');
      const paging = client.locator('.closing-paging');
      assert.match(await text(paging), /^Rows 1–50 of 120\./);
      assert.equal(await client.getByRole('button', { name: 'Previous client' }).isDisabled(), true);
      await client.getByRole('button', { name: 'Next client' }).click();
      assert.match(await text(paging), /^Rows 51–100 of 120\./);
      await client.getByRole('button', { name: 'Next client' }).click();
      assert.match(await text(paging), /^Rows 101–120 of 120\./);
      assert.equal(await client.getByRole('button', { name: 'Next client' }).isDisabled(), true);
      assert.equal(await client.locator('tbody tr').count(), 20);
      await prior.getByLabel('Find source row').fill('');

      // Remaining P&L ticked on an RE row moves it.
      const sales = rowOf(PRIOR_FP, 5);
      const creditors = rowOf(PRIOR_FP, 3);
      await prior.getByLabel('RE 4000 Sales').check();
      await prior.getByLabel('Remaining P&L 4000 Sales').check();
      assert.equal(await prior.getByLabel('RE 4000 Sales').isChecked(), false);
      assert.equal(await prior.getByLabel('Remaining P&L 4000 Sales').isChecked(), true);
      await detail.getByText('Source review changed. Confirm this source and the checks again.').waitFor();

      // The only direct-equity row: unticked it drops its evidence, ticked again it starts empty.
      await prior.getByLabel('Direct equity 2000 Creditors').check();
      await prior.getByLabel('Direct-equity evidence for 2000').fill('Board minute 12');
      await prior.getByLabel('Direct equity 2000 Creditors').uncheck();
      assert.equal(await prior.getByLabel('Direct-equity evidence for 2000').count(), 0);
      await prior.getByLabel('Direct equity 2000 Creditors').check();
      assert.equal(await prior.getByLabel('Direct-equity evidence for 2000').inputValue(), '');

      // A remaining portion under "Partly closed" stays stored when the basis changes away.
      await prior.getByLabel('Closing basis').selectOption({ label: 'Partly closed' });
      await prior.getByText('4000 Sales · original -30', { exact: true }).waitFor();
      const portion = prior.getByLabel('Signed remaining portion');
      assert.equal(await portion.inputValue(), '-R 30');
      await portion.fill('-20');
      await portion.blur();
      assert.equal(await portion.inputValue(), '-R 20');
      await prior.getByLabel('Portion evidence').fill('Partial transfer minute');
      await prior.getByLabel('Closing basis').selectOption({ label: 'Unclosed' });
      assert.equal(await prior.getByLabel('Signed remaining portion').count(), 0);

      const saveReview = detail.getByRole('button', { name: 'Save closing-basis review' });
      await saveReview.click();
      await detail.getByText('Closing-basis review saved for this engagement.').waitFor();
      let review = w.stored().closing.priorReview;
      assert.deepEqual([review.retainedRowIds, review.profitRowIds, review.equityRowIds], [[], [sales], [creditors]]);
      assert.deepEqual([review.accountClasses[sales], review.accountClasses[creditors], review.basis], ['incomeStatement', 'otherEquity', 'unclosed']);
      assert.deepEqual(review.equityEvidence, {});
      assert.deepEqual(review.profitPortions, { [sales]: { amount: '-20', evidence: 'Partial transfer minute' } });

      // Ten saves from a paper without a closing paper keep nine earlier ones.
      for (let n = 2; n <= 10; ++n) {
        await saveReview.click();
        await waitFor(() => w.stored().closing.revision === n, `closing save ${n}`);
      }
      assert.equal(w.stored().closingHistory.length, 9);
      assert.deepEqual(
        w.stored().closingHistory.map((c) => c.revision),
        [1, 2, 3, 4, 5, 6, 7, 8, 9],
      );

      // Leaving with an edit asks; Escape stays, with focus back where it was.
      await detail.getByLabel('Review note').fill('Pending the AFS');
      await page.getByRole('tab', { name: '1 Compare' }).click();
      const dialog = page.getByRole('dialog', { name: 'Unsaved closing-basis review' });
      await dialog.getByText('Your closing-basis changes are not saved.').waitFor();
      assert.equal(await focusedText(page), 'Save and return');
      await page.keyboard.press('Shift+Tab');
      assert.equal(await focusedText(page), 'Continue review');
      await page.keyboard.press('Tab');
      assert.equal(await focusedText(page), 'Save and return');
      await page.keyboard.press('Escape');
      assert.equal(await dialog.count(), 0);
      assert.match(await focusedText(page), /Compare/);
      await page.getByRole('tab', { name: '3 Retained earnings', selected: true }).waitFor();

      // A failing "Save and return" keeps the dialog, the edit and says so.
      await saveElsewhere(app, w);
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await dialog.getByRole('button', { name: 'Save and return' }).click();
      await detail.getByText('Save failed. Your review remains on screen.').waitFor();
      assert.equal(await dialog.count(), 1);
      assert.equal(await detail.getByLabel('Review note').inputValue(), 'Pending the AFS');
      await dialog.getByRole('button', { name: 'Continue review' }).click();
      assert.equal(await dialog.count(), 0);
      assert.equal(w.stored().closing.note, '');
    } finally {
      await app.stop();
      w.cleanup();
    }
  });

  it('keeps a review date typed in the ISO form as the confirmation date beside it does', async () => {
    const w = world(paperOf(AUDITED, CLIENT));
    const app = await openTab(w);
    const { page } = app;
    try {
      await subnav(page).getByRole('button', { name: 'Detailed bridge and AFS check' }).click();
      const detail = detailOf(page);
      const prior = detail.getByRole('region', { name: 'Prior audited closing' });
      await prior.getByLabel('Basis and period evidence').fill('Signed AFS 2024, note 12');
      await prior.getByLabel('Reviewed by').fill('Thandi Mokoena');
      const reviewDate = prior.getByLabel('Review date');
      const evidenceNeeded = prior.getByText('Enter the source evidence, reviewer and review date, then confirm this source basis.', { exact: false });
      await prior.getByRole('button', { name: 'Confirm prior source basis' }).click();
      await evidenceNeeded.waitFor();
      // Typed with the calendar open, which Tab then shuts: the date is taken and confirmed.
      await reviewDate.click();
      await reviewDate.pressSequentially('2025-04-15');
      await page.keyboard.press('Tab');
      assert.equal(await prior.getByRole('dialog', { name: 'Choose date' }).count(), 0);
      assert.equal(await reviewDate.inputValue(), '15/04/2025');
      await prior.getByRole('button', { name: 'Confirm prior source basis' }).click();
      assert.equal(await reviewDate.inputValue(), '15/04/2025');
      await prior.getByText('Review needed: Confirm the row-coverage checkbox', { exact: false }).waitFor();
      assert.equal(await evidenceNeeded.count(), 0);
    } finally {
      await app.stop();
      w.cleanup();
    }
  });

  it('refuses a source confirmed without a retained-earnings row and flags an AFS figure without an audited comparable', async () => {
    const w = world(paperOf(AUDITED, CLIENT));
    const app = await openTab(w);
    const { page } = app;
    try {
      await subnav(page).getByRole('button', { name: 'Detailed bridge and AFS check' }).click();
      const detail = detailOf(page);
      await detail.getByRole('button', { name: 'Confirm prior source basis' }).click();
      await detail.getByRole('button', { name: 'Save closing-basis review' }).click();
      await detail.getByText('Save failed. Your review remains on screen.').waitFor();
      assert.equal(w.stored().closing, undefined);
      assert.equal(w.stored().revision, 1);

      await detail.getByRole('button', { name: 'Undo prior source confirmation' }).click();
      await fillAfs(detail, '60');
      await detail.getByRole('button', { name: 'Save closing-basis review' }).click();
      await detail.getByText('Closing-basis review saved for this engagement.').waitFor();
      await subnav(page).getByRole('button', { name: 'Profit and retained earnings' }).click();
      assert.equal(
        await text(bridgeOf(page).locator('.bridge-afs')),
        'Independent AFS retained earnings: (60.00) · audited TB target: —. These values conflict; both remain visible for review.',
      );
    } finally {
      await app.stop();
      w.cleanup();
    }
  });
  it('reviews the residual groups after the AFS check: selections, decisions, stale reviews and their history, a refused save', async () => {
    const w = world(paperOf(MOVED_PRIOR, MOVED_CLIENT));
    const app = await openTab(w);
    const { page } = app;
    try {
      await confirmAll(page, '120');
      const movementsButton = subnav(page).getByRole('button', { name: 'Movements after the AFS check' });
      await movementsButton.click();
      const screen = page.getByRole('region', { name: 'Movement review' });
      await screen.getByRole('heading', { name: 'Review like-for-like differences' }).waitFor();
      const group = (side, n) => `unmatched-${side}:${rowOf(side === 'prior' ? PRIOR_FP : CLIENT_FP, n)}`;
      const tick = (side, n) => screen.getByLabel(`Select observed ${group(side, n)}`);
      const remaining = screen.getByText('nonzero residual groups remain after confirmed treatments', { exact: false });
      assert.match(await text(remaining), /^12 nonzero/);
      assert.equal(await screen.getByRole('table', { name: 'Like-for-like residual groups' }).locator('tbody tr').count(), 16);

      // No saved review: leaving asks nothing.
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await page.getByRole('tab', { name: '1 Compare', selected: true }).waitFor();
      await page.getByRole('tab', { name: '3 Retained earnings' }).click();
      await movementsButton.click();

      // One or five ticks leave the selection closed; three that do not cancel are refused.
      const review = screen.getByRole('button', { name: 'Review selected observed differences' });
      await tick('prior', 2).check();
      assert.equal(await review.isDisabled(), true);
      for (const [side, n] of [['prior', 3], ['client', 2], ['client', 3], ['prior', 4]]) await tick(side, n).check();
      assert.equal(await review.isDisabled(), true);
      await tick('client', 3).uncheck();
      await tick('prior', 4).uncheck();
      await review.click();
      await screen.getByRole('alert').filter({ hasText: 'The chosen lines do not balance. Choose lines whose differences net to zero.' }).waitFor();

      // Debtors on both sides cancel: confirming consumes both groups, unconfirming reopens them.
      for (const [side, n] of [['prior', 2], ['client', 2]]) await tick(side, n).uncheck();
      await tick('client', 3).check();
      await review.click();
      const panel = screen.getByRole('region', { name: 'Selected movement candidate' });
      await panel.getByRole('heading', { name: 'Observed candidate · Client row only + Prior row only' }).waitFor();
      await panel.getByLabel('Auditor movement treatment').selectOption('reclassification');
      await panel.getByLabel('Movement decision note').fill('Debtors presented in both files');
      await panel.getByRole('button', { name: 'Confirm selected treatment' }).click();
      await screen.getByText('Movement decision changed. Save it to keep the history.').waitFor();
      assert.match(await text(remaining), /^10 nonzero/);
      const stateOf = (id) => screen.getByRole('row', { name: new RegExp(id.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')) }).locator('td').nth(6).textContent();
      assert.equal(await stateOf(group('prior', 3)), 'Consumed by confirmed treatment');
      await panel.getByRole('button', { name: 'Unconfirm treatment' }).click();
      assert.match(await text(remaining), /^12 nonzero/);
      assert.equal(await stateOf(group('prior', 3)), 'Open');
      await panel.getByRole('button', { name: 'Confirm selected treatment' }).click();
      assert.match(await text(remaining), /^10 nonzero/);

      // A rejected candidate cannot be unconfirmed, note or not.
      await tick('prior', 3).uncheck();
      await tick('client', 3).uncheck();
      await tick('prior', 4).check();
      await tick('client', 4).check();
      await review.click();
      await panel.getByLabel('Movement decision note').fill('Equipment agrees in substance');
      await panel.getByRole('button', { name: 'Reject candidate' }).click();
      await panel.getByText('Saved decision: rejected · no treatment · Equipment agrees in substance').waitFor();
      assert.equal(await panel.getByRole('button', { name: 'Unconfirm treatment' }).isDisabled(), true);

      await screen.getByRole('button', { name: 'Save movement review' }).click();
      await screen.getByText('Movement review saved.').waitFor();
      let stored = w.stored();
      assert.deepEqual(
        stored.movement.decisions.map((d) => [d.status, d.groupIds.length]),
        [
          ['confirmed', 2],
          ['rejected', 2],
        ],
      );
      assert.equal(stored.movement.revision, 4);

      // A saved selection whose groups no longer balance is stale.
      const unbalanced = (d) => (d.status === 'confirmed' ? { ...d, groupIds: [...d.groupIds, group('client', 2)].sort() } : d);
      stored.movement = {
        ...stored.movement,
        decisions: stored.movement.decisions.map(unbalanced),
        events: stored.movement.events.map((e) => ({ ...e, decision: unbalanced(e.decision) })),
      };
      writeFileSync(w.paperFile, JSON.stringify(stored));
      await reopen(page);
      await movementsButton.click();
      await screen.getByText('Auditor-selected Client row only + Client row only + Prior row only · confirmed', { exact: false }).waitFor();
      await screen.getByRole('button', { name: 'Review saved selection' }).first().click();
      await screen.getByText('Earlier auditor selection is stale and remains in history.').waitFor();

      // A review of other groups shows only the stale alert; rebuilt and saved over a full history, the oldest entry goes.
      stored = w.stored();
      const earlier = { ...stored.movement, binding: 'earlier review' };
      stored.movement = earlier;
      stored.movementHistory = Array.from({ length: 20 }, (_, i) => ({ ...earlier, binding: `old review ${i + 1}` }));
      writeFileSync(w.paperFile, JSON.stringify(stored));
      await reopen(page);
      await movementsButton.click();
      await screen
        .getByText('Saved movement decisions belong to an earlier bridge or mapping. The earlier decisions remain in history after explicit rebuild.')
        .waitFor();
      assert.equal(await screen.getByRole('table').count(), 0);
      await screen.getByRole('button', { name: 'Rebuild movement review' }).click();
      await screen.getByText('New movement review prepared. Save to retain the earlier one in history.').waitFor();
      await page.getByRole('tab', { name: '1 Compare' }).click();
      const dialog = page.getByRole('dialog', { name: 'Unsaved movement review' });
      await dialog.getByText('Your movement decisions are not saved.').waitFor();
      await dialog.getByRole('button', { name: 'Continue review' }).click();
      await screen.getByRole('button', { name: 'Save movement review' }).click();
      await screen.getByText('Movement review saved.').waitFor();
      stored = w.stored();
      assert.equal(stored.movementHistory.length, 20);
      assert.deepEqual([stored.movementHistory[0].binding, stored.movementHistory[19].binding], ['old review 2', 'earlier review']);
      assert.deepEqual([stored.movement.revision, stored.movement.decisions], [0, []]);

      // A refused save keeps the decisions and the dialog.
      await tick('prior', 3).check();
      await tick('client', 3).check();
      await review.click();
      await panel.getByLabel('Movement decision note').fill('Debtors again');
      await panel.getByRole('button', { name: 'Reject candidate' }).click();
      await saveElsewhere(app, w);
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await dialog.getByRole('button', { name: 'Save and return' }).click();
      await screen.getByText('Movement review could not be saved. Decisions remain on screen.').waitFor();
      assert.equal(await dialog.count(), 1);
      await panel.getByText('Saved decision: rejected · no treatment · Debtors again').waitFor();
    } finally {
      await app.stop();
      w.cleanup();
    }
  });

  it('bounds the groups table at 200 rows and shows a failure to form the groups in place of the review', async () => {
    const many = (amount) => Array.from({ length: 125 }, (_, i) => [`1${String(i).padStart(3, '0')}`, `Asset ${i + 1}`, amount, 'Current assets']);
    const w = world(
      paperOf(
        [...many(1), ['3000', 'Retained earnings', -125, 'Retained earnings'], ['4000', 'Sales', -10, 'Sales'], ['5000', 'Expenses', 10, 'Expenses']],
        [...many(2), ['3000', 'Retained earnings', -250, 'Retained earnings'], ['4000', 'Sales', -10, 'Sales'], ['5000', 'Expenses', 10, 'Expenses']],
      ),
    );
    const app = await openTab(w);
    const { page } = app;
    try {
      await confirmAll(page, '125');
      await subnav(page).getByRole('button', { name: 'Movements after the AFS check' }).click();
      const screen = page.getByRole('region', { name: 'Movement review' });
      const rows = screen.getByRole('table', { name: 'Like-for-like residual groups' }).locator('tbody tr');
      const bound = screen.getByText('Showing the first 200 groups. Search narrows this bounded view; all accepted rows remain in the exact controls.');
      await bound.waitFor();
      assert.equal(await rows.count(), 200);
      await screen.getByLabel('Find residual group').fill('asset 10');
      assert.equal(await rows.count(), 22);
      await bound.waitFor();
    } finally {
      await app.stop();
      w.cleanup();
    }

    // A remaining portion of part of a profit row: the groups cannot be formed, the tab stays usable.
    const v = world(paperOf(MOVED_PRIOR, MOVED_CLIENT));
    const second = await openTab(v);
    try {
      const page = second.page;
      await confirmAll(page, '90', async (detail) => {
        const prior = detail.getByRole('region', { name: 'Prior audited closing' });
        await prior.getByLabel('Closing basis').selectOption({ label: 'Partly closed' });
        const portions = prior.getByLabel('Signed remaining portion');
        await portions.first().fill('-20');
        await portions.first().blur();
        await prior.getByLabel('Portion evidence').first().fill('Board minute on the transfer');
        await prior.getByRole('button', { name: 'Confirm prior source basis' }).click();
      });
      assert.equal(v.stored().closing.priorReview.basis, 'partlyClosed');
      await subnav(page).getByRole('button', { name: 'Movements after the AFS check' }).click();
      const screen = page.getByRole('region', { name: 'Movement review' });
      await screen.getByRole('alert').filter({ hasText: 'The residual groups could not be formed: The suggested movements do not account for the whole difference. Review the suggestions again.' }).waitFor();
      assert.equal(await screen.getByRole('table').count(), 0);
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await page.getByRole('tab', { name: '1 Compare', selected: true }).waitFor();
    } finally {
      await second.stop();
      v.cleanup();
    }
  });
  it('asks the answered question again once the client file is accepted at a new revision', async () => {
    const w = world(paperOf(AUDITED, CLIENT));
    const file = writeWorkbook(join(w.papers, 'client-tb.xlsx'), [
      { name: 'TB', rows: [['Account', 'Description', 'Balance 29 Feb 2024'], ['1000', 'Bank', 100], ['2000', 'Creditors', -40], ['3000', 'Retained earnings', -60]] },
    ]);
    const app = await openTab(w, [file]);
    const { page } = app;
    try {
      const question = bridgeOf(page).getByRole('group', { name: 'Question about the audited file' });
      await question.getByRole('button', { name: 'They are balance-sheet accounts' }).click();
      assert.equal(await question.count(), 0);
      // The page keeps the answer while the sources stay the same.
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await page.getByRole('tab', { name: '3 Retained earnings' }).click();
      await bridgeOf(page).getByRole('button', { name: 'Confirm this bridge' }).waitFor();
      assert.equal(await question.count(), 0);

      await page.getByRole('tab', { name: '1 Compare' }).click();
      await importSide(page, 'Import client source', 'Import client opening balances', 'Client balances at 29 February 2024 added: 3 accounts from client-tb.xlsx.');
      assert.equal(w.stored().clientSource.basename, 'client-tb.xlsx');

      await page.getByRole('tab', { name: '3 Retained earnings' }).click();
      await bridgeOf(page).getByRole('group', { name: 'Question about the audited file' }).waitFor();
    } finally {
      await app.stop();
      w.cleanup();
    }
  });
});
