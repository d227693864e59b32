// The VAT desk's window through the real program in Chromium: the start
// screen, the guided set-up, the overview, autosave and manual save, the
// load that failed, the working paper exported to Excel and a client removed
// only after its export was saved, and VAT201 returns (drawn here by reportlab) uploaded one at a
// time or a year at a time through scripted dialogs.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { createClient, header, scriptedAnswers } from './vat-desk-helpers.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const workingPaperSheets = [
  'VAT recon', 'Summary', 'VAT201 Period Recon', 'Books Figures', 'Recon Items', 'VAT201 Imported Values',
  'Import Warnings', 'Audit Trail', 'Annual Reconciliation', 'SARS Account (VATSA)',
];

/** The sheet names and the client line of a saved working paper. */
async function readPaper(path) {
  const book = new ExcelJS.Workbook();
  await book.xlsx.readFile(path);
  return { sheets: book.worksheets.map((s) => s.name), client: book.getWorksheet('VAT recon').getCell('B2').value };
}

// Draws each return of the list into the folder: {name, period (or null for
// none), vat} gives a VAT201 text layer, {name, scan: true} a page of pictures only.
const drawer = `
import json, sys
from reportlab.lib.pagesizes import A4
from reportlab.pdfgen import canvas
folder, spec = sys.argv[1], json.loads(sys.argv[2])
for item in spec:
    pdf = canvas.Canvas(folder + '/' + item['name'], pagesize=A4, invariant=1)
    if item.get('scan'):
        pdf.setFillGray(0.4)
        pdf.rect(60, 400, 470, 380, fill=1, stroke=0)
    else:
        lines = ['VAT201 Declaration']
        if item.get('period'):
            lines.append('Tax Period (CCYYMM) ' + item['period'])
        lines += ['VAT Reg No. ' + item.get('vat', '4123456789'),
                  '1 11 500.00 R Standard rate supplies', '4 1 500.00 R Output tax', '13 1 500.00 R Total output tax',
                  '14 200.00 R Capital goods', '15 300.00 R Other goods', '19 500.00 R Total input tax',
                  '20 1 000.00 R Payable', '38 1 000.00 R Total payable']
        pdf.setFont('Helvetica', 11)
        y = 790
        for line in lines:
            pdf.drawString(60, y, line)
            y -= 20
    pdf.showPage()
    pdf.save()
`;

function drawReturns(folder, spec) {
  execFileSync('/usr/bin/python3', ['-c', drawer, folder, JSON.stringify(spec)]);
  return Object.fromEntries(spec.map((s) => [s.name, join(folder, s.name)]));
}

const storeFolder = (iso) => join(iso.env.LOCALAPPDATA, 'com.ledvik.vatdesk');
const storeFile = (iso) => join(storeFolder(iso), 'vat-desk-workbook.json');
const stored = (iso) => JSON.parse(readFileSync(storeFile(iso), 'utf8'));

/** Counts the page's save commands from here on. */
function watchSaves(page) {
  const seen = [];
  page.on('request', (request) => {
    if (request.method() === 'POST' && (request.postData() ?? '').startsWith('{"name":"save_vat_workbook"')) seen.push(Date.now());
  });
  return seen;
}

const saveLine = (page) => page.locator('.vat-save-message');

