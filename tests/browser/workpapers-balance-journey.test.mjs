// A prepayments paper worked from its context to "Save and export Excel" in
// Chromium through the real program: the engagement's trial balance reading
// and cleaned ledger brought in, the account ticked, the prepaid service
// listed, allocated and selected, every procedure answered and signed off,
// the review recorded, and the workbook read back with exceljs.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import {
  answerCommand,
  answers,
  cleanedGlText,
  client,
  identity,
  openPaper,
  openWindow,
  retainedReading,
  statusReads,
  world as scratchWorld,
  yearEnd,
} from './balance-window.mjs';

const posting = (date, description, reference, signedAmount) => ({ date, accountCode: '8400', accountName: 'Prepaid insurance', description, reference, signedAmount });
const ledger = cleanedGlText([
  posting('2024-07-01', 'Insurance premium paid', 'INV1', '12000.00'),
  posting('2025-02-28', 'Insurance released', 'J5', '-7989.04'),
]);
const tbLines = [{ accountCode: '8400', accountName: 'Prepaid insurance', current: '4010.96', prior: '0', comment: '', significant: false }];

const stageButton = (page, name) => page.getByRole('navigation', { name: 'Stages' }).getByRole('button', { name, exact: true });
const onStage = (page, name) => stageButton(page, name).and(page.locator('[aria-current="step"]')).waitFor();

/** The row of a sheet whose column A holds the label, from the first data row down. */
function rowOf(sheet, label) {
  for (let r = 4; r <= sheet.rowCount; r += 1) if (sheet.getRow(r).getCell(1).value === label) return sheet.getRow(r);
  throw new Error(`no row ${label} on ${sheet.name}`);
}

