// A returned weekly sheet read back in the fuel register's own window: a
// sheet whose every field cell carries a blue mark of its own colour is
// printed to PDF by the program's print command, read through its returned
// PDF command, rendered at 200 DPI by the page's PDF.js with the worker from
// the program's own files, registered and cut cell by cell; each crop must
// hold its own mark and no other, on the page as printed and on a scanner's
// copy turned 180 degrees, scaled 97 % and shifted 3 mm.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { after, before, describe, it } from 'node:test';
import { invokeFrom } from './harness.mjs';
import { printMarkedSheet, startEvidenceWindow } from './fuel-register-evidence-window.mjs';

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
    const { bytes, keys, path } = await printMarkedSheet(page);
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

    // The same page as an upside-down photo comes back upright and registers.
    assert.deepEqual(outcome.photo, { rotationDegrees: 180, pageNumber: 1, status: 'projective' });

    // The reviewed PDF is kept as managed evidence under the digest the page computed.
    assert.equal(outcome.sha256, createHash('sha256').update(readFileSync(path)).digest('hex'));
    const loaded = await invokeFrom(page, 'load_diesel_workspace', {});
    assert.equal(loaded.ok, true, JSON.stringify(loaded.error));
    const store = { entityId: loaded.value.workspace.activeEntityId, sourcePath: path, expectedSha256: outcome.sha256.toUpperCase() };
    const first = await invokeFrom(page, 'store_returned_weekly_sheet_pdf', store);
    assert.equal(first.ok, true, JSON.stringify(first.error));
    assert.equal(first.value.alreadyExisted, false);
    assert.match(first.value.managedPath, new RegExp(`/entities/${store.entityId}/evidence/returned-weekly-sheet-${outcome.sha256}\\.pdf$`));
    assert.deepEqual(readFileSync(first.value.managedPath), readFileSync(path));
    const again = await invokeFrom(page, 'store_returned_weekly_sheet_pdf', store);
    assert.deepEqual(again.value, { ...first.value, alreadyExisted: true });

    // PDF.js ran in a worker of its own, started from the page's own files,
    // and the window's policy refused nothing it did.
    assert.ok(window.workerRequests.length > 0);
    const origin = new URL(page.url()).origin;
    for (const url of window.workerRequests) assert.equal(new URL(url).origin, origin);
    assert.ok(window.workers.some((url) => url.includes('pdf.worker') && new URL(url).origin === origin), window.workers.join(', '));
    assert.deepEqual(window.refusals, []);
  });
});
