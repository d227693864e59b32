// The balance window's sources and recovery in Chromium through the real
// program: the set-up step that brings in the trial balance and the general
// ledger, the header's "Change", and the welcome form's backup inspection
// and restore.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import {
  fillEngagement,
  alertLine,
  answerCommand,
  answers,
  cleanedGlText,
  failCommand,
  identity,
  openPaper,
  openWindow,
  retainedReading,
  sampleCleanedGl,
  statusReads,
  world,
} from './balance-window.mjs';

const headings = ['Date', 'Account', 'Description', 'Reference', 'Debit', 'Credit'];
const paperFile = (w) => join(w.folder, 'balance-prepayments-paper.json');
const savedPaper = (w) => JSON.parse(readFileSync(paperFile(w), 'utf8'));
const setUpStep = (page) => page.getByRole('region', { name: 'Before the paper starts' });
const stages = (page) => page.getByRole('navigation', { name: 'Stages' });
const tbStep = (page) => setUpStep(page).getByRole('listitem', { name: 'Import the trial balance' });
const glStep = (page) => setUpStep(page).getByRole('listitem', { name: 'Import the general ledger' });
const csvFile = (name, text) => ({ name, mimeType: 'text/csv', buffer: Buffer.from(text) });
const goodCsv = 'Date,Account,Description,Reference,Debit,Credit\n2024-06-01,8100,Annual cover,INV-1,1200.00,\n';

async function save(page) {
  await page.getByRole('button', { name: 'Save paper' }).click();
  await statusReads(page, 'Paper saved and read back.');
}

