// Removing a company through the real program in Chromium in the two ways
// that once could never finish: the only company, straight after opening it
// (the page brings its claim period up to date without saving it), and a
// company holding an empty stored file. Each removal finishes, and no folder
// is left for a company the workspace does not list.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { dataFolder, menuButton, readJson, seed, setUpCompany, title, workspacePath } from './fuel-register-fixtures.mjs';

const row = (page, id) => page.locator(`li[data-company="${id}"]`);
const entities = (iso) => readdirSync(join(dataFolder(iso), 'entities')).sort();

async function removeCompany(page, id) {
  await menuButton(page, 'Company').click();
  await page.getByRole('heading', { name: 'Your companies' }).waitFor();
  await row(page, id).getByRole('button', { name: 'Backup & remove…' }).click();
  const question = page.locator('.fuel-confirm');
  await question.waitFor();
  await question.getByRole('button', { name: 'OK', exact: true }).click();
}

const cases = [
  {
    name: 'the only company, straight after opening it',
    companies: [['ent-karoo', setUpCompany('Karoo Farms')]],
    removed: 'ent-karoo',
    prepare: () => {},
    // The new empty company that takes its place opens at its set-up.
    removedShows: (page) => page.getByRole('heading', { name: 'Hello. We would love to know more about you.' }),
  },
  {
    name: 'a company holding an empty stored file',
    companies: [
      ['ent-karoo', setUpCompany('Karoo Farms')],
      ['ent-overberg', setUpCompany('Overberg Grain')],
    ],
    removed: 'ent-overberg',
    removedShows: (page, backup) =>
      page.getByRole('status').filter({ hasText: `Company removed only after the complete Excel backup was saved to ${backup}.` }),
    prepare: (iso) => {
      const folder = join(dataFolder(iso), 'entities', 'ent-overberg', 'evidence');
      mkdirSync(folder, { recursive: true });
      writeFileSync(join(folder, 'empty-note.txt'), '');
    },
  },
];

for (const c of cases) {
  describe(`removing ${c.name}`, () => {
    let app;
    let iso;
    before(async () => {
      iso = isolatedEnvironment();
      seed(iso, c.companies);
      c.prepare(iso);
      app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env, dialogAnswers: [] });
    });
    after(async () => {
      await app?.stop();
      app?.isolation.cleanup();
    });

    it('removes it after its backup and leaves no folder the workspace does not list', async () => {
      const { page } = app;
      await title(page).filter({ hasText: 'Dashboard' }).waitFor();
      const backup = join(iso.root, 'Backups', 'removed.xlsx');
      app.answerDialogs([backup]);
      await removeCompany(page, c.removed);
      await c.removedShows(page, backup).waitFor();
      assert.ok(existsSync(backup));
      const workspace = readJson(workspacePath(iso));
      assert.equal(workspace.entities.some((e) => e.id === c.removed), false);
      assert.equal(workspace.entities.length, c.companies.length === 1 ? 1 : c.companies.length - 1);
      // Every company folder is one the workspace lists, and the removed one is gone.
      const listed = workspace.entities.map((e) => e.id).sort();
      assert.deepEqual(entities(iso).filter((id) => !listed.includes(id)), []);
      assert.equal(existsSync(join(dataFolder(iso), 'entities', c.removed)), false);
      assert.deepEqual(readdirSync(join(dataFolder(iso), 'retention-delete-staging')), []);
    });
  });
}
