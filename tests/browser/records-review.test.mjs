// The records-review program in a real browser: its window and page, the
// twenty-one commands reached through the window's own bridge, and the shell's
// refusals of names and arguments it cannot use.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { paper as recordsPaper } from './records-review-helpers.mjs';

const policy =
  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; connect-src 'self'";

const failure = (code, message) => ({ ok: false, error: { code, message } });
const revisionConflict = failure(
  'ENGAGEMENT_REVISION_CONFLICT',
  'This engagement has been changed since you opened it. Please open the latest version before continuing.',
);
const pathNotPermitted = failure(
  'PATH_NOT_PERMITTED',
  'That location is not one you can save to. Please choose a folder the tool is allowed to write to.',
);
const writeFailed = failure(
  'ENGAGEMENT_WRITE_FAILED',
  'The engagement could not be saved. Please try saving again, and if it keeps failing, keep the file you were working from.',
);

const paperNotDamaged = failure(
  'PAPER_NOT_DAMAGED',
  'This working paper can be read, so there is nothing to restore. Open it as usual.',
);
const exportFailed = failure(
  'EXPORT_XLSX_FAILED',
  'The Excel working paper could not be exported. Your saved paper is unchanged; choose another location and try again.',
);

const paper = recordsPaper({ revision: 0 });

const engagement = {
  clientName: 'Acme',
  yearEnd: '2025-02-28',
  framework: 'ifrs',
  accountingSystem: 'sage',
  materiality: { overall: '250000.00', performance: '187500', clearlyTrivial: '12500', workingPaperRef: '<10.60>' },
  preparer: { initials: 'AB', fullName: 'Ann Bee' },
  preparedOn: '2025-03-01',
  revision: 0,
};

