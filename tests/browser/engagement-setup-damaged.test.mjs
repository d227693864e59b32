// The opening-balance page over a damaged setup paper, in Chromium through
// the real program: the file is named with its path and kept as it is, the
// readable backup is offered and restored with the damaged file kept beside
// it, a new setup can begin beside a damaged paper with no backup, and a
// damaged engagement file is named with what to do.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { describe, it } from 'node:test';
import { openOpeningBalance, setupPapersRoot } from './opening-setup-world.mjs';
import { bothSources } from './opening-journals-papers.mjs';

const status = (page) => page.locator('.opening-page__status');

describe('a damaged setup paper', () => {
  for (const [name, damaged] of [
    ['null', 'null'],
    ['a list', '[]'],
    ['a member renamed', JSON.stringify({ ...bothSources(), clientName: undefined, clientNom: 'Acme' })],
    ['cut', JSON.stringify(bothSources()).slice(0, 20)],
  ]) {
    it(`${name}: named, kept, and its backup restored on request`, async () => {
      const backup = JSON.stringify(bothSources(), null, 2);
      const world = setupPapersRoot(damaged, { backup });
      const app = await openOpeningBalance(world.papers);
      const { page } = app;
      try {
        await status(page).getByText(`The saved setup could not be read: ${world.paperFile}`).waitFor();
        await status(page).getByText(`The backup from the save before it can be read: ${world.paperFile}.bak`).waitFor();
        assert.equal(readFileSync(world.paperFile, 'utf8'), damaged);
        await page.getByRole('button', { name: 'Restore the backup' }).click();
        await status(page).getByText('The backup was restored.').waitFor();
        await page.getByRole('tab', { name: '4 Journals and results' }).waitFor();
        assert.equal(readFileSync(world.paperFile, 'utf8'), backup);
        assert.equal(readFileSync(`${world.paperFile}.corrupt`, 'utf8'), damaged);
        assert.equal(await page.getByRole('button', { name: 'Restore the backup' }).count(), 0);
      } finally {
        await app.stop();
        world.cleanup();
      }
    });
  }

  it('without a readable backup a new setup begins beside it', async () => {
    const world = setupPapersRoot('null', { backup: '[]' });
    const app = await openOpeningBalance(world.papers);
    const { page } = app;
    try {
      await status(page).getByText(`The saved setup could not be read: ${world.paperFile}`).waitFor();
      await status(page).getByText('No backup of it can be read.').waitFor();
      assert.equal(await page.getByRole('button', { name: 'Restore the backup' }).count(), 0);
      await page.getByRole('button', { name: 'Start a new setup' }).click();
      await status(page).getByText('A new setup was begun.').waitFor();
      assert.equal(existsSync(world.paperFile), false);
      assert.equal(readFileSync(`${world.paperFile}.corrupt`, 'utf8'), 'null');
      assert.equal(readFileSync(`${world.paperFile}.bak`, 'utf8'), '[]');
    } finally {
      await app.stop();
      world.cleanup();
    }
  });
});
