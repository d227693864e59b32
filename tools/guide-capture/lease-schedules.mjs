// The lease program's guide scenes: two fictional companies with the sample
// leases the slides name, and how to reach each screen the guide pictures.

import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { invokeFrom, isolatedEnvironment, startProgram } from '../../tests/browser/harness.mjs';

export const contentModule = 'apps/lease-schedules/ui/src/guide/content.ts';
export const outputFolder = 'apps/lease-schedules/ui/public/guide/lease';

/** Screenshot ids that are copies of another's picture. */
export const sharedPictures = {
  'detail-ibr-export': 'detail-contract-period',
  'detail-ibr-status': 'detail-contract-period',
  'system-audit-entry': 'register-ifrs',
};

const properties = 'Ledvik Demo Properties (Pty) Ltd';
const fleet = 'Ledvik Demo Fleet (Pty) Ltd';
const program = 'ledvik_lease_schedules';

const baseInput = JSON.parse(readFileSync(new URL('../../tests/browser/fixtures/lease-guide/ho-2026-01-input.json', import.meta.url), 'utf8'));
const leaseInput = (contract, financial) => ({
  ...baseInput,
  contract: { ...baseInput.contract, ...contract },
  financial: { ...baseInput.financial, ...financial },
});

/** The sample leases: register id, company, input. */
const sampleLeases = [
  [
    'guide-lease-ho-ibr',
    properties,
    leaseInput(
      { leaseNumber: 'HO-2026-01', provider: 'Demo Office Landlord (Pty) Ltd', startDate: '2026-03-01', contractEndDate: '2029-02-28', underlyingAssetKind: 'immovable' },
      {
        rateSource: 'incrementalBorrowing',
        borrowingRatePercent: 11.25,
        paymentAmount: 48500,
        paymentFrequency: 'advance',
        ibrJustification: 'Sample rate: three-year secured borrowing quote from the demo bank at prime less 0.5%, reviewed by the demo finance manager.',
      },
    ),
  ],
  [
    'guide-lease-ho-old',
    properties,
    leaseInput(
      { leaseNumber: 'HO-2025-09', provider: 'Demo Storage Landlord', startDate: '2024-09-01', contractEndDate: '2025-08-31', underlyingAssetKind: 'immovable' },
      { rateSource: 'implicitContract', borrowingRatePercent: 10.5, paymentAmount: 12500 },
    ),
  ],
  [
    'guide-lease-bakkie',
    properties,
    leaseInput(
      { leaseNumber: 'FLT-2026-04', provider: 'Demo Motor Finance', startDate: '2026-04-01', contractEndDate: '2030-03-31' },
      { rateSource: 'implicitCalculated', borrowingRatePercent: 0, cashPriceOfAsset: 450000, paymentAmount: 11250 },
    ),
  ],
  [
    'guide-lease-sme-van',
    fleet,
    leaseInput(
      { leaseNumber: 'VAN-2026-02', provider: 'Demo Van Rentals', startDate: '2026-02-01', contractEndDate: '2029-01-31' },
      { rateSource: 'implicitContract', borrowingRatePercent: 12, paymentAmount: 9800 },
    ),
  ],
];

async function call(page, name, args) {
  const reply = await invokeFrom(page, name, args);
  if (!reply.ok) throw new Error(`${name}: ${JSON.stringify(reply.error)}`);
  return reply.value;
}

/** Starts the program on a fresh data folder holding the demo companies and leases. */
export async function start() {
  const isolation = isolatedEnvironment();
  const data = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');
  let app = await startProgram({ program, isolation });
  await app.page.getByRole('button', { name: /^01 Default Entity/ }).waitFor();
  const firstStore = await call(app.page, 'get_companies', {});
  const made = {};
  made[properties] = (await call(app.page, 'create_company', { name: properties, framework: 'fullIfrs', financialYearEndMonth: 2 })).id;
  made[fleet] = (await call(app.page, 'create_company', { name: fleet, framework: 'ifrsSme', financialYearEndMonth: 2 })).id;
  await call(app.page, 'delete_company', { id: firstStore.companies[0].id });
  const renames = [];
  for (const [id, company, input] of sampleLeases) {
    await call(app.page, 'set_active_company', { id: made[company] });
    const view = await call(app.page, 'save_lease', {
      request: { id: null, activeCompanyId: made[company], input, followEntityPrime: false, primeSpreadPercent: null },
    });
    renames.push([view.leases.find((l) => l.input.contract.leaseNumber === input.contract.leaseNumber).id, id]);
  }
  await call(app.page, 'set_active_company', { id: made[properties] });
  await app.stop();
  // The register gives its own ids; the guide's slides name the samples by theirs.
  const registerFile = join(data, 'lease_register.json');
  let register = readFileSync(registerFile, 'utf8');
  for (const [given, wanted] of renames) register = register.replaceAll(given, wanted);
  // The storage lease's terms changed after its calculation was sealed: no longer a verified
  // result, so the consolidated disclosures leave it out.
  const parsed = JSON.parse(register);
  parsed.leases.find((l) => l.id === 'guide-lease-ho-old').input.financial.paymentAmount = 13250;
  writeFileSync(registerFile, JSON.stringify(parsed, null, 2));
  app = await startProgram({ program, isolation });
  await app.page.getByRole('button', { name: /^01 Ledvik Demo Properties/ }).waitFor();
  return {
    page: app.page,
    companies: made,
    async stop() {
      await app.stop();
      isolation.cleanup();
    },
  };
}

