// The analytical review window of the workpapers program in Chromium, over a
// scratch papers root (engagement.json and a version 1 trial-balance packet)
// with a scripted save dialog: the read at opening, the sections typed with
// their suggestions, both reviews explained and answered, the sign-off, the
// saved file, the export, a reopen that reads nothing again, and the
// opening-balance engine's re-import of a client and a prior workbook.

import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import ExcelJS from 'exceljs';
import { engagementOf, isolatedEnvironment, startProgram } from './harness.mjs';
import { clientHeading, mappedText, mapPair, openReimportDrawer, priorHeading, refusedAtField, reimportDrawer, writeTrialBalanceWorkbook } from './reimport-steps.mjs';

const program = 'ledvik_workpapers';
const yearEnd = '2025-02-28';
const materiality = { overall: '250000.00', performance: '10000', clearlyTrivial: '500' };

function scratch() {
  const iso = isolatedEnvironment();
  const papers = join(iso.root, 'papers');
  Object.assign(iso.env, { LEDVIK_PAPERS_ROOT: papers });
  const folder = (client) => {
    const at = join(papers, 'engagements', `${client}-${yearEnd}`);
    mkdirSync(at, { recursive: true });
    writeFileSync(join(at, 'engagement.json'), JSON.stringify(engagementOf(client, yearEnd, materiality)));
    return at;
  };
  return { iso, papers, folder };
}

const launch = (client) => ({ LEDVIK_STATEMENT_KIND: 'analytical-review', LEDVIK_ENGAGEMENT_CLIENT: client, LEDVIK_ENGAGEMENT_YEAR_END: yearEnd });

const packet = {
  schema: 'ledvik.trialBalance.v1',
  sourcePath: '',
  sheetName: 'TB',
  lines: [
    { accountCode: '1000', accountName: 'Bank', balance: '52000', priorBalance: '48000' },
    { accountCode: '1100', accountName: 'Petty cash', balance: '500', priorBalance: '450' },
    { accountCode: '4000', accountName: 'Sales', balance: '-180000', priorBalance: '-120000' },
  ],
};

async function leave(field, text) {
  await field.fill(text);
  await field.press('Tab');
}

/** Explains every line listed, answers every procedure and records the phase's conclusion. */
async function completePhase(page, phase) {
  await page.getByRole('button', { name: phase === 'planning' ? 'Starting review' : 'Final review', exact: true }).click();
  await page.getByRole('button', { name: /Explanations/ }).click();
  const table = page.getByRole('table', { name: 'Explanations' });
  for (const label of ['Section Revenue', '4000 Sales']) {
    await leave(table.getByLabel(`Explanation for ${label}`), `${label} rose with the new price list (${phase}).`);
    await leave(table.getByLabel(`Evidence reference for ${label}`), `AR-${phase}`);
  }
  await page.getByRole('button', { name: /Procedures/ }).click();
  const groups = page.getByRole('region', { name: 'Procedures' }).getByRole('group');
  const count = await groups.count();
  assert.equal(count, phase === 'planning' ? 5 : 4);
  for (let i = 0; i < count; i += 1) {
    const group = groups.nth(i);
    await group.getByRole('radio', { name: 'Done' }).check();
    await leave(group.getByRole('textbox'), `WP ${phase} ${i + 1}`);
  }
  await page.getByRole('button', { name: /Conclusion/ }).click();
  if (phase === 'planning') {
    await leave(page.getByLabel('Risks this review raises for the audit plan'), 'Revenue growth is a risk of overstatement; cut-off tested.');
  } else {
    await page.getByRole('radio', { name: 'Consistent', exact: true }).check();
    await leave(page.getByLabel('Basis for the conclusion'), 'Margins and growth agree with the client’s price list.');
  }
}

