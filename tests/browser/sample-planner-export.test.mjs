// The planner's Export stage in its real window: a revenue section finalised
// through the program's own commands (the earlier stages' screens are built
// elsewhere, so the journey reaches its starting state through the command
// bridge), then opened on the page, its items searched, the sample saved to
// the Ledvik folder with its receipt, and the workbook exported twice (once
// cancelled). The saved workbook is read back with openpyxl and converted by
// LibreOffice. Screenshots go to test-results/sample-planner-export/.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { programAlone, startProgram } from './harness.mjs';
import { finaliseRevenueByCommands, handoffClient, handoffYearEnd } from './planner-handoff-steps.mjs';

const shots = resolve(import.meta.dirname, '../../test-results/sample-planner-export');
const reader = resolve(import.meta.dirname, '../../apps/sample-planner/ui/src/model/handoff/testdata/read_selection_workbook.py');
const sortedKeys = (value) =>
  Array.isArray(value)
    ? value.every((v) => sortedKeys(v))
    : value && typeof value === 'object'
      ? Object.keys(value).every((k, i, keys) => i === 0 || keys[i - 1] < k) && Object.values(value).every((v) => sortedKeys(v))
      : true;

describe('the Export stage of a finalised revenue section', () => {
  const dir = mkdtempSync(join(tmpdir(), 'planner-export-'));
  const papers = join(dir, 'papers');
  const exported = join(dir, 'out', 'Revenue paper.xlsx');
  let app;
  let folder;

  before(async () => {
    mkdirSync(join(dir, 'out'), { recursive: true });
    mkdirSync(shots, { recursive: true });
    app = await startProgram({
      program: 'ledvik_sample_planner',
      // Started from a folder of its own, so no workpapers program lies beside it.
      programFolder: programAlone('ledvik_sample_planner', join(dir, 'programs')),
      env: { LEDVIK_PAPERS_ROOT: papers, LEDVIK_ENGAGEMENT_CLIENT: handoffClient, LEDVIK_ENGAGEMENT_YEAR_END: handoffYearEnd },
      // The first export is cancelled, the second goes to a new file.
      dialogAnswers: [null, exported],
    });
    ({ folder } = await finaliseRevenueByCommands(app, dir, papers));
  });
  after(async () => {
    await app?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  it('lists the selected items of the run and keeps those a search finds', async () => {
    const { page } = app;
    await page.getByRole('button', { name: `Open ${handoffClient} · ${handoffYearEnd.split('-').reverse().join('/')} from the Ledvik folder` }).click();
    await page.getByRole('button', { name: 'Open Revenue' }).click();
    const rail = page.getByRole('navigation', { name: 'Sample Planner stages' });
    await rail.getByRole('button', { name: /Export/ }).click();
    await page.getByText('Stage 05 · new working paper').waitFor();
    await page.getByRole('heading', { name: 'Export the finalised testing workbook' }).waitFor();
    await page.getByText('10 of 10 selected items match.').waitFor();
    const table = page.getByRole('table', { name: 'Credits selected items' });
    assert.deepEqual(await table.locator('th').allTextContents(), ['#', 'Item', 'Date', 'Account', 'Description', 'Reference', 'Amount', 'Why selected']);
    assert.equal(await table.locator('tbody tr').count(), 10);
    const search = page.getByRole('searchbox');
    await search.fill('draw 2 USING');
    await page.getByText('1 of 10 selected items match.').waitFor();
    assert.match(await table.locator('tbody tr').first().innerText(), /Draw 2 using sha256-counter-fisher-yates-v3 in representative/);
    await search.fill('');
    await page.getByText('10 of 10 selected items match.').waitFor();
    await page.screenshot({ path: join(shots, 'export-stage.png'), fullPage: true });
  });

  it('asks which working paper, saves the sample with its workbook and shows the receipt', async () => {
    const { page } = app;
    await page.getByRole('button', { name: 'Save to Ledvik Folder' }).click();
    await page.getByText("This packet will go to a working paper in this client's Ledvik folder. Which one?").waitFor();
    const choices = page.getByRole('group', { name: "This packet will go to a working paper in this client's Ledvik folder. Which one?" }).getByRole('button');
    assert.equal(await choices.count(), 9);
    await page.getByRole('button', { name: 'This is for the Revenue working paper' }).click();
    const receipt = page.getByRole('dialog', { name: 'Saved to the Ledvik ecosystem' });
    await receipt.waitFor();
    const text = await receipt.innerText();
    for (const line of [
      'Thank you. Your sample is saved.',
      'Your sample is ready for the next step in your audit.',
      'Revenue working paper',
      handoffClient,
      handoffYearEnd,
      'Continue in the Revenue working paper for this engagement. The sample, reconciliation and available comparative balances will pull through automatically.',
      'If that paper already contains audit work, review the waiting sample before replacing it.',
    ]) {
      assert.ok(text.includes(line), line);
    }
    await page.screenshot({ path: join(shots, 'receipt.png'), fullPage: true });

    // The focus stays on the receipt's two buttons.
    const focused = () => page.evaluate(() => document.activeElement?.textContent);
    assert.equal(await focused(), 'Open Revenue WP');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'Done');
    await page.keyboard.press('Tab');
    assert.equal(await focused(), 'Open Revenue WP');

    // No workpapers program beside this build: the sample stays saved and the receipt says so.
    await receipt.getByRole('button', { name: 'Open Revenue WP' }).click();
    await receipt.getByText(/^Your sample is still saved\. ./).waitFor();
    await page.keyboard.press('Escape');
    await receipt.waitFor({ state: 'detached' });

    const files = readdirSync(folder).sort();
    assert.ok(files.includes('audit-sample.v1.json'), files.join(', '));
    assert.ok(files.includes('audit-sample.v1.xlsx'), files.join(', '));
    const packet = JSON.parse(readFileSync(join(folder, 'audit-sample.v1.json'), 'utf8'));
    assert.equal(packet.schema, 'ledvik.auditSample.v1');
    assert.ok(sortedKeys(packet), 'the saved packet lists its keys in order');
    assert.deepEqual(packet.accountCodes, ['4000']);
    assert.equal(packet.sides[0].side, 'Credits');
  });

  it('saved a workbook that openpyxl reads as the paper and LibreOffice converts', () => {
    const saved = join(folder, 'audit-sample.v1.xlsx');
    const seen = JSON.parse(execFileSync('/usr/bin/python3', [reader, saved], { encoding: 'utf8', maxBuffer: 64 << 20 }));
    // The full sheet order is the page's own test; here the saved file keeps it.
    const names = seen.sheets.map((s) => s.name);
    assert.deepEqual([names.length, names[0], names[4], names.at(-1)], [10, 'Start Here', 'Selected Items', 'Selection Run Audit Trail']);
    assert.deepEqual(seen.sheets.flatMap((s) => s.formulas), []);
    const items = seen.sheets.find((s) => s.name === 'Selected Items');
    assert.deepEqual([items.freeze, items.filter, items.printRows, items.printCols, items.footer], ['B5', 'A4:AE14', '$1:$4', '$A:$A', 'Ledvik Sample Planner | Page &P of &N']);
    assert.equal(items.cells.A5, 'run-1-001');
    assert.deepEqual(seen.sheets.filter((s) => s.tab).map((s) => s.name), ['Start Here', 'Population Completeness']);
    const cover = seen.sheets.find((s) => s.name === 'Start Here');
    assert.ok(Object.values(cover.cells).includes(
      'The general ledger for the selected accounts agrees to the trial balance. The population is complete for the selected accounts and period, and a sample may be selected from it.',
    ));

    const converted = join(dir, 'converted');
    execFileSync('soffice', ['--headless', `-env:UserInstallation=file://${join(dir, 'lo-profile')}`, '--convert-to', 'csv', '--outdir', converted, saved], {
      stdio: 'ignore',
      timeout: 120000,
    });
    const csv = readFileSync(join(converted, 'audit-sample.v1.csv'), 'utf8');
    assert.match(csv, /Ledvik/);
    assert.match(csv, /What this file is/);
  });

  it('exports a new workbook where the user chooses, after a cancelled dialog wrote nothing', async () => {
    const { page } = app;
    const exportButton = page.getByRole('button', { name: 'Choose new export file' });
    await exportButton.click();
    await page.getByText('Export cancelled; no workbook was written and the source workbook was untouched.').waitFor();
    assert.deepEqual(readdirSync(join(dir, 'out')), []);
    await page.waitForFunction((el) => !el.disabled, await exportButton.elementHandle());
    // The export's request: one raw byte payload (its files as their bytes, not as JSON lists of numbers).
    const sent = [];
    const onRequest = (request) => {
      if (request.method() === 'POST' && new URL(request.url()).pathname === '/__ledvik/invoke') sent.push(request);
    };
    page.on('request', onRequest);
    await exportButton.click();
    await page.getByText(/^Exported a new workbook to .*Revenue paper\.xlsx\. The JSON packet sits beside it\. The source workbook was not overwritten\.$/).waitFor();
    page.off('request', onRequest);
    assert.deepEqual(readdirSync(join(dir, 'out')).sort(), ['Revenue paper.json', 'Revenue paper.xlsx']);
    const exportRequests = sent.filter((r) => r.headers()['x-ledvik-command'] === 'export_audit_selection_workbook');
    assert.equal(exportRequests.length, 1, sent.map((r) => r.headers()['x-ledvik-command'] ?? 'json').join(', '));
    assert.equal(exportRequests[0].headers()['content-type'], 'application/octet-stream');
    const [first, second] = app.dialogRequests();
    assert.match(JSON.stringify(first), /p-1-selection-run-1\.xlsx/);
    assert.ok(second);
    // The export's history event reached the saved engagement.
    const deadline = Date.now() + 10000;
    let stored = '';
    while (Date.now() < deadline) {
      stored = readFileSync(join(folder, 'audit-engagement.json'), 'utf8');
      if (stored.includes('export_generated')) break;
      await page.waitForTimeout(100);
    }
    assert.match(stored, /Finalised working paper 'Revenue paper\.xlsx' generated with SHA-256 [0-9a-f]{64}\./);
    assert.ok(existsSync(exported));
  });
});
