// The fuel register's purchase date through the real program in Chromium, as
// a user leaves it with Escape: a date the field takes is kept, and the
// purchase is saved on it; a refused text is dropped, and the field says
// which date it shows in its place. Then a returned sheet's row date in the
// import review, typed as dd/mm/yyyy.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { readFileSync } from 'node:fs';
import { documentPath, menuButton, openImportReview, programForSuite, returnedDraft, seedCompany, setUpCompany, storedWhen, title } from './fuel-register-fixtures.mjs';

describe('the purchase date left with Escape', () => {
  const held = programForSuite({ seedWith: (iso) => seedCompany(iso, setUpCompany('Karoo Farms'), { id: 'ent-karoo' }) });

  it('keeps a typed date and drops only a refused text, saying what it shows', async () => {
    const { page, iso } = held;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    await menuButton(page, 'Purchases').click();
    await page.getByRole('heading', { name: 'Record a diesel purchase' }).waitFor();
    const field = page.getByLabel('Purchase date');
    const calendar = page.getByRole('dialog', { name: 'Choose date' });
    const note = page.locator('.date-field', { has: field }).getByRole('status');

    // A refused text goes, and the field says what it gave back.
    const before = await field.inputValue();
    await field.click();
    await field.fill('31/02/2025');
    await field.press('Escape');
    await calendar.waitFor({ state: 'detached' });
    assert.equal(await field.inputValue(), before);
    assert.equal(await note.textContent(), `"31/02/2025" is not a date; the field shows ${before} again.`);
    assert.notEqual(await field.getAttribute('aria-invalid'), 'true');

    // A date the field takes stays after Escape, and the purchase is saved on it.
    await field.click();
    await field.fill('07/10/2025');
    await field.press('Escape');
    await calendar.waitFor({ state: 'detached' });
    assert.equal(await field.inputValue(), '07/10/2025');
    assert.equal(await note.count(), 0);
    await page.getByLabel('Supplier').fill('Total');
    await page.getByLabel('Invoice number').fill('INV-81');
    await page.getByLabel('Litres').fill('100');
    await page.getByLabel('Amount excl. VAT').fill('1000');
    await page.getByLabel('VAT', { exact: true }).fill('150');
    await page.getByLabel('Destination', { exact: true }).selectOption({ label: 'TA1: Bulk tank' });
    await page.getByRole('button', { name: 'Save purchase' }).click();
    const saved = await storedWhen(page, documentPath(iso, 'ent-karoo'), (d) => d.purchases?.length === 1);
    assert.equal(saved.purchases[0].date, '2025-10-07');
  });
});

describe('a returned sheet\'s row date in the import review', () => {
  const held = programForSuite({ seedWith: (iso) => seedCompany(iso, returnedDraft(), { id: 'ent-karoo' }) });

  it('shows the date read as dd/mm/yyyy, takes 28/02/2025 as 2025-02-28, and refuses 31/02/2025 in words with nothing saved', async () => {
    const { page, iso } = held;
    const file = documentPath(iso, 'ent-karoo');
    const rowDate = () => JSON.parse(readFileSync(file, 'utf8')).captureRows.find((r) => r.rowNumber === 1).date;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    const wizard = await openImportReview(page);
    const cell = wizard.getByLabel('Row 1 date');
    const onward = wizard.getByRole('button', { name: 'Continue — reconcile to the paper' });
    assert.equal(await cell.inputValue(), '07/07/2026');

    await cell.fill('31/02/2025');
    await cell.press('Tab');
    assert.equal(await cell.getAttribute('aria-invalid'), 'true');
    const described = await cell.getAttribute('aria-describedby');
    assert.ok(described, 'the refusal is tied to the cell');
    assert.equal(await page.locator(`[id="${described}"]`).innerText(), 'Enter a valid date as DD/MM/YYYY or YYYY-MM-DD. The previous date was kept.');
    await wizard.getByText('Correct "Row 1 date" first: nothing is saved while a date field shows a date it refused.').waitFor();
    assert.equal(await onward.isDisabled(), true);
    assert.equal(await cell.inputValue(), '31/02/2025');
    assert.equal(rowDate(), '2026-07-07', 'the row keeps the date it had');

    await cell.fill('28/02/2025');
    await cell.press('Tab');
    assert.equal(await cell.getAttribute('aria-invalid'), 'false');
    assert.equal(await cell.inputValue(), '28/02/2025');
    assert.equal(await onward.isDisabled(), false);
    const saved = await storedWhen(page, file, (d) => d.captureRows.find((r) => r.rowNumber === 1)?.date === '2025-02-28');
    assert.equal(saved.captureRows.find((r) => r.rowNumber === 1).date, '2025-02-28');
  });
});
