// A refused date or amount never saved, through the real programs in
// Chromium: each form's date box given an accepted date and then
// 31/02/2025, each amount box given "12o,500.00", and the form's own button
// pressed at once. The refusal shows at the field, the button is held, and
// what was stored before stays as it was. Then a fuel purchase typed halfway
// survives a visit to another page.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { fieldDescription, isolatedEnvironment, startProgram } from './harness.mjs';
import { documentPath, menuButton, programForSuite, readJson, seedCompany, setUpCompany, storedWhen, title } from './fuel-register-fixtures.mjs';
import { typeNewLease } from './lease-helpers.mjs';

const fuelKept = 'Enter a valid date as DD/MM/YYYY or YYYY-MM-DD. The previous date was kept.';
const fuelAmountKept = 'Enter a valid amount, for example 1 234.56. The previous amount was kept.';

/** Fills a box and leaves it by Tab. */
async function typeAndLeave(box, text) {
  await box.fill(text);
  await box.press('Tab');
}

/** The box is marked invalid and its refusal, tied to it, reads `reason`. */
async function refusedWith(box, reason) {
  assert.equal(await box.getAttribute('aria-invalid'), 'true');
  assert.equal(await fieldDescription(box), reason);
}

describe('the fuel register purchase form', () => {
  const held = programForSuite({ seedWith: (iso) => seedCompany(iso, setUpCompany('Karoo Farms'), { id: 'ent-karoo' }) });
  const stored = () => readJson(documentPath(held.iso, 'ent-karoo')).purchases ?? [];

  async function fillPurchase(page, invoice) {
    await page.getByLabel('Supplier').fill('Total');
    await page.getByLabel('Invoice number').fill(invoice);
    await page.getByLabel('Litres').fill('100');
    await page.getByLabel('Amount excl. VAT').fill('1000');
    await page.getByLabel('VAT', { exact: true }).fill('150');
    await page.getByLabel('Destination', { exact: true }).selectOption({ label: 'TA1: Bulk tank' });
  }

  it('saves a purchase, then holds "Save purchase" while the date or an amount shows a refusal, and stores nothing more', async () => {
    const { page, iso } = held;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    await menuButton(page, 'Purchases').click();
    await page.getByRole('heading', { name: 'Record a diesel purchase' }).waitFor();
    const save = page.getByRole('button', { name: 'Save purchase' });
    const date = page.getByLabel('Purchase date');

    await typeAndLeave(date, '07/10/2025');
    await fillPurchase(page, 'INV-1');
    await save.click();
    const first = await storedWhen(page, documentPath(iso, 'ent-karoo'), (d) => d.purchases?.length === 1);
    const before = JSON.stringify(first.purchases);

    // One row per box: what the box is given, what it shows after, its
    // refusal, and the same value typed again another way.
    const cases = [
      { box: () => date, typed: '31/02/2025', shows: '08/10/2025', reason: fuelKept, again: '8/10/2025' },
      { box: () => page.getByLabel('Amount excl. VAT'), typed: '12o,500.00', shows: '1000.00', reason: fuelAmountKept, again: '1000' },
      { box: () => page.getByLabel('VAT', { exact: true }), typed: '12o,500.00', shows: '150.00', reason: fuelAmountKept, again: '150' },
      { box: () => page.getByLabel('Amount incl. VAT'), typed: '12o,500.00', shows: '1150.00', reason: fuelAmountKept, again: '1150' },
    ];
    for (const { box, typed, shows, reason, again } of cases) {
      await typeAndLeave(date, '08/10/2025');
      await fillPurchase(page, 'INV-2');
      await typeAndLeave(box(), typed);
      await refusedWith(box(), reason);
      assert.equal(await box().inputValue(), shows, typed);
      assert.equal(await save.isDisabled(), true, `${typed}: the save is held`);
      await page.getByText(/^Correct ".+" first: nothing is saved while/).waitFor();
      // Enter in a box of the form does not save it either.
      await page.getByLabel('Invoice number').press('Enter');
      // Typing in the box again takes the hold away; the purchase is not saved meanwhile.
      await typeAndLeave(box(), again);
      assert.equal(await box().inputValue(), shows);
      assert.equal(await save.isDisabled(), false, typed);
      assert.equal(JSON.stringify(stored()), before, `${typed}: nothing was stored`);
    }

    // Saved once corrected, on the date shown.
    await save.click();
    const second = await storedWhen(page, documentPath(iso, 'ent-karoo'), (d) => d.purchases?.length === 2);
    assert.deepEqual(second.purchases.map((p) => [p.invoiceNumber, p.date]), [['INV-1', '2025-10-07'], ['INV-2', '2025-10-08']]);
  });

  it('holds "Record observation" while the observation\'s date shows 31/02/2025, and records no second observation', async () => {
    const { page, iso } = held;
    await menuButton(page, 'Assets').click();
    await page.locator('.asset-form').getByLabel('Name').fill('Farm bakkie');
    await page.locator('.asset-form').getByLabel('Type').selectOption('Bakkie');
    await page.getByRole('button', { name: 'Add asset' }).click();
    await page.getByRole('heading', { name: 'BK01 · Farm bakkie' }).waitFor();
    const day = page.getByLabel('Date and time');
    const record = page.getByRole('button', { name: 'Record observation' });
    await typeAndLeave(day, '05/10/2025');
    await page.getByLabel('Time of day').fill('10:30');
    await record.click();
    const first = await storedWhen(page, documentPath(iso, 'ent-karoo'), (d) => d.assetFuelObservations?.length === 1);
    assert.equal(new Date(first.assetFuelObservations[0].observedAt).getTime(), new Date('2025-10-05T10:30').getTime());

    await typeAndLeave(day, '31/02/2025');
    await refusedWith(day, fuelKept);
    assert.equal(await day.inputValue(), '05/10/2025');
    assert.equal(await record.isDisabled(), true);
    await page.getByText('Correct "Date and time" first: nothing is saved while a date field shows a date it refused.').waitFor();
    await page.getByLabel('Reviewer initials').press('Enter');
    await typeAndLeave(day, '6/10/2025');
    assert.equal(await record.isDisabled(), false);
    assert.equal(readJson(documentPath(iso, 'ent-karoo')).assetFuelObservations.length, 1, 'nothing more was recorded');
  });

  it('keeps a purchase typed halfway while the tanks page is open', async () => {
    const { page } = held;
    await menuButton(page, 'Purchases').click();
    await page.getByRole('heading', { name: 'Record a diesel purchase' }).waitFor();
    await typeAndLeave(page.getByLabel('Purchase date'), '09/10/2025');
    await page.getByLabel('Supplier').fill('Sasol Agri');
    await page.getByLabel('Litres').fill('777');
    await menuButton(page, 'Tanks').click();
    await title(page).filter({ hasText: 'Tanks' }).waitFor();
    await menuButton(page, 'Purchases').click();
    await page.getByRole('heading', { name: 'Record a diesel purchase' }).waitFor();
    assert.deepEqual(
      [await page.getByLabel('Purchase date').inputValue(), await page.getByLabel('Supplier').inputValue(), await page.getByLabel('Litres').inputValue()],
      ['09/10/2025', 'Sasol Agri', '777'],
    );
  });
});

