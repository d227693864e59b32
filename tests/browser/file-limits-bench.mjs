// The tools at their own file limits: each program is given a file at its
// limit and one byte past it (or a file that unpacks far past its budget),
// through its own commands from its page, and the peaks of the program and
// of its browser are read from /proc while it works (a sample every 50 ms:
// the program's resident size, and the browser's proportional set size summed
// over its processes, so pages they share count once). A benchmark, not a
// test: run by hand after a build.
//
//   LEDVIK_BIN=$PWD/build/bin node tests/browser/file-limits-bench.mjs [case ...]

import { closeSync, mkdirSync, openSync, readFileSync, writeFileSync, writeSync, ftruncateSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { createDeflateRaw, createDeflate } from 'node:zlib';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { pdfOfObjects } from './hand-pdf.mjs';
import { measured } from './process-memory.mjs';
import { workbook, zip } from './stored-workbook.mjs';

const MiB = 1 << 20;
const mark = Symbol.for('ledvik.bytesArgument');

// ---- Files ---------------------------------------------------------------------

function deflated(size, raw) {
  return new Promise((resolve, reject) => {
    const stream = raw ? createDeflateRaw({ level: 9 }) : createDeflate({ level: 9 });
    const parts = [];
    stream.on('data', (part) => parts.push(part));
    stream.on('end', () => resolve(Buffer.concat(parts)));
    stream.on('error', reject);
    const zeros = Buffer.alloc(MiB);
    let left = size;
    const more = () => {
      while (left > 0) {
        const take = Math.min(left, zeros.length);
        left -= take;
        if (!stream.write(zeros.subarray(0, take))) return stream.once('drain', more);
      }
      stream.end();
    };
    more();
  });
}

function assetRows(count) {
  const rows = [['Asset code', 'Description', 'Asset class', 'Cost', 'Purchase date']];
  for (let i = 1; i <= count; i++) rows.push([`A${i}`, `Desk ${i}`, 'Furniture', `${1000 + (i % 500)}.00`, '2024-03-01']);
  return rows;
}

function csvOf(size) {
  const head = 'Asset code,Description,Asset class,Cost,Purchase date\n';
  const lines = [head];
  let length = head.length;
  for (let i = 1; length < size; i++) {
    const line = `A${i},Desk ${i},Furniture,${1000 + (i % 500)}.00,2024-03-01\n`;
    lines.push(line);
    length += line.length;
  }
  const text = lines.join('');
  return Buffer.from(text.slice(0, size - 1) + '\n');
}

/** A one-page PDF with a text line, and beside it `padding` bytes in an unread stream, or the given stream. */
function pdf({ padding = 0, stream = null }) {
  const content = 'BT /F1 12 Tf 72 720 Td (VAT201 Tax Period 202506) Tj ET';
  return pdfOfObjects([
    ['<< /Type /Catalog /Pages 2 0 R >>'],
    ['<< /Type /Pages /Kids [3 0 R] /Count 1 >>'],
    ['<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>'],
    [`<< /Length ${content.length} >>\nstream\n${content}\nendstream`],
    ['<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>'],
    stream
      ? [`<< /Filter /FlateDecode /Length ${stream.length} >>\nstream\n`, stream, '\nendstream']
      : [`<< /Length ${padding} >>\nstream\n`, Buffer.alloc(padding, 65), '\nendstream'],
  ]);
}

/** A PDF of exactly `size` bytes. */
function pdfOfSize(size) {
  let padding = size - pdf({ padding: 0 }).length;
  // The padding's own length is written in the file: settle it.
  for (let made = pdf({ padding }); made.length !== size; made = pdf({ padding })) padding -= made.length - size;
  return pdf({ padding });
}

function sparse(path, size, head) {
  const fd = openSync(path, 'w');
  writeSync(fd, Buffer.from(head));
  ftruncateSync(fd, size);
  closeSync(fd);
}

// ---- Measuring -----------------------------------------------------------------

const inPage = (app, script, arg) =>
  app.page.evaluate(script, arg).then(
    (value) => value,
    (error) => ({ outcome: `page failed: ${String(error.message ?? error).split('\n')[0]}` }),
  );
const shown = (text) => (String(text).length > 110 ? `${String(text).slice(0, 107)}...` : String(text));

// Picks `file` through the program's picker and sends its bytes raw to `reader`, all in the page.
async function pickAndRead(app, file, { pick, pickArgs, reader, readerArgs = {}, many = false }) {
  app.answerDialogs([many ? [file] : file]);
  return inPage(
    app,
    async ({ pick, pickArgs, reader, readerArgs, many, key }) => {
      const mark = Symbol.for(key);
      let picked;
      try {
        picked = await window.__LEDVIK__.invoke(pick, pickArgs);
      } catch (error) {
        return { outcome: `refused at pick: ${typeof error === 'string' ? error : JSON.stringify(error)}` };
      }
      const one = many ? picked[0] : picked;
      try {
        const answer = await window.__LEDVIK__.invoke(reader, { ...readerArgs, bytes: one.bytes, [mark]: 'bytes' });
        const text = JSON.stringify(answer);
        const refusal = answer && typeof answer === 'object' && 'refusal' in answer && answer.refusal !== null ? `, refusal ${JSON.stringify(answer.refusal)}` : '';
        return { outcome: `read (${one.bytes.length} bytes in, answer ${text.length} characters${refusal})` };
      } catch (error) {
        return { outcome: `refused: ${typeof error === 'string' ? error : JSON.stringify(error)}` };
      }
    },
    { pick, pickArgs, reader, readerArgs, many, key: 'ledvik.bytesArgument' },
  );
}

// ---- Cases ---------------------------------------------------------------------

const cases = {
  async 'asset-csv'(scratch) {
    const rows = [];
    for (const [label, size] of [['at the limit', 52_428_800], ['one byte past', 52_428_801]]) {
      const file = join(scratch, `assets-${size}.csv`);
      writeFileSync(file, csvOf(size));
      rows.push(await withProgram('ledvik_asset_ledger', async (app) => ({
        label: `asset import CSV ${label}`, size,
        ...(await measured(app, () => pickAndRead(app, file, { pick: 'pick_import_file', pickArgs: { kind: 'assets' }, reader: 'read_import_csv' }))),
      })));
    }
    return rows;
  },
  async 'asset-xlsx'(scratch) {
    const rows = [];
    const sheet = { name: 'Furniture', rows: assetRows(150_000) };
    for (const [label, size] of [['at the limit', 52_428_800], ['one byte past', 52_428_801]]) {
      const file = join(scratch, `assets-${size}.xlsx`);
      writeFileSync(file, workbook([sheet], size));
      rows.push(await withProgram('ledvik_asset_ledger', async (app) => ({
        label: `asset import xlsx ${label}`, size,
        ...(await measured(app, () => pickAndRead(app, file, { pick: 'pick_import_file', pickArgs: { kind: 'assets' }, reader: 'read_import_workbook', readerArgs: { leaveOut: null, rowLimit: null } }))),
      })));
    }
    return rows;
  },
  async 'asset-many-sheets'(scratch) {
    const file = join(scratch, 'many.xlsx');
    const sheets = [];
    for (let i = 0; i < 2000; i++) sheets.push({ name: `Class ${i}`, rows: assetRows(30) });
    const book = workbook(sheets);
    writeFileSync(file, workbook(sheets, Math.max(book.length + 1000, 20_000_000)));
    const size = Math.max(book.length + 1000, 20_000_000);
    return [await withProgram('ledvik_asset_ledger', async (app) => ({
      label: 'asset import many.xlsx (2,000 small sheets)', size,
      ...(await measured(app, () => pickAndRead(app, file, { pick: 'pick_import_file', pickArgs: { kind: 'assets' }, reader: 'read_import_workbook', readerArgs: { leaveOut: null, rowLimit: null } }))),
    }))];
  },
  async 'vat-pdf'(scratch) {
    const rows = [];
    for (const [label, size] of [['255 MiB', 255 * MiB], ['at the limit', 256 * MiB], ['one byte past', 256 * MiB + 1]]) {
      const file = join(scratch, `return-${size}.pdf`);
      writeFileSync(file, pdfOfSize(size));
      rows.push(await withProgram('ledvik_vat_desk', async (app) => ({
        label: `VAT desk PDF ${label}`, size,
        ...(await measured(app, () => pickAndRead(app, file, { pick: 'pick_vat201_pdfs', pickArgs: { multiple: false }, reader: 'read_pdf_text', readerArgs: { order: 'reading' }, many: true }))),
      })));
    }
    return rows;
  },
  async 'flate-bomb'(scratch) {
    const file = join(scratch, 'flate_bomb.pdf');
    writeFileSync(file, pdf({ stream: await deflated(1 << 30, false) }));
    const size = pdf({ stream: await deflated(1 << 30, false) }).length;
    const vat = await withProgram('ledvik_vat_desk', async (app) => ({
      label: 'VAT desk, PDF of one stream inflating to 1 GiB', size,
      ...(await measured(app, () => pickAndRead(app, file, { pick: 'pick_vat201_pdfs', pickArgs: { multiple: false }, reader: 'read_pdf_text', readerArgs: { order: 'reading' }, many: true }))),
    }));
    const fuel = await withProgram('ledvik_fuel_register', async (app) => ({
      label: 'fuel register wizard read, the same PDF', size,
      ...(await measured(app, () =>
        inPage(app, (path) => window.__LEDVIK__.invoke('read_returned_weekly_sheet_pdf', { sourcePath: path }).then((b) => ({ outcome: `read ${b.length} bytes` }), (e) => ({ outcome: `refused: ${e}` })), file),
      )),
    }));
    return [vat, fuel];
  },
  async 'scrubber'(scratch) {
    const rows = [];
    for (const [label, size] of [['at the limit', 26_214_400], ['one byte past', 26_214_401], ['1 GB', 1_000_000_000]]) {
      const file = join(scratch, `book-${size}.xlsx`);
      sparse(file, size, 'PK');
      rows.push(await withProgram('ledvik_data_scrubber', async (app) => ({
        label: `scrubber workbook read ${label}`, size,
        ...(await measured(app, () =>
          inPage(app, (path) => window.__LEDVIK__.invoke('read_file_b64', { path }).then((b) => ({ outcome: `read ${b.length} bytes` }), (e) => ({ outcome: `refused: ${e}` })), file),
        )),
      })));
    }
    return rows;
  },
  async 'scrubber-zip-bomb'(scratch) {
    const rows = [];
    for (const [label, size] of [['unpacking to 64 MiB, at the limit', 64 * MiB], ['unpacking to 1 GiB', 1 << 30]]) {
      const file = join(scratch, `bomb-${size}.xlsx`);
      const book = zip([{ name: 'xl/worksheets/sheet1.xml', deflated: await deflated(size, true), size }]);
      writeFileSync(file, book);
      rows.push(await withProgram('ledvik_data_scrubber', async (app) => {
        const { page } = app;
        const project = join(scratch, `project-${size}`);
        mkdirSync(project, { recursive: true });
        app.answerDialogs([project, [file]]);
        const button = (name) => page.getByRole('button', { name, exact: true });
        await page.getByRole('button', { name: /^Choose Excel files/ }).click();
        await button('Browse…').click();
        await page.locator('input[placeholder="No folder selected"]').and(page.locator(`[value="${project}"]`)).waitFor();
        await page.getByLabel('Project name (e.g. client code - never use it to store the real client name if you prefer)').fill('BENCH-1');
        await page.getByLabel('Vault passphrase (min 8 characters - it cannot be recovered if lost)').fill('correct horse battery');
        await page.getByLabel('Confirm passphrase').fill('correct horse battery');
        await button('Create project').click();
        await page.getByRole('heading', { name: 'BENCH-1' }).waitFor();
        await button('Add Excel files…').click();
        await page.locator('.workbook').getByText('not scanned yet').waitFor();
        return {
          label: `scrubber scan of a ${Math.round(book.length / 1024)} KiB zip ${label}`, size: book.length,
          ...(await measured(app, async () => {
            await button('Scan workbooks').click();
            await page.getByText('1 file(s) could not be read - see the file list. The rest were scanned.').waitFor({ timeout: 120_000 });
            return { outcome: `refused: ${(await page.locator('.workbook').innerText()).split('\n').filter((l) => /could not|unpacks|XLSX/i.test(l)).join(' ')}` };
          })),
        };
      }));
    }
    return rows;
  },
  async 'vat-own-file'(scratch) {
    const rows = [];
    for (const [label, size] of [['at the limit', 64 * MiB], ['one byte past', 64 * MiB + 1], ['1 GB', 1_000_000_000]]) {
      rows.push(await withProgram('ledvik_vat_desk', async (app) => {
        const folder = join(app.env.APPDATA ?? app.env.LOCALAPPDATA, 'com.ledvik.vatdesk');
        mkdirSync(folder, { recursive: true });
        // A valid document of the size: a list of numbers.
        const file = join(folder, 'vat-desk-workbook.json');
        const fd = openSync(file, 'w');
        let written = writeSync(fd, '{"version":2,"clients":[],"pad":[');
        const block = Buffer.from('1234567,'.repeat(131072));
        const end = '0]}';
        while (written + block.length + end.length <= size) written += writeSync(fd, block);
        written += writeSync(fd, ' '.repeat(size - written - end.length));
        writeSync(fd, end);
        closeSync(fd);
        return {
          label: `VAT desk own workbook ${label}`, size,
          ...(await measured(app, () =>
            inPage(app, () => window.__LEDVIK__.invoke('load_vat_workbook', {}).then((r) => ({ outcome: `read (notice ${r.recoveryNotice})` }), (e) => ({ outcome: `refused: ${e}` }))),
          )),
        };
      }));
    }
    return rows;
  },
};

async function withProgram(program, run) {
  const iso = isolatedEnvironment();
  const app = await startProgram({ program, isolation: iso, env: iso.env, dialogAnswers: [] });
  try {
    return await run(app);
  } finally {
    await app.stop();
    iso.cleanup();
  }
}

const wanted = process.argv.slice(2);
const scratchRoot = isolatedEnvironment();
const scratch = join(scratchRoot.root, 'files');
mkdirSync(scratch, { recursive: true });
console.log(`load average before: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
console.log('| case | file bytes | program peak MiB | browser peak MiB | seconds | window alive | outcome |');
console.log('| --- | ---: | ---: | ---: | ---: | --- | --- |');
for (const [name, run] of Object.entries(cases)) {
  if (wanted.length > 0 && !wanted.includes(name)) continue;
  for (const row of await run(scratch)) {
    console.log(`| ${row.label} | ${row.size.toLocaleString('en-ZA')} | ${row.programMiB} | ${row.browserMiB} | ${row.seconds} | ${row.alive ? 'yes' : 'NO'} | ${shown(row.outcome)} |`);
  }
}
console.log(`load average after: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
scratchRoot.cleanup();
