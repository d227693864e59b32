// The engagement's general ledger in the real sample planner: importing a
// workbook the reader settles, one the reader asks about and that is then
// described by hand, cancelling and removing, and the GL template downloaded,
// read back, pasted into and imported.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, renameSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import { writeWorkbook } from './planner-files.mjs';
import {
  createSavedEngagement,
  dialogQueue,
  finaliseSectionThroughCommands,
  errorLinesShown,
  noticeReads,
  openEngagementOnPage,
  plannerProgram,
  watchCommands,
} from './planner-ledger-steps.mjs';

const repoRoot = resolve(import.meta.dirname, '..', '..');
const header = ['Date', 'Account', 'Account name', 'Description', 'Reference', 'Debit', 'Credit'];

/** A flat ledger the reader settles alone: good lines, two total rows and `blocked` lines with impossible dates. */
function settledLedgerRows(good, blocked) {
  const rows = [header];
  const accounts = [
    ['1000', 'Bank'],
    ['4000', 'Sales'],
    ['5000', 'Rent'],
  ];
  for (let i = 0; i < good; i += 1) {
    const [code, name] = accounts[i % 3];
    const day = String((i % 28) + 1).padStart(2, '0');
    const debit = i % 2 === 0 ? `${100 + i}.25` : null;
    rows.push([`2025-01-${day}`, code, name, `Line ${i + 1}`, `REF${i + 1}`, debit, debit === null ? `${100 + i}.25` : null]);
  }
  rows.push([null, null, null, 'Total', null, '1000.00', '1000.00']);
  rows.push([null, null, null, 'Closing balance', null, null, null]);
  for (let i = 0; i < blocked; i += 1) rows.push(['2025-13-45', '1000', 'Bank', `Odd ${i + 1}`, `ODD${i + 1}`, '5.00', null]);
  return rows;
}

/** Two sheets the reader cannot settle: "Ledger" names two account columns, "Clean" none. */
function unsettledSheets() {
  const ledger = [['Date', 'Account', 'Account', 'Description', 'Reference', 'Amount']];
  for (let i = 1; i <= 8; i += 1) ledger.push([`2025-01-0${i}`, '1000', '1000', `Line ${i}`, `R${i}`, i % 2 ? `${i}00.00` : `-${i}00.00`]);
  const clean = [['Acme Trading general ledger'], ['Period 2024-03-01 to 2025-02-28'], ['Date', 'GL', 'Description', 'Reference', 'Debit', 'Credit']];
  for (let i = 1; i <= 9; i += 1) {
    clean.push([`2025-01-1${i - 1}`, i % 3 ? '1000' : '4000', `Posting ${i}`, `P${i}`, i % 2 ? `${i}0.00` : null, i % 2 ? null : `${i}0.00`]);
  }
  return [
    { name: 'Ledger', rows: ledger },
    { name: 'Clean', rows: clean },
  ];
}

/** Pastes rows into a copy of the template from row 3; a cell "date:YYYY-MM-DD" becomes a real Excel date. */
function pasteIntoTemplate(template, target, rows) {
  const script = `
import datetime, json, sys
import openpyxl
spec = json.load(sys.stdin)
book = openpyxl.load_workbook(spec["template"])
sheet = book["GL"]
for r, row in enumerate(spec["rows"]):
    for c, value in enumerate(row):
        if isinstance(value, str) and value.startswith("date:"):
            value = datetime.datetime.strptime(value[5:], "%Y-%m-%d")
        sheet.cell(row=3 + r, column=1 + c, value=value)
book.save(spec["target"])
`;
  execFileSync('/usr/bin/python3', ['-c', script], { input: JSON.stringify({ template, target, rows }) });
  return target;
}

/** Starts an import from the panel: Import GL, or Replace GL over an imported ledger. */
async function startImport(page) {
  const button = page.getByRole('button', { name: /^(Import GL|Replace GL)$/ });
  await button.click();
}