describe('the fuel register claim periods', () => {
  const july = { id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' };
  const held = programForSuite({
    seedWith: (iso) =>
      seedCompany(
        iso,
        {
          schemaVersion: 5,
          onboardingComplete: true,
          business: { id: 'biz-1', name: 'Karoo Farms', vatNumber: '4123456789', sector: 'Farming' },
          tanks: [{ id: 'tank-1', code: 'TA1', name: 'Main tank', active: true }],
          periods: [july],
          selectedPeriodId: 'p-jul',
        },
        { id: 'ent-karoo' },
      ),
  });
  const periods = () => JSON.stringify(readJson(documentPath(held.iso, 'ent-karoo')).periods);

  // One row per date box: the box, an accepted date, and the button it holds.
  const boxes = [
    { box: 'End date', accepted: '30/07/2026', button: 'Save period details' },
    { box: 'Generate from', accepted: '10/09/2026', button: 'Generate monthly period' },
  ];
  for (const { box: label, accepted, button } of boxes) {
    it(`holds "${button}" while "${label}" shows 31/02/2025, and the periods stay as they were`, async () => {
      const { page } = held;
      await title(page).filter({ hasText: 'Dashboard' }).or(title(page).filter({ hasText: 'Claim periods' })).first().waitFor();
      await menuButton(page, 'Claim periods').click();
      await title(page).filter({ hasText: 'Claim periods' }).waitFor();
      const before = periods();
      const box = page.getByLabel(label, { exact: true });
      const hold = page.getByRole('button', { name: button });
      await typeAndLeave(box, accepted);
      assert.equal(await hold.isDisabled(), false);
      await typeAndLeave(box, '31/02/2025');
      await refusedWith(box, fuelKept);
      assert.equal(await box.inputValue(), accepted);
      assert.equal(await hold.isDisabled(), true);
      await page.getByText(`Correct "${label}" first: nothing is saved while a date field shows a date it refused.`).waitFor();
      await hold.click({ force: true });
      assert.equal(periods(), before, 'nothing was written');
    });
  }
});

// Acme (Pty) Ltd with one receivable, verified at R120 000.00 on 31 December 2025.
const loanStore = readFileSync(new URL('./fixtures/loan-store-revision-3.json', import.meta.url), 'utf8');

function loanHome() {
  const iso = isolatedEnvironment();
  iso.env.XDG_DATA_HOME = iso.env.LOCALAPPDATA;
  const folder = join(iso.env.LOCALAPPDATA, 'com.ledvik.loanbook');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'loans.json'), loanStore);
  return { iso, store: join(folder, 'loans.json') };
}