describe('balance paper sources', () => {
  it('opens straight into the paper on the one retained reading and the cleaned ledger, and archives a replaced trial balance', async () => {
    const gl = sampleCleanedGl();
    const w = world({ cleanedGl: gl });
    const app = await openWindow(w);
    try {
      const { page } = app;
      let offered = [retainedReading('a'.repeat(64))];
      await answerCommand(page, 'balance_adopt_tb', () => offered);
      await openPaper(page);
      await statusReads(page, 'New paper. Save when you are ready.');
      const note = page.locator('.bp-source-note');
      assert.equal(await note.locator('span').textContent(), 'Using the engagement trial balance and the cleaned general ledger.');
      assert.equal(await setUpStep(page).count(), 0);
      await save(page);
      let saved = savedPaper(w);
      assert.deepEqual([saved.source.fingerprint, saved.source.origin, saved.history.length], ['a'.repeat(64), 'engagement-tb', 0]);
      // The signed -150.00 with no shown amounts is a credit of 150.00.
      assert.deepEqual(saved.ledger.grid, {
        sheetName: 'cleaned-gl.interchange.json',
        rows: [headings, ['2024-06-01', '8100', 'Annual cover', 'INV-1', '1200.00', ''], ['2025-02-28', '8100', 'Released', 'J-9', '', '150.00']],
      });
      assert.deepEqual([saved.ledger.origin, saved.ledger.fileName, saved.ledger.rawText], ['engagement-gl', 'cleaned-gl.interchange.json', gl]);
      assert.equal(saved.ledger.fingerprint, createHash('sha256').update(gl).digest('hex'));

      // "Change" asks for the retained readings again: two are offered, one of the prior year end.
      offered = [
        retainedReading('b'.repeat(64), { currentDate: '2024-02-29' }),
        retainedReading('c'.repeat(64), { lines: [{ accountCode: '8100', accountName: 'Prepaid insurance', current: '-300', prior: '' }] }),
      ];
      await note.getByRole('button', { name: 'Change' }).click();
      await setUpStep(page).getByRole('button', { name: 'Use different files' }).click();
      const choices = tbStep(page).getByRole('button', { name: /^Retained reading/ });
      await choices.first().waitFor();
      assert.deepEqual(await choices.allTextContents(), [
        'Retained reading 1 · 2 accounts · first closing R 1,050.00',
        'Retained reading 2 · 1 account · first closing R (300.00)',
      ]);
      await choices.first().click();
      await tbStep(page).getByRole('alert').getByText('Use a reviewed closing trial balance for this year end.', { exact: true }).waitFor();
      await choices.nth(1).click();
      await tbStep(page).getByRole('alert').waitFor({ state: 'detached' });
      await setUpStep(page).getByRole('button', { name: 'Keep the current trial balance and general ledger' }).click();
      await stages(page).getByRole('button', { name: 'Review & export' }).click();
      await page.getByRole('heading', { name: 'Retained history (1)' }).waitFor();
      assert.match(await page.getByRole('region', { name: 'Retained history' }).getByRole('listitem').textContent(), / · Trial balance replaced$/);
      await save(page);
      saved = savedPaper(w);
      assert.equal(saved.source.fingerprint, 'c'.repeat(64));
      assert.deepEqual(
        saved.history.map((h) => [h.reason, h.paper.source.fingerprint]),
        [['Trial balance replaced', 'a'.repeat(64)]],
      );
    } finally {
      await app.stop();
    }
  });

  it('offers two retained readings, refuses ledgers it cannot take, and opens the stages once a ledger file is in', async () => {
    const w = world({ cleanedGl: cleanedGlText([{ accountCode: '8100', accountName: 'Prepaid', signedAmount: '5' }], 'ledvik-gl-export-v9') });
    const app = await openWindow(w);
    try {
      const { page } = app;
      await answerCommand(page, 'balance_adopt_tb', [retainedReading('a'.repeat(64)), retainedReading('d'.repeat(64))]);
      await openPaper(page, setUpStep(page));
      assert.equal(await setUpStep(page).getByRole('heading', { level: 2 }).textContent(), "To test prepayments we need this client's trial balance and general ledger.");
      assert.equal(await stages(page).count(), 0);
      assert.equal(await glStep(page).getByRole('alert').textContent(), 'This is not a Ledvik cleaned GL interchange file.');
      assert.equal(await glStep(page).getByRole('button', { name: 'Import general ledger' }).count(), 0);
      assert.equal(await tbStep(page).getByRole('button', { name: /^Retained reading/ }).count(), 2);

      // A workbook given to the file input has no path in the window.
      await tbStep(page).getByLabel('Trial balance file').setInputFiles({ name: 'tb.xlsx', mimeType: 'application/octet-stream', buffer: Buffer.from('PK') });
      await tbStep(page).getByRole('alert').getByText('Use Import trial balance. That opens the file on this computer so the paper can read it.', { exact: true }).waitFor();

      await tbStep(page).getByRole('button', { name: /^Retained reading 2/ }).click();
      await tbStep(page).getByText('In place.', { exact: true }).waitFor();
      await glStep(page).getByRole('button', { name: 'Import general ledger' }).waitFor();

      // A 6 MB text ledger is refused on the page; the same bytes named as a workbook go to the native reader,
      // raw: the ledger's bytes as they are, then the other arguments' JSON, never a list of numbers.
      const big = Buffer.alloc(6_000_000, 'A');
      const sent = [];
      await page.route(
        (url) => url.pathname === '/__ledvik/invoke',
        async (route) => {
          const request = route.request();
          const headers = request.headers();
          if (headers['x-ledvik-command'] === 'read_paper_general_ledger') {
            const body = request.postDataBuffer() ?? Buffer.alloc(0);
            const [trailer, key] = (headers['x-ledvik-args'] ?? '').split(' ');
            const bytes = body.subarray(0, body.length - Number(trailer));
            const rest = JSON.parse(body.subarray(bytes.length).toString('utf8'));
            sent.push({ type: headers['content-type'], key, same: bytes.equals(big), length: bytes.length, rest });
          } else if ((request.postData() ?? '').includes('"read_paper_general_ledger"')) {
            sent.push({ asJson: true });
          }
          await route.fallback();
        },
      );
      const ledgerInput = glStep(page).getByLabel('General ledger file');
      await ledgerInput.setInputFiles({ name: 'gl.csv', mimeType: 'text/csv', buffer: big });
      await glStep(page).getByRole('alert').getByText('Use a general ledger smaller than 5 MiB.', { exact: true }).waitFor();
      assert.deepEqual(sent, []);
      await ledgerInput.setInputFiles({ name: 'gl.xlsx', mimeType: 'application/octet-stream', buffer: big });
      await glStep(page).getByRole('alert').filter({ hasNotText: 'Use a general ledger smaller than 5 MiB.' }).waitFor({ timeout: 60000 });
      assert.deepEqual(sent, [
        { type: 'application/octet-stream', key: 'bytes', same: true, length: 6_000_000, rest: { yearEnd: '2025-02-28', path: null, fileName: 'gl.xlsx' } },
      ]);

      // A workbook the reader gives no words for sends the user to the Ledger Tidy, which this program does not have.
      await failCommand(page, 'read_paper_general_ledger', { code: 'GL_UNREADABLE', message: '' });
      await ledgerInput.setInputFiles({ name: 'gl.xlsx', mimeType: 'application/octet-stream', buffer: Buffer.from('PK') });
      await glStep(page)
        .getByRole('alert')
        .getByText('This general ledger is too messy to read reliably. Clean it in the Ledger Tidy first, then come back.', { exact: true })
        .waitFor();
      await glStep(page).getByRole('button', { name: 'Open the Ledger Tidy' }).click();
      await glStep(page)
        .getByRole('alert')
        .getByText('The Ledger Tidy is not installed beside this paper. Open it from the launcher, clean this ledger, and come back.', { exact: true })
        .waitFor();
      assert.equal(await stages(page).count(), 0);

      await ledgerInput.setInputFiles(csvFile('gl.csv', goodCsv));
      await stages(page).waitFor();
      assert.equal(await page.locator('.bp-source-note span').textContent(), 'Using the engagement trial balance and the imported general ledger.');
      await save(page);
      const saved = savedPaper(w);
      assert.equal(saved.source.fingerprint, 'd'.repeat(64));
      assert.deepEqual([saved.ledger.origin, saved.ledger.label, saved.ledger.fileName, saved.ledger.rawText], ['reviewed-import', 'the imported general ledger', 'gl.csv', goodCsv]);
      assert.deepEqual(saved.ledger.grid, { sheetName: 'gl.csv', rows: [headings, ['2024-06-01', '8100', 'Annual cover', 'INV-1', '1200.00', '']] });
      assert.deepEqual(saved.ledger.bytes, [...Buffer.from(goodCsv)]);
    } finally {
      await app.stop();
    }
  });

  it('imports a closing trial balance workbook through the measure review when the engagement retains none', async () => {
    const w = world();
    const tb = join(w.files, 'Closing TB.xlsx');
    const book = new ExcelJS.Workbook();
    const sheet = book.addWorksheet('TB');
    sheet.addRow(['Account', 'Description', 'Closing 28 Feb 2025', 'Closing 29 Feb 2024']);
    sheet.addRow(['8100', 'Prepaid insurance', 1050, 900]);
    sheet.addRow(['8200', 'Prepaid licences', 300.5, 0]);
    await book.xlsx.writeFile(tb);
    const app = await openWindow(w, 'financial-liabilities');
    try {
      const { page } = app;
      // Nothing is retained and there is no cleaned ledger: both steps wait for the user.
      await openPaper(page, setUpStep(page));
      assert.equal(await setUpStep(page).getByRole('heading', { level: 2 }).textContent(), "To test borrowings we need this client's trial balance and general ledger.");
      await glStep(page).getByText('Add the general ledger for this client when you are ready.', { exact: true }).waitFor();
      assert.equal(await glStep(page).getByRole('alert').count(), 0);
      assert.equal(await tbStep(page).getByRole('button', { name: /^Retained reading/ }).count(), 0);

      answers(w, [tb]);
      await tbStep(page).getByRole('button', { name: 'Import trial balance' }).click();
      const chooser = page.getByRole('dialog', { name: 'Choose the trial-balance measures' });
      const use = chooser.getByRole('button', { name: 'Use this reading' });
      await use.waitFor();
      await use.click();
      await tbStep(page).getByText('In place.', { exact: true }).waitFor();
      // A trial balance alone does not start a paper never saved.
      assert.equal(await stages(page).count(), 0);
      await glStep(page).getByLabel('General ledger file').setInputFiles(csvFile('gl.csv', goodCsv));
      await stages(page).waitFor();
      assert.equal(await page.locator('.bp-source-note span').textContent(), 'Using the imported trial balance and the imported general ledger.');
      await page.getByRole('button', { name: 'Save paper' }).click();
      await statusReads(page, 'Paper saved and read back.');
      const saved = JSON.parse(readFileSync(join(w.folder, 'balance-financial-liabilities-paper.json'), 'utf8'));
      assert.deepEqual([saved.source.name, saved.source.origin], ['Closing TB.xlsx', 'reviewed-import']);
      assert.equal(saved.source.fingerprint, saved.source.evidence.selection.sourceFingerprint);
      assert.deepEqual([saved.source.evidence.selection.currentRole, saved.source.evidence.selection.currentDate], ['closing', '2025-02-28']);
      assert.deepEqual(
        saved.source.lines.map((l) => [l.accountCode, l.current]),
        [['8100', '1050'], ['8200', '300.5']],
      );
    } finally {
      await app.stop();
    }
  });
});

