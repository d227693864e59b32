// The journal sample's road from the set-up program, every window started by
// the program before it: the set-up home opens the journal picker for Acme,
// which reads the flat-register fixture and files its packet in Acme's
// folder; the set-up home then opens records review, which takes the packet,
// ticks every journal, saves, is closed and opened again from the set-up
// home with the ticks kept, and exports its working paper. The exported
// Journals sheet holds the packet's journals, lines and amounts, with the
// ticks given.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';
import { D1, D2, exportFlatRegisterSample, flatRegisterJournals, stageHeading, takeFlatRegisterSample } from './journal-sample-steps.mjs';
import { readSheet } from './planner-files.mjs';

const client = 'Acme';
const yearEnd = '2025-02-28';
const ticks = [
  ['Agreed to source', 'agreed'],
  ['Authorised', 'authorised'],
  ['Reasonable', 'reasonable'],
];

/** Opens a tool from the set-up home for the chosen client and attaches to its window. */
async function openFromSetup(setup, tile, program) {
  const page = setup.page;
  const open = page.getByRole('button', { name: `Open ${tile}`, exact: true });
  assert.equal(await open.isDisabled(), false, `${tile} can be opened`);
  await open.click();
  await page.getByText(`Opened ${tile} on ${client}.`, { exact: false }).waitFor();
  const tool = await setup.window(program);
  assert.equal(tool.env.LEDVIK_ENGAGEMENT_CLIENT, client);
  assert.equal(tool.env.LEDVIK_ENGAGEMENT_YEAR_END, yearEnd);
  return tool;
}

/** The packet's journals as the Journals sheet lists them: [journal id, account, debit, credit] per line. */
function packetLines(packet) {
  return ['material', 'yearEnd', 'unusual', 'keptFromRoutine'].flatMap((bucket) =>
    packet.sample[bucket].flatMap((j) => j.lines.map((l) => [j.journalId, String(l.accountCode), l.debit, l.credit])),
  );
}

describe('the journal road from the set-up program', () => {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  const folder = join(papers, 'engagements', `${client}-${yearEnd}`);
  const exported = join(iso.root, 'chosen', 'Acme WP.xlsx');
  let setup;
  let review;
  let packet;

  before(async () => {
    mkdirSync(folder, { recursive: true });
    mkdirSync(join(iso.root, 'chosen'), { recursive: true });
    writeFileSync(join(papers, 'preparer.json'), JSON.stringify({ initials: 'AB', fullName: 'Ann Bee' }));
    writeFileSync(join(folder, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd, { overall: '100', performance: '75', clearlyTrivial: '5' })));
    setup = await startProgram({ program: 'ledvik_engagement_setup', isolation: iso, env: { LEDVIK_PAPERS_ROOT: papers }, dialogAnswers: [] });
  });
  after(async () => {
    await setup?.stop();
    iso.cleanup();
  });

  it('the set-up home picks the client and opens the journal picker, which files its packet', async () => {
    const { page } = setup;
    await page.getByRole('heading', { name: 'Your audit workspace' }).waitFor();
    await page.getByLabel('Already in this folder').selectOption({ label: `${client} · ${yearEnd.split('-').reverse().join('/')}` });
    const picker = await openFromSetup(setup, 'Journal Picker', 'ledvik_journal_picker');
    await exportFlatRegisterSample(picker.page, folder);
    await picker.stop();
    packet = JSON.parse(readFileSync(join(folder, 'journal-sample.v1.json'), 'utf8'));
    assert.deepEqual(packet.sample.material.map((j) => j.journalId), [D1]);
    assert.deepEqual(packet.sample.unusual.map((j) => j.journalId), [D2]);
  });

  it('records review, opened from the set-up home, takes the packet, ticks every journal and saves', async () => {
    assert.ok(packet, 'the picker filed its packet first');
    review = await openFromSetup(setup, 'Records Review WP', 'ledvik_records_review');
    const { page } = review;
    const card = await takeFlatRegisterSample(page);
    for (const [, shown] of flatRegisterJournals) {
      for (const [label] of ticks) {
        const tick = card(shown).getByRole('button', { name: label, exact: true });
        await tick.click();
        assert.equal(await tick.getAttribute('aria-pressed'), 'true', `${label} on ${shown}`);
      }
    }
    await page.getByRole('button', { name: 'Save this paper', exact: true }).click();
    await page.getByText('This paper has been saved.').waitFor();
    const stored = JSON.parse(readFileSync(join(folder, 'paper.json'), 'utf8'));
    const journals = stored.journals.buckets.flatMap((b) => b.journals);
    assert.equal(journals.length, 2);
    for (const j of journals) assert.deepEqual(j.ticks, ticks.map(([, key]) => key), j.documentNo);
  });

  it('opened again from the set-up home, it keeps the ticks, concludes and exports a sheet that agrees with the packet', async () => {
    assert.ok(review, 'records review ran first');
    await review.stop();
    review = await openFromSetup(setup, 'Records Review WP', 'ledvik_records_review');
    const { page } = review;
    await page.getByRole('navigation', { name: 'Working paper stages' }).getByRole('button', { name: /Journals$/ }).click();
    await stageHeading(page, 'Journals sample').waitFor();
    for (const [, shown] of flatRegisterJournals) {
      const card = page.locator('.rr-journal').filter({ hasText: shown });
      for (const [label] of ticks) {
        assert.equal(await card.getByRole('button', { name: label, exact: true }).getAttribute('aria-pressed'), 'true', `${label} kept on ${shown}`);
      }
    }
    await page.getByRole('button', { name: 'Continue' }).click();
    await stageHeading(page, 'Ticks').waitFor();
    await page.getByRole('button', { name: 'Continue' }).click();
    await stageHeading(page, 'Conclusion').waitFor();
    await page.getByLabel(/^Response to: Conclude on the validity/).fill('Journals are valid and accurate.');
    await page.getByRole('button', { name: 'Save this paper', exact: true }).click();
    await page.getByText('This paper has been saved.').waitFor();
    review.answerDialogs([exported]);
    await page.getByRole('button', { name: 'Export Excel' }).click();
    await page.getByText(`Excel working paper exported to ${exported}`).waitFor();
    assert.deepEqual(
      review.dialogRequests().map((d) => [d.kind, d.defaultPath]),
      [['save', `${client} ${yearEnd} Records Review WP.xlsx`]],
    );

    const [header, ...rows] = readSheet(exported, 'Journals');
    const column = (name) => {
      const at = header.indexOf(name);
      assert.ok(at >= 0, `the Journals sheet has a ${name} column`);
      return at;
    };
    const [id, account, debit, credit, given] = ['Journal ID', 'Account', 'Debit', 'Credit', 'Ticks'].map(column);
    const amount = (v) => (v === null || v === undefined ? 0 : Number(v));
    assert.deepEqual(
      rows.map((r) => [r[id], String(r[account]), amount(r[debit]), amount(r[credit])]),
      packetLines(packet).map(([j, a, d, c]) => [j, a, amount(d), amount(c)]),
    );
    assert.ok(rows.every((r) => r[given] === ticks.map(([, key]) => key).join(', ')), 'every line carries its journal’s ticks');
  });
});
