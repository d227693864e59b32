// The steps of the journal sample's road that more than one journey takes:
// the journal picker, launched for a client, reading the flat-register
// fixture through its real screens and exporting the sample into the
// client's folder; and records review taking that sample on its Journals
// stage.

import assert from 'node:assert/strict';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const flatRegister = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'journal-picker', 'flat-register.csv');
export const heading = (page, name) => page.getByRole('heading', { name, exact: true });
export const button = (page, name) => page.getByRole('button', { name, exact: true });
export const stageHeading = (page, name) => page.getByRole('heading', { name, exact: true, level: 1 });
export const D1 = '["D1","GENJNL"]';
export const D2 = '["D2","PURCH"]';
export const cardIds = (page) => page.locator('.journal-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-journal-id')));
// The journals of the flat register as records review shows them, with their totals.
export const flatRegisterJournals = [
  ['Material journals', 'Document No D1 · Source Code "GENJNL"', '100.00'],
  ['Unusual journals', 'Document No D2 · Source Code "PURCH"', '50.00'],
];

/**
 * In a picker launched for Acme (year end 28/02/2025, performance
 * materiality 75): the wizard, the flat register read and confirmed, D1
 * extracted as material and D2 marked unusual, signed "ab" and exported into
 * `folder`.
 */
export async function exportFlatRegisterSample(page, folder) {
  await page.setViewportSize({ width: 1280, height: 860 });
  await page.getByText('Step 1 of 4', { exact: true }).waitFor();
  assert.equal(await page.getByRole('textbox', { name: 'Entity' }).inputValue(), 'Acme');
  assert.equal(await page.getByRole('textbox', { name: 'Financial year end' }).inputValue(), '28/02/2025');
  await button(page, 'Next').click();
  await page.getByText('Step 2 of 4', { exact: true }).waitFor();
  assert.equal(await page.getByRole('textbox', { name: 'Performance materiality' }).inputValue(), 'R 75.00');
  await button(page, 'Next').click();
  await page.getByText('Step 3 of 4', { exact: true }).waitFor();
  await button(page, 'Next').click();
  await page.getByText('Step 4 of 4', { exact: true }).waitFor();
  await button(page, 'Import the journal report').click();
  await heading(page, 'Bring in the journal report').waitFor();

  await page.getByLabel('Journal report workbook').setInputFiles(flatRegister);
  await heading(page, 'Confirm the flat-register journal grouping and full report scope.').waitFor();
  await page.getByRole('checkbox').check();
  await button(page, 'Use the confirmed journal grouping').click();
  await heading(page, 'Do these look like the routine population?').waitFor();
  await page.getByTestId('busy-indicator').waitFor({ state: 'detached' });
  await page.getByText('No journals matched a routine keyword.', { exact: true }).waitFor();
  assert.deepEqual(await cardIds(page), []);
  await page.getByRole('spinbutton', { name: 'In the general ledger' }).fill('2');
  await page.getByText('The report and the general ledger both have 2 journals.', { exact: true }).waitFor();
  await button(page, 'Looks correct, extract material and year end').click();
  // D1 moves 100.00, above the 75.00 performance materiality; D2 is left and marked unusual.
  await heading(page, 'What is left after material and year end').waitFor();
  assert.deepEqual(await cardIds(page), [D2]);
  await page.locator(`.journal-card[data-journal-id='${D2}']`).getByLabel('Unusual').check();
  await button(page, 'View the sample').click();
  await heading(page, 'Material, year end, unusual, kept').waitFor();
  assert.deepEqual(await cardIds(page), [D1, D2]);
  await button(page, 'Sign off and export').click();
  await heading(page, 'Sign the sample').waitFor();
  await page.getByRole('textbox', { name: 'Initials' }).fill('ab');
  await button(page, 'Export Excel and JSON').click();
  await page
    .getByText(`Saved journal-sample.xlsx and journal-sample.v1.json in ${folder}. Records Review can use this sample for this client.`, { exact: true })
    .waitFor();
}

/**
 * In records review opened on Acme's paper at the materiality stage: saves
 * it, goes on past the controls to the Journals stage, takes the client's
 * journal sample and waits until each flat-register journal is shown in its
 * group with its totals. Gives a locator of one journal's card by its text.
 */
export async function takeFlatRegisterSample(page) {
  await stageHeading(page, 'What are the materiality figures?').waitFor();
  await page.getByText('Acme · 28/02/2025').waitFor();
  await page.getByRole('button', { name: 'Save this paper', exact: true }).click();
  await stageHeading(page, 'How are journals controlled?').waitFor();
  assert.equal(await page.getByRole('radio', { name: 'Obtained' }).isChecked(), true);
  await page.getByRole('button', { name: 'Continue' }).click();

  await stageHeading(page, 'Journals sample').waitFor();
  await page.getByRole('button', { name: 'Use the journal sample for this client' }).click();
  await page.getByText(/^Imported from journal-sample\.v1\.json on \d\d\/\d\d\/\d{4}\. 2 journals in \d+ groups?\./).waitFor();
  const card = (text) => page.locator('.rr-journal').filter({ hasText: text });
  for (const [group, shown, total] of flatRegisterJournals) {
    await page.getByRole('heading', { name: group }).waitFor();
    await page.getByText(shown, { exact: true }).waitFor();
    assert.deepEqual(await card(shown).locator('tfoot td').allInnerTexts(), ['Total', total, total]);
  }
  return card;
}