describe('the loan book interest rates', () => {
  // One row per date box: how its section is reached, the box, its button.
  const boxes = [
    { box: 'Effective from — official rate of interest', button: 'Add rate', section: 'View or correct saved rate history', index: 0 },
    { box: 'Effective from — prime lending rate', button: 'Add rate', section: 'View or correct saved rate history', index: 1 },
    { box: 'In force from', button: 'Review prime rates', section: 'Correct a later prime change', index: 0 },
    { box: 'Period from', button: 'Review prime rates', section: 'Correct a later prime change', index: 0 },
  ];
  for (const { box: label, button, section, index } of boxes) {
    it(`holds "${button}" while "${label}" shows 31/02/2025, and loans.json stays as it was`, async () => {
      const { iso, store } = loanHome();
      const program = await startProgram({ program: 'ledvik_loan_book', isolation: iso, env: iso.env, dialogAnswers: [] });
      const { page } = program;
      try {
        await page.getByRole('button', { name: 'Interest rates' }).click();
        await page.getByRole('heading', { name: 'Interest rates', level: 1 }).waitFor();
        await page.getByText(section, { exact: true }).click();
        const box = page.getByLabel(label, { exact: true });
        const hold = page.getByRole('button', { name: button, exact: true }).nth(index);
        const before = readFileSync(store, 'utf8');
        await typeAndLeave(box, '01/03/2025');
        assert.equal(await hold.isDisabled(), false);
        await typeAndLeave(box, '31/02/2025');
        await refusedWith(box, 'There is no 31/02 in 2025.');
        assert.equal(await box.inputValue(), '31/02/2025');
        assert.equal(await hold.isDisabled(), true, 'the button is held');
        await page.getByText(`Correct "${label}" first: nothing is saved while a date field shows a date it refused.`).or(page.getByText(/^Correct "(In force from|Changed on) \d\d" first/)).first().waitFor();
        await hold.click({ force: true });
        assert.equal(readFileSync(store, 'utf8'), before, 'nothing was written');
        assert.equal(await page.getByRole('region', { name: 'Prime history preview' }).count(), 0);
      } finally {
        await program.stop();
        iso.cleanup();
      }
    });
  }
});

describe('the journal picker set-up', () => {
  it('holds Next while the year end shows 31/02/2026 over 31/03/2025, and says why a materiality is not read', async () => {
    const program = await startProgram({ program: 'ledvik_journal_picker', dialogAnswers: [] });
    const { page } = program;
    try {
      await page.getByRole('button', { name: 'New engagement' }).click();
      const next = page.getByRole('button', { name: 'Next', exact: true });
      const yearEnd = page.getByLabel('Financial year end');
      await typeAndLeave(yearEnd, '31/03/2025');
      assert.equal(await next.isDisabled(), false);
      await typeAndLeave(yearEnd, '31/02/2026');
      await refusedWith(yearEnd, 'There is no 31/02 in 2026.');
      assert.equal(await next.isDisabled(), true);
      await page.getByText('Correct "Financial year end" first: nothing is saved while a date field shows a date it refused.').waitFor();
      await next.click({ force: true });
      assert.equal(await page.getByText('Step 1 of 4').count(), 1, 'the step stays');

      await typeAndLeave(yearEnd, '31/03/2025');
      await next.click();
      await page.getByText('Step 2 of 4').waitFor();
      const materiality = page.getByRole('textbox', { name: 'Performance materiality' });
      // One row per text the step does not read, with why.
      const cases = [
        ['R 1 000 000,00', '"R 1 000 000,00" has a comma before its last digits. Write any cents after a point, for example R 1,000,000.00.'],
        ['1 000 000,00', '"1 000 000,00" has a comma before its last digits. Write any cents after a point, for example R 1,000,000.00.'],
        ['75000,50', '"75000,50" has a comma before its last digits. Write any cents after a point, for example R 1,000,000.00.'],
        ['12k', '"12k" is not an amount in rand. Type digits, with a point before any cents, for example R 1,000,000.00.'],
        ['12o,500.00', '"12o,500.00" is not an amount in rand. Type digits, with a point before any cents, for example R 1,000,000.00.'],
        ['0', 'Performance materiality must be above zero.'],
      ];
      for (const [typed, reason] of cases) {
        await typeAndLeave(materiality, typed);
        await refusedWith(materiality, reason);
        await next.click();
        assert.equal(await page.getByText('Step 2 of 4').count(), 1, typed);
      }
      await materiality.fill('');
      await next.click();
      await refusedWith(materiality, 'Enter performance materiality, for example R 1,000,000.00.');
      await typeAndLeave(materiality, '75000.50');
      assert.equal(await materiality.inputValue(), 'R 75,000.50');
      assert.equal(await materiality.getAttribute('aria-invalid'), 'false');
      await next.click();
      await page.getByText('Step 3 of 4').waitFor();
    } finally {
      await program.stop();
    }
  });
});

