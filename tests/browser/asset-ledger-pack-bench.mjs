// The audit pack of a large register in the asset ledger's window: the pack
// and its bytes built in the shipped worker, against the register schedule
// alone built on the page, and the longest gap of a 10 ms page timer while
// the worker works. One run; the figures are printed, not asserted.
//
//   LEDVIK_BIN=$PWD/build/bin flock /tmp/bench.lock node tests/browser/asset-ledger-pack-bench.mjs [assets]

import { readFileSync } from 'node:fs';
import { startProgram } from './harness.mjs';
import { loadPackPage, packPageFiles } from './asset-ledger-pack-bundle.mjs';

const count = Number(process.argv[2] ?? 20000);
const files = await packPageFiles();
const app = await startProgram({ program: 'ledvik_asset_ledger' });
try {
  await loadPackPage(app.page, files);
  const r = await app.page.evaluate((n) => window.__assetPack.bench(n), count);
  const ms = (v) => `${v.toFixed(0)} ms`;
  console.log(`assets ${r.count}, schedule rows ${r.rows}, workbook ${(r.bytes / 1e6).toFixed(1)} MB, worker replies ${r.workerReplies}`);
  console.log(`register schedule alone on the page: ${ms(r.scheduleMs)}`);
  console.log(`pack in the worker: ${ms(r.packMs)}; pack and bytes in the worker: ${ms(r.workerMs)}`);
  console.log(`ratio (worker pack and bytes / schedule on the page): ${(r.workerMs / r.scheduleMs).toFixed(1)}`);
  console.log(`longest gap of the page's 10 ms timer during the worker build: ${ms(r.longestGapMs)}`);
  console.log(`for comparison, pack and bytes on the page: ${ms(r.pageMs)}`);
  console.log(`a structured copy on the page of the register: ${ms(r.registerCloneMs)}, of the pack: ${ms(r.packCloneMs)}`);
  console.log(`load average: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
} finally {
  await app.stop();
}
