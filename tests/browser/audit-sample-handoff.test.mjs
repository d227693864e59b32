// The journal sample handed from one program to the other in one home and
// one papers root: the journal picker, launched for Acme, reads a flat
// register through its real screens and exports the sample into Acme's
// engagement folder; records review, launched for Acme, then takes that very
// file with "Use the journal sample for this client", shows its groups and
// document numbers, and keeps the sample's receipt in the saved paper.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';
import { D1, D2, exportFlatRegisterSample, stageHeading, takeFlatRegisterSample } from './journal-sample-steps.mjs';

// The groups the saved paper holds, each with the journals' document numbers as shown.
const BUCKETS_HELD = {
  material: ['Document No D1 · Source Code "GENJNL"'],
  yearEnd: [],
  unusual: ['Document No D2 · Source Code "PURCH"'],
};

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
      await exportFlatRegisterSample(app.page, folder);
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
      const card = await takeFlatRegisterSample(page);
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
