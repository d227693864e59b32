// Benchmark (run by hand, not a test): the asset ledger's plain import of
// large files, chosen with the Import page's own "Choose a file" button. In a
// fresh program each: a CSV of 130,000 asset rows, a workbook with one tab of
// 130,000 rows, a CSV of 300,000 rows (the import's row limit, with its
// heading line one record past it) and one of 299,999 rows, and a 20 MB
// workbook of many small sheets. The peaks of the program and of its browser
// are read from /proc every 50 ms (the shared `measured`), from the click
// until the screen shows its staging summary or its warnings. The import's
// time is read on the page's own clock, as its parse is: from the click on
// "Choose a file" to the summary (or the warning) drawn and the window free
// for its next task; the harness's own time, which adds the waits of its
// polling for the summary, is given beside it. Beside each import, the
// program's own parse of the same file in a fresh program (the reader's
// commands alone, as the page calls them, nothing staged) and the import's
// time over it, and LibreOffice converting the same file, as the peer.
//
//   LEDVIK_BIN=$PWD/build/bin flock /tmp/bench.lock node tests/browser/asset-ledger-import-bench.mjs [case ...]
//
// The files are written once under /tmp/asset-import-bench and reused.

import { createWriteStream, existsSync, mkdirSync, statSync, writeFileSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { once } from 'node:events';
import ExcelJS from 'exceljs';
import { startProgram } from './harness.mjs';
import { benchRegisterHome } from './asset-ledger-bench-register.mjs';
import { measured } from './process-memory.mjs';

const folder = '/tmp/asset-import-bench';
mkdirSync(folder, { recursive: true });
const classes = ['Computer', 'Machinery', 'Motor vehicles', 'Furniture & fittings', 'Office equipment'];
const headings = ['Code', 'Description', 'Asset Class', 'Purchase Date', 'Cost', 'Useful Life', 'Location', 'Serial Number', 'Supplier', 'Notes'];
const pad = (n) => String(n).padStart(2, '0');
const assetRow = (i) => [
  `A${String(i + 1).padStart(7, '0')}`,
  `Asset number ${i + 1} of the register`,
  classes[i % classes.length],
  `20${pad(10 + (i % 14))}-${pad((i % 12) + 1)}-${pad((i % 27) + 1)}`,
  (10000 + (i % 977) * 13.37).toFixed(2),
  String(3 + (i % 10)),
  `Branch ${i % 40} floor ${i % 7}`,
  `SN-${(i * 7919) % 1000003}-${i}`,
  `Supplier ${(i * 31) % 501} (Pty) Ltd`,
  `Taken on from the old register, line ${i + 1}`,
];

// `columns` of the headings: the row-limit files keep the first six, so that
// 300,000 rows stay within the picker's 50 MB.
async function writeCsv(name, count, columns = headings.length) {
  const path = join(folder, name);
  if (existsSync(path)) return path;
  const out = createWriteStream(path);
  out.write(`${headings.slice(0, columns).join(',')}\n`);
  for (let i = 0; i < count; i++) {
    if (!out.write(`${assetRow(i).slice(0, columns).map((v) => (v.includes(',') ? `"${v}"` : v)).join(',')}\n`)) await once(out, 'drain');
  }
  out.end();
  await once(out, 'finish');
  return path;
}

async function writeOneTab(name, count, columns = headings.length) {
  const path = join(folder, name);
  if (existsSync(path)) return path;
  const book = new ExcelJS.stream.xlsx.WorkbookWriter({ filename: path, useSharedStrings: true });
  const sheet = book.addWorksheet('Assets');
  sheet.addRow(headings.slice(0, columns)).commit();
  for (let i = 0; i < count; i++) {
    const row = assetRow(i);
    sheet.addRow([row[0], row[1], row[2], new Date(`${row[3]}T00:00:00Z`), Number(row[4]), Number(row[5]), ...row.slice(6)].slice(0, columns)).commit();
  }
  sheet.commit();
  await book.commit();
  return path;
}

// Many small sheets: 250 tabs (the workbook reader takes up to 256) of 660
// rows, with texts that do not repeat, to about 20 MB.
async function writeMany(name) {
  const path = join(folder, name);
  if (existsSync(path)) return path;
  const book = new ExcelJS.stream.xlsx.WorkbookWriter({ filename: path, useSharedStrings: true });
  let n = 0;
  const noise = (i) => Math.imul(i + 1, 2654435761).toString(36) + Math.imul(i + 7, 40503).toString(36);
  for (let s = 0; s < 250; s++) {
    const sheet = book.addWorksheet(`Tab ${s + 1}`);
    sheet.addRow(headings).commit();
    for (let r = 0; r < 660; r++, n++) {
      const row = assetRow(n);
      sheet.addRow([row[0], `${row[1]} ${noise(n)}`, row[2], new Date(`${row[3]}T00:00:00Z`), Number(row[4]), Number(row[5]), `${row[6]} ${noise(n + 1)}`, `${row[7]}${noise(n + 2)}`, `${row[8]} ${noise(n + 3)}`, `${row[9]} ${noise(n + 4)} ${noise(n + 5)}`]).commit();
    }
    sheet.commit();
  }
  await book.commit();
  return path;
}

// A fresh program on the bench register's dashboard, whose file dialog answers `path`.
async function openBenchRegister(path) {
  const iso = benchRegisterHome(0);
  const app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [path] });
  app.page.setDefaultTimeout(900000);
  await app.page.getByRole('button', { name: /^\d\d\s*Big Ltd/ }).click();
  await app.page.getByRole('heading', { name: 'Dashboard' }).waitFor();
  return { app, iso };
}