describe('the VAT desk start screen, set-up and saving', () => {
  let app;
  let iso;
  let answer;
  let exports;
  before(async () => {
    iso = isolatedEnvironment();
    exports = mkdtempSync(join(tmpdir(), 'vat-desk-exports-'));
    app = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
    answer = scriptedAnswers(app);
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
    if (exports) rmSync(exports, { recursive: true, force: true });
  });

  it('starts with no saved clients and writes nothing', async () => {
    const { page } = app;
    await page.getByRole('heading', { name: 'No saved clients yet' }).waitFor();
    await page.getByText('Start a new client to create the first VAT file — it takes about a minute.').waitFor();
    assert.equal(await page.getByRole('heading', { name: 'VAT Desk', level: 1 }).count(), 1);
    await sleep(1500);
    assert.equal(existsSync(storeFile(iso)), false);
  });

  it('creates twelve periods, opens the overview on the client name and saves it once', async () => {
    const { page } = app;
    const saves = watchSaves(page);
    await createClient(page, { name: 'Karoo Traders' });
    const focused = await page.evaluate(() => document.activeElement?.textContent);
    assert.equal(focused, 'Karoo Traders');
    await page.getByText('VAT 4123456789 · FY2025 (year-end June) · Monthly VAT periods').first().waitFor();
    const rows = page.locator('.vat-periods tbody tr');
    assert.equal(await rows.count(), 12);
    assert.match(await rows.first().innerText(), /Jul 2024\s+202407/);
    assert.match(await rows.last().innerText(), /Jun 2025\s+202506/);
    for (let i = 0; i < 60 && !existsSync(storeFile(iso)); i += 1) await sleep(100);
    await sleep(1200);
    assert.equal(saves.length, 1);
    const book = stored(iso);
    assert.deepEqual([book.version, book.clients.length, book.clients[0].periods.length, book.activeClientId], [2, 1, 12, book.clients[0].id]);
    await page.getByText(/^Saved locally \d\d\/\d\d\/\d{4} \d\d:\d\d UTC$/).waitFor();
  });

  it('gives changes within 800 ms one save, and shows pending, saving and saved in turn', async () => {
    const { page } = app;
    const saves = watchSaves(page);
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await header(page).getByText('Saved locally.', { exact: true }).waitFor();
    assert.equal(saves.length, 1);
    // Three changes within 800 ms: open the annual paper and come back, twice.
    // Every line the save message shows, in turn.
    await page.evaluate(() => {
      window.shownSaveLines = [];
      const note = () => {
        const text = document.querySelector('.vat-header .vat-save-message')?.textContent ?? '';
        if (text !== '' && window.shownSaveLines.at(-1) !== text) window.shownSaveLines.push(text);
      };
      new MutationObserver(note).observe(document.body, { subtree: true, childList: true, characterData: true });
    });
    const before = saves.length;
    // Changes well within 800 ms of each other: the client left and opened again, twice.
    await page.evaluate(async () => {
      const press = async (label) => {
        for (let i = 0; i < 50; i += 1) {
          const button = [...document.querySelectorAll('button')].find((b) => b.textContent === label.text && (label.aria === undefined || b.getAttribute('aria-label') === label.aria));
          if (button) {
            button.click();
            return;
          }
          await new Promise((r) => setTimeout(r, 5));
        }
        throw new Error(`no button ${label.text}`);
      };
      for (let round = 0; round < 2; round += 1) {
        await press({ text: 'Switch client' });
        await press({ text: 'Open', aria: 'Open Karoo Traders' });
      }
    });
    await header(page).getByText('Changes pending autosave…').waitFor();
    await sleep(2000);
    assert.equal(saves.length - before, 1, 'one autosave after the last of the changes');
    assert.equal(await saveLine(page).count(), 0, 'the autosave cleared the pending line');
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await header(page).getByText('Saved locally.', { exact: true }).waitFor();
    assert.deepEqual(await page.evaluate(() => window.shownSaveLines), ['Changes pending autosave…', 'Saving…', 'Saved locally.']);
  });

  it('adds a custom period by its code once and refuses it again', async () => {
    const { page } = app;
    await page.getByRole('button', { name: 'Switch client' }).click();
    await createClient(page, { name: 'Custom Co', cycle: 'Choose periods myself' });
    await page.getByText('No periods yet. Use custom period type and Add period, or recreate the client.').waitFor();
    const field = page.getByLabel('Add period (CCYYMM)');
    await field.fill('202506');
    await page.getByRole('button', { name: 'Add period' }).click();
    await header(page).getByText('Period Jun 2025 (202506) added.').waitFor();
    await field.fill('202506');
    await field.press('Enter');
    await header(page).getByText('Period Jun 2025 (202506) already exists.').waitFor();
    assert.equal(await page.locator('.vat-periods tbody tr').count(), 1);
  });

  it("exports the working paper into a new folder, and hides one client's export and import lines once another is open", async () => {
    const { page } = app;
    const saved = join(exports, 'new folder', 'Custom Co.xlsx');
    answer(saved);
    await page.getByRole('button', { name: 'Export Excel' }).first().click();
    await header(page).getByText(`Exported to ${saved}`).waitFor();
    assert.deepEqual(await readPaper(saved), { sheets: workingPaperSheets, client: 'Custom Co' });
    const asked = app.dialogRequests().at(-1);
    assert.equal(asked.title, 'Export VAT reconciliation to Excel');
    assert.equal(asked.defaultPath, 'VAT Desk working paper - Custom Co FY2025.xlsx');
    await page.getByRole('button', { name: 'Switch client' }).click();
    await page.getByRole('button', { name: 'Open Karoo Traders' }).click();
    await page.getByRole('heading', { name: 'Karoo Traders', level: 2 }).waitFor();
    assert.equal(await page.getByText(`Exported to ${saved}`).count(), 0);
    assert.equal(await page.getByText('Period Jun 2025 (202506) already exists.').count(), 0);
  });

  it('removes a client only after its working paper was saved and the removal stored', async () => {
    const { page } = app;
    await page.getByRole('button', { name: 'Switch client' }).click();
    await page.getByRole('button', { name: 'Remove Custom Co' }).click();
    const dialog = page.getByRole('dialog', { name: 'Remove client' });
    await dialog.getByText('Custom Co · VAT 4123456789 · FY2025').waitFor();
    const remove = dialog.getByRole('button', { name: 'Export to Excel & remove' });

    // A cancelled export keeps the client and the dialog.
    answer(null);
    await remove.click();
    await dialog.getByText('Removal cancelled — the client was kept because the evidence export was cancelled.').waitFor();
    assert.equal(await page.getByRole('dialog', { name: 'Remove client' }).count(), 1);

    // The export is saved but the removal cannot be stored: the client stays, the paper stays on disk.
    const first = join(exports, 'before removal.xlsx');
    // The file the window read is put back afterwards as it was, so the
    // window's next save is not told that the file changed since it read it.
    const readBytes = readFileSync(storeFile(iso));
    rmSync(storeFile(iso));
    mkdirSync(storeFile(iso));
    answer(first);
    await remove.click();
    await dialog.getByText(/^Remove failed: .+\. The client was not removed\.$/).waitFor();
    assert.deepEqual((await readPaper(first)).sheets, workingPaperSheets);
    assert.equal(await page.getByRole('dialog', { name: 'Remove client' }).count(), 1);
    rmSync(storeFile(iso), { recursive: true });
    writeFileSync(storeFile(iso), readBytes);

    // Saved and stored: the client is gone, in the window and in the file.
    const second = join(exports, 'removed.xlsx');
    answer(second);
    await remove.click();
    await page.getByText(`Client removed. Evidence workbook exported to ${second}.`).waitFor();
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.equal(await page.getByRole('button', { name: 'Remove Custom Co' }).count(), 0);
    assert.deepEqual(await readPaper(second), { sheets: workingPaperSheets, client: 'Custom Co' });
    assert.deepEqual(stored(iso).clients.map((c) => c.clientName), ['Karoo Traders']);
  });

  it('opens the active client again in a new window', async () => {
    const { page } = app;
    await page.getByRole('button', { name: 'Open Karoo Traders' }).click();
    await sleep(1500);
    await app.stop();
    app = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
    await app.page.getByRole('heading', { name: 'Karoo Traders', level: 2 }).waitFor();
    assert.equal(await app.page.evaluate(() => document.activeElement?.textContent), 'Karoo Traders');
  });

  it('shows the first autosave failure once', async () => {
    const { page } = app;
    // The file's place taken by a folder: every write of it fails.
    rmSync(storeFile(iso));
    mkdirSync(storeFile(iso));
    await page.getByRole('button', { name: 'Switch client' }).click();
    await page.getByRole('button', { name: 'Open Karoo Traders' }).click();
    await header(page).getByText('Autosave is unavailable here — use Save to store your work.').waitFor();
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    await header(page).getByText(/^Save failed: /).waitFor();
    const failed = await saveLine(page).innerText();
    await page.getByRole('button', { name: 'Switch client' }).click();
    await page.getByRole('button', { name: 'Open Karoo Traders' }).click();
    await sleep(1500);
    assert.equal(await saveLine(page).innerText(), failed);
    rmSync(storeFile(iso), { recursive: true });
  });
});

