// The tax program through the real program in Chromium, started from the
// launcher's tile: its window and page under the tools' policy, its
// workbook commands answered by the native core in a scratch
// application-data folder, the policy's image rule and the shell plug-in's
// _blank links.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { clickBlankLink, isolatedEnvironment, startProgram, stubOpener } from './harness.mjs';

// The folder's files, not counting the token files the program locks while it saves.
const workbookFiles = (folder) => readdirSync(folder).filter((name) => !(name.startsWith('.') && name.endsWith('.lock')));

const onePixel =
  'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';

describe('the tax program started from the launcher', () => {
  let launcher;
  let app;
  let iso;
  let opener;
  let folder;

  before(async () => {
    iso = isolatedEnvironment();
    opener = stubOpener(iso.root);
    iso.env.PATH = `${opener.bin}:${process.env.PATH}`;
    iso.env.LEDVIK_UPDATE_MANIFEST_URL = 'http://127.0.0.1:9/nothing';
    folder = join(iso.env.LOCALAPPDATA, 'com.ledvik.taxreturnbuilder', 'Workbooks');
    launcher = await startProgram({ program: 'ledvik_launcher', isolation: iso, env: iso.env, dialogAnswers: [] });
  });
  after(async () => {
    await launcher?.stop();
    iso?.cleanup();
  });

  it('opens from its tile, titled, with its page root under the tools policy', async () => {
    const { page } = launcher;
    await page.getByRole('button', { name: 'Close' }).click();
    const tile = page.locator('[data-command="launch_tax"][data-availability="available"]');
    await tile.click();
    app = await launcher.window('tax_return_builder');
    assert.equal(await app.page.title(), 'Ledvik Tax Return Builder');
    await app.page.getByRole('heading', { name: 'Ledvik Tax Return Builder' }).waitFor();
    assert.equal(await app.page.evaluate(() => document.getElementById('root')?.childElementCount), 1);
    assert.equal(await app.page.evaluate(() => document.documentElement.lang), 'en');
    const policy = await app.page.evaluate(async () => (await fetch('/index.html')).headers.get('content-security-policy'));
    assert.match(policy, /^default-src 'self'; script-src 'self'[^;]*; style-src 'self' 'unsafe-inline'; img-src 'self' data:; connect-src 'self'$/);
    const font = await app.page.evaluate(async () => (await fetch('/fonts/Outfit-Regular.woff2')).status);
    assert.equal(font, 200);
  });

  it('answers its workbook commands from the native core and refuses unknown names', async () => {
    assert.deepEqual(await app.invoke('get_tax_workbooks', {}), { ok: true, value: { workbooks: [], skippedCount: 0, damaged: [] } });
    assert.equal(existsSync(folder), false);
    const created = await app.invoke('create_tax_workbook', { request: { entityName: ' Acme ' } });
    assert.equal(created.ok, true, JSON.stringify(created));
    assert.deepEqual(Object.keys(created.value), ['id', 'entityName', 'yearOfAssessment', 'schemaVersion', 'createdAt', 'updatedAt', 'workbook', 'revision']);
    assert.equal(created.value.entityName, 'Acme');
    assert.equal(created.value.workbook.companyName, 'Acme');
    assert.deepEqual(workbookFiles(folder), [`${created.value.id}.taxworkbook.json`]);
    const stored = readFileSync(join(folder, `${created.value.id}.taxworkbook.json`), 'utf8');
    assert.ok(stored.startsWith('{\n  "createdAt": '), stored.slice(0, 40));
    assert.ok(!stored.endsWith('\n'));

    // A save naming a revision the file no longer has is another window's: refused, the file kept.
    const stale = await app.invoke('save_tax_workbook', { request: { id: created.value.id, workbook: { companyName: 'Stale' }, revision: 'an earlier revision' } });
    assert.equal(stale.ok, false);
    assert.match(stale.error, /^Another Tax Return Builder window saved this workbook since this window opened it/);
    assert.equal(readFileSync(join(folder, `${created.value.id}.taxworkbook.json`), 'utf8'), stored);
    const saved = await app.invoke('save_tax_workbook', { request: { id: created.value.id, workbook: { companyName: 'Acme Two', financialYearEnd: '2027-02-28' }, revision: created.value.revision } });
    assert.equal(saved.ok, true, JSON.stringify(saved));
    assert.equal(saved.value.createdAt, created.value.createdAt);
    assert.ok(existsSync(join(folder, `${created.value.id}.taxworkbook.json.bak`)));
    const listed = await app.invoke('get_tax_workbooks', {});
    assert.deepEqual(listed.value.workbooks.map((w) => [w.id, w.entityName, w.yearOfAssessment]), [[created.value.id, 'Acme Two', '2027-02-28']]);

    assert.deepEqual(await app.invoke('save_tax_workbook', { request: { id: 'a.b', workbook: {} } }), {
      ok: false,
      error: 'Workbook id contains unsupported characters.',
    });
    const refused = await app.invoke('load_tax_workbook', {});
    assert.deepEqual(refused, {
      ok: false,
      error: 'invalid args `id` for command `load_tax_workbook`: command load_tax_workbook missing required key id',
    });
    assert.deepEqual(await app.invoke('export_tax_workbook', { bytes: [], suggestedName: 'Tax.xlsx' }), {
      ok: false,
      error: 'Export produced no data.',
    });
    for (const name of ['Get_tax_workbooks', 'get_tax_workbooks ', 'get_tax_workbook']) {
      assert.deepEqual(await app.invoke(name, {}), { ok: false, error: `Command ${name} not found` });
    }
    assert.deepEqual(await app.invoke('delete_tax_workbook', { id: created.value.id }), { ok: true, value: null });
    assert.deepEqual(workbookFiles(folder), []);
  });

  it('blocks an image from another origin and shows one from a data address', async () => {
    const outcome = await app.page.evaluate(async (pixel) => {
      const blocked = [];
      document.addEventListener('securitypolicyviolation', (e) => blocked.push([e.violatedDirective, e.blockedURI]));
      const load = (src) =>
        new Promise((done) => {
          const img = document.createElement('img');
          img.onload = () => done(['loaded', img.naturalWidth]);
          img.onerror = () => done(['refused', img.naturalWidth]);
          img.src = src;
          document.body.appendChild(img);
        });
      const outside = await load('https://images.example.com/logo.png');
      const inline = await load(pixel);
      await new Promise((r) => setTimeout(r, 100));
      return { outside, inline, blocked };
    }, onePixel);
    assert.deepEqual(outcome.outside, ['refused', 0]);
    assert.deepEqual(outcome.inline, ['loaded', 1]);
    assert.deepEqual(outcome.blocked, [['img-src', 'https://images.example.com/logo.png']]);
  });

  it('sends a _blank https link to the desktop opener and keeps its page', async () => {
    const { page } = app;
    const before = page.url();
    await clickBlankLink(page, 'https://www.sars.gov.za/');
    assert.deepEqual(await opener.opened(), ['https://www.sars.gov.za/']);
    assert.equal(page.url(), before);
  });
});
