// The data scrubber used end to end from its window, in the real program:
// a protected project created in a scratch folder, a workbook added and
// scanned, its values reviewed, all four outputs exported and read back from
// disk for originals, the project reopened with a wrong and then the right
// passphrase, the workbook relinked, and original names restored into a
// returned copy. Every dialog is scripted.

import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { unzipSync, strFromU8 } from 'fflate';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { PAIR_WRITE_REFUSAL, openVault, sealAndWrite } from './data-scrubber-vault.mjs';

const PASS = 'correct horse battery';

// The approved originals, none of which may leave in an output.
const ORIGINALS = ['Karoo Traders', 'Johan van der Merwe', 'johan@karootraders.co.za', 'Berg Vervoer', 'thandi@bergvervoer.co.za', 'Orchard Farms', 'Orchard Lane'];
// Confirmed a false positive: it stays as written.
const KEPT = 'Thandi Nkosi';

async function writeWorkbook(path) {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet('Creditors');
  sheet.addRow(['Supplier', 'Contact person', 'Email', 'Amount', 'Memo']);
  sheet.addRow(['Karoo Traders (Pty) Ltd', 'Johan van der Merwe', 'johan@karootraders.co.za', 1200.5, 'Paid to Karoo Traders (Pty) Ltd']);
  sheet.addRow(['Berg Vervoer CC', KEPT, 'thandi@bergvervoer.co.za', 300, 'Delivered to Orchard Lane']);
  sheet.addRow(['Client:', 'Orchard Farms', '', '', '']);
  writeFileSync(path, Buffer.from(await workbook.xlsx.writeBuffer()));
}

/** Every part of a workbook package as text. */
function packageText(path) {
  return Object.values(unzipSync(readFileSync(path)))
    .map((bytes) => strFromU8(bytes))
    .join('\n');
}

function assertNoOriginals(label, text) {
  const folded = text.toLowerCase();
  for (const original of ORIGINALS) assert.equal(folded.includes(original.toLowerCase()), false, `${label} holds "${original}"`);
}

const files = (folder) => readdirSync(folder).sort();