describe('balance paper recovery', () => {
  /** Saves the prepayments paper once per scope text, in a window of its own. */
  async function savedVersions(w, scopes) {
    const app = await openWindow(w);
    try {
      const { page } = app;
      await answerCommand(page, 'balance_adopt_tb', [retainedReading('a'.repeat(64))]);
      await openPaper(page);
      for (const text of scopes) {
        await page.getByLabel('Population scope and boundaries').fill(text);
        await save(page);
      }
    } finally {
      await app.stop();
    }
  }

  /** Asks the welcome form for the paper that cannot be opened. */
  async function openRefused(page) {
    await fillEngagement(page);
    await page.getByRole('button', { name: 'Open working paper' }).click();
  }

  it('restores the inspected backup of a damaged paper, and refuses a restore after the files changed', async () => {
    const w = world({ cleanedGl: sampleCleanedGl() });
    await savedVersions(w, ['First version', 'Second version']);
    const backup = readFileSync(`${paperFile(w)}.bak`);
    assert.equal(JSON.parse(backup.toString('utf8')).scope, 'First version');
    writeFileSync(paperFile(w), 'not a paper');

    const app = await openWindow(w);
    try {
      const { page } = app;
      await openRefused(page);
      await alertLine(page).getByText('Unreadable saved paper retained. Inspect its .bak file before recovery.', { exact: true }).waitFor();
      const inspect = page.getByRole('button', { name: 'Inspect saved backup' });
      await inspect.click();
      const panel = page.getByRole('region', { name: 'Review backup before restoring' });
      await panel.getByText('Acme Trading · 28/02/2025 · 0 retained items.', { exact: true }).waitFor();
      await panel.getByText('Current bytes will be preserved separately. Only the inspected versions can be restored.', { exact: true }).waitFor();

      // Another window writes the paper after the inspection: the restore is refused and nothing is written.
      writeFileSync(paperFile(w), 'written elsewhere');
      const before = readdirSync(w.folder).sort();
      await panel.getByRole('button', { name: 'Restore reviewed backup' }).click();
      await alertLine(page).getByText('Current paper or backup changed after review. Inspect recovery again.', { exact: true }).waitFor();
      assert.deepEqual(readdirSync(w.folder).sort(), before);
      assert.equal(readFileSync(paperFile(w), 'utf8'), 'written elsewhere');
      assert.deepEqual(readFileSync(`${paperFile(w)}.bak`), backup);

      // Inspected again, the backup is restored and the current bytes kept beside it.
      await inspect.click();
      await panel.getByText('Acme Trading · 28/02/2025 · 0 retained items.', { exact: true }).waitFor();
      await panel.getByRole('button', { name: 'Restore reviewed backup' }).click();
      await statusReads(page, 'Reviewed backup restored and read back.');
      await stages(page).waitFor();
      assert.equal(await page.getByLabel('Population scope and boundaries').inputValue(), 'First version');
      assert.equal(await identity(page).textContent(), 'Acme Trading · 28/02/2025 · Saved');
      assert.deepEqual(readFileSync(paperFile(w)), backup);
      assert.deepEqual(readFileSync(`${paperFile(w)}.bak`), backup);
      const kept = readdirSync(w.folder).filter((name) => name.startsWith('balance-prepayments-paper.json.recovery-'));
      assert.equal(kept.length, 1);
      assert.match(kept[0], /^balance-prepayments-paper\.json\.recovery-\d{8}T\d{6}\.\d{9}$/);
      assert.equal(readFileSync(join(w.folder, kept[0]), 'utf8'), 'written elsewhere');
    } finally {
      await app.stop();
    }
  });

  it('says when a paper saved once has no backup', async () => {
    const w = world({ cleanedGl: sampleCleanedGl() });
    await savedVersions(w, ['Only version']);
    writeFileSync(paperFile(w), '{');
    const app = await openWindow(w);
    try {
      const { page } = app;
      await openRefused(page);
      await page.getByRole('button', { name: 'Inspect saved backup' }).click();
      await alertLine(page).getByText('No valid backup is available.', { exact: true }).waitFor();
      assert.equal(await page.getByRole('region', { name: 'Review backup before restoring' }).count(), 0);
      assert.equal(existsSync(`${paperFile(w)}.bak`), false);
    } finally {
      await app.stop();
    }
  });
});