describe('the VAT desk after a load that failed, and after a restored backup', () => {
  it('names a file it cannot read, offers no new client over it, and keeps it aside on request before a new workbook starts', async () => {
    const iso = isolatedEnvironment();
    mkdirSync(storeFolder(iso), { recursive: true });
    const newer = '{\n  "clients": [],\n  "version": 3\n}';
    writeFileSync(storeFile(iso), newer);
    const app = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
    try {
      const { page } = app;
      const failure =
        'VAT Desk could not open the saved data. The active file was not replaced. The saved VAT Desk file was made by a newer version of Ledvik. Update Ledvik on this computer, then open it again.';
      await page.getByRole('heading', { name: 'The saved VAT workbook could not be read' }).waitFor();
      await page.getByRole('alert').getByText(failure).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Start new client' }).count(), 0);
      assert.equal(await page.getByText('No saved clients yet').count(), 0);
      assert.equal(readFileSync(storeFile(iso), 'utf8'), newer);

      await page.getByRole('button', { name: 'Keep it aside and start a new workbook' }).click();
      const kept = `${storeFile(iso)}.damaged-1`;
      await page.getByText(`The unreadable VAT Desk file was kept as '${kept}'. A new workbook starts in '${storeFile(iso)}' with the first client you create.`).waitFor();
      assert.equal(readFileSync(kept, 'utf8'), newer);
      await createClient(page, { name: 'After Failure' });
      for (let i = 0; i < 60 && !existsSync(storeFile(iso)); i += 1) await sleep(100);
      assert.deepEqual(stored(iso).clients.map((c) => c.clientName), ['After Failure']);
      assert.equal(readFileSync(kept, 'utf8'), newer);
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });

  // Acme saved twice (the file and its backup hold it), then the file made
  // one that parses but is not a workbook: the window opens the backup,
  // names the kept copy, and the first new client is saved beside Acme.
  const wrongShapes = [
    ['null', () => 'null'],
    ['an empty list', () => '[]'],
    ['the workbook wrapped in a list', (acme) => `[${acme}]`],
    ['clients renamed', (acme) => acme.replace('"clients"', '"customers"')],
    ["another program's file", () => JSON.stringify({ entityName: 'Acme', id: 'tax-1', schemaVersion: 'v0.1.1', workbook: { companyName: 'Acme' } })],
    ['a financial year that is a record', (acme) => acme.replace('"financialYear":2025', '"financialYear":{"year":2025}')],
  ];
  for (const [name, damage] of wrongShapes) {
    it(`keeps a workbook file holding ${name} as its damaged copy and saves the first new client beside the earlier ones`, async () => {
      const iso = isolatedEnvironment();
      mkdirSync(storeFolder(iso), { recursive: true });
      const client = { id: 'acme', clientName: 'Acme', vatNumber: '', financialYearEndMonth: 2, financialYear: 2025, periodType: 'monthly', periods: [], updatedAt: '2025-03-01T10:00:00.000Z' };
      const acme = JSON.stringify({ version: 2, clients: [client], activeClientId: null, updatedAt: '2025-03-01T10:00:00.000Z' });
      const damaged = damage(acme);
      writeFileSync(storeFile(iso), damaged);
      writeFileSync(`${storeFile(iso)}.bak`, acme);
      const app = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
      try {
        const { page } = app;
        await page.getByText(`The saved VAT Desk file was damaged. Ledvik restored the last valid backup and preserved the damaged file as '${storeFile(iso)}.corrupt'.`).waitFor();
        await page.getByRole('button', { name: 'Open Acme' }).waitFor();
        assert.equal(await page.getByText('Something went wrong').count(), 0);
        assert.equal(await page.getByText('No saved clients yet').count(), 0);
        assert.equal(readFileSync(`${storeFile(iso)}.corrupt`, 'utf8'), damaged);
        await createClient(page, { name: 'Beta Traders' });
        const names = () => stored(iso).clients.map((c) => c.clientName);
        for (let i = 0; i < 80 && names().length < 2; i += 1) await sleep(100);
        assert.deepEqual(names(), ['Acme', 'Beta Traders']);
        await page.getByRole('button', { name: 'Save', exact: true }).click();
        await header(page).getByText('Saved locally.', { exact: true }).waitFor();
        assert.deepEqual(names(), ['Acme', 'Beta Traders']);
        const backup = JSON.parse(readFileSync(`${storeFile(iso)}.bak`, 'utf8'));
        assert.ok(backup.clients.some((c) => c.clientName === 'Acme'));
        assert.equal(readFileSync(`${storeFile(iso)}.corrupt`, 'utf8'), damaged);
      } finally {
        await app.stop();
        iso.cleanup();
      }
    });
  }

  it('shows a restored backup as the save message until a manual save, and the start screen for an active client that is gone', async () => {
    const iso = isolatedEnvironment();
    mkdirSync(storeFolder(iso), { recursive: true });
    writeFileSync(storeFile(iso), '{"version": 2, "version": 2}');
    const client = { id: 'kept', clientName: 'Backup Co', vatNumber: '', financialYearEndMonth: 2, financialYear: 2025, periodType: 'monthly', periods: [], updatedAt: '2025-03-01T10:00:00.000Z' };
    writeFileSync(`${storeFile(iso)}.bak`, JSON.stringify({ version: 2, clients: [client], activeClientId: 'gone', updatedAt: '2025-03-01T10:00:00.000Z' }));
    const app = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
    try {
      const { page } = app;
      const notice = `The saved VAT Desk file was damaged. Ledvik restored the last valid backup and preserved the damaged file as '${storeFile(iso)}.corrupt'.`;
      await page.getByText(notice).waitFor();
      await page.getByRole('heading', { name: 'Open existing client' }).waitFor();
      await page.getByText('Backup Co').waitFor();
      await page.getByText('0 of 0 VAT201s imported · Last saved 01/03/2025 10:00 UTC', { exact: true }).waitFor();
      const saves = watchSaves(page);
      await page.getByRole('button', { name: 'Open Backup Co' }).click();
      await sleep(1500);
      assert.equal(saves.length, 1, 'an autosave ran');
      assert.equal(await saveLine(page).innerText(), notice);
      await page.getByRole('button', { name: 'Save', exact: true }).click();
      await header(page).getByText('Saved locally.', { exact: true }).waitFor();
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });
});

describe('two VAT desk windows on one workbook', () => {
  // Both windows open Acme; each adds its own client, in both orders. The
  // later save is refused in words with its client still on its screen,
  // and the earlier window's client stays in the file.
  for (const [first, second] of [['Alpha', 'Beta'], ['Beta', 'Alpha']]) {
    it(`keeps ${first}, saved first, and tells the window adding ${second} that another window saved`, async () => {
      const iso = isolatedEnvironment();
      mkdirSync(storeFolder(iso), { recursive: true });
      const acme = { id: 'acme', clientName: 'Acme', vatNumber: '', financialYearEndMonth: 2, financialYear: 2025, periodType: 'monthly', periods: [], updatedAt: '2025-03-01T10:00:00.000Z' };
      writeFileSync(storeFile(iso), JSON.stringify({ version: 2, clients: [acme], activeClientId: null, updatedAt: '2025-03-01T10:00:00.000Z' }));
      const one = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
      const two = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
      try {
        await one.page.getByRole('button', { name: 'Open Acme' }).waitFor();
        await two.page.getByRole('button', { name: 'Open Acme' }).waitFor();
        const names = () => stored(iso).clients.map((c) => c.clientName);
        await createClient(one.page, { name: first });
        for (let i = 0; i < 80 && !names().includes(first); i += 1) await sleep(100);
        assert.deepEqual(names(), ['Acme', first], await header(one.page).innerText());
        await createClient(two.page, { name: second });
        await header(two.page).getByText(/^Another VAT Desk window saved this workbook since this window opened it/).waitFor();
        await two.page.getByRole('button', { name: 'Save', exact: true }).click();
        await header(two.page).getByText(/^Save failed: Another VAT Desk window saved this workbook/).waitFor();
        assert.deepEqual(names(), ['Acme', first]);
        await two.page.getByRole('heading', { name: second, level: 2 }).waitFor();
        // The first window goes on saving its own work.
        await one.page.getByRole('button', { name: 'Save', exact: true }).click();
        await header(one.page).getByText('Saved locally.', { exact: true }).waitFor();
        assert.deepEqual(names(), ['Acme', first]);
      } finally {
        await two.stop();
        await one.stop();
        iso.cleanup();
      }
    });
  }
});

describe('VAT201 returns uploaded one at a time', () => {
  let app;
  let iso;
  let scratch;
  let files;
  let answer;
  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'ledvik-vat201-'));
    files = drawReturns(scratch, [
      { name: 'Jun 2025.pdf', period: '202506' },
      { name: 'Jun 2025 reissued.pdf', period: '202506' },
      { name: 'May 2025.pdf', period: '202505' },
      { name: 'Dec 2023.pdf', period: '202312' },
      { name: 'Other vendor.pdf', period: '202504', vat: '4999999999' },
      { name: 'No period.pdf', period: null },
      { name: 'Apr 2025.pdf', period: '202504' },
      { name: 'Month 13.pdf', period: '202513' },
      { name: 'Scanned.pdf', scan: true },
    ]);
    iso = isolatedEnvironment();
    app = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
    answer = scriptedAnswers(app);
    await createClient(app.page, { name: 'Karoo Traders' });
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
    rmSync(scratch, { recursive: true, force: true });
  });

  const preview = (page) => page.getByRole('region', { name: 'Review before importing' });
  const row = (page, code) => page.locator('.vat-periods tbody tr', { hasText: code });

  it('previews a clean read, writes nothing until it is confirmed, then opens the monthly paper', async () => {
    const { page } = app;
    await sleep(1200);
    const saves = watchSaves(page);
    answer(files['Jun 2025.pdf']);
    await page.getByRole('button', { name: 'Upload VAT201 PDF' }).click();
    await header(page).getByText('Parsed VAT201 for period 202506. Confirm import below.').waitFor();
    await preview(page).getByText('Jun 2025 (202506)').first().waitFor();
    await preview(page).getByText('R 1,000.00').first().waitFor();
    await sleep(1200);
    assert.equal(saves.length, 0);
    assert.equal(stored(iso).clients[0].periods.some((p) => p.vat201Imported), false);
    await preview(page).getByRole('button', { name: 'Import VAT201 for 202506' }).click();
    await header(page).getByText('VAT201 for 202506 imported.').waitFor();
    await page.getByText('Monthly VAT reconciliation working paper').waitFor();
    await page.getByText('Jun 2025 (202506)').waitFor();
    await page.getByRole('button', { name: 'Back to VAT Desk overview' }).click();
    assert.match(await row(page, '202506').innerText(), /Imported successfully/);
    await sleep(1200);
    const june = stored(iso).clients[0].periods.find((p) => p.periodCode === '202506');
    assert.deepEqual([june.vat201Imported, june.vat201SourceFileName], [true, 'Jun 2025.pdf']);
  });

  it('opens each decision with its own status line and button', async () => {
    const { page } = app;
    const cases = [
      [files['Dec 2023.pdf'], null, 'This VAT201 period (202312) is outside the current financial year. Add it anyway?', 'Add it anyway'],
      [files['Other vendor.pdf'], null, 'The VAT number on this VAT201 does not match the active client. Review the warning before importing.', 'Import anyway'],
      [files['No period.pdf'], '202503', 'Tax period could not be read from the PDF. Review the preview before confirming the target period.', 'Import into 202503'],
    ];
    for (const [path, rowCode, status, button] of cases) {
      answer(path);
      if (rowCode === null) await page.getByRole('button', { name: 'Upload VAT201 PDF' }).click();
      else await page.getByRole('button', { name: `Upload VAT201 ${rowCode}` }).click();
      await header(page).getByText(status).waitFor();
      await preview(page).getByRole('button', { name: button }).waitFor();
      await preview(page).getByRole('button', { name: 'Cancel', exact: true }).click();
      await header(page).getByText('Import cancelled.').waitFor();
    }
  });

  it('offers the detected period for a return chosen from another row', async () => {
    const { page } = app;
    answer(files['May 2025.pdf']);
    await page.getByRole('button', { name: 'Replace VAT201 202506' }).click();
    await header(page).getByText('This PDF appears to be for period 202505, but you selected period 202506.').waitFor();
    await preview(page).getByRole('button', { name: 'Import into detected period 202505' }).click();
    await header(page).getByText('VAT201 for 202505 imported.').waitFor();
    await page.getByRole('button', { name: 'Back to VAT Desk overview' }).click();
    assert.match(await row(page, '202505').innerText(), /Imported successfully/);
    assert.match(await row(page, '202506').innerText(), /Replace VAT201/);
  });

  it('replaces a return only with a reason, which the superseded source keeps', async () => {
    const { page } = app;
    answer(files['Jun 2025 reissued.pdf']);
    await page.getByRole('button', { name: 'Upload VAT201 PDF' }).click();
    await header(page).getByText('Period 202506 already has a VAT201. Review the preview and choose replace or cancel.').waitFor();
    const replace = preview(page).getByRole('button', { name: 'Replace existing VAT201' });
    assert.equal(await replace.isDisabled(), true);
    await preview(page).getByPlaceholder('Why is this VAT201 replacing the active source?').fill('SARS reissued the return');
    await replace.click();
    await header(page).getByText('VAT201 for 202506 imported.').waitFor();
    await page.getByRole('button', { name: 'Back to VAT Desk overview' }).click();
    await sleep(1200);
    const june = stored(iso).clients[0].periods.find((p) => p.periodCode === '202506');
    assert.deepEqual(
      june.vat201Sources.map((s) => [s.sourceFileName, s.active, s.replacementReason]),
      [
        ['Jun 2025.pdf', false, 'SARS reissued the return'],
        ['Jun 2025 reissued.pdf', true, null],
      ],
    );
  });

  it('guides a scanned PDF, closes on Escape, and chooses again for the same row', async () => {
    const { page } = app;
    answer(files['Scanned.pdf']);
    await page.getByRole('button', { name: 'Upload VAT201 202504' }).click();
    const dialog = page.getByRole('dialog', { name: 'This PDF looks like a scan' });
    await dialog.waitFor();
    await header(page).getByText('VAT201 import stopped safely. Follow the PDF guidance shown on screen.').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'This PDF looks like a scan');
    await dialog.getByText('The pages are pictures, so Ledvik cannot select and read the printed VAT201 text yet. No VAT201 values were imported.').waitFor();
    await page.keyboard.press('Escape');
    assert.equal(await page.getByRole('dialog').count(), 0);

    answer(files['Scanned.pdf']);
    await page.getByRole('button', { name: 'Upload VAT201 202504' }).click();
    await dialog.waitFor();
    const asked = app.dialogRequests().length;
    answer(files['May 2025.pdf']);
    await dialog.getByRole('button', { name: 'Choose a different PDF' }).click();
    await header(page).getByText('This PDF appears to be for period 202505, but you selected period 202504.').waitFor();
    assert.equal(app.dialogRequests().length, asked + 1);
    await preview(page).getByRole('button', { name: 'Cancel', exact: true }).click();
  });

  it('stops a return for month 13 as unexpected with the period message as detail', async () => {
    const { page } = app;
    answer(files['Month 13.pdf']);
    await page.getByRole('button', { name: 'Upload VAT201 PDF' }).click();
    const dialog = page.getByRole('dialog', { name: 'Ledvik could not open this PDF' });
    await dialog.waitFor();
    await dialog.getByText('Technical detail').click();
    await dialog.getByText('VAT201 source period is invalid. VAT period month must be between 01 and 12.', { exact: true }).waitFor();
    await dialog.getByRole('button', { name: 'Close', exact: true }).click();
    assert.equal(await page.getByRole('dialog').count(), 0);
  });
});

