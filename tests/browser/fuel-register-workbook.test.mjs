// The fuel register's exports through the real program in Chromium: the
// full JSON backup downloaded from the exports page and restored from the
// file after the page asks, the native workbook save through a scripted
// save dialog, and the accountant evidence workbook of a reviewed period
// exported final and as a draft from the exports page.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import ExcelJS from 'exceljs';
import { documentPath, menuButton, readJson, seed, seedCompany, storedWhen, title, workspacePath } from './fuel-register-fixtures.mjs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));

const company = (name) => ({
  schemaVersion: 5,
  onboardingComplete: true,
  business: { id: 'biz-1', name, vatNumber: '4123456789', sector: 'Farming', contactName: 'Anna Smit', reviewerInitials: '', notes: '', dieselRefundRegistered: true },
  tanks: [{ id: 'tank-ta1', code: 'TA1', name: 'Bulk tank', location: 'Yard', capacityLitres: 5000, accountId: 'acc-tank-ta1', active: true }],
  assets: [{ id: 'asset-pu01', code: 'PU01', name: 'Borehole pump', assetType: 'Pump', accountId: 'acc-asset-pu01', defaultUsage: 'eligible', active: true }],
  accounts: [{ id: 'acc-tank-ta1', kind: 'tank', label: 'Bulk tank', entityId: 'tank-ta1', active: true }],
});

describe('the exports page', () => {
  let app;
  let iso;

  before(async () => {
    iso = isolatedEnvironment();
    seed(iso, [['ent-karoo', company('Karoo Farms')]]);
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env, dialogAnswers: [] });
    app.page.setDefaultTimeout(30000);
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('downloads the JSON backup and restores it after asking', async () => {
    const { page } = app;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    await menuButton(page, 'Exports').click();
    await page.getByRole('heading', { name: 'Full JSON backup' }).waitFor();
    const [download] = await Promise.all([page.waitForEvent('download', { timeout: 20000 }), page.getByRole('button', { name: 'Export JSON backup' }).click()]);
    assert.match(download.suggestedFilename(), /^Diesel-Refund-Document-Backup-Karoo-Farms-\d{4}-\d{2}-\d{2}\.json$/);
    const saved = join(iso.root, 'backup.json');
    await download.saveAs(saved);
    const backup = JSON.parse(readFileSync(saved, 'utf8'));
    assert.equal(backup.business.name, 'Karoo Farms');
    assert.equal(backup.schemaVersion, 5);

    // The backup, renamed, comes back in place of the open document; the workspace follows the name.
    const renamed = join(iso.root, 'renamed.json');
    writeFileSync(renamed, JSON.stringify({ ...backup, business: { ...backup.business, name: 'Rivier Boerdery' } }, null, 2));
    const question = 'Replace the current diesel document with the backup for "Rivier Boerdery"? The current data will be overwritten.';
    // Declined first: nothing changes.
    await page.getByLabel('Backup file').setInputFiles(renamed);
    await page.getByRole('alertdialog', { name: question }).getByRole('button', { name: 'Cancel' }).click();
    await page.getByRole('alertdialog').waitFor({ state: 'detached' });
    await page.waitForTimeout(500);
    assert.equal(readJson(documentPath(iso, 'ent-karoo')).business.name, 'Karoo Farms');
    // The same file chosen again, and confirmed.
    await page.getByLabel('Backup file').setInputFiles(renamed);
    await page.getByRole('alertdialog', { name: question }).getByRole('button', { name: 'Replace document' }).click();
    await storedWhen(page, documentPath(iso, 'ent-karoo'), (doc) => doc.business?.name === 'Rivier Boerdery');
    await storedWhen(page, workspacePath(iso), (ws) => ws.entities[0].name === 'Rivier Boerdery');

    // A list is refused in the section and changes nothing.
    const list = join(iso.root, 'list.json');
    writeFileSync(list, '[1,2]');
    await page.getByLabel('Backup file').setInputFiles(list);
    await page.getByRole('alert').filter({ hasText: 'The backup file does not contain a diesel document.' }).waitFor();
    assert.equal(await page.getByRole('alertdialog').count(), 0);
    assert.equal(readJson(documentPath(iso, 'ent-karoo')).business.name, 'Rivier Boerdery');
  });

  it('saves workbook bytes where the scripted save dialog says, and a cancel gives null', async () => {
    const target = join(iso.root, "exports", "Karoo.xlsx");
    app.answerDialogs([null, target]);
    const bytes = [0x50, 0x4b, 3, 4, 1, 2, 3];
    assert.deepEqual(await app.invoke('export_diesel_evidence_workbook', { bytes, suggestedName: 'Karoo.XLSX' }), { ok: true, value: null });
    const saved = await app.invoke('export_diesel_evidence_workbook', { bytes, suggestedName: 'Karoo.XLSX' });
    assert.deepEqual(saved, { ok: true, value: target });
    assert.deepEqual([...readFileSync(target)], bytes);
    const requests = app.dialogRequests();
    assert.equal(requests.length, 2);
    assert.match(JSON.stringify(requests[0]), /Export accountant evidence workbook/);
    assert.match(JSON.stringify(requests[0]), /Karoo\.xlsx/);
  });
});