describe('a balance paper worked end to end', () => {
  it('works a prepayments paper from its context to "Save and export Excel" and reads the workbook back', async () => {
    const w = scratchWorld({ cleanedGl: ledger });
    // A stand-in desktop handler records the folder "Open folder" asks for.
    const bin = join(w.iso.root, 'bin');
    mkdirSync(bin);
    const opened = join(w.iso.root, 'opened.txt');
    writeFileSync(join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\n`, { mode: 0o755 });
    const app = await openWindow(w, 'prepayments', { PATH: `${bin}:${process.env.PATH}` });
    try {
      const { page } = app;
      await answerCommand(page, 'balance_adopt_tb', (args) => [retainedReading('d'.repeat(64), { currentDate: args.year, lines: tbLines })]);
      await openPaper(page);
      await statusReads(page, 'New paper. Save when you are ready.');

      // Context: the sources are in place, so the procedure map and the way on are shown.
      await page.getByLabel('Currency').selectOption('ZAR');
      await page.getByLabel('Population scope and boundaries').fill('Every prepaid service on account 8400');
      await page.getByRole('region', { name: 'Your procedure map' }).getByRole('heading', { name: 'Service pattern and period allocation' }).waitFor();
      await page.getByRole('button', { name: 'Continue to accounts' }).click();

      // Accounts: the ticked account is the population.
      await onStage(page, 'Accounts');
      await page.getByLabel('Use 8400').check();
      await page.getByRole('button', { name: 'Continue to reconciliation' }).click();

      // Reconcile & select: the one prepaid service is listed and opened.
      await onStage(page, 'Reconcile & select');
      // The way on from here is the selected items' testing, not the next stage as such.
      assert.equal(await page.getByRole('button', { name: 'Continue to item testing' }).count(), 0);
      await page.getByRole('button', { name: 'Add an item' }).click();
      await onStage(page, 'Item testing');
      const stage = page.getByRole('region', { name: 'One item, one audit story' });
      await stage.getByLabel('Counterparty / supplier', { exact: true }).fill('Sure Insure');
      await stage.getByLabel('Book closing', { exact: true }).fill('4010.96');
      assert.equal(await stage.locator('.bp-figures').textContent(), 'Movement-derived closing: R4,010.96 · Book difference: R0.00');
      await stage.getByLabel('Confirmed by', { exact: true }).fill('Thandi Mokoena');
      await stage.getByRole('button', { name: 'Confirm these movements' }).click();
      await stage.getByLabel('First service day (included)', { exact: true }).fill('2024-07-01');
      await stage.getByLabel('Last service day (included)', { exact: true }).fill('2025-06-30');
      await stage.getByLabel('Actual service delivery pattern', { exact: true }).fill('Cover runs evenly over the policy year');
      await stage.getByLabel('Allocation method', { exact: true }).selectOption({ label: 'Agreement supports equal daily service' });
      await stage.getByLabel('Supported service cost', { exact: true }).fill('12000');
      await stage.getByLabel('Service cost and pattern evidence', { exact: true }).fill('Policy schedule PS-2024');
      await stage.getByRole('table', { name: 'Prepayment journey' }).waitFor();

      // The listing ties to the trial balance, so a full selection is recorded.
      await stage.getByRole('button', { name: 'Back to reconciliation and selection' }).click();
      await onStage(page, 'Reconcile & select');
      await page.getByLabel('Selection rationale').fill('Every prepaid service is tested.');
      await page.getByRole('button', { name: 'Record selection' }).click();
      await statusReads(page, 'Selection recorded. Testing responses remain separate.');
      await page.getByRole('button', { name: 'Start selected item testing' }).click();
      await onStage(page, 'Item testing');
      assert.equal(await stage.locator('.bp-item-summary .wp-eyebrow').textContent(), 'SELECTED FOR TESTING');

      // Every procedure answered on the selection as it stands, then the item signed off.
      const procedures = stage.getByRole('region', { name: 'Work and results' }).locator('.bp-procedure');
      const titles = await procedures.locator('h4').allTextContents();
      assert.deepEqual(titles, [
        'Service entitlement and existence',
        'Opening balance and movements',
        'Supplier and service evidence',
        'Service pattern and period allocation',
        'Remaining benefit and classification',
        'Classification, disclosures and adjustments',
      ]);
      for (const title of titles) {
        const proc = stage.getByRole('region', { name: title, exact: true });
        await proc.getByLabel('Work performed', { exact: true }).fill(`${title}: inspected the policy and premium`);
        await proc.getByLabel('Results, differences and explanations', { exact: true }).fill('No differences');
        await proc.getByLabel('Evidence / actual tested-elsewhere reference', { exact: true }).fill('WP 8400/1');
        await proc.getByLabel('Status', { exact: true }).selectOption({ label: 'Completed' });
      }
      await stage.getByLabel('Item conclusion', { exact: true }).fill('The unexpired cover is fairly stated.');
      await stage.getByLabel('Prepared / reviewed by', { exact: true }).fill('AB');
      await stage.getByRole('button', { name: 'Record item sign-off' }).click();
      assert.equal(await stage.locator('.bp-signoff').textContent(), 'Sign-off relates to current inputs.');
      await stage.getByRole('button', { name: 'Continue to review' }).click();

      // Review & export: completeness leaves no review point, and the review is recorded.
      await onStage(page, 'Review & export');
      const completeness = page.getByRole('region', { name: 'Completeness beyond the selected TB accounts' });
      await completeness.getByLabel('Work performed').fill('Searched the ledger and post year-end payments for other prepaid services');
      await completeness.getByLabel('Results, differences and explanations').fill('None found');
      await completeness.getByLabel('Evidence / actual tested-elsewhere reference').fill('WP 8400/2');
      await completeness.getByLabel('Status').selectOption({ label: 'Completed' });
      await page.getByLabel('Overall conclusion').fill('Prepayments are fairly stated.');
      await page.getByLabel('Reviewer').fill('R. Reviewer');
      const points = page.getByRole('region', { name: 'Review points' });
      assert.equal(await points.getByRole('heading').textContent(), 'Review points (0)');
      assert.deepEqual(await points.getByRole('listitem').allTextContents(), []);
      await page.getByRole('button', { name: 'Record review' }).click();
      const history = page.getByRole('region', { name: 'Retained history' });
      await history.getByText(/ · Reviewer sign-off$/).waitFor();

      assert.equal(await page.getByRole('button', { name: 'Open folder' }).count(), 0);
      const xlsx = join(w.files, 'prepayments.xlsx');
      answers(w, [xlsx]);
      await page.getByRole('button', { name: 'Save and export Excel' }).click();
      await statusReads(page, `Saved paper exported. Saved to ${xlsx}`);
      assert.equal(await identity(page).textContent(), `${client} · ${yearEnd.split('-').reverse().join('/')} · Saved`);
      await page.getByText('Incomplete papers export with their review points. Original source files and native print acceptance remain separate.', { exact: true }).waitFor();
      await page.getByRole('button', { name: 'Open folder' }).click();
      for (let i = 0; i < 100 && !existsSync(opened); i += 1) await new Promise((r) => setTimeout(r, 50));
      assert.equal(readFileSync(opened, 'utf8').trim(), w.files);

      // The saved paper holds the whole story.
      const text = readFileSync(join(w.folder, 'balance-prepayments-paper.json'), 'utf8');
      const saved = JSON.parse(text);
      const [item] = saved.items;
      assert.deepEqual(saved.accounts, ['8400']);
      assert.deepEqual([saved.selection.method, saved.selection.ids], ['full', [item.id]]);
      assert.deepEqual(
        [item.opening, item.advances, item.repayments, item.closing, item.prepayment.method, item.signoff],
        ['0', '12000', '-7989.04', '4010.96', 'daily', 'AB'],
      );
      assert.equal(Object.values(item.responses).every((r) => r.status === 'completed' && r.basis !== ''), true);
      assert.notEqual(saved.reviewedBasis, '');
      assert.equal(saved.history.at(-1).reason, 'Reviewer sign-off');

      // The workbook tells the same story, and carries the saved paper exactly.
      const book = new ExcelJS.Workbook();
      await book.xlsx.readFile(xlsx);
      assert.equal(book.creator, 'Ledvik Audit');
      assert.ok(book.getWorksheet('Sure Insure'), 'the item sheet is named from the counterparty');
      const summary = book.getWorksheet('Summary');
      assert.equal(summary.getCell('A1').value, `Prepayments | ${client} | Year end ${yearEnd} | ZAR`);
      assert.equal(rowOf(summary, 'Selection method').getCell(3).value, 'All listed items');
      assert.deepEqual([rowOf(summary, 'Population count').getCell(2).value, rowOf(summary, 'Selected count').getCell(2).value], [1, 1]);
      assert.equal(rowOf(summary, 'Exception').getCell(3).value, 'No outstanding review point.');
      assert.equal(rowOf(summary, 'Status').getCell(3).value, 'Procedures recorded; reviewer judgement remains');
      assert.equal(rowOf(summary, 'Reviewer basis').getCell(3).value, 'Current');
      assert.equal(book.getWorksheet('Review points').getRow(4).getCell(2).value, 'No outstanding review point.');
      const record = book.getWorksheet('Complete record');
      const pieces = [];
      for (let r = 4; r <= record.rowCount; r += 1) pieces.push(JSON.parse(String(record.getRow(r).getCell(2).value)));
      assert.equal(pieces.join(''), JSON.stringify(saved));
    } finally {
      await app.stop();
    }
  });
});
