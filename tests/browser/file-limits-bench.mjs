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
import { createHash } from 'node:crypto';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { createDeflateRaw, createDeflate } from 'node:zlib';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { pdfOfObjects, textLinePdf } from './hand-pdf.mjs';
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

const pdf = textLinePdf;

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

/** A one-page PDF whose content draws a picture inline that declares `width` x `height` RGB pixels. */
function inlineImagePdf(width, height) {
  const content = `q 100 0 0 100 72 600 cm BI /W ${width} /H ${height} /CS /RGB /BPC 8 ID x EI Q`;
  return pdfOfObjects([
    ['<< /Type /Catalog /Pages 2 0 R >>'],
    ['<< /Type /Pages /Kids [3 0 R] /Count 1 >>'],
    ['<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>'],
    [`<< /Length ${content.length} >>\nstream\n${content}\nendstream`],
  ]);
}

function rc4(key, data) {
  const box = [...Array(256).keys()];
  for (let i = 0, j = 0; i < 256; i++) {
    j = (j + box[i] + key[i % key.length]) & 255;
    [box[i], box[j]] = [box[j], box[i]];
  }
  const out = Buffer.alloc(data.length);
  for (let n = 0, i = 0, j = 0; n < data.length; n++) {
    i = (i + 1) & 255;
    j = (j + box[i]) & 255;
    [box[i], box[j]] = [box[j], box[i]];
    out[n] = data[n] ^ box[(box[i] + box[j]) & 255];
  }
  return out;
}

/** A one-page PDF encrypted (RC4, 40 bits, empty user password) whose page content is `deflatedContent` once decrypted. */
function encryptedPdf(deflatedContent) {
  const pad = Buffer.from('28BF4E5E4E758A4164004E56FFFA01082E2E00B6D0683E802F0CA9FE6453697A', 'hex');
  const id = Buffer.from([...Array(16).keys()]);
  const md5 = (...parts) => createHash('md5').update(Buffer.concat(parts)).digest();
  const owner = rc4(md5(Buffer.from('owner'), pad.subarray(0, 27)).subarray(0, 5), pad);
  const permissions = Buffer.alloc(4);
  permissions.writeInt32LE(-4);
  const key = md5(pad, owner, permissions, id).subarray(0, 5);
  const user = rc4(key, pad);
  const sealed = rc4(md5(key, Buffer.from([4, 0, 0, 0, 0])).subarray(0, 10), deflatedContent);
  return pdfOfObjects(
    [
      ['<< /Type /Catalog /Pages 2 0 R >>'],
      ['<< /Type /Pages /Kids [3 0 R] /Count 1 >>'],
      ['<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>'],
      [`<< /Filter /FlateDecode /Length ${sealed.length} >>\nstream\n`, sealed, '\nendstream'],
      [`<< /Filter /Standard /V 1 /R 2 /O <${owner.toString('hex')}> /U <${user.toString('hex')}> /P -4 >>`],
    ],
    '1.4',
    `/Encrypt 5 0 R /ID [<${id.toString('hex')}> <${id.toString('hex')}>] `,
  );
}

const crcTable = [...Array(256).keys()].map((n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function pngChunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])));
  return Buffer.concat([head, data, crc]);
}
/** A black RGB PNG of `width` x `height` pixels that any decoder reads. */
async function blackPng(width, height) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  // Every row: filter 0 and its zero bytes.
  const pixels = await deflated(height * (1 + width * 3), false);
  return Buffer.concat([signature, pngChunk('IHDR', header), pngChunk('IDAT', pixels), pngChunk('IEND', Buffer.alloc(0))]);
}

/** Writes a valid JSON document of exactly `size` bytes: `head`, a list of numbers, then `tail`. */
function jsonOfSize(file, size, head, tail) {
  const fd = openSync(file, 'w');
  let written = writeSync(fd, head);
  const block = Buffer.from('1234567,'.repeat(131072));
  const end = `0]${tail}`;
  while (written + block.length + end.length <= size) written += writeSync(fd, block);
  written += writeSync(fd, ' '.repeat(size - written - end.length));
  writeSync(fd, end);
  closeSync(fd);
}

// Reads a program's own document through its load command from the page, at
// the program's stored-file limit, one byte past it and at 1 GB.
function ownFileCase({ program, name, limit, place, head, tail, command, args = {} }) {
  return async () => {
    const rows = [];
    for (const [label, size] of [['at the limit', limit], ['one byte past', limit + 1], ['1 GB', 1_000_000_000]]) {
      rows.push(await withProgram(program, async (app) => {
        const file = place(app);
        mkdirSync(join(file, '..'), { recursive: true });
        jsonOfSize(file, size, head, tail);
        return {
          label: `${name} own file ${label}`, size,
          ...(await measured(app, () =>
            inPage(app, ([command, args]) => window.__LEDVIK__.invoke(command, args).then(
              (r) => ({ outcome: `read (answer ${JSON.stringify(r).length} characters: ${JSON.stringify(r).slice(0, 60)})` }),
              (e) => ({ outcome: `refused: ${typeof e === 'string' ? e : JSON.stringify(e)}` })), [command, typeof args === 'function' ? args(file) : args]),
          )),
        };
      }));
    }
    return rows;
  };
}

