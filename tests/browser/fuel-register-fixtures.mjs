// The fuel register's scratch data folder as the browser journeys seed and
// read it: a set-up company's claim document, a July claim to build on, a
// workspace of such companies written before the program starts, and the
// waits for what the program saves; and the page's menu, title and date
// field as the journeys drive them.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

export const dataFolder = (iso) => join(iso.env.APPDATA ?? iso.env.LOCALAPPDATA, 'com.ledvik.fuelregister');
export const documentPath = (iso, id) => join(dataFolder(iso), 'entities', id, 'document.json');
export const workspacePath = (iso) => join(dataFolder(iso), 'workspace.json');
export const readJson = (path) => JSON.parse(readFileSync(path, 'utf8'));

export const setUpCompany = (name) => ({
  schemaVersion: 5,
  onboardingComplete: true,
  business: { id: 'biz-1', name, vatNumber: '4123456789', sector: 'Farming', contactName: 'Anna Smit', reviewerInitials: '', notes: '', dieselRefundRegistered: true },
  tanks: [{ id: 'tank-ta1', code: 'TA1', name: 'Bulk tank', location: 'Yard', capacityLitres: 5000, accountId: 'acc-tank-ta1', active: true }],
  assets: [{ id: 'asset-pu01', code: 'PU01', name: 'Borehole pump', assetType: 'Pump', accountId: 'acc-asset-pu01', defaultUsage: 'eligible', active: true }],
  accounts: [
    { id: 'acc-supplier', kind: 'supplier', label: 'Supplier', active: true },
    { id: 'acc-unexplained', kind: 'unexplained_variance', label: 'Unexplained variance', active: true },
    { id: 'acc-loss', kind: 'recorded_loss', label: 'Recorded loss', active: true },
    { id: 'acc-tank-ta1', kind: 'tank', label: 'Bulk tank', entityId: 'tank-ta1', active: true },
    { id: 'acc-asset-pu01', kind: 'asset', label: 'Borehole pump', entityId: 'asset-pu01', active: true },
  ],
  movements: [
    {
      id: 'm-open-tank-ta1',
      type: 'opening',
      status: 'posted',
      date: '2026-07-01',
      litresMl: 1000000,
      sourceAccountId: 'acc-unexplained',
      destinationAccountId: 'acc-tank-ta1',
      memo: 'Opening dip for TA1',
      createdAt: '2026-07-01T08:00:00.000Z',
      postedAt: '2026-07-01T08:00:00.000Z',
    },
  ],
});

const seededAt = '2026-07-01T08:00:00.000Z';

const sheetPage = (pageNumber, kind, rowStart, rowEnd) => ({ formVersion: 'v3', kind, pageNumber, totalPages: 3, rowStart, rowEnd, footerReservedMm: 18, hasRegistrationMarks: true, hasQr: true, hasPageBarcode: true });

/** A three-page weekly sheet of the set-up company's tank TA1 (business code KARO), made at `at`. */
export const weeklySheet = (id, isoWeek, weekStart, weekEnd, status, at = seededAt) => ({
  id,
  identity: { sheetId: `KARO-TA1-${isoWeek}`, businessCode: 'KARO', tankCode: 'TA1', isoWeek, formVersion: 'v3' },
  tankEntityId: 'tank-ta1',
  tankAccountId: 'acc-tank-ta1',
  weekStart,
  weekEnd,
  status,
  pages: [sheetPage(1, 'issue', 1, 10), sheetPage(2, 'issue', 11, 20), sheetPage(3, 'close', 0, 0)],
  closeBlock: { mode: 'dip_only', physicalClosingLitres: null, dipAt: null, foremanSignaturePresent: false },
  createdAt: at,
  updatedAt: at,
});