async function importRow(label, path) {
  const { app, iso } = await openBenchRegister(path);
  try {
    const { page } = app;
    await page.getByRole('navigation', { name: 'Register' }).getByRole('button', { name: 'Import' }).click();
    // The longest time the page's main thread did not come back to a 10 ms
    // timer: the longest freeze. On the page's clock: the click, and the
    // summary or a warning drawn and the window's next task run after it.
    await page.evaluate(() => {
      const probe = { last: performance.now(), longest: 0, clicked: 0, shown: 0 };
      window.__freezeProbe = probe;
      setInterval(() => {
        const now = performance.now();
        probe.longest = Math.max(probe.longest, now - probe.last);
        probe.last = now;
      }, 10);
      const seen = () => document.querySelector('[aria-label="Staging summary"], [role="alert"]');
      const watch = new MutationObserver(() => {
        if (!seen() || probe.clicked === 0) return;
        watch.disconnect();
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => (probe.shown = performance.now());
          channel.port2.postMessage(null);
        });
      });
      watch.observe(document.body, { subtree: true, childList: true, attributes: true });
    });
    await page.getByRole('button', { name: 'Choose a file' }).evaluate((choose) => {
      choose.addEventListener('click', () => (window.__freezeProbe.clicked = performance.now()), { capture: true, once: true });
    });
    const row = await measured(app, async () => {
      await page.getByRole('button', { name: 'Choose a file' }).click();
      const summary = page.getByRole('region', { name: 'Staging summary' });
      const warning = page.getByRole('alert');
      await summary.or(warning).first().waitFor();
      const words = [];
      if (await warning.count()) words.push((await warning.first().innerText()).replace(/\s+/g, ' ').slice(0, 220));
      const parsed = page.getByText(/[\d\s]+ rows parsed/);
      if (await parsed.count()) words.push(await parsed.first().innerText());
      return { outcome: words.join(' · ') };
    });
    await page.waitForFunction(() => window.__freezeProbe.shown > 0);
    const { freeze, onPage } = await page.evaluate(() => {
      const probe = window.__freezeProbe;
      return { freeze: probe.longest / 1000, onPage: (probe.shown - probe.clicked) / 1000 };
    });
    return { label, path, bytes: statSync(path).size, freeze: freeze.toFixed(2), onPage, ...row };
  } finally {
    await app.stop();
    iso.cleanup();
  }
}