// A July 2026 claim, signed off and VAT201-reviewed, of "Rivier Boerdery & Kie (Edms) Bpk.".
const reviewedClaim = readFileSync(join(here, 'fixtures', 'fuel-register-workbook-document.json'), 'utf8');

describe('the accountant evidence workbook on the exports page', () => {
  let app;
  let iso;
  const finalName = 'Ledvik_Diesel_Evidence_Rivier_Boerdery_Kie_Edms_Bpk_2026_07.xlsx';
  const draftName = 'Ledvik_Diesel_Evidence_Rivier_Boerdery_Kie_Edms_Bpk_2026_07_DRAFT.xlsx';

  before(async () => {
    iso = isolatedEnvironment();
    seedCompany(iso, reviewedClaim, { id: 'ent-rivier' });
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env, dialogAnswers: [] });
    app.page.setDefaultTimeout(30000);
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const exportsOf = () => readJson(documentPath(iso, 'ent-rivier')).claimSupportExportEvents ?? [];
  // The dialog script's answers count from the window's first dialog.
  const answers = [];
  const answerNext = (answer) => {
    answers.push(answer);
    app.answerDialogs(answers);
  };
  const status = (page, text) => page.getByRole('status').filter({ hasText: text }).waitFor();

  it('exports the final workbook through the save dialog and records its event', async () => {
    const { page } = app;
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
    await menuButton(page, 'Exports').click();
    // The reviewed claim's weeks without sheets keep the period short of ready; the final workbook can still be made.
    await page.getByRole('status').filter({ has: page.getByRole('heading', { name: 'Not ready for filing yet' }) }).waitFor();
    await page.getByRole('heading', { name: 'After review: lock this period?' }).waitFor();
    const target = join(iso.root, 'papers', finalName);
    answerNext(target);
    await page.getByRole('button', { name: 'Export accountant evidence workbook' }).click();
    await status(page, `${finalName} was generated at ${target} and its final export event was recorded. Period status remains in review.`);
    const asked = JSON.stringify(app.dialogRequests().at(-1));
    assert.match(asked, /Export accountant evidence workbook/);
    assert.ok(asked.includes(finalName), asked);

    const bytes = readFileSync(target);
    assert.deepEqual([...bytes.subarray(0, 4)], [0x50, 0x4b, 3, 4]);
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(bytes);
    assert.equal(book.worksheets.length, 13);
    assert.equal(book.getWorksheet('Cover').getCell('A1').value, 'Ledvik Diesel Accountant Evidence Workbook');

    const doc = await storedWhen(page, documentPath(iso, 'ent-rivier'), (d) => (d.claimSupportExportEvents ?? []).length === 1);
    const [event] = doc.claimSupportExportEvents;
    assert.equal(event.mode, 'final');
    assert.equal(event.filename, finalName);
    assert.equal(event.vat201ReviewEventId, 'vat201-review-1');
    assert.equal(doc.checklist.exportedAt, event.exportedAt);
    assert.equal(new Date(book.created).toISOString(), `${event.exportedAt.slice(0, 19)}.000Z`, 'the book was made at the export time, to the second');
  });

  it('exports a draft, and a cancelled save records nothing', async () => {
    const { page } = app;
    const exportedAt = readJson(documentPath(iso, 'ent-rivier')).checklist.exportedAt;
    answerNext(null);
    await page.getByRole('button', { name: 'Export draft workbook' }).click();
    await status(page, 'Workbook export cancelled. No export event was recorded.');
    assert.equal(exportsOf().length, 1);

    const target = join(iso.root, 'papers', draftName);
    answerNext(target);
    await page.getByRole('button', { name: 'Export draft workbook' }).click();
    await status(page, `${draftName} was generated at ${target} and its draft export event was recorded. Period status remains in review.`);
    assert.ok(JSON.stringify(app.dialogRequests().at(-1)).includes(draftName));
    const book = new ExcelJS.Workbook();
    await book.xlsx.load(readFileSync(target));
    assert.equal(book.getWorksheet('Cover').getCell('A1').value, 'DRAFT — NOT REVIEWED FOR SUBMISSION');
    const doc = await storedWhen(page, documentPath(iso, 'ent-rivier'), (d) => (d.claimSupportExportEvents ?? []).length === 2);
    assert.equal(doc.claimSupportExportEvents[1].mode, 'draft');
    assert.equal(doc.checklist.exportedAt, exportedAt, 'a draft leaves the final export time');
  });
});
