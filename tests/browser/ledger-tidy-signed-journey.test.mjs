// A single-amount CSV ledger (Amount, D/C and Currency columns) taken through
// the real program: opened, laid out, reviewed and exported, and the exported
// interchange read back with its complete signed source population.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { fillYearEndAndClient, isolatedEnvironment, openAndAssignColumns, openReview, startProgram } from './harness.mjs';

const ledgerText =
  'Date,Account code,Account name,Description,Amount,D/C,Currency\n' +
  '2024-03-31,1000,Bank,Deposit,1500.5,D,ZAR\n' +
  '2024-03-31,1000,Bank,Fee,20,C,ZAR\n' +
  '2024-03-31,4000,Sales,Deposit,1480.5,C,ZAR\n';

describe('signed CSV ledger in the real program', () => {
  it('exports the cleaned ledger with its signed source population', async () => {
    const iso = isolatedEnvironment();
    const work = join(iso.root, 'work');
    mkdirSync(join(work, 'out'), { recursive: true });
    const ledger = join(work, 'signed-gl.csv');
    const output = join(work, 'out', 'cleaned-gl.xlsx');
    writeFileSync(ledger, ledgerText);
    const app = await startProgram({ isolation: iso, dialogAnswers: [ledger, output] });
    try {
      const { page } = app;
      await openAndAssignColumns(page, [
        ['A', 'Date'],
        ['B', 'Account code'],
        ['C', 'Account name'],
        ['D', 'Description'],
        ['E', 'Amount magnitude'],
        ['F', 'D/C side indicator'],
        ['G', 'Ignore'],
      ]);
      await fillYearEndAndClient(page, '31/03/2024', 'Acme Trading');
      await page.getByRole('radio', { name: 'Selected source-labelled ZAR columns, as shown' }).check();
      await openReview(page);
      await page.getByText('R 1,500.50').first().waitFor();
      await page.getByLabel('This is the full population I wanted').check();
      await page.getByRole('button', { name: 'Export', exact: true }).click();

      await page.getByRole('heading', { name: 'Save the cleaned ledger' }).waitFor();
      await page.getByRole('button', { name: 'Save cleaned ledger' }).click();
      const done = page.getByTestId('done-card');
      await done.waitFor({ timeout: 60000 });
      await done.getByRole('heading', { name: 'Saved', exact: true }).waitFor();

      const interchange = join(work, 'out', 'cleaned-gl.interchange.json');
      assert.ok(existsSync(output), 'the cleaned workbook exists');
      const packet = JSON.parse(readFileSync(interchange, 'utf8'));
      assert.equal(packet.version, 'ledvik-gl-interchange-v4-signed-amount');
      const population = packet.signedSourcePopulation;
      assert.equal(population.sourcePath, ledger);
      assert.equal(population.signedAmountBasis.version, 'ledvik-gl-amount-side-basis-v1');
      assert.equal(population.occurrences.length, 3);
      assert.deepEqual(
        packet.records.map((r) => r.signedAmount),
        ['1500.5', '-20', '-1480.5'],
      );
      assert.ok(packet.records.every((r) => !('debitAsShown' in r) && !('creditAsShown' in r)));
      assert.equal(packet.amountBasis, undefined);
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });
});
