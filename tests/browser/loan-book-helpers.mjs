// Steps the loan book's browser tests share.

import assert from 'node:assert/strict';

/**
 * Holds the page's first call of the named command back until `release()`
 * runs, so a test can see what the page shows while it waits.
 */
export async function holdFirstCall(page, command) {
  let release;
  const held = new Promise((r) => (release = r));
  let holding = true;
  await page.route('**/*', async (route) => {
    if (holding && route.request().method() === 'POST' && (route.request().postData() ?? '').includes(command)) {
      holding = false;
      await held;
    }
    await route.continue();
  });
  return release;
}

/**
 * Takes a payable loan at prime less 1 % with a fixed maturity to the review
 * step; answers the dialog. `reached(step)`, where given, runs at the entity
 * form ('entity-form', named), the home page ('home') and the verified
 * balance ('verified-as-at', filled).
 */
export async function reviewedLoan(page, entityName = 'Review Trading (Pty) Ltd', reached = async () => {}) {
  await page.getByRole('heading', { name: 'Set up the entity' }).waitFor();
  await page.getByLabel('Entity name').fill(entityName);
  await page.getByLabel('What is this entity?').selectOption('company');
  await reached('entity-form');
  await page.getByRole('button', { name: 'Save entity' }).click();
  await page.getByRole('heading', { name: 'Loans, clearly accounted for' }).waitFor();
  await reached('home');
  await page.getByRole('button', { name: 'Add payable' }).click();
  const dialog = page.getByRole('dialog');
  await dialog.getByLabel('Counterparty name').fill('First Capital Bank');
  await dialog.getByRole('radio', { name: /^Unrelated|^Third party|^Bank/ }).first().check();
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await dialog.getByLabel('Loan name or reference').fill('Term loan 2024');
  await dialog.getByLabel('Inception date').fill('2024-03-01');
  await dialog.getByLabel('Original amount').fill('1200000');
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await dialog.getByRole('radio', { name: 'Fixed maturity' }).check();
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await dialog.getByLabel('Last verified balance').fill('1200000');
  await dialog.getByLabel('Verified as at').fill('2025-02-28');
  await reached('verified-as-at');
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await dialog.getByRole('radio', { name: 'At prime, plus or minus a margin' }).check();
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await dialog.getByRole('radio', { name: 'Prime less' }).check();
  await dialog.getByLabel('Margin (%)').fill('1');
  await dialog.getByLabel('Capitalisation', { exact: true }).selectOption('annual');
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await dialog.getByLabel('Maturity date').fill('2029-02-28');
  await dialog.getByRole('button', { name: 'Continue' }).click();
  await dialog.getByRole('heading', { name: 'Review the loan' }).waitFor();
  return dialog;
}

/** From the home page, the workspace of the stored loan with this name. */
export async function openStoredLoan(page, name) {
  await page.getByRole('button', { name: 'View loans →' }).first().click();
  await page.getByRole('button', { name: /^All loans/ }).click();
  await page.getByRole('row', { name: new RegExp(name) }).click();
  await page.getByRole('heading', { name }).waitFor();
}

/**
 * Types 31/02/2025 in the date box and leaves it: the box says in words that
 * there is no such day, its refusal tied to it, and `hold` (the button that
 * would save or write) is disabled. Gives the refusal's text.
 */
export async function refuseImpossibleDate(box, hold) {
  await box.fill('31/02/2025');
  await box.press('Tab');
  assert.equal(await box.getAttribute('aria-invalid'), 'true');
  const described = await box.getAttribute('aria-describedby');
  assert.ok(described, 'the refusal is tied to the box');
  const refusal = box.page().locator(`[id="${described}"]`);
  assert.equal(await refusal.innerText(), 'There is no 31/02 in 2025.');
  assert.equal(await box.inputValue(), '31/02/2025', 'the refused text stays for the user to correct');
  assert.equal(await hold.isDisabled(), true, 'nothing is saved while the box shows a refused date');
  return refusal;
}

/** How the button looks: its opacity, text colour and pointer. */
export const buttonLook = (button) =>
  button.evaluate((b) => {
    const style = getComputedStyle(b);
    return { opacity: style.opacity, color: style.color, cursor: style.cursor };
  });

/**
 * The button, held (disabled) while `held` was taken, looks held: fainter,
 * or in another colour, than once it can be pressed, with a pointer that
 * says it cannot be pressed.
 */
export async function assertLooksHeld(held, button) {
  assert.equal(await button.isDisabled(), false, 'the button can be pressed now');
  const pressable = await buttonLook(button);
  assert.ok(held.opacity !== pressable.opacity || held.color !== pressable.color, `a held button looks like one that can be pressed: ${JSON.stringify(held)}`);
  assert.equal(held.cursor, 'not-allowed');
  assert.notEqual(pressable.cursor, 'not-allowed');
}
