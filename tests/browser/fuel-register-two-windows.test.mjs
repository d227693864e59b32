// Two fuel register windows on one data folder, through the real program in
// Chromium: each window changes the company's notes and saves, in both
// orders. The first save stays on disk; the second window is told in words
// that another window saved the company's file, saves nothing over it, and
// keeps its own change on screen.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { startProgram, isolatedEnvironment } from './harness.mjs';
import { documentPath, documentSaved, menuButton, readJson, seedCompany, setUpCompany } from './fuel-register-fixtures.mjs';

const STALE =
  "Another Ledvik window saved this company's file after this window last read it, so this window saved nothing over it.";

/** Opens the company page, types the notes and saves the company. */
async function saveNotes(page, notes) {
  await menuButton(page, 'Company').click();
  await page.getByLabel('Notes').fill(notes);
  await page.getByRole('button', { name: 'Save company' }).click();
}

for (const [first, second] of [
  ['A', 'B'],
  ['B', 'A'],
]) {
  describe(`two fuel register windows on one data folder, ${first} saving first`, () => {
    it(`keeps ${first}'s save and tells ${second} in words, its change kept on screen`, async () => {
      const iso = isolatedEnvironment();
      seedCompany(iso, setUpCompany('Karoo Farms'));
      const file = documentPath(iso, 'ent-farm');
      const windows = {};
      try {
        for (const name of ['A', 'B']) {
          const app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
          app.page.on('dialog', (dialog) => void dialog.accept());
          await menuButton(app.page, 'Company').waitFor();
          windows[name] = { app, page: app.page };
        }
        await saveNotes(windows[first].page, `Notes from ${first}`);
        await documentSaved(file, (d) => d.business.notes === `Notes from ${first}`, { what: `${first}'s notes` });

        const late = windows[second];
        await saveNotes(late.page, `Notes from ${second}`);
        const notice = late.page.getByRole('status').filter({ hasText: STALE });
        await notice.waitFor();
        assert.match(await notice.textContent(), /This window's changes are kept here on screen and were not saved\./);
        // The late window's change is still on its screen; the file holds the first one's.
        assert.equal(await late.page.getByLabel('Notes').inputValue(), `Notes from ${second}`);
        assert.equal(readJson(file).business.notes, `Notes from ${first}`);
        assert.equal(await windows[first].page.getByRole('status').filter({ hasText: STALE }).count(), 0);

        // A fresh window opens what the first window saved.
        await windows[first].app.stop();
        await late.app.stop();
        const fresh = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
        windows.fresh = { app: fresh };
        await menuButton(fresh.page, 'Company').click();
        assert.equal(await fresh.page.getByLabel('Notes').inputValue(), `Notes from ${first}`);
      } finally {
        for (const w of Object.values(windows)) await w.app.stop();
        iso.cleanup();
      }
    });
  });
}
