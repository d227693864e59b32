// Steps of the planner's engagement journeys that reach a starting state
// through the program's own commands: a saved engagement, its imported
// ledger and its sections; and a recorder of the commands the page sends.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { engagementOf, isolatedEnvironment } from './harness.mjs';
import { writeWorkbook } from './planner-files.mjs';

/**
 * A scratch papers root with one client's engagement (with the given
 * materiality) and a two-line trial balance, and the environment that
 * launches the planner for that client.
 */
export function launchedClient(client, yearEnd, figures) {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', `${client}-${yearEnd}`);
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd, figures)));
  const line = (accountCode, accountName, balance, priorBalance) => ({ accountCode, accountName, balance, priorBalance });
  const lines = [line('1000', 'Bank', '52000', '48000'), line('4000', 'Sales', '-52000', '-48000')];
  writeFileSync(join(folder, 'trial-balance.v1.json'), JSON.stringify({ schema: 'ledvik.trialBalance.v1', sourcePath: '', sheetName: 'TB', lines }));
  Object.assign(iso.env, { LEDVIK_PAPERS_ROOT: papers });
  const launch = { LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd };
  const read = (name) => JSON.parse(readFileSync(join(folder, name), 'utf8'));
  return { iso, folder, launch, read };
}

export const acmeDetails = {
  entityName: 'Acme Trading (Pty) Ltd',
  financialYearEnd: '2025-02-28',
  engagementReference: 'AC-25',
  preparer: 'Thandi Mokoena',
  reviewer: null,
  overallMateriality: '1000000',
  performanceMateriality: '750000',
};

/** The value of a command that must succeed. */
export async function invokeOk(app, name, args) {
  const reply = await app.invoke(name, args);
  assert.equal(reply.ok, true, `${name} failed: ${JSON.stringify(reply.error)}`);
  return reply.value;
}

/** Creates an engagement and saves it at `path`; gives the saved engagement. */
export async function savedEngagement(app, path, details = acmeDetails, engagementId = details.engagementReference) {
  const engagement = await invokeOk(app, 'create_audit_engagement', { engagementId, details });
  await invokeOk(app, 'save_audit_engagement', { engagement, currentPath: path, suggestedName: 'audit-engagement.json' });
  return engagement;
}

/** The engagement document as it stands on disk. */
export function engagementOnDisk(path) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

/**
 * A GL workbook: PPE cost and accumulated depreciation, vehicles and sales,
 * one posting per row, then `blocked` rows whose dates cannot be read.
 */
export function writeLedgerWorkbook(path, { blocked = 0 } = {}) {
  const rows = [['Date', 'Account code', 'Account name', 'Description', 'Debit', 'Credit']];
  const posting = (date, code, name, text, debit, credit) => rows.push([date, code, name, text, debit, credit]);
  for (let month = 3; month <= 12; month += 1) {
    const date = `2024-${String(month).padStart(2, '0')}-15`;
    posting(date, '1000', 'Land and buildings', `Addition ${month}`, 1250 * month, null);
    posting(date, '1010', 'Accumulated depreciation', `Depreciation ${month}`, null, 410.5);
    posting(date, 'MV-1020', 'Motor vehicles', `Vehicle ${month}`, 980, null);
    posting(date, '4000', 'Sales', `Invoice ${month}`, null, 5000);
  }
  for (let i = 0; i < blocked; i += 1) posting('not a date', '4000', 'Sales', `Unreadable ${i + 1}`, null, 10);
  return writeWorkbook(path, [{ name: 'GL', rows }]);
}

/** Reads the ledger source, answering every question with its first option; gives the path and answers to import with. */
export async function readLedgerSource(app, path) {
  let answers = {};
  for (let round = 0; round < 10; round += 1) {
    const read = await invokeOk(app, 'read_engagement_ledger_path', { path, answers });
    const open = read.read.questions;
    if (open.length === 0) return { path: read.path, answers };
    assert.ok(open[0].options.length > 0, `the reader asks "${open[0].prompt}" with no options`);
    answers = { ...answers, [open[0].id]: open[0].options[0].id };
  }
  throw new Error('the ledger reader kept asking');
}

/** Imports the ledger into the saved engagement; gives the engagement and the ledger view. */
export async function importLedger(app, engagement, engagementPath, sourcePath, actor = acmeDetails.preparer) {
  const source = await readLedgerSource(app, sourcePath);
  const imported = await invokeOk(app, 'import_engagement_ledger', {
    engagement,
    engagementPath,
    path: source.path,
    actor,
    answers: source.answers,
    manual: null,
  });
  await invokeOk(app, 'save_audit_engagement', { engagement: imported.engagement, currentPath: engagementPath, suggestedName: 'audit-engagement.json' });
  return imported;
}

/** Adds sections (name and objective) to the engagement and saves it; gives the engagement. */
export async function addSections(app, engagement, engagementPath, sections) {
  let current = engagement;
  for (const [name, objective] of sections) {
    current = await invokeOk(app, 'upsert_audit_engagement_account', {
      engagement: current,
      account: {
        accountId: `acc-${name.toLowerCase().replace(/[^a-z0-9]+/g, '-')}`,
        accountName: name,
        auditObjective: objective,
        samplingUnitDescription: 'One general ledger line.',
        completenessConsideration: '',
        misstatementDefinition: '',
        specificMateriality: { source: 'inherited' },
        judgements: [],
      },
    });
  }
  await invokeOk(app, 'save_audit_engagement', { engagement: current, currentPath: engagementPath, suggestedName: 'audit-engagement.json' });
  return current;
}

/**
 * Records every command the page sends (name and arguments) and lets it
 * through to the program; `rewrite` may change a reply by command name.
 */
export async function recordCommands(page, rewrite = {}) {
  const sent = [];
  await page.route(
    (url) => url.pathname === '/__ledvik/invoke',
    async (route) => {
      let body = null;
      try {
        body = JSON.parse(route.request().postData() ?? '');
      } catch {
        // a raw-bytes call
      }
      if (body) sent.push({ name: body.name, args: body.args });
      const change = body && rewrite[body.name];
      if (!change) return route.continue();
      const response = await route.fetch();
      const reply = await response.json();
      if (reply.ok) reply.value = change(reply.value);
      return route.fulfill({ response, body: JSON.stringify(reply) });
    },
  );
  return sent;
}

/** Waits until the page is free again (no busy overlay, the given button enabled). */
export async function whenFree(page, locator) {
  await page.getByTestId('busy-overlay').waitFor({ state: 'detached' });
  await page.waitForFunction((el) => el && !el.disabled, await locator.elementHandle());
}

/** Opens the section, saves it for the Revenue paper with account 4000 ticked and occurrence graded high. */
export async function scopeForRevenue(page, name) {
  await page.getByRole('button', { name: `Open ${name}`, exact: true }).click();
  await page.getByLabel('Which working paper is this sample for?').selectOption('revenue');
  await page.waitForFunction(() => document.querySelector('[data-testid="working-paper-state"]')?.textContent?.startsWith('Saved for Revenue'));
  await page.getByRole('region', { name: 'This section’s accounts' }).getByLabel('Tick 4000').check();
  const grid = page.getByRole('region', { name: 'Assertions and assessed risk' });
  await grid.getByLabel('Test Existence and occurrence').check();
  await grid.getByLabel('Existence and occurrence risk of material misstatement').selectOption('high');
  await page.getByRole('button', { name: 'Save judgement and details' }).click();
  await page.getByRole('status').filter({ hasText: 'Ledvik records the GL-to-TB population completeness conclusion separately' }).waitFor();
}
