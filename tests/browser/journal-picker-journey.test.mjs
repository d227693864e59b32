// The journal picker's whole road in its real window: launched for a client,
// the wizard, the report imports with their confirmations, the suite's own
// ledgers refused with what to export instead, the three passes,
// sign-off and export, the engagement backup saved and reopened, Clear, and
// the launcher banner; and the welcome of a program started for no client.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { writeWorkbook } from './planner-files.mjs';

const fixtures = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'journal-picker');
const fixture = (name) => join(fixtures, name);
// The suite's own ledger export, as the audit road hands it to the planner.
const ledgerExport = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'audit-road', 'general-ledger.csv');
const HEADLINES = [
  'Easy does it.',
  'Another day, another journal.',
  'Slow is smooth.',
  'Tick by tick.',
  'The paper will wait.',
  'One journal at a time.',
  'Quiet work, clear file.',
  'Leave the panic for tomorrow.',
];
// Screenshots of every stage, when a folder is named for them.
const shotsDir = process.env.LEDVIK_SCREENSHOTS;

async function shot(page, name) {
  if (!shotsDir) return;
  mkdirSync(shotsDir, { recursive: true });
  for (const [width, height] of [
    [1280, 860],
    [880, 640],
  ]) {
    await page.setViewportSize({ width, height });
    await page.screenshot({ path: join(shotsDir, `journal-picker-${name}-${width}x${height}.png`), fullPage: false });
  }
  await page.setViewportSize({ width: 1280, height: 860 });
}

/** A long Account Transactions report: slow enough to read that a second choice overtakes it. */
function longReport(path, journals) {
  const lines = ['Account Transactions', 'For the period 1 March 2024 to 28 February 2025', 'Date,Source,Description,Debit (ZAR),Credit (ZAR),Account'];
  for (let i = 0; i < journals; i++) {
    lines.push(`#${5000 + i}`, `10/02/2025,Manual Journal,Long ${i},10.00,,Rent (6100)`, '10/02/2025,Manual Journal,,,10.00,Bank');
  }
  writeFileSync(path, `${lines.join('\n')}\n`);
}

const heading = (page, name) => page.getByRole('heading', { name, exact: true });
const button = (page, name) => page.getByRole('button', { name, exact: true });
const chooseReport = (page, path) => page.getByLabel('Journal report workbook').setInputFiles(path);
const chooseEngagement = (page, path) => page.getByLabel('Saved engagement').setInputFiles(path);
const idle = (page) => page.getByTestId('busy-indicator').waitFor({ state: 'detached' });
const cardIds = (page) => page.locator('.journal-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-journal-id')));

async function typeDate(page, text) {
  const field = page.getByRole('textbox', { name: 'Financial year end' });
  await field.fill('');
  await field.pressSequentially(text);
  await field.press('Enter');
  await field.press('Escape');
}

