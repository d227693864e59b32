// Benchmark (run by hand, not a test): the import wizard's whole reading and
// preparation of a five-page returned sheet (four written issue pages and
// the close page) in the fuel register's window, against page recognition
// of the same pages alone; one run each with a recognizer of its own, and
// their ratio (the wizard's own overhead).
//   LEDVIK_BIN=build/bin flock /tmp/bench.lock node tests/browser/fuel-register-import-bench.mjs

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { invokeFrom, isolatedEnvironment, startProgram } from './harness.mjs';
import { loadImportPage } from './fuel-register-import-window.mjs';

const iso = isolatedEnvironment();
const app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
try {
  const { page } = app;
  await loadImportPage(page);
  const html = await page.evaluate(() => window.__fuelImport.benchHtml());
  const printed = await invokeFrom(page, 'render_sheet_pdf', { html, suggestedName: 'BOER-TA1-2026-W28' });
  assert.equal(printed.ok, true, JSON.stringify(printed.error));
  const read = await invokeFrom(page, 'read_returned_weekly_sheet_pdf', { sourcePath: printed.value });
  assert.equal(read.ok, true, JSON.stringify(read.error));
  const r = await page.evaluate((b) => window.__fuelImport.bench(b), read.value);
  const load = readFileSync('/proc/loadavg', 'utf8').trim();
  console.log(`whole reading and preparation, ${r.pages} pages: ${r.wholeMs.toFixed(0)} ms (${r.rows} printed rows in the run)`);
  console.log(`recognisePage alone, same pages:    ${r.recogniseMs.toFixed(0)} ms`);
  console.log(`ratio whole / recognition:          ${r.ratio.toFixed(2)}`);
  console.log(`load average: ${load}`);
} finally {
  await app.stop();
  iso.cleanup();
}
