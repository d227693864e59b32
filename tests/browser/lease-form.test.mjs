// The lease form on the detail page through the real program: a new lease
// opens with its defaults, a term typed after the start date fills the
// contract end date, the prime-following rate and the schedule kinds'
// editors show, and nothing is written while the lease is only typed.

import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { invokeFrom, isolatedEnvironment, startProgram } from './harness.mjs';

// A field's value once the page has drawn it: waits up to ten seconds for the
// expected text, then answers whatever the field holds, for the test to check.
async function settledValue(field, expected) {
  await field.waitFor();
  await field
    .page()
    .waitForFunction(([el, want]) => el.value === want, [await field.elementHandle(), expected], { timeout: 10000 })
    .catch(() => {});
  return field.inputValue();
}

describe('lease form', () => {
  const isolation = isolatedEnvironment();
  const data = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');
  let app;
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  it('shows a new lease with its defaults and fills the end date from the term', async () => {
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    const { page } = app;
    await page.getByRole('button', { name: /^01 Default Entity/ }).click();
    await page.getByRole('heading', { name: 'Lease register' }).waitFor();
    await page.getByRole('button', { name: 'Add lease' }).click();
    // A first new lease opens under the introduction; dismissing it marks it seen.
    await page.getByRole('dialog', { name: 'We know this looks like a lot. Let us break it down.' }).waitFor();
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => localStorage.getItem('ledvik.lease.newLeaseIntro.v1')), 'seen');
    const form = page.getByRole('form', { name: 'Lease input' });
    await form.waitFor();

    assert.equal(await form.getByRole('radio', { name: 'Term in months' }).isChecked(), true);
    assert.equal(await form.getByLabel('Lease number', { exact: true }).inputValue(), '');
    assert.equal(await form.getByRole('radio', { name: 'Yes, ownership transfers' }).isChecked(), true);
    assert.equal(await form.getByRole('radio', { name: 'Movable', exact: true }).isChecked(), true);
    assert.equal(await form.getByRole('checkbox', { name: /Follow entity prime/ }).isChecked(), true);
    assert.equal(await form.getByLabel('Discount rate (% p.a.)', { exact: true }).count(), 0);
    assert.equal(await form.getByLabel('Payment on start of the lease (VAT exclusive)', { exact: true }).inputValue(), 'R 0.00');
    assert.equal(await form.getByLabel('Payment timing', { exact: true }).inputValue(), 'arrears');
    assert.equal(await form.getByLabel('Payment interval', { exact: true }).inputValue(), 'monthly');
    await form.getByText('Required when ownership transfers to the lessee.').waitFor();

    await form.getByLabel('Lease term (months)', { exact: true }).fill('60');
    await form.getByText('Choose the start date to calculate the contract end date.').waitFor();
    assert.equal(await form.locator('output#contract-end-date').textContent(), '—');
    const start = form.getByLabel('Start date', { exact: true });
    await start.fill('01/03/2026');
    await start.press('Enter');
    await form.locator('output#contract-end-date', { hasText: '28/02/2031' }).waitFor();
    // Shown as the suite shows dates, beside the dd/mm/yyyy fields.
    assert.equal(await form.locator('output#contract-end-date').textContent(), '28/02/2031');
    await form.getByText('Enter a whole positive number of months.').waitFor();

    // The applied rate comes from the entity's prime in force at the start.
    const applied = await form.locator('output#applied-rate').textContent();
    assert.match(applied, /^\d+\.\d{2}% \(\d+\.\d{2}% \+ 0\.00% at start\)$/);

    const payment = form.getByLabel('Payment on start of the lease (VAT exclusive)', { exact: true });
    await payment.fill('12 500,5');
    await payment.press('Enter');
    // The amount is shown in its committed form once the field has drawn again.
    assert.equal(await settledValue(payment, 'R 12,500.50'), 'R 12,500.50');

    assert.equal(existsSync(join(data, 'lease_register.json')), false);
  });

  it('switches schedule kinds behind Show more', async () => {
    const { page } = app;
    const form = page.getByRole('form', { name: 'Lease input' });
    await form.getByRole('button', { name: 'Show more' }).click();
    await form.getByRole('heading', { name: 'C · Financial elements' }).waitFor();
    const kind = form.getByLabel('Payment schedule', { exact: true });
    assert.equal(await kind.inputValue(), 'level');

    await kind.selectOption({ label: 'Known index / CPI schedule' });
    await form.getByText('5 factors required for this contractual term (Y0 to Y4).').waitFor();
    assert.equal(await form.getByLabel('Annual increase % (Y0, Y1, …)', { exact: true }).inputValue(), '0, 0, 0, 0, 0');

    await kind.selectOption({ label: 'Custom period amounts' });
    await form.getByRole('button', { name: 'Add period' }).click();
    assert.equal(await settledValue(form.getByLabel('Period 2', { exact: true }), '2'), '2');
    assert.equal(await form.getByRole('button', { name: 'Remove' }).count(), 2);

    await kind.selectOption({ label: 'Fixed annual escalation' });
    assert.equal(await settledValue(form.getByLabel('Annual escalation (%)', { exact: true }), '8'), '8');

    await kind.selectOption({ label: 'Level (constant)' });
    assert.equal(await form.getByLabel('Annual escalation (%)', { exact: true }).count(), 0);
    // The reconciliation line is the native preview's answer for the typed lease.
    await form.getByTestId('schedule-reconciliation').filter({ hasText: /^60 payments · total R 750,030\.00 · PV at \d+\.\d{2}% = R [\d,]+\.\d{2}/ }).waitFor();
    await form.getByRole('heading', { name: 'D · Initial measurement (IFRS 16.24)' }).waitFor();
    assert.equal(existsSync(join(data, 'lease_register.json')), false);
  });

  it('leaves focus where it moved when a money field is left within a frame of entering it', async () => {
    const moved = await app.page.evaluate(async () => {
      const money = document.getElementById('payment-amount');
      const next = document.getElementById('payment-frequency');
      money.focus();
      next.focus();
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      return [money instanceof HTMLInputElement, document.activeElement === next];
    });
    assert.deepEqual(moved, [true, true]);
  });

  it('sends an input the commands read: amounts as decimal text, the short exemption keys', async () => {
    // The new lease as the form holds it after the typing above, with a custom schedule.
    const input = {
      framework: 'fullIfrs',
      contract: { leaseNumber: '', provider: '', startDate: '2026-03-01', contractEndDate: '2031-02-28', assetValue: 0, ownershipTransfer: true, underlyingAssetKind: 'movable' },
      financial: {
        borrowingRatePercent: 10.5,
        paymentFrequency: 'arrears',
        paymentInterval: 'monthly',
        paymentAmount: '12500.5',
        paymentSchedule: { kind: 'custom', entries: [{ period: 1, amount: '12500.5' }, { period: 2, amount: '12500.5' }] },
        rateSource: 'implicitContract',
        deferredPeriodMonths: null,
      },
      ifrs16Exemptions: { shortTerm: false, lowValue: false },
      smeTest: { transfersOwnership: true, bargainPurchaseOption: false, leaseTermPercentOfLife: 0, pvPercentOfFairValue: 0 },
      smeOperatingLeaseExpenseBasis: 'straightLine',
      modifications: [],
      prepaymentsAtCommencement: '0',
      initialDirectCosts: '0',
      leaseIncentiveReceived: '0',
      restorationCostEstimate: '0',
    };
    const read = await invokeFrom(app.page, 'preview_schedule', { input });
    assert.equal(read.ok, true, JSON.stringify(read.error));
    assert.equal(read.value.numPeriods, 60);
    assert.deepEqual(read.value.exceptions, []);
    assert.equal(read.value.error, null);
    const r = read.value.reconciliation;
    assert.deepEqual(Object.keys(r), ['paymentCount', 'totalPayments', 'presentValue', 'discountRatePercent', 'fairValue', 'difference', 'warning', 'trailingGapWarning']);
    assert.equal(r.paymentCount, 2);
    assert.equal(r.totalPayments, 25001);
    assert.equal(r.fairValue, null);
    assert.equal(r.difference, null);
    assert.equal(r.trailingGapWarning, 'The custom schedule stops at period 2: periods 3 to 60 have no entry and will pay nothing. If the contract pays over the full term, enter the remaining periods.');
    const refused = await invokeFrom(app.page, 'preview_schedule', { input: { ...input, financial: { ...input.financial, paymentAmount: '12,50' } } });
    assert.match(JSON.stringify(refused.error), /invalid args `input` for command `preview_schedule`/);
  });
});
