// The journal sample handed from one program to the other in one home and
// one papers root: the journal picker, launched for Acme, reads a flat
// register through its real screens and exports the sample into Acme's
// engagement folder; records review, launched for Acme, then takes that very
// file with "Use the journal sample for this client", shows its groups and
// document numbers, and keeps the sample's receipt in the saved paper.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, it } from 'node:test';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';

const flatRegister = join(dirname(fileURLToPath(import.meta.url)), 'fixtures', 'journal-picker', 'flat-register.csv');
const heading = (page, name) => page.getByRole('heading', { name, exact: true });
const button = (page, name) => page.getByRole('button', { name, exact: true });
const stageHeading = (page, name) => page.getByRole('heading', { name, exact: true, level: 1 });
const D1 = '["D1","GENJNL"]';
const D2 = '["D2","PURCH"]';
// The groups the saved paper holds, each with the journals' document numbers as shown.
const BUCKETS_HELD = {
  material: ['Document No D1 · Source Code "GENJNL"'],
  yearEnd: [],
  unusual: ['Document No D2 · Source Code "PURCH"'],
};
const cardIds = (page) => page.locator('.journal-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-journal-id')));

describe('the journal sample from the picker to records review', () => {
  let iso;
  let papers;
  let folder;
  const launch = { LEDVIK_ENGAGEMENT_CLIENT: 'Acme', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' };
  before(() => {
    iso = isolatedEnvironment();
    papers = join(iso.root, 'papers');
    folder = join(papers, 'engagements', 'Acme-2025-02-28');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(papers, 'preparer.json'), JSON.stringify({ initials: 'AB', fullName: 'Ann Bee' }));
    const materiality = { overall: '100', performance: '75', clearlyTrivial: '5' };
    writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf('Acme', '2025-02-28', materiality)));
    Object.assign(iso.env, { LEDVIK_PAPERS_ROOT: papers, ...launch });
  });
  after(() => iso?.cleanup());

  let packet;
  it('the picker exports a flat-register sample into the engagement folder', async () => {
    const app = await startProgram({ program: 'ledvik_journal_picker', env: { LEDVIK_PAPERS_ROOT: papers, ...launch }, isolation: iso });
    try {
      const { page } = app;
      await page.setViewportSize({ width: 1280, height: 860 });
      await page.getByText('Step 1 of 4', { exact: true }).waitFor();
      assert.equal(await page.getByRole('textbox', { name: 'Entity' }).inputValue(), 'Acme');
      assert.equal(await page.getByRole('textbox', { name: 'Financial year end' }).inputValue(), '28/02/2025');
      await button(page, 'Next').click();
      await page.getByText('Step 2 of 4', { exact: true }).waitFor();
      assert.equal(await page.getByRole('textbox', { name: 'Performance materiality' }).inputValue(), 'R 75.00');
      await button(page, 'Next').click();
      await page.getByText('Step 3 of 4', { exact: true }).waitFor();
      await button(page, 'Next').click();
      await page.getByText('Step 4 of 4', { exact: true }).waitFor();
      await button(page, 'Import the journal report').click();
      await heading(page, 'Bring in the journal report').waitFor();

      await page.getByLabel('Journal report workbook').setInputFiles(flatRegister);
      await heading(page, 'Confirm the flat-register journal grouping and full report scope.').waitFor();
      await page.getByRole('checkbox').check();
      await button(page, 'Use the confirmed journal grouping').click();
      await heading(page, 'Do these look like the routine population?').waitFor();
      await page.getByTestId('busy-indicator').waitFor({ state: 'detached' });
      await page.getByText('No journals matched a routine keyword.', { exact: true }).waitFor();
      assert.deepEqual(await cardIds(page), []);
      await page.getByRole('spinbutton', { name: 'In the general ledger' }).fill('2');
      await page.getByText('The report and the general ledger both have 2 journals.', { exact: true }).waitFor();
      await button(page, 'Looks correct, extract material and year end').click();
      // D1 moves 100.00, above the 75.00 performance materiality; D2 is left and marked unusual.
      await heading(page, 'What is left after material and year end').waitFor();
      assert.deepEqual(await cardIds(page), [D2]);
      await page.locator(`.journal-card[data-journal-id='${D2}']`).getByLabel('Unusual').check();
      await button(page, 'View the sample').click();
      await heading(page, 'Material, year end, unusual, kept').waitFor();
      assert.deepEqual(await cardIds(page), [D1, D2]);
      await button(page, 'Sign off and export').click();
      await heading(page, 'Sign the sample').waitFor();
      await page.getByRole('textbox', { name: 'Initials' }).fill('ab');
      await button(page, 'Export Excel and JSON').click();
      await page
        .getByText(`Saved journal-sample.xlsx and journal-sample.v1.json in ${folder}. Records Review can use this sample for this client.`, { exact: true })
        .waitFor();
    } finally {
      await app.stop();
    }
    packet = JSON.parse(readFileSync(join(folder, 'journal-sample.v1.json'), 'utf8'));
    assert.equal(packet.engagement.entityName, 'Acme');
    assert.deepEqual(packet.sample.material.map((j) => j.journalId), [D1]);
    assert.deepEqual(packet.sample.unusual.map((j) => j.journalId), [D2]);
    assert.ok(packet.source?.importEvidence, 'the exported sample carries its receipt');
  });

  it('records review uses the exported sample and keeps its receipt in the saved paper', async () => {
    assert.ok(packet, 'the picker exported a sample first');
    const app = await startProgram({ program: 'ledvik_records_review', env: { LEDVIK_PAPERS_ROOT: papers, ...launch }, isolation: iso });
    try {
      const { page } = app;
      await stageHeading(page, 'What are the materiality figures?').waitFor();
      await page.getByText('Acme · 28/02/2025').waitFor();
      await page.getByRole('button', { name: 'Save this paper', exact: true }).click();
      await stageHeading(page, 'How are journals controlled?').waitFor();
      assert.equal(await page.getByRole('radio', { name: 'Obtained' }).isChecked(), true);
      await page.getByRole('button', { name: 'Continue' }).click();

      await stageHeading(page, 'Journals sample').waitFor();
      await page.getByRole('button', { name: 'Use the journal sample for this client' }).click();
      await page.getByText(/^Imported from journal-sample\.v1\.json on \d\d\/\d\d\/\d{4}\. 2 journals in \d+ groups?\./).waitFor();
      const card = (text) => page.locator('.rr-journal').filter({ hasText: text });
      for (const [group, shown, total] of [
        ['Material journals', 'Document No D1 · Source Code "GENJNL"', '100.00'],
        ['Unusual journals', 'Document No D2 · Source Code "PURCH"', '50.00'],
      ]) {
        await page.getByRole('heading', { name: group }).waitFor();
        await page.getByText(shown, { exact: true }).waitFor();
        assert.deepEqual(await card(shown).locator('tfoot td').allInnerTexts(), ['Total', total, total]);
      }
      const d1 = card('Document No D1 · Source Code "GENJNL"');
      await d1.getByRole('button', { name: 'Agreed to source' }).click();
      assert.equal(await d1.getByRole('button', { name: 'Agreed to source' }).getAttribute('aria-pressed'), 'true');
      await page.getByRole('button', { name: 'Save this paper', exact: true }).click();
      await page.getByText('This paper has been saved.').waitFor();
      await page.getByRole('button', { name: 'Continue' }).click();
      await stageHeading(page, 'Ticks').waitFor();
      await page.getByRole('button', { name: 'Continue' }).click();
      await stageHeading(page, 'Conclusion').waitFor();
      await page.getByLabel(/^Response to: Conclude on the validity/).fill('Journals are valid and accurate.');
      await page.getByRole('button', { name: 'Save this paper', exact: true }).click();
      await page.getByText('This paper has been saved.').waitFor();
    } finally {
      await app.stop();
    }
    const stored = JSON.parse(readFileSync(join(folder, 'paper.json'), 'utf8'));
    assert.equal(stored.journals.sourceFileName, 'journal-sample.v1.json');
    const held = Object.fromEntries(stored.journals.buckets.map((b) => [b.bucket, b.journals.map((j) => j.documentNo)]));
    assert.deepEqual(held, BUCKETS_HELD);
    assert.deepEqual(stored.journals.buckets.find((b) => b.bucket === 'material').journals[0].ticks, ['agreed']);
    assert.equal(stored.journals.sourceReceipt?.grammar, 'flatDocumentRegister');
    assert.deepEqual(stored.journals.sourceReceipt, packet.source.importEvidence);
    assert.equal(stored.procedures.find((p) => p.id === 'conclude').response, 'Journals are valid and accurate.');
  });
});