// The program's own parse of the same file with no screen work, in a fresh
// program on the same page: the pick (the file's bytes into the page) and
// then the reader's commands alone, as the Import page calls them: the file
// opened, then asked for about 100,000 cells at a time until every sheet's
// last piece has come. A build without the CSV opening (an older one, for a
// before-and-after run) reads a CSV in one call and a workbook 400,000 cells
// at a time of whole sheets, as its page did. Nothing is staged or drawn.
async function parseAlone(path) {
  const { app, iso } = await openBenchRegister(path);
  try {
    const { page } = app;
    return await page.evaluate(async (workbook) => {
      const invoke = (name, args) => window.__LEDVIK__.invoke(name, args);
      const withBytes = (bytes) => ({ bytes, [Symbol.for('ledvik.bytesArgument')]: 'bytes' });
      // Whether this build opens a CSV to be read in pieces.
      const paged = await invoke('open_import_csv', withBytes(new TextEncoder().encode('a\n'))).then(
        () => true,
        () => false,
      );
      const started = performance.now();
      const picked = await invoke('pick_import_file', { kind: 'assets' });
      const read = performance.now();
      let cells = 0;
      if (!workbook && !paged) {
        const grid = await invoke('read_import_csv', withBytes(picked.bytes));
        cells = grid.sheets.reduce((n, s) => n + s.cells.length, 0);
      } else {
        // A file past the limits is refused as it is opened: its parse ends there.
        const opened = await invoke(workbook ? 'open_import_workbook' : 'open_import_csv', withBytes(picked.bytes)).catch(() => ({ sheets: [] }));
        for (let got = 0; got < opened.sheets.length; ) {
          const { sheets } = await invoke('read_import_workbook_sheets', { reading: opened.reading, cells: paged ? 100000 : 400000 });
          if (sheets.length === 0) break;
          got += sheets.filter((s) => s.more !== true).length;
          cells += sheets.reduce((n, s) => n + s.cells.length, 0);
        }
        if (opened.reading !== undefined) await invoke('close_import_workbook', { reading: opened.reading }).catch(() => undefined);
      }
      const ended = performance.now();
      return { withPick: (ended - started) / 1000, parse: (ended - read) / 1000, cells };
    }, /\.xlsx$/i.test(path));
  } finally {
    await app.stop();
    iso.cleanup();
  }
}

const cases = {
  'csv-130000': async () => importRow('CSV, 130,000 rows', await writeCsv('assets-130000.csv', 130000)),
  'xlsx-130000': async () => importRow('xlsx, one tab of 130,000 rows', await writeOneTab('assets-130000.xlsx', 130000)),
  'csv-299999': async () => importRow('CSV, 299,999 rows and its headings (300,000 records)', await writeCsv('short-299999.csv', 299999, 6)),
  'csv-300000': async () => importRow('CSV, 300,000 rows and its headings (one record past the limit)', await writeCsv('short-300000.csv', 300000, 6)),
  'xlsx-299999': async () => importRow('xlsx, one tab of 299,999 rows and its headings (row 300,000)', await writeOneTab('short-299999.xlsx', 299999, 6)),
  'xlsx-300000': async () => importRow('xlsx, one tab of 300,000 rows and its headings (row 300,001)', await writeOneTab('short-300000.xlsx', 300000, 6)),
  many: async () => importRow('many.xlsx, 250 sheets of 660 rows', await writeMany('many.xlsx')),
};
const chosen = process.argv.slice(2).length ? process.argv.slice(2) : Object.keys(cases);

// The peer: LibreOffice reading the same file and writing it out again
// (a CSV as a workbook, a workbook as a CSV), with its own profile, warmed once.
const office = join(folder, 'office');
mkdirSync(join(office, 'out'), { recursive: true });
const officeProfile = `-env:UserInstallation=file://${join(office, 'profile')}`;
function officeSeconds(path) {
  const started = performance.now();
  const to = /\.xlsx$/i.test(path) ? 'csv' : 'xlsx';
  const run = spawnSync('soffice', [officeProfile, '--headless', '--convert-to', to, '--outdir', join(office, 'out'), path], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`soffice failed: ${run.stderr}`);
  return (performance.now() - started) / 1000;
}
writeFileSync(join(office, 'warm.csv'), 'a,b\n1,2\n');
officeSeconds(join(office, 'warm.csv'));

console.log(`load average before: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
console.log(spawnSync('soffice', ['--version'], { encoding: 'utf8' }).stdout.trim());
console.log("| case | file bytes | program peak MiB | browser peak MiB | seconds on the page's clock (the harness's) | longest freeze s | program's own parse s (with the pick) | import ÷ parse (÷ parse with the pick) | LibreOffice converting it s | window alive | the screen's words |");
console.log('| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | --- | --- |');
for (const name of chosen) {
  const row = await cases[name]();
  const own = await parseAlone(row.path);
  const peer = officeSeconds(row.path);
  const ratio = (base) => (row.onPage / base).toFixed(2);
  console.log(
    `| ${row.label} | ${row.bytes.toLocaleString('en-ZA')} | ${row.programMiB} | ${row.browserMiB} | ${row.onPage.toFixed(2)} (${row.seconds}) | ${row.freeze} | ${own.parse.toFixed(2)} (${own.withPick.toFixed(2)}) | ${ratio(own.parse)} (${ratio(own.withPick)}) | ${peer.toFixed(2)} | ${row.alive ? 'yes' : 'NO'} | ${row.outcome} |`,
  );
}
console.log(`load average after: ${loadavg().map((l) => l.toFixed(2)).join(' ')}`);