describe('a year of VAT201 returns', () => {
  let app;
  let iso;
  let scratch;
  let files;
  let answer;
  const months = ['202407', '202408', '202409', '202410', '202411', '202412', '202501', '202502', '202503', '202504', '202505'];
  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'ledvik-vat201-year-'));
    files = drawReturns(scratch, [
      ...months.map((m) => ({ name: `${m}.pdf`, period: m })),
      { name: 'June scan.pdf', scan: true },
      { name: 'June a.pdf', period: '202506' },
      { name: 'June b.pdf', period: '202506' },
      { name: 'July again.pdf', period: '202407' },
    ]);
    iso = isolatedEnvironment();
    app = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
    answer = scriptedAnswers(app);
    await createClient(app.page, { name: 'Year Co' });
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
    rmSync(scratch, { recursive: true, force: true });
  });

  const entries = (page) => page.getByRole('list', { name: 'Batch files' }).getByRole('listitem');
  const statuses = (page) =>
    entries(page).evaluateAll((items) =>
      items.map((li) => [li.querySelector('.vat-batch-name').textContent, li.querySelector('.vat-batch-status').textContent, li.querySelector('button').textContent].join(' ')),
    );

  it('reads twelve files with one scan, imports the eleven ready and names the scan', async () => {
    const { page } = app;
    answer([files['June scan.pdf'], ...months.map((m) => files[`${m}.pdf`])]);
    await page.getByRole('button', { name: 'Import a year of VAT201s' }).click();
    await header(page).getByText('Read 12 files. 1 could not be read. Nothing has been imported yet — open each one below and confirm it.').waitFor();
    await page.getByText('Batch import — 12 files read').waitFor();
    const listed = await statuses(page);
    assert.deepEqual(listed.slice(0, 11), months.map((m) => `${m} — ${m}.pdf Ready to confirm Open`));
    assert.equal(listed[11], 'June scan.pdf Could not be read Open');
    await page.getByText('11 files go straight into their own period. Nothing already imported is replaced.').waitFor();
    await page.getByRole('button', { name: 'Import all ready (11)' }).click();
    await header(page).getByText('11 imported · 1 still needs review: June scan.pdf.').waitFor();
    await page.getByText('11 imported · 1 still to confirm').waitFor();
    assert.equal(await page.getByRole('region', { name: 'Review before importing' }).count(), 0);
    await sleep(1200);
    const periods = stored(iso).clients[0].periods;
    assert.deepEqual(periods.filter((p) => p.vat201Imported).map((p) => p.periodCode), months);
    await page.getByRole('button', { name: 'Open June scan.pdf' }).click();
    await page.getByRole('dialog', { name: 'This PDF looks like a scan' }).waitFor();
    await header(page).getByText('June scan.pdf could not be read. The rest of the batch is unaffected.').waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'Clear the batch' }).click();
    await header(page).getByText('Batch cleared.').waitFor();
    assert.equal(await page.getByRole('list', { name: 'Batch files' }).count(), 0);
  });

  it('imports the first of two files for an empty period, never replaces an imported one, and skips on cancel', async () => {
    const { page } = app;
    answer([files['June a.pdf'], files['June b.pdf'], files['July again.pdf']]);
    await page.getByRole('button', { name: 'Import a year of VAT201s' }).click();
    await header(page).getByText('Read 3 files. Nothing has been imported yet — open each one below and confirm it.').waitFor();
    assert.deepEqual(await statuses(page), [
      '202407 — July again.pdf Needs a decision Open',
      '202506 — June a.pdf Ready to confirm Open',
      '202506 — June b.pdf Ready to confirm Open',
    ]);
    await page.getByRole('button', { name: 'Import all ready (2)' }).click();
    await header(page).getByText('1 imported · 2 still need review: 202407, 202506.').waitFor();
    assert.deepEqual(await statuses(page), [
      '202407 — July again.pdf Needs a decision Open',
      '202506 — June a.pdf Imported Review again',
      '202506 — June b.pdf Needs a decision Open',
    ]);
    await page.getByText('Every remaining file needs a decision.').waitFor();
    await page.getByRole('button', { name: 'Open July again.pdf' }).click();
    await header(page).getByText('Period 202407 already has a VAT201. Review the preview and choose replace or cancel.').waitFor();
    await page.getByRole('button', { name: 'Cancel import' }).click();
    await header(page).getByText('Period 202506 already has a VAT201. Review the preview and choose replace or cancel.').waitFor();
    assert.equal((await statuses(page))[0], '202407 — July again.pdf Skipped — nothing imported Open');
    await page.getByRole('button', { name: 'Cancel import' }).click();
    await header(page).getByText('Every file in the batch has been dealt with.').waitFor();
    await page.getByText('Batch complete. Imported and skipped files are listed below.').waitFor();
    await sleep(1200);
    const periods = stored(iso).clients[0].periods;
    const sources = (code) => periods.find((p) => p.periodCode === code).vat201Sources.map((s) => s.sourceFileName);
    assert.deepEqual([sources('202407'), sources('202506')], [['202407.pdf'], ['June a.pdf']]);
  });
});