describe('the workpapers windows that ask which client', () => {
  // One row per window: its kind, the form, the button the year end holds and what it opens.
  const windows = [
    { kind: 'disclosure-checklist', form: 'Which file?', button: 'Open the checklist' },
    { kind: 'gl-analyser', form: 'Which ledger?', button: 'Open the ledger' },
  ];
  for (const { kind, form, button } of windows) {
    it(`holds "${button}" while the year end shows 31/02/2025, then opens the year end typed after`, async () => {
      const iso = isolatedEnvironment();
      const papers = join(iso.root, 'papers');
      // Acme's year to 28/02/2025 is stored; the window opens only a stored engagement.
      const stored = join(papers, 'engagements', 'Acme-2025-02-28');
      mkdirSync(stored, { recursive: true });
      writeFileSync(join(stored, 'engagement.json'), JSON.stringify({ clientName: 'Acme', yearEnd: '2025-02-28' }));
      Object.assign(iso.env, { LEDVIK_PAPERS_ROOT: papers });
      const app = await startProgram({ program: 'ledvik_workpapers', env: { LEDVIK_STATEMENT_KIND: kind }, isolation: iso });
      try {
        const { page } = app;
        await page.getByRole('heading', { name: form }).waitFor();
        await page.getByLabel('Client', { exact: true }).fill('Acme');
        const yearEnd = page.getByLabel('Year end', { exact: true });
        const open = page.getByRole('button', { name: button });
        await typeAndLeave(yearEnd, '28/02/2025');
        await typeAndLeave(yearEnd, '31/02/2025');
        await refusedWith(yearEnd, 'There is no 31/02 in 2025.');
        assert.equal(await open.isDisabled(), true);
        await page.getByText('Correct "Year end" first: nothing is saved while a date field shows a date it refused.').waitFor();
        await page.getByLabel('Client', { exact: true }).press('Enter');
        assert.equal(await page.getByRole('heading', { name: form }).count(), 1, 'nothing was opened');
        await typeAndLeave(yearEnd, '28/02/2025');
        await open.click();
        await page.getByText('Acme · year end 28/02/2025').waitFor();
      } finally {
        await app.stop();
        iso.cleanup();
      }
    });
  }
});

describe('the lease form', () => {
  it('says at the payment field that "12o,500.00" was not taken, and compiles on the payment held', async () => {
    const isolation = isolatedEnvironment();
    const app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1400, height: 900 });
      await page.getByRole('button', { name: /^01 Default Entity/ }).click();
      const form = await typeNewLease(page, { number: 'L-001', start: '01/03/2025' });
      // One row per money field: what it holds, then the mistyped text.
      const cases = [
        ['Payment on start of the lease (VAT exclusive)', 'R 5,000.00'],
        ['Balloon payment', 'R 0.00'],
      ];
      for (const [label, held] of cases) {
        const field = form.getByLabel(label, { exact: true });
        await typeAndLeave(field, '12o,500.00');
        await refusedWith(field, 'Enter a valid amount, for example 1 234.56. The previous amount was kept.');
        assert.equal(await field.inputValue(), held, label);
      }
      await page.getByRole('button', { name: 'Compile', exact: true }).click();
      await page.getByRole('status').filter({ hasText: 'Calculations updated · L-001 · Current' }).waitFor();
      const payment = form.getByLabel('Payment on start of the lease (VAT exclusive)', { exact: true });
      assert.equal(await payment.inputValue(), 'R 5,000.00');
      await typeAndLeave(payment, '6000');
      assert.equal(await payment.getAttribute('aria-invalid'), null);
    } finally {
      await app.stop();
      isolation.cleanup();
    }
  });
});
