// The Smart Import review screen through the real program in Chromium: a
// client's two-tab register is dropped on the page, read by the native
// reader for the preflight, walked through the guide's steps, the take-on
// confirmation and the column check, and scanned sheet by sheet to the
// summary and the checklist; a register with nothing to stage says so; a
// clean register is downloaded through the save dialog and the plain import
// reads back exactly the rows written.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const identifier = 'com.ledvik.assetledger';
const headings = ['Code', 'Description', 'Purchase date', 'Cost', 'Accumulated depreciation', 'Carrying amount', 'Useful life (years)'];

/** A register workbook: one sheet per entry, a title band naming the take-on date above the headings. */
async function register(sheets) {
  const book = new ExcelJS.Workbook();
  for (const [name, rows] of Object.entries(sheets)) {
    const sheet = book.addWorksheet(name);
    sheet.addRow(['Fixed asset register as at 28 February 2025']);
    sheet.addRow([]);
    sheet.addRow(rows.headings ?? headings);
    for (const r of rows.rows) sheet.addRow(r);
  }
  return Array.from(new Uint8Array(await book.xlsx.writeBuffer()));
}

const vehicles = [
  ['MV-1', 'Toyota Hilux 2.4', '2021-03-01', 450000, 180000, 270000, 5],
  ['MV-2', 'VW Polo Vivo', '2022-07-15', 260000, 78000, 182000, 5],
  ['MV-3', 'Isuzu D-Max', '2023-01-10', 520000, 104000, 416000, 5],
];
const computers = [
  ['CE-1', 'Dell Latitude 5440 laptop', '2023-05-02', 24000, 12000, 12000, 3],
  ['CE-2', 'HP LaserJet printer', '2022-09-20', 8000, 5000, 3000, 3],
];

