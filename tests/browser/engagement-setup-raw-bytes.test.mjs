// The set-up program's workbooks cross its window's bridge as bytes, in
// Chromium through the real program: the opening-balance workbook the user
// chose comes to the page raw, and the exported working paper goes to the
// native save raw beside its other arguments, never as lists of numbers.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import { engagementRoot } from './opening-balance-papers.mjs';
import { journalsPaper } from './opening-journals-papers.mjs';
import { importSide, TB_HEADER, WALK_AUDITED } from './opening-balance-steps.mjs';
import { writeWorkbook } from './planner-files.mjs';

const ARGS = { clientName: 'Acme', yearEnd: '2025-02-28' };

const papersRoot = (paper = null) => engagementRoot(paper, 'ledvik-raw-bytes-');

/** Every bridge request and its answer while `run` runs: the request's headers and body, the answer's body. */
async function bridgeTraffic(page, run) {
  const seen = [];
  // A request still on its way when `run` ends is answered before the route
  // is taken away, so no answer is handed to a route already released.
  const inFlight = new Set();
  const route = (url) => url.pathname === '/__ledvik/invoke';
  await page.route(route, (r) => {
    const handled = (async () => {
      const request = r.request();
      const response = await r.fetch();
      seen.push({ headers: request.headers(), body: request.postDataBuffer() ?? Buffer.alloc(0), answer: await response.body() });
      await r.fulfill({ response });
    })();
    inFlight.add(handled);
    return handled.finally(() => inFlight.delete(handled));
  });
  try {
    await run();
  } finally {
    while (inFlight.size > 0) await Promise.allSettled([...inFlight]);
    await page.unroute(route);
  }
  return seen;
}

describe('workbook bytes on the bridge', () => {
  it('brings the chosen opening-balance workbook to the page as its raw bytes', async () => {
    const world = papersRoot();
    const file = writeWorkbook(join(world.papers, 'audited-tb.xlsx'), [{ name: 'TB', rows: [TB_HEADER, ...WALK_AUDITED] }]);
    const workbook = readFileSync(file);
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers }, dialogAnswers: [file, file] });
    const { page } = app;
    try {
      await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
      await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
      const traffic = await bridgeTraffic(page, () =>
        importSide(page, 'Import audited source', 'Import audited CaseWare TB', 'Audited balances at 29 February 2024 added: 5 accounts from audited-tb.xlsx.'),
      );
      const reads = traffic.filter((t) => t.body.includes('"read_opening_balance_workbook"'));
      assert.equal(reads.length, 1, 'one read of the picked workbook');
      const { answer } = reads[0];
      // The answer holds the file's bytes as they are, with only a short trailer beside them.
      assert.ok(answer.indexOf(workbook) >= 0, 'the workbook bytes are in the answer unchanged');
      assert.ok(answer.length < workbook.length + 512, `answer of ${answer.length} bytes for a ${workbook.length}-byte workbook`);
      assert.equal(answer.includes(`[${[...workbook.subarray(0, 4)].join(',')},`), false, 'no list of numbers');

      // The page's own call gets a Uint8Array, byte for byte the file.
      const direct = await page.evaluate(async (args) => {
        const picked = await window.__LEDVIK__.invoke('pick_opening_balance_workbook', args);
        const bytes = await window.__LEDVIK__.invoke('read_opening_balance_workbook', { ...args, token: picked.token });
        return { raw: bytes instanceof Uint8Array, bytes: Array.from(bytes) };
      }, { root: world.papers, ...ARGS });
      assert.equal(direct.raw, true);
      assert.deepEqual(Buffer.from(direct.bytes), workbook);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('sends the exported working paper to the native save as raw bytes beside its other arguments', async () => {
    const world = papersRoot(journalsPaper());
    const out = join(world.papers, 'exports', 'Acme working paper.xlsx');
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: world.papers }, dialogAnswers: [out] });
    const { page } = app;
    try {
      await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
      await page.getByRole('tab', { name: '4 Journals and results' }).click();
      await page.locator('summary', { hasText: /^Procedures and conclusion · / }).click();
      const review = page.getByRole('region', { name: 'Procedure review' });
      await review.getByRole('heading', { name: 'Opening balance procedures' }).waitFor();
      const traffic = await bridgeTraffic(page, async () => {
        await review.getByRole('button', { name: 'Export saved working paper XLSX' }).click();
        await review.getByText(`Working paper exported to ${out}.`).waitFor();
      });
      const written = readFileSync(out);
      assert.deepEqual([...written.subarray(0, 4)], [0x50, 0x4b, 0x03, 0x04]);
      const exports = traffic.filter((t) => t.headers['x-ledvik-command'] === 'export_opening_balance_working_paper');
      assert.equal(exports.length, 1, 'one export call');
      const { headers, body } = exports[0];
      // The body is the workbook's bytes, then the other arguments' JSON, its length named in the header.
      const [trailerLength, key] = headers['x-ledvik-args'].split(' ');
      assert.equal(key, 'bytes');
      assert.equal(body.length, written.length + Number(trailerLength));
      assert.deepEqual(body.subarray(0, written.length), written);
      const rest = JSON.parse(body.subarray(written.length).toString('utf8'));
      assert.deepEqual(Object.keys(rest).sort(), ['clientName', 'frozenRevision', 'root', 'suggestedName', 'yearEnd']);
      assert.equal(rest.suggestedName, 'Acme 2025-02-28 Opening Balance.xlsx');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });
});
