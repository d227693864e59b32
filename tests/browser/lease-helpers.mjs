// Steps of the lease program shared by its browser tests and the screen-shot
// tool: a workspace of one entity on a saved prime history with three leases
// that follow it (or the leases given), leases saved through the program so
// each carries its sealed calculation, the prime panel opened from the
// register, and a new lease typed into the form far enough to compile.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeFrom } from './harness.mjs';

/** The program's data folder inside an isolated environment. */
export const leaseData = (isolation) => join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');

export const leaseInput = (number, schedule) => ({
  framework: 'fullIfrs',
  contract: { leaseNumber: number, provider: 'Acme Leasing', startDate: '2025-03-01', contractEndDate: '2030-02-28', assetValue: 0, usefulLifeMonths: 60 },
  financial: {
    borrowingRatePercent: 11.75,
    paymentFrequency: 'arrears',
    paymentInterval: 'monthly',
    paymentAmount: 12500,
    paymentSchedule: schedule,
    rateSource: 'incrementalBorrowing',
    ibrJustification: 'Bank quote',
  },
  ifrs16Exemptions: { shortTermExemption: false, lowValueExemption: false },
  modifications: [],
});

export const follower = (id, number, schedule = { kind: 'level' }) => ({
  id,
  companyId: 'company-1',
  input: leaseInput(number, schedule),
  updatedAt: '2025-03-01T00:00:00+00:00',
  followEntityPrime: true,
  primeSpreadPercent: 0.5,
});

const followers = () => [follower('L1', 'A-1'), follower('L2', 'S-2', { kind: 'fixedAnnualEscalation', annualPercent: 6 }), follower('L3', 'A-3')];

/** Acme (company-1, February year end) at 11.25% prime since 01/09/2026, with leases A-1, S-2 (escalating) and A-3 following it unless other leases are given. */
export function writePrimeWorld(data, leases = followers()) {
  mkdirSync(data, { recursive: true });
  writeFileSync(
    join(data, 'ledvik_workspace.json'),
    JSON.stringify({
      schemaVersion: 1,
      activeCompanyId: 'company-1',
      companies: [
        {
          id: 'company-1',
          name: 'Acme',
          accountingFramework: 'fullIfrs',
          financialYearEndMonth: 2,
          entityPrimePercent: 11.25,
          entityPrimeAsAt: '2026-09-01',
          entityPrimeHistory: [
            { effectiveDate: '2026-01-01', percent: 10.5 },
            { effectiveDate: '2026-09-01', percent: 11.25 },
          ],
        },
      ],
      auditLog: [],
    }),
  );
  writeFileSync(
    join(data, 'lease_register.json'),
    JSON.stringify({
      schemaVersion: 1,
      registerName: 'Lease Register',
      leases,
    }),
  );
}

/**
 * Saves each input as a new lease of Acme through the program's own save, so
 * each carries its sealed calculation; `prime` ({followEntityPrime,
 * primeSpreadPercent}) goes with each save. A refusal throws.
 */
export async function saveLeases(page, inputs, prime = {}) {
  for (const input of inputs) {
    const saved = await invokeFrom(page, 'save_lease', { request: { activeCompanyId: 'company-1', input, ...prime } });
    if (!saved.ok) throw new Error(`${input.contract.leaseNumber} was not saved: ${JSON.stringify(saved.error)}`);
  }
}

/** Opens "Entity prime" from the register's prime button and hands back the dialog. */
export async function openPrimePanel(page, label = 'Prime 11.25%') {
  await page.getByRole('button', { name: label }).click();
  const panel = page.getByRole('dialog', { name: 'Entity prime' });
  await panel.waitFor();
  return panel;
}

/**
 * From the register, "Add lease" and a lease typed in with the given number
 * and start date over 24 months at 12% with 5,000 paid on its start; hands
 * back the form, ready for Compile.
 */
export async function typeNewLease(page, { number, start }) {
  await page.getByRole('button', { name: 'Add lease' }).click();
  await page.getByRole('button', { name: 'Start capturing' }).click();
  const form = page.getByRole('form', { name: 'Lease input' });
  await form.waitFor();
  await form.getByLabel('Lease number', { exact: true }).fill(number);
  await form.getByLabel('Provider / lessor', { exact: true }).fill('Wesbank');
  const startField = form.getByLabel('Start date', { exact: true });
  await startField.fill(start);
  await startField.press('Enter');
  await form.getByLabel('Lease term (months)', { exact: true }).fill('24');
  await form.getByRole('checkbox', { name: /Follow entity prime/ }).uncheck();
  const rate = form.getByLabel('Discount rate (% p.a.)', { exact: true });
  await rate.fill('12');
  await rate.press('Enter');
  const payment = form.getByLabel('Payment on start of the lease (VAT exclusive)', { exact: true });
  await payment.fill('5000');
  await payment.press('Enter');
  await form.getByRole('radio', { name: 'No, ownership does not transfer' }).check();
  return form;
}
