// The fuel register's window with the returned-sheet test page loaded in it
// (bundled with the program's own build settings, so PDF.js and its worker
// are the ones the page's build makes), shared by the evidence browser test
// and its benchmark.

import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { findChromium, invokeFrom, isolatedEnvironment, startProgram, stubOpener } from './harness.mjs';
import { bundleTestPage, loadTestPage } from './page-bundle.mjs';

const appFolder = resolve(import.meta.dirname, '..', '..', 'apps', 'fuel-register', 'ui');
const entry = resolve(appFolder, 'src', 'services', 'intake', 'evidencePage.test-support.ts');
const base = '/__evidence/';

/** Prints the marked sheet through the program and gives its bytes and the region key of each mark. */
export async function printMarkedSheet(page) {
  const { html, keys } = await page.evaluate(() => window.__fuelEvidence.markedSheet());
  const printed = await invokeFrom(page, 'render_sheet_pdf', { html, suggestedName: 'BOER-TA1-2026-W28' });
  assert.equal(printed.ok, true, JSON.stringify(printed.error));
  const read = await invokeFrom(page, 'read_returned_weekly_sheet_pdf', { sourcePath: printed.value });
  assert.equal(read.ok, true, JSON.stringify(read.error));
  return { bytes: read.value, keys, path: printed.value };
}

/** The program's window with the evidence test page loaded in it. */
export async function startEvidenceWindow() {
  const iso = isolatedEnvironment();
  const opener = stubOpener(iso.root);
  const env = { ...iso.env, LEDVIK_PDF_BROWSER: findChromium(), PATH: `${opener.bin}:${process.env.PATH}` };
  const app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env });
  const workerRequests = [];
  const refusals = [];
  const workers = [];
  app.page.on('worker', (worker) => workers.push(worker.url()));
  app.page.context().on('request', (request) => {
    if (request.url().includes('pdf.worker')) workerRequests.push(request.url());
  });
  app.page.on('console', (message) => {
    if (/Content Security Policy|Refused to/i.test(message.text())) refusals.push(message.text());
  });
  await loadTestPage(app.page, await bundleTestPage({ appFolder, entry, base }), base, '__fuelEvidence');
  return { app, iso, workerRequests, refusals, workers };
}
