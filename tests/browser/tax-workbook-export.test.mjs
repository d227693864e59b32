// The tax computation workbook exported in the tax program's window in
// Chromium: the page's export flow builds and writes the workbook, the real
// native command asks where (scripted dialogs) and saves it; the file read
// back holds the compiled figures, the Warnings sheet when items are open,
// and a cancelled or refused dialog saves nothing.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { bundleTestPage, loadTestPage } from './page-bundle.mjs';

const base = '/__taxexport/';
const appFolder = resolve(import.meta.dirname, '..', '..', 'apps', 'tax-return-builder', 'ui');

/** Cents as the workbook writes them. */
const cents = (value) => Math.round((value + Number.EPSILON) * 100) / 100;

async function readBack(path) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.readFile(path);
  return book;
}

/** The first value in the second column of the first row labelled so. */
function valueOf(sheet, label) {
  let found;
  sheet.eachRow((row) => {
    if (found === undefined && row.getCell(1).value === label) found = row.getCell(2).value;
  });
  return found;
}

describe('the tax computation export in the program window', () => {
  let app;
  let iso;
  let answers = [];
  const answer = (value) => {
    answers = [...answers, value];
    app.answerDialogs(answers);
  };

  before(async () => {
    const files = await bundleTestPage({ appFolder, entry: resolve(import.meta.dirname, 'tax-workbook-export-page.ts'), base });
    iso = isolatedEnvironment();
    app = await startProgram({ program: 'tax_return_builder', isolation: iso, env: iso.env, dialogAnswers: [] });
    await loadTestPage(app.page, files, base, '__taxExport');
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  it('saves the workbook where the dialog answers, with the compiled figures and the open warnings', async () => {
    const chosen = join(iso.root, 'exports', 'new folder', 'Acme tax.xlsx');
    answer(chosen);
    const { result, figures, openItems } = await app.page.evaluate(() => window.__taxExport.exportComputation(true));
    assert.deepEqual(result, { cancelled: false, savedPath: chosen });
    assert.equal(openItems, 1);
    const asked = app.dialogRequests().at(-1);
    assert.equal(asked.kind, 'save');
    assert.equal(asked.title, 'Export tax computation to Excel');
    assert.deepEqual(asked.filters, [{ name: 'Excel', extensions: ['xlsx'] }]);
    assert.equal(asked.defaultPath, 'Acme (Pty) Ltd_TaxWorkbook_2026.xlsx');

    const book = await readBack(chosen);
    assert.equal(book.worksheets.length, 16);
    assert.equal(book.worksheets.at(-1).name, 'Warnings');
    assert.equal(book.creator, 'Ledvik Tax Return Builder');
    const summary = book.getWorksheet('Summary');
    assert.equal(valueOf(summary, 'Taxable income'), cents(figures.taxableIncome));
    assert.equal(valueOf(summary, 'Total permanent differences'), cents(figures.permanentTotal));
    assert.equal(valueOf(summary, 'Total current tax expense'), cents(figures.totalCurrentTax));
    assert.equal(valueOf(summary, 'Total income tax expense'), cents(figures.incomeTaxExpense));
    assert.equal(valueOf(summary, '=SUM(A1)'), 1.01);
    assert.equal(book.getWorksheet('Permanent Differences').getRow(2).getCell(4).value, 1.01);
    assert.equal(valueOf(book.getWorksheet('Cover'), 'Financial year end'), '28 Feb 2026');
  });

  it('replaces a chosen workbook whole, and saves nothing when cancelled or refused', async () => {
    const folder = join(iso.root, 'replace');
    mkdirSync(folder, { recursive: true });
    const chosen = join(folder, 'earlier.xlsx');
    writeFileSync(chosen, 'an earlier file');
    answer(chosen);
    let run = await app.page.evaluate(() => window.__taxExport.exportComputation(false));
    assert.deepEqual(run.result, { cancelled: false, savedPath: chosen });
    assert.equal((await readBack(chosen)).worksheets.length, 15);
    assert.deepEqual(readdirSync(folder), ['earlier.xlsx']);

    answer(null);
    run = await app.page.evaluate(() => window.__taxExport.exportComputation(false));
    assert.deepEqual(run.result, { cancelled: true });

    answer('relative/tax.xlsx');
    run = await app.page.evaluate(() => window.__taxExport.exportComputation(false));
    assert.deepEqual(run.result, { cancelled: false, error: 'Invalid save path.' });
    assert.equal(existsSync(join(iso.root, 'relative')), false);
  });
});
