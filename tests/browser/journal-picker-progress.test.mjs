// The journal picker reading a long report in its real window: under the busy
// label the rows read of all the rows show, then finding the journals,
// flagging them and the journals brought in, in that order and with the
// report's own counts; the pass that follows has every journal. Its export,
// at 1200 x 800, runs off the window's thread: the stage's controls wait for
// it, and the saved line stands clear of the buttons under which it is told.

import assert from 'node:assert/strict';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const JOURNALS = 20_000;
const ROWS = 3 + 3 * JOURNALS;

/** An Account Transactions report of `JOURNALS` two-line journals, every tenth one wages. */
function report(path) {
  const lines = ['Account Transactions', 'For the period 1 March 2024 to 28 February 2025', 'Date,Source,Description,Debit (ZAR),Credit (ZAR),Account'];
  for (let j = 1; j <= JOURNALS; j++) {
    const what = j % 10 === 0 ? 'Wages' : 'Rent';
    lines.push(`#${j}`, `10/02/2025,Manual Journal,${what} ${j},${100 + (j % 900)}.00,,Expenses (6100)`, `10/02/2025,Manual Journal,,,${100 + (j % 900)}.00,Bank (1000)`);
  }
  writeFileSync(path, `${lines.join('\n')}\n`);
}

const count = (n) => n.toLocaleString('en-US');
const button = (page, name) => page.getByRole('button', { name, exact: true });
const heading = (page, name) => page.getByRole('heading', { name, exact: true });

/** Which step a progress line tells, by its order in the reading; -1 for a line of no step. */
function stepOf(text) {
  if (new RegExp(`^Rows read: [\\d,]+ of ${count(ROWS)}$`).test(text)) return 0;
  if (text === `Finding the journals in ${count(ROWS)} rows…`) return 1;
  if (text === `Flagging ${count(JOURNALS)} journals…`) return 2;
  if (new RegExp(`^Journals brought in: [\\d,]+ of ${count(JOURNALS)}$`).test(text)) return 3;
  return -1;
}

describe('journal picker reading a long report', () => {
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

  it('shows the rows read of all the rows, then each step, under the busy label', async () => {
    const { page } = app;
    page.setDefaultTimeout(60000);
    await page.getByText('Step 1 of 4', { exact: true }).waitFor();
    for (let i = 0; i < 3; i++) await button(page, 'Next').click();
    await button(page, 'Import the journal report').click();
    await page.getByRole('heading', { name: 'Bring in the journal report', exact: true }).waitFor();
    // Every line the pill shows, with its label, as it is drawn.
    await page.evaluate(() => {
      window.__shown = [];
      const region = document.querySelector('.picker-busy [role=status]');
      new MutationObserver(() => {
        const detail = region.querySelector('.busy-detail')?.textContent ?? null;
        const label = region.querySelector('.busy-label')?.textContent ?? null;
        const last = window.__shown.at(-1);
        if (detail !== null && (!last || last[1] !== detail)) window.__shown.push([label, detail]);
      }).observe(region, { subtree: true, childList: true, characterData: true });
    });
    await page.getByLabel('Journal report workbook').setInputFiles(join(iso.root, 'long.csv'));
    await page.getByRole('heading', { name: 'Do these look like the routine population?', exact: true }).waitFor();
    await page.getByTestId('busy-indicator').waitFor({ state: 'detached' });
    const shown = await page.evaluate(() => window.__shown);

    assert.ok(shown.length > 0, 'no progress was shown');
    for (const [label, detail] of shown) {
      assert.equal(label, 'Reading the journal report…');
      assert.notEqual(stepOf(detail), -1, `an unexpected line: ${detail}`);
    }
    const steps = shown.map(([, detail]) => stepOf(detail));
    assert.deepEqual(steps, [...steps].sort((a, b) => a - b), `out of order: ${shown.map(([, d]) => d).join(' | ')}`);
    assert.ok(steps.includes(0), `no rows read were shown: ${shown.map(([, d]) => d).join(' | ')}`);
    assert.ok(steps.includes(3), `no journals brought in were shown: ${shown.map(([, d]) => d).join(' | ')}`);
    const rowsRead = shown.filter(([, d]) => stepOf(d) === 0).map(([, d]) => Number(/: ([\d,]+) of/.exec(d)[1].replace(/,/g, '')));
    assert.deepEqual(rowsRead, [...rowsRead].sort((a, b) => a - b));

    // The pass has every journal: the routine candidates are every tenth one.
    assert.equal(await page.locator('.count-figure').first().innerText(), String(JOURNALS));
    assert.match(await page.locator('.journal-card').first().locator('.card-position').innerText(), new RegExp(`^ ?1 of ${JOURNALS / 10}$`));
  });

  it('holds the export stage while the sample is written, then tells the save clear of its buttons', async () => {
    // Goes on from the pass the reading above ends on.
    const { page } = app;
    await page.setViewportSize({ width: 1200, height: 800 });
    await button(page, 'Looks correct, extract material and year end').click();
    await heading(page, 'What is left after material and year end').waitFor();
    await button(page, 'View the sample').click();
    await heading(page, 'Material, year end, unusual, kept').waitFor();
    await button(page, 'Sign off and export').click();
    await heading(page, 'Sign the sample').waitFor();
    await page.getByRole('textbox', { name: 'Initials' }).fill('ab');

    // Each drawing of the stage while the busy pill shows: which of its controls still take a click.
    await page.evaluate(() => {
      window.__whileBusy = [];
      const stage = document.querySelector('.picker-stage');
      new MutationObserver(() => {
        if (!document.querySelector('[data-testid=busy-indicator]')) return;
        const live = [...stage.querySelectorAll('button, input')].filter((c) => !c.disabled).map((c) => c.textContent || c.type);
        window.__whileBusy.push(live);
      }).observe(document.body, { subtree: true, childList: true, characterData: true, attributes: true });
    });
    await button(page, 'Export Excel and JSON').click();
    const saved = page.getByText(`Saved journal-sample.xlsx and journal-sample.v1.json in ${folder}. Records Review can use this sample for this client.`, { exact: true });
    await saved.waitFor();
    const whileBusy = await page.evaluate(() => window.__whileBusy);
    assert.ok(whileBusy.length > 0, 'the busy pill never showed');
    assert.deepEqual([...new Set(whileBusy.flat())], [], 'controls left live during the export');
    assert.equal(await button(page, 'Export Excel and JSON').isEnabled(), true);

    const row = await page.locator('.picker-stage .button-row').boundingBox();
    const line = await saved.boundingBox();
    assert.ok(line.y - (row.y + row.height) >= 12, `the saved line is ${line.y - (row.y + row.height)} px under the buttons`);
  });
});
