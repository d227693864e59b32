// The ledger-tidy cleaning commands through the real program's bridge: where
// a session is saved for a launch client, and where the cleaned ledger goes
// with a launch client and without one.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const CLIENT = 'Acme Ltd';
const YEAR_END = '2025-02-28';

/** The revision of a stored session: the SHA-256 of its bytes. */
const revisionOf = (text) => createHash('sha256').update(text).digest('hex');

/** A balanced CSV ledger of two postings, and the layout that reads it. */
function writeCsvLedger(folder, clientName) {
  mkdirSync(folder, { recursive: true });
  const path = join(folder, 'gl.csv');
  writeFileSync(
    path,
    'Date,Account,Account name,Description,Debit,Credit\n' +
      '2025-01-10,4000,Sales,Invoice 1,,100.00\n' +
      '2025-01-10,1200,Bank,Invoice 1,100.00,\n',
  );
  const mapping = {
    sheetName: 'General Ledger',
    headerRow: 1,
    kind: 'flat',
    columns: [
      { column: 0, role: 'date' },
      { column: 1, role: 'accountCode' },
      { column: 2, role: 'accountName' },
      { column: 3, role: 'description' },
      { column: 4, role: 'debit' },
      { column: 5, role: 'credit' },
    ],
    dateOrder: 'iso',
    wraps: false,
    yearEnd: YEAR_END,
    clientName,
  };
  return { path, mapping };
}

/** A papers root with the launch client's engagement folder and document. */
function launchClientIsolation() {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const engagement = join(papers, 'engagements', `Acme-Ltd-${YEAR_END}`);
  mkdirSync(engagement, { recursive: true });
  writeFileSync(join(engagement, 'engagement.json'), JSON.stringify({ clientName: CLIENT, yearEnd: YEAR_END }));
  Object.assign(iso.env, {
    LEDVIK_PAPERS_ROOT: papers,
    LEDVIK_ENGAGEMENT_CLIENT: CLIENT,
    LEDVIK_ENGAGEMENT_YEAR_END: YEAR_END,
  });
  return { iso, engagement };
}

/** Opens and applies the layout; gives the arguments an export takes. */
async function openAndApply(app, path, mapping) {
  const opened = await app.invoke('open_source_workbook', { path });
  assert.equal(opened.ok, true, JSON.stringify(opened.error));
  const args = { path, mapping, fateOverrides: [], sourceDigest: opened.value.sourceDigest };
  const applied = await app.invoke('apply_layout', args);
  assert.equal(applied.ok, true, JSON.stringify(applied.error));
  assert.equal(applied.value.summary.transactions, 2);
  assert.equal(applied.value.summary.debitTotal, '100.00');
  return { args, opened: opened.value };
}

describe('ledger tidy sessions and exports in the real program', () => {
  it('saves the session in the launch client folder, keeping the previous bytes, and sets a damaged one aside', async () => {
    const { iso, engagement } = launchClientIsolation();
    const { path, mapping } = writeCsvLedger(join(iso.root, 'work'), CLIENT);
    const app = await startProgram({ isolation: iso });
    try {
      const { opened } = await openAndApply(app, path, mapping);
      const session = (sheetName) => ({
        session: {
          sourcePath: path,
          sourceDigest: opened.sourceDigest,
          sourceFingerprint: opened.sourceFingerprint,
          fateOverrides: [],
          populationConfirmed: true,
          mapping: { ...mapping, sheetName },
        },
      });
      const file = join(engagement, 'ledger-tidy-session', 'session.json');
      const firstSave = await app.invoke('save_session', { ...session('General Ledger'), revision: null });
      assert.ok(existsSync(file), 'session.json is in the engagement folder');
      const first = readFileSync(file, 'utf8');
      assert.deepEqual(firstSave, { ok: true, value: revisionOf(first) });
      const keys = Object.keys(JSON.parse(first));
      assert.deepEqual(keys, [...keys].sort(), 'keys are written in sorted order');
      assert.equal(JSON.parse(first).populationConfirmed, true);

      const secondSave = await app.invoke('save_session', { ...session('Other sheet'), revision: firstSave.value });
      assert.deepEqual(secondSave, { ok: true, value: revisionOf(readFileSync(file, 'utf8')) });
      assert.equal(readFileSync(`${file}.bak`, 'utf8'), first);
      assert.match(readFileSync(file, 'utf8'), /Other sheet/);

      // A damaged session is set aside whole and the session saved before it is put back, both named.
      writeFileSync(file, '{"sourcePath": ');
      assert.deepEqual(await app.invoke('load_session', {}), {
        ok: true,
        value: {
          session: null,
          revision: revisionOf(first),
          problem: {
            code: 'SESSION_DECODE_FAILED',
            message: `The cleaning session could not be read: ${file}. It is kept as ${file}.corrupt, and the session saved before it has been put back. Close Ledger Tidy and open it again to go on from that session.`,
          },
        },
      });
      assert.equal(readFileSync(`${file}.corrupt`, 'utf8'), '{"sourcePath": ');
      assert.equal(readFileSync(file, 'utf8'), first, 'the session saved before it is back in its place');
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });

  it('exports into the launch client folder without a dialog', async () => {
    const { iso, engagement } = launchClientIsolation();
    const { path, mapping } = writeCsvLedger(join(iso.root, 'work'), CLIENT);
    const app = await startProgram({ isolation: iso, dialogAnswers: [] });
    try {
      const { args } = await openAndApply(app, path, mapping);
      const exported = await app.invoke('export_cleaned', args);
      assert.equal(exported.ok, true, JSON.stringify(exported.error));
      assert.equal(exported.value.templatePath, join(engagement, 'cleaned-gl.xlsx'));
      assert.equal(exported.value.interchangePath, join(engagement, 'cleaned-gl.interchange.json'));
      assert.ok(existsSync(join(engagement, 'cleaned-gl.xlsx')));
      const packet = JSON.parse(readFileSync(join(engagement, 'cleaned-gl.interchange.json'), 'utf8'));
      assert.match(JSON.stringify(packet), /Invoice 1/);
      assert.deepEqual(app.dialogRequests(), [], 'no dialog was asked');
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });

  it('pairs the workbook chosen in the save dialog with its interchange file when no client was handed over', async () => {
    const iso = isolatedEnvironment();
    const out = join(iso.root, 'out');
    mkdirSync(out, { recursive: true });
    const { path, mapping } = writeCsvLedger(join(iso.root, 'work'), '');
    const app = await startProgram({ isolation: iso, dialogAnswers: [join(out, 'ledger.xlsx')] });
    try {
      const { args } = await openAndApply(app, path, mapping);
      const exported = await app.invoke('export_cleaned', args);
      assert.equal(exported.ok, true, JSON.stringify(exported.error));
      assert.equal(exported.value.templatePath, join(out, 'ledger.xlsx'));
      assert.equal(exported.value.interchangePath, join(out, 'ledger.interchange.json'));
      assert.ok(existsSync(join(out, 'ledger.xlsx')));
      assert.ok(existsSync(join(out, 'ledger.interchange.json')));
      const [request] = app.dialogRequests();
      assert.equal(request.kind, 'save');
      assert.equal(request.title, 'Save cleaned general ledger');
      assert.match(request.defaultPath, /cleaned-gl\.xlsx$/);
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });
});
