// The loan book through the real program in Chromium: the opening page while
// the store loads, the recovery notice over a damaged store, the refusal page,
// the rate commands with PDFs made by pdf-lib and scripted dialogs, and the
// page in a plain browser with its local-storage store and the carry-over
// download.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { PDFDocument, StandardFonts, rgb } from 'pdf-lib';
import { after, before, describe, it } from 'node:test';
import { buildUi, isolatedEnvironment, launchChromium, serveFolder, startProgram } from './harness.mjs';

const stored = readFileSync(new URL('./fixtures/loan-store-revision-3.json', import.meta.url), 'utf8');
/** The same document with a money amount as a JSON number: valid JSON the decoder refuses. */
const damaged = (() => {
  const doc = JSON.parse(stored);
  doc.loans[0].verifiedBalance.amountCents = 120000;
  return JSON.stringify(doc);
})();

/**
 * A temporary home whose roaming data folder holds `files`. The roaming
 * folder is APPDATA where set, else the local one; the XDG data folder is
 * pointed at the same place so that either reading of it finds the files.
 */
function homeWith(files) {
  const iso = isolatedEnvironment();
  iso.env.XDG_DATA_HOME = iso.env.LOCALAPPDATA;
  const folder = join(iso.env.LOCALAPPDATA, 'com.ledvik.loanbook');
  mkdirSync(folder, { recursive: true });
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(join(folder, name, '..'), { recursive: true });
    writeFileSync(join(folder, name), text);
  }
  return { iso, folder };
}

describe('the loan book window', () => {
  it('shows the opening page until the load ends, then the workspace', async () => {
    const { iso, folder } = homeWith({ 'loans.json': stored });
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env });
    const { page } = program;
    try {
      assert.equal(await page.title(), 'Loan Book');
      await page.getByRole('button', { name: 'Loan Book home' }).waitFor();
      // Hold the store's read back, then open the page again (the page's own
      // storage is answered apart from the commands).
      let release;
      const held = new Promise((r) => (release = r));
      const calls = [];
      await page.route('**/*', async (route) => {
        if (route.request().method() === 'POST' && route.request().url().endsWith('/__ledvik/invoke')) {
          calls.push(route.request().postData());
          await held;
        }
        await route.continue();
      });
      await page.reload();
      await page.getByRole('heading', { name: 'Opening Loan Book' }).waitFor();
      assert.equal(await page.getByText('Reading the loan workspace on this device…').count(), 1);
      assert.ok(calls.some((body) => body.includes('read_loan_store')), 'the page is waiting for the store read');
      release();
      await page.getByRole('button', { name: 'Loan Book home' }).waitFor();
      assert.equal(await page.getByRole('heading', { name: 'Opening Loan Book' }).count(), 0);
      assert.equal(readFileSync(join(folder, 'loans.json'), 'utf8'), stored, 'a load changes nothing');
    } finally {
      await program.stop();
      iso.cleanup();
    }
  });

  it('restores a damaged store from its backup with a dismissible notice', async () => {
    const { iso, folder } = homeWith({ 'loans.json': damaged, 'loans.json.bak': stored });
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env });
    const { page } = program;
    try {
      const notice = page.getByText(
        'The loan store was damaged. Ledvik restored the last valid backup and preserved the damaged copy as "loans.json.corrupt".',
      );
      await notice.waitFor();
      assert.equal(readFileSync(join(folder, 'corrupt', 'loans.json.corrupt'), 'utf8'), damaged);
      assert.equal(readFileSync(join(folder, 'loans.json'), 'utf8'), stored);
      await page.getByRole('button', { name: 'Dismiss' }).click();
      await notice.waitFor({ state: 'detached' });
      await page.getByRole('button', { name: 'Loan Book home' }).waitFor();
    } finally {
      await program.stop();
      iso.cleanup();
    }
  });

  it('refuses a store it cannot read and offers nothing else', async () => {
    const { iso, folder } = homeWith({ 'loans.json': '[]', 'loans.json.bak': 'not json' });
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env });
    const { page } = program;
    try {
      await page.getByRole('heading', { name: 'Ledvik could not open this loan workspace' }).waitFor();
      const message = await page.getByRole('alert').locator('p').textContent();
      assert.match(message, /^Neither the loan store nor its backup is valid, so Ledvik has not guessed at either\. Active: .+ Backup: .+/);
      assert.equal(await page.getByRole('button').count(), 0);
      assert.equal(readFileSync(join(folder, 'loans.json'), 'utf8'), '[]');
      assert.equal(readFileSync(join(folder, 'loans.json.bak'), 'utf8'), 'not json');
      assert.equal(existsSync(join(folder, 'corrupt')), false);
    } finally {
      await program.stop();
      iso.cleanup();
    }
  });
});

