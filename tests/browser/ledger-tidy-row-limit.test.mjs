// A ledger workbook whose sheet runs one row past the most rows a source may
// hold, opened in the real program: the refusal says how far the sheet runs
// and how many rows can be read, and nothing is imported.

import { join } from 'node:path';
import { describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { writeWorkbook } from './planner-files.mjs';

describe('a ledger workbook past the row limit in the real program', () => {
  it('is refused naming the row the sheet runs to and the limit', async () => {
    const iso = isolatedEnvironment();
    // The heading on row 1 and one posting on row 300,001; the rows between are empty.
    const rows = [['Date', 'Account', 'Description', 'Debit', 'Credit']];
    for (let i = 0; i < 299_999; i += 1) rows.push([]);
    rows.push(['2025-03-31', '1000', 'Float', 150, null]);
    const ledger = writeWorkbook(join(iso.root, 'long-ledger.xlsx'), [{ name: 'Ledger', rows }]);
    const app = await startProgram({ isolation: iso, dialogAnswers: [ledger] });
    try {
      const { page } = app;
      await page.getByRole('button', { name: 'Open workbook' }).click();
      await page
        .getByText(
          'This workbook exceeds the import resource limits: a sheet runs to row 300,001; at most 300,000 rows can be read. Export a narrower report with the same complete accounting scope; no rows have been imported.',
          { exact: true },
        )
        .waitFor({ timeout: 30000 });
    } finally {
      await app.stop();
    }
  });
});
