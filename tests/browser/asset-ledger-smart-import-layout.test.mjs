// The asset ledger's Smart Import review and register as a user sees them
// after importing a realistic register (one sheet of 300 assets under 14 long
// headings) at 1,200 × 800 and 1,920 × 1,080: nothing on the page scrolls
// sideways, a view of the scanned rows with none in it says so instead of
// showing a bare heading row, and the rows table's headings stand apart over
// their columns. Its cells show money, dates and where each class came from
// in the suite's own forms.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const identifier = 'com.ledvik.assetledger';
const shots = process.env.LEDVIK_SHOTS ?? null;
const headings = [
  'Asset code',
  'Asset description',
  'Asset class',
  'Date of purchase',
  'Original cost (ZAR)',
  'Accumulated depreciation at take-on',
  'Carrying amount at take-on',
  'Useful life (years)',
  'Location / branch',
  'Serial number',
  'Supplier name',
  'Residual value',
  'Insurance reference',
  'Notes from the old register',
];
const classes = ['Computer equipment', 'Motor vehicles', 'Furniture and fittings', 'Office equipment', 'Machinery'];
const assetRow = (i) => {
  const cost = 10000 + (i % 97) * 1000;
  const acc = Math.round(cost * 0.4);
  return [
    `FA-${String(i + 1).padStart(4, '0')}`,
    `Asset number ${i + 1} taken on from the old register`,
    classes[i % classes.length],
    `20${15 + (i % 9)}-0${1 + (i % 9)}-1${i % 9}`,
    cost,
    acc,
    cost - acc,
    3 + (i % 8),
    `Branch ${i % 12} Johannesburg`,
    `SN-${i * 7919}`,
    `Supplier ${i % 31} (Pty) Ltd`,
    0,
    `INS-${i}`,
    `Line ${i + 1} of the register kept since 2015`,
  ];
};

async function registerWorkbook() {
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet('Fixed assets');
  sheet.addRow(['Fixed asset register as at 28 February 2025']);
  sheet.addRow([]);
  sheet.addRow(headings);
  for (let i = 0; i < 300; i++) sheet.addRow(assetRow(i));
  return Array.from(new Uint8Array(await book.xlsx.writeBuffer()));
}

/** Whether the page, or any box on it that scrolls, can be scrolled sideways; names the ones that can. */
const sidewaysScrollers = (page) =>
  page.evaluate(() => {
    const found = [];
    const page = document.scrollingElement;
    if (page.scrollWidth > page.clientWidth) found.push(`the page by ${page.scrollWidth - page.clientWidth} px`);
    for (const el of document.body.querySelectorAll('*')) {
      const { overflowX } = getComputedStyle(el);
      if ((overflowX === 'auto' || overflowX === 'scroll') && el.scrollWidth > el.clientWidth) {
        found.push(`${el.tagName.toLowerCase()}.${el.className} by ${el.scrollWidth - el.clientWidth} px`);
      }
    }
    return found;
  });

/** The texts of the row's given cells that the page breaks inside a word (more lines than words). */
const brokenWords = (row, columns) =>
  row.evaluate((tr, wanted) => {
    const broken = [];
    for (const index of wanted) {
      const cell = tr.cells[index];
      const range = document.createRange();
      range.selectNodeContents(cell);
      const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top)));
      const words = cell.textContent.trim().split(/\s+/).length;
      if (lines.size > words) broken.push(`"${cell.textContent.trim()}" over ${lines.size} lines`);
    }
    return broken;
  }, columns);