describe('the data scrubber journey', () => {
  let app;
  let iso;
  let projectFolder;
  let workbook;
  let returned;

  before(async () => {
    iso = isolatedEnvironment();
    projectFolder = join(iso.root, 'Client ABC Scrubber Project');
    const originals = join(iso.root, 'originals');
    mkdirSync(projectFolder, { recursive: true });
    mkdirSync(originals, { recursive: true });
    mkdirSync(join(iso.root, 'returned'), { recursive: true });
    workbook = join(originals, 'Creditors.xlsx');
    returned = join(iso.root, 'returned', 'Creditors improved.xlsx');
    await writeWorkbook(workbook);
    // Folder of the new project, the workbook, the folder to reopen, the
    // workbook again to relink it, and the returned workbook to restore.
    app = await startProgram({
      program: 'ledvik_data_scrubber',
      isolation: iso,
      env: iso.env,
      dialogAnswers: [projectFolder, [workbook], projectFolder, [workbook], [returned]],
    });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('creates a project, scans, reviews, exports four verified outputs and restores names after a reopen', async () => {
    const { page } = app;
    const button = (name) => page.getByRole('button', { name, exact: true });
    const banner = page.locator('.banner');

    // The round trip explained, closed from its backdrop and with Escape.
    await button('How does this work?').click();
    const how = page.getByRole('dialog', { name: 'A safe round trip for your workbook' });
    await how.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Got it');
    await page.locator('.modal-backdrop').click({ position: { x: 5, y: 5 } });
    await how.waitFor({ state: 'detached' });
    // Opened again, Escape closes it and gives focus back to the button that opened it.
    await button('How does this work?').click();
    await how.waitFor();
    await page.keyboard.press('Escape');
    await how.waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'How does this work?');

    // Step 1: a new protected project.
    await page.getByRole('button', { name: /^Choose Excel files/ }).click();
    await page.getByRole('heading', { name: 'Create a new project' }).waitFor();
    await button('Browse…').click();
    await page.locator('input[placeholder="No folder selected"]').and(page.locator(`[value="${projectFolder}"]`)).waitFor();
    await page.getByLabel('Project name (e.g. client code - never use it to store the real client name if you prefer)').fill('ABC-2027');
    await page.getByLabel('Vault passphrase (min 8 characters - it cannot be recovered if lost)').fill(PASS);
    await page.getByLabel('Confirm passphrase').fill(`${PASS}!`);
    await button('Create project').click();
    await page.getByText('Passphrases do not match.').waitFor();
    await page.getByLabel('Confirm passphrase').fill(PASS);
    await button('Create project').click();

    // Step 2: the workbook added and scanned.
    await page.getByRole('heading', { name: 'ABC-2027' }).waitFor();
    assert.deepEqual(files(join(projectFolder, '.ledvik-scrubber')).filter((f) => !f.endsWith('.bak')), ['.project.json.lock', 'project.json', 'runs', 'vault.enc.json']);
    // The add's save makes the vault's text in the scan's worker, a worker of the page.
    const workers = [];
    page.on('worker', (worker) => workers.push(worker.url()));
    const scanWorkers = () => workers.filter((url) => /\/assets\/scanWorker-[^/]*\.js$/.test(url)).length;
    await button('Add Excel files…').click();
    await page.locator('.workbook', { hasText: 'Creditors.xlsx' }).getByText('not scanned yet').waitFor();
    await page.locator('.badge.grey', { hasText: /^Saved$/ }).waitFor();
    assert.equal(scanWorkers(), 1, workers.join(', '));
    // The scan runs in a worker of its own, its progress told in words under the busy label.
    await page.evaluate(() => {
      const told = [];
      globalThis.__scanDetails = told;
      new MutationObserver(() => {
        const text = document.querySelector('.ledvik-busy-detail')?.textContent;
        if (text && told.at(-1) !== text) told.push(text);
      }).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    // The button is reached at the foot of the page, as a user scrolls to it.
    await page.evaluate(() => document.scrollingElement.scrollTo(0, document.scrollingElement.scrollHeight));
    assert.ok(await page.evaluate(() => document.scrollingElement.scrollTop) > 0, 'the workbooks page scrolls');
    await button('Scan workbooks').click();

    // Step 3: review, opened at its top with the steps and its heading in view.
    await page.getByRole('heading', { name: 'Review what Ledvik found' }).waitFor();
    assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), 0);
    assert.ok((await page.getByRole('heading', { name: 'Review what Ledvik found' }).boundingBox()).y > 0);
    assert.equal(scanWorkers(), 2, workers.join(', '));
    const told = await page.evaluate(() => globalThis.__scanDetails);
    assert.equal(told[0], 'Reading Creditors.xlsx (workbook 1 of 1)…');
    assert.ok(told.includes('Opening Creditors.xlsx (workbook 1 of 1)…'), told.join(' | '));
    assert.ok(told.some((text) => /^Bringing the mappings to the review: (\d+) of \1…$/.test(text)), told.join(' | '));
    assert.equal(told.at(-1), 'Encrypting and saving the project…');
    // An e-mail address wraps only after its "@" and dots, never inside a
    // word, at both window sizes, in its column as it is and narrowed to a
    // few words' width (as a long address meets its column).
    for (const size of [{ width: 1200, height: 800 }, { width: 1920, height: 1080 }]) {
      await page.setViewportSize(size);
      const cut = await page
        .locator('tbody tr .value', { hasText: 'johan@karootraders.co.za' })
        .evaluate((cell) => {
          const measure = () => {
          const text = cell.textContent;
          const walker = document.createTreeWalker(cell, NodeFilter.SHOW_TEXT);
          const tops = [];
          for (let item = walker.nextNode(); item; item = walker.nextNode()) {
            for (let at = 0; at < item.textContent.length; at += 1) {
              const range = document.createRange();
              range.setStart(item, at);
              range.setEnd(item, at + 1);
              tops.push(Math.round(range.getBoundingClientRect().top));
            }
          }
          const before = [];
          for (let at = 1; at < tops.length; at += 1) if (tops[at] > tops[at - 1]) before.push(text[at - 1]);
          return { lines: new Set(tops).size, before };
          };
          const asItIs = measure();
          cell.style.width = '6em';
          const narrowed = measure();
          cell.style.width = '';
          return { lines: narrowed.lines, before: [...asItIs.before, ...narrowed.before] };
        });
      assert.deepEqual(cut.before.filter((ch) => !'@.'.includes(ch)), [], `${size.width}: the address is cut after ${JSON.stringify(cut.before)}`);
      assert.ok(cut.lines >= 3, `${size.width}: the narrowed address is on ${cut.lines} lines`);
    }
    // Each row's actions stand at least 4 px apart, side by side or wrapped, at both sizes.
    for (const size of [{ width: 1200, height: 800 }, { width: 1920, height: 1080 }]) {
      await page.setViewportSize(size);
      const jammed = await page.locator('table.entries tbody tr td.actions').evaluateAll((cells) =>
        cells.flatMap((cell) => {
          const boxes = [...cell.querySelectorAll('button')].map((b) => ({ name: b.textContent, box: b.getBoundingClientRect() }));
          const apart = (a, b) => b.left >= a.right + 4 || a.left >= b.right + 4 || b.top >= a.bottom + 4 || a.top >= b.bottom + 4;
          return boxes.flatMap((a, i) => boxes.slice(i + 1).filter((b) => !apart(a.box, b.box)).map((b) => `${a.name} / ${b.name}`));
        }),
      );
      assert.deepEqual(jammed, [], `${size.width}: actions that touch`);
    }
    const row = (text) => page.locator('tbody tr', { hasText: text });
    await row(KEPT).getByRole('button', { name: 'Confirm false positive' }).click();
    await row(KEPT).getByText('confirmed false positive', { exact: true }).waitFor();
    await row('Orchard Farms').getByRole('button', { name: 'Approve', exact: true }).click();
    await button('Approve all pending high-confidence').click();
    // A type change of an approved entry asks first; declining changes nothing.
    const berg = row('Berg Vervoer CC');
    const placeholder = await berg.locator('code').innerText();
    await berg.getByLabel('Type', { exact: true }).selectOption('Customer');
    const question = page.getByRole('alertdialog');
    await question.getByText(`"Berg Vervoer CC" is already approved as ${placeholder}. Changing the type will assign a NEW placeholder of type Customer. Continue?`).waitFor();
    await question.getByRole('button', { name: 'Cancel' }).click();
    await question.waitFor({ state: 'detached' });
    assert.equal(await berg.getByLabel('Type', { exact: true }).inputValue(), 'Supplier');
    assert.equal(await berg.locator('code').innerText(), placeholder);
    await page.getByLabel('Value to add', { exact: true }).fill('Orchard Lane');
    await page.getByLabel('Type of the value to add').selectOption('Address');
    await button('Add mapping').click();
    await row('Orchard Lane').getByText('manual', { exact: true }).waitFor();
    assert.equal(await page.locator('.blocked').count(), 0, 'no detection is left unresolved');
    // The step change saves, the vault's text made in a worker again, its progress in words.
    await page.evaluate(() => void (globalThis.__scanDetails.length = 0));
    await page.getByRole('button', { name: /^Continue to export \(\d+ active mappings\)$/ }).click();

    // Step 4: all four outputs.
    await page.getByRole('heading', { name: 'Create safe copies' }).waitFor();
    // The save's label stands from the click until it is done.
    await page.getByText('Saving project…', { exact: true }).waitFor({ state: 'detached' });
    const saveTold = await page.evaluate(() => globalThis.__scanDetails);
    assert.ok(saveTold.some((text) => /^Preparing the mapping vault for encryption: 0 of \d+ mappings…$/.test(text)), saveTold.join(' | '));
    assert.deepEqual(saveTold.slice(-2), ['Preparing the mapping vault for encryption…', 'Encrypting and saving the project…']);
    // The save's worker, and the one the export step's preview is made in, which the export then uses.
    assert.equal(scanWorkers(), 4, workers.join(', '));
    await page.getByText('Additional export formats').click();
    for (const label of ['Per-sheet CSV files', 'AI-oriented Markdown export', 'JSON sanitization report']) {
      await page.locator('label.output-choice', { hasText: label }).locator('input').check();
    }
    const create = button('Create and verify safe copies');
    await create.waitFor();
    assert.equal(await create.isEnabled(), true);
    await page.evaluate(() => void (globalThis.__scanDetails.length = 0));
    await create.click();

    // Step 5: the verified result, and the files on disk hold no original.
    await page.getByRole('heading', { name: 'Your safe copies are ready' }).waitFor({ timeout: 60000 });
    // The copies were made and checked in that worker, which made the vault's text for the run's save as well, the run's progress told in words.
    assert.equal(scanWorkers(), 4, workers.join(', '));
    const exportTold = await page.evaluate(() => globalThis.__scanDetails);
    assert.ok(exportTold.includes('Making the safe copy of Creditors.xlsx (workbook 1 of 1)…'), exportTold.join(' | '));
    assert.ok(exportTold.some((text) => /^Reading the written files back and searching them again: \d+ of 4 checked…$/.test(text)), exportTold.join(' | '));
    assert.match(await page.locator('.notice.success').innerText(), /^Independent canary verification passed\. \d+ outputs checked against \d+ approved original values; \d+ replacements made\./);
    const output = join(projectFolder, 'sanitized-output');
    const xlsx = files(join(output, 'xlsx'));
    const csv = files(join(output, 'csv'));
    const markdown = files(join(output, 'ai-export'));
    const reports = files(output).filter((f) => f.endsWith('-report.json'));
    assert.equal(xlsx.length, 1);
    assert.equal(csv.length, 1);
    assert.equal(markdown.length, 1);
    assert.equal(reports.length, 1);
    for (const name of [...xlsx, ...csv, ...markdown, ...reports]) await page.getByRole('listitem').filter({ hasText: name }).first().waitFor();
    const safeWorkbook = join(output, 'xlsx', xlsx[0]);
    const workbookText = packageText(safeWorkbook);
    assertNoOriginals(xlsx[0], workbookText);
    const csvText = readFileSync(join(output, 'csv', csv[0]), 'utf8');
    assertNoOriginals(csv[0], csvText);
    assert.ok(csvText.includes(KEPT), 'the false positive stays as written');
    assert.match(csvText, /Address-\d{4}/);
    assertNoOriginals(markdown[0], readFileSync(join(output, 'ai-export', markdown[0]), 'utf8'));
    assertNoOriginals(reports[0], readFileSync(join(output, reports[0]), 'utf8'));
    // The detailed report is sealed: only the passphrase opens it, and it holds the originals.
    const runs = files(join(projectFolder, '.ledvik-scrubber', 'runs'));
    assert.equal(runs.length, 1);
    assert.match(runs[0], /^run-\d{8}-\d{6}-detailed-report\.enc\.json$/);
    const sealed = readFileSync(join(projectFolder, '.ledvik-scrubber', 'runs', runs[0]), 'utf8');
    assertNoOriginals(runs[0], sealed);
    const opened = await openVault(page, PASS, sealed);
    assert.equal(opened.ok, true);
    assert.ok(opened.value.includes('Karoo Traders (Pty) Ltd'));
    assert.equal((await openVault(page, 'wrong passphrase', sealed)).ok, false);

    // Reopen after a reload: a wrong passphrase, then the right one.
    await page.reload();
    await page.getByRole('button', { name: /^Open a previous project/ }).click();
    await page.getByRole('heading', { name: 'Open an existing project' }).waitFor();
    await button('Browse…').click();
    await page.locator(`input[value="${projectFolder}"]`).waitFor();
    await page.getByLabel('Vault passphrase', { exact: true }).fill('not the passphrase');
    await button('Unlock and open').click();
    await banner.getByText('Incorrect passphrase or corrupted vault.').waitFor();
    assert.equal(await page.getByRole('heading', { name: 'Open an existing project' }).count(), 1, 'the form stays for another try');
    await page.getByLabel('Vault passphrase', { exact: true }).fill(PASS);
    await button('Unlock and open').click();
    await page.getByRole('heading', { name: 'ABC-2027' }).waitFor();
    assert.match(await page.getByText(/protected mappings · \d+ scan runs? · 1 previous export run$/).innerText(), /^\d+ protected mappings · 1 scan run · 1 previous export run$/);

    // Relink: the workbook asks to be added again, and adding it replaces its row.
    const entry = page.locator('.workbook', { hasText: 'Creditors.xlsx' });
    await entry.getByText('Source location is not stored for privacy. Add this workbook again to relink it.').waitFor();
    await button('Add Excel files…').click();
    await entry.getByText('not scanned yet').waitFor();
    assert.equal(await page.locator('.workbook').count(), 1);
    assert.equal(await entry.getByText('Source location is not stored').count(), 0);

    // Restore the original names into a returned copy of the safe workbook.
    copyFileSync(safeWorkbook, returned);
    await button('Restore original names').click();
    const notice = page.locator('.notice.success');
    await notice.waitFor({ timeout: 60000 });
    const restoredPath = join(output, 'restored', 'Creditors improved.re-identified.xlsx');
    assert.match(await notice.innerText(), /^1 workbook processed · \d+ exact restorations written to /);
    assert.ok((await notice.innerText()).includes(restoredPath));
    const restored = new ExcelJS.Workbook();
    await restored.xlsx.readFile(restoredPath);
    const sheet = restored.getWorksheet('Creditors');
    assert.equal(sheet.getCell('A3').value, 'Berg Vervoer CC');
    assert.equal(sheet.getCell('B2').value, 'Johan van der Merwe');
    assert.equal(sheet.getCell('E3').value, 'Delivered to Orchard Lane');
    assert.equal(sheet.getCell('B3').value, KEPT);
    // The returned file itself is left as it came back.
    assertNoOriginals('the returned workbook', packageText(returned));
  });
});

describe('the data scrubber crash screen', () => {
  let app;
  let folder;

  before(async () => {
    const iso = isolatedEnvironment();
    folder = join(iso.root, 'Damaged Project');
    mkdirSync(folder, { recursive: true });
    app = await startProgram({ program: 'ledvik_data_scrubber', isolation: iso, env: iso.env, dialogAnswers: [folder, folder] });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('replaces a screen that fails to draw and starts afresh at the project picker', async () => {
    const { page } = app;
    const button = (name) => page.getByRole('button', { name, exact: true });
    const consoleLines = [];
    page.on('console', (message) => {
      if (message.type() === 'error') consoleLines.push(message.text());
    });
    await page.getByRole('button', { name: /^Choose Excel files/ }).click();
    await button('Browse…').click();
    await page.locator(`input[value="${folder}"]`).waitFor();
    await page.getByLabel('Project name (e.g. client code - never use it to store the real client name if you prefer)').fill('Damaged');
    await page.getByLabel('Vault passphrase (min 8 characters - it cannot be recovered if lost)').fill(PASS);
    await page.getByLabel('Confirm passphrase').fill(PASS);
    await button('Create project').click();
    await page.getByRole('heading', { name: 'Damaged' }).waitFor();

    // A vault entry written without its locations: the review table cannot draw it.
    const vaultFile = join(folder, '.ledvik-scrubber', 'vault.enc.json');
    const plain = await openVault(page, PASS, readFileSync(vaultFile, 'utf8'));
    const vault = JSON.parse(plain.value);
    vault.entries.push({
      id: 'e1',
      originalValue: 'Karoo Traders',
      variants: ['Karoo Traders'],
      normalizedKey: 'org:karoo traders',
      entityType: 'Supplier',
      placeholder: 'Supplier-0001',
      confidence: 'high',
      decision: 'pending',
      occurrences: 1,
      notes: [],
      reasons: [],
      createdAt: vault.createdAt,
      updatedAt: vault.updatedAt,
    });
    // The page's plain write refuses the project's own vault; the test puts it in place itself.
    const { written, sealed } = await sealAndWrite(page, PASS, JSON.stringify(vault), vaultFile);
    assert.deepEqual(written, { ok: false, error: PAIR_WRITE_REFUSAL });
    writeFileSync(vaultFile, sealed);

    await page.reload();
    await page.getByRole('button', { name: /^Open a previous project/ }).click();
    await button('Browse…').click();
    await page.locator(`input[value="${folder}"]`).waitFor();
    await page.getByLabel('Vault passphrase', { exact: true }).fill(PASS);
    await button('Unlock and open').click();
    await page.getByText('1 protected mapping · 0 scan runs · 0 previous export runs').waitFor();
    await button('Review saved mappings').click();

    await page.getByRole('heading', { name: 'Something went wrong' }).waitFor();
    const details = await page.getByLabel('Error details').textContent();
    assert.match(details, /^Ledvik Tools error details\nTool: Ledvik Data Scrubber\nError name: TypeError\nMessage: \S/);
    assert.ok(consoleLines.some((line) => line.startsWith('[Ledvik Data Scrubber] application render failed')), consoleLines.join('\n'));
    assert.equal(await page.getByText('Review what Ledvik found').count(), 0);

    await button('Back to project picker').click();
    await page.getByRole('heading', { name: 'Prepare Excel files for AI' }).waitFor();
    assert.equal(await page.locator('.project-pill').count(), 0, 'no project is open after starting afresh');
    assert.equal(await page.locator('nav[aria-label="Scrubber progress"] li[aria-current="step"]').innerText(), '1 Project');
  });
});