// ---- Reaching the screens: each starts from a fresh page load on the entity picker.

async function fresh(session) {
  const { page } = session;
  await page.reload();
  await page.evaluate(() => localStorage.clear());
  await page.reload();
  await page.getByRole('button', { name: /^01 Ledvik Demo Properties/ }).waitFor();
}

async function register(session, company = properties) {
  await fresh(session);
  const { page } = session;
  await page.getByRole('button', { name: new RegExp(`^0\\d ${company.replace(/[()]/g, '\\$&')}`) }).click();
  await page.getByRole('heading', { name: 'Lease Register' }).waitFor();
  await page.locator('.lease-page__entity', { hasText: company }).waitFor();
}

async function lease(session, leaseNumber, company = properties) {
  await register(session, company);
  const { page } = session;
  await page.getByRole('row', { name: new RegExp(leaseNumber) }).getByRole('button', { name: 'Open' }).click();
  await page.getByRole('heading', { name: 'Edit lease' }).waitFor();
}

async function outputTab(session, tab) {
  await lease(session, 'HO-2026-01');
  const results = session.page.getByRole('region', { name: 'Lease calculations' });
  await results.getByRole('tab', { name: tab }).click();
}

async function disclosures(session) {
  await register(session);
  await session.page.getByRole('tab', { name: 'Consolidated Disclosures' }).click();
  await session.page.locator('[data-guide-target="disclosures-scope"]').waitFor();
}

async function guide(session) {
  await register(session);
  await session.page.getByRole('banner').getByRole('button', { name: 'Guide', exact: true }).click();
  await session.page.getByRole('heading', { name: 'Guide Centre' }).waitFor();
}

export const screens = {
  'register-ifrs': (s) => register(s),
  'register-sme': (s) => register(s, fleet),
  'register-badges': async (s) => {
    await register(s);
    s.zoom = 1.6;
  },
  'register-totals': async (s) => {
    await register(s);
    s.zoom = 1.4;
  },
  'company-create-ifrs': async (s) => {
    await fresh(s);
    await s.page.getByRole('button', { name: 'Create new entity' }).click();
    await s.page.getByLabel('Entity name').fill('Ledvik Demo Retail (Pty) Ltd');
    await s.page.getByLabel('Financial year-end').selectOption({ label: 'February' });
  },
  'persona-select': async (s) => {
    await register(s);
    await s.page.getByRole('button', { name: 'Add lease' }).click();
    await s.page.getByRole('button', { name: 'Start capturing' }).waitFor();
  },
  'detail-ibr': (s) => lease(s, 'HO-2026-01'),
  // One picture for three slides: the top of the lease, with its period, result status and CSV export.
  'detail-contract-period': async (s) => {
    await lease(s, 'HO-2026-01');
    s.scroll = false;
  },
  'detail-payment-terms': (s) => lease(s, 'HO-2026-01'),
  'detail-ibr-fields': (s) => lease(s, 'HO-2026-01'),
  'detail-implicit': (s) => lease(s, 'FLT-2026-04'),
  'detail-sme': (s) => lease(s, 'VAN-2026-02', fleet),
  'detail-preview': async (s) => {
    await lease(s, 'HO-2026-01');
    await s.page.getByRole('button', { name: 'Compile', exact: true }).click();
    await s.page.getByRole('status').filter({ hasText: /^Calculations updated/ }).waitFor();
  },
  'detail-ibr-schedule': (s) => outputTab(s, 'Amortisation'),
  'detail-ibr-journals': (s) => outputTab(s, 'Journals'),
  'detail-ibr-disclosure': (s) => outputTab(s, 'Disclosure note'),
  'detail-mod-open': async (s) => {
    await lease(s, 'HO-2026-01');
    s.zoom = 1.4;
  },
  'detail-mod-dialog': async (s) => {
    await lease(s, 'HO-2026-01');
    await s.page.getByRole('button', { name: 'Add modification' }).click();
    await s.page.getByLabel('Reason for change').first().waitFor();
  },
  'disclosures-tab': (s) => disclosures(s),
  'disclosures-scope': (s) => disclosures(s),
  'disclosures-exclusions': async (s) => {
    await disclosures(s);
    await s.page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  },
  'system-audit': async (s) => {
    await register(s);
    await s.page.getByRole('button', { name: 'System Audit Log' }).click();
    await s.page.locator('[data-guide-target="audit-log"]').waitFor();
  },
  'guide-landing': (s) => guide(s),
  'guide-troubleshooting': async (s) => {
    await guide(s);
    await s.page.getByRole('button', { name: /^Troubleshooting & Controls/ }).click();
    await s.page.getByRole('heading', { name: 'Troubleshooting & Controls' }).waitFor();
  },
};
