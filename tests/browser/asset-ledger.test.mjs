// The asset ledger through the real program in Chromium: its window and page
// under the tools' policy, and its register commands answered by the native
// core in a scratch application-data folder.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

describe('the asset ledger window', () => {
  let app;
  let folder;

  before(async () => {
    const iso = isolatedEnvironment();
    folder = join(iso.env.LOCALAPPDATA, 'com.ledvik.assetledger');
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('opens its page under its own title and the tools policy', async () => {
    const { page } = app;
    assert.equal(await page.title(), 'Ledvik Asset Ledger');
    await page.getByRole('heading', { name: 'Terms of use' }).waitFor();
    const policy = await page.evaluate(async () => (await fetch('/index.html')).headers.get('content-security-policy'));
    assert.match(policy, /^default-src 'self'; script-src 'self'[^;]*; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'$/);
  });

  it('answers its commands from the native core', async () => {
    // The page's first load has saved the configuration back in the light theme.
    assert.deepEqual(await app.invoke('get_app_config', {}), {
      ok: true,
      value: {
        defaultCurrency: 'ZAR',
        eulaAccepted: false,
        eulaVersionAccepted: null,
        storageDirectory: null,
        theme: 'light',
        totalRegistersCreated: 0,
      },
    });
    const created = await app.invoke('create_register', { companyName: 'Acme (Pty) Ltd' });
    assert.deepEqual(created, { ok: true, value: join(folder, 'clients', 'acme_pty_ltd.json') });
    const listed = await app.invoke('list_registers', {});
    assert.equal(listed.ok, true);
    assert.deepEqual(
      listed.value.map((r) => [r.filename, r.displayName, r.assetCount, r.fyEndMonth]),
      [['acme_pty_ltd.json', 'Acme (Pty) Ltd', 0, null]],
    );
    const refused = await app.invoke('save_register', { path: created.value, data: { assets: [{ code: '', name: ' ' }] }, revision: 0 });
    assert.equal(refused.ok, false);
    assert.match(JSON.stringify(refused), /Asset #1 is missing a name\./);
    assert.equal(JSON.parse(readFileSync(join(folder, 'app_config.json'), 'utf8')).totalRegistersCreated, 1);
    assert.equal(existsSync(join(folder, 'backups')), false);
  });
});
