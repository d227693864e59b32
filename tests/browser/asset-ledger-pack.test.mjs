// The audit pack in the asset ledger's window in Chromium: the module worker
// built from the pack's own worker script builds the same pack and the same
// workbook as the page does for a consistent register.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { unzipSync } from 'fflate';
import { startProgram } from './harness.mjs';
import { loadPackPage, packPageFiles } from './asset-ledger-pack-bundle.mjs';

describe('the audit-pack worker', () => {
  let app;

  before(async () => {
    const files = await packPageFiles();
    app = await startProgram({ program: 'ledvik_asset_ledger' });
    await loadPackPage(app.page, files);
  });
  after(async () => {
    await app?.stop();
  });

  it('builds the pack and the workbook the page builds', async () => {
    const result = await app.page.evaluate(() => window.__assetPack.bothWays());
    assert.equal(result.workersMade, 1);
    assert.equal(result.workerReplies, 2, 'both stages answered by the worker');
    assert.equal(result.samePack, true);
    const workers = app.page.workers();
    assert.equal(workers.length, 1);
    assert.equal(await workers[0].evaluate(() => self.name), 'ledvik-audit-pack');

    const fromWorker = unzipSync(Uint8Array.from(result.workerBytes));
    const fromPage = unzipSync(Uint8Array.from(result.pageBytes));
    assert.deepEqual(Object.keys(fromWorker), Object.keys(fromPage));
    for (const name of Object.keys(fromPage)) assert.deepEqual(fromWorker[name], fromPage[name], name);

    const book = new ExcelJS.Workbook();
    await book.xlsx.load(Buffer.from(result.workerBytes));
    assert.deepEqual(book.worksheets.slice(0, 3).map((s) => s.name), ['Cover', 'Register Summary', 'Land']);
    assert.equal(book.description, 'Full asset ledger audit pack (ldg-register-audit-pack-v1).');
  });
});
