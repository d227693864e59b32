// The loan book's "Verify external balance" dialog through the real program
// in Chromium, on the stored fixture: only its instruction while the loan has
// no current calculation, and once it has one the "R 0.00" placeholder,
// "Record verification" off while the box is empty and "Saving…" while the
// store is written.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { holdFirstCall } from './loan-book-helpers.mjs';

// Acme (Pty) Ltd with one receivable, "Shareholder loan", verified at R120 000.00 on 31 December 2025, and no terms.
const fixture = JSON.parse(readFileSync(new URL('./fixtures/loan-store-revision-3.json', import.meta.url), 'utf8'));

/** The fixture with its loan made calculable: on demand and interest-free from the verified date. */
function calculable() {
  const doc = structuredClone(fixture);
  const loan = doc.loans[0];
  const from = loan.verifiedBalance.asAtDate;
  const recordedAt = loan.createdAt;
  loan.termVersions = [
    { kind: 'repayment-terms', id: 'term-repayment-1', effectiveFrom: from, terms: { kind: 'on-demand' }, note: null, recordedAt },
    { kind: 'interest-rate', id: 'term-rate-1', effectiveFrom: from, rateType: 'none', rateScaled: null, marginScaled: null, note: null, recordedAt },
  ];
  return doc;
}

async function openVerify(doc) {
  const iso = isolatedEnvironment();
  iso.env.XDG_DATA_HOME = iso.env.LOCALAPPDATA;
  const folder = join(iso.env.LOCALAPPDATA, 'com.ledvik.loanbook');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'loans.json'), JSON.stringify(doc, null, 2));
  const app = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env, dialogAnswers: [] });
  const { page } = app;
  await page.getByRole('button', { name: 'View loans →' }).first().click();
  await page.getByRole('button', { name: /^All loans/ }).click();
  await page.getByRole('row', { name: /Shareholder loan/ }).click();
  await page.getByRole('heading', { name: 'Shareholder loan' }).waitFor();
  await page.getByRole('button', { name: 'Verify balance' }).click();
  const dialog = page.getByRole('dialog', { name: 'Verify external balance' });
  await dialog.waitFor();
  return { app, iso, folder, page, dialog };
}

describe('the verify-balance dialog', () => {
  it('shows only its instruction while the loan has no current calculation', async () => {
    const { app, iso, page, dialog } = await openVerify(fixture);
    try {
      await dialog.getByText('Open Calculate interest and enter a valid calculation period first.').waitFor();
      assert.equal(await dialog.getByLabel('External balance').count(), 0);
      assert.equal(await dialog.getByRole('button', { name: 'Record verification' }).count(), 0);
      assert.equal(await dialog.getByRole('button', { name: 'Cancel' }).count(), 0);
      await dialog.getByRole('button', { name: 'Close' }).click();
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await page.getByRole('heading', { name: 'Shareholder loan' }).count(), 1);
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });

  it('waits for a balance, reads "Saving…" while it records, then reports the comparison', async () => {
    const { app, iso, folder, page, dialog } = await openVerify(calculable());
    try {
      const field = dialog.getByLabel('External balance');
      const record = dialog.getByRole('button', { name: 'Record verification' });
      assert.equal(await field.getAttribute('placeholder'), 'R 0.00');
      assert.equal(await field.evaluate((el) => el === document.activeElement), true);
      assert.equal(await record.isDisabled(), true);
      await field.fill('120000');
      assert.equal(await record.isDisabled(), false);
      await field.fill('');
      assert.equal(await record.isDisabled(), true);
      await field.fill('120000');

      // Hold the store's write back: the button reads "Saving…" and stays off until it is done.
      const release = await holdFirstCall(page, 'write_loan_store_if_revision');
      await record.click();
      const saving = dialog.getByRole('button', { name: 'Saving…' });
      await saving.waitFor();
      assert.equal(await saving.isDisabled(), true);
      release();
      await dialog.getByText(/^AGREES\. Difference: R 0\.00 as at /).waitFor();
      await dialog.getByRole('button', { name: 'Record verification' }).waitFor();
      const kinds = JSON.parse(readFileSync(join(folder, 'loans.json'), 'utf8')).auditEvents.map((e) => e.kind);
      assert.equal(kinds.at(-1), 'balance-verified');
    } finally {
      await app.stop();
      iso.cleanup();
    }
  });
});
