// Benchmark, run by hand under the shared bench lock:
//   LEDVIK_BIN=$PWD/build/bin flock /tmp/bench.lock node tests/browser/fuel-register-evidence-bench.mjs
// A ten-page PDF printed by the program read by inspectReturnedPdf in the
// program's window (hashing, every page rendered at 200 DPI, the identity
// read from its QR code, the page turned upright), against PDF.js rendering
// the same pages at 200 DPI alone, in the same window. One run; prints both
// times and their ratio.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { invokeFrom } from './harness.mjs';
import { startEvidenceWindow } from './fuel-register-evidence-window.mjs';

const window = await startEvidenceWindow();
try {
  const { page } = window.app;
  const html = await page.evaluate(() => window.__fuelEvidence.tenPageSheets());
  const printed = await invokeFrom(page, 'render_sheet_pdf', { html, suggestedName: 'bench-ten-pages' });
  assert.equal(printed.ok, true, JSON.stringify(printed.error));
  const bytes = [...readFileSync(printed.value)];
  const result = await page.evaluate((b) => window.__fuelEvidence.benchmark(b), bytes);
  assert.equal(result.pages, 10);
  const load = readFileSync('/proc/loadavg', 'utf8').trim();
  console.log(`pages ${result.pages}, PDF ${bytes.length} bytes`);
  console.log(`inspectReturnedPdf: ${result.intakeMs.toFixed(0)} ms`);
  console.log(`PDF.js rendering alone at 200 DPI: ${result.renderMs.toFixed(0)} ms`);
  console.log(`ratio: ${(result.intakeMs / result.renderMs).toFixed(2)}`);
  console.log(`load average: ${load}`);
} finally {
  await window.app.stop();
  window.iso.cleanup();
}
