// The tax program started on one fixture workbook saved through its own
// command, the disclaimer accepted, and that workbook opened on its first tab.

import assert from 'node:assert/strict';
import { startProgram } from './harness.mjs';

/** A set-up workbook for the company, with the given parts of the document over the defaults. */
export const fixtureWorkbook = (companyName, parts = {}) => ({
  disclaimerAccepted: true,
  setupComplete: true,
  companyName,
  responsiblePerson: 'T. Preparer',
  financialYearEnd: '2026-02-28',
  taxRate: 27,
  ...parts,
});

/** A custom permanent ("p") or temporary ("t") difference line numbered i, as the computation page stores one. */
export const differenceLine = (kind, i, amount) => ({
  id: `${kind}-${i}`,
  description: `${kind === 'p' ? 'Permanent' : 'Temporary'} item ${i}`,
  amount,
  group: '',
  subcategory: '',
  actReference: 's11(a)',
  treatment: 'Add back',
  direction: '',
  reason: '',
  notes: '',
  isCustom: true,
  optionLabel: '',
  calcOutputType: '',
  generatedCalcLines: [],
  amountSign: 1,
  movementGroupId: '',
  generatedIndex: 0,
  deferredLinkKey: '',
});

/** Starts the program, stores the workbook and opens it; gives the program's window. */
export async function startOnFixture(companyName, parts = {}) {
  const app = await startProgram({ program: 'tax_return_builder', dialogAnswers: [] });
  await openFixture(app, companyName, parts);
  return app;
}

/** In a started program: stores the workbook and opens it from the saved entities. */
export async function openFixture(app, companyName, parts = {}) {
  const { page } = app;
  await page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
  const fixture = await app.invoke('create_tax_workbook', { request: { entityName: companyName, workbook: fixtureWorkbook(companyName, parts) } });
  assert.ok(fixture.value?.id, JSON.stringify(fixture));
  await page.evaluate(() => localStorage.setItem('ledvik-tax-return-builder.disclaimerAccepted.v1', 'true'));
  await page.reload();
  await page.getByRole('list', { name: 'Saved entities' }).getByRole('button', { name: 'Open', exact: true }).click();
  await page.getByRole('navigation', { name: 'Tax workpapers' }).waitFor();
}

const escaped = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/**
 * Waits until the workbook toolbar names the company (first in its
 * "company · responsible person" line) and, when given, the year-end label.
 */
export async function toolbarShows(page, company, yearEnd = null) {
  await page.locator('.tax-topbar__identity').filter({ hasText: new RegExp(`^${escaped(company)}( · |$)`) }).waitFor();
  if (yearEnd !== null) await page.locator('.tax-topbar').getByText(yearEnd, { exact: true }).waitFor();
}

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** Polls `check` every 100 ms for up to ten seconds and gives its first truthy answer. */
export async function until(check, what) {
  for (let i = 0; i < 100; i += 1) {
    const value = await check();
    if (value) return value;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}`);
}

/** Lines numbered from 0 of a kind ("p" or "t"), their amounts alternating in sign and growing by R1 a line. */
export const numberedLines = (kind, count) => Array.from({ length: count }, (_, i) => differenceLine(kind, i, (i % 2 === 0 ? 1 : -1) * (1000 + i)));

/** Measured asset rows of the deferred tax schedule numbered from 0, row i linked to temporary line "t-i". */
export const numberedScheduleRows = (count) =>
  Array.from({ length: count }, (_, i) => ({
    id: `row-${i}`,
    description: `Schedule row ${i}`,
    deferredLinkKey: `t-${i}`,
    inputMode: 'measured',
    itemKind: 'asset',
    openingCarryingAmount: 100000 + i,
    openingTaxBase: 80000,
    closingCarryingAmount: 90000 + i,
    closingTaxBase: 70000,
  }));
