// The data scrubber opening a project whose own files read but are not what
// they should be, through the real program in Chromium: the project file is
// named with its path and kept, its readable backup offered and, once
// chosen, put in its place with the damaged file kept beside it; a vault
// file that is no sealed vault is kept beside it before its backup is
// restored.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { sealAndWrite } from './data-scrubber-vault.mjs';

const PASS = 'correct horse battery';

describe('the data scrubber opening damaged project files', () => {
  let app;
  let folder;

  before(async () => {
    const iso = isolatedEnvironment();
    folder = join(iso.root, 'client');
    mkdirSync(join(folder, '.ledvik-scrubber', 'runs'), { recursive: true });
    app = await startProgram({ program: 'ledvik_data_scrubber', isolation: iso, env: iso.env, dialogAnswers: [folder] });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('names a project file that is no project, offers its backup, and restores it keeping both the damaged file and a damaged vault', async () => {
    const { page } = app;
    const own = join(folder, '.ledvik-scrubber');
    const metaFile = join(own, 'project.json');
    const vaultFile = join(own, 'vault.enc.json');
    const meta = { projectId: 'p-1', projectName: 'ABC-2027', createdAt: '2027-01-02T06:30:00.000Z', updatedAt: '2027-01-02T06:30:00.000Z', appVersion: '1.1.1', sourceFiles: [] };
    const vault = { vaultVersion: 1, projectId: 'p-1', projectName: 'ABC-2027', counters: {}, entries: [], runs: [], exports: [] };
    writeFileSync(`${metaFile}.bak`, JSON.stringify(meta, null, 2));
    // The project file's members under another key: it reads, and is no project.
    const damagedMeta = JSON.stringify({ project: meta }, null, 2);
    writeFileSync(metaFile, damagedMeta);
    // The sealed vault wrapped in a list; its backup the sealed vault itself.
    const { written, sealed } = await sealAndWrite(page, PASS, JSON.stringify(vault, null, 2), `${vaultFile}.bak`);
    assert.deepEqual(written, { ok: true, value: null });
    const damagedVault = `[${sealed}]`;
    writeFileSync(vaultFile, damagedVault);

    const button = (name) => page.getByRole('button', { name, exact: true });
    await page.getByRole('button', { name: /^Open a previous project/ }).click();
    await button('Browse…').click();
    await page.locator(`input[value="${folder}"]`).waitFor();
    await page.getByLabel('Vault passphrase', { exact: true }).fill(PASS);
    await button('Unlock and open').click();
    const banner = page.locator('.banner');
    await banner
      .getByText(
        `The project file ${metaFile} could not be read as a scrubber project. It was left as it is. Its backup ${metaFile}.bak reads: restore the backup to open the project (the damaged file is kept beside it as project.json.corrupt).`,
      )
      .waitFor();
    assert.equal(readFileSync(metaFile, 'utf8'), damagedMeta, 'the project file is kept as it is until the user chooses');

    await banner.getByRole('button', { name: 'Restore the backup and open' }).click();
    await page.getByRole('heading', { name: 'ABC-2027' }).waitFor();
    assert.equal(readFileSync(`${metaFile}.corrupt`, 'utf8'), damagedMeta);
    assert.deepEqual(JSON.parse(readFileSync(metaFile, 'utf8')), meta);
    assert.equal(readFileSync(`${vaultFile}.corrupt`, 'utf8'), damagedVault);
    assert.equal(readFileSync(vaultFile, 'utf8'), sealed);
    await page.getByText('Recovered project.json from its last valid backup after content validation failed. The damaged file was kept as project.json.corrupt.').waitFor();
    await page.getByText('Recovered vault.enc.json from its last valid backup after content validation failed. The damaged file was kept as vault.enc.json.corrupt.').waitFor();
  });
});
