// The workpapers welcome forms take their year end as the suite's date fields
// do: typed as dd/mm/yyyy, the form opens the engagement held under its
// YYYY-MM-DD year end, and a date that does not exist is refused in words
// and opens nothing.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { answerCommand, client, identity, openWindow, retainedReading, sampleCleanedGl, world } from './balance-window.mjs';

const stages = (page) => page.getByRole('navigation', { name: 'Stages' });

// Each welcome form: the kind it is started with, its client box and its open button.
const forms = [
  { name: 'the balance window', kind: 'prepayments', clientBox: 'Client', open: 'Open working paper', refusal: 'Enter a client and a real year-end date.' },
  { name: 'the trade window', kind: 'debtors', clientBox: 'Client name', open: 'Open or start paper', refusal: 'Enter a client and a valid year end.' },
];

for (const form of forms) {
  describe(`${form.name} year end`, () => {
    it('takes 28/02/2025 and opens the engagement of 2025-02-28', async () => {
      const w = world({ cleanedGl: sampleCleanedGl() });
      const app = await openWindow(w, form.kind);
      const { page } = app;
      try {
        // The year the balance window asks its trial balance for is the one the box stored.
        const askedYears = [];
        if (form.kind === 'prepayments') {
          await answerCommand(page, 'balance_adopt_tb', (args) => {
            askedYears.push(args.year);
            return [retainedReading('a'.repeat(64), { currentDate: args.year })];
          });
        }
        await page.getByLabel(form.clientBox, { exact: true }).fill(client);
        const yearEnd = page.getByLabel('Year end', { exact: true });
        assert.equal(await yearEnd.getAttribute('placeholder'), 'dd/mm/yyyy');
        await yearEnd.fill('28/02/2025');
        await page.getByRole('button', { name: form.open }).click();
        await stages(page).waitFor();
        if (form.kind === 'prepayments') {
          assert.match(await identity(page).textContent(), /^Acme Trading · 28\/02\/2025 · /);
          assert.deepEqual([...new Set(askedYears)], ['2025-02-28']);
        } else {
          assert.equal(await page.locator('.wp-eyebrow').first().textContent(), 'LEDVIK AUDIT / Acme Trading / 28/02/2025');
        }
      } finally {
        await app.stop();
      }
    });

    it('refuses 31/02/2025 in words and opens nothing, even over a date it held before', async () => {
      const w = world();
      const app = await openWindow(w, form.kind);
      const { page } = app;
      try {
        await page.getByLabel(form.clientBox, { exact: true }).fill(client);
        const yearEnd = page.getByLabel('Year end', { exact: true });
        // A real date first: the refused text must not open it.
        await yearEnd.fill('28/02/2025');
        await yearEnd.fill('31/02/2025');
        await page.getByText('There is no 31/02 in 2025.').waitFor();
        assert.equal(await yearEnd.getAttribute('aria-invalid'), 'true');
        await page.getByRole('button', { name: form.open }).click();
        await page.getByText(form.refusal).waitFor();
        assert.equal(await stages(page).count(), 0);
        assert.equal(await yearEnd.inputValue(), '31/02/2025');
      } finally {
        await app.stop();
      }
    });
  });
}
