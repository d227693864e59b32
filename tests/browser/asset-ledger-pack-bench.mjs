// The audit pack of a large register in the asset ledger's window: the pack
// and its bytes built in the shipped worker, against the register schedule
// alone built on the page, and the longest gap of a 10 ms page timer while
// the worker works. In the same run, LibreOffice converts the pack workbook
// this build wrote to xlsx (read and written again, styles and all), after a
// warm-up conversion that makes its profile. With BEFORE naming the root of
// another copy of the sources (an earlier commit's), that copy's page is
// bundled too and timed in turns with this one. ROUNDS rounds (3 unless
// given); each prints its figures and the load, then the minimum and median
// of each figure. The figures are printed, not asserted.
//
//   LEDVIK_BIN=$PWD/build/bin flock /tmp/bench.lock node tests/browser/asset-ledger-pack-bench.mjs [assets]
//   BEFORE=/tmp/sources-before ROUNDS=5 ... node tests/browser/asset-ledger-pack-bench.mjs 20000

import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { startProgram } from './harness.mjs';
import { bundleTestPage, loadTestPage } from './page-bundle.mjs';

const count = Number(process.argv[2] ?? 20000);
const rounds = Number(process.env.ROUNDS ?? 3);
const here = resolve(import.meta.dirname, '..', '..');
const work = mkdtempSync(join(tmpdir(), 'ledvik-pack-bench-'));

// The pack page of a copy of the sources, with the pack's bytes as base64 beside it.
async function bundleOf(root, name) {
  const entry = join(work, `${name}.ts`);
  writeFileSync(
    entry,
    `import '${root}/tests/browser/asset-ledger-pack-page.ts';
import { AuditPackClient } from '${root}/apps/asset-ledger/ui/src/pack';
import { fixtureYear, largeRegister } from '${root}/apps/asset-ledger/ui/src/pack/packFixture.test-support';
async function packBytes(n: number): Promise<string> {
  const client = new AuditPackClient();
  const options = { generatedAt: '2026-03-01T10:00:00.000Z', appVersion: '1.1.1', projectionDisclaimer: null };
  const bytes = await client.requestAuditPackBytes(await client.requestAuditPack(largeRegister(n), fixtureYear, options));
  let text = '';
  for (let at = 0; at < bytes.length; at += 0x8000) text += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
  return btoa(text);
}
Object.assign(window, { __packBytes: packBytes });
`,
  );
  return bundleTestPage({ appFolder: join(root, 'apps', 'asset-ledger', 'ui'), entry, base: '/__pack/' });
}

const variants = [{ name: 'this build', files: await bundleOf(here, 'current') }];
if (process.env.BEFORE) variants.push({ name: 'before', files: await bundleOf(resolve(process.env.BEFORE), 'before') });

/** One window: the page's bench at `count` assets, and the pack's bytes when asked for. */
async function measure(variant, withBytes) {
  const app = await startProgram({ program: 'ledvik_asset_ledger' });
  try {
    await loadTestPage(app.page, variant.files, '/__pack/', '__assetPack');
    const r = await app.page.evaluate((n) => window.__assetPack.bench(n), count);
    const bytes = withBytes ? Buffer.from(await app.page.evaluate((n) => window.__packBytes(n), count), 'base64') : null;
    return { r, bytes };
  } finally {
    await app.stop();
  }
}

const office = join(work, 'office');
const profile = `-env:UserInstallation=file://${join(office, 'profile')}`;
const soffice = (file) => {
  const started = performance.now();
  const run = spawnSync('soffice', [profile, '--headless', '--convert-to', 'xlsx', '--outdir', join(office, 'out'), file], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`soffice failed: ${run.stderr}`);
  return performance.now() - started;
};

const ms = (v) => `${v.toFixed(0)} ms`;
const seconds = (v) => `${(v / 1000).toFixed(2)} s`;
const figures = new Map();
const note = (name, value) => figures.set(name, [...(figures.get(name) ?? []), value]);
let packFile = null;
try {
  for (let round = 1; round <= rounds; round += 1) {
    // Alternate which variant goes first, so neither always runs on the warmer machine.
    const order = round % 2 === 1 ? variants : [...variants].reverse();
    for (const variant of order) {
      const { r, bytes } = await measure(variant, packFile === null && variant === variants[0]);
      if (bytes) {
        packFile = join(work, 'pack.xlsx');
        writeFileSync(packFile, bytes);
        writeFileSync(join(work, 'warm.csv'), 'a,b\n1,2\n');
        soffice(join(work, 'warm.csv'));
      }
      console.log(`round ${round}, ${variant.name}: assets ${r.count}, schedule rows ${r.rows}, workbook ${(r.bytes / 1e6).toFixed(1)} MB, worker replies ${r.workerReplies}`);
      console.log(`  register schedule alone on the page: ${ms(r.scheduleMs)}`);
      console.log(`  pack in the worker: ${ms(r.packMs)}; pack and bytes in the worker: ${ms(r.workerMs)}`);
      console.log(`  longest gap of the page's 10 ms timer during the worker build: ${ms(r.longestGapMs)}`);
      console.log(`  pack and bytes on the page: ${ms(r.pageMs)}; a structured copy of the register: ${ms(r.registerCloneMs)}, of the pack: ${ms(r.packCloneMs)}`);
      note(`${variant.name}: pack and bytes in the worker`, r.workerMs);
      note(`${variant.name}: pack in the worker`, r.packMs);
      note(`${variant.name}: pack and bytes on the page`, r.pageMs);
    }
    const officeMs = soffice(packFile);
    console.log(`round ${round}, LibreOffice converting this build's pack workbook to xlsx: ${seconds(officeMs)}`);
    note('LibreOffice converting the pack workbook to xlsx', officeMs);
    note('ratio: this build (worker) / LibreOffice', figures.get('this build: pack and bytes in the worker').at(-1) / officeMs);
    console.log(`  load average: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}

console.log(`LibreOffice ${spawnSync('soffice', ['--version'], { encoding: 'utf8' }).stdout.trim()}; ${rounds} rounds at ${count} assets:`);
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
for (const [name, values] of figures) {
  const show = name.startsWith('ratio') ? (v) => `${v.toFixed(2)}×` : seconds;
  console.log(`  ${name}: min ${show(Math.min(...values))}, median ${show(median(values))} (${values.map(show).join(', ')})`);
}
