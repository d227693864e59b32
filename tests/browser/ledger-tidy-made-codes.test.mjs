// A ledger whose accounts carry names but no codes, taken through the real
// program from a folder and file whose names hold "..": Review lists the
// account codes the reading made from the names, and the Export screen says
// so instead of calling the ledger ready.

import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { fillYearEndAndClient, isolatedEnvironment, openAndAssignColumns, openReview, startProgram } from './harness.mjs';

const ledgerText =
  'Date,Account name,Description,Debit,Credit\n' +
  '2025-03-31,Petty cash,Float,150.00,\n' +
  '2025-03-31,Petty cash,Stamps,,20.00\n' +
  '2025-03-31,Sundry income,Float,,130.00\n';

describe('account codes made by the reading in the real program', () => {
  it('are listed on Review and said before saving', async () => {
    const iso = isolatedEnvironment();
    const folder = join(iso.root, 'work', 'Acme Pty.. Ltd');
    mkdirSync(folder, { recursive: true });
    const ledger = join(folder, 'ledger..2025.csv');
    writeFileSync(ledger, ledgerText);
    const app = await startProgram({ isolation: iso, dialogAnswers: [ledger] });
    try {
      const { page } = app;
      await openAndAssignColumns(page, [
        ['A', 'Date'],
        ['B', 'Account name'],
        ['C', 'Description'],
        ['D', 'Debit'],
        ['E', 'Credit'],
      ]);
      await fillYearEndAndClient(page, '31/03/2025', 'Acme Trading');
      await openReview(page);

      const section = page.getByRole('region', { name: 'Account codes made by the reading' });
      await section.waitFor({ timeout: 30000 });
      await section
        .getByText(/^3 kept postings carry an account code made from a heading or account name, not read from the source\./)
        .waitFor();
      const table = section.getByRole('table');
      const lines = await table.locator('tbody tr').evaluateAll((rows) =>
        rows.map((row) => Array.from(row.querySelectorAll('td'), (cell) => cell.textContent)),
      );
      assert.deepEqual(lines, [
        ['PETTY-CASH', 'Petty cash', '2'],
        ['SUNDRY-INCOME', 'Sundry income', '1'],
      ]);
      // A flat ledger prints no controls: both accounts are counted as such.
      await page.getByText('2 accounts have no opening/closing control in the source.', { exact: false }).waitFor();

      await page.getByLabel('This is the full population I wanted').check();
      await page.getByRole('button', { name: 'Export', exact: true }).click();
      await page.getByRole('heading', { name: 'Save the cleaned ledger' }).waitFor();
      await page
        .getByText(
          '3 kept postings carry an account code made from a heading or account name, not read from the source. The totals balance; check these accounts in Review before saving.',
        )
        .waitFor();
      assert.equal(await page.getByText('Ledger is balanced and ready to save.').count(), 0);
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });
});
