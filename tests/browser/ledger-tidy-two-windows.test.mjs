// Two Ledger Tidy windows (two program processes) on one data folder work on
// the same stored session: the window that saves second is told its save is
// stale, and nothing the first window saved is lost.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { fillYearEndAndClient, isolatedEnvironment, LEDGER_COLUMN_JOBS, openAndAssignColumns, startProgram } from './harness.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** A small flat ledger workbook. */
function writeLedger(path) {
  const script = `
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "GL"
for r in [
    ["Date", "Account", "Account name", "Description", "Debit", "Credit"],
    ["2025-08-07", "4000", "Sales", "Invoice 1", None, 1234.5],
    ["2025-08-07", "1200", "Bank", "Invoice 1", 1234.5, None],
]:
    ws.append(r)
wb.save(sys.argv[1])
`;
  execFileSync('/usr/bin/python3', ['-c', script, path]);
}

/** The stored session once it names `clientName` (waiting for the window's saves). */
async function sessionNaming(file, clientName) {
  for (let tries = 0; tries < 300; tries += 1) {
    if (existsSync(file)) {
      const text = readFileSync(file, 'utf8');
      if (JSON.parse(text).mapping?.clientName === clientName) return text;
    }
    await sleep(100);
  }
  assert.fail(`the session never named ${clientName}`);
}

describe('two ledger tidy windows on one stored session', () => {
  it('tells the later window its save is stale and keeps what the earlier window saved', async () => {
    const iso = isolatedEnvironment();
    const work = join(iso.root, 'work');
    mkdirSync(work, { recursive: true });
    const ledger = join(work, 'ledger.xlsx');
    writeLedger(ledger);
    // Without a launch client the session lives in the program's data folder.
    const file = join(iso.env.LOCALAPPDATA, 'com.ledvik.papersuite.ledgertidy', 'session.json');
    const first = await startProgram({ isolation: iso, dialogAnswers: [ledger] });
    const second = await startProgram({ isolation: iso, dialogAnswers: [ledger] });
    try {
      // Both windows start on the same place and find no session there.
      for (const app of [first, second]) {
        await app.page.getByRole('button', { name: 'Open workbook' }).waitFor({ timeout: 30000 });
      }
      assert.equal(existsSync(file), false);

      // The first window lays the ledger out; each change is saved.
      await openAndAssignColumns(first.page, LEDGER_COLUMN_JOBS);
      await fillYearEndAndClient(first.page, '28/02/2026', 'Acme Trading');
      const saved = await sessionNaming(file, 'Acme Trading');

      // The second window, which read no session, works on the same ledger:
      // its save is refused in words and writes nothing.
      await openAndAssignColumns(second.page, LEDGER_COLUMN_JOBS);
      await fillYearEndAndClient(second.page, '28/02/2026', 'Beta Holdings');
      await second.page
        .getByRole('alert')
        .filter({
          hasText:
            "Another Ledger Tidy window saved this cleaning session since this window opened it, so nothing was saved here and the other window's work is kept.",
        })
        .waitFor({ timeout: 30000 });
      const kept = readFileSync(file, 'utf8');
      assert.equal(JSON.parse(kept).mapping.clientName, 'Acme Trading');
      assert.doesNotMatch(kept, /Beta Holdings/);
      assert.doesNotMatch(readFileSync(`${file}.bak`, 'utf8'), /Beta Holdings/);
      assert.equal(JSON.parse(saved).mapping.clientName, JSON.parse(kept).mapping.clientName);

      // The first window goes on saving over its own revision.
      await first.page.getByLabel('Client name').fill('Acme Trading (Pty) Ltd');
      await sessionNaming(file, 'Acme Trading (Pty) Ltd');
      assert.equal(JSON.parse(readFileSync(`${file}.bak`, 'utf8')).mapping.clientName, 'Acme Trading');
    } finally {
      await second.stop();
      await first.stop();
      iso.cleanup();
    }
  });
});