describe('the asset ledger after importing a 14-column register', () => {
  let app;
  let page;
  let csvPath;
  before(async () => {
    const iso = isolatedEnvironment();
    csvPath = join(iso.root, 'Old register.csv');
    const lines = [headings.join(',')];
    for (let i = 0; i < 300; i++) lines.push(assetRow(i).map(String).join(','));
    writeFileSync(csvPath, `${lines.join('\n')}\n`);
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [csvPath] });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    assert.equal((await app.invoke('create_register', { companyName: 'Acme Ltd' })).ok, true);
    const registerPath = join(iso.env.LOCALAPPDATA, identifier, 'clients', 'acme_ltd.json');
    const doc = JSON.parse(readFileSync(registerPath, 'utf8'));
    doc.registerSettings.financialYearEnd = 2;
    doc.fyEndMonth = 2;
    writeFileSync(registerPath, JSON.stringify(doc));
    await page.getByRole('button', { name: 'Refresh register list' }).click();
    await page.getByRole('button', { name: /^\d\d\s*Acme Ltd/ }).click();
    await page.getByRole('heading', { name: 'Dashboard' }).waitFor();
    await page.setViewportSize({ width: 1200, height: 800 });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('shows the Smart Import review without a bare heading row, its headings apart, and nothing scrolling sideways at either size', async () => {
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Import' }).click();
    await page.getByRole('button', { name: 'Open Smart Import Assistant' }).click();
    await page.getByText('Smart Import is a year-end take-on assistant. It never commits assets directly to the live register.').waitFor();
    const bytes = await registerWorkbook();
    await page.evaluate((data) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(data)], 'Old register.xlsx'));
      const area = document.querySelector('.smart-drop');
      area.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      area.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, bytes);
    const wizard = page.getByRole('dialog').filter({ hasText: 'Smart Import Assistant · Step' });
    for (const step of ['Step 1 of 5', 'Step 2 of 5', 'Step 3 of 5']) {
      await wizard.locator('.eyebrow').filter({ hasText: step }).waitFor();
      await wizard.getByRole('button', { name: 'Continue' }).click();
    }
    await wizard.getByRole('heading', { name: 'Confirm the take-on date' }).waitFor();
    await wizard.getByRole('button', { name: 'Confirm take-on date' }).click();
    await wizard.getByText('Confirmed: 28/02/2025').waitFor();
    await wizard.getByRole('button', { name: 'Continue to mapping review' }).click();
    await page.getByRole('dialog', { name: 'Step 5 of 5 · Column check' }).getByRole('button', { name: 'Scan with detected columns' }).click();
    await page.getByRole('region', { name: 'Scan summary' }).getByRole('heading', { name: 'Ledvik did the first pass' }).waitFor();

    const rowsRegion = page.getByRole('region', { name: 'Rows' });
    const filters = rowsRegion.locator('.filters');
    const table = rowsRegion.getByRole('table', { name: 'Scanned rows' });
    // A view with no rows in it: a sentence, not a table of headings over nothing.
    await filters.getByRole('button', { name: 'Needs Review (0)' }).click();
    await rowsRegion.getByText('No rows in this view. Choose another view above to see its rows.').waitFor();
    assert.equal(await table.count(), 0);

    await filters.getByRole('button', { name: 'Ready (300)' }).click();
    await table.locator('tbody tr').first().waitFor();
    assert.equal(await table.locator('tbody tr').count(), 300);
    const heads = await table.locator('thead th').evaluateAll((cells) =>
      cells.map((th) => {
        const style = getComputedStyle(th);
        return { text: th.textContent.trim(), padding: parseFloat(style.paddingLeft) + parseFloat(style.paddingRight) };
      }),
    );
    assert.equal(heads.length, 14);
    for (const head of heads) {
      assert.notEqual(head.text, '', 'every heading has its words');
      assert.ok(head.padding >= 6, `"${head.text}" stands apart from its neighbours (${head.padding} px of padding)`);
    }

    // Each row's money in the program's own form, its date and class source as the suite shows them.
    const column = (name) => heads.findIndex((h) => h.text === name);
    const shown = await table.locator('tbody tr').evaluateAll((rows) => rows.map((tr) => [...tr.cells].map((td) => td.textContent.trim())));
    const byDescription = new Map(shown.map((cells) => [cells[column('Asset description')], cells]));
    for (const [i, cost, accDep, date] of [
      [0, 'R10 000.00', 'R4 000.00', '10/01/2015'],
      [1, 'R11 000.00', 'R4 400.00', '11/02/2016'],
      [96, 'R106 000.00', 'R42 400.00', '16/07/2021'],
    ]) {
      const cells = byDescription.get(`Asset number ${i + 1} taken on from the old register`);
      assert.ok(cells, `asset ${i + 1} is among the scanned rows`);
      assert.deepEqual(
        { cost: cells[column('Cost')], accDep: cells[column('Acc dep')], date: cells[column('Purchase date')], source: cells[column('Source')] },
        { cost, accDep, date, source: 'Class column' },
        `asset ${i + 1}`,
      );
    }
    for (const cells of shown) {
      assert.match(cells[column('Cost')], /^R\d{1,3}( \d{3})*\.\d{2}$/);
      assert.match(cells[column('Acc dep')], /^R\d{1,3}( \d{3})*\.\d{2}$/);
      assert.match(cells[column('Purchase date')], /^\d{2}\/\d{2}\/\d{4}$/);
      assert.doesNotMatch(cells[column('Source')], /_/);
    }
    await page.locator('summary', { hasText: 'Scan details — confidence guide, structure and sheet notes' }).click();
    const detail = (term) => page.locator('dt', { hasText: term }).locator('xpath=following-sibling::dd[1]');
    assert.equal(await detail('Primary structure detected').textContent(), 'Class column');
    assert.equal(await detail('Detected class source').textContent(), 'Class column');

    for (const [width, height] of [
      [1200, 800],
      [1920, 1080],
    ]) {
      await page.setViewportSize({ width, height });
      await page.waitForFunction((w) => window.innerWidth === w, width);
      assert.deepEqual(await sidewaysScrollers(page), [], `nothing scrolls sideways at ${width} × ${height}`);
      assert.deepEqual(await brokenWords(table.locator('tbody tr').first(), [column('Source'), column('Cost'), column('Purchase date'), column('Acc dep')]), [], `no word split at ${width} × ${height}`);
      if (shots !== null) {
        mkdirSync(shots, { recursive: true });
        await rowsRegion.evaluate((el) => el.scrollIntoView({ block: 'start' }));
        await page.screenshot({ path: join(shots, `asset-smart-import-review-${width}x${height}.png`) });
      }
    }
    await page.setViewportSize({ width: 1200, height: 800 });
  });

  it('shows the register after a plain import of the same register with nothing scrolling sideways at 1,200 × 800', async () => {
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Import' }).click();
    await page.getByRole('button', { name: 'Choose a file' }).click();
    await page.getByRole('region', { name: 'Staging summary' }).waitFor();
    assert.deepEqual(await sidewaysScrollers(page), [], 'the staged rows');
    await page.getByRole('button', { name: /^Commit Valid Assets/ }).click();
    await page.getByRole('region', { name: 'Confirm import' }).getByRole('button', { name: 'Confirm & Commit to Ledger' }).click();
    const result = page.getByRole('status', { name: 'Import result' });
    await result.getByText('300 new assets added to the register.').waitFor();
    await result.getByRole('button', { name: 'Return to register' }).click();
    await page.getByRole('heading', { name: 'Asset Register' }).waitFor();
    await page.getByRole('cell', { name: 'FA-0300' }).or(page.getByText('FA-0001').first()).first().waitFor();
    assert.deepEqual(await sidewaysScrollers(page), [], 'the register');
  });
});