describe('the monthly working paper of an imported period', () => {
  let app;
  let iso;
  let scratch;
  let files;
  let answer;
  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'ledvik-vat-monthly-'));
    files = drawReturns(scratch, [{ name: 'Jun 2025.pdf', period: '202506' }]);
    iso = isolatedEnvironment();
    app = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
    answer = scriptedAnswers(app);
    await createClient(app.page, { name: 'Karoo Traders' });
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
    rmSync(scratch, { recursive: true, force: true });
  });

  const paper = (page) => page.locator('.vat-monthly');
  const badge = (page, label) => paper(page).locator('.vat-labelled', { hasText: label }).locator('.vat-badge');
  const commit = async (field, text) => {
    await field.click();
    await field.fill(text);
    await field.press('Enter');
  };

  it('opens on import with the focus, and refuses what it must', async () => {
    const { page } = app;
    answer(files['Jun 2025.pdf']);
    await page.getByRole('button', { name: 'Upload VAT201 PDF' }).click();
    await page.getByRole('region', { name: 'Review before importing' }).getByRole('button', { name: 'Import VAT201 for 202506' }).click();
    await paper(page).getByText('Monthly VAT reconciliation working paper').waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('vat-monthly')), true);
    assert.equal(await badge(page, 'VAT201 import').innerText(), 'Imported successfully');
    assert.equal(await badge(page, 'Monthly reconciliation').innerText(), 'Incomplete');
    await paper(page).getByText('1 – 30 June 2025', { exact: true }).waitFor();
    await paper(page).getByText('This return is internally consistent.').waitFor();

    await commit(paper(page).getByLabel('Box 13', { exact: true }), '');
    await paper(page).getByText('Box 13 cannot be cleared to blank. Ledvik keeps what the source showed; record a supported value instead.').first().waitFor();
    await commit(paper(page).getByLabel('Box 19', { exact: true }), '5x0');
    await paper(page).getByText('Not a valid amount. Use a decimal point or a decimal comma.').waitFor();
    await commit(paper(page).getByLabel('Output VAT per books'), '-1');
    await paper(page)
      .getByText('Output VAT per books cannot be negative. Record a signed reversal below with a classification and reason.')
      .waitFor();
    await page.waitForTimeout(1200);
    const june = stored(iso).clients[0].periods.find((p) => p.periodCode === '202506');
    assert.deepEqual([june.vat201.totalOutputTaxBox13, june.vat201.totalInputTaxBox19, june.books.booksOutputVat, june.vat201ManualOverrides.length], [1500, 500, null, 0]);
  });

  it('reconciles with an accepted item and saves it', async () => {
    const { page } = app;
    // Revenue 10,000 gives output VAT 1,500.00; spend of 3,000 carrying VAT gives input VAT 450.00 against Box 19 of 500.00.
    await commit(paper(page).getByLabel('Revenue excluding VAT', { exact: true }), '10000');
    await commit(paper(page).getByLabel('Of the above, carrying input VAT excluding VAT'), '3000');
    await paper(page).getByText('These income lines imply output VAT of R 1,500.00').waitFor();
    assert.equal(await badge(page, 'Monthly reconciliation').innerText(), 'Component mismatch');
    await paper(page).getByText('Correct or explain the remaining input VAT component difference of R 50.00.').waitFor();

    await paper(page).getByRole('button', { name: 'Add reconciling item' }).click();
    await paper(page)
      .getByText('Reconciling item added. Complete its description, category, signed amount and owner. A source reference is optional but recommended.')
      .waitFor();
    const item = paper(page).getByRole('article', { name: 'Reconciling item 1' });
    // Picking the component fills in the amount that clears it, so nothing is left to offer.
    await item.getByLabel('Component / category').selectOption('input');
    assert.equal(await item.getByLabel('Signed amount').inputValue(), '-R 50.00');
    assert.equal(await item.getByRole('button', { name: /to clear it$/ }).count(), 0);
    const recordedBy = item.getByLabel('Recorded by');
    await commit(recordedBy, '');
    await item.getByLabel('Accept this reconciling item').click();
    await paper(page).getByText('Complete this reconciling item before acceptance: Every reconciling item needs a clear description. Every reconciling item needs a preparer or action owner.').waitFor();
    assert.equal(await item.getByRole('checkbox').isChecked(), false);
    await commit(item.getByLabel('Description'), 'Input VAT claimed on a late invoice');
    await commit(recordedBy, 'Ann Bee');
    await item.getByLabel('Accept this reconciling item').check();
    await paper(page).getByText('Reconciling item accepted with its current evidence.').waitFor();
    assert.equal(await badge(page, 'Monthly reconciliation').innerText(), 'Reconciled with accepted items');
    await paper(page).getByText('Monthly reconciliation complete with accepted items').waitFor();
    await paper(page).getByText('No remaining completion steps.').waitFor();

    await paper(page).getByRole('button', { name: 'Save and close' }).click();
    await page.locator('.vat-periods').waitFor();
    await header(page).getByText('Saved locally.', { exact: true }).waitFor();
    const june = stored(iso).clients[0].periods.find((p) => p.periodCode === '202506');
    assert.deepEqual(
      june.reconItems.map((i) => [i.area, i.amount, i.description, i.actionBy, i.resolved]),
      [['input', -50, 'Input VAT claimed on a late invoice', 'Ann Bee', true]],
    );
    assert.deepEqual([june.books.booksStandardRatedTurnover, june.books.booksVatablePurchases], [10000, 3000]);
    assert.match(await page.locator('.vat-periods tbody tr', { hasText: '202506' }).innerText(), /Reconciled with accepted items/);
  });
});

