// The fuel register through the real program in Chromium: its window and
// page under its own policy (workers from blob addresses and WebAssembly
// allowed, every other origin refused), and its commands answered by the
// native core over scratch application-data folders.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, runToExit, startProgram } from './harness.mjs';

describe('the fuel register window', () => {
  let app;
  let iso;

  before(async () => {
    iso = isolatedEnvironment();
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('opens its page under its own title and policy', async () => {
    const { page } = app;
    // The window's title is the program's, over the page's own "Ledvik Fuel Refund Register".
    assert.equal(await page.title(), 'Ledvik Fuel Register');
    await page.getByRole('heading', { name: 'Ledvik Fuel Refund Register' }).waitFor();
    const policy = await page.evaluate(async () => (await fetch('/index.html')).headers.get('content-security-policy'));
    assert.match(
      policy,
      /^default-src 'self'; script-src 'self' 'wasm-unsafe-eval'[^;]*; worker-src 'self' blob:; style-src 'self' 'unsafe-inline'; font-src 'self' data:; img-src 'self' data:; connect-src 'self'$/,
    );
  });

  it('runs a blob-address worker and compiles WebAssembly', async () => {
    const echoed = await app.page.evaluate(
      () =>
        new Promise((resolve, reject) => {
          const source = 'onmessage = (e) => postMessage(e.data * 2);';
          const worker = new Worker(URL.createObjectURL(new Blob([source], { type: 'text/javascript' })));
          worker.onmessage = (e) => resolve(e.data);
          worker.onerror = (e) => reject(new Error(`worker failed: ${e.message}`));
          worker.postMessage(21);
        }),
    );
    assert.equal(echoed, 42);
    // The smallest module: the magic number and version 1.
    const compiled = await app.page.evaluate(async () => {
      const module = await WebAssembly.compile(new Uint8Array([0, 97, 115, 109, 1, 0, 0, 0]));
      return module instanceof WebAssembly.Module;
    });
    assert.equal(compiled, true);
  });

  it("refuses another origin's script, font and image", async () => {
    const refused = await app.page.evaluate(
      () =>
        new Promise((resolve) => {
          const seen = new Set();
          document.addEventListener('securitypolicyviolation', (e) => {
            seen.add(e.effectiveDirective);
            if (seen.size === 3) resolve([...seen].sort());
          });
          const script = document.createElement('script');
          script.src = 'http://other.invalid/x.js';
          document.head.append(script);
          const image = document.createElement('img');
          image.src = 'http://other.invalid/x.png';
          document.body.append(image);
          const style = document.createElement('style');
          style.textContent =
            "@font-face { font-family: Other; src: url('http://other.invalid/x.woff2'); } .other-font { font-family: Other; }";
          document.head.append(style);
          const text = document.createElement('span');
          text.className = 'other-font';
          text.textContent = 'x';
          document.body.append(text);
          document.fonts.load("16px Other").catch(() => {});
        }),
    );
    assert.deepEqual(refused, ['font-src', 'img-src', 'script-src-elem']);
  });

  it('answers its commands from the native core', async () => {
    assert.deepEqual(await app.invoke('list_ldg_registers', {}), {
      ok: true,
      value: { status: 'ldgNotFound', registers: [] },
    });
    const clients = join(iso.env.LOCALAPPDATA, 'com.ledvik.assetledger', 'clients');
    mkdirSync(clients, { recursive: true });
    writeFileSync(join(clients, 'Farm.json'), JSON.stringify({ assets: [{ code: ' T1 ', name: 'Tractor' }] }));
    const listed = await app.invoke('list_ldg_registers', {});
    assert.deepEqual(listed, { ok: true, value: { status: 'ok', registers: [{ name: 'Farm', path: join(clients, 'Farm.json') }] } });
    assert.deepEqual(await app.invoke('read_ldg_register', { path: listed.value.registers[0].path }), {
      ok: true,
      value: { status: 'ok', assets: [{ code: 'T1', name: 'Tractor', assetClass: '', disposed: false }] },
    });
    // The page's start-up load of the workspace has made the data folder and its first workspace.
    const folder = join(iso.env.APPDATA ?? iso.env.LOCALAPPDATA, 'com.ledvik.fuelregister');
    assert.deepEqual(await app.invoke('get_diesel_data_dir', {}), { ok: true, value: folder });
    assert.equal(existsSync(join(folder, 'workspace.json')), true);
    const refused = await app.invoke('save_diesel_workspace', { expectedRevision: 1.5, workspace: {} });
    assert.equal(refused.ok, false);
    assert.match(JSON.stringify(refused), /invalid args `expectedRevision` for command `save_diesel_workspace`/);
  });
});

describe("the fuel register page's document store", () => {
  let app;

  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it("opens the company's document restored from its backup, shows the notice until dismissed, and saves nothing on load", async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.env.APPDATA ?? iso.env.LOCALAPPDATA, 'com.ledvik.fuelregister');
    const company = join(folder, 'entities', 'ent-farm');
    mkdirSync(company, { recursive: true });
    const workspace = {
      schemaVersion: 2,
      revision: 3,
      activeEntityId: 'ent-farm',
      entities: [{ id: 'ent-farm', name: 'Karoo Farms', createdAt: 't', updatedAt: 't', kind: 'client' }],
      demoSession: null,
    };
    writeFileSync(join(folder, 'workspace.json'), JSON.stringify(workspace));
    // An older document, and only as the backup: the native load restores it and says so.
    const stored = { business: { name: 'Karoo Farms' }, movements: [], legacyNote: 'kept' };
    writeFileSync(join(company, 'document.json.bak'), JSON.stringify(stored));
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
    const { page } = app;
    const notice = page.getByRole('status').filter({ hasText: 'Ledvik restored the last valid backup.' });
    await notice.waitFor();
    assert.equal(
      (await notice.locator('p').textContent()).trim(),
      'The active Fuel Register file was missing. Ledvik restored the last valid backup.',
    );
    await page.getByRole('heading', { name: 'Ledvik Fuel Refund Register' }).waitFor();
    await notice.getByRole('button', { name: 'Dismiss' }).click();
    await notice.waitFor({ state: 'detached' });
    // Loading migrated the document in memory only: the file is the restored backup, not a schema-5 save.
    assert.deepEqual(JSON.parse(readFileSync(join(company, 'document.json'), 'utf8')), stored);
    assert.equal(JSON.parse(readFileSync(join(folder, 'workspace.json'), 'utf8')).revision, 3);
  });
});

describe("the launcher's Fuel Register tile", () => {
  it('finds the fuel register beside it', async () => {
    const program = await startProgram({
      program: 'ledvik_launcher',
      env: { LEDVIK_UPDATE_MANIFEST_URL: 'http://127.0.0.1:9/nothing' },
    });
    try {
      const listed = await program.invoke('tool_availability', {});
      assert.equal(listed.ok, true);
      assert.deepEqual(
        listed.value.find((t) => t.command === 'launch_diesel'),
        { command: 'launch_diesel', available: true, reason: null },
      );
    } finally {
      await program.stop();
      program.isolation?.cleanup();
    }
  });
});

describe('the fuel register without a display', () => {
  it('ends with status 101 and the reason, no window', async () => {
    const result = await runToExit({
      program: 'ledvik_fuel_register',
      env: { LEDVIK_BROWSER_HEADLESS: '0', DISPLAY: '', WAYLAND_DISPLAY: '' },
    });
    assert.equal(result.code, 101);
    assert.match(result.stderr, /^error while running Ledvik Fuel Register: No display is available/m);
    assert.equal(result.browserStarted, false);
  });
});
