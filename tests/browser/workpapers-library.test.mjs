// The workpapers' procedure-library commands from the page of a revenue
// window in Chromium: the status, a picked library previewed, installed and
// rolled back, and the procedure list exported through the save dialog.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const program = 'ledvik_workpapers';

const procedure = {
  id: 'sr-1',
  number: '1',
  wording: 'Agree the sale to the invoice.',
  source: 'ISA 500.7',
  destination: 'credits',
  answerMode: 'perTransaction',
  defaultApplicable: true,
  completeness: false,
};

const firmLibrary = {
  schema: 'ledvik.revenueProcedures.v1',
  schemaVersion: 2,
  written: '2026-09-01',
  title: 'Revenue test library',
  package: {
    id: 'firm-revenue',
    version: '2026.9.1',
    module: 'statementWorkingPaper',
    kind: 'revenue',
    publisher: 'A firm',
    status: 'local',
    published: '2026-09-01',
  },
  procedures: [procedure],
};

describe('workpapers procedure library', () => {
  it('previews, installs, rolls back and exports from the page', async () => {
    const iso = isolatedEnvironment({ LEDVIK_STATEMENT_KIND: 'revenue' });
    const exported = join(iso.root, 'out', 'revenue-procedures.v1.json');
    mkdirSync(join(iso.root, 'out'), { recursive: true });
    const picked = join(iso.root, 'firm.json');
    writeFileSync(picked, JSON.stringify(firmLibrary, null, 2));
    const app = await startProgram({ program, isolation: iso, env: { LEDVIK_STATEMENT_KIND: 'revenue' }, dialogAnswers: [exported] });
    try {
      const start = await app.invoke('procedure_library_status', {});
      assert.equal(start.ok, true);
      assert.equal(start.value.current.origin, 'builtIn');
      assert.equal(start.value.currentTrust, 'Built into this app');
      assert.equal(start.value.earlierFirmDefault, false);
      assert.equal('previous' in start.value, false);

      const source = { kind: 'file', path: picked };
      const preview = await app.invoke('preview_procedure_library', { source });
      assert.equal(preview.ok, true);
      assert.equal(preview.value.record.fileName, 'firm.json');
      assert.equal(preview.value.record.installedOn, '');
      assert.equal(preview.value.trust, 'Unverified/local library');
      assert.deepEqual(preview.value.added.map((l) => l.id), ['sr-1']);
      assert.equal(preview.value.alreadyInstalled, false);

      const installed = await app.invoke('install_procedure_library', { source, expectedSha256: preview.value.record.sha256 });
      assert.equal(installed.ok, true);
      assert.equal(installed.value.current.sha256, preview.value.record.sha256);
      assert.deepEqual(installed.value.previous, start.value.current);
      assert.deepEqual(await app.invoke('install_procedure_library', { source, expectedSha256: preview.value.record.sha256 }), {
        ok: false,
        error: { code: 'PROCEDURE_LIBRARY_REFUSED', message: 'That library is already the installed library. Nothing changed.' },
      });

      const back = await app.invoke('rollback_procedure_library', {});
      assert.equal(back.ok, true);
      assert.deepEqual(back.value.current, start.value.current);
      assert.deepEqual(back.value.previous, installed.value.current);

      const saved = await app.invoke('export_procedure_library', { procedures: [procedure] });
      assert.deepEqual(saved, { ok: true, value: exported });
      const document = JSON.parse(readFileSync(exported, 'utf8'));
      assert.equal(document.title, 'Exported list — Revenue Work Programme');
      assert.equal(document.package.id, 'local-export-revenue');
      assert.equal(document.package.publisher, 'Local export (not published)');
      assert.deepEqual(app.dialogRequests(), [
        { defaultPath: 'revenue-procedures.v1.json', filters: [{ extensions: ['json'], name: 'Procedure library' }], kind: 'save', title: '' },
      ]);

      assert.deepEqual(await app.invoke('export_procedure_library', { procedures: [] }), {
        ok: false,
        error: { code: 'PROCEDURE_LIBRARY_REFUSED', message: 'That library has no procedures. Nothing was installed.' },
      });
      assert.equal(app.dialogRequests().length, 1, 'no second dialog');
    } finally {
      await app.stop();
      iso.cleanup();
    }
    assert.equal(existsSync(iso.root), false);
  });
});
