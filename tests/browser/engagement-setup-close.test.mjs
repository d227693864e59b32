// Closing the engagement set-up's window while the opening-balance page
// holds unsaved work, in Chromium through the real program: the close is
// held and asked about ("Save and close", "Close without saving", "Keep
// working"); keeping on loses nothing, saving and closing writes the work
// before the window goes, and a window with nothing unsaved closes at once.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, it } from 'node:test';
import { clickToClose } from './harness.mjs';
import { openOpeningBalance, setupPapersRoot } from './opening-setup-world.mjs';
import { bothSources } from './opening-journals-papers.mjs';

async function openProcedures(papers) {
  const app = await openOpeningBalance(papers);
  const { page } = app;
  await page.getByRole('tab', { name: '4 Journals and results' }).click();
  await page.getByRole('heading', { name: 'Journals and results', level: 3 }).waitFor();
  await page.locator('summary', { hasText: /^Procedures and conclusion · / }).click();
  const review = page.getByRole('region', { name: 'Procedure review' });
  await review.getByRole('heading', { name: 'Opening balance procedures' }).waitFor();
  return { app, page, review };
}

/** Asks the window to close as the user would; answers once the page's own prompt holds it. */
async function askToClose(page) {
  const held = new Promise((resolve) => page.once('dialog', async (dialog) => resolve([dialog.type(), await dialog.dismiss()][0])));
  await page.close({ runBeforeUnload: true });
  assert.equal(await held, 'beforeunload');
  const prompt = page.getByRole('dialog', { name: 'Close Ledvik Audit?' });
  await prompt.getByText('Some changes on screen are not saved yet.').waitFor();
  return prompt;
}

describe('closing the set-up with unsaved work', () => {
  it('asks, keeps working without losing anything, and saves before it closes', async () => {
    const world = setupPapersRoot(bothSources());
    const { app, page, review } = await openProcedures(world.papers);
    try {
      await review.getByLabel('Additional procedure action').fill('Inspect the lease register');
      await review.getByRole('button', { name: 'Add engagement-specific procedure' }).click();
      await review.getByText('Unsaved changes on screen.', { exact: true }).waitFor();

      let prompt = await askToClose(page);
      for (const name of ['Save and close', 'Close without saving', 'Keep working']) {
        assert.equal(await prompt.getByRole('button', { name, exact: true }).count(), 1, name);
      }
      await prompt.getByRole('button', { name: 'Keep working' }).click();
      assert.equal(await prompt.count(), 0);
      await review.getByText('Unsaved changes on screen.', { exact: true }).waitFor();
      assert.equal(JSON.parse(readFileSync(world.paperFile, 'utf8')).procedure ?? null, null);

      prompt = await askToClose(page);
      await clickToClose(page, prompt.getByRole('button', { name: 'Save and close' }));
      assert.equal(await app.exited, 0);
      const onDisk = JSON.parse(readFileSync(world.paperFile, 'utf8'));
      assert.equal(onDisk.procedure.additional[0].action, 'Inspect the lease register');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('closes without saving when the user says so, and at once when nothing is unsaved', async () => {
    const world = setupPapersRoot(bothSources());
    const before = readFileSync(world.paperFile, 'utf8');
    let opened = await openProcedures(world.papers);
    try {
      await opened.review.getByLabel('Additional procedure action').fill('Inspect the lease register');
      await opened.review.getByRole('button', { name: 'Add engagement-specific procedure' }).click();
      await opened.review.getByText('Unsaved changes on screen.', { exact: true }).waitFor();
      const prompt = await askToClose(opened.page);
      await clickToClose(opened.page, prompt.getByRole('button', { name: 'Close without saving' }));
      assert.equal(await opened.app.exited, 0);
      assert.equal(readFileSync(world.paperFile, 'utf8'), before);
      await opened.app.stop();

      opened = await openProcedures(world.papers);
      await opened.review.getByText('No changes since this paper was opened.', { exact: true }).waitFor();
      const closed = opened.page.waitForEvent('close');
      await opened.page.close({ runBeforeUnload: true });
      await closed;
      assert.equal(await opened.app.exited, 0);
    } finally {
      await opened.app.stop();
      world.cleanup();
    }
  });
});
