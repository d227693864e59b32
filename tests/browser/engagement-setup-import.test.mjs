// The opening-balance import overlay in Chromium, through the real program
// on a scratch papers root with the open dialog scripted: a prior-year trial
// balance read, its reading corrected, one row decided, the review draft
// saved and reopened, then accepted into the paper on disk; the leave guard;
// a header edit that asks for a new review; a reading already accepted; and
// a client trial balance recognised from its own headings; and an audited
// CaseWare report classified by its report groups; the reporting-dates
// alert; a prior file dated the last day of a leap February accepted
// for the year end a year later; and a client Balance column dated at the
// comparison date proposed, one dated at the year end refused at the column.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { fieldDescription, startProgram } from './harness.mjs';
import { openClientReading, setReading } from './opening-balance-steps.mjs';
import { writeWorkbook } from './planner-files.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A papers root holding Acme, by default year end 29 February 2024 (comparison date 28 February 2023), as the current client. */
function papersRoot(yearEnd = '2024-02-29') {
  const papers = realpathSync(mkdtempSync(join(tmpdir(), 'ledvik-import-')));
  const folder = join(papers, 'engagements', `Acme-${yearEnd}`);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify({ clientName: 'Acme', yearEnd }));
  writeFileSync(join(papers, 'current-client.json'), JSON.stringify({ clientName: 'Acme', yearEnd }));
  return { papers, paperFile: join(folder, 'opening-balance.v1.json'), cleanup: () => rmSync(papers, { recursive: true, force: true }) };
}

