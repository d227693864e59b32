// The journal-picker program in a real browser: its window, and each of its
// nine commands reached through the window's own bridge.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const policy =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; connect-src 'self'";

describe('journal picker window', () => {
  let app;
  let iso;
  let papers;
  before(async () => {
    iso = isolatedEnvironment();
    papers = join(iso.root, 'papers');
    const folder = join(papers, 'engagements', 'Acme-2025-02-28');
    mkdirSync(folder, { recursive: true });
    writeFileSync(
      join(folder, 'engagement.json'),
      JSON.stringify({ clientName: 'Acme', yearEnd: '2025-02-28', materiality: { performance: 1234.5 } }),
    );
    const env = {
      LEDVIK_PAPERS_ROOT: papers,
      LEDVIK_ENGAGEMENT_CLIENT: 'Acme',
      LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28',
    };
    Object.assign(iso.env, env);
    app = await startProgram({
      program: 'ledvik_journal_picker',
      env,
      isolation: iso,
      dialogAnswers: [null, join(iso.root, 'copies', 'Acme-2025.xlsx')],
    });
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  it('opens its page with its title, size and policy', async () => {
    const { page } = app;
    assert.equal(await page.title(), 'Ledvik Journal Picker');
    await page.getByText('Ledvik Audit Tools · Journal Picker', { exact: true }).first().waitFor();
    const res = await fetch(`${app.origin}/index.html`);
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-security-policy'), policy);
    assert.equal(await page.evaluate(() => document.querySelector('meta[name="color-scheme"]')?.content), 'light');
    const size = await page.evaluate(() => [window.outerWidth, window.outerHeight]);
    assert.deepEqual(size, [1280, 860]);
  });

  it('reaches each of its nine commands', async () => {
    const packet = JSON.stringify({ engagement: { entityName: 'Acme', yearEnd: '2025-02-28' }, schema: 'ledvik.journalSample.v1' });
    const status = await app.invoke('papers_root_status', {});
    assert.equal(status.ok, true);
    assert.equal(status.value.root, papers);
    assert.equal(status.value.launchClient, 'Acme');
    assert.equal(status.value.launchPerformance, '1234.5');
    const cases = [
      ['set_papers_root', { path: '/' }, { ok: false, error: { code: 'EXPORT_FAILED', message: 'The sample could not be saved. Please choose a folder you can write to and try again.' } }],
      ['launcher_client_changed', {}, { ok: true, value: null }],
      ['read_engagement_sample', { clientName: 'Acme', yearEnd: '2025-02-28' }, { ok: true, value: null }],
      ['save_engagement_backup', { json: '{}', suggestedName: 'Acme.journal-picker.json' }, { ok: true, value: null }],
      [
        'save_sample_copy',
        { xlsxBytes: [80, 75, 3, 4], json: packet, suggestedName: 'Acme-2025.xlsx' },
        {
          ok: true,
          value: {
            xlsxPath: join(iso.root, 'copies', 'Acme-2025.xlsx'),
            jsonPath: join(iso.root, 'copies', 'Acme-2025.v1.json'),
            engagementDir: join(iso.root, 'copies'),
          },
        },
      ],
      [
        'save_sample_to_engagement',
        { xlsxBytes: [80, 75, 3, 4], json: packet, clientName: 'Acme', yearEnd: '2025-02-28' },
        {
          ok: true,
          value: {
            xlsxPath: join(papers, 'engagements', 'Acme-2025-02-28', 'journal-sample.xlsx'),
            jsonPath: join(papers, 'engagements', 'Acme-2025-02-28', 'journal-sample.v1.json'),
            engagementDir: join(papers, 'engagements', 'Acme-2025-02-28'),
          },
        },
      ],
      [
        'read_journal_report_grid',
        { bytes: [208, 207, 17, 224] },
        {
          ok: false,
          error: {
            code: 'WORKBOOK_UNSUPPORTED',
            message: 'This workbook format is not supported. Export a native .xlsx or OLE .xls workbook.',
          },
        },
      ],
      ['adopt_launcher_client', { clientName: ' Acme ', yearEnd: ' 2025-02-28 ' }, { ok: true, value: null }],
    ];
    for (const [name, args, expected] of cases) {
      assert.deepEqual(await app.invoke(name, args), expected, name);
    }
    assert.deepEqual(
      readFileSync(join(papers, 'engagements', 'Acme-2025-02-28', 'journal-sample.xlsx')),
      Buffer.from([80, 75, 3, 4]),
    );
    assert.equal(
      readFileSync(join(iso.root, 'copies', 'Acme-2025.v1.json'), 'utf8'),
      '{\n  "engagement": {\n    "entityName": "Acme",\n    "yearEnd": "2025-02-28"\n  },\n  "schema": "ledvik.journalSample.v1"\n}',
    );
    assert.equal(existsSync(join(iso.root, 'Acme.journal-picker.json')), false);
    const dialogs = app.dialogRequests();
    assert.deepEqual(
      dialogs.map((d) => [d.kind, d.title, d.defaultPath]),
      [
        ['save', 'Save the engagement', 'Acme.journal-picker.json'],
        ['save', 'Save a copy of the journal sample', 'Acme-2025.xlsx'],
      ],
    );
  });

  it('offers the client the Engagement Setup moved to, and switches the window to it', async () => {
    const { page } = app;
    writeFileSync(join(papers, 'current-client.json'), JSON.stringify({ clientName: 'Beta', yearEnd: '2025-06-30' }));
    const banner = page.getByRole('region', { name: 'Current client changed' });
    // The page polls every 6 seconds.
    await banner.waitFor({ timeout: 20000 });
    assert.match(await banner.innerText(), /Beta/);
    const reloaded = page.waitForEvent('load');
    await banner.getByRole('button', { name: 'Switch this window' }).click();
    await reloaded;
    await page.getByText('Ledvik Audit Tools · Journal Picker', { exact: true }).first().waitFor();
    const status = await app.invoke('papers_root_status', {});
    assert.equal(status.value.launchClient, 'Beta');
    assert.equal(status.value.launchYearEnd, '2025-06-30');
    assert.equal(await banner.count(), 0);
  });

  it('refuses names that are not its commands and arguments it cannot use with plain texts', async () => {
    const cases = [
      ['set_papers_roots', { path: '/x' }, 'Command set_papers_roots not found'],
      ['papers_root_statuS', {}, 'Command papers_root_statuS not found'],
      ['set_papers_root', {}, 'command set_papers_root missing required key path'],
      ['plugin:dialog|ask', {}, 'Command plugin:dialog|ask not allowed by ACL'],
      ['plugin:shell|open', {}, 'Command plugin:shell|open not found'],
    ];
    for (const [name, args, text] of cases) {
      assert.deepEqual(await app.invoke(name, args), { ok: false, error: text }, name);
    }
  });
});
