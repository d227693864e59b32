// A sample waiting in the Ledvik folder, through the real program: a revenue
// paper takes the planner's first sample on opening; a different sample
// left beside it later only sets the notice; "Review waiting sample" says
// when the sample has gone, shows the counts, keeps the saved sample on
// "Keep saved sample", and "Replace planner sample" stores the new sample
// with the work of the entry that matches one to one.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startProgram } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function waitFor(check, what, ms = 20000) {
  const deadline = Date.now() + ms;
  for (;;) {
    try {
      if (check()) return;
    } catch {
      // not there yet
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
}

/** A plain planner packet of revenue credits, one selected item per amount. */
function packet(amounts) {
  return JSON.stringify({
    schema: 'ledvik.auditSample.v1',
    destination: 'revenue',
    sides: [
      {
        side: 'Credits',
        workbook: {
          project: { entityName: 'Acme Trading', financialYearEnd: '2025-02-28', projectId: 'p1' },
          selectedItems: amounts.map((amount, i) => ({ selectedItemId: `S${i + 1}`, account: '4100', amount, reference: `INV${i + 1}` })),
        },
      },
    ],
  });
}

const waitingNotice =
  'A different sample is waiting in the Ledvik folder. Your existing sample, ticks, notes and reconciliation have been kept. Review the waiting sample to replace it.';

describe('the waiting sample', () => {
  it('is reviewed, kept and then replaced, keeping the work of the matching entry', async () => {
    const root = mkdtempSync(join(tmpdir(), 'ledvik-waiting-'));
    const papers = join(root, 'Ledvik');
    mkdirSync(papers, { recursive: true });
    const folder = join(papers, 'engagements', 'Acme-Trading-2025-02-28');
    const paperFile = join(folder, 'revenue-paper.json');
    const packetFile = join(folder, 'audit-sample.v1.json');
    const readPaper = () => JSON.parse(readFileSync(paperFile, 'utf8'));
    const app = await startProgram({
      program: 'ledvik_workpapers',
      env: {
        LEDVIK_PAPERS_ROOT: papers,
        LEDVIK_STATEMENT_KIND: 'revenue',
        LEDVIK_ENGAGEMENT_CLIENT: 'Acme Trading',
        LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28',
      },
    });
    const { page } = app;
    const reopen = async () => {
      await page.getByRole('button', { name: 'Papers' }).click();
      await page.getByRole('heading', { name: 'Which paper should we open?' }).waitFor();
      await page.getByRole('button', { name: 'Acme Trading · 28/02/2025' }).click();
      await page.getByRole('heading', { name: 'These are the default procedures' }).waitFor();
    };
    try {
      await page.getByRole('button', { name: "Let's begin" }).click();
      await page.getByRole('button', { name: 'No, I will import a template' }).click();
      await page.getByLabel('Overall materiality').fill('250000');
      await page.getByLabel('Performance materiality').fill('187500');
      await page.getByLabel('Your initials').fill('AB');
      await page.getByLabel('Your name').fill('Ann Bee');
      await page.getByRole('button', { name: 'Create this paper' }).click();
      await page.getByRole('heading', { name: 'These are the default procedures' }).waitFor();

      // The first sample is taken on opening; the auditor's work goes on its entry.
      writeFileSync(packetFile, packet(['5']));
      await reopen();
      await waitFor(() => readPaper().credits.length === 1, 'the first sample taken');
      const taken = readPaper();
      assert.equal(taken.sampledThroughPlanner, true);
      assert.equal(taken.plannerReplacementPending, false);
      taken.credits[0] = { ...taken.credits[0], noteRef: 'N1', difference: '5' };
      writeFileSync(paperFile, JSON.stringify(taken));

      // A different sample only sets the notice, with the review offered.
      writeFileSync(packetFile, packet(['5', '7']));
      await reopen();
      await page.getByText(waitingNotice).waitFor();
      await waitFor(() => readPaper().plannerReplacementPending === true, 'the waiting notice stored');
      const held = readPaper();
      assert.deepEqual(held.credits.map((l) => [l.reference, l.noteRef]), [['INV1', 'N1']]);

      // Gone from the folder: said so, nothing changed.
      renameSync(packetFile, `${packetFile}.away`);
      await page.getByRole('button', { name: 'Review waiting sample' }).click();
      await page.getByRole('alert').getByText('The waiting sample is no longer in the Ledvik folder.').waitFor();
      renameSync(`${packetFile}.away`, packetFile);

      // Reviewed and kept: the panel closes and the saved sample stays.
      await page.getByRole('button', { name: 'Review waiting sample' }).click();
      await page.getByText('2 incoming sample entries replace 1 saved entries.').waitFor();
      await page.getByText('Entries that cannot be matched reliably start untested.', { exact: false }).waitFor();
      await page.getByRole('button', { name: 'Keep saved sample' }).click();
      assert.equal(await page.getByRole('button', { name: 'Replace planner sample' }).count(), 0);
      assert.deepEqual(readPaper(), held);

      // Replaced: the matching entry keeps its work, the new one starts untested.
      await page.getByRole('button', { name: 'Review waiting sample' }).click();
      await page.getByRole('button', { name: 'Replace planner sample' }).click();
      await waitFor(() => readPaper().credits.length === 2, 'the replacement stored');
      const replaced = readPaper();
      assert.deepEqual(
        replaced.credits.map((l) => [l.reference, l.amount, l.noteRef, l.difference]),
        [['INV1', '5', 'N1', '5'], ['INV2', '7', '', '0']],
      );
      assert.deepEqual([replaced.plannerReplacementPending, replaced.plannerUpdateNotice, replaced.revision], [false, '', held.revision + 1]);
      assert.equal(await page.getByText(waitingNotice).count(), 0);
      assert.equal(await page.getByRole('button', { name: 'Review waiting sample' }).count(), 0);
    } finally {
      await app.stop();
      rmSync(root, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    }
  });
});