const localData = (app, ...parts) => join(app.env.LOCALAPPDATA, ...parts);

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
    return readByBoth(file, 'PDF of one stream inflating to 1 GiB', readFileSync(file).length);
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
            await page.getByText('1 file could not be read - see the file list. The rest were scanned.').waitFor({ timeout: 120_000 });
            return { outcome: `refused: ${(await page.locator('.workbook').innerText()).split('\n').filter((l) => /could not|unpacks|XLSX/i.test(l)).join(' ')}` };
          })),
        };
      }));
    }
    return rows;
  },
  'vat-own-file': ownFileCase({
    program: 'ledvik_vat_desk', name: 'VAT desk workbook', limit: 64 * MiB,
    place: (app) => join(app.env.APPDATA ?? app.env.LOCALAPPDATA, 'com.ledvik.vatdesk', 'vat-desk-workbook.json'),
    head: '{"version":2,"clients":[],"pad":[', tail: '}', command: 'load_vat_workbook',
  }),
  'loan-own-file': ownFileCase({
    program: 'ledvik_loan_book', name: 'loan book store', limit: 64 * MiB,
    place: (app) => localData(app, 'com.ledvik.loanbook', 'loans.json'),
    head: '{"revision":1,"pad":[', tail: '}', command: 'read_loan_store',
  }),
  'fuel-own-file': ownFileCase({
    program: 'ledvik_fuel_register', name: 'fuel register workspace', limit: 64 * MiB,
    place: (app) => localData(app, 'com.ledvik.fuelregister', 'workspace.json'),
    head: '{"schemaVersion":2,"revision":1,"activeEntityId":null,"entities":[],"demoSession":null,"pad":[', tail: '}',
    command: 'load_diesel_workspace',
  }),
  'tax-own-file': ownFileCase({
    program: 'tax_return_builder', name: 'tax workbook', limit: 64 * MiB,
    place: (app) => localData(app, 'com.ledvik.taxreturnbuilder', 'Workbooks', 'tax-1767225600000.taxworkbook.json'),
    head: '{"id":"tax-1767225600000","pad":[', tail: '}', command: 'load_tax_workbook', args: { id: 'tax-1767225600000' },
  }),
  'asset-own-file': ownFileCase({
    program: 'ledvik_asset_ledger', name: 'asset register', limit: 128 * MiB,
    place: (app) => localData(app, 'com.ledvik.assetledger', 'clients', 'bench.json'),
    head: '{"assets":[],"pad":[', tail: '}', command: 'load_register',
    args: (file) => ({ path: file }),
  }),
  async 'pdf-inline-image'(scratch) {
    const file = join(scratch, 'inline.pdf');
    writeFileSync(file, inlineImagePdf(100_000, 100_000));
    return readByBoth(file, 'PDF of one inline picture declaring 100,000 x 100,000 pixels', readFileSync(file).length);
  },
  async 'pdf-encrypted-bomb'(scratch) {
    const file = join(scratch, 'sealed_bomb.pdf');
    writeFileSync(file, encryptedPdf(await deflated(1 << 30, false)));
    return readByBoth(file, 'encrypted PDF whose page inflates to 1 GiB once decrypted', readFileSync(file).length);
  },
  async 'photo'(scratch) {
    const rows = [];
    for (const [label, height] of [['at the limit (8,000 x 6,250 pixels)', 6250], ['one row past (8,000 x 6,251)', 6251]]) {
      const file = join(scratch, `photo-${height}.png`);
      writeFileSync(file, await blackPng(8000, height));
      rows.push(await withProgram('ledvik_fuel_register', async (app) => ({
        label: `fuel register photo ${label}`, size: readFileSync(file).length,
        ...(await measured(app, () =>
          inPage(app, async (path) => {
            let bytes;
            try {
              bytes = await window.__LEDVIK__.invoke('read_returned_weekly_sheet_image', { sourcePath: path });
            } catch (e) {
              return { outcome: `refused: ${e}` };
            }
            // Decoded and drawn as the page's intake draws a photo.
            const bitmap = await createImageBitmap(new Blob([bytes]));
            const canvas = document.createElement('canvas');
            canvas.width = bitmap.width;
            canvas.height = bitmap.height;
            const context = canvas.getContext('2d', { willReadFrequently: true });
            context.drawImage(bitmap, 0, 0);
            const data = context.getImageData(0, 0, 1, 1).data;
            const [width, height] = [bitmap.width, bitmap.height];
            bitmap.close();
            canvas.width = 0;
            return { outcome: `read ${bytes.length} bytes, decoded and drawn (${width} x ${height}, a pixel of ${data.length} bytes read back)` };
          }, file),
        )),
      })));
    }
    return rows;
  },
};

// The VAT desk's text reader and the fuel wizard's read, each given `file`.
async function readByBoth(file, what, size) {
  const vat = await withProgram('ledvik_vat_desk', async (app) => ({
    label: `VAT desk, ${what}`, size,
    ...(await measured(app, () => pickAndRead(app, file, { pick: 'pick_vat201_pdfs', pickArgs: { multiple: false }, reader: 'read_pdf_text', readerArgs: { order: 'reading' }, many: true }))),
  }));
  const fuel = await withProgram('ledvik_fuel_register', async (app) => ({
    label: `fuel register wizard read, ${what}`, size,
    ...(await measured(app, () =>
      inPage(app, (path) => window.__LEDVIK__.invoke('read_returned_weekly_sheet_pdf', { sourcePath: path }).then((b) => ({ outcome: `read ${b.length} bytes` }), (e) => ({ outcome: `refused: ${e}` })), file),
    )),
  }));
  return [vat, fuel];
}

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
