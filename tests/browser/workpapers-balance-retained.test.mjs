// A loan's general ledger kept as a workbook, in Chromium through the real
// program: the workbook is brought in through the native ledger reader, the
// loan account's movements are reviewed and retained with the workbook's
// bytes, and every later calculation reads those bytes again natively. A
// retained source whose reviewed rows were edited on disk stops the run.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { contextBasis, loanCode, loanPaper } from './balance-papers.mjs';
import { openPaper, openWindow, statusReads, world } from './balance-window.mjs';
import { writeWorkbook } from './planner-files.mjs';

const paperFile = (w) => join(w.folder, 'balance-loans-to-group-paper.json');
const onDisk = (w) => JSON.parse(readFileSync(paperFile(w), 'utf8'));
const put = (w, paper) => writeFileSync(paperFile(w), `${JSON.stringify(paper, null, 2)}\n`);

const ledgerRows = [
  ['Date', 'Account Code', 'Account Name', 'Description', 'Reference', 'Debit', 'Credit'],
  ['2024-06-15', loanCode, 'Loan to Sub (Pty) Ltd', 'Advance to subsidiary', 'ADV1', 5000, null],
  ['2024-06-15', '1000', 'Bank', 'Advance to subsidiary', 'ADV1', null, 5000],
  ['2024-09-30', loanCode, 'Loan to Sub (Pty) Ltd', 'Repayment received', 'REP1', null, 2000],
  ['2024-09-30', '1000', 'Bank', 'Repayment received', 'REP1', 2000, null],
];

async function itemPanel(page) {
  await page.getByRole('navigation', { name: 'Stages' }).getByRole('button', { name: 'Item testing' }).click();
  return page.getByRole('region', { name: 'One item, one audit story' }).locator('.bp-loan');
}

/** The saved paper as a reviewer left it: the calculation checked again and the selection made on the paper as it now stands. */
function checkedAgain(paper) {
  paper.items[0].loan.confirmed = true;
  paper.items[0].loan.result = null;
  paper.selection.basis = contextBasis(paper);
  return paper;
}

async function runCalculation(w) {
  const app = await openWindow(w, 'loans-to-group');
  const { page } = app;
  await openPaper(page);
  await statusReads(page, 'Saved paper opened.');
  const panel = await itemPanel(page);
  await panel.getByRole('button', { name: 'Run contractual calculation' }).click();
  return { app, panel };
}

describe('a retained workbook ledger', () => {
  it('is retained through the native reader, read again for each run, and refused once its reviewed rows were edited', async () => {
    const w = world();
    const workbook = writeWorkbook(join(w.files, 'gl.xlsx'), [{ name: 'GL', rows: ledgerRows }]);
    put(w, loanPaper());
    let app = await openWindow(w, 'loans-to-group');
    try {
      const { page } = app;
      await openPaper(page);
      await statusReads(page, 'Saved paper opened.');
      await page.locator('.bp-source-note').getByRole('button', { name: 'Change' }).click();
      const setUp = page.getByRole('region', { name: 'Before the paper starts' });
      await setUp.getByRole('button', { name: 'Use different files' }).click();
      const glStep = setUp.getByRole('listitem', { name: 'Import the general ledger' });
      await glStep.getByLabel('General ledger file').setInputFiles({ name: 'gl.xlsx', mimeType: 'application/octet-stream', buffer: readFileSync(workbook) });
      await glStep.getByText('In place.', { exact: true }).waitFor();
      await setUp.getByRole('button', { name: 'Keep the current trial balance and general ledger' }).click();

      const panel = await itemPanel(page);
      const ledger = panel.locator('.bp-ledger-movements');
      await ledger.getByText('2 movements read; 0 rows kept as skipped; 2 rows for other accounts.', { exact: true }).waitFor();
      await ledger.getByText('Will apply 2 principal movements', { exact: true }).waitFor();
      await ledger.getByLabel('I confirmed the selected columns, loan identity and ZAR amounts.').check();
      await ledger.getByLabel('I checked that interest is not double counted.').check();
      await ledger.getByLabel('I reviewed any overlapping period and its retained source rows.').check();
      await ledger.getByRole('button', { name: 'Use reviewed GL movements' }).click();
      await ledger.getByText('gl.xlsx \u00b7 01/03/2024 to 28/02/2025 \u00b7 retained with source fingerprint and review decisions.', { exact: false }).waitFor();
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, 'Paper saved and read back.');
    } finally {
      await app.stop();
    }

    const saved = onDisk(w);
    const [kept] = saved.items[0].loan.imports;
    assert.deepEqual([kept.fileName, kept.rawText, kept.bytes.length], ['gl.xlsx', '', readFileSync(workbook).length]);
    assert.deepEqual(kept.grid.rows.slice(1).map((r) => r[1]), [loanCode, loanCode]);

    // The run reads the retained workbook again and applies its two movements.
    put(w, checkedAgain(saved));
    let run = await runCalculation(w);
    app = run.app;
    try {
      await run.panel.getByRole('heading', { name: 'Current calculation' }).waitFor();
      assert.equal(await run.panel.locator('dt', { hasText: /^Closing principal$/ }).locator('xpath=following-sibling::dd').textContent(), 'R103,000.00');
    } finally {
      await app.stop();
    }

    // The same paper with one reviewed row edited in the file: its bytes no longer give those rows.
    const edited = onDisk(w);
    const rows = edited.items[0].loan.imports[0].grid.rows;
    rows[1] = rows[1].map((cell) => (cell === 'ADV1' ? 'ADV9' : cell));
    put(w, checkedAgain(edited));
    run = await runCalculation(w);
    app = run.app;
    try {
      await run.panel.getByRole('alert').getByText('Retained GL rows differ from the original source.', { exact: true }).waitFor();
      assert.equal(await run.panel.getByRole('heading', { name: 'Current calculation' }).count(), 0);
    } finally {
      await app.stop();
    }
  });
});
