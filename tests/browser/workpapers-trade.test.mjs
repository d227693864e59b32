// The trade debtors and creditors window in Chromium through the real
// program: a scratch papers root with an engagement, the age-analysis reader
// beside the program, and dialogs answered from a script.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { clickToClose, engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';
import { assertLabelsClear } from './layout-checks.mjs';
import { refusedAtField } from './reimport-steps.mjs';

const program = 'ledvik_workpapers';

/**
 * What a reference in a saved trade paper stands for: the source (kept as its
 * compact JSON text) or the payments file's base64 text the paper keeps once, by digest.
 */
function keptSource(paper, place) {
  assert.ok(place !== null && typeof place === 'object' && typeof place.retained === 'string', `a reference, not ${JSON.stringify(place)?.slice(0, 80)}`);
  const source = paper.retainedSources?.[place.retained];
  const kept = source === undefined ? paper.retainedFiles?.[place.retained] : JSON.parse(source);
  assert.ok(kept !== undefined, `nothing kept under ${place.retained}`);
  return kept;
}

/** A kept source (its records in columns) holds what the source did, its records counted. */
function assertSameSource(kept, source) {
  const { records, ...report } = kept.report;
  const { records: listed, ...expected } = source.report;
  assert.equal(records.count, listed.length);
  assert.deepEqual({ ...kept, bytes: null, report }, { ...source, bytes: null, report: expected });
}
const client = 'Acme Trading';
const yearEnd = '2025-02-28';

/** A scratch home with a papers root holding the engagement, and the files a journey picks. */
function world() {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', 'Acme-Trading-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd)));
  const files = join(iso.root, 'files');
  mkdirSync(files, { recursive: true });
  return { iso, papers, folder, files, script: null };
}

/** A small debtors age analysis the reader reads as reconciled, in rand, as at the year end. */
async function debtorsWorkbook(path, { currency = true, rows, asAt = '28 February 2025', header } = {}) {
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet('Debtors');
  sheet.addRow([`Debtors age analysis as at ${asAt}`]);
  if (currency) sheet.addRow(['Currency: ZAR']);
  sheet.addRow(header ?? ['Account', 'Customer', 'Current', '31-60 days', '61-90 days', '91-120 days', 'Over 120 days', 'Total']);
  const parties = rows ?? [
    ['C001', 'Alpha Stores', 1000, 500, 0, 0, 0, 1500],
    ['C002', 'Beta Traders', 300000, 0, 0, 0, 0, 300000],
    ['C003', 'Gamma Ltd', 200, 0, 0, 0, 800, 1000],
    ['C004', 'Delta Co', -250, 0, 0, 0, 0, -250],
    ['C005', 'Epsilon', 4000, 0, 0, 0, 0, 4000],
  ];
  for (const r of parties) sheet.addRow(r);
  const total = (c) => parties.reduce((s, r) => s + r[c], 0);
  sheet.addRow(['', 'Total', total(2), total(3), total(4), total(5), total(6), total(7)]);
  await book.xlsx.writeFile(path);
}

/**
 * Starts the window for `kind` without a launch engagement, so that it opens
 * nothing until the journey has staged what the program answers and opens the
 * paper from the card (a launched window opens its engagement's paper at once).
 */
async function openWindow(w, kind = 'debtors', extra = {}) {
  const app = await startProgram({
    program,
    isolation: w.iso,
    dialogAnswers: [],
    env: {
      LEDVIK_PAPERS_ROOT: w.papers,
      LEDVIK_STATEMENT_KIND: kind,
      ...extra,
    },
  });
  w.script = app.env.LEDVIK_DIALOG_SCRIPT;
  return app;
}

/** Adds the next dialog answers: the script is read afresh for each dialog and its answers are used in order. */
const answers = (w, list) => {
  w.given = [...(w.given ?? []), ...list];
  writeFileSync(w.script, JSON.stringify(w.given));
};
const status = (page) => page.locator('.tp-status');
const alertLine = (page) => page.locator('.tp-alert');

/** Waits for the status line to read `text`; a timeout names what the status and the alert line said. */
async function statusReads(page, text) {
  try {
    await status(page).getByText(text).waitFor({ timeout: 30000 });
  } catch (error) {
    const said = `${await status(page).textContent()} / ${(await alertLine(page).allTextContents()).join(' | ')}`;
    throw new Error(`${error.message}\nstatus and alert: ${said}`);
  }
}

async function openPaper(page) {
  await page.getByLabel('Client name').fill(client);
  await page.getByLabel('Year end').fill(yearEnd);
  await page.getByRole('button', { name: 'Open or start paper' }).click();
  await page.getByRole('navigation', { name: 'Stages' }).waitFor();
}

/** A closing trial-balance reading of the year end, as the engagement retains one. */
const retainedTb = (name, fingerprint, debtorsAmount = '306250') => ({
  name,
  fingerprint,
  origin: 'engagement-tb',
  evidence: { selection: { currentRole: 'closing', currentDate: yearEnd } },
  provenance: {},
  lines: [
    { accountCode: '1100', accountName: 'Trade debtors control', current: debtorsAmount, prior: '250000', comment: '', significant: false },
    { accountCode: '1110', accountName: 'Trade debtors other', current: '0', prior: '', comment: '', significant: false },
    { accountCode: '2100', accountName: 'Trade creditors control', current: '-5000', prior: '-4000', comment: '', significant: false },
  ],
});

/** Answers `name` from the page with `value` instead of the program (what the test cannot stage on disk). */
async function answerCommand(page, name, value) {
  await page.route(
    (url) => url.pathname === '/__ledvik/invoke',
    async (route) => {
      let asked = null;
      try {
        asked = JSON.parse(route.request().postData() ?? '').name ?? null;
      } catch {
        asked = null;
      }
      if (asked !== name) return route.continue();
      await route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ ok: true, value }) });
    },
  );
}

const stageButton = (page, name) => page.getByRole('navigation', { name: 'Stages' }).getByRole('button', { name, exact: true });
const openDialogs = (app) => app.dialogRequests().filter((r) => r.kind === 'open');

