// The whole ledger-tidy journey against the real program: a small ledger
// workbook made here is opened, laid out, reviewed and exported, and the
// exported pair is read back.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { fillYearEndAndClient, LEDGER_COLUMN_JOBS, openAndAssignColumns, openReview, startProgram } from './harness.mjs';

/**
 * Writes a flat ledger with day-first text dates that read both ways, one row
 * that is not a posting and one dated row without an account, which the
 * reading blocks until the user gives it a fate.
 */
function writeLedger(path) {
  const script = `
import sys
from openpyxl import Workbook
wb = Workbook()
ws = wb.active
ws.title = "GL"
rows = [
    ["Date", "Account", "Account name", "Description", "Debit", "Credit"],
    ["07/08/2025", "4000", "Sales", "Invoice 1", None, 1234.5],
    ["07/08/2025", "1200", "Bank", "Invoice 1", 1234.5, None],
    [None, None, None, "Carried forward", None, None],
    ["08/09/2025", None, None, "Unallocated", 5, None],
    ["08/09/2025", "6100", "Fuel", "Diesel", 100.25, None],
    ["08/09/2025", "1200", "Bank", "Diesel", None, 100.25],
]
for r in rows:
    ws.append(r)
wb.save(sys.argv[1])
`;
  execFileSync('/usr/bin/python3', ['-c', script, path]);
}

describe('ledger tidy journey in the real program', () => {
  it('opens, lays out, reviews and exports a small ledger', async () => {
    const iso = (await import('./harness.mjs')).isolatedEnvironment();
    const work = join(iso.root, 'work');
    mkdirSync(join(work, 'out'), { recursive: true });
    const ledger = join(work, 'ledger.xlsx');
    const output = join(work, 'out', 'cleaned-gl.xlsx');
    writeLedger(ledger);
    const app = await startProgram({ isolation: iso, dialogAnswers: [ledger, output] });
    try {
      const { page } = app;
      // Header row, column jobs and the ledger kind.
      await openAndAssignColumns(page, LEDGER_COLUMN_JOBS);
      // The dates read both ways, so the order is asked.
      await page.getByRole('radio', { name: 'Day, then month, then year' }).check();
      await fillYearEndAndClient(page, '28/02/2026', 'Acme Trading');
      await openReview(page);

      // The summary shows the exact totals.
      await page.getByText('R 1,334.75').first().waitFor();
      // A row needing review is given a fate.
      const fate = page.getByLabel(/^Fate for row \d+$/).first();
      await fate.waitFor({ timeout: 30000 });
      await fate.selectOption('discardPageHeader');
      await page.getByText('No source rows need review.').waitFor({ timeout: 30000 });
      await page.getByLabel('This is the full population I wanted').check();
      await page.getByRole('button', { name: 'Export', exact: true }).click();

      await page.getByRole('heading', { name: 'Save the cleaned ledger' }).waitFor();
      await page.getByRole('button', { name: 'Save cleaned ledger' }).click();
      const done = page.getByTestId('done-card');
      await done.waitFor({ timeout: 60000 });
      await done.getByRole('heading', { name: 'Saved', exact: true }).waitFor();

      const interchange = join(work, 'out', 'cleaned-gl.interchange.json');
      assert.ok(existsSync(output), 'the cleaned workbook exists');
      assert.ok(existsSync(interchange), 'the interchange file exists');
      const packet = JSON.parse(readFileSync(interchange, 'utf8'));
      assert.equal(typeof packet, 'object');
      assert.match(JSON.stringify(packet), /Invoice 1/);
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });
});