describe('analytical review window', () => {
  let world;
  before(() => {
    world = scratch();
  });
  after(() => world?.iso.cleanup());

  it('reads the trial balance, takes sections, clears both reviews, signs, saves and exports', async () => {
    const folder = world.folder('Acme');
    writeFileSync(join(folder, 'trial-balance.v1.json'), JSON.stringify(packet));
    const exported = join(world.iso.root, 'exported.xlsx');
    const app = await startProgram({ program, env: launch('Acme'), isolation: world.iso, dialogAnswers: [exported] });
    try {
      const { page } = app;
      assert.equal(await page.title(), 'Analytical Review WP');
      await page.getByText('Imported 3 accounts. Put each one on its financial statement line. A blank amount is not zero.').waitFor();
      await page.getByRole('heading', { name: 'Starting analytical review' }).waitFor();
      await page.getByRole('navigation', { name: 'Analytical review steps' }).waitFor();

      // Typing a section offers the usual lines, and then the sections in use first.
      const bank = page.getByLabel('Section for Bank');
      const offered = async () =>
        page.evaluate((id) => [...document.getElementById(id).querySelectorAll('option')].map((o) => o.value), await bank.getAttribute('list'));
      assert.ok((await offered()).includes('Cash and cash equivalents'));
      await leave(bank, 'Cash and cash equivalents');
      await leave(page.getByLabel('Section for Petty cash'), 'cash and cash equivalents');
      await leave(page.getByLabel('Section for Sales'), 'Revenue');
      assert.deepEqual((await offered()).slice(0, 3), ['Cash and cash equivalents', 'Revenue', 'Property, plant and equipment']);
      const roll = page.getByRole('table', { name: 'Trial balance and section roll-up' });
      assert.deepEqual(
        await roll.locator('tbody th').allTextContents(),
        ['Cash and cash equivalents', '1000 Bank', '1100 Petty cash', 'Revenue', '4000 Sales'],
      );
      await roll.getByRole('row', { name: /^Revenue/ }).getByText('Yes').waitFor();
      // A printed total is read as the suite reads a typed amount, and one that is none is refused at its field.
      await roll.getByRole('row', { name: /^Revenue/ }).getByRole('button', { name: 'Add printed totals' }).click();
      await refusedAtField(page, 'Printed current for Revenue', '1 8oo', '1 8oo is not a rand amount. It was not taken; the paper keeps this field empty.');
      await leave(page.getByLabel('Printed current for Revenue', { exact: true }), '(180 000,00)');
      assert.equal(await page.getByLabel('Printed current for Revenue', { exact: true }).inputValue(), '-R 180,000.00');

      await page.getByRole('button', { name: /What to investigate/ }).click();
      assert.deepEqual(await page.getByRole('table', { name: 'Lines over both thresholds' }).locator('tbody th').allTextContents(), [
        'Section: Revenue',
        '4000 Sales',
      ]);

      await completePhase(page, 'planning');
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      const draft = JSON.parse(readFileSync(join(folder, 'analytical-review-paper.json'), 'utf8'));
      assert.ok(draft.blockers.length > 0 && draft.blockers.every((b) => b.startsWith('Final analytical review: ')), draft.blockers.join('\n'));

      await completePhase(page, 'final');
      await leave(page.getByLabel('Reviewer', { exact: true }), 'R. Reviewer');
      await page.getByText('The checks for sign-off are clear.').waitFor();
      await page.getByRole('button', { name: 'Sign as preparer' }).click();
      await page.getByRole('status').filter({ hasText: /^Signed and saved\.$/ }).waitFor();
      await page.getByRole('button', { name: 'Sign as reviewer' }).click();
      await page.getByText(/^Preparer signed \d{4}-\d{2}-\d{2}\. Reviewer signed \d{4}-\d{2}-\d{2}\.$/).waitFor();

      const saved = JSON.parse(readFileSync(join(folder, 'analytical-review-paper.json'), 'utf8'));
      assert.deepEqual(saved.blockers, []);
      assert.equal(saved.schema, 'ledvik.analyticalReview.v1');
      assert.deepEqual(saved.sectionControls, [{ sectionId: 'revenue', current: '-180000.00', prior: null }]);
      assert.match(saved.preparerSignedAt, /^\d{4}-\d{2}-\d{2}$/);
      assert.match(saved.reviewerSignedAt, /^\d{4}-\d{2}-\d{2}$/);
      assert.deepEqual(saved.accounts.map((a) => [a.code, a.sectionId, a.sectionName]), [
        ['1000', 'cash-and-cash-equivalents', 'Cash and cash equivalents'],
        ['1100', 'cash-and-cash-equivalents', 'Cash and cash equivalents'],
        ['4000', 'revenue', 'Revenue'],
      ]);
      assert.equal(saved.final.notes['section:revenue'].evidenceRef, 'AR-final');
      assert.equal(saved.planning.notes['section:revenue'].evidenceRef, 'AR-planning');

      await page.getByRole('button', { name: 'Export to Excel' }).click();
      await page.getByRole('status').filter({ hasText: 'Working paper exported.' }).waitFor();
      assert.ok(existsSync(exported));
      assert.ok(JSON.stringify(app.dialogRequests()).includes('Acme analytical review.xlsx'), JSON.stringify(app.dialogRequests()));
      const book = new ExcelJS.Workbook();
      await book.xlsx.readFile(exported);
      assert.deepEqual(book.worksheets.map((s) => s.name), ['Cover', 'Starting review', 'Final review', 'Procedures', 'Conclusion']);
      let signOff;
      book.getWorksheet('Cover').eachRow((row) => {
        if (row.getCell(1).value === 'Sign-off') signOff = row.getCell(2).value;
      });
      assert.equal(signOff, 'Preparer and reviewer signed');
    } finally {
      await app.stop();
    }

    // A paper with accounts reads nothing at opening: a changed packet does not reach it.
    writeFileSync(join(folder, 'trial-balance.v1.json'), JSON.stringify({ ...packet, lines: packet.lines.slice(0, 1) }));
    const again = await startProgram({ program, env: launch('Acme'), isolation: world.iso });
    try {
      const { page } = again;
      const roll = page.getByRole('table', { name: 'Trial balance and section roll-up' });
      await roll.waitFor();
      assert.deepEqual(
        await roll.locator('tbody th').allTextContents(),
        ['Cash and cash equivalents', '1000 Bank', '1100 Petty cash', 'Revenue', '4000 Sales'],
      );
      assert.equal(await page.getByText(/^Imported \d+ accounts/).count(), 0);
      await page.getByRole('button', { name: /Conclusion/ }).click();
      await page.getByText(/^Preparer signed \d{4}-\d{2}-\d{2}\. Reviewer signed \d{4}-\d{2}-\d{2}\.$/).waitFor();
    } finally {
      await again.stop();
    }
  });

  it('maps a client and a prior trial balance through the opening-balance engine', async () => {
    const folder = world.folder('Birch');
    const client = await writeTrialBalanceWorkbook(world.iso.root, 'client.xlsx', clientHeading, [
      ['1000', 'Bank', 150.25, null],
      ['2000', 'Capital', null, 150.25],
    ]);
    const prior = await writeTrialBalanceWorkbook(world.iso.root, 'prior.xlsx', priorHeading, [
      ['1000', 'Bank', 100, null],
      ['2000', 'Capital', null, 100],
    ]);
    const app = await startProgram({ program, env: launch('Birch'), isolation: world.iso });
    try {
      const { page } = app;
      await page.getByRole('heading', { name: 'Starting analytical review' }).waitFor();
      await mapPair(await openReimportDrawer(page), client, prior);
      await page.getByText(mappedText(2)).waitFor();
      await page
        .getByText('Imported 2 accounts from the opening-balance engine on this paper. Put each one on its financial statement line. A blank amount is not zero.')
        .waitFor();
      const roll = page.getByRole('table', { name: 'Trial balance and section roll-up' });
      assert.deepEqual(await roll.locator('tbody th').allTextContents(), ['Not yet in a section', '1000 Bank', '2000 Capital']);
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      const saved = JSON.parse(readFileSync(join(folder, 'analytical-review-paper.json'), 'utf8'));
      assert.deepEqual(saved.accounts.map((a) => [a.code, a.name, a.current, a.prior, a.sectionId]), [
        ['1000', 'Bank', '150.25', '100', 'unsectioned'],
        ['2000', 'Capital', '-150.25', '-100', 'unsectioned'],
      ]);
      assert.ok(saved.blockers.includes('Assign every account to a financial statement section.'));
    } finally {
      await app.stop();
    }
  });

  it('opens the engine drawer on a status, waits for both files, keeps the paper on a failing pair and merges a good one', async () => {
    const folder = world.folder('Cedar');
    writeFileSync(join(folder, 'trial-balance.v1.json'), JSON.stringify(packet));
    const client = await writeTrialBalanceWorkbook(world.iso.root, 'cedar-client.xlsx', clientHeading, [
      ['1000', 'Bank', 150.25, null],
      ['4000', 'Sales', null, 200],
      ['3000', 'Director loan', 49.75, null],
    ]);
    // The audited closing trial balance must read exactly Debit and Credit: the client's headings refuse it.
    const refused = await writeTrialBalanceWorkbook(world.iso.root, 'cedar-prior-refused.xlsx', clientHeading, [
      ['1000', 'Bank', 100, null],
      ['4000', 'Sales', null, 100],
    ]);
    const prior = await writeTrialBalanceWorkbook(world.iso.root, 'cedar-prior.xlsx', priorHeading, [
      ['1000', 'Bank', 100, null],
      ['1100', 'Petty cash', 20, null],
      ['4000', 'Sales', null, 120],
    ]);
    const app = await startProgram({ program, env: launch('Cedar'), isolation: world.iso, dialogAnswers: [null] });
    try {
      const { page } = app;
      await page.getByText('Imported 3 accounts. Put each one on its financial statement line. A blank amount is not zero.').waitFor();
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      const paperFile = join(folder, 'analytical-review-paper.json');
      const before = { paper: readFileSync(paperFile, 'utf8'), packet: readFileSync(join(folder, 'trial-balance.v1.json'), 'utf8'), files: readdirSync(folder).sort() };
      const roll = page.getByRole('table', { name: 'Trial balance and section roll-up' });
      const placed = ['Not yet in a section', '1000 Bank', '1100 Petty cash', '4000 Sales'];
      assert.deepEqual(await roll.locator('tbody th').allTextContents(), placed);

      // The drawer is closed until a status shows; the Planner reader without a workbook gives one.
      await page.getByRole('button', { name: 'Replace', exact: true }).click();
      const drawer = reimportDrawer(page);
      await drawer.locator('summary', { hasText: 'Opening-balance engine' }).waitFor();
      assert.equal(await drawer.evaluate((d) => d.open), false);
      await page.getByRole('button', { name: 'Map a trial balance workbook' }).click();
      await page.getByRole('status').filter({ hasText: 'No workbook was chosen. The Planner trial-balance reader did not run.' }).waitFor();
      await page.locator('details.file-paper-reimport[open]').waitFor();

      // "Map the trial balance" waits for both files.
      const map = drawer.getByRole('button', { name: 'Map the trial balance' });
      assert.equal(await map.isDisabled(), true);
      await drawer.getByLabel('Client trial balance').setInputFiles(client);
      assert.equal(await map.isDisabled(), true);
      await drawer.getByLabel('Prior trial balance').setInputFiles(refused);
      assert.equal(await map.isEnabled(), true);

      // It is disabled while the engine runs: every change of the attribute is recorded.
      await map.evaluate((button) => {
        window.__mapDisabled = [];
        new MutationObserver(() => window.__mapDisabled.push(button.disabled)).observe(button, { attributes: true, attributeFilter: ['disabled'] });
      });
      await map.click();
      const refusal =
        "cedar-prior-refused.xlsx: TB: the engine's header row does not show the Debit and Credit columns (Account, Description, Debit balance, Credit balance).";
      await page.getByRole('status').filter({ hasText: refusal }).waitFor();
      await page.waitForFunction(() => window.__mapDisabled.at(-1) === false);
      assert.deepEqual(await page.evaluate(() => window.__mapDisabled), [true, false]);

      // The failure changed nothing: the same accounts on the page and nothing written.
      assert.equal(await page.getByText(/^Imported \d+ accounts from/).count(), 0);
      assert.deepEqual(await roll.locator('tbody th').allTextContents(), placed);
      assert.deepEqual(
        { paper: readFileSync(paperFile, 'utf8'), packet: readFileSync(join(folder, 'trial-balance.v1.json'), 'utf8'), files: readdirSync(folder).sort() },
        before,
      );

      // A good pair is merged into the placed accounts; the client-only account is added under the engine's id.
      await drawer.getByLabel('Prior trial balance').setInputFiles(prior);
      await map.click();
      await page.getByRole('status').filter({ hasText: mappedText(4) }).waitFor();
      await page
        .getByText('Imported 4 accounts from the opening-balance engine on this paper. Put each one on its financial statement line. A blank amount is not zero.')
        .waitFor();
      assert.deepEqual(await roll.locator('tbody th').allTextContents(), [...placed, '3000 Director loan']);
      await page.getByRole('button', { name: 'Save draft' }).click();
      await page.getByRole('status').filter({ hasText: /^Saved\.$/ }).waitFor();
      const saved = JSON.parse(readFileSync(paperFile, 'utf8'));
      const earlier = JSON.parse(before.paper);
      assert.deepEqual(saved.accounts.map((a) => [a.code, a.name, a.current, a.prior]), [
        ['1000', 'Bank', '150.25', '100'],
        ['1100', 'Petty cash', null, '20'],
        ['4000', 'Sales', '-200', '-120'],
        ['3000', 'Director loan', '49.75', null],
      ]);
      assert.deepEqual(saved.accounts.slice(0, 3).map((a) => a.id), earlier.accounts.map((a) => a.id));
      assert.match(saved.accounts[3].id, /^current:/);
      assert.deepEqual(JSON.parse(readFileSync(join(folder, 'trial-balance.v1.json'), 'utf8')), JSON.parse(before.packet));
    } finally {
      await app.stop();
    }
  });
});
