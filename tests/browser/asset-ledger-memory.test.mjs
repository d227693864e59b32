// The Smart Import memory in App settings through the real program in
// Chromium: a remembered workbook is exported through the save dialog to a
// memory file, the memory on this computer is emptied, and the file is
// imported again through the native picker and the import can be undone.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const prefix = 'ledvik.ldg.smartImport.decisionMemory.';
const entry = {
  version: 1,
  workbookKey: 'register.xlsx::computers\u0000vehicles',
  savedAt: '2026-06-01T10:00:00.000Z',
  sourceWorkbook: 'Register.xlsx',
  sheetNames: ['Vehicles', 'Computers'],
  excludedSheets: ['Notes'],
  sheetClassDecisions: [{ sheetName: 'Vehicles', action: 'map_to_existing', targetClass: 'Motor vehicles' }],
  sourceClassDecisions: [],
  depreciationTreatmentOverrides: [],
  depreciationCompletionDecisions: [],
  financialBasisDecisions: [],
  sheetMappingOverrides: [],
  confirmedTakeOnDate: '2026-02-28',
};

describe('the asset ledger: Smart Import memory in App settings', () => {
  let app;
  let page;
  let memoryPath;
  before(async () => {
    const iso = isolatedEnvironment();
    memoryPath = join(iso.root, 'memory for Thandi.json');
    app = await startProgram({ program: 'ledvik_asset_ledger', isolation: iso, env: iso.env, dialogAnswers: [memoryPath, memoryPath] });
    page = app.page;
    await page.getByRole('button', { name: 'I accept these terms' }).click();
    await page.getByRole('heading', { name: 'Your registers' }).waitFor();
    await page.evaluate(([key, text]) => window.localStorage.setItem(key, text), [prefix + entry.workbookKey, JSON.stringify(entry)]);
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  const settings = () => page.getByRole('dialog', { name: 'App settings' });
  const section = () => settings().getByRole('region', { name: 'Smart Import memory' });

  it('exports the remembered workbook, saving nothing while none is selected', async () => {
    await page.getByRole('button', { name: 'App settings' }).click();
    await section().getByRole('heading', { name: 'Smart Import memory' }).waitFor();
    await section().getByText('This computer remembers the decisions taken on 1 workbook.', { exact: false }).waitFor();
    await section().getByRole('button', { name: 'Export memory…' }).click();
    const exporting = page.getByRole('dialog', { name: 'Export Smart Import memory' });
    const save = exporting.getByRole('button', { name: 'Save memory file…' });
    await exporting.getByRole('button', { name: 'Select none' }).click();
    assert.equal(await save.isDisabled(), true);
    await exporting.getByRole('button', { name: 'Select all' }).click();
    await exporting.getByLabel('Your name (shown to the person who imports this)').fill(' Thandi ');
    await save.click();
    await section().getByText('Saved 1 workbook to memory for Thandi.json.').waitFor();
    assert.equal(existsSync(memoryPath), true);
    const file = JSON.parse(readFileSync(memoryPath, 'utf8'));
    assert.deepEqual([file.kind, file.formatVersion, file.exportedBy, file.workbookCount], ['ledvik-ldg-memory', 1, 'Thandi', 1]);
    assert.deepEqual(file.entries, [entry]);
    assert.match(readFileSync(memoryPath, 'utf8'), /^\{\n {2}"kind"[\s\S]*\}\n$/);
    const request = app.dialogRequests().find((r) => r.kind === 'save');
    assert.equal(request.title, 'Save Ledvik memory file');
    assert.match(request.defaultPath, /^ledvik-ldg-memory-\d{4}-\d{2}-\d{2}\.json$/);
  });

  it('imports the file on an empty memory, adding the workbook, and undoes it', async () => {
    await page.evaluate((key) => window.localStorage.removeItem(key), prefix + entry.workbookKey);
    await settings().getByRole('button', { name: 'Cancel' }).click();
    await page.getByRole('button', { name: 'App settings' }).click();
    await section().getByText('Nothing is remembered yet.', { exact: false }).waitFor();
    await section().getByRole('button', { name: 'Import memory…' }).click();
    const importing = page.getByRole('dialog', { name: 'Import Smart Import memory' });
    await importing.getByText('1 is new to this computer and will be added.').waitFor();
    await importing.getByRole('button', { name: 'Import: add 1' }).click();
    await section().getByText('Memory imported: 1 workbook added, 0 replaced.').waitFor();
    const stored = JSON.parse(await page.evaluate((key) => window.localStorage.getItem(key), prefix + entry.workbookKey));
    assert.deepEqual([stored.importedFrom.fileName, stored.importedFrom.exportedBy], ['memory for Thandi.json', 'Thandi']);
    await section().getByRole('button', { name: 'Undo', exact: true }).click();
    await section().getByText('Undone.', { exact: true }).waitFor();
    assert.equal(await page.evaluate((key) => window.localStorage.getItem(key), prefix + entry.workbookKey), null);
  });
});
