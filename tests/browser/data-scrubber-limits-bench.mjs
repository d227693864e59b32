// The data scrubber's own file rows at its limits, in the real program: a
// file's bytes written through write_file_b64 from the page (raw beside the
// path, or, for a program built before, as base64 text), and valid client
// workbooks of 50 MiB (past the read limit) and 24 MiB (near it) added and
// scanned. The peaks of the program and of its browser are sampled every
// 0.1 s from /proc. A benchmark, not a test: run by hand after a build.
//
//   LEDVIK_BIN=$PWD/build/bin node tests/browser/data-scrubber-limits-bench.mjs [write | workbook]
//   LEDVIK_BIN=<an earlier build> ... write base64      (the write as text, for a baseline)

import { mkdirSync, statSync, writeFileSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import { loadavg } from 'node:os';
import { basename, join } from 'node:path';
import { strToU8, zipSync } from 'fflate';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { newProjectWithWorkbook, withPeaks } from './data-scrubber-bench-steps.mjs';

const MiB = 1 << 20;
const PASS = 'correct horse battery';

/** The stage's outcome, the peaks and its time, and whether the window still answers after it. */
async function measured(app, run) {
  const started = performance.now();
  const result = await withPeaks(app, run);
  const seconds = ((performance.now() - started) / 1000).toFixed(2);
  const alive = await app.page.evaluate(() => 1 + 1).then((v) => v === 2, () => false);
  return { ...result, outcome: result.failed ? `failed: ${result.outcome}` : result.outcome, seconds, alive };
}

async function withProgram(dialogAnswers, run) {
  const iso = isolatedEnvironment();
  const app = await startProgram({ program: 'ledvik_data_scrubber', isolation: iso, env: iso.env, dialogAnswers });
  try {
    return await run(app, iso);
  } finally {
    await app.stop();
    iso.cleanup();
  }
}

const rows = [];
const row = (label, size, result) => rows.push({ label, size, ...result });

/** write_file_b64 of `size` bytes made in the page, as the page's client sends them. */
async function writeRow(size, asText) {
  await withProgram([], async (app, iso) => {
    const target = join(iso.root, 'client', 'sanitized-output', 'book.xlsx');
    const result = await measured(app, () =>
      app.page.evaluate(
        async ([path, length, text]) => {
          const bytes = new Uint8Array(length);
          for (let at = 0; at < length; at += 65_536) crypto.getRandomValues(bytes.subarray(at, Math.min(length, at + 65_536)));
          let args;
          if (text) {
            let binary = '';
            for (let at = 0; at < length; at += 32_768) binary += String.fromCharCode(...bytes.subarray(at, at + 32_768));
            args = { path, dataB64: btoa(binary), overwrite: true };
          } else {
            args = { path, bytes, overwrite: true, [Symbol.for('ledvik.bytesArgument')]: 'bytes' };
          }
          return window.__LEDVIK__.invoke('write_file_b64', args).then(() => 'written', (error) => `refused: ${error}`);
        },
        [target, size, asText],
      ),
    );
    const written = result.outcome === 'written' ? statSync(target).size : 0;
    row(`write_file_b64 ${asText ? 'as base64 text' : 'raw'}`, size, { ...result, outcome: `${result.outcome} (${written.toLocaleString('en-ZA')} bytes on disk)` });
  });
}

/**
 * A valid workbook of about `target` bytes: one sheet of rows of a name, an
 * account number and a random reference text (written inline, so the sheet
 * itself holds them), packed as a spreadsheet program packs it.
 */
function bigWorkbook(path, target) {
  const rows = [];
  let size = 0;
  for (let r = 1; size < target * 0.91; r += 1) {
    const reference = randomBytes(60).toString('base64');
    const row = `<row r="${r}"><c r="A${r}" t="inlineStr"><is><t>Nomsa Dlamini ${r}</t></is></c><c r="B${r}" t="inlineStr"><is><t>${10_000_000_000 + r}</t></is></c><c r="C${r}" t="inlineStr"><is><t>${reference}</t></is></c></row>`;
    rows.push(row);
    size += reference.length;
  }
  const sheet = `<?xml version="1.0" encoding="UTF-8" standalone="yes"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>${rows.join('')}</sheetData></worksheet>`;
  const files = {
    '[Content_Types].xml': strToU8('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>'),
    '_rels/.rels': strToU8('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>'),
    'xl/workbook.xml': strToU8('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Ledger" sheetId="1" r:id="rId1"/></sheets></workbook>'),
    'xl/_rels/workbook.xml.rels': strToU8('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>'),
    'xl/worksheets/sheet1.xml': strToU8(sheet),
  };
  writeFileSync(path, zipSync(files, { level: 6 }));
}

/** The workbook added to a new project and scanned from the window; what the file list says. */
async function scanRow(label, file) {
  const size = statSync(file).size;
  const iso = isolatedEnvironment();
  const folder = join(iso.root, 'Project');
  mkdirSync(folder, { recursive: true });
  const app = await startProgram({ program: 'ledvik_data_scrubber', isolation: iso, env: iso.env, dialogAnswers: [folder, [file]] });
  try {
    const { page } = app;
    const button = (name) => page.getByRole('button', { name, exact: true });
    await newProjectWithWorkbook(page, folder, basename(file), PASS);
    const result = await measured(app, async () => {
      await button('Scan workbooks').click();
      const reviewed = page.getByRole('heading', { name: 'Review what Ledvik found' });
      const refused = page.getByText('1 file could not be read - see the file list. The rest were scanned.');
      await Promise.race([reviewed.waitFor({ timeout: 600_000 }), refused.waitFor({ timeout: 600_000 })]);
      if (await reviewed.isVisible()) return 'scanned';
      return `refused: ${(await page.locator('.workbook').innerText()).split('\n').filter((l) => /could not|larger|unpack|MB/i.test(l)).join(' ')}`;
    });
    row(label, size, result);
  } finally {
    await app.stop();
    iso.cleanup();
  }
}

const [only, form] = process.argv.slice(2);
console.log(`load average before: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
if (only !== 'workbook') {
  for (const size of [25 * MiB, 100 * MiB]) await writeRow(size, form === 'base64');
}
if (only !== 'write') {
  const scratch = isolatedEnvironment();
  try {
    const file = join(scratch.root, 'Client ledger 50 MiB.xlsx');
    bigWorkbook(file, 50 * MiB);
    await scanRow('a valid client workbook past the read limit', file);
    const at = join(scratch.root, 'Client ledger at the limit.xlsx');
    bigWorkbook(at, 24 * MiB);
    await scanRow('a valid client workbook near the read limit', at);
  } finally {
    scratch.cleanup();
  }
}
console.log('| case | file bytes | program peak MiB | browser peak MiB | seconds | window alive | outcome |');
console.log('| --- | ---: | ---: | ---: | ---: | --- | --- |');
for (const r of rows) {
  console.log(`| ${r.label} | ${r.size.toLocaleString('en-ZA')} | ${r.programMiB} | ${r.browserMiB} | ${r.seconds} | ${r.alive ? 'yes' : 'NO'} | ${r.outcome} |`);
}
console.log(`load average after: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
