// The fuel register's claim periods through the real program in Chromium:
// generating a period with its preview and the refusal of covered days, the
// gap warning, selecting and editing the selected period, the locked
// period's protection, deleting the selected period, and the saved document.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { documentSaved, enterDate as enterDateOn, menuButton, seedCompany, title } from './fuel-register-fixtures.mjs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const june = { id: 'p-jun', periodType: 'Monthly', startDate: '2026-06-01', endDate: '2026-06-30', label: '2026-06', status: 'Locked', reviewerNotes: '', lockMetadata: { lockedAt: '2026-07-02T09:00:00.000Z', lockedBy: 'AB' } };
const july = { id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' };

describe('the fuel register claim periods', () => {
  let app;
  let page;
  let documentFile;

  before(async () => {
    const iso = isolatedEnvironment();
    documentFile = seedCompany(iso, {
      schemaVersion: 5,
      onboardingComplete: true,
      business: { id: 'biz-1', name: 'Karoo Farms', vatNumber: '4123456789', sector: 'Farming' },
      tanks: [{ id: 'tank-1', code: 'TA1', name: 'Main tank', active: true }],
      periods: [june, july],
      selectedPeriodId: 'p-jul',
    });
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
    page = app.page;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    await menuButton(page, 'Claim periods').click();
    await title(page).filter({ hasText: 'Claim periods' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const alert = () => page.locator('.period-refusal');
  const enterDate = (label, typed) => enterDateOn(page, label, typed);
  const row = (id) => page.locator(`tr[data-period="${id}"]`);
  const savedUntil = (check) => documentSaved(documentFile, check);

  it('shows the selected period and refuses to generate days already covered', async () => {
    await page.getByText('You are on July 2026 (1-31 Jul).').waitFor();
    assert.equal(await row('p-jul').locator('td').first().textContent(), 'July 2026 selected');
    const from = page.getByLabel('Generate from');
    await enterDate('Generate from', '15/7/2026');
    await page.getByText('This covers 1 Jul 2026 to 31 Jul 2026 (July 2026).').waitFor();
    await page.getByText('July 2026 already covers those days. Select it in the register above, or pick a start date after 31/07/2026.').waitFor();
    const generate = page.getByRole('button', { name: 'Generate monthly period' });
    assert.equal(await generate.isDisabled(), true);
    assert.equal(await generate.getAttribute('title'), 'July 2026 already covers those days.');
  });

  it('generates September, selects it and warns of the gap after July', async () => {
    const from = page.getByLabel('Generate from');
    await enterDate('Generate from', '10/09/2026');
    await page.getByText('This covers 1 Sep 2026 to 30 Sep 2026 (September 2026).').waitFor();
    await page.getByRole('button', { name: 'Generate monthly period' }).click();
    await page.getByText('You are on September 2026 (1-30 Sep).').waitFor();
    assert.equal(await page.locator('.period-register tbody tr').count(), 3);
    const warnings = page.locator('.period-warnings li');
    assert.deepEqual(await warnings.allTextContents(), ['Gap between "2026-07" (ends 31/07/2026) and "2026-09" (starts 01/09/2026)']);
    assert.equal(await from.inputValue(), '', 'the form is cleared');
    await savedUntil((doc) => doc.periods.length === 3 && doc.periods.find((p) => p.id === doc.selectedPeriodId)?.label === '2026-09');
  });

  it('edits the selected period and refuses custom dates that are covered', async () => {
    await enterDate('End date', '15/09/2026');
    await page.getByLabel('Reviewer notes').fill('Half month');
    await page.getByRole('button', { name: 'Save period details' }).click();
    await page.getByText('You are on September 2026 (1-15 Sep).').waitFor();
    await savedUntil((doc) => doc.periods.some((p) => p.endDate === '2026-09-15' && p.reviewerNotes === 'Half month'));

    await page.getByLabel('Period type').selectOption({ label: 'Custom / Other' });
    await page.getByRole('button', { name: 'Add custom dates' }).click();
    assert.equal(await alert().textContent(), 'Enter both start and end dates for a custom period.');
    await enterDate('Custom from', '2026-09-05');
    await enterDate('Custom to', '2026-09-08');
    await page.getByRole('button', { name: 'Add custom dates' }).click();
    assert.equal(await alert().textContent(), 'September 2026 already covers those days. Select it above, or choose dates outside 01/09/2026 to 15/09/2026.');
    assert.equal(await page.locator('.period-register tbody tr').count(), 3);
  });

  it('protects the locked period and selects the first left after deleting the selected one', async () => {
    await row('p-jun').getByRole('button', { name: 'Select' }).click();
    await page.getByRole('heading', { name: 'Locked period details' }).waitFor();
    // The lock time as a date and time, not its stored stamp.
    await page.getByText(/^Locked at 0?[12] Jul 2026, \d{2}:\d{2} by AB\.$/).waitFor();
    assert.equal(await page.getByText('2026-07-02T09:00:00.000Z').count(), 0);
    assert.equal(await page.getByRole('button', { name: 'Save period details' }).count(), 0);
    assert.equal(await row('p-jun').getByRole('combobox').count(), 0, 'a locked period offers no status choice');
    await row('p-jun').getByRole('button', { name: 'Delete' }).click();
    assert.equal(await alert().textContent(), 'This period is locked. Open Period close / exceptions and record a reasoned unlock before deleting it.');

    await row('p-jul').getByRole('button', { name: 'Select' }).click();
    await page.getByText('You are on July 2026 (1-31 Jul).').waitFor();
    const question = row('p-jul').getByRole('group', { name: 'Delete period July 2026?' });
    await row('p-jul').getByRole('button', { name: 'Delete' }).click();
    await question.getByRole('button', { name: 'Keep it' }).click();
    await question.waitFor({ state: 'detached' });
    assert.equal(await row('p-jul').count(), 1, 'a declined question deletes nothing');
    await row('p-jul').getByRole('button', { name: 'Delete' }).click();
    await question.getByText('Delete period July 2026?').waitFor();
    await question.getByRole('button', { name: 'Yes, delete' }).click();
    await row('p-jul').waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: 'Locked period details' }).waitFor();
    await savedUntil((doc) => doc.periods.length === 2 && doc.selectedPeriodId === 'p-jun' && doc.period.lock.locked === true);
  });
});
