// The VAT desk through the real program in Chromium: its window and page,
// the workbook file's first start, save and recovery, the VAT201 picker
// and the statement picker answered by scripted dialogs, a PDF's text layer
// drawn by reportlab, and the shell plug-in's _blank links.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, unlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { clickBlankLink, isolatedEnvironment, startProgram, stubOpener } from './harness.mjs';

const drawer = new URL('../../libs/pdf-text/testing/draw_pdfs.py', import.meta.url).pathname;
const statementDrawer = new URL('../../apps/vat-desk/testing/draw_statements.py', import.meta.url).pathname;

const sha256 = (text) => createHash('sha256').update(text).digest('hex');

describe('the VAT desk window', () => {
  let app;
  let scratch;
  let opener;
  let folder;
  let statementPdf;
  const pdf = (kind) => {
    const out = join(scratch, `${kind}.pdf`);
    execFileSync('/usr/bin/python3', [drawer, kind, out]);
    return out;
  };

  before(async () => {
    scratch = mkdtempSync(join(tmpdir(), 'ledvik-vat-desk-'));
    opener = stubOpener(scratch);
    const returnPdf = pdf('return');
    const gone = join(scratch, 'gone.pdf');
    statementPdf = join(scratch, 'VATSA March.pdf');
    execFileSync('/usr/bin/python3', [statementDrawer, 'short', statementPdf]);
    const iso = isolatedEnvironment({ PATH: `${opener.bin}:${process.env.PATH}` });
    folder = join(iso.env.LOCALAPPDATA, 'com.ledvik.vatdesk');
    app = await startProgram({
      program: 'ledvik_vat_desk',
      isolation: iso,
      env: iso.env,
      dialogAnswers: [returnPdf, null, [returnPdf, gone], true, statementPdf, null],
    });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
    rmSync(scratch, { recursive: true, force: true });
  });

  it('opens its page under its own title and policy', async () => {
    const { page } = app;
    assert.equal(await page.title(), 'Ledvik VAT Desk');
    await page.getByRole('heading', { name: 'VAT Desk', level: 1 }).waitFor();
    const policy = await page.evaluate(async () => (await fetch('/index.html')).headers.get('content-security-policy'));
    assert.match(policy, /^default-src 'self'; script-src 'self'[^;]*; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; connect-src 'self'$/);
  });

  it('starts with no workbook, saves one with its keys in order and finds it again', async () => {
    assert.deepEqual(await app.invoke('load_vat_workbook', {}), {
      ok: true,
      value: { workbook: null, recoveryNotice: null, recoveredFromBackup: false, revision: null },
    });
    const saved = await app.invoke('save_vat_workbook', { workbook: { version: 2, clients: [] }, revision: '' });
    const text = readFileSync(join(folder, 'vat-desk-workbook.json'), 'utf8');
    assert.equal(text, '{\n  "clients": [],\n  "version": 2\n}');
    assert.deepEqual(saved, { ok: true, value: sha256(text) });
    assert.deepEqual((await app.invoke('load_vat_workbook', {})).value, { workbook: { clients: [], version: 2 }, recoveryNotice: null, recoveredFromBackup: false, revision: sha256(text) });
    // A document that is not a workbook is refused, and the file kept.
    const refused = await app.invoke('save_vat_workbook', { workbook: { version: 2 } });
    assert.equal(refused.ok, false);
    assert.equal(readFileSync(join(folder, 'vat-desk-workbook.json'), 'utf8'), text);
  });

  it('restores a damaged workbook from its backup and says where the damaged one went', async () => {
    const read = (await app.invoke('load_vat_workbook', {})).value.revision;
    assert.equal((await app.invoke('save_vat_workbook', { workbook: { version: 2, clients: [{ clientName: 'Later' }] }, revision: read })).ok, true);
    writeFileSync(join(folder, 'vat-desk-workbook.json'), '{"version": 3, "version": 4}');
    const reply = await app.invoke('load_vat_workbook', {});
    const corrupt = join(folder, 'vat-desk-workbook.json.corrupt');
    assert.deepEqual(reply.value, {
      workbook: { clients: [], version: 2 },
      recoveryNotice: `The saved VAT Desk file was damaged. Ledvik restored the last valid backup and preserved the damaged file as '${corrupt}'.`,
      recoveredFromBackup: true,
      revision: sha256(readFileSync(join(folder, 'vat-desk-workbook.json'), 'utf8')),
    });
    assert.equal(readFileSync(corrupt, 'utf8'), '{"version": 3, "version": 4}');
    unlinkSync(join(folder, 'vat-desk-workbook.json'));
    const missing = await app.invoke('load_vat_workbook', {});
    assert.equal(missing.value.recoveryNotice, 'The active VAT Desk file was missing. Ledvik restored the last valid backup.');
  });

  it('picks one VAT201 PDF, nothing on a cancel, and fails a choice holding a file that is gone', async () => {
    // The file's bytes come as a Uint8Array, exactly the file's.
    const picked = await app.page.evaluate(async () => {
      const [one, ...more] = await window.__LEDVIK__.invoke('pick_vat201_pdfs', { multiple: false });
      return { count: more.length + 1, name: one.name, raw: one.bytes instanceof Uint8Array, bytes: Array.from(one.bytes) };
    });
    assert.deepEqual({ ...picked, bytes: undefined }, { count: 1, name: 'return.pdf', raw: true, bytes: undefined });
    assert.deepEqual(picked.bytes, [...readFileSync(pdf('return'))]);
    assert.deepEqual(await app.invoke('pick_vat201_pdfs', { multiple: true }), { ok: true, value: [] });
    const failed = await app.invoke('pick_vat201_pdfs', { multiple: true });
    assert.deepEqual(failed, { ok: false, error: `Cannot read ${join(scratch, 'gone.pdf')}: No such file or directory` });
    assert.deepEqual(app.dialogRequests().map((r) => [r.kind, r.title, r.multiple]), [
      ['open', 'Choose the VAT201 PDF', false],
      ['open', 'Choose the VAT201 PDFs', true],
      ['open', 'Choose the VAT201 PDFs', true],
    ]);
  });

  it('reads the text layer of a drawn return line by line, and names a locked or broken file', async () => {
    const bytes = [...readFileSync(pdf('return'))];
    // Sent raw beside the order, as the page's reader sends them.
    const read = await app.page.evaluate(
      (list) =>
        window.__LEDVIK__
          .invoke('read_pdf_text', { bytes: new Uint8Array(list), order: 'reading', [Symbol.for('ledvik.bytesArgument')]: 'bytes' })
          .then((value) => ({ ok: true, value }), (error) => ({ ok: false, error })),
      bytes,
    );
    assert.equal(read.ok, true, JSON.stringify(read));
    const [page] = read.value.pages;
    assert.equal(read.value.sizeBytes, bytes.length);
    assert.match(read.value.sha256, /^[0-9a-f]{64}$/);
    assert.deepEqual([page.rotation, Math.round(page.width), Math.round(page.height)], [0, 595, 842]);
    const lines = page.items.map((i) => i.text + (i.endsLine ? '\n' : ' ')).join('').trim().split('\n');
    assert.equal(lines[1], 'Tax Period (CCYYMM) 202506');
    assert.equal(lines[4], '4 1 500.00 R Output tax');
    assert.ok(page.items[0].y > page.items.at(-1).y, 'y runs up from the bottom edge');

    const locked = await app.invoke('read_pdf_text', { bytes: [...readFileSync(pdf('encrypted'))] });
    assert.deepEqual(locked, { ok: false, error: 'Password-protected PDF.' });
    const cut = await app.invoke('read_pdf_text', { bytes: bytes.slice(0, 300) });
    assert.deepEqual(cut, { ok: false, error: 'Invalid PDF structure.' });
    const dialogs = app.dialogRequests().length;
    assert.deepEqual(await app.invoke('export_vat_workbook', { bytes: [], suggestedName: 'VAT.xlsx' }), {
      ok: false,
      error: 'Export produced no data.',
    });
    assert.equal(app.dialogRequests().length, dialogs, 'empty bytes are refused before any dialog');
  });

  it('sends a _blank https link to the desktop opener', async () => {
    const { page } = app;
    const before = page.url();
    await clickBlankLink(page, 'https://www.sars.gov.za/');
    assert.deepEqual(await opener.opened(), ['https://www.sars.gov.za/']);
    assert.equal(page.url(), before);
  });

  it('asks window.confirm through the native dialog', async () => {
    assert.equal(await app.page.evaluate(() => window.confirm('Remove the client?')), true);
    assert.deepEqual(app.dialogRequests().at(-1).kind, 'confirm');
    assert.equal(app.dialogRequests().at(-1).message, 'Remove the client?');
  });

  it('picks one VATSA statement under its own title, null on a cancel, and reads its words', async () => {
    // Picked and read in the page: the bytes go back to the reader raw, never as numbers.
    const picked = await app.page.evaluate(async () => {
      const one = await window.__LEDVIK__.invoke('pick_statement_pdf', {});
      const mark = Symbol.for('ledvik.bytesArgument');
      const read = await window.__LEDVIK__.invoke('read_pdf_text', { bytes: one.bytes, order: 'reading', [mark]: 'bytes' });
      return { name: one.name, bytes: Array.from(one.bytes), read };
    });
    assert.equal(picked.name, 'VATSA March.pdf');
    assert.deepEqual(picked.bytes, [...readFileSync(statementPdf)]);
    assert.deepEqual(await app.invoke('pick_statement_pdf', {}), { ok: true, value: null });
    assert.deepEqual(app.dialogRequests().slice(-2).map((r) => [r.kind, r.title, r.multiple]), [
      ['open', 'Choose the VATSA statement PDF', false],
      ['open', 'Choose the VATSA statement PDF', false],
    ]);
    assert.equal(picked.read.pages.length, 2);
    assert.deepEqual(picked.read.pages[0].items.slice(0, 2).map((i) => i.text), ['SARS', 'VATSA']);
  });
});