describe('the SARS Account screen with drawn VATSA statements', () => {
  const statementDrawer = new URL('../../apps/vat-desk/testing/draw_statements.py', import.meta.url).pathname;
  let app;
  let iso;
  let scratch;
  let answer;
  const pdfs = {};
  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'ledvik-vatsa-'));
    for (const kind of ['short', 'complex']) {
      pdfs[kind] = join(scratch, `VATSA ${kind}.pdf`);
      execFileSync('/usr/bin/python3', [statementDrawer, kind, pdfs[kind]]);
    }
    iso = isolatedEnvironment();
    app = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
    answer = scriptedAnswers(app);
    await createClient(app.page, { name: 'Karoo Traders' });
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
    rmSync(scratch, { recursive: true, force: true });
  });

  const screen = (page) => page.locator('.vat-sars');
  const history = (page) =>
    screen(page)
      .getByLabel('Selected statement')
      .evaluate((s) => [...s.options].map((o) => o.textContent));
  const importPdf = async (page, path) => {
    answer(path);
    await screen(page).getByRole('button', { name: 'Import VATSA PDF' }).click();
  };
  const line = (page, text) => screen(page).locator('.vat-paper-head .vat-message').getByText(text).waitFor();

  it('imports a statement, selects the first for the same PDF again, and replaces it only with a reason', async () => {
    const { page } = app;
    await page.getByRole('button', { name: 'Open SARS Account' }).click();
    await screen(page).getByRole('heading', { name: 'SARS Account', level: 2 }).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('vat-sars')), true);
    await screen(page).getByText('No VATSA statement has been imported for this client.').waitFor();

    await screen(page).getByRole('button', { name: 'Import VATSA PDF' }).click();
    await line(page, 'Enter the preparer name before importing a VATSA PDF.');
    await screen(page).getByLabel('Prepared or reviewed by').fill('Thandi Mokoena');
    await importPdf(page, pdfs.short);
    await line(page, 'Statement imported locally and opened for review.');
    assert.deepEqual(await history(page), ['VATSA short.pdf · Ready For User Review']);
    await screen(page).getByText(/^\d+ passed$/).waitFor();
    assert.equal(await screen(page).getByText('0 failed', { exact: true }).count(), 1);

    await importPdf(page, pdfs.short);
    await line(page, 'This exact source hash already exists. The existing statement was selected and no duplicate was added.');
    assert.deepEqual(await history(page), ['VATSA short.pdf · Ready For User Review']);

    await importPdf(page, pdfs.complex);
    await line(page, 'Explain why the new statement replaces the current active statement, then select the PDF again.');
    assert.deepEqual(await history(page), ['VATSA short.pdf · Ready For User Review']);

    await screen(page).getByLabel('Review reason and evidence').fill('SARS issued the statement again over three pages.');
    await importPdf(page, pdfs.complex);
    await line(page, 'Replacement imported locally. The prior statement was retained as superseded evidence.');
    assert.deepEqual(await history(page), ['VATSA complex.pdf · Ready For User Review', 'VATSA short.pdf · Superseded']);
    assert.equal(await screen(page).getByLabel('Review reason and evidence').inputValue(), '');
    await sleep(1200);
    const evidence = stored(iso).clients[0].sarsAccountEvidence;
    assert.deepEqual(
      evidence.statements.map((s) => [s.model.source.sourceFileName, s.reviewStatus, s.active, s.supersessionReason]),
      [
        ['VATSA short.pdf', 'superseded', false, 'SARS issued the statement again over three pages.'],
        ['VATSA complex.pdf', 'ready_for_user_review', true, null],
      ],
    );
    assert.equal(evidence.activeStatementId, evidence.statements[1].id);
  });

  it('filters the movements and accepts the evidence set with a named preparer', async () => {
    const { page } = app;
    const rows = screen(page).getByRole('table', { name: 'Transaction table' }).locator('tbody tr');
    assert.equal(await rows.count(), 2);
    await screen(page).getByLabel('Transaction type filter').selectOption('refund');
    await screen(page).getByText('No transactions match the selected filters.').waitFor();
    await screen(page).getByLabel('Transaction type filter').selectOption('all');
    await screen(page).getByLabel('Unresolved only').check();
    assert.equal(await rows.count(), 2);
    await screen(page).getByLabel('Unresolved only').uncheck();

    await screen(page).getByRole('button', { name: 'Accept evidence set' }).click();
    await line(page, 'Acceptance reason is required.');
    await screen(page).getByLabel('Review reason and evidence').fill('Agreed to the eFiling statement.');
    await screen(page).getByRole('button', { name: 'Accept evidence set' }).click();
    await line(page, 'Evidence set accepted with named preparer evidence.');
    assert.deepEqual(await history(page), ['VATSA complex.pdf · Accepted', 'VATSA short.pdf · Superseded']);
    assert.equal(await screen(page).getByRole('button', { name: 'Accept evidence set' }).isDisabled(), true);
    await screen(page).getByText('This evidence set has already been accepted.').waitFor();
    await screen(page).getByRole('button', { name: 'Save SARS account review' }).first().click();
    await header(page).getByText('Saved locally.', { exact: true }).waitFor();
    const evidence = stored(iso).clients[0].sarsAccountEvidence;
    assert.deepEqual([evidence.statements[1].reviewStatus, evidence.statements[1].acceptedBy], ['accepted', 'Thandi Mokoena']);
  });

  it('prepares the reporting-date control against the books to complete', async () => {
    const { page } = app;
    const control = screen(page).locator('section', { has: page.getByRole('heading', { name: /^Year-end SARS account control/ }) });
    const status = () => control.getByRole('heading', { name: /^Year-end SARS account control/ }).locator('.vat-badge').innerText();
    const card = (title) => screen(page).getByRole('group', { name: title, exact: true }).locator('p').innerText();
    // The financial year ends in June, after the March statement: the control starts outside it.
    assert.equal(await status(), 'Rejected');
    await control.getByText('The source statement does not cover the financial reporting date.').waitFor();
    await control.getByLabel('Reporting date', { exact: true }).fill('2025-03-31');
    await control.getByLabel('Reporting date', { exact: true }).press('Enter');
    await screen(page).getByText('Reporting-date view at 31/03/2025.').waitFor();
    assert.equal(await card('SARS account balance at reporting date'), '2,500.00');
    const books = control.getByLabel('Books VAT control balance', { exact: true });
    await books.click();
    await books.fill('24.001');
    await books.press('Enter');
    await control.getByText('Enter the books VAT control balance with no more than two decimal places.').waitFor();
    await books.fill('2400');
    await books.press('Enter');
    await control.getByLabel('Books-to-SARS sign basis').selectOption('same_as_sars_raw');
    await control.getByLabel('Accounting presentation').selectOption('liability_payable');
    assert.equal(await card('Unexplained difference'), '-100.00');

    await control.getByRole('button', { name: 'Record preparation evidence' }).click();
    await line(page, 'Enter the named year-end preparer first.');
    await control.getByPlaceholder('Named year-end preparer').fill('Thandi Mokoena');
    await control.getByLabel('Description', { exact: true }).fill('Output VAT journal not yet on eFiling');
    await control.getByLabel('Signed amount', { exact: true }).fill('-100.00');
    await control.getByLabel('Reason', { exact: true }).fill('Journal 12 posted in March');
    await control.getByLabel('Evidence reference', { exact: true }).fill('GL 9500');
    await control.getByRole('button', { name: 'Add reconciling item' }).click();
    await line(page, 'Manual year-end reconciling item recorded with audit evidence.');
    assert.equal(await card('Unexplained difference'), '0.00');
    assert.equal(await status(), 'Review Required');
    await control.getByRole('button', { name: 'Record preparation evidence' }).click();
    await line(page, 'Year-end preparation evidence recorded.');
    assert.equal(await status(), 'Complete');
    // The position summary and the result both label the supported amount with the chosen presentation.
    const labelled = screen(page).getByRole('group', { name: 'VAT liability / payable', exact: true }).locator('p');
    assert.deepEqual(await labelled.allInnerTexts(), ['2,400.00', '2,400.00']);

    await screen(page).getByRole('button', { name: 'Save SARS account review' }).first().click();
    await header(page).getByText('Saved locally.', { exact: true }).waitFor();
    const stored_ = stored(iso).clients[0].sarsAccountEvidence.yearEndControls;
    assert.deepEqual(
      stored_.map((c) => [c.reportingDate, c.booksVatControlBalanceCents, c.booksBalanceSignConvention, c.accountingPresentation, c.preparedBy, c.preparedAt !== null, c.reconcilingItems.map((i) => i.amountCents)]),
      [['2025-03-31', 240000, 'same_as_sars_raw', 'liability_payable', 'Thandi Mokoena', true, [-10000]]],
    );
    await screen(page).getByRole('button', { name: 'Back to overview' }).click();
    await page.getByRole('button', { name: 'Open SARS Account' }).waitFor();
  });
});

