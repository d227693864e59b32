// The new-loan wizard's review step in Chromium through the real program:
// every term in the words the wizard asked it in, amounts as the rest of the
// loan book shows them, and the dialog clear of the window's top bar. Also the
// entity form saying at the field when a long name is cut, and the first date
// interest is added to the balance typed as dd/mm/yyyy.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { assertLooksHeld, buttonLook, refuseImpossibleDate, reviewedLoan } from './loan-book-helpers.mjs';

function scratchHome() {
  const iso = isolatedEnvironment();
  iso.env.XDG_DATA_HOME = iso.env.LOCALAPPDATA;
  mkdirSync(join(iso.env.LOCALAPPDATA, 'com.ledvik.loanbook'), { recursive: true });
  return iso;
}

describe('the new-loan wizard review', () => {
  it('shows every term in words, amounts formatted, with the dialog below the top bar at 1,200 × 800', async () => {
    const iso = scratchHome();
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env });
    const { page } = program;
    try {
      await page.setViewportSize({ width: 1200, height: 800 });
      const dialog = await reviewedLoan(page);
      const shown = (await dialog.locator('section p').allTextContents()).join('\n');
      for (const line of [
        'Term loan 2024',
        'Inception date 1 March 2024',
        'Original amount R 1 200 000.00',
        'Fixed maturity',
        'Matures on 28 February 2029',
        'R 1 200 000.00 as at 28 February 2025',
        'Interest at prime less 1%',
        'Capitalisation: Annual, on the financial year-end',
      ]) assert.ok(shown.includes(line), `the review shows ${line}:\n${shown}`);
      for (const raw of ['prime 1', 'fixed-maturity', 'on-demand', 'no-plan', 'R 1200000']) assert.ok(!shown.includes(raw), `no raw ${raw}`);
      // The top bar's place with the page at its top: the dialog starts below it.
      await page.evaluate(() => window.scrollTo(0, 0));
      const top = await dialog.boundingBox();
      const bar = await page.locator('header.top-navigation').boundingBox();
      assert.equal(bar.y, 0);
      assert.ok(top.y >= bar.y + bar.height, `the dialog starts at ${top.y}, the bar ends at ${bar.y + bar.height}`);
      await dialog.getByRole('button', { name: 'Create loan' }).click();
      await page.getByRole('dialog').waitFor({ state: 'detached' });
    } finally {
      await program.stop();
      iso.cleanup();
    }
  });

  it('says at the field that an entity name over 200 characters was cut', async () => {
    const iso = scratchHome();
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env });
    const { page } = program;
    try {
      await page.getByRole('heading', { name: 'Set up the entity' }).waitFor();
      await page.getByLabel('Entity name').fill('N'.repeat(300));
      assert.equal((await page.getByLabel('Entity name').inputValue()).length, 200);
      await page.getByText('Only the first 200 characters are kept. The last 100 were cut.').waitFor();
      await page.getByLabel('Entity name').fill('Short name');
      assert.equal(await page.getByText(/Only the first 200 characters/).count(), 0);
    } finally {
      await program.stop();
      iso.cleanup();
    }
  });

  it('takes the first date interest is added to the balance as 28/02/2025 and stores 2025-02-28; 31/02/2025 is refused and holds Continue, which looks held', async () => {
    const iso = scratchHome();
    const folder = join(iso.env.LOCALAPPDATA, 'com.ledvik.loanbook');
    const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env });
    const { page } = program;
    try {
      const dialog = await reviewedLoan(page);
      await dialog.locator('section', { has: page.getByRole('heading', { name: 'Interest', exact: true }) }).getByRole('button', { name: 'Edit' }).click();
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByRole('radio', { name: /^A named date/ }).check();
      const box = dialog.getByLabel('First date interest is added to the balance');
      const onward = dialog.getByRole('button', { name: 'Continue' });
      await refuseImpossibleDate(box, onward);
      const held = await buttonLook(onward);
      await dialog.getByText('Correct "First date interest is added to the balance" first: nothing is saved while a date field shows a date it refused.').waitFor();
      assert.deepEqual(JSON.parse(readFileSync(join(folder, 'loans.json'), 'utf8')).loans, [], 'no loan is saved');

      await box.fill('28/02/2025');
      await box.press('Tab');
      assert.equal(await box.getAttribute('aria-invalid'), 'false');
      // Held, Continue looked it; now it looks like a button to press.
      await assertLooksHeld(held, onward);
      await onward.click();
      await dialog.getByRole('button', { name: 'Continue' }).click();
      await dialog.getByRole('heading', { name: 'Review the loan' }).waitFor();
      await dialog.getByRole('button', { name: 'Create loan' }).click();
      await dialog.waitFor({ state: 'detached' });
      const [loan] = JSON.parse(readFileSync(join(folder, 'loans.json'), 'utf8')).loans;
      assert.equal(loan.termVersions.find((v) => v.kind === 'interest-terms').terms.capitalizationFirstDate, '2025-02-28');
    } finally {
      await program.stop();
      iso.cleanup();
    }
  });
});
