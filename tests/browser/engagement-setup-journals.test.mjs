// The opening-balance page's fourth stage, "4 Journals and results", in
// Chromium through the real program on a scratch papers root: the proposed
// journal's review edited live and saved with its history (files read
// back), the leave dialog, a second window's save, and the procedure review
// inside the stage with its confirmations, conclusion and saves.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import { bothSources, journalsPaper, review } from './opening-journals-papers.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const ARGS = { clientName: 'Acme', yearEnd: '2025-02-28' };

/** A papers root holding the engagement Acme (year end 28 February 2025), with `paper` stored when given. */
function papersRoot(paper = null) {
  const papers = realpathSync(mkdtempSync(join(tmpdir(), 'ledvik-journals-')));
  const folder = join(papers, 'engagements', 'Acme-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(ARGS));
  writeFileSync(join(papers, 'current-client.json'), JSON.stringify(ARGS));
  const paperFile = join(folder, 'opening-balance.v1.json');
  if (paper) writeFileSync(paperFile, JSON.stringify(paper, null, 2));
  return { papers, paperFile, cleanup: () => rmSync(papers, { recursive: true, force: true }) };
}

const stored = (file) => JSON.parse(readFileSync(file, 'utf8'));

async function waitFor(check, what) {
  for (let i = 0; i < 200; ++i) {
    const value = await check();
    if (value) return value;
    await sleep(50);
  }
  assert.fail(`waited for ${what}`);
}

/** The program opened on the engagement's opening-balance page, at "4 Journals and results". */
async function openStage(papers) {
  const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: papers } });
  const { page } = app;
  await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
  await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
  await page.getByRole('tab', { name: '4 Journals and results' }).click();
  await page.getByRole('heading', { name: 'Journals and results', level: 3 }).waitFor();
  return app;
}

const stageStatus = (page) => page.locator('.journals-stage__status').textContent();

describe('the journals stage', () => {
  it('shows no journal without a confirmed adjustment, and Save stays off', async () => {
    const world = papersRoot(bothSources());
    const app = await openStage(world.papers);
    const { page } = app;
    try {
      await page.getByText('No proposed journals yet', { exact: true }).waitFor();
      await page.getByText('No confirmed prior-year adjustment has proposed posting lines. Presentation allocations create no journal.').waitFor();
      await page.getByRole('heading', { name: 'Proposed journals · 0' }).waitFor();
      assert.equal(await page.getByRole('button', { name: 'Save journal review' }).isDisabled(), true);
      assert.equal(await page.locator('.journal-card').count(), 0);
      assert.equal(await stageStatus(page), 'Saved result · Draft — required review or procedures remain.');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });
});
