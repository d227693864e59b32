// The tax program over saved workbook files that parse but are not its own
// (the file or its workbook wrapped in a list, a member renamed, null,
// another program's file): the start screen names each file and why, keeps
// it byte for byte, and offers its readable backup, which opens with the
// damaged file kept beside it.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import { fixtureWorkbook } from './tax-return-builder-fixture.mjs';

const damages = [
  ['its workbook wrapped in a list', (file) => JSON.stringify({ ...file, workbook: [file.workbook] })],
  ['the file wrapped in a list', (file) => JSON.stringify([file])],
  ['a member renamed', (file) => JSON.stringify({ ...file, entityName: undefined, entity: file.entityName })],
  ['null', () => 'null'],
  ["another program's file", () => JSON.stringify({ version: 2, clients: [], activeClientId: null })],
];

describe('the tax program over a saved workbook that is not its own', () => {
  for (const [name, damage] of damages) {
    it(`names a file holding ${name}, keeps it, and opens its readable backup`, async () => {
      const app = await startProgram({ program: 'tax_return_builder', dialogAnswers: [] });
      try {
        const { page } = app;
        await page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
        const created = await app.invoke('create_tax_workbook', { request: { entityName: 'Acme', workbook: fixtureWorkbook('Acme') } });
        const id = created.value.id;
        const saved = await app.invoke('save_tax_workbook', { request: { id, workbook: fixtureWorkbook('Acme'), revision: created.value.revision } });
        assert.ok(saved.ok, JSON.stringify(saved));
        const folder = join(app.isolation.env.LOCALAPPDATA, 'com.ledvik.taxreturnbuilder', 'Workbooks');
        const file = join(folder, `${id}.taxworkbook.json`);
        const damaged = damage(JSON.parse(readFileSync(file, 'utf8')));
        writeFileSync(file, damaged);

        await page.evaluate(() => localStorage.setItem('ledvik-tax-return-builder.disclaimerAccepted.v1', 'true'));
        await page.reload();
        const alert = page.getByRole('alert').filter({ hasText: 'could not be read' });
        await alert.getByText(`The saved workbook '${file}' could not be read (Cannot parse workbook JSON:`, { exact: false }).waitFor();
        await alert.getByText(`Its backup '${file}.bak' reads: opening it keeps the damaged file as '${file}.corrupt'.`, { exact: false }).waitFor();
        assert.equal(await page.getByText('No saved entities yet').count(), 0);
        assert.equal(readFileSync(file, 'utf8'), damaged);

        await page.getByRole('button', { name: 'Open the backup of Acme' }).click();
        await page.getByRole('navigation', { name: 'Tax workpapers' }).waitFor();
        assert.equal(readFileSync(`${file}.corrupt`, 'utf8'), damaged);
        assert.equal(JSON.parse(readFileSync(file, 'utf8')).workbook.companyName, 'Acme');
      } finally {
        await app.stop();
      }
    });
  }
});
