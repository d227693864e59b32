// A program's page keeps what it stores in the program's own data folder, so
// that a window served on another port (its usual one taken) or in another
// browser profile still finds it; what the browser kept for the page before
// is taken over once.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:net';
import { existsSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { freePort, isolatedEnvironment, startProgram } from './harness.mjs';

const program = 'tax_return_builder';
const disclaimerKey = 'ledvik-tax-return-builder.disclaimerAccepted.v1';
const startScreen = "No saved entities yet. Create one when you are ready for this year's return.";
const storeFile = (iso) => join(iso.env.LOCALAPPDATA, 'Ledvik', 'tax-return-builder', 'page-store.json');

const occupy = (port) =>
  new Promise((done, failed) => {
    const server = createServer();
    server.once('error', failed);
    server.listen(port, '127.0.0.1', () => done(server));
  });

describe('the page store', () => {
  it('keeps the disclaimer accepted once when the next start is served on another port', async () => {
    const iso = isolatedEnvironment();
    let app;
    let server;
    try {
      app = await startProgram({ program, isolation: iso });
      await app.page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
      await app.page.getByLabel('I understand that this is a calculation aid').check();
      await app.page.getByRole('button', { name: 'Continue' }).click();
      await app.page.getByText(startScreen).waitFor();
      const first = new URL(app.origin);
      await app.stop();
      assert.ok(existsSync(storeFile(iso)), 'the program keeps the page store in its data folder');

      server = await occupy(Number(first.port));
      app = await startProgram({ program, isolation: iso });
      assert.notEqual(new URL(app.origin).port, first.port, 'the second start is served on another port');
      await app.page.getByText(startScreen).waitFor();
      assert.equal(await app.page.getByRole('heading', { name: 'Before we dig in' }).count(), 0);
      assert.equal(await app.page.evaluate((key) => localStorage.getItem(key), disclaimerKey), 'true');
      // The storage interface as pages use it.
      const seen = await app.page.evaluate(() => {
        const before = localStorage.length;
        localStorage.setItem('probe', 1);
        localStorage.other = 'x';
        const view = { probe: localStorage.getItem('probe'), other: localStorage.getItem('other'), listed: ['probe', 'other'].every((k) => Object.keys(localStorage).includes(k)), grown: localStorage.length - before };
        localStorage.removeItem('probe');
        delete localStorage.other;
        return { ...view, after: [localStorage.getItem('probe'), localStorage.getItem('other'), localStorage.length - before] };
      });
      assert.deepEqual(seen, { probe: '1', other: 'x', listed: true, grown: 2, after: [null, null, 0] });
    } finally {
      await app?.stop();
      server?.close();
      iso.cleanup();
    }
  });

  it('takes over what the browser kept for the page before, once', async () => {
    const iso = isolatedEnvironment();
    let app;
    try {
      // The browser keeps a page's storage per origin, so both starts are
      // served on one port: one the system has just found free, named to
      // the program, rather than the program's usual port, which another
      // run may hold.
      app = await startProgram({ program, isolation: iso, env: { LEDVIK_WINDOW_PORT: String(await freePort()) } });
      await app.page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
      // What an earlier version of the program left in the browser's own storage.
      const cdp = await app.page.context().newCDPSession(app.page);
      await cdp.send('DOMStorage.enable');
      const storageId = { securityOrigin: app.origin, isLocalStorage: true };
      await cdp.send('DOMStorage.setDOMStorageItem', { storageId, key: disclaimerKey, value: 'true' });
      const kept = new URL(app.origin).port;
      await app.stop();
      rmSync(storeFile(iso));

      app = await startProgram({ program, isolation: iso, env: { LEDVIK_WINDOW_PORT: kept } });
      assert.equal(new URL(app.origin).port, kept, 'the second start is served where the browser kept the page');
      await app.page.getByText(startScreen).waitFor();
      assert.equal(await app.page.getByRole('heading', { name: 'Before we dig in' }).count(), 0);
      // Once taken over, the program's store holds: the browser's is not read again.
      await app.page.evaluate((key) => localStorage.removeItem(key), disclaimerKey);
      await app.page.reload();
      await app.page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
    } finally {
      await app?.stop();
      iso.cleanup();
    }
  });
});
