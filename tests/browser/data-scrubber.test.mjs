// The data scrubber through the real program in Chromium: its window and
// page under the tools' policy, its fonts and illustration served from the
// program, and its commands answered by the native core in scratch folders.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { invokeFrom, isolatedEnvironment, startProgram } from './harness.mjs';
import { PAIR_WRITE_REFUSAL, openVault, sealAndWrite } from './data-scrubber-vault.mjs';

describe('the data scrubber window', () => {
  let app;
  let iso;
  let folder;

  before(async () => {
    iso = isolatedEnvironment();
    folder = join(iso.root, 'client');
    mkdirSync(folder, { recursive: true });
    app = await startProgram({ program: 'ledvik_data_scrubber', isolation: iso, env: iso.env, dialogAnswers: [folder] });
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('opens its page under its title and the tools policy', async () => {
    const { page } = app;
    assert.equal(await page.title(), 'Ledvik Data Scrubber');
    await page.getByRole('heading', { name: 'Ledvik Data Scrubber' }).waitFor();
    const policy = await page.evaluate(async () => (await fetch('/index.html')).headers.get('content-security-policy'));
    assert.equal(
      policy,
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'",
    );
    // Inside the desktop program the welcome does not ask for it.
    assert.equal(await page.getByText('Open this page in the desktop program').count(), 0);
  });

  it('loads its Outfit headings, its Source Sans 3 text and its illustration from the program', async () => {
    const { page } = app;
    const loaded = await page.evaluate(async () => {
      await document.fonts.ready;
      const faces = await Promise.all(
        [400, 700, 800].map((weight) => document.fonts.load(`${weight} 16px Outfit`).then((f) => f.length)),
      );
      const text = await Promise.all(
        [400, 700].map((weight) => document.fonts.load(`${weight} 16px "Source Sans 3"`).then((f) => f.map((face) => face.status).join())),
      );
      const body = getComputedStyle(document.body).fontFamily.split(',')[0].trim();
      const image = document.querySelector('img[src="/illustrations/sanitize-document.svg"]');
      return { faces, text, body, image: image instanceof HTMLImageElement && image.complete && image.naturalWidth === 140 };
    });
    assert.deepEqual(loaded, { faces: [1, 1, 1], text: ['loaded', 'loaded'], body: '"Source Sans 3"', image: true });
  });

  it('answers its commands: the version, confined writes with a backup, and a vault', async () => {
    const { page } = app;
    assert.deepEqual(await invokeFrom(page, 'app_version', {}), { ok: true, value: '1.1.1' });

    const project = join(folder, '.ledvik-scrubber');
    const file = join(project, 'state.json');
    const big = 'A'.repeat(4 * 1024 * 1024);
    assert.deepEqual(
      await invokeFrom(page, 'write_text_file', { path: file, contents: `{"filler":"${big}"}`, overwrite: false }),
      { ok: true, value: null },
    );
    assert.deepEqual(await invokeFrom(page, 'write_text_file', { path: file, contents: '{"v":2}', overwrite: true }), {
      ok: true,
      value: null,
    });
    assert.equal(readFileSync(file, 'utf8'), '{"v":2}');
    assert.equal(readFileSync(`${file}.bak`, 'utf8').length, big.length + 13);
    assert.deepEqual(
      await invokeFrom(page, 'write_text_file', { path: join(folder, 'a.json'), contents: '{}', overwrite: true }),
      { ok: false, error: 'Refusing to write a file outside the project/sanitized-output folders.' },
    );
    assert.equal(existsSync(join(folder, 'a.json')), false);

    // The text to seal goes raw and the sealed file comes back raw; written
    // raw into the project folder, it is the file the program opens. The
    // project's own vault is refused: only the project save writes it.
    const vaultFile = join(folder, '.ledvik-scrubber', 'vault.enc.json');
    const refused = await sealAndWrite(page, 'correct horse', '{"entries":[]}', vaultFile);
    assert.deepEqual(refused.written, { ok: false, error: PAIR_WRITE_REFUSAL });
    assert.equal(existsSync(vaultFile), false);
    const runFile = join(folder, '.ledvik-scrubber', 'runs', 'run-1.enc.json');
    const { written, sealed: text } = await sealAndWrite(page, 'correct horse', '{"entries":[]}', runFile);
    assert.deepEqual(written, { ok: true, value: null });
    const sealed = { value: text };
    assert.match(sealed.value, /^\{\n {2}"format": "ledvik-vault",\n {2}"version": 1,/);
    assert.equal(readFileSync(runFile, 'utf8'), sealed.value);
    assert.deepEqual(await openVault(page, 'correct horse', sealed.value), {
      ok: true,
      value: '{"entries":[]}',
    });
    assert.deepEqual(await openVault(page, 'Correct horse', sealed.value), {
      ok: false,
      error: 'Incorrect passphrase or corrupted vault.',
    });
  });

  it('picks the project folder through the native dialog', async () => {
    const chosen = await invokeFrom(app.page, 'plugin:dialog|open', { title: 'Choose a project folder', directory: true, multiple: false });
    assert.deepEqual(chosen, { ok: true, value: folder });
  });
});

describe('the launcher beside the data scrubber', () => {
  it('shows the scrubber tile as available', async () => {
    const app = await startProgram({ program: 'ledvik_launcher' });
    try {
      await app.page.locator('[data-command="launch_scrubber"][data-availability="available"]').waitFor();
    } finally {
      await app.stop();
      app.isolation.cleanup();
    }
  });
});