const stored = (file) => {
  try {
    return JSON.parse(readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
};

async function waitFor(check, what) {
  for (let i = 0; i < 200; ++i) {
    const value = check();
    if (value) return value;
    await sleep(50);
  }
  assert.fail(`waited for ${what}`);
}

const HEADER = ['Account', 'Description', 'Balance 28 Feb 2023'];

describe('the import overlay', () => {
  it('tells a password-protected trial balance as protected, with how to go on', async () => {
    const world = papersRoot();
    // Excel writes a protected workbook as a compound document whose directory
    // names the encrypted package in UTF-16.
    const head = Buffer.from([0xd0, 0xcf, 0x11, 0xe0, 0xa1, 0xb1, 0x1a, 0xe1]);
    const file = join(world.papers, 'client-tb.xlsx');
    writeFileSync(file, Buffer.concat([head, Buffer.alloc(1016), Buffer.from('EncryptedPackage', 'utf16le'), Buffer.alloc(2048)]));
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers }, dialogAnswers: [file] });
    const { page } = app;
    try {
      await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
      await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
      await page.getByRole('button', { name: 'Import client source' }).first().click();
      const overlay = page.getByRole('dialog', { name: 'Import client opening balances' });
      await overlay.getByRole('button', { name: 'Choose workbook' }).click();
      await overlay
        .getByText(
          'That workbook is protected with a password, so it cannot be read. Open it in Excel, remove the password (File, Info, Protect Workbook, Encrypt with Password, then clear the password), save it and choose it again.',
        )
        .waitFor();
      assert.equal(await overlay.getByText('That workbook could not be read as an Excel workbook.').count(), 0);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('reads a prior trial balance, keeps a decision through a saved draft and accepts it into the paper', async () => {
    const world = papersRoot();
    const file = writeWorkbook(join(world.papers, 'prior-tb.xlsx'), [
      { name: 'TB', rows: [HEADER, ['1000', 'Cash', 100], [null, 'Mystery', 50], ['2000', 'Loan', -150]] },
    ]);
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers }, dialogAnswers: [file, file] });
    const { page } = app;
    try {
      await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
      await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
      await page.getByRole('button', { name: 'Import audited source' }).click();
      let overlay = page.getByRole('dialog', { name: 'Import audited CaseWare TB' });
      await overlay.getByText('Opening Balance Test · prior source').waitFor();
      await overlay.getByRole('button', { name: 'Choose workbook' }).click();
      await overlay.getByText('Workbook: prior-tb.xlsx').waitFor();
      if ((await overlay.getByLabel('Header row', { exact: true }).count()) === 0) await overlay.getByRole('button', { name: 'Show settings' }).click();
      await setReading(overlay);
      await overlay.getByRole('button', { name: 'Review selected source' }).click();

      // The row without a code waits for a decision; the balance check waits with it.
      const mystery = overlay.locator('tr[data-row="3"]');
      await mystery.getByText('Needs review').waitFor();
      await overlay.getByText('Some rows need a decision').waitFor();
      await overlay.getByText('Balance check pending: 1 decision and 0 automatic rechecks.').waitFor();
      assert.equal(await overlay.getByRole('button', { name: 'Accept source' }).isDisabled(), true);

      // Editing the header row drops the candidate until the reading is reviewed again.
      await overlay.getByLabel('Header row', { exact: true }).fill('2');
      await overlay.getByText('The reading changed. Review the selected source again to see its rows.').waitFor();
      assert.equal(await overlay.locator('tr[data-row]').count(), 0);
      assert.equal(await overlay.getByLabel('The date and columns are confirmed').isChecked(), false);
      await setReading(overlay);
      await overlay.getByRole('button', { name: 'Review selected source' }).click();

      // The editor wants a reason, then the row is an account.
      await mystery.getByRole('button', { name: 'Correct / decide' }).click();
      const editor = overlay.getByRole('group', { name: 'Row decision' });
      await editor.getByLabel('Account code').fill('1500');
      await editor.getByRole('button', { name: 'Apply decision' }).click();
      await editor.getByText('Explain this decision before applying it.').waitFor();
      await editor.getByLabel('Reason').fill('Suspense account per the ledger');
      await editor.getByRole('button', { name: 'Apply decision' }).click();
      await mystery.getByText('Account ready').waitFor();
      await overlay.getByText('Balances to zero.').waitFor();

      await overlay.getByRole('button', { name: 'Save review draft' }).click();
      await overlay.getByText('Review draft saved. Unresolved rows remain open for review.').waitFor();
      const withDraft = await waitFor(() => stored(world.paperFile)?.priorReviewDraft, 'the draft on disk');
      const decided = withDraft.rows.find((r) => r.sourceRowNumber === 3);
      assert.deepEqual([decided.accountCode, decided.disposition, decided.corrections.length], ['1500', 'accepted', 1]);

      // Leaving with the picked workbook asks first.
      await overlay.getByRole('button', { name: 'Close' }).click();
      await overlay.getByText('Leave this candidate? The accepted source stays saved.').waitFor();
      await overlay.getByRole('button', { name: 'Discard candidate and return' }).click();
      assert.equal(await overlay.count(), 0);

      // Reopened, the saved draft is there and can be accepted.
      await page.getByRole('button', { name: 'Import audited source' }).click();
      overlay = page.getByRole('dialog', { name: 'Import audited CaseWare TB' });
      await overlay.locator('tr[data-row="3"]').getByText('Account ready').waitFor();
      assert.deepEqual(await overlay.getByRole('tab').allTextContents(), ['Accounts', 'Needs review', 'Totals awaiting recheck']);
      assert.equal(await overlay.getByRole('tab', { name: 'Accounts' }).getAttribute('aria-selected'), 'true');
      await overlay.locator('tr[data-row="3"]').getByText('Source details').click();
      await overlay.getByText('Revision 1: Suspense account per the ledger (unresolved to accepted)').waitFor();
      await overlay.getByRole('button', { name: 'Accept source' }).click();
      await page.getByText('Audited balances at 28 February 2023 added: 3 accounts from prior-tb.xlsx.', { exact: true }).waitFor();
      const paper = await waitFor(() => (stored(world.paperFile)?.priorSource ? stored(world.paperFile) : null), 'the source on disk');
      assert.equal(paper.priorReviewDraft ?? null, null);
      assert.deepEqual([paper.priorSource.basename, paper.priorSource.sourceRevision, paper.priorSource.acceptedTotal], ['prior-tb.xlsx', 1, '0']);

      // The same reading reviewed again offers nothing new to accept.
      await page.getByRole('button', { name: 'Import audited source' }).click();
      overlay = page.getByRole('dialog', { name: 'Import audited CaseWare TB' });
      await overlay.getByRole('button', { name: 'Choose workbook' }).click();
      await overlay.getByText('Workbook: prior-tb.xlsx').waitFor();
      if ((await overlay.getByLabel('Header row', { exact: true }).count()) === 0) await overlay.getByRole('button', { name: 'Show settings' }).click();
      await setReading(overlay);
      await overlay.getByRole('button', { name: 'Review selected source' }).click();
      await overlay.locator('tr[data-row="3"]').getByText('Needs review').waitFor();
      await overlay.locator('tr[data-row="3"]').getByRole('button', { name: 'Exclude' }).click();
      await overlay.locator('tr[data-row="3"]').getByText('Kept as source evidence').waitFor();
      // Excluding changes the rows, so this one is a new source; undo returns the first reading.
      await overlay.locator('tr[data-row="3"]').getByRole('button', { name: 'Undo decision' }).click();
      await overlay.locator('tr[data-row="3"]').getByText('Needs review').waitFor();
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('classifies an audited CaseWare report by its groups and accepts it with its precision context', async () => {
    const world = papersRoot();
    const rows = [
      ['Final Trial Balance - Acme'],
      ['Year end: February 28, 2023'],
      ['Account', 'Prelim', "Adj's", 'Reclass', 'Rep'],
      ['1 Assets', null, null, null, 350],
      ['1.1 Current assets', null, null, null, 150],
      ['1000 Bank', 100, 0, 0, 100],
      ['Debtors', 50, 0, 0, 50],
      ['1.2 Non-current assets', null, null, null, 200],
      ['1500 Equipment', 200, 0, 0, 200],
      ['2 Liabilities', null, null, null, -80],
      ['2000 Trade creditors', -80, 0, 0, -80],
      ['Printed 01/03/2023 10:15'],
      ['Net Income (Loss)', null, null, null, 270],
    ];
    const file = writeWorkbook(join(world.papers, 'wtb.xlsx'), [{ name: 'WTB', rows, bold: [4, 5, 8, 10] }]);
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers }, dialogAnswers: [file] });
    const { page } = app;
    try {
      await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
      await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
      await page.getByRole('button', { name: 'Import audited source' }).click();
      const overlay = page.getByRole('dialog', { name: 'Import audited CaseWare TB' });
      await overlay.getByRole('button', { name: 'Choose workbook' }).click();
      await overlay.getByText('Workbook: wtb.xlsx').waitFor();
      if ((await overlay.locator('tr[data-row]').count()) === 0) {
        if ((await overlay.getByLabel('Header row', { exact: true }).count()) === 0) await overlay.getByRole('button', { name: 'Show settings' }).click();
        await overlay.getByLabel('The date and columns are confirmed').check();
        await overlay.getByRole('button', { name: 'Review selected source' }).click();
      }
      // The account without a code waits; its groups wait with it.
      await overlay.getByRole('tab', { name: 'Needs review' }).click();
      const debtors = overlay.locator('tr[data-row="7"]');
      await debtors.getByText('Check account code and description').waitFor();
      await overlay.getByText('Balance check pending: 1 decision and 2 automatic rechecks.').waitFor();
      await debtors.getByRole('button', { name: 'Correct / decide' }).click();
      const editor = overlay.getByRole('group', { name: 'Row decision' });
      await editor.getByLabel('Account code').fill('1100');
      await editor.getByLabel('Description').fill('Debtors');
      await editor.getByLabel('Reason').fill('Debtors per the ledger');
      await editor.getByRole('button', { name: 'Apply decision' }).click();
      await overlay.getByText('Not balanced: R 270.00').waitFor();
      await overlay.getByText('Reported profit / loss R 270.00 is kept out of the ledger sum.').waitFor();
      await overlay.getByText('P&L to reported profit / loss reconciliation unavailable.').waitFor();

      // The decided draft is saved, and the screen reopened shows it again.
      await overlay.getByRole('button', { name: 'Save review draft' }).click();
      await overlay.getByText('Review draft saved. Unresolved rows remain open for review.').waitFor();
      const draft = await waitFor(() => stored(world.paperFile)?.priorReviewDraft, 'the CaseWare draft on disk');
      assert.deepEqual([draft.reviewRevision, draft.rows.find((r) => r.sourceRowNumber === 5).disposition], [1, 'excluded']);
      await overlay.getByRole('button', { name: 'Close' }).click();
      await overlay.getByRole('button', { name: 'Discard candidate and return' }).click();
      await page.getByRole('button', { name: 'Import audited source' }).click();
      await overlay.getByRole('tab', { name: 'Accounts' }).click();
      await overlay.locator('tr[data-row="7"]').getByText('Account ready').waitFor();
      await overlay.getByRole('tab', { name: 'Report totals and other rows' }).click();
      await overlay.locator('tr[data-row="5"]').getByText('Report subtotal — underlying account detail reconciles.').waitFor();
      await overlay.locator('tr[data-row="13"]').getByText('Profit summary control').waitFor();
      await overlay.getByRole('button', { name: 'Accept source' }).click();
      await page.getByText('Audited balances at 28 February 2023 added: 4 accounts from wtb.xlsx.', { exact: true }).waitFor();
      const source = await waitFor(() => stored(world.paperFile)?.priorSource, 'the CaseWare source on disk');
      assert.deepEqual([source.precisionVersion, source.casewarePrecisionContext, source.acceptedTotal], [1, { displaySubtotalVersion: 1, nestedDisplaySubtotalVersion: 1, reportingColumns: [5] }, '270']);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('reads a client trial balance titled as such with its blanks as zero and a name-only account', async () => {
    const world = papersRoot();
    const file = writeWorkbook(join(world.papers, 'named-tb.xlsx'), [
      {
        name: 'TB',
        rows: [['Trial balance'], ['Acme (Pty) Ltd'], ['Account', 'Description', 'Balance at 28 February 2023'], ['1000', 'Cash', 100], ['1100', 'Petty cash', null], [null, 'Cash on hand', 25], ['2000', 'Loan', -125]],
      },
    ]);
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers }, dialogAnswers: [file, file] });
    const { page } = app;
    try {
      await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
      await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
      for (const round of [1, 2]) {
        await page.getByRole('button', { name: 'Import client source' }).click();
        const overlay = page.getByRole('dialog', { name: 'Import client opening balances' });
        await overlay.getByRole('button', { name: 'Choose workbook' }).click();
        await overlay.getByText('Workbook: named-tb.xlsx').waitFor();
        await overlay.locator('tr[data-row="6"]').getByText('CASH-ON-HAND derived from name (source code blank)').waitFor();
        assert.equal(await overlay.locator('tr[data-row="5"] td').nth(3).textContent(), '0.00');
        if (round === 1) {
          await overlay.getByRole('button', { name: 'Accept source' }).click();
          await page.getByText('Client balances at 28 February 2023 added: 4 accounts from named-tb.xlsx.', { exact: true }).waitFor();
          const source = await waitFor(() => stored(world.paperFile)?.clientSource, 'the client source on disk');
          assert.equal(source.selection.blankAsZero, true);
          assert.deepEqual(source.selection.recognizedBlankPolicy.rowNumbers, [4, 5, 6, 7]);
          assert.deepEqual(source.selection.nameOnlyIdentity.rows, [{ generatedCode: 'CASH-ON-HAND', rawName: 'Cash on hand', sourceRowNumber: 6 }]);
        } else {
          // The sealed reading is taken again identically.
          await overlay.getByText('source already accepted. The accepted source has not changed.').waitFor();
        }
      }
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('asks to check the reporting dates of a workbook that names none the comparison needs', async () => {
    const world = papersRoot();
    const file = writeWorkbook(join(world.papers, 'old-tb.xlsx'), [
      { name: 'TB', rows: [['Trial balance as at 31 March 2022'], ['Account', 'Description', 'Balance'], ['1000', 'Cash', 100], ['2000', 'Loan', -100]] },
    ]);
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers }, dialogAnswers: [file] });
    const { page } = app;
    try {
      await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
      await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
      await page.getByRole('button', { name: 'Import client source' }).click();
      const overlay = page.getByRole('dialog', { name: 'Import client opening balances' });
      await overlay.getByRole('button', { name: 'Choose workbook' }).click();
      const alert = overlay.getByRole('alert', { name: 'Check the reporting dates' });
      await alert
        .getByText('This worksheet reports balances at 31 March 2022. The client\'s year end is 29 February 2024, so the comparison needs balances at 28 February 2023.')
        .waitFor();
      await alert.getByRole('button', { name: 'Check the client setup' }).click();
      await overlay.getByText('Leave this candidate? The accepted source stays saved.').waitFor();
      // Leaving the candidate goes on to the check: the overlay closes and the details open with their sentence.
      const details = page.getByRole('region', { name: 'Engagement details' });
      assert.equal(await details.count(), 0);
      await overlay.getByRole('button', { name: 'Discard candidate and return' }).click();
      assert.equal(await overlay.count(), 0);
      await details.waitFor();
      await page
        .getByText('Check the audit year and comparison date above. To use a different client year, return to Audit tools and select the correct engagement.', { exact: true })
        .waitFor();
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('compares a 28 February 2025 year end at 29 February 2024 and accepts a prior file of that date without the dates alert', async () => {
    const world = papersRoot('2025-02-28');
    const file = writeWorkbook(join(world.papers, 'prior-2024.xlsx'), [
      { name: 'TB', rows: [['Account', 'Description', 'Balance 29 Feb 2024'], ['1000', 'Cash', 100], ['2000', 'Loan', -100]] },
    ]);
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers }, dialogAnswers: [file] });
    const { page } = app;
    try {
      await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
      await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
      assert.equal(
        (await page.locator('.opening-page__dates').textContent()).replace(/\s+/g, ' ').trim(),
        'Comparing balances at 29 February 2024 Opening position for 1 March 2024',
      );
      await page.getByRole('button', { name: 'Import audited source' }).click();
      const overlay = page.getByRole('dialog', { name: 'Import audited CaseWare TB' });
      await overlay.getByRole('button', { name: 'Choose workbook' }).click();
      await overlay.getByText('Workbook: prior-2024.xlsx').waitFor();
      if ((await overlay.getByLabel('Header row', { exact: true }).count()) === 0) await overlay.getByRole('button', { name: 'Show settings' }).click();
      await setReading(overlay);
      await overlay.getByRole('button', { name: 'Review selected source' }).click();
      await overlay.getByText('Balances to zero.').waitFor();
      assert.equal(await overlay.getByRole('alert', { name: 'Check the reporting dates' }).count(), 0);
      assert.equal(await overlay.getByText('needs balances at', { exact: false }).count(), 0);
      await overlay.getByRole('button', { name: 'Accept source' }).click();
      await page.getByText('Audited balances at 29 February 2024 added: 2 accounts from prior-2024.xlsx.', { exact: true }).waitFor();
      const paper = await waitFor(() => (stored(world.paperFile)?.priorSource ? stored(world.paperFile) : null), 'the source on disk');
      assert.deepEqual([paper.priorClosingDate, paper.priorSource.basename], ['2024-02-29', 'prior-2024.xlsx']);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('proposes the client Balance column dated at the comparison date and refuses one dated at the year end at the column, naming both dates', async () => {
    const world = papersRoot('2025-02-28');
    const header = ['Account', 'Description', 'Type', 'Balance 29 Feb 2024', 'Balance', 'Movement', 'Closing balance 28 Feb 2025'];
    const file = writeWorkbook(join(world.papers, 'client-tb.xlsx'), [
      { name: 'TB', rows: [header, ['1000', 'Cash', 'Bank', 100, 100, 20, 120], ['2000', 'Loan', 'Liabilities', -100, -100, -20, -120]] },
    ]);
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers }, dialogAnswers: [file] });
    const { page } = app;
    try {
      const overlay = await openClientReading(page, 'client-tb.xlsx');
      const balance = overlay.getByLabel('Balance column', { exact: true });
      const balanceColumn = overlay.locator('.opening-import__column').filter({ hasText: /^Balance column/ });
      const accept = overlay.getByRole('button', { name: 'Accept source' });
      // The column whose heading names the comparison date is proposed, as the prior's is.
      assert.equal(await balance.inputValue(), '4');
      assert.equal(await balanceColumn.getByRole('alert').count(), 0);

      // The year-end column: refused at the column in words naming both dates, and Accept stays off.
      await balance.fill('7');
      const note = 'This column carries balances at 28 February 2025; the comparison needs balances at 29 February 2024. Choose the column for 29 February 2024.';
      assert.equal(await balanceColumn.getByRole('alert').textContent(), note);
      // The refusal describes the field and leaves its name alone.
      const named = overlay.getByRole('spinbutton', { name: 'Balance column', exact: true });
      assert.equal(await named.inputValue(), '7');
      assert.equal(await named.getAttribute('aria-invalid'), 'true');
      assert.equal(await fieldDescription(named), note);
      const confirmed = overlay.getByLabel('The date and columns are confirmed');
      await confirmed.check();
      await overlay.getByRole('button', { name: 'Review selected source' }).click();
      await overlay
        .getByText(
          'Balance column 7 ("Closing balance 28 Feb 2025") carries balances at 28 February 2025, not at 29 February 2024, the date the comparison needs. The accepted source has not changed.',
          { exact: true },
        )
        .waitFor();
      assert.equal(await accept.isDisabled(), true);
      assert.equal(await balanceColumn.getByRole('alert').textContent(), note);
      mkdirSync('/work/wt/shots/setup', { recursive: true });
      for (const [width, height] of [
        [1200, 800],
        [1920, 1080],
      ]) {
        await page.setViewportSize({ width, height });
        await balanceColumn.scrollIntoViewIfNeeded();
        await page.screenshot({ path: `/work/wt/shots/setup/dated-column-refused-${width}x${height}.png` });
      }
      assert.equal(await page.getByText('This setup has invalid or incomplete identity details', { exact: false }).count(), 0);
      assert.equal(stored(world.paperFile)?.clientSource ?? null, null);

      // The column of the comparison date is accepted.
      await balance.fill('4');
      assert.equal(await balanceColumn.getByRole('alert').count(), 0);
      await confirmed.check();
      await overlay.getByRole('button', { name: 'Review selected source' }).click();
      await overlay.getByText('Balances to zero.').waitFor();
      await accept.click();
      await page.getByText('Client balances at 29 February 2024 added: 2 accounts from client-tb.xlsx.', { exact: true }).waitFor();
      const paper = await waitFor(() => (stored(world.paperFile)?.clientSource ? stored(world.paperFile) : null), 'the source on disk');
      assert.equal(paper.clientSource.selection.signedBalanceColumn, 4);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('offers no source for a reading identical to the accepted one', async () => {
    const world = papersRoot();
    const file = writeWorkbook(join(world.papers, 'client-tb.xlsx'), [{ name: 'TB', rows: [HEADER, ['1000', 'Cash', 100], ['2000', 'Loan', -100]] }]);
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers }, dialogAnswers: [file, file] });
    const { page } = app;
    try {
      await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
      await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
      for (const round of [1, 2]) {
        await page.getByRole('button', { name: 'Import client source' }).click();
        const overlay = page.getByRole('dialog', { name: 'Import client opening balances' });
        await overlay.getByRole('button', { name: 'Choose workbook' }).click();
        await overlay.getByText('Workbook: client-tb.xlsx').waitFor();
        if ((await overlay.locator('tr[data-row]').count()) === 0) {
          if ((await overlay.getByLabel('Header row', { exact: true }).count()) === 0) await overlay.getByRole('button', { name: 'Show settings' }).click();
          await setReading(overlay);
          await overlay.getByRole('button', { name: 'Review selected source' }).click();
        }
        await overlay.locator('tr[data-row="3"]').getByText('Account ready').waitFor();
        if (round === 1) {
          await overlay.getByRole('button', { name: 'Accept source' }).click();
          await page.getByText('Client balances at 28 February 2023 added: 2 accounts from client-tb.xlsx.', { exact: true }).waitFor();
          await waitFor(() => stored(world.paperFile)?.clientSource, 'the client source on disk');
        } else {
          await overlay.getByText('source already accepted. The accepted source has not changed.').waitFor();
          assert.equal(await overlay.getByRole('button', { name: 'Accept source' }).isDisabled(), true);
        }
      }
    } finally {
      await app.stop();
      world.cleanup();
    }
  });
  it('opens the same reading full screen with its settings shown and returns to the overlay', async () => {
    const world = papersRoot();
    const file = writeWorkbook(join(world.papers, 'prior-tb.xlsx'), [{ name: 'TB', rows: [HEADER, ['1000', 'Cash', 100], ['2000', 'Loan', -100]] }]);
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers }, dialogAnswers: [file] });
    const { page } = app;
    try {
      await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
      await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
      await page.getByRole('button', { name: 'Import audited source' }).click();
      const overlay = page.getByRole('dialog', { name: 'Import audited CaseWare TB' });
      await overlay.getByRole('button', { name: 'Choose workbook' }).click();
      await overlay.getByText('Workbook: prior-tb.xlsx').waitFor();

      await overlay.getByRole('button', { name: 'Open full screen' }).click();
      const full = page.getByRole('dialog', { name: 'Prior audited trial balance' });
      await full.getByRole('heading', { name: 'Prior audited trial balance', level: 2 }).waitFor();
      await full.getByText('Opening Balance Test · prior source').waitFor();
      // The picked workbook stays; the settings are shown without asking.
      await full.getByText('Workbook: prior-tb.xlsx').waitFor();
      assert.equal(await full.getByRole('button', { name: 'Show settings' }).count(), 0);
      await setReading(full);
      await full.getByRole('button', { name: 'Review selected source' }).click();
      await full.locator('tr[data-row="3"]').getByText('Account ready').waitFor();
      const box = await full.boundingBox();
      const view = await page.evaluate(() => [document.documentElement.clientWidth, window.innerHeight]);
      assert.deepEqual([Math.round(box.width), Math.round(box.height)], view);

      // Escape returns to the overlay with the reviewed rows still there.
      await page.keyboard.press('Escape');
      await overlay.locator('tr[data-row="3"]').getByText('Account ready').waitFor();
      assert.equal(await full.count(), 0);
      assert.equal(await overlay.getByRole('heading', { name: 'Prior audited trial balance' }).count(), 0);
      await overlay.getByRole('button', { name: 'Open full screen' }).click();
      await full.getByRole('button', { name: 'Exit full screen' }).click();
      await overlay.getByRole('button', { name: 'Accept source' }).click();
      await page.getByText('Audited balances at 28 February 2023 added: 2 accounts from prior-tb.xlsx.', { exact: true }).waitFor();
      await waitFor(() => stored(world.paperFile)?.priorSource, 'the source on disk');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });
});
