// Benchmark (run by hand, not a test): page recognition of a full issue page
// (every printed row written) in the fuel register's window, against the
// recognition worker reading the same distinct crops alone, on one warmed
// worker; one run, and their ratio.
//   LEDVIK_BIN=build/bin flock /tmp/bench.lock node tests/browser/fuel-register-handwriting-bench.mjs

import { readFileSync } from 'node:fs';
import { printSheet, startHandwritingWindow } from './fuel-register-handwriting-window.mjs';

const window = await startHandwritingWindow();
try {
  const { page } = window.app;
  const html = await page.evaluate(() => window.__fuelHandwriting.fullSheet());
  const bytes = await printSheet(page, html);
  const r = await page.evaluate((b) => window.__fuelHandwriting.benchmark(b), bytes);
  const load = readFileSync('/proc/loadavg', 'utf8').trim();
  console.log(`recognisePage, full issue page: ${r.pageMs.toFixed(0)} ms (${r.occupiedRows} occupied rows, ${r.crops} distinct crops read)`);
  console.log(`engine alone, same crops:      ${r.engineMs.toFixed(0)} ms`);
  console.log(`ratio page / engine:           ${(r.pageMs / r.engineMs).toFixed(2)}`);
  console.log(`load average: ${load}`);
} finally {
  await window.app.stop();
  window.iso.cleanup();
}
