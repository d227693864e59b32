// The journal picker's passes on a long report in its real window: only the
// cards near the view are drawn, a tick on a card scrolled away is kept, the
// find field reaches any card, and the counts and the saved sample are those
// of the ticks.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const JOURNALS = 5000;

/** An Account Transactions report of `JOURNALS` two-line journals on a Monday, none material, none matching a watch-word. */
function report(path) {
  const lines = ['Account Transactions', 'For the period 1 March 2024 to 28 February 2025', 'Date,Source,Description,Debit (ZAR),Credit (ZAR),Account'];
  for (let j = 1; j <= JOURNALS; j++) {
    lines.push(`#${j}`, `10/02/2025,Manual Journal,Stock count ${j},${100 + (j % 900)}.00,,Expenses (6100)`, `10/02/2025,Manual Journal,,,${100 + (j % 900)}.00,Bank (1000)`);
  }
  writeFileSync(path, `${lines.join('\n')}\n`);
}

const heading = (page, name) => page.getByRole('heading', { name, exact: true });
const button = (page, name) => page.getByRole('button', { name, exact: true });
const cardIds = (page) => page.locator('.journal-card').evaluateAll((cards) => cards.map((c) => c.getAttribute('data-journal-id')));
const card = (page, id) => page.locator(`.journal-card[data-journal-id='${id}']`);
const list = (page) => page.locator('[data-windowed-list]');

/** Scrolls the pass's list to its end until its last card is drawn. */
async function scrollToEnd(page, lastId) {
  for (let i = 0; i < 20 && (await card(page, lastId).count()) === 0; i++) {
    await list(page).evaluate((el) => {
      el.scrollTop = el.scrollHeight;
    });
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }
  await card(page, lastId).waitFor();
}

describe('journal picker passes on a long report', () => {
  let app;
  let iso;
  let folder;
  before(async () => {
    iso = isolatedEnvironment();
    const papers = join(iso.root, 'papers');
    folder = join(papers, 'engagements', 'Acme-2025-02-28');
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, 'engagement.json'), JSON.stringify({ clientName: 'Acme', yearEnd: '2025-02-28', materiality: { performance: 250000 } }));
    report(join(iso.root, 'long.csv'));
    const env = { LEDVIK_PAPERS_ROOT: papers, LEDVIK_ENGAGEMENT_CLIENT: 'Acme', LEDVIK_ENGAGEMENT_YEAR_END: '2025-02-28' };
    app = await startProgram({ program: 'ledvik_journal_picker', env, isolation: iso });
  });
  after(async () => {
    await app?.stop();
    iso?.cleanup();
  });

  it('draws the cards near the view, keeps a tick scrolled away, finds any card and saves the ticked sample', async () => {
    const { page } = app;
    page.setDefaultTimeout(30000);
    await page.setViewportSize({ width: 1280, height: 860 });
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    for (let i = 0; i < 3; i++) await button(page, 'Next').click();
    await button(page, 'Import the journal report').click();
    await heading(page, 'Bring in the journal report').waitFor();
    await page.getByLabel('Journal report workbook').setInputFiles(join(iso.root, 'long.csv'));
    await heading(page, 'Do these look like the routine population?').waitFor();
    await page.getByTestId('busy-indicator').waitFor({ state: 'detached' });
    await page.getByText('No journals matched a routine keyword.', { exact: true }).waitFor();
    await button(page, 'Looks correct, extract material and year end').click();
    await heading(page, 'What is left after material and year end').waitFor();

    // The first cards are drawn, in order, and only a few of the 5,000.
    await card(page, '1').waitFor();
    const first = await cardIds(page);
    assert.deepEqual(first.slice(0, 3), ['1', '2', '3']);
    assert.ok(first.length < 100, `${first.length} cards drawn`);
    assert.match(await card(page, '1').locator('.card-position').innerText(), /^ ?1 of 5000$/);

    // The last card, reached by scrolling, ticked; the tick held after scrolling back and there again.
    await scrollToEnd(page, String(JOURNALS));
    assert.match(await card(page, String(JOURNALS)).locator('.card-position').innerText(), /^ ?5000 of 5000$/);
    await card(page, String(JOURNALS)).getByLabel('Unusual').check();
    await list(page).evaluate((el) => {
      el.scrollTop = 0;
    });
    await card(page, '1').waitFor();
    assert.equal(await card(page, '2500').count(), 0);
    // With focus out of the list, the card scrolled away is no longer drawn.
    await page.getByRole('searchbox', { name: 'Find a journal' }).focus();
    await card(page, String(JOURNALS)).waitFor({ state: 'detached' });
    await scrollToEnd(page, String(JOURNALS));
    assert.equal(await card(page, String(JOURNALS)).getByLabel('Unusual').isChecked(), true);
    assert.equal(await card(page, String(JOURNALS - 1)).getByLabel('Unusual').isChecked(), false);

    // The find field brings a card from the middle into view and focus.
    await page.getByRole('searchbox', { name: 'Find a journal' }).fill('2500');
    await button(page, 'Find').click();
    await card(page, '2500').waitFor();
    // The card is drawn a frame or two before the find has settled its place and moved focus into it.
    const focused = () => document.querySelector(".journal-card[data-journal-id='2500']")?.contains(document.activeElement) === true;
    await page.waitForFunction(focused, null, { timeout: 10000 }).catch(() => {});
    assert.equal(await page.evaluate(focused), true);
    await page.getByRole('searchbox', { name: 'Find a journal' }).fill('no such journal');
    await button(page, 'Find').click();
    await page.getByText('No journal in this list matches.', { exact: true }).waitFor();

    await button(page, 'View the sample').click();
    await heading(page, 'Material, year end, unusual, kept').waitFor();
    await page.getByText('1 journal in the sample, 0 routine excluded', { exact: true }).waitFor();
    assert.deepEqual(await cardIds(page), [String(JOURNALS)]);
    await button(page, 'Sign off and export').click();
    await heading(page, 'Sign the sample').waitFor();
    await page.getByRole('textbox', { name: 'Initials' }).fill('ab');
    await button(page, 'Export Excel and JSON').click();
    await page.getByText(`Saved journal-sample.xlsx and journal-sample.v1.json in ${folder}. Records Review can use this sample for this client.`, { exact: true }).waitFor();
    const packet = JSON.parse(readFileSync(join(folder, 'journal-sample.v1.json'), 'utf8'));
    assert.equal(packet.completeness.journalCount, JOURNALS);
    assert.deepEqual(packet.sample.unusual.map((j) => j.journalId), [String(JOURNALS)]);
    assert.deepEqual([packet.sample.material.length, packet.sample.yearEnd.length, packet.sample.keptFromRoutine?.length ?? 0], [0, 0, 0]);
  });
});