describe('records review window', () => {
  let app;
  let iso;
  before(async () => {
    iso = isolatedEnvironment();
    // The backup among the twenty is cancelled; then an export and a backup are written.
    app = await startProgram({
      program: 'ledvik_records_review',
      env: {},
      isolation: iso,
      dialogAnswers: [null, join(iso.root, 'chosen files', 'Acme WP.xlsx'), join(iso.root, 'chosen files', 'Acme.json')],
    });
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  it('opens its page with its title, size and policy, without any launch environment', async () => {
    const { page } = app;
    // The window carries the product name; the page's own document title is "Records Review".
    assert.equal(await page.title(), 'Ledvik Records Review WP');
    await page.getByRole('heading', { name: /Who is working on this paper\?/ }).waitFor();
    assert.equal(await page.evaluate(() => document.documentElement.lang), 'en-ZA');
    const res = await fetch(`${app.origin}/index.html`);
    assert.equal(res.status, 200);
    assert.equal(res.headers.get('content-security-policy'), policy);
    const html = await res.text();
    assert.match(html, /<html lang="en-ZA">/);
    assert.match(html, /<title>Records Review<\/title>/);
    assert.match(html, /<div id="root"><\/div>/);
    const size = await page.evaluate(() => [window.outerWidth, window.outerHeight]);
    assert.deepEqual(size, [1280, 860]);
  });

  it('reaches each of its twenty-one commands', async () => {
    const client = { clientName: 'Acme', yearEnd: '2025-02-28' };
    // No papers root is configured: `Ledvik` in the documents folder.
    const root = join(iso.root, 'profile', 'Documents', 'Ledvik');
    const stored = { ...engagement, revision: 1 };
    const status = {
      configured: true,
      root,
      suggestedDefault: root,
      legacyRoot: join(iso.env.LOCALAPPDATA, 'com.ledvik.papersuite.recordsreview'),
      legacyHasPapers: false,
      migrationNotice: null,
      launchClient: null,
      launchYearEnd: null,
    };
    const cases = [
      ['create_engagement', { engagement }, { ok: true, value: stored }],
      ['open_engagement', { path: '/x' }, pathNotPermitted],
      ['open_engagement_by_client', client, { ok: true, value: stored }],
      ['save_engagement', { engagement }, revisionConflict],
      ['load_paper', client, { ok: true, value: null }],
      ['load_paper_text', client, { ok: true, value: null }],
      ['save_paper', { ...client, paper }, { ok: true, value: { ...paper, revision: 1 } }],
      [
        'paper_recovery_status',
        client,
        {
          ok: true,
          value: {
            folder: join(root, 'engagements', 'Acme-2025-02-28'),
            paperFile: 'paper.json',
            damagedFile: null,
            backup: null,
          },
        },
      ],
      ['restore_paper_from_backup', client, paperNotDamaged],
      ['start_new_paper_after_damage', client, paperNotDamaged],
      ['set_papers_root', { path: 'relative' }, writeFailed],
      ['papers_root_status', {}, { ok: true, value: status }],
      ['load_preparer', {}, { ok: true, value: null }],
      ['save_preparer', { preparer: { initials: 'AB', fullName: 'Ann Bee' } }, { ok: true, value: null }],
      ['launcher_client_changed', {}, { ok: true, value: null }],
      ['export_records_review_paper', { bytes: [80, 75, 3, 4], suggestedName: 'Acme.xlsx' }, exportFailed],
      ['backup_working_paper', { json: '{}', suggestedName: 'Acme.json' }, { ok: true, value: null }],
      [
        'adopt_journal_picker_folder',
        { path: '/x' },
        failure(
          'JOURNAL_SAMPLE_MISSING',
          'No Journal Picker sample was found in that folder. Pick the client folder where you exported the sample, or finish Journal Picker first.',
        ),
      ],
      [
        'import_engagement_journal_sample',
        { ...client, associationConfirmed: false },
        failure('JOURNAL_SAMPLE_MISSING', 'No sample yet for Acme, 28/02/2025. Finish Journal Picker first, or import a file.'),
      ],
      [
        'import_journals',
        { path: '/x.json', ...client, associationConfirmed: true },
        failure('WORKBOOK_READ_FAILED', 'The workbook could not be read. Please check that it is a valid Excel file and try again.'),
      ],
      ['adopt_launcher_client', client, { ok: true, value: null }],
    ];
    assert.equal(cases.length, 21);
    for (const [name, args, expected] of cases) {
      const answer = await app.invoke(name, args);
      assert.deepEqual(answer, expected, name);
      if (!answer.ok) assert.deepEqual(Object.keys(answer.error), ['code', 'message'], name);
    }
    assert.ok(existsSync(join(root, 'engagements', 'Acme-2025-02-28', 'engagement.json')));
    assert.ok(existsSync(join(root, 'preparer.json')));
  });

  it('saves the paper over its backup, and writes the workbook and the backup where the user chooses', async () => {
    const client = { clientName: 'Acme', yearEnd: '2025-02-28' };
    const folder = join(iso.root, 'profile', 'Documents', 'Ledvik', 'engagements', 'Acme-2025-02-28');
    const saved = await app.invoke('save_paper', { ...client, paper: { ...paper, auditRisk: 'Override', revision: 1 } });
    assert.deepEqual(saved, { ok: true, value: { ...paper, auditRisk: 'Override', revision: 2 } });
    assert.deepEqual(await app.invoke('load_paper', client), saved);
    // The same paper as its JSON text, raw bytes, read to the same value with its members in the same order.
    const asText = await app.page.evaluate(async (c) => {
      const bytes = await window.__LEDVIK__.invoke('load_paper_text', c);
      if (!(bytes instanceof Uint8Array)) return { bytes: false };
      const value = await window.__LEDVIK__.invoke('load_paper', c);
      return { bytes: true, same: JSON.stringify(JSON.parse(new TextDecoder().decode(bytes))) === JSON.stringify(value) };
    }, client);
    assert.deepEqual(asText, { bytes: true, same: true });
    assert.match(readFileSync(join(folder, 'paper.json.bak'), 'utf8'), /"revision": 1/);
    const stale = await app.invoke('save_paper', { ...client, paper: { ...paper, revision: 1 } });
    assert.deepEqual(stale, revisionConflict);
    const status = await app.invoke('paper_recovery_status', client);
    assert.equal(status.value.damagedFile, null);
    assert.equal(status.value.backup.revision, 1);
    assert.match(status.value.backup.savedAt, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$/);

    const workbook = readFileSync(join(import.meta.dirname, '../../libs/import-foundation/src/workbook/testdata/openpyxl_ledger.xlsx'));
    const exported = await app.invoke('export_records_review_paper', { bytes: [...workbook], suggestedName: 'Acme WP' });
    const workbookPath = join(iso.root, 'chosen files', 'Acme WP.xlsx');
    assert.deepEqual(exported, { ok: true, value: workbookPath });
    assert.deepEqual(readFileSync(workbookPath), workbook);
    const backedUp = await app.invoke('backup_working_paper', {
      json: '{"version":1,"kind":"ledvik.recordsReview.backup"}',
      suggestedName: 'Acme',
    });
    const backupPath = join(iso.root, 'chosen files', 'Acme.json');
    assert.deepEqual(backedUp, { ok: true, value: backupPath });
    assert.equal(readFileSync(backupPath, 'utf8'), '{\n  "kind": "ledvik.recordsReview.backup",\n  "version": 1\n}');
  });

  it('saves the engagement at its revision, keeps the preparer and follows a chosen papers root', async () => {
    const folder = join(iso.root, 'profile', 'Documents', 'Ledvik', 'engagements', 'Acme-2025-02-28');
    const saved = await app.invoke('save_engagement', { engagement: { ...engagement, preparedOn: '2025-03-05', revision: 1 } });
    assert.deepEqual(saved, { ok: true, value: { ...engagement, preparedOn: '2025-03-05', revision: 2 } });
    assert.match(readFileSync(join(folder, 'engagement.json.bak'), 'utf8'), /"revision": 1/);
    assert.deepEqual(await app.invoke('load_preparer', {}), { ok: true, value: { initials: 'AB', fullName: 'Ann Bee' } });

    const chosen = join(iso.root, 'chosen');
    const status = await app.invoke('set_papers_root', { path: chosen });
    assert.equal(status.ok, true);
    assert.equal(status.value.root, chosen);
    assert.equal(status.value.launchClient, 'Acme');
    assert.ok(existsSync(join(chosen, 'engagements')));
    // The new root holds no engagement for the client.
    const missing = await app.invoke('open_engagement_by_client', { clientName: 'Acme', yearEnd: '2025-02-28' });
    assert.equal(missing.ok, false);
    assert.equal(missing.error.code, 'ENGAGEMENT_DECODE_FAILED');
  });

  it('refuses names that are not its commands and arguments it cannot use with plain texts', async () => {
    const cases = [
      ['Load_paper', { clientName: 'A', yearEnd: 'B' }, 'Command Load_paper not found'],
      ['save_papers', {}, 'Command save_papers not found'],
      ['save_paper', { clientName: 'A', yearEnd: 'B' }, 'command save_paper missing required key paper'],
      ['save_paper', { yearEnd: 'B' }, 'command save_paper missing required key clientName'],
      [
        'save_paper',
        { clientName: 'A', yearEnd: 'B', paper: { ...paper, revision: 1.5 } },
        'invalid args `paper` for command `save_paper`: invalid type: floating point `1.5`, expected u32',
      ],
      [
        'create_engagement',
        { engagement: { ...engagement, materiality: { ...engagement.materiality, overall: 250000 } } },
        'invalid args `engagement` for command `create_engagement`: invalid type: integer `250000`, expected a Decimal type representing a fixed-point number',
      ],
      ['plugin:dialog|ask', {}, 'Command plugin:dialog|ask not allowed by ACL'],
      ['plugin:shell|open', {}, 'Command plugin:shell|open not found'],
    ];
    for (const [name, args, text] of cases) {
      assert.deepEqual(await app.invoke(name, args), { ok: false, error: text }, name);
    }
    const mistyped = await app.invoke('import_journals', {
      path: '/x.json',
      clientName: 'A',
      yearEnd: 'B',
      associationConfirmed: 'true',
    });
    assert.equal(mistyped.ok, false);
    assert.match(mistyped.error, /^invalid args `associationConfirmed` for command `import_journals`: invalid type: string "true", expected a boolean/);
  });
});