/** Opens a debtors paper on one retained trial balance, imports the ageing and confirms the tie and scope. */
async function tiedPaper(app, w) {
  const { page } = app;
  await answerCommand(page, 'trade_adopt_tb', [retainedTb('Final TB.xlsx', 'aaaa1111bbbb')]);
  await openPaper(page);
  await page.getByText('The closing trial balance on this engagement is used. Search for the customer accounts. The rest of the trial balance stays with the paper and is not listed here.').waitFor();
  await page.getByLabel('Search the trial balance').fill('1100');
  await page.getByLabel('1100 · Trade debtors control').check();
  await stageButton(page, "This year's analysis").click();
  answers(w, [join(w.files, 'debtors.xlsx')]);
  await page.getByRole('button', { name: 'Import the age analysis' }).click();
  await page.getByText('debtors.xlsx · Reconciled · 5 rows · ZAR · 28/02/2025').waitFor();
  const tie = page.getByRole('region', { name: 'Reconcile the age analysis to the control' });
  await tie.getByRole('button', { name: 'Record that nothing else is outstanding' }).click();
  await tie.getByLabel('I reviewed and confirmed this scope and reconciliation.').check();
}

describe('the trade window', () => {
  it('opens a new debtors paper with the thresholds, saves with read-back and guards the close', async () => {
    const w = world();
    const app = await openWindow(w);
    const { page } = app;
    try {
      await page.getByRole('heading', { name: 'Trade debtors' }).waitFor();
      await openPaper(page);
      await page.getByText('This engagement has no closing trial balance for this year yet.').waitFor();
      assert.match(await status(page).textContent(), /^Unsaved changes · 0 balances · 0 marked completed$/);
      assert.equal(await page.getByRole('button', { name: 'Reopen saved' }).isDisabled(), true);

      // Days typed with a letter are refused at the field as typed, never rewritten into another number; the
      // corrected count is taken.
      await refusedAtField(page, 'Days in the year', '36a5', '36a5 is not a number of days. Days are counted in whole numbers of zero or more.');
      await page.getByLabel('Days in the year').fill('365');
      await page.getByLabel('Days in the year').press('Tab');
      assert.equal(await page.getByLabel('Days in the year').getAttribute('aria-invalid'), 'false');

      await page.getByRole('button', { name: 'Save paper' }).click();
      await status(page).getByText('Saved and read back · 0 balances · 0 marked completed').waitFor();
      const saved = JSON.parse(readFileSync(join(w.folder, 'trade-debtors-paper.json'), 'utf8'));
      assert.equal(saved.material, '250000.00');
      assert.equal(saved.specificMateriality, '187500');
      assert.equal(saved.days.periodDays, '365');
      assert.equal(await page.getByRole('button', { name: 'Reopen saved' }).isDisabled(), false);
      await page.getByRole('button', { name: 'Reopen saved' }).click();
      await status(page).getByText('Reopened saved paper · 0 balances · 0 marked completed').waitFor();

      // An edit makes the paper unsaved: the close is held and the prompt shown.
      await page.getByLabel('Working-paper reference').fill('D1');
      page.once('dialog', (dialog) => void dialog.dismiss());
      await page.close({ runBeforeUnload: true });
      const prompt = page.getByRole('alertdialog', { name: 'Save this paper before closing?' });
      await prompt.getByText('Changes you have not saved are not on disk. Closing now keeps only the last successful save.').waitFor();
      assert.equal(await prompt.getByRole('button', { name: 'Save and close' }).isDisabled(), false);
      await prompt.getByRole('button', { name: 'Keep this paper open' }).click();
      assert.equal(await prompt.count(), 0);
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });

  it('names a saved paper that reads but is not this paper, offers the backup beside it and restores it with the damaged file kept', async () => {
    const w = world();
    let app = await openWindow(w);
    try {
      await openPaper(app.page);
      await app.page.getByRole('button', { name: 'Save paper' }).click();
      await status(app.page).getByText('Saved and read back · 0 balances · 0 marked completed').waitFor();
      await app.page.getByLabel('Working-paper reference').fill('D2');
      await app.page.getByRole('button', { name: 'Save paper' }).click();
      await status(app.page).getByText('Saved and read back · 0 balances · 0 marked completed').waitFor();
      await app.stop();

      // The paper's own source under another name: it reads as JSON but is not this paper.
      const file = join(w.folder, 'trade-debtors-paper.json');
      const damaged = readFileSync(file, 'utf8').replace('"source": null', '"sourceX": null');
      assert.notEqual(damaged, readFileSync(file, 'utf8'));
      writeFileSync(file, damaged);
      const backup = readFileSync(`${file}.bak`, 'utf8');

      app = await openWindow(w);
      const { page } = app;
      await page.getByLabel('Client name').fill(client);
      await page.getByLabel('Year end').fill(yearEnd);
      await page.getByRole('button', { name: 'Open or start paper' }).click();
      await alertLine(page).getByText(`The saved paper "${file}" is kept as it is, and nothing is saved over it.`, { exact: false }).waitFor();
      assert.match(await alertLine(page).textContent(), /Its backup ".*trade-debtors-paper\.json\.bak" reads as this paper/);
      assert.equal(readFileSync(file, 'utf8'), damaged);

      await page.getByRole('button', { name: 'Inspect saved backup' }).click();
      const panel = page.getByRole('region', { name: 'Review backup before restoring' });
      await panel.getByText(`${client} · ${yearEnd.split('-').reverse().join('/')} · no age analysis imported · 0 archived imports.`).waitFor();
      await panel.getByRole('button', { name: 'Restore reviewed backup' }).click();
      await statusReads(page, 'Reviewed backup restored and read back');
      assert.equal(readFileSync(file, 'utf8'), backup);
      assert.equal(readFileSync(`${file}.bak`, 'utf8'), backup);
      const kept = readdirSync(w.folder).filter((name) => name.startsWith('trade-debtors-paper.json.recovery-'));
      assert.equal(kept.length, 1);
      assert.equal(readFileSync(join(w.folder, kept[0]), 'utf8'), damaged);
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });

  it("takes the trial-balance lead, imports and ties this year's ageing, and guards the import options", async () => {
    const w = world();
    await debtorsWorkbook(join(w.files, 'debtors.xlsx'));
    const app = await openWindow(w);
    const { page } = app;
    try {
      // Two retained closing trial balances are offered, not chosen.
      await answerCommand(page, 'trade_adopt_tb', [retainedTb('Final TB.xlsx', 'aaaa1111bbbb'), retainedTb('Final TB.xlsx', 'cccc2222dddd')]);
      await openPaper(page);
      await page.getByText('More than one closing trial balance is on this engagement. Choose which one to use, then search for the accounts.').waitFor();
      await page.getByRole('button', { name: 'Use Final TB.xlsx · cccc2222' }).click();
      await page.getByText('Trial balance is in · Final TB.xlsx. 3 accounts are held with this paper.').waitFor();
      await page.getByLabel('Search the trial balance').fill('debtors');
      await page.getByLabel('1100 · Trade debtors control').check();
      await page.getByText('Trial balance debit of R306,250.00, so R306,250.00 owed by customers.').waitFor();

      await stageButton(page, "This year's analysis").click();
      // The control follows the trial balance: it cannot be typed.
      await page.getByLabel('Control', { exact: true }).getByText('Control 306,250.00').waitFor();
      assert.equal(await page.getByRole('textbox', { name: 'Control', exact: true }).count(), 0);

      // A confirmed scale without the reconfirmation tick stops before the file dialog.
      await page.getByText('Optional source confirmations — supply only facts you have reviewed').click();
      await page.getByLabel('Confirmed printed scale').selectOption({ label: 'Thousands' });
      await page.getByText('I reconfirm these date and scale overrides for the next source I choose.').waitFor();
      await page.getByRole('button', { name: 'Import the age analysis' }).click();
      await alertLine(page).getByText('Reconfirm the date and scale overrides for the next source before importing.').waitFor();
      assert.equal(openDialogs(app).length, 0);
      await page.getByLabel('Confirmed printed scale').selectOption({ label: 'Not confirmed' });

      answers(w, [join(w.files, 'debtors.xlsx')]);
      await page.getByRole('button', { name: 'Import the age analysis' }).click();
      await status(page).getByText("Unsaved changes. This year's analysis is in · 5 balances · 0 marked completed").waitFor();
      assert.deepEqual(openDialogs(app)[0].filters, [{ name: 'Ageing analysis', extensions: ['xlsx', 'xls', 'csv', 'tsv', 'txt', 'prn'] }]);
      await page.getByText('1 material · 1 negative · 1 long outstanding · 0 related · 2 remaining').waitFor();
      const balances = page.getByRole('table', { name: 'Balances' });
      assert.equal(await balances.locator('tr[data-mark="Material"]').textContent(), 'C002 · Beta TradersMaterial300,000.00');
      assert.equal(await balances.locator('tr[data-mark="Negative"]').textContent(), 'C004 · Delta CoNegative(250.00)');
      await page.getByRole('columnheader', { name: 'Amount · ZAR' }).waitFor();
      await page.getByText("The grand total agrees to the file's Total row: Yes").waitFor();
      await page.getByText('2 remaining balances go through the random sample.').waitFor();
      await page.getByText('debtors.xlsx · Reconciled · 5 rows · ZAR · 28/02/2025').waitFor();

      // The tie: reconciled with nothing recorded, then recorded as nothing outstanding.
      const tie = page.getByRole('region', { name: 'Reconcile the age analysis to the control' });
      await tie.getByRole('button', { name: 'Record that nothing else is outstanding' }).click();
      assert.equal(await tie.getByLabel('Reconciling items').inputValue(), '0.00');
      await tie.getByText('Amounts in ZAR. The ageing plus the reconciling items should equal the control. Nothing is added to force them to agree.').waitFor();
      await tie.getByLabel('I reviewed and confirmed this scope and reconciliation.').check();
      await tie.getByText('Scope is confirmed.').waitFor();
      await tie.getByLabel('Reconciling items').fill('10');
      await tie.getByText('Scope is not confirmed yet.').waitFor();
      assert.equal(await tie.getByLabel('I reviewed and confirmed this scope and reconciliation.').isChecked(), false);
      await tie.getByText('Difference still open').waitFor();
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });

  it('walks the selection to a draw, keeps a replaced draw, confirms and works a balance to its letter', async () => {
    const w = world();
    await debtorsWorkbook(join(w.files, 'debtors.xlsx'));
    const app = await openWindow(w);
    const { page } = app;
    try {
      await tiedPaper(app, w);
      await stageButton(page, 'Selection').click();
      const walk = page.getByRole('region', { name: 'Selection walk' });
      await walk.getByRole('heading', { name: 'Material balances' }).waitFor();
      assert.equal(await walk.getByLabel('Materiality', { exact: true }).inputValue(), 'R250,000.00');
      await walk.getByRole('button', { name: 'Confirm these balances' }).click();
      await walk.getByRole('heading', { name: 'Negative balances' }).waitFor();
      await walk.getByRole('button', { name: 'Confirm these balances' }).click();
      await walk.getByRole('button', { name: 'Confirm these balances' }).click();
      await walk.getByRole('heading', { name: 'Related parties' }).waitFor();
      assert.equal(await walk.getByRole('button', { name: 'Material balances · Saved' }).count(), 1);

      // A related party without a reason stops the step.
      await walk.getByLabel('Related C001').check();
      await walk.getByRole('button', { name: 'Confirm related parties' }).click();
      await walk.getByText('A related party needs a reason.').waitFor();
      await walk.getByLabel('Reason C001').fill('Owned by the director');
      await walk.getByRole('button', { name: 'Confirm related parties' }).click();
      await walk.getByRole('heading', { name: 'Sample what is left' }).waitFor();

      // The draw waits for the judgements and the seed.
      await walk.getByText('Select assertions and assess RMM and assurance explicitly.').waitFor();
      assert.equal(await walk.getByRole('button', { name: 'Draw the random sample' }).isDisabled(), true);
      await walk.getByText('Assertion judgements').click();
      await walk.getByLabel('Existence / occurrence', { exact: true }).check();
      await walk.getByLabel('RMM · Existence / occurrence').selectOption('high');
      await walk.getByLabel('Assurance already obtained · Existence / occurrence').selectOption('none');
      await walk.getByText('No seed yet.').waitFor();
      await walk.getByRole('button', { name: 'Generate seed' }).click();
      await walk.getByText('Seed is ready.').waitFor();
      await walk.getByRole('button', { name: 'Draw the random sample' }).click();
      await walk.getByText(/^\d+ currently selected. Selection does not complete any procedure.$/).waitFor();

      // A new specific materiality makes the draw stale; a new draw keeps the old one.
      await walk.getByLabel('Specific materiality').fill('3000');
      await walk.getByText('The saved selection is stale; review the changed inputs and select again.').waitFor();
      await walk.getByRole('button', { name: 'Continue' }).click();
      await walk.getByText('Choose a random draw or name the remaining balances, and write why.').waitFor();
      await walk.getByRole('button', { name: 'Generate seed' }).click();
      await walk.getByRole('button', { name: 'Draw the random sample' }).click();
      await walk.getByText(/^\d+ currently selected. Selection does not complete any procedure.$/).waitFor();
      assert.equal(await walk.getByText('The saved selection is stale; review the changed inputs and select again.').count(), 0);
      await walk.getByText('Earlier draws kept in the audit record · 1').click();
      await walk.getByText(/^Seed [0-9a-f]{64} selected .*; replaced .*\. No work had started on its balances\.$/).waitFor();
      await walk.getByRole('button', { name: 'Continue' }).click();
      await walk.getByRole('heading', { name: 'Confirm the sample' }).waitFor();
      await walk.getByRole('heading', { name: 'Material · 1' }).waitFor();
      await walk.getByRole('button', { name: 'Confirm the sample' }).click();

      // Testing opens on the first balance in the test.
      await page.getByText('Balance 1 of', { exact: false }).waitFor();
      await page.getByRole('heading', { name: 'C001 · Alpha Stores' }).waitFor();
      await page.getByText('Enter who the letter goes to, where it is sent, and where the reply comes back.').waitFor();
      await page.getByLabel('Confirmation addressee').fill('The accountant, Alpha Stores');
      await page.getByLabel('Delivery address').fill('1 Long Street, Cape Town');
      await page.getByLabel('Auditor reply address').fill('audit@example.com');
      const pdf = join(w.files, 'alpha.pdf');
      answers(w, [pdf]);
      await page.getByRole('button', { name: 'Prepare confirmation PDF' }).click();
      await statusReads(page, /^Confirmation PDF exported and drafting record saved/);
      await page.getByText(/^Draft prepared: .+\. Sending and receipt are recorded separately; this app sends nothing\.$/).waitFor();
      assert.equal(readFileSync(pdf).subarray(0, 5).toString(), '%PDF-');
      const saved = JSON.parse(readFileSync(join(w.folder, 'trade-debtors-paper.json'), 'utf8'));
      assert.match(saved.work['account:C001'].confirmation.draftedAt, /^\d{4}-\d\d-\d\dT/);
      assert.equal(saved.selection.confirmed, true);

      // The summary and the conclusion wait until every tested balance is answered.
      await page.getByLabel('Procedure status').last().selectOption('in_progress');
      await page.getByRole('button', { name: 'Back to the sample' }).click();
      await page.getByRole('heading', { name: 'The sample', exact: true }).waitFor();
      assert.equal(await page.getByRole('heading', { name: 'Sample summary' }).count(), 0);
      const inTest = await page.getByRole('region', { name: 'The sample' }).getByRole('button', { name: /^Test / }).all();
      const codes = [];
      for (const b of inTest) codes.push((await b.getAttribute('aria-label')).slice(5));
      for (const code of codes) {
        await page.getByRole('region', { name: 'The sample' }).getByRole('button', { name: `Test ${code}` }).click();
        await page.getByLabel('Procedure status').last().selectOption('not_applicable');
        await page.getByRole('button', { name: 'Back to the sample' }).click();
      }
      await page.getByRole('heading', { name: 'Sample summary' }).waitFor();
      await page.getByText(/^Sample total [\d,.]+\. Received —\. Still open —\.$/).waitFor();
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });

  it('prepares the prior-year comparison at once, exports Excel, and recovers from a save another window overtook', async () => {
    const w = world();
    await debtorsWorkbook(join(w.files, 'debtors.xlsx'));
    await debtorsWorkbook(join(w.files, 'prior.xlsx'), {
      asAt: '29 February 2024',
      rows: [
        ['C001', 'Alpha Stores', 900, 0, 0, 0, 0, 900],
        ['C002', 'Beta Traders', 200000, 0, 0, 0, 0, 200000],
        ['C009', 'Omega Gone', 700, 0, 0, 0, 0, 700],
      ],
    });
    // A stand-in desktop handler records the folder "Open folder" asks for.
    const bin = join(w.iso.root, 'bin');
    mkdirSync(bin);
    const opened = join(w.iso.root, 'opened.txt');
    writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\n`, { mode: 0o755 });
    const app = await openWindow(w, 'debtors', { PATH: `${bin}:${process.env.PATH}` });
    const { page } = app;
    try {
      await tiedPaper(app, w);
      await stageButton(page, 'Prior-year comparison').click();
      // An override without the reconfirmation tick is refused before any file is asked for.
      const asked = openDialogs(app).length;
      await page.getByLabel('Prior date order').selectOption('DMY');
      await page.getByRole('button', { name: "Import or replace last year's age analysis" }).click();
      await page.getByText('Reconfirm prior-source date and scale overrides for the next file.').waitFor();
      assert.equal(openDialogs(app).length, asked);
      answers(w, [join(w.files, 'prior.xlsx')]);
      await page.getByRole('button', { name: "Import or replace last year's age analysis" }).click();
      await page.getByText(/^Comparison prepared for review · /).waitFor();
      const items = page.getByRole('region', { name: 'Comparison items' });
      await items.getByText(/^3 new, 1 gone, \d+ big movements?, 0 sign flips\. .+ A balance in more than one group is still one balance\.$/).waitFor();
      await items.getByLabel('Show comparison category').selectOption('Absent from current report');
      const table = items.getByRole('table', { name: 'Comparison table' });
      assert.equal(await table.locator('tbody tr').count(), 1);
      await table.getByText('Not in supplied report').waitFor();
      await table.getByRole('button', { name: 'Review comparison C009' }).click();
      const item = items.getByRole('region', { name: 'Comparison item C009' });
      await item.getByRole('heading', { name: 'C009 · Absent from current report' }).waitFor();
      await item.getByText('Source rows and identity trail').click();
      await item.getByText('Absent from this report, or not resolved. No zero balance is filled in.').waitFor();
      await item.getByText(/^.+, row \d+ · C009 · Omega Gone · .+ · ZAR 700\.00$/).waitFor();
      await item.getByText(/^prior\.xlsx · 29\/02\/2024$/).waitFor();
      await item.getByLabel('Comparison review status').selectOption('in_progress');
      await item.getByLabel('Comparison finding / unresolved matter').fill('Asked the client why Omega is gone');
      assert.equal(await item.getByRole('button', { name: /^Open current-year testing/ }).count(), 0);
      await items.getByLabel('Show comparison category').selectOption('');
      assert.equal(await table.locator('tbody tr').count(), 6);
      const checks = page.getByRole('region', { name: 'File checks and reader findings' });
      await checks.getByText(/^This year: [0-9a-f]{64}$/).waitFor();
      await checks.getByText(/^Prior year: [0-9a-f]{64}$/).waitFor();
      const gone = page.getByRole('region', { name: 'Gone' });
      await gone.getByText("C009 Omega Gone · Not in this year's test").waitFor();
      await gone.getByLabel('What was tested for Gone').fill('Traced to the bank');
      await gone.getByRole('button', { name: 'Record Gone as performed' }).click();
      await page.getByText('Write what was tested and the conclusion for Gone before recording it as performed.').waitFor();
      assert.equal(await gone.getByText('Not performed yet.').count(), 1);

      // The prepared-differently tick archives the prepared comparison; once its note is written the next showing prepares again.
      await page.getByLabel('Prior year was prepared differently').check();
      await page.getByText('Comparison inputs changed. Previous comparison responses were archived; current-year testing is unchanged.').waitFor();
      await page.getByText('1 archived comparisons and their responses').waitFor();
      await page.getByLabel('How the prior year differs').fill('Last year the ledger was kept per branch.');
      await page.getByLabel('How the prior year differs').blur();
      await page.getByText(/^Comparison prepared for review · /).waitFor();
      assert.equal(await page.getByLabel('Comparison finding / unresolved matter').count(), 0);

      // Export Excel saves first, then offers the folder.
      const xlsx = join(w.files, 'acme.xlsx');
      answers(w, [xlsx]);
      await page.getByRole('button', { name: 'Export Excel' }).click();
      await statusReads(page, `Excel export saved to ${xlsx} · 5 balances · 0 marked completed`);
      const saveDialog = app.dialogRequests().find((r) => r.kind === 'save');
      assert.match(JSON.stringify(saveDialog), /Acme Trading-2025-02-28-trade-debtors\.xlsx/);
      assert.equal(readFileSync(xlsx).subarray(0, 2).toString(), 'PK');
      assert.ok(existsSync(join(w.folder, 'trade-debtors-paper.json')));
      const book = new ExcelJS.Workbook();
      await book.xlsx.readFile(xlsx);
      for (const name of ['Comparison assumptions', 'Comparison inputs', 'Prior source rows', 'Archived comparison rows', 'Archived review']) assert.ok(book.getWorksheet(name), name);
      const archivedFinding = [];
      book.getWorksheet('Archived review').eachRow((row) => {
        if (row.getCell(3).value === 'Finding / unresolved matter' && row.getCell(5).value) archivedFinding.push(row.getCell(5).value);
      });
      assert.deepEqual(archivedFinding, ['Asked the client why Omega is gone']);
      await page.getByRole('button', { name: 'Open folder' }).click();
      for (let i = 0; i < 100 && !existsSync(opened); i += 1) await new Promise((r) => setTimeout(r, 50));
      assert.equal(readFileSync(opened, 'utf8').trim(), w.files);

      // Another window saves first: this save is refused, the draft stays and the recovery panel explains.
      const onDisk = await app.invoke('trade_load', { kind: 'debtors', client, year: yearEnd });
      assert.equal(onDisk.ok, true);
      const other = await app.invoke('trade_save', {
        kind: 'debtors',
        client,
        year: yearEnd,
        paper: { ...onDisk.value.paper, reference: 'OTHER WINDOW' },
        token: onDisk.value.token,
      });
      assert.equal(other.ok, true, JSON.stringify(other));
      await stageButton(page, 'Lead').click();
      await page.getByLabel('Working-paper reference').fill('D100');
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, /^Unsaved changes/);
      assert.equal(await alertLine(page).textContent(), 'This paper changed in another window. Reopen before saving; your draft remains here.');
      const panel = page.getByRole('region', { name: 'Save recovery' });
      await panel.getByText('A failed save may already have written the file. Check its saved version before retrying. Your responses remain in this window.').waitFor();
      assert.equal(await page.getByLabel('Working-paper reference').inputValue(), 'D100');
      await panel.getByRole('button', { name: 'Check saved version' }).click();
      await panel
        .getByText(
          'The saved paper differs from the attempted save. Your local responses are retained; nothing was overwritten or reopened. Export an unsaved recovery copy and reconcile the versions before replacing either one.',
        )
        .waitFor();
      const copy = join(w.files, 'recovery.xlsx');
      answers(w, [copy]);
      await panel.getByRole('button', { name: 'Export unsaved recovery copy' }).click();
      await statusReads(page, /^Unsaved changes\. Unsaved recovery copy exported\. The managed paper was not changed; reconcile the versions before replacing either one · /);
      assert.match(JSON.stringify(app.dialogRequests().filter((r) => r.kind === 'save').at(-1)), /Acme Trading-2025-02-28-trade-debtors-UNSAVED-RECOVERY\.xlsx/);
      assert.equal(readFileSync(copy).subarray(0, 2).toString(), 'PK');
      assert.equal(JSON.parse(readFileSync(join(w.folder, 'trade-debtors-paper.json'), 'utf8')).reference, 'OTHER WINDOW');
      assert.match(await status(page).textContent(), /^Unsaved changes/);
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });

  // The saved paper of the fixture below opened, and its figures as they were saved.
  const openOldPaper = async (page) => {
    await openPaper(page);
    await status(page).getByText('5 balances · 0 marked completed', { exact: false }).waitFor();
    await stageButton(page, "This year's analysis").click();
    await page.getByText('debtors.csv · Reconciled · 5 rows · ZAR · 28/02/2025').waitFor();
    await page.getByText('1 material · 1 negative · 1 long outstanding · 0 related · 2 remaining').waitFor();
  };

  it("opens a paper saved with its sources' bytes as lists of numbers as it stood, compares from the sources the program holds, and saves them as base64", async () => {
    const w = world();
    const fixture = readFileSync(new URL('./fixtures/workpapers/trade-debtors-paper-byte-lists.json', import.meta.url));
    const paperFile = join(w.folder, 'trade-debtors-paper.json');
    writeFileSync(paperFile, fixture);
    const app = await openWindow(w);
    const { page } = app;
    const sent = [];
    page.on('request', (request) => {
      if (new URL(request.url()).pathname === '/__ledvik/invoke') sent.push({ headers: request.headers(), body: request.postData() });
    });
    try {
      await openOldPaper(page);
      assert.ok(readFileSync(paperFile).equals(fixture), 'opening leaves the saved file as it was');

      // Untick the prepared-differently note: the comparison is archived and prepared again from both retained files.
      await stageButton(page, 'Prior-year comparison').click();
      await page.getByText('1 archived comparisons and their responses').waitFor();
      await page.getByLabel('Prior year was prepared differently').uncheck();
      await page.getByText('2 archived comparisons and their responses').waitFor();
      await page.getByText(/^Comparison prepared for review · /).waitFor();
      await page.getByRole('region', { name: 'Comparison items' }).getByText(/^3 new, 1 gone, /).waitFor();
      // Each field's words stand clear of its box.
      await page.getByRole('region', { name: 'Comparison items' }).getByRole('button', { name: /^Review comparison / }).first().click();
      const item = page.getByRole('region', { name: /^Comparison item / });
      const fields = ['Comparison review status', 'Comparison review evidence', 'Comparison finding / unresolved matter'];
      const stageFields = ['Prior worksheet', 'Prior date order', 'Prior confirmed printed scale', 'Show comparison category', 'Comparison item', 'Prior year was prepared differently'];
      await assertLabelsClear(
        [...fields.map((f) => item.locator('label', { hasText: f })), ...stageFields.map((f) => page.locator('label', { hasText: f }).first())],
        [...fields, ...stageFields],
      );
      // The readings went as the markers of the sources the program holds, with the paper's currency.
      const compared = sent.map((r) => JSON.parse(r.body ?? 'null')).filter((b) => b?.name === 'trade_compare');
      assert.equal(compared.length, 1);
      const { args } = compared[0];
      assert.match(args.current.bytes, /^held:[0-9a-f]{64}$/);
      assert.deepEqual(Object.keys(args.current), ['bytes']);
      assert.deepEqual(Object.keys(args.prior), ['bytes']);
      assert.equal(args.currency, 'ZAR');

      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, /^Saved and read back/);
      const before = JSON.parse(fixture.toString('utf8'));
      const after = JSON.parse(readFileSync(paperFile, 'utf8'));
      const sources = (p) => [p.source, p.comparison.prior, p.comparison.archives[0].current, p.comparison.archives[0].prior];
      for (const [old, place] of sources(before).map((s, i) => [s, sources(after)[i]])) {
        const saved = keptSource(after, place);
        assert.equal(typeof saved.bytes, 'string');
        assert.deepEqual([...Buffer.from(saved.bytes, 'base64')], old.bytes);
        assertSameSource(saved, old);
      }
      assert.deepEqual(after.work, before.work);
      assert.deepEqual(after.comparison.archives[0], { ...before.comparison.archives[0], current: after.comparison.archives[0].current, prior: after.comparison.archives[0].prior });
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });

  it('opens a paper saved with base64 bytes, as the build before saved them, with the same figures as one saved with lists, and saves both alike', async () => {
    const listed = JSON.parse(readFileSync(new URL('./fixtures/workpapers/trade-debtors-paper-byte-lists.json', import.meta.url), 'utf8'));
    const asBase64 = (source) => (source === null ? null : { ...source, bytes: Buffer.from(source.bytes).toString('base64') });
    const base64 = structuredClone(listed);
    base64.source = asBase64(base64.source);
    base64.comparison.prior = asBase64(base64.comparison.prior);
    for (const archive of base64.comparison.archives) Object.assign(archive, { current: asBase64(archive.current), prior: asBase64(archive.prior) });
    const savedFiles = [];
    for (const paper of [listed, base64]) {
      const w = world();
      const paperFile = join(w.folder, 'trade-debtors-paper.json');
      const text = JSON.stringify(paper, null, 2);
      writeFileSync(paperFile, text);
      const app = await openWindow(w);
      const { page } = app;
      try {
        await openOldPaper(page);
        await stageButton(page, 'Prior-year comparison').click();
        await page.getByText('1 archived comparisons and their responses').waitFor();
        assert.equal(readFileSync(paperFile, 'utf8'), text, 'opening leaves the saved file as it was');
        await stageButton(page, 'Lead').click();
        await page.getByLabel('Working-paper reference').fill('D100');
        await page.getByRole('button', { name: 'Save paper' }).click();
        await statusReads(page, /^Saved and read back/);
        savedFiles.push(JSON.parse(readFileSync(paperFile, 'utf8')));
      } finally {
        await app.stop();
        w.iso.cleanup();
      }
    }
    // Both saved the same paper: each source kept once, its bytes as base64, everything else as it stood.
    assert.deepEqual(savedFiles[0], savedFiles[1]);
    const places = (p) => [p.source, p.comparison.prior, ...p.comparison.archives.flatMap((a) => [a.current, a.prior])];
    const withoutSources = ({ retainedSources, retainedFiles, ...p }) => {
      const bare = structuredClone(p);
      bare.source = bare.comparison.prior = null;
      for (const archive of bare.comparison.archives) archive.current = archive.prior = null;
      return bare;
    };
    const expected = { ...JSON.parse(JSON.stringify(base64)), reference: 'D100', liabilities: { ...base64.liabilities, sourceBytes: '' } };
    assert.deepEqual(withoutSources(savedFiles[1]), withoutSources(expected));
    const saved = places(savedFiles[1]);
    places(expected).forEach((old, i) => {
      if (old === null) return assert.equal(saved[i], null);
      const kept = keptSource(savedFiles[1], saved[i]);
      assert.equal(kept.bytes, old.bytes);
      assertSameSource(kept, old);
    });
    assert.equal(Object.keys(savedFiles[1].retainedSources).length, new Set(places(expected).filter((x) => x !== null).map((x) => x.sha256)).size);
  });

  it('shows the busy close prompt while the reader runs', async () => {
    const w = world();
    const app = await openWindow(w);
    const { page } = app;
    try {
      await answerCommand(page, 'trade_adopt_tb', []);
      await page.route(
        (url) => url.pathname === '/__ledvik/invoke',
        async (route) => {
          let asked = null;
          try {
            asked = JSON.parse(route.request().postData() ?? '').name ?? null;
          } catch {
            asked = null;
          }
          if (asked !== 'trade_import_ageing') return route.fallback();
          await new Promise(() => {}); // the reader never answers
        },
      );
      await openPaper(page);
      await stageButton(page, "This year's analysis").click();
      answers(w, [join(w.files, 'any.xlsx')]);
      await page.getByRole('button', { name: 'Import the age analysis' }).click();
      await page.locator('.tp-overlay').getByText('Reading the age analysis…').waitFor();
      page.once('dialog', (dialog) => void dialog.dismiss());
      await page.close({ runBeforeUnload: true });
      const prompt = page.getByRole('alertdialog', { name: 'Save this paper before closing?' });
      await prompt
        .getByText(
          'An operation is still running. Saving stays unavailable until it finishes. Discard closes without waiting, and your unsaved edits stay only in this window until it closes.',
        )
        .waitFor();
      assert.equal(await prompt.getByRole('button', { name: 'Save and close' }).isDisabled(), true);
      await clickToClose(page, prompt.getByRole('button', { name: 'Discard unsaved changes' }));
      assert.equal(await app.exited, 0);
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });

  it('asks for the currency when neither the file nor the paper names one, and confirms an empty residual group without a draw', async () => {
    const w = world();
    await debtorsWorkbook(join(w.files, 'plain.xlsx'), {
      currency: false,
      rows: [
        ['C001', 'Alpha Stores', 300000, 0, 0, 0, 0, 300000],
        ['C002', 'Beta Traders', -100, 0, 0, 0, 0, -100],
      ],
    });
    const app = await openWindow(w);
    const { page } = app;
    try {
      await answerCommand(page, 'trade_adopt_tb', []);
      await openPaper(page);
      await stageButton(page, "This year's analysis").click();
      answers(w, [join(w.files, 'plain.xlsx')]);
      await page.getByRole('button', { name: 'Import the age analysis' }).click();
      const dialog = page.getByRole('dialog', { name: 'The list can wait a moment' });
      await dialog.getByText('Still needed: a currency.').waitFor();
      await dialog.getByText('The age analysis did not name a currency.').waitFor();
      assert.deepEqual(await dialog.locator('button[aria-pressed]').allTextContents(), ['ZAR', 'USD', 'EUR', 'GBP']);
      assert.equal(await dialog.getByRole('button', { name: 'Carry on' }).isDisabled(), true);
      await dialog.getByRole('button', { name: 'ZAR' }).click();
      await dialog.getByText('The currency is in. Carry on when it looks right.').waitFor();
      await dialog.getByRole('button', { name: 'Carry on' }).click();
      assert.equal(await dialog.count(), 0);
      await page.getByRole('columnheader', { name: 'Amount · ZAR' }).waitFor();

      await stageButton(page, 'Selection').click();
      const walk = page.getByRole('region', { name: 'Selection walk' });
      await walk.getByRole('button', { name: 'Confirm these balances' }).click();
      await walk.getByRole('button', { name: 'Confirm these balances' }).click();
      await walk.getByText('None of these balances.').waitFor();
      await walk.getByRole('button', { name: 'Continue' }).click();
      await walk.getByRole('button', { name: 'Confirm related parties' }).click();
      await walk.getByText('Nothing is left for a random draw or a named choice.').waitFor();
      await walk.getByRole('button', { name: 'Continue' }).click();
      await walk.getByRole('heading', { name: 'Confirm the sample' }).waitFor();
      await walk.getByRole('button', { name: 'Confirm the sample' }).click();
      await page.getByRole('heading', { name: 'C001 · Alpha Stores' }).waitFor();
      await page.getByText('Balance 1 of 2').waitFor();
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });

  it("imports a creditors paper's post-year-end payments by the file's rules", async () => {
    const w = world();
    const csv = (name, text) => {
      writeFileSync(join(w.files, name), text);
      return join(w.files, name);
    };
    const lower = csv('lower.csv', 'date,supplier,amount,reference\n2025-03-05,Kappa,100.00,P1\n');
    const repeated = csv('repeated.csv', 'Date,Supplier,Amount,Reference\n2025-03-05,Kappa,100.00,P1\n\n2025-03-06,Mu,50,P1\n');
    const onYearEnd = csv('year-end.csv', 'Date,Supplier,Amount,Reference\n2025-02-28,Kappa,100.00,P1\n');
    const good = csv('payments.csv', 'Date,Supplier,Amount,Reference\n2025-03-05,Kappa,100.00,P1\n2025-04-30,Mu,0.01,=P2\n');
    const app = await openWindow(w, 'creditors');
    const { page } = app;
    try {
      await answerCommand(page, 'trade_adopt_tb', []);
      await page.getByRole('heading', { name: 'Trade creditors' }).waitFor();
      await openPaper(page);
      await stageButton(page, 'Unrecorded liabilities').click();
      await page.getByText('Search payments after year end for suppliers that were not recorded.').waitFor();
      const importButton = page.getByRole('button', { name: 'Import post-year-end payments CSV' });
      answers(w, [lower]);
      await importButton.click();
      await alertLine(page).getByText('Choose a post-year-end search window before importing.').waitFor();
      await page.getByLabel('Search start').fill('2025-03-01');
      await page.getByLabel('Search end').fill('2025-04-30');

      const refusals = [
        [lower, 'Use the exact CSV headings: Date,Supplier,Amount,Reference.'],
        [repeated, 'Review payment row 3: date, supplier, positive exact amount and unique reference are required. Nothing was imported.'],
        [onYearEnd, 'Review payment row 2: date, supplier, positive exact amount and unique reference are required. Nothing was imported.'],
      ];
      for (const [file, message] of refusals) {
        answers(w, [file]);
        await importButton.click();
        await alertLine(page).getByText(message).waitFor();
        assert.equal(await page.locator('[data-payment]').count(), 0);
      }
      answers(w, [good]);
      await importButton.click();
      await page.locator('[data-payment]').nth(1).waitFor();
      assert.equal(await importButton.isDisabled(), true);
      await page.getByText('Formula-like text remains inert. payments.csv').waitFor();
      const titles = () => page.locator('[data-payment] summary').allTextContents();
      assert.deepEqual(await titles(), [
        '05/03/2025 · Kappa · 100.00 · Below threshold or threshold unresolved · Not started',
        '30/04/2025 · Mu · 0.01 · Below threshold or threshold unresolved · Not started',
      ]);
      await page.getByLabel('Payments search threshold (inclusive)').fill('0');
      assert.deepEqual(await titles(), [
        '05/03/2025 · Kappa · 100.00 · At or above the threshold · Not started',
        '30/04/2025 · Mu · 0.01 · At or above the threshold · Not started',
      ]);
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, /^Saved and read back/);
      const saved = JSON.parse(readFileSync(join(w.folder, 'trade-creditors-paper.json'), 'utf8'));
      assert.deepEqual(saved.liabilities.rows.map((r) => [r.id, r.reference]), [['payment:2', 'P1'], ['payment:3', '=P2']]);
      const payments = keptSource(saved, saved.liabilities.sourceBytes);
      assert.equal(typeof payments, 'string');
      assert.equal(Buffer.from(payments, 'base64').toString(), readFileSync(good, 'utf8'));
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });
});

describe('typed lead amounts', () => {
  it('reads each typed amount as the amount it is, refuses any other text at its field keeping what the paper held, and exports them so', async () => {
    const w = world();
    const app = await openWindow(w);
    const { page } = app;
    try {
      await openPaper(page);
      const field = (label) => page.getByLabel(label, { exact: true });
      const card = page.getByRole('region', { name: 'Lead schedule' });
      const note = 'This is not an exact amount. It is kept as typed, and no figure is worked from it.';
      // What is typed stays in the field as typed until the field is left. (The click waits until the paper's
      // opening has finished and its fields take typing.)
      await field('Prior-year TB').click();
      await field('Prior-year TB').pressSequentially('1 234,56');
      assert.equal(await field('Prior-year TB').inputValue(), '1 234,56');
      await field('Prior-year TB').press('Tab');
      const cases = [
        ['Prior-year TB', '1 234,56', '1,234.56'],
        ['Prior-year signed lead', '(5 000.00)', '-5,000.00'],
        ['Current-year adjustments (signed)', '-0,5', '-0.50'],
        ['Current-year TB', '120 500,00', '120,500.00'],
        // Typed over a value, the new text is read alone.
        ['Prior-year TB', '120 500,00', '120,500.00'],
        ['Revenue for the year', '1 234,56', '1,234.56'],
      ];
      for (const [label, typed, shown] of cases) {
        await field(label).fill(typed);
        await field(label).press('Tab');
        assert.equal(await field(label).inputValue(), shown, `${label} typed ${typed}`);
      }
      assert.equal(await card.getByText(note).count(), 0);
      await card.getByText('Prior lead less TB').waitFor();
      assert.equal(await card.locator('dd').first().textContent(), '(125,500.00)');

      // The export writes the figures the fields show.
      const xlsx = join(w.files, 'lead.xlsx');
      answers(w, [xlsx]);
      await page.getByRole('button', { name: 'Export Excel' }).click();
      await statusReads(page, `Excel export saved to ${xlsx}`);
      const saved = JSON.parse(readFileSync(join(w.folder, 'trade-debtors-paper.json'), 'utf8'));
      assert.deepEqual(saved.leadAmounts, { priorGL: '', priorTB: '120500.00', priorLead: '-5000.00', currentGL: '', currentTB: '120500.00', adjustments: '-0.5' });
      assert.equal(saved.days.denominator, '1234.56');
      const book = new ExcelJS.Workbook();
      await book.xlsx.readFile(xlsx);
      const lead = {};
      book.getWorksheet('Lead').eachRow((row) => {
        lead[String(row.getCell(1).value)] = [row.getCell(2).value, row.getCell(3).value];
      });
      assert.deepEqual(lead['Prior-year trial balance'], [120500, 'Entered on this paper.']);
      assert.deepEqual(lead['Prior-year signed lead'], [-5000, 'Entered on this paper.']);
      assert.deepEqual(lead['Current-year trial balance'], [120500, 'Entered on this paper.']);
      assert.deepEqual(lead['Current-year adjustments'], [-0.5, 'Entered on this paper.']);

      // Text that is not an amount is refused at its field, and the paper keeps the amounts it held.
      for (const [label, typed] of [
        ['Prior-year signed lead', '12o,500.00'],
        ['Current-year adjustments (signed)', '1.2.3'],
        ['Revenue for the year', '12o,500.00'],
      ]) {
        await field(label).fill(typed);
        await field(label).press('Tab');
        assert.equal(await field(label).getAttribute('aria-invalid'), 'true', `${label} refuses ${typed}`);
      }
      assert.equal(await page.getByText(note).count(), 0);
      assert.equal(await card.locator('dd').first().textContent(), '(125,500.00)');
      // Nothing refused reaches the file: the saved figures are the ones held.
      assert.deepEqual(JSON.parse(readFileSync(join(w.folder, 'trade-debtors-paper.json'), 'utf8')).leadAmounts, saved.leadAmounts);
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });
});

describe('the random sample of a debtors paper with uncertain ages', () => {
  it('counts in the notice and lists on "Left for the sample" the balances the draw uses, and says what the tie waits for', async () => {
    const w = world();
    const rows = [
      ['C001', 'Alpha Stores', 1000, 0, 0, 0, 0, 1000],
      ['C002', 'Beta Traders', 300000, 0, 0, 0, 0, 300000],
      ['C003', 'Gamma Ltd', 200, 0, 800, 0, 0, 1000],
      ['C004', 'Delta Co', 0, 0, 150, 0, 0, 150],
      ['C005', 'Epsilon', 4000, 0, 0, 0, 0, 4000],
    ];
    // "61-120 days" straddles the 90-day threshold, so a balance there has an uncertain age.
    await debtorsWorkbook(join(w.files, 'uncertain.xlsx'), { rows, header: ['Account', 'Customer', 'Current', '31-60 days', '61-120 days', '121-150 days', 'Over 150 days', 'Total'] });
    const app = await openWindow(w);
    const { page } = app;
    try {
      await answerCommand(page, 'trade_adopt_tb', []);
      await openPaper(page);
      await stageButton(page, "This year's analysis").click();
      answers(w, [join(w.files, 'uncertain.xlsx')]);
      await page.getByRole('button', { name: 'Import the age analysis' }).click();
      await page.getByText('1 material · 0 negative · 0 long outstanding · 0 related · 2 remaining').waitFor();
      const balances = page.getByRole('table', { name: 'Balances' });
      assert.equal(await balances.locator('tr[data-mark="Needs review"]').count(), 2);
      await page.getByText('4 remaining balances go through the random sample.', { exact: true }).waitFor();

      // The tie waits for the reconciling items, and says so beside the field.
      const tie = page.getByRole('region', { name: 'Reconcile the age analysis to the control' });
      const note = 'The difference is worked out once Reconciling items holds an amount. Type 0 when there are none.';
      await tie.getByLabel('Control', { exact: true }).fill('5000');
      await tie.getByText('Difference —', { exact: true }).waitFor();
      await tie.getByText('The tie is not finished yet', { exact: true }).waitFor();
      await tie.getByText(note, { exact: true }).waitFor();
      await tie.getByLabel('Reconciling items').fill('0');
      await tie.getByText('Difference still open', { exact: true }).waitFor();
      assert.equal(await tie.getByText(note, { exact: true }).count(), 0);

      const xlsx = join(w.files, 'uncertain-paper.xlsx');
      answers(w, [xlsx]);
      await page.getByRole('button', { name: 'Export Excel' }).click();
      await statusReads(page, `Excel export saved to ${xlsx}`);
      const book = new ExcelJS.Workbook();
      await book.xlsx.readFile(xlsx);
      const left = [];
      book.getWorksheet('Left for the sample').eachRow((row, number) => {
        if (number >= 4) left.push(row.getCell(1).value);
      });
      assert.deepEqual(left, ['account:C001', 'account:C003', 'account:C004', 'account:C005']);
    } finally {
      await app.stop();
      w.iso.cleanup();
    }
  });
});
