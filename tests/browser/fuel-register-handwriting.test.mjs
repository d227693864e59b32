// Handwriting read back in the fuel register's own window: a weekly sheet
// printed by the program's print command with blue block capitals and digits
// written in row 1 is read through the returned-PDF command, the page's
// intake and registration, and page recognition, whose worker runs the
// bundled model on the runtime's WebAssembly under the window's policy.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { printSheet, startHandwritingWindow } from './fuel-register-handwriting-window.mjs';

describe('handwriting read back in the fuel register window', () => {
  let window;

  before(async () => {
    window = await startHandwritingWindow();
  });
  after(async () => {
    await window?.app.stop();
    window?.iso.cleanup();
  });

  it('reads the written cells of a printed sheet into field candidates', async () => {
    const { page } = window.app;
    const html = await page.evaluate(() => window.__fuelHandwriting.sheet());
    const bytes = await printSheet(page, html);
    const outcome = await page.evaluate((b) => window.__fuelHandwriting.readBack(b), bytes);

    assert.equal(outcome.status, 'projective');
    assert.deepEqual(outcome.occupiedRows, [1]);
    const values = Object.fromEntries(Object.entries(outcome.fields).map(([k, c]) => [k, c.value]));
    assert.deepEqual(values, { date: '2026-07-08', time: '07:30', assetCode: 'TR01', litres: 250, activityCode: 'ORCH' }, JSON.stringify({ fields: outcome.fields, warnings: outcome.warnings, refusals: window.refusals }));
    for (const c of Object.values(outcome.fields)) {
      assert.equal(c.recognizerVersion, 'PP-OCRv4_mobile_rec');
      assert.equal(c.modelSha256, '06b3e6af6c59a1ba5d53790ed8c2e4b2de389870b6cf5a97f349f3412cb269c0');
    }
    assert.ok(outcome.modelLoadMs > 0);
    assert.ok(!outcome.warnings.some((w) => w.includes('Manual capture remains available.') && !w.startsWith('One or more')), outcome.warnings.join(' | '));

    // The worker and the WebAssembly came from the program's window, the
    // model from the program's own files, and its policy refused nothing.
    const origin = new URL(page.url()).origin;
    assert.ok(window.workers.some((url) => new URL(url).origin === origin), window.workers.join(', '));
    const wasm = window.requests.filter((url) => url.endsWith('.wasm'));
    assert.ok(wasm.length > 0 && wasm.every((url) => new URL(url).origin === origin), wasm.join(', '));
    assert.ok(window.requests.some((url) => url === `${origin}/models/handwriting/pp-ocrv4-mobile-rec.onnx`));
    assert.match(window.policy, /script-src [^;]*'wasm-unsafe-eval'/);
    assert.deepEqual(window.refusals, []);
  });
});