describe('the annual reconciliation from missing periods to complete', () => {
  const months = ['202407', '202408', '202409', '202410', '202411', '202412', '202501', '202502', '202503', '202504', '202505', '202506'];
  let app;
  let iso;
  let scratch;
  let files;
  let answer;
  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'ledvik-vat-annual-'));
    files = drawReturns(scratch, months.map((m) => ({ name: `${m}.pdf`, period: m })));
    iso = isolatedEnvironment();
    app = await startProgram({ program: 'ledvik_vat_desk', isolation: iso, env: iso.env, dialogAnswers: [] });
    answer = scriptedAnswers(app);
    await createClient(app.page, { name: 'Year Co' });
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
    rmSync(scratch, { recursive: true, force: true });
  });

  const paper = (page) => page.locator('.vat-annual');
  const stripText = (page) => paper(page).getByRole('status', { name: 'Annual status strip' }).innerText();
  const card = (page) => page.locator('.vat-card', { has: page.getByRole('button', { name: 'Open annual reconciliation' }) });
  const commit = async (field, text) => {
    await field.click();
    await field.fill(text);
    await field.press('Enter');
  };
  const openAnnual = async (page) => {
    await page.getByRole('button', { name: 'Open annual reconciliation' }).click();
    await paper(page).getByRole('heading', { name: /^Annual reconciliation/ }).waitFor();
  };
  const back = async (page) => {
    await paper(page).getByRole('button', { name: 'Back to overview' }).click();
    await card(page).waitFor();
  };

  it('shows the missing year with the focus on the page, and the overview card agreeing', async () => {
    const { page } = app;
    assert.match(await card(page).innerText(), /In progress/);
    await openAnnual(page);
    assert.equal(await page.evaluate(() => document.activeElement?.classList.contains('vat-annual')), true);
    await paper(page).getByText('Year Co · FY 2025 · year ended 30 June 2025 · VAT 4123456789').waitFor();
    assert.match(await stripText(page), /Monthly and annual\s+0 of 12 imported · 12 missing\s+Nothing left to explain\s+In progress/);
    await paper(page).getByText('Do this next').waitFor();
    await paper(page).getByRole('button', { name: 'Go to step 1' }).waitFor();
    await paper(page).getByRole('heading', { name: 'Missing VAT201 periods' }).waitFor();
    assert.equal(await paper(page).getByRole('heading', { name: 'Is this meant to be a partial or custom year?' }).count(), 1);
    await back(page);
  });

  it('imports the year, confirms the blank boxes and enters the four figures', async () => {
    const { page } = app;
    answer(months.map((m) => files[`${m}.pdf`]));
    await page.getByRole('button', { name: 'Import a year of VAT201s' }).click();
    await page.getByRole('button', { name: 'Import all ready (12)' }).click();
    await header(page).getByText('12 imported.', { exact: false }).first().waitFor();
    assert.match(await card(page).innerText(), /Review required|In progress/);
    await openAnnual(page);
    assert.match(await stripText(page), /12 of 12 imported\s/);
    assert.equal(await paper(page).getByRole('heading', { name: 'Is this meant to be a partial or custom year?' }).count(), 0);

    await paper(page).getByRole('heading', { name: 'Boxes left blank on the returns' }).waitFor();
    await paper(page).getByRole('button', { name: 'Confirm these boxes are blank' }).click();
    await paper(page).getByRole('alert').getByText('Enter who is confirming the blank boxes.').waitFor();
    await paper(page).getByLabel('Confirmed by').fill('Ann Bee');
    await paper(page).getByRole('alert').getByText('Enter what was inspected to confirm the boxes are blank.').waitFor();
    assert.equal(await paper(page).getByRole('alert').getByText('Enter who is confirming the blank boxes.').count(), 0);
    await paper(page).getByLabel('What did you check?').fill('the original SARS VAT201 PDFs');
    await paper(page).getByRole('button', { name: 'Confirm these boxes are blank' }).click();
    await paper(page)
      .locator('.vat-paper-head')
      .getByText('Blank boxes confirmed as nil. The totals that needed them now calculate, and the confirmation is on the working paper.')
      .waitFor();
    await paper(page).getByRole('heading', { name: 'Confirmed blank (12)' }).waitFor();

    // Each return: Box 1 of 11,500.00 with Box 4 of 1,500.00, Box 13 of 1,500.00 and Box 19 of 500.00.
    const figures = [
      ['Financial-statement revenue or sales', '120000'],
      ['Standard-rated sales per financial statements', '120 000,00'],
      ['Output VAT activity per books', '18000'],
      ['Input VAT activity per books', '5900'],
    ];
    for (const [label, text] of figures) await commit(paper(page).getByLabel(new RegExp(`^${label} Needed$`)), text);
    await paper(page).locator('.vat-paper-head').getByText('Annual input updated. Preparation was reopened for review.').waitFor();
    assert.match(await stripText(page), /1 comparison still to explain/);
    const input = paper(page).getByRole('article', { name: 'Input VAT' });
    assert.match(await input.innerText(), /Still to explain\s+R 100\.00/);
  });

  it('explains the input difference, finishes the paper and saves it', async () => {
    const { page } = app;
    await paper(page).getByRole('button', { name: 'Add to Expense / purchases' }).click();
    await paper(page).locator('.vat-paper-head').getByText('Annual reconciling item added. Complete and accept its evidence before preparation.').waitFor();
    const item = paper(page).getByRole('article', { name: 'Reconciling item 1' });
    await item.getByRole('button', { name: 'Use R 100.00 to clear it' }).click();
    await item.getByLabel('This reconciling item is complete and supported').click();
    await paper(page).getByText('Complete this annual item before acceptance: needs a description; needs a reason; needs an evidence reference before acceptance.').waitFor();
    await commit(item.getByLabel('Description'), 'Input VAT claimed in July on a June invoice');
    await commit(item.getByLabel('Why did it happen?'), 'The supplier invoice arrived after the year end');
    await commit(item.getByLabel('Evidence reference'), 'Purchases journal July');
    await item.getByLabel('This reconciling item is complete and supported').click();
    await paper(page).getByText('Annual reconciling item accepted. Re-mark preparation after reviewing the current paper.').waitFor();
    await item.getByText(/^Accepted \d\d\/\d\d\/\d{4} \d\d:\d\d UTC( by .+)?\.$/).waitFor();
    assert.match(await stripText(page), /Nothing left to explain/);

    await paper(page).getByLabel('Mark annual working paper as prepared').click();
    await paper(page).locator('.vat-paper-head').getByText('Enter the preparer name before marking the annual working paper as prepared.').waitFor();
    await paper(page).getByPlaceholder('Preparer name').last().fill('Ann Bee');
    await paper(page).getByLabel('Mark annual working paper as prepared').click();
    await paper(page).locator('.vat-paper-head').getByText('Annual preparation recorded against the current working paper.').waitFor();
    await paper(page).getByText(/^Preparation recorded \d\d\/\d\d\/\d{4} \d\d:\d\d UTC by Ann Bee\.$/).waitFor();
    await paper(page).getByText('All steps complete').waitFor();
    await paper(page).getByText('Nothing else is needed. This annual reconciliation is complete.').waitFor();
    assert.match(await stripText(page), /12 of 12 imported\s+Nothing left to explain\s+Complete/);

    await paper(page).getByRole('status', { name: 'Annual status strip' }).getByRole('button', { name: 'Save annual working paper' }).click();
    await header(page).getByText('Saved locally.', { exact: true }).waitFor();
    const annual = stored(iso).clients[0].annualReconciliation;
    assert.deepEqual(
      [annual.preparationComplete, annual.preparedBy, annual.financialStatementInputs.inputVatPerBooks, annual.reconcilingItems.map((i) => [i.component, i.amount, i.resolved])],
      [true, 'Ann Bee', 5900, [['input_vat', 100, true]]],
    );
    await back(page);
    assert.match(await card(page).innerText(), /Complete/);
  });
});