describe('the loan book rate commands', () => {
  let app;
  let scratch;
  const written = (name, bytes) => {
    const path = join(scratch, name);
    writeFileSync(path, bytes);
    return path;
  };
  /** A PDF of `pages` pages, each with a line of text, or with only a drawn box. */
  async function madePdf(pages, withText) {
    const doc = await PDFDocument.create();
    const font = await doc.embedFont(StandardFonts.Helvetica);
    for (let i = 0; i < pages; i += 1) {
      const page = doc.addPage([595, 842]);
      if (withText) page.drawText(`TABLE 3 OFFICIAL RATE OF INTEREST page ${i + 1}`, { x: 50, y: 780, size: 12, font });
      else page.drawRectangle({ x: 50, y: 50, width: 400, height: 600, color: rgb(0.5, 0.5, 0.5) });
    }
    return Buffer.from(await doc.save());
  }

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'ledvik-loan-rates-'));
    const small = written('Table 3.pdf', await madePdf(1, true));
    const big = written('big.pdf', Buffer.concat([Buffer.from('%PDF-1.7\n'), Buffer.alloc(4 * 1024 * 1024 + 1 - 9, 0x20)]));
    const iso = isolatedEnvironment();
    app = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env, dialogAnswers: [small, null, big] });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
    rmSync(scratch, { recursive: true, force: true });
  });

  it('chooses a PDF by the native dialog, nothing on a cancel, and refuses one over 4 MiB', async () => {
    // The file comes as raw bytes, and goes raw to the text reader.
    const picked = await app.page.evaluate(async () => {
      const one = await window.__LEDVIK__.invoke('pick_import_file', { kind: 'pdf' });
      const read = await window.__LEDVIK__
        .invoke('read_pdf_text', { bytes: one.bytes, [Symbol.for('ledvik.bytesArgument')]: 'bytes' })
        .then((text) => text.sizeBytes, (error) => String(error));
      return { name: one.name, raw: one.bytes instanceof Uint8Array, head: Array.from(one.bytes.subarray(0, 5)), size: one.bytes.length, read };
    });
    assert.equal(picked.name, 'Table 3.pdf');
    assert.equal(picked.raw, true);
    assert.deepEqual(picked.head, [...Buffer.from('%PDF-')]);
    assert.equal(picked.read, picked.size, 'the reader read the picked bytes whole');
    assert.deepEqual(await app.invoke('pick_import_file', { kind: 'pdf' }), { ok: true, value: null });
    assert.deepEqual(await app.invoke('pick_import_file', { kind: 'pdf' }), { ok: false, error: 'Choose the original SARS Table 3 PDF, up to 4 MB.' });
    assert.deepEqual(app.dialogRequests().map((r) => [r.kind, r.title]), [
      ['open', 'Choose the SARS Table 3 PDF'],
      ['open', 'Choose the SARS Table 3 PDF'],
      ['open', 'Choose the SARS Table 3 PDF'],
    ]);
  });

  it('reads the text layer of PDFs made by pdf-lib: none from a drawn page, every one of 21 pages', async () => {
    const scan = await app.invoke('read_pdf_text', { bytes: [...(await madePdf(1, false))] });
    assert.equal(scan.ok, true, JSON.stringify(scan));
    assert.deepEqual(scan.value.pages.map((p) => p.items.length), [0]);
    const long = await app.invoke('read_pdf_text', { bytes: [...(await madePdf(21, true))] });
    assert.equal(long.ok, true);
    assert.equal(long.value.pages.length, 21);
    assert.equal(long.value.pages[20].items.map((i) => i.text).join(' '), 'TABLE 3 OFFICIAL RATE OF INTEREST page 21');
  });

  it('refuses a download source other than sars or prime before any network use', async () => {
    for (const source of ['SARS', '', 'bank']) {
      assert.deepEqual(await app.invoke('fetch_rate_source', { source }), {
        ok: false,
        error: 'Choose SARS or prime; other download sources are not supported.',
      });
    }
  });
});

describe('the loan book page in a plain browser', () => {
  let built;
  let server;
  let browser;
  before(async () => {
    built = await buildUi('apps/loan-book/ui');
    server = await serveFolder(built);
    browser = await launchChromium();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
    if (built) rmSync(built, { recursive: true, force: true });
  });

  it('keeps the store in local storage and offers it as a file to carry over', async () => {
    const context = await browser.newContext({ acceptDownloads: true });
    const page = await context.newPage();
    try {
      await page.goto(server.origin);
      // No store yet: the first-run entity page, and no carry-over for it.
      await page.getByRole('heading', { name: 'Set up the entity' }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Download store file' }).count(), 0);

      await page.evaluate((text) => localStorage.setItem('ledvik-loans-store:v1', text), stored);
      await page.reload();
      await page.getByText(
        'Work saved here stays in this browser. To open it in the Loan Book desktop app, download it first.',
      ).waitFor();
      const [download] = await Promise.all([
        page.waitForEvent('download'),
        page.getByRole('button', { name: 'Download store file' }).click(),
      ]);
      const fileName = `ledvik-loans-${new Date().toISOString().slice(0, 10)}.json`;
      assert.equal(download.suggestedFilename(), fileName);
      const saved = join(built, 'downloaded.json');
      await download.saveAs(saved);
      assert.equal(readFileSync(saved, 'utf8'), stored);
      await page.getByText(`Downloaded ${fileName}.`).waitFor();
    } finally {
      await context.close();
    }
  });

  it('cannot open the store without Web Locks', async () => {
    const context = await browser.newContext();
    await context.addInitScript(() => {
      Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined });
    });
    const page = await context.newPage();
    try {
      await page.goto(server.origin);
      await page.getByRole('heading', { name: 'Ledvik could not open this loan workspace' }).waitFor();
      const message = await page.getByRole('alert').locator('p').textContent();
      assert.ok(message.startsWith('This browser cannot safely coordinate loan saves across windows.'), message);
    } finally {
      await context.close();
    }
  });
});
