// A returned weekly sheet read back in the fuel register's own window: a
// sheet whose every field cell carries a blue mark of its own colour is
// printed to PDF by the program's print command, read through its returned
// PDF command, rendered at 200 DPI by the page's PDF.js with the worker from
// the program's own files, registered and cut cell by cell; each crop must
// hold its own mark and no other, on the page as printed and on a scanner's
// copy turned 180 degrees, scaled 97 % and shifted 3 mm.

import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { findChromium, invokeFrom, isolatedEnvironment, startProgram, stubOpener } from './harness.mjs';
import { bundleTestPage, loadTestPage } from './page-bundle.mjs';

const appFolder = resolve(import.meta.dirname, '..', '..', 'apps', 'fuel-register', 'ui');
const entry = resolve(appFolder, 'src', 'intake', 'evidencePage.test-support.ts');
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
  app.page.context().on('request', (request) => {
    if (request.url().includes('pdf.worker')) workerRequests.push(request.url());
  });
  await loadTestPage(app.page, await bundleTestPage({ appFolder, entry, base }), base, '__fuelEvidence');
  return { app, iso, workerRequests };
}

function failedCrops(outcome) {
  const failures = [];
  for (const check of outcome.checks) {
    if (check.own < 50 || check.others.length > 0) failures.push(`page ${outcome.pageNumber} ${check.key}: own ${check.own}, others ${JSON.stringify(check.others)}`);
  }
  return failures;
}

describe('returned sheets read back in the fuel register window', () => {
  let window;

  before(async () => {
    window = await startEvidenceWindow();
  });
  after(async () => {
    await window?.app.stop();
    window?.iso.cleanup();
  });

  it('cuts every printed field cell out around its own mark, as printed and as scanned', async () => {
    const { page } = window.app;
    const { bytes, keys } = await printMarkedSheet(page);
    assert.equal(keys.length, 2 * 10 * 11 + 13);
    const outcome = await page.evaluate(([b, k]) => window.__fuelEvidence.roundTrip(b, k), [bytes, keys]);

    assert.deepEqual(outcome.unread, []);
    assert.deepEqual(outcome.pages.map((p) => [p.pageNumber, p.rotationDegrees, p.status]), [
      [1, 0, 'projective'],
      [2, 0, 'projective'],
      [3, 0, 'projective'],
    ]);
    assert.deepEqual(outcome.pages.map((p) => p.checks.length), [120, 120, 13]);
    assert.deepEqual(outcome.pages.flatMap(failedCrops), []);

    assert.deepEqual(outcome.scans.map((p) => [p.pageNumber, p.rotationDegrees, p.status]), [
      [1, 180, 'projective'],
      [2, 180, 'projective'],
      [3, 180, 'projective'],
    ]);
    assert.deepEqual(outcome.scans.map((p) => p.checks.length), [120, 120, 13]);
    assert.deepEqual(outcome.scans.flatMap(failedCrops), []);

    // PDF.js ran its worker from the page's own files.
    assert.ok(window.workerRequests.length > 0);
    const origin = new URL(page.url()).origin;
    for (const url of window.workerRequests) assert.equal(new URL(url).origin, origin);
  });
});