describe('journal picker journey', () => {
  let app;
  let iso;
  let papers;
  let folder;
  let copies;
  before(async () => {
    iso = isolatedEnvironment();
    papers = join(iso.root, 'papers');
    folder = join(papers, 'engagements', 'Acme-(Pty)-Ltd-2025-02-28');
    copies = join(iso.root, 'copies');
    mkdirSync(folder, { recursive: true });
    mkdirSync(copies, { recursive: true });
    writeFileSync(join(folder, 'engagement.json'), JSON.stringify({ clientName: 'Acme (Pty) Ltd', yearEnd: '2025-02-28', materiality: { performance: 250000 } }));
    longReport(join(iso.root, 'long.csv'), 80000);
    const env = { LEDVIK_PAPERS_ROOT: papers, LEDVIK_ENGAGEMENT_CLIENT: 'Acme (Pty) Ltd', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' };
    Object.assign(iso.env, env);
    app = await startProgram({
      program: 'ledvik_journal_picker',
      env,
      isolation: iso,
      dialogAnswers: [join(copies, 'Acme-copy.xlsx'), null, join(copies, 'Acme-Pty-Ltd.journal-picker.json')],
    });
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  it('opens on the first step filled in for the launch client and keeps bad entries from advancing', async () => {
    const { page } = app;
    await page.setViewportSize({ width: 1280, height: 860 });
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    assert.equal(await page.getByRole('textbox', { name: 'Entity' }).inputValue(), 'Acme (Pty) Ltd');
    assert.equal(await page.getByRole('textbox', { name: 'Financial year end' }).inputValue(), '28/02/2025');
    assert.equal(await page.locator('.client-line').innerText(), 'Acme (Pty) Ltd · 28/02/2025');
    await shot(page, 'wizard-step-1');

    const field = page.getByRole('textbox', { name: 'Financial year end' });
    const calendar = page.getByRole('dialog', { name: 'Choose a date' });
    const clientLine = () => page.locator('.client-line').innerText();
    // Focus alone leaves the calendar shut; a whole date is passed on as it is typed.
    await field.focus();
    assert.equal(await calendar.count(), 0);
    await field.fill('');
    await field.pressSequentially('30/06/2025');
    assert.equal(await clientLine(), 'Acme (Pty) Ltd · 30/06/2025');
    assert.equal(await field.evaluate((el) => el === document.activeElement), true);

    await field.fill('');
    await field.pressSequentially('29/02/2023');
    await page.getByText('There is no 29/02 in 2023.', { exact: true }).waitFor();
    assert.equal(await clientLine(), 'Acme (Pty) Ltd · 30/06/2025');
    await button(page, 'Open calendar').click();
    await calendar.waitFor();
    await shot(page, 'wizard-calendar');
    // Escape shuts the calendar and drops the refused text and its problem,
    // as in every date field of the suite: the year end taken shows again.
    await field.press('Escape');
    await calendar.waitFor({ state: 'detached' });
    assert.equal(await field.inputValue(), '30/06/2025');
    await page.getByText('There is no 29/02 in 2023.', { exact: true }).waitFor({ state: 'detached' });

    // A day chosen in the calendar is written into the text box with an input event.
    await field.evaluate((el) => {
      window.yearEndInputs = [];
      el.addEventListener('input', (event) => window.yearEndInputs.push(event.target.value));
    });
    await button(page, 'Open calendar').click();
    await page.getByRole('button', { name: 'Choose 15 June 2025', exact: true }).click();
    await calendar.waitFor({ state: 'detached' });
    assert.deepEqual(await page.evaluate(() => window.yearEndInputs), ['15/06/2025']);
    assert.equal(await field.inputValue(), '15/06/2025');
    assert.equal(await clientLine(), 'Acme (Pty) Ltd · 15/06/2025');
    assert.equal(await page.getByText('There is no 29/02 in 2023.', { exact: true }).count(), 0);
    assert.equal(await field.evaluate((el) => el === document.activeElement), true);

    await typeDate(page, '31/12/1899');
    assert.equal(await page.locator('.date-field .field-problem').count(), 0);
    await button(page, 'Next').click();
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    await typeDate(page, '28/02/2025');
    await button(page, 'Next').click();

    await page.getByText('Step 2 of 4', { exact: true }).waitFor();
    const materiality = page.getByRole('textbox', { name: 'Performance materiality' });
    assert.equal(await materiality.inputValue(), 'R 250,000.00');
    await shot(page, 'wizard-step-2');
    await materiality.fill('1.234');
    await button(page, 'Next').click();
    await page.getByText('Step 2 of 4', { exact: true }).waitFor();
    await materiality.fill('R 250,000');
    await materiality.press('Enter');

    await page.getByText('Step 3 of 4', { exact: true }).waitFor();
    const chips = () => page.locator('.chip').allInnerTexts();
    const before = await chips();
    await page.getByLabel('Add Unusual words').fill('Director');
    await button(page, 'Add').click();
    assert.deepEqual(await chips(), before);
    assert.equal(await page.getByLabel('Add Unusual words').inputValue(), '');
    await shot(page, 'wizard-step-3');
    await button(page, 'Next').click();
    await page.getByText('Step 4 of 4', { exact: true }).waitFor();
    await shot(page, 'wizard-step-4');
    await button(page, 'Import the journal report').click();
    await heading(page, 'Bring in the journal report').waitFor();
    await shot(page, 'import');
  });

  it('reads an Account Transactions report, a flat register after its confirmation, and shows an all-Open batch listing', async () => {
    const { page } = app;
    await chooseReport(page, fixture('account-transactions.csv'));
    await heading(page, 'Do these look like the routine population?').waitFor();
    await idle(page);
    assert.match(await page.locator('.status-strip').innerText(), /Account Transactions \(# journal \/ Total #\)/);
    await button(page, 'Back').click();

    await chooseReport(page, fixture('flat-register.csv'));
    await heading(page, 'Confirm the flat-register journal grouping and full report scope.').waitFor();
    const groups = page.getByRole('list', { name: 'Source Code groups included in confirmation' });
    assert.deepEqual(await groups.getByRole('listitem').allInnerTexts(), ['"GENJNL": 2 posting rows', '"PURCH": 2 posting rows']);
    const use = button(page, 'Use the confirmed journal grouping');
    assert.equal(await use.isDisabled(), true);
    await shot(page, 'unreadable-confirmation');
    await page.getByRole('checkbox').check();
    await use.click();
    await heading(page, 'Do these look like the routine population?').waitFor();
    await idle(page);
    await button(page, 'Back').click();

    // An unbalanced journal is named on the notice as its card names it, not by its raw key.
    const unbalanced = join(iso.root, 'unbalanced-register.csv');
    writeFileSync(
      unbalanced,
      readFileSync(fixture('flat-register.csv'), 'utf8').replace('2025-02-03,D1,2,6100,-100.00,GENJNL,A,Rent', '2025-02-03,D1,2,6100,-90.00,GENJNL,A,Rent'),
    );
    await chooseReport(page, unbalanced);
    await heading(page, 'Confirm the flat-register journal grouping and full report scope.').waitFor();
    await page.getByRole('checkbox').check();
    await button(page, 'Use the confirmed journal grouping').click();
    await heading(page, 'Do these look like the routine population?').waitFor();
    await idle(page);
    await page.getByText('Unbalanced journals: Document No D1 · Source Code "GENJNL".', { exact: true }).waitFor();
    assert.equal(await page.getByText('Unbalanced journals: [', { exact: false }).count(), 0);
    await button(page, 'Back').click();

    await chooseReport(page, fixture('all-open-batch-listing.csv'));
    await heading(page, 'No Posted journal entries are eligible for sampling.').waitFor();
    const excluded = page.getByRole('region', { name: 'Source entries excluded from sampling' });
    assert.deepEqual(await excluded.getByRole('listitem').allInnerTexts(), [
      'Batch 1 · Entry 1 · Posting date 03/02/2025 · Batch status Open · Entry status (missing) · 2 source posting rows · Batch Status is Open.',
      'Batch 1 · Entry 2 · Posting date 04/02/2025 · Batch status Open · Entry status Open · 2 source posting rows · Batch Status is Open.',
    ]);
    await shot(page, 'unreadable-excluded');
    await button(page, 'Try another file').click();
    await heading(page, 'Bring in the journal report').waitFor();
  });

  it("refuses the ledger tidy's cleaned ledger and a G/L export, saying what each is and which report to export instead", async () => {
    const { page } = app;
    const exportLine =
      'Export a journal report from the accounting system instead (Excel from Pastel, Sage or Xero, or CSV): Account Transactions, a G/L Batch Listing, a journal listing with a Journal ID or Transaction No column, or a Journal Report of ID blocks.';
    const cleaned = writeWorkbook(join(iso.root, 'cleaned-gl.xlsx'), [
      { name: 'Cover', rows: [['Cleaned general ledger'], [], ['This sheet does not change the postings. The GL sheet is the ledger.']] },
      {
        name: 'GL',
        rows: [
          ['Date', 'Account code', 'Account name', 'Description', 'Reference', 'Debit', 'Credit'],
          ['2025-03-03', '4000', 'Sales', 'Invoice 1', 'INV1', '', 1234.5],
          ['2025-03-03', '1200', 'Bank', 'Invoice 1', 'INV1', 1234.5, ''],
        ],
      },
    ]);
    const cases = [
      [cleaned, "This is the ledger tidy's cleaned general ledger (cleaned-gl.xlsx): postings by account, not a journal listing."],
      [
        ledgerExport,
        "This looks like a G/L detail listing: postings by account, with no entry number (a journal, batch or transaction number) to hold a journal's lines together. It is not a journal listing.",
      ],
    ];
    for (const [file, what] of cases) {
      await chooseReport(page, file);
      await heading(page, 'This report is not readable as a journal listing.').waitFor();
      await idle(page);
      const lines = await page.locator('ul.detail-lines li').allInnerTexts();
      assert.deepEqual(lines.slice(-2), [what, exportLine], lines.join(' | '));
      await shot(page, `unreadable-${file === cleaned ? 'cleaned-ledger' : 'ledger-export'}`);
      await button(page, 'Try another file').click();
      await heading(page, 'Bring in the journal report').waitFor();
    }
  });

  it('shows only the second of two reports chosen one after the other', async () => {
    const { page } = app;
    await chooseReport(page, join(iso.root, 'long.csv'));
    await page.getByText('Reading the journal report…', { exact: true }).waitFor();
    await chooseReport(page, fixture('all-open-batch-listing.csv'));
    await heading(page, 'No Posted journal entries are eligible for sampling.').waitFor();
    await idle(page);
    // The long read has had its time; it must not have replaced the second.
    await page.waitForTimeout(4000);
    assert.equal(await heading(page, 'No Posted journal entries are eligible for sampling.').count(), 1);
    await button(page, 'Back').click();
  });

  it('changes the sample with Keep, Unusual and a no-date reason, and exports into the engagement folder and a copy', async () => {
    const { page } = app;
    await chooseReport(page, fixture('id-block-report.csv'));
    await heading(page, 'Do these look like the routine population?').waitFor();
    await idle(page);
    assert.deepEqual(await cardIds(page), ['1002', '1003']);
    await shot(page, 'routine');
    const glCount = page.getByRole('spinbutton', { name: 'In the general ledger' });
    await glCount.fill('7');
    await page.getByText('This report has 6 journals. You entered 7. Difference of 1.', { exact: true }).waitFor();
    await glCount.fill('6');
    await page.getByText('The report and the general ledger both have 6 journals.', { exact: true }).waitFor();
    assert.equal(await page.getByText('You entered').count(), 0);
    await page.locator('.journal-card[data-journal-id="1003"]').getByLabel('Keep in sample').check();
    await button(page, 'Looks correct, extract material and year end').click();

    await heading(page, 'What is left after material and year end').waitFor();
    assert.deepEqual(await cardIds(page), ['1004', '1005', '1006']);
    assert.equal(await page.locator('.journal-card[data-journal-id="1004"]').getAttribute('data-tone'), 'weekend');
    await heading(page, '1 journal has no date').waitFor();
    await shot(page, 'unusual');
    await page.locator('.journal-card[data-journal-id="1005"]').getByLabel('Unusual').check();
    await button(page, 'View the sample').click();

    await heading(page, 'Material, year end, unusual, kept').waitFor();
    await page.getByText('4 journals in the sample, 1 routine excluded', { exact: true }).waitFor();
    assert.deepEqual(await cardIds(page), ['1001', '1005', '1006', '1003']);
    await shot(page, 'sample');
    await page.getByLabel('Reason journal 1006 needs no cut-off test').fill('Opening float, no period');
    await page.getByText('3 journals in the sample, 1 routine excluded', { exact: true }).waitFor();
    assert.deepEqual(await cardIds(page), ['1001', '1005', '1003']);
    await button(page, 'Sign off and export').click();

    await heading(page, 'Sign the sample').waitFor();
    const initials = page.getByRole('textbox', { name: 'Initials' });
    await initials.fill(' a ');
    await button(page, 'Export Excel and JSON').click();
    const problem = page.locator('#initials-problem');
    assert.equal(await problem.innerText(), 'Sign the sample with your initials before exporting.');
    assert.equal(await initials.getAttribute('aria-invalid'), 'true');
    assert.equal(await page.locator('.workspace > .notice[data-tone="problem"]').count(), 0);
    await shot(page, 'export-initials');
    await initials.fill('ab');
    assert.equal(await problem.count(), 0);
    await button(page, 'Export Excel and JSON').click();
    const saved = `Saved journal-sample.xlsx and journal-sample.v1.json in ${folder}. Records Review can use this sample for this client.`;
    await page.getByText(saved, { exact: true }).waitFor();
    assert.equal(readFileSync(join(folder, 'journal-sample.xlsx')).subarray(0, 2).toString(), 'PK');
    const packet = JSON.parse(readFileSync(join(folder, 'journal-sample.v1.json'), 'utf8'));
    const sampled = Object.values(packet.sample).flatMap((bucket) => bucket.map((j) => j.journalId));
    assert.deepEqual([...new Set(sampled)].sort(), ['1001', '1003', '1005']);

    await button(page, 'Save a copy…').click();
    const copied = `A copy was saved as ${join(copies, 'Acme-copy.xlsx')} and ${join(copies, 'Acme-copy.v1.json')}. The engagement-folder sample is unchanged.`;
    await page.getByText(copied, { exact: true }).waitFor();
    await button(page, 'Save a copy…').click();
    await page.getByText(`${copied} The copy elsewhere was cancelled.`, { exact: true }).waitFor();
    await shot(page, 'export');
  });

  it('saves the backup and reopens it on the same stage and selection, in this window and a fresh one', async () => {
    const { page } = app;
    await button(page, 'Save engagement').click();
    await page.getByText('The engagement has been saved.', { exact: true }).waitFor();
    const backupPath = join(copies, 'Acme-Pty-Ltd.journal-picker.json');
    const backup = JSON.parse(readFileSync(backupPath, 'utf8'));
    assert.equal(backup.kind, 'ledvik.journalPicker.engagement');
    assert.equal(backup.stage, 'export');
    assert.deepEqual(backup.keptFromRoutine, ['1003']);
    assert.equal(backup.preparerInitials, 'ab');
    assert.equal(backup.clerkGlJournalCount, 6);
    const dialogs = app.dialogRequests().map((d) => [d.kind, d.defaultPath]);
    assert.deepEqual(dialogs.at(-1), ['save', 'Acme-Pty-Ltd.journal-picker.json']);
    const firstPacket = readFileSync(join(folder, 'journal-sample.v1.json'), 'utf8');

    await button(page, 'Clear and start over').click();
    await page.getByRole('alertdialog', { name: 'Clear and start over?' }).waitFor();
    await shot(page, 'clear-dialog');
    await button(page, 'Yes, start over').click();
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    assert.equal(await page.getByRole('textbox', { name: 'Entity' }).inputValue(), 'Acme (Pty) Ltd');

    // A fresh page holds nothing of the engagement until the backup is opened.
    await page.reload();
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    await chooseEngagement(page, backupPath);
    await heading(page, 'Sign the sample').waitFor();
    assert.equal(await page.getByRole('textbox', { name: 'Initials' }).inputValue(), 'ab');
    await button(page, 'Back').click();
    await page.getByText('3 journals in the sample, 1 routine excluded', { exact: true }).waitFor();
    assert.deepEqual(await cardIds(page), ['1001', '1005', '1003']);
    await button(page, 'Sign off and export').click();
    await button(page, 'Export Excel and JSON').click();
    await page.getByText(/^Saved journal-sample\.xlsx/).waitFor();
    const withoutMoment = (text) => ({ ...JSON.parse(text), exportedAt: null });
    assert.deepEqual(withoutMoment(readFileSync(join(folder, 'journal-sample.v1.json'), 'utf8')), withoutMoment(firstPacket));

    // A backup for another client is refused and changes nothing.
    const other = join(copies, 'Beta.journal-picker.json');
    writeFileSync(other, JSON.stringify({ ...backup, settings: { ...backup.settings, entityName: 'Beta Ltd' }, stage: 'routine' }));
    await button(page, 'Clear and start over').click();
    await button(page, 'Yes, start over').click();
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    await chooseEngagement(page, other);
    await page.getByText('That saved engagement is for Beta Ltd, not Acme (Pty) Ltd. Nothing was replaced.', { exact: true }).waitFor();
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    await shot(page, 'open-refused');

    // A key repeated in a journal is refused in the core reader's words.
    const repeated = join(copies, 'repeated.journal-picker.json');
    writeFileSync(repeated, readFileSync(backupPath, 'utf8').replace('"journalId": "1001",', '"journalId": "1001", "journalId": "1001",'));
    await chooseEngagement(page, repeated);
    await page.getByText('repeated.journal-picker.json could not be opened. Duplicate JSON object key is not supported', { exact: true }).waitFor();
  });

  it('drops a report still being read when the engagement is cleared', async () => {
    const { page } = app;
    await chooseEngagement(page, join(copies, 'Acme-Pty-Ltd.journal-picker.json'));
    await heading(page, 'Sign the sample').waitFor();
    for (let i = 0; i < 4; i++) await button(page, 'Back').click();
    await heading(page, 'Bring in the journal report').waitFor();

    // How long the long report takes to read whole, with the busy pill showing meanwhile.
    const started = Date.now();
    await chooseReport(page, join(iso.root, 'long.csv'));
    await page.getByText('Reading the journal report…', { exact: true }).waitFor();
    await shot(page, 'busy');
    await heading(page, 'Do these look like the routine population?').waitFor();
    const readTime = Date.now() - started;
    await button(page, 'Back').click();

    await chooseReport(page, join(iso.root, 'long.csv'));
    await page.getByText('Reading the journal report…', { exact: true }).waitFor();
    await button(page, 'Clear and start over').click();
    await button(page, 'Yes, start over').click();
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    assert.equal(await page.getByTestId('busy-indicator').count(), 0);
    // Past the time the dropped read needs, the page is still on the fresh first step.
    await page.waitForTimeout(readTime + 2000);
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    assert.equal(await heading(page, 'Do these look like the routine population?').count(), 0);
  });

  it('shows the banner for a new current client, hides it on Stay and reloads on Switch', async () => {
    const { page } = app;
    writeFileSync(join(papers, 'current-client.json'), JSON.stringify({ clientName: 'Beta', yearEnd: '2025-06-30' }));
    const banner = page.getByRole('region', { name: 'Current client changed' });
    const started = Date.now();
    await banner.waitFor({ timeout: 9000 });
    assert.ok(Date.now() - started < 7000, 'the banner came within 6 seconds and a little');
    assert.equal(await banner.locator('p').innerText(), 'The Engagement Setup is now on Beta 30/06/2025. This window is still on the one you opened.');
    await shot(page, 'banner');
    await button(page, 'Stay on this one').click();
    assert.equal(await banner.count(), 0);

    writeFileSync(join(papers, 'current-client.json'), JSON.stringify({ clientName: 'Gamma', yearEnd: '2025-06-30' }));
    await banner.waitFor({ timeout: 9000 });
    const reloaded = page.waitForEvent('load');
    await banner.getByRole('button', { name: 'Switch this window' }).click();
    await reloaded;
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    assert.equal(await page.getByRole('textbox', { name: 'Entity' }).inputValue(), 'Gamma');
    assert.equal(await page.getByRole('textbox', { name: 'Financial year end' }).inputValue(), '30/06/2025');
  });
});

describe('journal picker started for no client', () => {
  let app;
  before(async () => {
    const iso = isolatedEnvironment();
    const papers = join(iso.root, 'papers');
    mkdirSync(papers, { recursive: true });
    app = await startProgram({ program: 'ledvik_journal_picker', env: { LEDVIK_PAPERS_ROOT: papers } });
  });
  after(async () => {
    await app?.stop();
  });

  it('opens on the welcome with the daily headline', async () => {
    const { page } = app;
    await button(page, 'New engagement').waitFor();
    const text = await page.getByRole('heading', { level: 1 }).innerText();
    assert.ok(HEADLINES.includes(text), text);
    assert.equal(await button(page, 'Save engagement').count(), 0);
    assert.equal(await button(page, 'Clear and start over').count(), 0);
    await shot(page, 'welcome');
    await button(page, 'New engagement').click();
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    assert.equal(await page.getByRole('textbox', { name: 'Entity' }).inputValue(), '');
    assert.equal(existsSync(join(papers(app), 'current-client.json')), false);
  });
});

function papers(app) {
  return app.env.LEDVIK_PAPERS_ROOT;
}
