// The file papers' opening-balance engine drawer in Chromium: small client and
// prior trial-balance workbooks written for a journey, and the steps that open
// the replace flow, choose both files and map them, and a field's refusal of
// what was typed in it.

import assert from 'node:assert/strict';
import { join } from 'node:path';
import ExcelJS from 'exceljs';

/** Writes a one-sheet workbook ("TB") with a heading row and the rows under it; returns its path. */
export async function writeTrialBalanceWorkbook(folder, name, heading, rows) {
  const book = new ExcelJS.Workbook();
  const sheet = book.addWorksheet('TB');
  sheet.addRow(heading);
  for (const row of rows) sheet.addRow(row);
  const path = join(folder, name);
  await book.xlsx.writeFile(path);
  return path;
}

/** The client's headings may carry more words; the audited closing trial balance reads exactly Debit and Credit. */
export const clientHeading = ['Account', 'Description', 'Debit balance', 'Credit balance'];
export const priorHeading = ['Account', 'Description', 'Debit', 'Credit'];

/** The drawer of the trial-balance panel on the page. */
export const reimportDrawer = (page) => page.locator('details.file-paper-reimport');

/** Opens the replace flow and then the drawer by its heading. */
export async function openReimportDrawer(page) {
  await page.getByRole('button', { name: 'Replace', exact: true }).click();
  const drawer = reimportDrawer(page);
  await drawer.locator('summary', { hasText: 'Opening-balance engine' }).click();
  await page.locator('details.file-paper-reimport[open]').waitFor();
  return drawer;
}

/** Chooses both workbooks in an open drawer and maps them. */
export async function mapPair(drawer, client, prior) {
  await drawer.getByLabel('Client trial balance').setInputFiles(client);
  await drawer.getByLabel('Prior trial balance').setInputFiles(prior);
  await drawer.getByRole('button', { name: 'Map the trial balance' }).click();
}

export const mappedText = (n) => `Mapped ${n} accounts from the client trial balance and the prior trial balance.`;

/**
 * Types `typed` into the field labelled `label` (or the field located) and leaves it: the field keeps the text, is marked
 * invalid and says `reason`.
 */
export async function refusedAtField(page, label, typed, reason) {
  const field = typeof label === 'string' ? page.getByLabel(label, { exact: true }) : label;
  await field.fill(typed);
  await field.press('Tab');
  assert.equal(await field.inputValue(), typed);
  assert.equal(await field.getAttribute('aria-invalid'), 'true');
  await page.getByRole('alert').filter({ hasText: reason }).waitFor();
}