describe('sample planner: the engagement general ledger', () => {
  let app;
  let dialogs;
  let commands;
  let folder;
  let engagementPath;

  before(async () => {
    folder = mkdtempSync(join(tmpdir(), 'planner-ledger-'));
    app = await startProgram({ program: plannerProgram, dialogAnswers: [] });
    dialogs = dialogQueue(app);
    commands = watchCommands(app.page);
    engagementPath = await createSavedEngagement(app, folder);
    await openEngagementOnPage(app, dialogs, engagementPath);
  });
  after(async () => {
    await app?.stop();
    if (folder) rmSync(folder, { recursive: true, force: true });
  });

  it('imports a workbook the reader settles without a question, shows what it read and removes it again', async () => {
    const { page } = app;
    const source = writeWorkbook(join(folder, 'settled.xlsx'), [{ name: 'Ledger', rows: settledLedgerRows(1234, 55) }]);
    dialogs.push(source);
    const mark = commands.mark();
    await page.getByRole('button', { name: 'Import GL' }).click();
    await noticeReads(page, 'Imported settled.xlsx: 1,291 rows across 3 accounts.');
    const summary = page.getByLabel('Imported ledger');
    await summary.getByText('settled.xlsx — 1,291 rows · 3 accounts · imported by AB', { exact: true }).waitFor();
    await summary.getByText(/^Imported on \d{2}\/\d{2}\/\d{4} \d{2}:\d{2} UTC\.$/).waitFor();
    // The notice can show before the ledger view is asked for; the summary is drawn from it.
    assert.deepEqual(
      commands.since(mark),
      ['pick_and_read_engagement_ledger', 'import_engagement_ledger', 'get_engagement_ledger_view'],
    );

    await summary.getByText('How this file was read').click();
    await summary.getByText('Row 1 is the column header, naming 7 recognised fields.').waitFor();

    await summary
      .getByText(
        '2 heading and balance rows were set aside — they are labels, not transactions. 1,234 transaction rows ready.',
        { exact: true },
      )
      .waitFor();
    const blocked = summary.locator('.ledger-blocked');
    assert.equal(
      await blocked.locator('summary').textContent(),
      '55 rows have dates that could not be read and are left out of the sample.',
    );
    const listed = await blocked.locator('li').allTextContents();
    assert.equal(listed.length, 50);
    assert.match(listed[0], /^Row 1238: Date '2025-13-45' /);
    assert.match(listed[49], /^Row 1287: /);
    await blocked.getByText('…and 5 more, listed in full on the export’s exclusions sheet.', { exact: true }).waitFor();

    // Remove: the reference goes, the panel offers the import again.
    const removal = commands.mark();
    await summary.getByRole('button', { name: 'Remove' }).click();
    await noticeReads(page, 'Ledger reference removed. The evidence file stays on disk beside the engagement.');
    await page.getByRole('button', { name: 'Import GL' }).waitFor();
    assert.equal(await page.getByLabel('Imported ledger').count(), 0);
    assert.deepEqual(commands.since(removal), ['remove_engagement_ledger']);
    const stored = JSON.parse(readFileSync(engagementPath, 'utf8'));
    assert.equal(stored.ledger ?? null, null);
  });
  it('cancels a pending question without a command, and asks the date order when the dates read both ways', async () => {
    const { page } = app;
    const rows = [header];
    for (let i = 1; i <= 6; i += 1) rows.push([`0${i}/0${i + 1}/2025`, '1000', 'Bank', `Line ${i}`, `R${i}`, `${i}0.00`, null]);
    rows.push(['03/04/2025', '4000', 'Sales', 'Line 7', 'R7', null, '210.00']);
    const source = writeWorkbook(join(folder, 'both-ways.xlsx'), [{ name: 'GL', rows }]);

    dialogs.push(source);
    await startImport(page);
    const question = page.getByRole('group', { name: 'One question before importing' });
    await question.waitFor();
    const dayFirst = question.getByRole('button', { name: 'Day first (South African ledgers)' });
    await dayFirst.waitFor();
    await question.getByRole('button', { name: 'Month first' }).waitFor();
    const cancelled = commands.mark();
    await question.getByRole('button', { name: 'Cancel' }).click();
    await page.getByRole('button', { name: 'Import GL' }).waitFor();
    assert.equal(await question.count(), 0);
    assert.deepEqual(commands.since(cancelled), []);

    // The file dialog cancelled: a notice, nothing imported.
    dialogs.push(null);
    await startImport(page);
    await noticeReads(page, 'GL selection cancelled; nothing was imported.');

    // A refused import leaves the question and its answers as they were.
    dialogs.push(source);
    await startImport(page);
    renameSync(engagementPath, `${engagementPath}.away`);
    await dayFirst.click();
    assert.deepEqual(await errorLinesShown(page), [
      'Save the engagement before importing its ledger, so the ledger has somewhere to live.',
    ]);
    await dayFirst.waitFor();
    renameSync(`${engagementPath}.away`, engagementPath);
    await dayFirst.click();
    await noticeReads(page, 'Imported both-ways.xlsx: 7 rows across 2 accounts.');
    assert.deepEqual(commands.lastArgs('read_engagement_ledger_path').answers, { date_order: 'day_month_year' });
    assert.deepEqual(commands.lastArgs('import_engagement_ledger').answers, { date_order: 'day_month_year' });
    assert.equal(commands.lastArgs('import_engagement_ledger').manual, null);
    await page.getByLabel('Imported ledger').getByText('7 transaction rows ready.', { exact: true }).waitFor();
  });

  it('describes an unsettled workbook by hand from the proposal, with checks that stop before any command', async () => {
    const { page } = app;
    const source = writeWorkbook(join(folder, 'unsettled.xlsx'), unsettledSheets());
    dialogs.push(source);
    await startImport(page);
    const question = page.getByRole('group', { name: 'One question before importing' });
    await question
      .getByText('Say where the account comes from: no account column was recognised and no section header rows were seen.')
      .waitFor();
    await question.getByRole('button', { name: 'Describe the layout by hand' }).click();

    const layout = page.getByRole('region', { name: 'Describe the layout by hand' });
    await layout.waitFor();
    assert.equal(await question.count(), 0, 'the question gives way to the layout screen');
    await layout.getByText('Adjust how this file is read').waitFor();
    await layout.getByText('The approved workbook reader does not expose row filter state; filtered-out rows cannot be inferred safely.').waitFor();
    const proposal = layout.getByLabel("Reader's proposal");
    await proposal.getByText('Read as medium confidence — a flat ledger, account read from a column', { exact: true }).waitFor();
    await proposal.getByText('Row 3 reads as the column header, naming 5 recognised fields.').waitFor();
    await proposal.getByText(/^Decide these before importing\. The engine will not guess them/).waitFor();
    const field = (label) => layout.getByLabel(label, { exact: true });
    const values = async (labels) => Object.fromEntries(await Promise.all(labels.map(async (l) => [l, await field(l).inputValue()])));
    assert.deepEqual(
      await values(['Sheet', 'Heading row', 'Account layout', 'Amount layout', 'Positive sign means', 'Debit column', 'Credit column',
        'Transaction date column', 'Description column', 'Document number column', 'Account code column']),
      {
        Sheet: 'Clean', 'Heading row': '3', 'Account layout': 'columns', 'Amount layout': 'debit_credit',
        'Positive sign means': 'debit_positive', 'Debit column': '5', 'Credit column': '6', 'Transaction date column': '1',
        'Description column': '3', 'Document number column': '4', 'Account code column': '',
      },
    );
    await layout.getByText('Clean preview · 12 rows × 6 columns', { exact: true }).waitFor();
    await layout.getByText('Row 3DateGLDescriptionReferenceDebitCredit').waitFor();

    // Another sheet: its likely heading row, then its own proposal laid over the form.
    const proposing = commands.mark();
    await field('Sheet').selectOption({ label: 'Ledger · Visible' });
    await proposal.getByText('One signed amount column; negatives are read as credits until told otherwise.').waitFor();
    assert.deepEqual(commands.since(proposing), ['propose_audit_layout']);
    assert.deepEqual(await values(['Heading row', 'Amount layout', 'Amount column', 'Account code column', 'Description column', 'Document number column']), {
      'Heading row': '1', 'Amount layout': 'signed', 'Amount column': '6', 'Account code column': '2', 'Description column': '4',
      'Document number column': '5',
    });
    await field('Sheet').selectOption({ label: 'Clean · Visible' });
    await proposal.getByText('Separate debit and credit columns.').waitFor();
    assert.equal(await field('Heading row').inputValue(), '3');
    assert.equal(await field('Account code column').inputValue(), '');
    await field('Account code column').fill('2');

    // Checks of what was typed: failure lines, and no command.
    const checks = commands.mark();
    const decisions = layout.locator('.ledger-decisions');
    await decisions.locator('summary', { hasText: 'Exclude or restore a specific row' }).click();
    await field('Source row').fill('0');
    await decisions.getByRole('button', { name: 'Add decision' }).click();
    assert.deepEqual(await errorLinesShown(page), ['Source row must be a whole number of at least 1.']);
    await field('Source row').fill('7');
    await decisions.getByRole('button', { name: 'Add decision' }).click();
    assert.deepEqual(await errorLinesShown(page), ['A row-decision reason is required.']);
    await field('Reason').fill('  Duplicate of row 6 ');
    await decisions.getByRole('button', { name: 'Add decision' }).click();
    await decisions.getByText('Row 7: Duplicate of row 6 · AB', { exact: true }).waitFor();
    await decisions.locator('summary', { hasText: 'Exclude or restore a specific row · 1 recorded' }).waitFor();
    assert.equal(await page.locator('.planner-errors').count(), 0, 'a recorded decision clears the failure lines');
    assert.equal(await field('Source row').inputValue(), '');
    assert.equal(await field('Reason').inputValue(), '');

    const importButton = layout.getByRole('button', { name: 'Import with this mapping' });
    // A required field left blank: the page refuses to submit at all.
    await field('Debit column').fill('');
    await importButton.click();
    assert.equal(await field('Debit column').evaluate((input) => input.validity.valueMissing), true);
    assert.equal(await page.locator('.planner-errors').count(), 0);
    await field('Debit column').fill('0');
    await importButton.click();
    assert.deepEqual(await errorLinesShown(page), ['Debit column must be a whole number of at least 1.']);
    await field('Debit column').fill('5');
    for (const [typed, message] of [
      [':11', "Custom risk mapping ':11' must use the format stable name:column number."],
      ['approval:11, approval:12', "Custom risk mapping name 'approval' is duplicated."],
    ]) {
      await field('Custom risk columns').fill(typed);
      await importButton.click();
      assert.deepEqual(await errorLinesShown(page), [message]);
    }
    await field('Custom risk columns').fill('');
    assert.deepEqual(commands.since(checks), []);

    // A mapping the program refuses: the form, its decision and the screen stay.
    await field('Credit column').fill('5');
    await importButton.click();
    assert.deepEqual(await errorLinesShown(page), ['Invalid column mapping: debit and credit must be different columns']);
    assert.deepEqual(commands.since(checks), ['import_engagement_ledger']);
    assert.deepEqual(await values(['Sheet', 'Heading row', 'Account code column', 'Credit column']), {
      Sheet: 'Clean', 'Heading row': '3', 'Account code column': '2', 'Credit column': '5',
    });
    await decisions.getByText('Row 7: Duplicate of row 6 · AB', { exact: true }).waitFor();

    // A heading row past what the program reads passes the page's own check; the program's refusal
    // reaches the screen naming the field, never the command, the member or the reader's words.
    await field('Credit column').fill('6');
    const past = commands.mark();
    await field('Heading row').fill('4294967296');
    await importButton.click();
    assert.deepEqual(await errorLinesShown(page), ['Heading row could not be read, so nothing was changed. Check what was typed there and try again.']);
    assert.deepEqual(commands.since(past), ['import_engagement_ledger']);
    assert.equal(await field('Heading row').inputValue(), '4294967296', 'the form keeps what was typed');
    await field('Heading row').fill('3');
    await field('Expected from').fill('01/03/2024');
    await field('Expected from').press('Enter');
    await importButton.click();
    await noticeReads(page, 'Imported unsettled.xlsx: 9 rows across 2 accounts.');
    assert.equal(await layout.count(), 0);
    const sent = commands.lastArgs('import_engagement_ledger');
    assert.equal(sent.path, source);
    assert.deepEqual(sent.answers, {});
    assert.equal(sent.manual.sheetName, 'Clean');
    assert.equal(sent.manual.headerRow, 3);
    assert.deepEqual(sent.manual.mapping.rowJoin, { mode: 'one_row_per_transaction' });
    assert.deepEqual(sent.manual.mapping.amount, { mode: 'debit_credit', debitColumn: 4, creditColumn: 5, sign: 'debit_positive' });
    assert.equal(sent.manual.mapping.accountCode, 1);
    assert.deepEqual(sent.manual.conventions.dates, {
      convention: 'auto_safe', requiredField: 'transaction', expectedFrom: '2024-03-01', expectedTo: null, outsideRangeAction: 'review',
    });
    assert.equal(sent.manual.decisions.userExclusions.length, 1);
    const [decision] = sent.manual.decisions.userExclusions;
    assert.equal(decision.rowNumber, 7);
    assert.equal(decision.reason, 'Duplicate of row 6');
    assert.equal(decision.actor, 'AB');
    assert.match(decision.decidedAt, /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}\.\d{3}Z$/);
    const summary = page.getByLabel('Imported ledger');
    await summary
      .getByText('1 heading and balance row was set aside — they are labels, not transactions. 8 transaction rows ready.', { exact: true })
      .waitFor();
    await summary.getByText('How this file was read').click();
    await summary.getByText('Mapping set by the auditor on the adjust panel.').waitFor();
  });

  it('cancels the layout screen without a command, keeping the recorded decisions for the next hand layout', async () => {
    const { page } = app;
    const source = join(folder, 'unsettled.xlsx');
    dialogs.push(source, source);
    const layout = page.getByRole('region', { name: 'Describe the layout by hand' });
    for (let round = 0; round < 2; round += 1) {
      await startImport(page);
      await page.getByRole('button', { name: 'Describe the layout by hand' }).click();
      await layout.waitFor();
      await layout.locator('.ledger-decisions summary', { hasText: 'Exclude or restore a specific row · 1 recorded' }).waitFor();
      const cancelled = commands.mark();
      await layout.getByRole('button', { name: 'Cancel' }).click();
      await page.getByRole('button', { name: 'Replace GL' }).waitFor();
      assert.equal(await layout.count(), 0);
      assert.equal(await page.getByRole('group', { name: 'One question before importing' }).count(), 0);
      assert.deepEqual(commands.since(cancelled), []);
    }
    await page.getByLabel('Imported ledger').getByText('unsettled.xlsx — 9 rows · 2 accounts · imported by AB', { exact: true }).waitFor();
  });

  it('downloads the GL template, which reads back as made and imports every pasted row as ready', async () => {
    const { page } = app;
    await page.locator('.ledger-summary').getByRole('button', { name: 'Remove' }).click();
    await noticeReads(page, 'Ledger reference removed.');
    dialogs.push(null);
    await page.getByRole('button', { name: 'Download GL template' }).click();
    await noticeReads(page, 'Template save cancelled.');

    const template = join(folder, 'Ledvik GL Template.xlsx');
    dialogs.push(template);
    await page.getByRole('button', { name: 'Download GL template' }).click();
    await noticeReads(page, `Template saved to ${template}. Paste the ledger into it — a template import can never fail.`);

    const reader = join(repoRoot, 'apps/sample-planner/ui/src/model/ledger/testdata/read_gl_template.py');
    const seen = JSON.parse(execFileSync('/usr/bin/python3', [reader, template], { encoding: 'utf8' }));
    assert.deepEqual(seen.sheets, ['GL']);
    assert.deepEqual(seen.headings.map((h) => h.value), ['Date', 'Account code', 'Account name', 'Description', 'Reference', 'Debit', 'Credit']);
    for (const heading of seen.headings) {
      assert.deepEqual(
        { bold: heading.bold, font: heading.font, fill: heading.fill, fillColour: heading.fillColour, border: heading.border, borderColour: heading.borderColour },
        { bold: true, font: 'FFFFFFFF', fill: 'solid', fillColour: 'FF10243E', border: 'thin', borderColour: 'FFCBD5E1' },
      );
    }
    assert.deepEqual(seen.merged, ['A2:G2']);
    assert.equal(seen.note.italic, true);
    assert.equal(seen.note.size, 9);
    assert.match(seen.note.value, /^Paste the ledger here: one row per GL line/);
    assert.deepEqual(seen.widths, [14, 14, 28, 40, 16, 14, 14]);
    assert.deepEqual(seen.formats, { A3: 'yyyy-mm-dd', F3: '#,##0.00', G12: '#,##0.00' });
    assert.deepEqual(seen.pale.slice(0, 10), Array(10).fill(Array(7).fill('FFFFF7D6')));
    assert.deepEqual(seen.pale[10], Array(7).fill(null));

    const pasted = pasteIntoTemplate(template, join(folder, 'pasted.xlsx'), [
      ['date:2025-01-15', '4000', 'Sales', 'Invoice 1', 'INV1', null, 1500.5],
      ['date:2025-01-15', '1000', 'Bank', 'Receipt of invoice 1', 'RC1', 1500.5, null],
      ['16/01/2025', '5000', 'Rent', 'January rent', 'RENT01', 800, null],
      ['17/01/2025', '1000', 'Bank', 'Rent paid', 'EFT22', null, 800],
    ]);
    dialogs.push(pasted);
    await startImport(page);
    await noticeReads(page, 'Imported pasted.xlsx: 4 rows across 3 accounts.');
    const summary = page.getByLabel('Imported ledger');
    await summary.getByText('4 transaction rows ready.', { exact: true }).waitFor();
    assert.equal(await summary.locator('.ledger-blocked').count(), 0, 'the instruction row is not imported as a blocked row');
    await summary.getByText('How this file was read').click();
    await summary.getByText('Row 1 is the Ledvik GL template header, so every column is known and nothing needs to be asked.').waitFor();
  });

  it('keeps a ledger that finalised runs require: the notice names the sections and Remove is unavailable', async () => {
    const { page } = app;
    // The template's ledger from the journey before is imported; a section is
    // finalised on it through the commands (the section screens are not here).
    const engagement = JSON.parse(readFileSync(engagementPath, 'utf8'));
    assert.equal(engagement.ledger.sourceFileName, 'pasted.xlsx');
    await finaliseSectionThroughCommands(app, {
      engagementPath, engagement, folder,
      account: { accountId: 'acc-revenue', accountName: 'Revenue' },
      codes: ['4000'],
      tbLines: [['4000', 'Sales', '-1500.50'], ['1000', 'Bank', '700.50'], ['5000', 'Rent', '800.00']],
    });
    await page.reload();
    await openEngagementOnPage(app, dialogs, engagementPath);
    const summary = page.getByLabel('Imported ledger');
    await summary.getByText('This GL is required by retained finalised runs. Sections: Revenue.', { exact: true }).waitFor();
    await summary.getByText(/^Reopening does not release that evidence\. A different GL cannot replace it in this engagement, and Remove is unavailable\./).waitFor();
    await summary.getByRole('link', { name: 'Review retained sections' }).waitFor();
    assert.equal(await summary.getByRole('button', { name: 'Remove' }).isDisabled(), true);
    assert.equal(await summary.getByRole('button', { name: 'Replace GL' }).isEnabled(), true);
  });
});