async function drop(page, name, bytes) {
  await page.evaluate(
    ([data, fileName]) => {
      const file = new File([new Uint8Array(data)], fileName, { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' });
      const transfer = new DataTransfer();
      transfer.items.add(file);
      const area = document.querySelector('.smart-drop');
      area.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      area.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    },
    [bytes, name],
  );
}

describe('the asset ledger Smart Import review screen', () => {
  let app;
  let page;
  let templatePath;
  let pickedPath;
  before(async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.env.LOCALAPPDATA, identifier);
    templatePath = join(iso.root, 'clean template.xlsx');
    pickedPath = join(iso.root, 'Picked register.xlsm');
    writeFileSync(pickedPath, Buffer.from(await register({ 'Computer Equipment': { rows: computers } })));
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [templatePath, pickedPath] });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
    const registerPath = join(folder, 'clients', 'acme_ltd.json');
    const doc = JSON.parse(readFileSync(registerPath, 'utf8'));
    doc.registerSettings.financialYearEnd = 2;
    doc.fyEndMonth = 2;
    writeFileSync(registerPath, JSON.stringify(doc));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Import' }).click();
    await page.getByRole('button', { name: 'Open Smart Import Assistant' }).click();
    await page.getByText('Smart Import is a year-end take-on assistant. It never commits assets directly to the live register.').waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const wizard = () => page.getByRole('dialog').filter({ hasText: 'Smart Import Assistant · Step' });
  const eyebrow = () => wizard().locator('.eyebrow');
  const tile = (label) => page.getByRole('region', { name: 'Scan summary' }).getByRole('group', { name: label, exact: true }).locator('dd');

  /** Through the guide of a one-sheet register to the column check. */
  async function guideOneSheet(name, bytes) {
    await drop(page, name, bytes);
    await eyebrow().filter({ hasText: 'Step 1 of 5' }).waitFor();
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await wizard().getByRole('heading', { name: 'How is this asset register structured?' }).waitFor();
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await wizard().getByRole('heading', { name: 'How does this sheet show asset classes?' }).waitFor();
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await wizard().getByRole('heading', { name: 'Confirm the take-on date' }).waitFor();
    await wizard().getByRole('button', { name: 'Confirm take-on date' }).click();
    await wizard().getByText('Confirmed: 28/02/2025').waitFor();
    await wizard().getByRole('button', { name: 'Continue to mapping review' }).click();
    await page.getByRole('dialog', { name: 'Step 5 of 5 · Column check' }).waitFor();
  }

  it('takes a two-tab register through the preflight, the guide, the column check and the scan to the summary and checklist', async () => {
    await page.evaluate(() => {
      window.__progress = [];
      new MutationObserver(() => {
        const line = document.querySelector('.scan-progress');
        const text = line?.textContent ?? '';
        if (text && window.__progress.at(-1) !== text) window.__progress.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    await drop(page, 'Acme register.xlsx', await register({ 'Motor Vehicles': { rows: vehicles }, 'Computer Equipment': { rows: computers } }));
    await page.getByText('Upload workbook & take-on date — Acme register.xlsx').waitFor();

    await eyebrow().filter({ hasText: 'Smart Import Assistant · Step 1 of 5' }).waitFor();
    await wizard().getByRole('heading', { name: 'Every asset ledger is different — Ledvik will guide you through yours.' }).waitFor();
    await wizard().getByRole('button', { name: 'Continue' }).click();

    await eyebrow().filter({ hasText: 'Step 2 of 5' }).waitFor();
    await wizard().getByText('2 sheets look like asset registers with credible headers.').waitFor();
    await wizard().getByRole('button', { name: 'Continue' }).click();

    await eyebrow().filter({ hasText: 'Step 3 of 6' }).waitFor();
    await wizard().getByRole('heading', { name: 'Which sheets contain assets?' }).waitFor();
    assert.equal(await wizard().getByRole('checkbox', { name: /Motor Vehicles/ }).isChecked(), true);
    assert.equal(await wizard().getByRole('checkbox', { name: /Computer Equipment/ }).isChecked(), true);
    await wizard().getByRole('button', { name: 'Continue' }).click();

    await eyebrow().filter({ hasText: 'Step 4 of 6' }).waitFor();
    const next = wizard().getByRole('button', { name: 'Continue' });
    assert.equal(await next.isDisabled(), true, 'the layout step waits for an answer');
    await wizard().getByRole('radio', { name: 'Yes, the same columns are used on each selected sheet' }).check();
    await next.click();

    await eyebrow().filter({ hasText: 'Step 5 of 6' }).waitFor();
    await wizard().getByText('Ledvik found 28/02/2025 in the mapped financial headers. Check it before confirming.').waitFor();
    const onward = wizard().getByRole('button', { name: 'Continue to mapping review' });
    assert.equal(await onward.isDisabled(), true, 'nothing goes on before the date is confirmed');
    await wizard().getByText('Confirmation required').waitFor();
    await wizard().getByRole('button', { name: 'Confirm take-on date' }).click();
    await wizard().getByText('Confirmed: 28/02/2025').waitFor();
    await onward.click();

    const check = page.getByRole('dialog', { name: 'Step 6 of 6 · Column check' });
    await check.getByRole('heading', { name: 'Show Ledvik where the important columns are' }).waitFor();
    await check.getByText('Map once for all selected sheets').waitFor();
    await check.getByText('2 included asset sheets').waitFor();
    await check.getByRole('heading', { name: 'Shared mapping · Motor Vehicles' }).waitFor();
    await check.getByText('Header row: 3. Changes apply to all 2 selected sheets. Open another tab to double-check.').waitFor();
    assert.equal(await check.getByRole('combobox', { name: 'Field for Column 4 (D)' }).inputValue(), 'cost');
    await check.getByRole('button', { name: 'Confirm columns and scan' }).click();

    await page.getByRole('region', { name: 'Scan summary' }).getByRole('heading', { name: 'Ledvik did the first pass' }).waitFor();
    const progress = await page.evaluate(() => window.__progress);
    assert.ok(progress.includes('Scanning Motor Vehicles (1 of 2)… Cancel stays available.'), progress.join(' | '));
    assert.ok(progress.includes('Scanning Computer Equipment (2 of 2)… Cancel stays available.'), progress.join(' | '));
    assert.equal(await check.count(), 0, 'the column check closes with the scan');

    await page.getByText('Year-end take-on date: 28/02/2025 (confirmed)').waitFor();
    assert.equal(await tile('Sheets detected').textContent(), '2');
    assert.equal(await tile('Sheets included').textContent(), '2');
    assert.equal(await tile('Excluded').textContent(), '2', 'the title band of each sheet');
    assert.ok(Number(await tile('Rows scanned').textContent()) >= 5);
    const checklist = page.getByRole('region', { name: 'What to do now' });
    await checklist.getByText('Read the scan summary below').waitFor();
    await checklist.getByText(/^Decide the blockers — /).waitFor();
    await checklist.getByText(/^Review suggestions — /).waitFor();
    await page.getByText('Upload workbook & take-on date — Acme register.xlsx · 28/02/2025').waitFor();
  });

  it('asks for the description of vehicles headed by their plates, and says when a sheet takes the columns of one headed otherwise', async () => {
    const plates = ['Reg No', 'Make & Model', ...headings.slice(2)];
    const furniture = [
      ['Boardroom table', 'FF-1', '2022-04-01', 18000, 7200, 10800, 5],
      ['Reception desk', 'FF-2', '2023-02-01', 9000, 1800, 7200, 5],
    ];
    await drop(page, 'Fleet register.xlsx', await register({ 'Motor Vehicles': { headings: plates, rows: vehicles }, Furniture: { headings: ['Description', 'Code', ...headings.slice(2)], rows: furniture } }));
    await eyebrow().filter({ hasText: 'Step 1 of 5' }).waitFor();
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await eyebrow().filter({ hasText: 'Step 2 of 5' }).waitFor();
    // Without a description the vehicles tab is not taken for an asset sheet on its own.
    await wizard().getByText('Likely asset sheets: Furniture').waitFor();
    await wizard().getByRole('radio', { name: 'Multiple sheets contain different asset classes' }).check();
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await eyebrow().filter({ hasText: 'Step 3 of 6' }).waitFor();
    await wizard().getByRole('checkbox', { name: /Motor Vehicles/ }).check();
    await wizard().getByRole('checkbox', { name: /Furniture/ }).check();
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await eyebrow().filter({ hasText: 'Step 4 of 6' }).waitFor();
    await wizard().getByRole('radio', { name: 'Yes, the same columns are used on each selected sheet' }).check();
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await eyebrow().filter({ hasText: 'Step 5 of 6' }).waitFor();
    await wizard().getByRole('button', { name: 'Confirm take-on date' }).click();
    await wizard().getByRole('button', { name: 'Continue to mapping review' }).click();

    const check = page.getByRole('dialog', { name: 'Step 6 of 6 · Column check' });
    await check.getByRole('heading', { name: 'Shared mapping · Motor Vehicles' }).waitFor();
    // Neither "Reg No" nor "Make & Model" is offered as the description or the location.
    for (const column of ['Column 1 (A)', 'Column 2 (B)']) {
      assert.ok(!['description', 'location'].includes(await check.getByRole('combobox', { name: `Field for ${column}` }).inputValue()), column);
    }
    await check
      .getByText(
        'The headings of "Furniture" differ from those of "Motor Vehicles", whose columns are used for it: Column 1 (A) is "Description" there but "Reg No" on "Motor Vehicles"; Column 2 (B) is "Code" there but "Make & Model" on "Motor Vehicles". Check the columns of "Furniture", or answer "No, some sheets use different columns" to map each sheet separately.',
      )
      .waitFor();
    await check.getByRole('button', { name: 'Scan with detected columns' }).click();
    await page.getByRole('region', { name: 'Scan summary' }).getByRole('heading', { name: 'Ledvik did the first pass' }).waitFor();
    const warnings = page.getByRole('group', { name: 'Sheet mapping warnings' });
    await warnings.locator('summary').click();
    await warnings.getByText('Description column was not detected.').first().waitFor();
    await page.getByText('Motor Vehicles - Missing asset descriptions').first().waitFor();
  });

  it('says no assets were staged for a register without an asset row, with its reasons and no download', async () => {
    const notes = await register({ Sheet1: { headings: ['Description', 'Cost'], rows: [['Total', 0], ['Grand total', 0]] } });
    await guideOneSheet('notes only.xlsx', notes);
    // A new file cleared the previous scan before its preflight.
    assert.equal(await page.getByRole('region', { name: 'Scan summary' }).count(), 0);
    // Cancel in the column check discards the file and its preflight.
    await page.getByRole('dialog', { name: 'Step 5 of 5 · Column check' }).getByRole('button', { name: 'Cancel' }).click();
    await page.locator('.upload-panel summary').filter({ hasText: /^Upload workbook & take-on date$/ }).waitFor();
    assert.equal(await page.getByRole('dialog').count(), 0);
    await guideOneSheet('notes only.xlsx', notes);
    await page.getByRole('dialog', { name: 'Step 5 of 5 · Column check' }).getByRole('button', { name: 'Scan with detected columns' }).click();
    const empty = page.getByRole('region', { name: 'No assets were staged' });
    await empty.getByRole('heading', { name: 'No assets were staged' }).waitFor();
    await empty.getByText(/^Ledvik scanned \d+ rows? and staged none\./).waitFor();
    assert.ok((await empty.locator('li').count()) >= 1);
    await page.getByText('Download is unavailable — no assets were staged. See the empty-result note above.').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Download Clean Ledvik Import Template' }).isDisabled(), true);
  });

  it('shows "No review items found" for a clean register, with the download allowed; "Scan with detected columns" ignores the picks', async () => {
    await guideOneSheet('Clean computers.xlsx', await register({ 'Computer Equipment': { rows: computers } }));
    const check = page.getByRole('dialog', { name: 'Step 5 of 5 · Column check' });
    await check.getByRole('combobox', { name: 'Field for Column 6 (F)' }).selectOption('cost');
    await check.getByText('Moved Cost from Column 4 (D) to Column 6 (F).').waitFor();
    await check.getByRole('button', { name: 'Scan with detected columns' }).click();
    const mapping = page.getByRole('region', { name: 'Year-end take-on mapping review' });
    await mapping.getByText('View the column mapping per sheet').click();
    const costCell = mapping.locator('tbody tr').first().locator('td').nth(4);
    assert.equal(await costCell.textContent(), 'Column 4 (D)', 'the detected cost column, not the pick');
    await page.getByRole('heading', { name: 'No review items found' }).waitFor();
    await page.getByText('Ledvik did not flag any rows for review. You can still check the row table below before downloading the clean template.').waitFor();
    assert.equal(await page.getByRole('region', { name: 'Grouped review items' }).count(), 0);
    assert.equal(await page.locator('.download button.primary').isDisabled(), false);

    // Changing the take-on date after the scan withdraws it until the new one is confirmed.
    await page.locator('.upload-panel summary').click();
    await page.getByRole('button', { name: 'Change take-on date' }).click();
    await page.getByText('Confirmation required').waitFor();
    await page.getByText('Year-end take-on date: Not entered yet').waitFor();
    await page.getByText('Confirm a valid take-on date before downloading.').waitFor();
    assert.equal(await page.locator('.download button.primary').isDisabled(), true);
    await page.getByRole('textbox', { name: 'Take-on date' }).fill('31/03/2025');
    await page.getByRole('button', { name: 'Confirm take-on date' }).click();
    await page.getByText('This is the date already confirmed. The Excel file stores it as YYYY-MM-DD.').waitFor();
    await page.getByText('Year-end take-on date: 31/03/2025 (confirmed)').waitFor();
    assert.equal(await page.locator('.download button.primary').isDisabled(), false);
  });

  // Two rows whose accumulated depreciation passes their cost: the normal import refuses them, nothing blocks the download.
  const overshoot = [
    ['CE-8', 'Server rack', '2021-01-01', 50000, 60000, -10000, 3, 'Santam'],
    ['CE-9', 'Network switch', '2021-01-01', 20000, 25000, -5000, 3, 'Santam'],
  ];
  const insured = { headings: [...headings, 'Insurer'], rows: [...computers.map((r) => [...r, 'Santam']), ...overshoot] };

  it('adds the hidden items in Comprehensive Review, takes a card decision, and downloads in two clicks what the plain import stages back', async () => {
    await guideOneSheet('Acme computers.xlsx', await register({ 'Computer Equipment': insured }));
    await page.getByRole('dialog', { name: 'Step 5 of 5 · Column check' }).getByRole('button', { name: 'Confirm columns and scan' }).click();
    const bands = page.getByRole('region', { name: 'Grouped review items' });
    const mustFix = bands.getByRole('region', { name: 'Must fix' });
    const check = bands.getByRole('region', { name: 'Check' });
    await check.getByRole('heading', { name: 'Check — these rows will import as shown (1)' }).waitFor();
    const mustFixHeading = await mustFix.getByRole('heading').first().textContent();
    const mustFixCards = await mustFix.locator('article').count();
    await bands.getByText('1 optional review item is hidden. Switch to Comprehensive Review to inspect split-asset suggestions and informational warnings.').waitFor();
    await bands.getByRole('radio', { name: 'Comprehensive Review (1)' }).click();
    await check.getByRole('heading', { name: 'Check — these rows will import as shown (2)' }).waitFor();
    await check.getByRole('article', { name: 'Computer Equipment - Columns not imported' }).waitFor();
    assert.equal(await mustFix.getByRole('heading').first().textContent(), mustFixHeading, 'the must-fix band does not change');
    assert.equal(await mustFix.locator('article').count(), mustFixCards);
    await bands.getByRole('radio', { name: 'Focused Review' }).click();
    await check.getByRole('heading', { name: 'Check — these rows will import as shown (1)' }).waitFor();

    await check.getByRole('article', { name: 'Computer Equipment - Financial values need review' }).getByRole('button', { name: 'Use cost and accumulated depreciation' }).click();
    await bands.getByRole('status').filter({ hasText: 'Accepted — rows stay export eligible with derived carrying values.' }).waitFor();

    const button = page.locator('.download button.primary');
    assert.equal(await button.textContent(), 'Download Clean Ledvik Import Template');
    await button.click();
    assert.equal(await button.textContent(), 'Download now — 2 active assets stay off the class sheets');
    assert.equal(existsSync(templatePath), false, 'the first click only arms the download');
    await button.click();
    for (let i = 0; i < 100 && !existsSync(templatePath); i++) await new Promise((r) => setTimeout(r, 100));
    assert.ok(existsSync(templatePath), 'the template was written');
    await page.waitForFunction(() => !document.body.innerText.includes('Saving...'));
    const save = app.dialogRequests().find((r) => r.kind === 'save');
    assert.equal(save.title, 'Download Clean Ledvik Import Template');
    assert.equal(save.defaultPath, 'Acme computers_ledvik_clean_template.xlsx');

    const book = new ExcelJS.Workbook();
    await book.xlsx.readFile(templatePath);
    const codes = [];
    book.getWorksheet('Computer').eachRow((row, n) => n > 1 && codes.push(row.getCell(1).text));
    assert.deepEqual(codes.sort(), computers.map(([code]) => code).sort());

    await page.getByRole('button', { name: 'Back to Historical Import' }).click();
    await page.getByText('Drop your completed workbook here').waitFor();
    const bytes = Array.from(readFileSync(templatePath));
    await page.evaluate((data) => {
      const file = new File([new Uint8Array(data)], 'clean template.xlsx', { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' });
      const transfer = new DataTransfer();
      transfer.items.add(file);
      const area = document.querySelector('.import-drop');
      area.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      area.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, bytes);
    await page.getByText(`${codes.length} rows parsed`).waitFor();
    const staged = page.getByRole('table', { name: 'Staged rows' }).locator('tbody tr.staged');
    assert.equal(await staged.count(), codes.length);
    for (const code of codes) await staged.filter({ hasText: code }).first().waitFor();
  });

  it('reminds of the decision taken at the last clean when the same workbook comes back', async () => {
    await page.getByRole('button', { name: 'Clear & start over' }).click();
    await page.getByRole('button', { name: 'Open Smart Import Assistant' }).click();
    await guideOneSheet('Acme computers.xlsx', await register({ 'Computer Equipment': insured }));
    await page.getByRole('dialog', { name: 'Step 5 of 5 · Column check' }).getByRole('button', { name: 'Confirm columns and scan' }).click();
    const notice = page.getByRole('region', { name: 'Decision memory' });
    await notice.getByText('You cleaned this workbook before, and 1 decision you took then are not taken now').waitFor();
    await notice.getByText('1 financial-basis decision taken last time').waitFor();
  });

  it('keeps the disposal review open with its tiles updated when a pair is confirmed, and takes a class decision for an unknown tab', async () => {
    const book = await register({
      'Motor Vehicles': {
        rows: [
          ['MV-1', 'Toyota Hilux 2.4', '2021-03-01', 450000, 180000, 270000, 5],
          ['MV-2', 'VW Polo Vivo', '2022-07-15', 260000, 78000, 182000, 5],
          ['MV-2', 'VW Polo Vivo', '2022-07-15', -260000, -78000, -182000, 5],
        ],
      },
      Sundry: {
        rows: [
          ['S-1', 'Boardroom table', '2021-03-01', 15000, 6000, 9000, 5],
          ['S-2', 'Reception couch', '2021-03-01', 9000, 3600, 5400, 5],
        ],
      },
    });
    await drop(page, 'pairs.xlsx', book);
    for (const step of ['Step 1 of 5', 'Step 2 of 5']) {
      await eyebrow().filter({ hasText: step }).waitFor();
      await wizard().getByRole('button', { name: 'Continue' }).click();
    }
    await eyebrow().filter({ hasText: 'Step 3 of 6' }).waitFor();
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await wizard().getByRole('radio', { name: 'Yes, the same columns are used on each selected sheet' }).check();
    await wizard().getByRole('button', { name: 'Continue' }).click();
    await wizard().getByRole('button', { name: 'Confirm take-on date' }).click();
    await wizard().getByRole('button', { name: 'Continue to mapping review' }).click();
    await page.getByRole('dialog', { name: 'Step 6 of 6 · Column check' }).getByRole('button', { name: 'Confirm columns and scan' }).click();

    const mustFix = page.getByRole('region', { name: 'Must fix' });
    await mustFix.getByRole('article', { name: 'Possible disposal pairs' }).getByRole('button', { name: 'Review rows' }).click();
    const panel = page.getByRole('dialog', { name: 'Possible Disposal Review' });
    const panelTile = (label) => panel.getByRole('group', { name: label, exact: true }).locator('dd');
    assert.deepEqual([await panelTile('All pairs').textContent(), await panelTile('Confirmed disposals').textContent(), await panelTile('Remaining to review').textContent()], ['1', '0', '1']);
    await panel.getByRole('button', { name: 'Mark reviewed and view rows' }).click();
    await panel.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Clear issue focus (2)' }).waitFor();
    await mustFix.getByRole('article', { name: 'Possible disposal pairs' }).getByRole('button', { name: 'Review rows' }).click();
    await panel.getByRole('button', { name: 'Needs review (1)' }).waitFor();
    await panel.getByRole('button', { name: 'Confirm Disposal' }).click();
    await panel.getByRole('button', { name: 'Needs review (0)' }).waitFor();
    assert.deepEqual([await panelTile('Confirmed disposals').textContent(), await panelTile('Remaining to review').textContent()], ['1', '0']);
    await panel.getByText('No disposal pairs in this view.').waitFor();
    assert.equal(await panel.getByRole('button', { name: 'Leave all unresolved' }).isDisabled(), true);
    await panel.getByRole('button', { name: 'Close', exact: true }).click();
    assert.equal(await panel.count(), 0);

    const unknown = page.getByRole('region', { name: 'Unknown sheet tabs need a class decision' });
    await unknown.getByRole('group', { name: 'Sundry' }).waitFor();
    await unknown.getByRole('combobox', { name: 'Map Sundry to existing class' }).selectOption('Furniture & fittings');
    await unknown.waitFor({ state: 'detached' });
  });

  it('reviews the rows of a source class label one by one and in bulk through the issue panel', async () => {
    const labelled = ['Code', 'Description', 'Asset class', 'Purchase date', 'Cost', 'Accumulated depreciation', 'Carrying amount', 'Useful life (years)'];
    const book = await register({
      Register: {
        headings: labelled,
        rows: [
          ['S-1', 'Widget A', 'Sundries', '2021-03-01', 1500, 600, 900, 5],
          ['S-2', 'Widget B', 'Sundries', '2021-03-01', 9000, 3000, 6000, 5],
          ['CE-1', 'Dell Latitude 5440 laptop', 'Computer equipment', '2023-05-02', 24000, 12000, 12000, 3],
        ],
      },
    });
    await guideOneSheet('labelled.xlsx', book);
    await page.getByRole('dialog', { name: 'Step 5 of 5 · Column check' }).getByRole('button', { name: 'Scan with detected columns' }).click();
    const labels = page.getByRole('region', { name: 'Source classes need a decision' });
    await labels.getByText('Sundries', { exact: true }).waitFor();
    await labels.getByRole('button', { name: 'Review individual rows' }).click();

    const panel = page.getByRole('dialog', { name: 'Sundries — assign a Ledvik class' });
    await panel.getByRole('heading', { name: 'Sundries — assign a Ledvik class' }).waitFor();
    const side = panel.locator('aside dl');
    assert.deepEqual(await side.locator('dt').allTextContents(), ['Issue', 'Sheet', 'Detected class', 'Affected rows', 'Severity']);
    assert.deepEqual((await side.locator('dd').allTextContents()).slice(1, 4), ['Register', '-', '2']);
    const shown = panel.getByRole('table', { name: 'Rows of this issue' }).locator('tbody tr');
    assert.equal(await shown.count(), 2, 'only the label\'s rows');
    await panel.getByRole('combobox', { name: 'Class for S-1' }).selectOption('Furniture & fittings');
    await panel.getByRole('button', { name: 'Confirm class for S-1' }).click();
    await shown.filter({ hasText: 'S-1' }).waitFor({ state: 'detached' });
    assert.equal(await shown.count(), 1, 'the panel stays open on the row still without a class');

    const apply = panel.getByRole('button', { name: 'Apply standard class' });
    assert.equal(await apply.isDisabled(), true);
    await panel.getByRole('combobox', { name: 'Choose standard class' }).selectOption('Furniture & fittings');
    await apply.click();
    await panel.waitFor({ state: 'detached' });
    await labels.waitFor({ state: 'detached' });
  });

  it('applies a cost column chosen in the mapping editor of the issue panel', async () => {
    const book = await register({
      'Computer Equipment': {
        headings: [...headings, 'Original amount'],
        rows: [
          ['CE-1', 'Dell Latitude 5440 laptop', '2023-05-02', null, 12000, 12000, 3, 24000],
          ['CE-2', 'HP LaserJet printer', '2022-09-20', null, 5000, 3000, 3, 8000],
        ],
      },
    });
    await guideOneSheet('no cost.xlsx', book);
    await page.getByRole('dialog', { name: 'Step 5 of 5 · Column check' }).getByRole('button', { name: 'Scan with detected columns' }).click();
    await page.getByRole('article', { name: 'Computer Equipment - Cost column needs review' }).getByRole('button', { name: 'Review rows' }).click();

    const panel = page.getByRole('dialog', { name: 'Fix cost mapping for Computer Equipment' });
    const side = panel.locator('aside dl');
    assert.deepEqual(await side.locator('dt').allTextContents(), ['Issue', 'Sheet', 'Detected class', 'Affected rows', 'Severity', 'Current mapping']);
    assert.equal(await side.locator('dd').last().textContent(), 'Cost at import date: Not detected');
    await panel.getByRole('button', { name: 'Change mapping' }).click();
    await panel.getByRole('button', { name: 'Change mapping' }).waitFor({ state: 'detached' });
    await panel.getByRole('radio', { name: 'Select Column 8 (H)' }).check();
    await panel.getByRole('button', { name: 'Use Column 8 (H) as Cost at import date for Computer Equipment' }).click();
    await panel.waitFor({ state: 'detached' });
    await page.getByRole('status').filter({ hasText: 'Column 8 (H) is now used as cost for Computer Equipment. Ledvik rechecked 2 rows.' }).waitFor();
    assert.equal(await page.getByRole('article', { name: 'Computer Equipment - Cost column needs review' }).count(), 0, 'the cost issue is gone');
    await page.getByRole('button', { name: 'Clear issue focus (2)' }).waitFor();
  });

  it('shows the life evidence of a suspicious useful life, and Return to mapping closes the panel', async () => {
    await guideOneSheet('long lives.xlsx', await register({ 'Computer Equipment': { rows: [['CE-1', 'Dell Latitude 5440 laptop', '2023-05-02', 24000, 12000, 12000, 20], computers[1]] } }));
    await page.getByRole('dialog', { name: 'Step 5 of 5 · Column check' }).getByRole('button', { name: 'Scan with detected columns' }).click();
    await page.getByRole('radio', { name: /^Comprehensive Review/ }).click();
    const card = page.getByRole('article', { name: /check the useful life unit/ });
    const title = await card.getByRole('heading').first().textContent();
    await card.getByRole('button', { name: 'Review rows' }).click();
    const panel = page.getByRole('dialog', { name: title });
    const evidence = panel.getByRole('table', { name: 'Life evidence' });
    assert.deepEqual(await evidence.locator('thead th').allTextContents(), [
      'Source sheet / row',
      'Asset',
      'Source column heading',
      'Original source value',
      'Detected unit / interpretation',
      'Calculated useful life',
      'Source or inference',
      'Fully depreciated',
      'Why flagged',
    ]);
    const cells = evidence.locator('tbody tr').first().locator('td');
    assert.deepEqual([await cells.nth(2).textContent(), await cells.nth(3).textContent(), await cells.nth(7).textContent()], ['Useful life (years)', '20', 'No']);
    assert.match(await cells.nth(5).innerText(), /^20 years\s+240 months$/);
    await panel.getByText(/^Source: 20 in 'Useful life \(years\)'/).first().waitFor();
    assert.equal(await panel.getByRole('table', { name: 'Rows of this issue' }).count(), 0);
    await panel.getByRole('button', { name: 'Return to mapping' }).click();
    await panel.waitFor({ state: 'detached' });
  });

  it('reads a register chosen through the native picker for Excel registers', async () => {
    // The upload panel is folded once a scan exists.
    await page.locator('.upload-panel summary').click();
    await page.getByRole('button', { name: 'Select Excel workbook' }).click();
    await eyebrow().filter({ hasText: 'Step 1 of 5' }).waitFor();
    await page.getByText('Upload workbook & take-on date — Picked register.xlsm').waitFor();
    const open = app.dialogRequests().filter((r) => r.kind === 'open').at(-1);
    assert.equal(open.title, 'Choose an Excel register');
    assert.deepEqual(open.filters, [{ name: 'Excel workbooks', extensions: ['xlsx', 'xlsm', 'xls'] }]);
    await wizard().getByRole('button', { name: 'Cancel' }).click();
    await page.locator('.upload-panel summary').filter({ hasText: /^Upload workbook & take-on date$/ }).waitFor();
  });
});
