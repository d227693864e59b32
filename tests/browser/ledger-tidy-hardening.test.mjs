// The ledger-tidy program in a real browser against hostile paths and an
// interrupted publication left on disk.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const CLIENT = 'Acme Ltd';
const YEAR_END = '2025-02-28';
const PATH_REFUSAL = {
  code: 'PATH_NOT_PERMITTED',
  message: 'That path cannot be used. Please choose a file through the Open dialog.',
};

describe('ledger tidy hardening in the real program', () => {
  it('refuses a path holding a NUL character before anything is read', async () => {
    const iso = isolatedEnvironment();
    // A real file that would read as a CSV ledger if the text before the NUL were opened.
    const secret = join(iso.root, 'secret');
    writeFileSync(secret, 'Date,Account,Debit\n2025-01-10,1000,1.00\n');
    const app = await startProgram({ isolation: iso, dialogAnswers: [] });
    try {
      for (const path of ['/etc/passwd\u0000.csv', `${secret}\u0000.csv`, `${secret}\u0000`]) {
        const opened = await app.invoke('open_source_workbook', { path });
        assert.deepEqual(opened, { ok: false, error: PATH_REFUSAL }, JSON.stringify(path));
      }
      // Nothing was opened: the real file's window is not there to preview.
      const window = await app.invoke('preview_source_window', {
        path: secret,
        sourceDigest: '0'.repeat(64),
        sheetName: 'General Ledger',
        anchor: 1,
      });
      assert.equal(window.ok, false);
      assert.equal(window.error.code, 'REVIEW_CHANGED');
      assert.deepEqual(app.dialogRequests(), []);
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });

  it('rolls back an interrupted publication of its client cleaned ledger when it starts', async () => {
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
    // What a publication killed after its new workbook was moved in leaves:
    // the new workbook beside the old packet, the marked staging folder and
    // the lock file.
    const workbook = join(engagement, 'cleaned-gl.xlsx');
    const packet = join(engagement, 'cleaned-gl.interchange.json');
    const staging = join(engagement, '.cleaned-gl.xlsx.publication');
    mkdirSync(staging);
    writeFileSync(join(staging, 'old-workbook'), 'OLD-XLSX');
    writeFileSync(join(staging, 'old-packet'), '{"version":"old"}');
    writeFileSync(join(staging, 'new-packet'), '{"version":"new"}');
    writeFileSync(join(staging, 'ready'), 'rollback');
    writeFileSync(workbook, 'NEW-XLSX');
    writeFileSync(packet, '{"version":"old"}');
    writeFileSync(`${workbook}.lock`, '');

    const app = await startProgram({ isolation: iso });
    try {
      assert.equal(readFileSync(workbook, 'utf8'), 'OLD-XLSX');
      assert.equal(readFileSync(packet, 'utf8'), '{"version":"old"}');
      assert.equal(existsSync(staging), false);
      assert.deepEqual(readdirSync(engagement).sort(), [
        'cleaned-gl.interchange.json',
        'cleaned-gl.xlsx',
        'engagement.json',
      ]);
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });
});