// Karoo Farms with week 2026-W28's returned sheet read into a review draft:
// row 1 read as 7 July 2026 with 50 L, nothing else on the sheet.
export function returnedDraft() {
  const sheet = { ...weeklySheet('sheet-w28', '2026-W28', '2026-07-06', '2026-07-12', 'OcrReview'), closeBlock: { mode: 'dip_only', physicalClosingLitres: null, dipAt: null, foremanSignaturePresent: true } };
  const row = (n, fields = {}) => ({
    id: `row-w28-${n}`, sheetId: sheet.id, rowNumber: n, date: '', time: '', assetCode: '', litres: 0, meterReading: null,
    operatorCode: '', activityCode: '', locationCode: '', voided: false, voidInitials: '', notes: '', importRunId: 'run-w28', ...fields,
  });
  return {
    ...setUpCompany('Karoo Farms'),
    periods: [{ id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' }],
    selectedPeriodId: 'p-jul',
    sheets: [sheet],
    captureRows: [row(1, { date: '2026-07-07', assetCode: 'PU01', litres: 50 }), row(2)],
    weeklyPdfImports: [
      { id: 'run-w28', sheetId: sheet.id, printedSheetId: sheet.identity.sheetId, formVersion: 'v3', pageNumbers: [1, 2, 3], sha256: 'a'.repeat(64), importedAt: '2026-07-13T08:00:00.000Z', rows: [] },
    ],
  };
}

/**
 * Writes the workspace of the companies, the first one active, and each
 * company's document: an object, or the text of one as it stands.
 */
export function seed(iso, companies, { at = seededAt } = {}) {
  const folder = dataFolder(iso);
  const nameOf = (doc) => (typeof doc === 'string' ? JSON.parse(doc) : doc).business.name;
  const entities = companies.map(([id, doc]) => ({ id, name: nameOf(doc), createdAt: at, updatedAt: at, kind: 'client' }));
  mkdirSync(folder, { recursive: true });
  writeFileSync(workspacePath(iso), JSON.stringify({ schemaVersion: 2, revision: 1, activeEntityId: companies[0][0], entities, demoSession: null }));
  for (const [id, doc] of companies) {
    mkdirSync(join(folder, 'entities', id), { recursive: true });
    writeFileSync(documentPath(iso, id), typeof doc === 'string' ? doc : JSON.stringify(doc));
  }
}

/** Seeds the one company of the workspace, and gives its document's path. */
export function seedCompany(iso, doc, { id = 'ent-farm', at = seededAt } = {}) {
  seed(iso, [[id, doc]], { at });
  return documentPath(iso, id);
}

/** A posted litre movement, created and posted at `at`. */
export const movement = (id, type, date, litresMl, sourceAccountId, destinationAccountId, memo, at = seededAt) => ({
  id,
  type,
  status: 'posted',
  date,
  litresMl,
  sourceAccountId,
  destinationAccountId,
  memo,
  createdAt: at,
  postedAt: at,
});

/**
 * Karoo Farms' July 2026 claim, July selected: the ledger's own accounts and
 * the main tank TA1 with a 1,000 L opening dip on 30 June, beside the
 * machines, their accounts, the activities, the operators and the further
 * movements given.
 */
export const julyClaim = ({ reviewerInitials, accounts, assets, activities, operators = [], movements = [] }) => ({
  schemaVersion: 5,
  onboardingComplete: true,
  business: { id: 'biz-1', name: 'Karoo Farms', vatNumber: '4123456789', sector: 'Farming', reviewerInitials, contactName: 'Kim' },
  accounts: [
    { id: 'acc-supplier', kind: 'supplier', label: 'Supplier', active: true },
    { id: 'acc-unexplained', kind: 'unexplained_variance', label: 'Unexplained variance', active: true },
    { id: 'acc-loss', kind: 'recorded_loss', label: 'Recorded loss', active: true },
    { id: 'acc-tank1', kind: 'tank', label: 'Main tank', active: true, entityId: 'tank-1' },
    ...accounts,
  ],
  tanks: [{ id: 'tank-1', code: 'TA1', name: 'Main tank', location: 'Yard', capacityLitres: 5000, accountId: 'acc-tank1', active: true }],
  assets,
  activities,
  operators,
  movements: [movement('mv-opening', 'opening', '2026-06-30', 1_000_000, 'acc-unexplained', 'acc-tank1', 'Opening dip'), ...movements],
  periods: [{ id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' }],
  selectedPeriodId: 'p-jul',
});

/** From the dashboard, the import review of `returnedDraft`'s sheet at its rows: the wizard's dialog. */
export async function openImportReview(page) {
  await menuButton(page, 'Weekly sheets').click();
  await page.locator('.sheets-register tbody tr').filter({ hasText: '2026-W28' }).getByRole('button', { name: 'Capture this sheet' }).click();
  await page.getByRole('heading', { name: 'Weekly sheet capture' }).waitFor();
  await page.getByRole('button', { name: 'Import the returned weekly sheet' }).click();
  const wizard = page.getByRole('dialog', { name: 'Weekly sheet import' });
  await wizard.getByRole('heading', { name: 'Check the rows' }).waitFor();
  return wizard;
}

/**
 * Waits until the document at `path` answers the check, and gives it; it
 * looks every 100 ms, `tries` times, and fails saying so (and `what`).
 */
export async function documentSaved(path, check, { tries = 100, what } = {}) {
  for (let i = 0; i < tries; i++) {
    try {
      const doc = readJson(path);
      if (check(doc)) return doc;
    } catch {
      // The file is replaced whole; a read between writes tries again.
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(what ? `the document was not saved as expected: ${what}` : 'the document was not saved as expected');
}

// Waits until the stored document answers the check; the saves follow the page's edits one after another.
export async function storedWhen(page, path, check) {
  for (;;) {
    if (existsSync(path)) {
      const doc = readJson(path);
      if (check(doc)) return doc;
    }
    await page.waitForTimeout(50);
  }
}

export const title = (page) => page.locator('.fuel-page-title');
export const menuButton = (page, label) => page.getByRole('navigation', { name: 'Fuel register pages' }).getByRole('button', { name: label, exact: true });

// A date typed into the program's date field, committed with Enter, and its calendar closed again.
export async function enterDate(page, label, typed) {
  await page.getByLabel(label).fill(typed);
  await page.keyboard.press('Enter');
  await page.keyboard.press('Escape');
  await page.getByRole('dialog', { name: 'Choose date' }).waitFor({ state: 'detached' });
}

/**
 * Starts the program before the suite's tests on a fresh data folder (seeded
 * first by `seedWith`, given the isolation) and stops it after them; the
 * holder's `app`, `iso` and `page` are set once it runs.
 */
export function programForSuite({ seedWith } = {}) {
  const held = {};
  before(async () => {
    held.iso = isolatedEnvironment();
    held.seeded = seedWith?.(held.iso);
    held.app = await startProgram({ program: 'ledvik_fuel_register', isolation: held.iso, env: held.iso.env });
    held.page = held.app.page;
  });
  after(async () => {
    await held.app?.stop();
    held.app?.isolation.cleanup();
  });
  return held;
}

/** The first-run set-up's first step answered for Anna Smit of Overberg Grain, on to the tanks step. */
export async function answerAboutYou(page) {
  await page.getByLabel('What should we call you?').fill('Anna Smit');
  await page.getByLabel('Company or farm name').fill('Overberg Grain');
  await page.getByLabel('VAT number').fill('49 8765-4321');
  await page.getByLabel('Yes, registered').check();
  await page.getByRole('button', { name: 'Next', exact: true }).click();
  await page.getByRole('heading', { name: 'Nice to meet you, Anna. Where is the diesel stored?' }).waitFor();
}

/** A tank saved on the set-up's tanks step (the form open), at the yard. */
export async function saveWizardTank(page, name, capacity, dip) {
  await page.getByLabel('Tank name').fill(name);
  await page.getByLabel('Location').fill('Yard');
  await page.getByLabel('Capacity (L)').fill(capacity);
  await page.getByLabel('Current dip (L)').fill(dip);
  await page.getByRole('button', { name: 'Save this tank' }).click();
  await page.getByText(`: ${name} · Yard`).waitFor();
}
