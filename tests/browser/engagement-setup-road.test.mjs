// The opening-balance test from the home screen to the exported working
// paper, in Chromium through the real program on a scratch papers root, with
// one difference nothing offsets: the client's inventory is R 10,000.00 above
// the audited prior year (a posting error the client never corrected). The
// client is created with its preparer, both trial balances are imported, the
// bridge and its AFS check confirmed (the date typed as dd/mm/yyyy), every
// screen shows the lines as the bridge leaves them, the lone difference is
// told how it can end, the procedures and the conclusion take the preparer
// the client was created with, and the conclusion carries the difference as
// a documented exception: the result is final, not a draft. Then the same
// road with the client correcting its file instead: the re-import says what
// it sets aside and keeps (and Cancel changes nothing), the split match and
// the procedures' answers carry over, the old draft explanation leaves no
// stale item, and the result is final without exceptions, as its paper says.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import { addClientFromOpeningTile, importSide, TB_HEADER, typeDate, WALK_AUDITED, WALK_CLIENT } from './opening-balance-steps.mjs';
import { readSheet, writeWorkbook } from './planner-files.mjs';

const PREPARER = { name: 'Thandi Mokoena', initials: 'TM' };
const BRIDGED = 'Accounted for by the confirmed bridge';

// The walk's two trial balances with the inventory added: audited at 1,000,
// the client's 10,000 higher, the posting error's other side in its retained earnings.
const withInventory = (rows, inventory, retainedMore) =>
  rows.flatMap((row) => {
    if (row[0] === '1000') return [row, ['1400', 'Inventory', inventory, 'Current assets']];
    if (row[0] === '3000') return [[row[0], row[1], row[2] - retainedMore, row[3]]];
    return [row];
  });
const AUDITED = withInventory(WALK_AUDITED, 1000, 1000);
const CLIENT = withInventory(WALK_CLIENT, 11000, 11000);

const text = async (locator) => ((await locator.textContent()) ?? '').replace(/\s+/g, ' ').trim();
const twoDigits = (n) => String(n).padStart(2, '0');
const now = new Date();
const TODAY = `${twoDigits(now.getDate())}/${twoDigits(now.getMonth() + 1)}/${now.getFullYear()}`;

/** The status cell of each line of the comparison, by account code. */
async function compareStatuses(page, codes) {
  const analyse = page.getByLabel('Analyse income statement');
  if (!(await analyse.isChecked())) await analyse.check();
  const table = page.getByRole('table', { name: 'Account comparison' });
  const headings = (await table.locator('thead th').allTextContents()).map((h) => h.trim());
  const column = headings.indexOf('Explanation / status');
  assert.ok(column >= 0, headings.join(' | '));
  const out = {};
  for (const code of codes) {
    const line = table.locator('tr[data-key]', { has: page.getByRole('cell', { name: code, exact: true }) });
    // The cell ends with its Details button.
    out[code] = (await text(line.locator('th, td').nth(column))).replace(/ ?Details$/, '');
  }
  return out;
}

/** A new papers folder with the two trial balances beside it and where the paper and its export go. */
function roadPapers(prefix) {
  const papers = realpathSync(mkdtempSync(join(tmpdir(), prefix)));
  mkdirSync(join(papers, 'engagements'), { recursive: true });
  const folder = join(papers, 'engagements', 'Acme-2025-02-28');
  return {
    papers,
    folder,
    stored: () => JSON.parse(readFileSync(join(folder, 'opening-balance.v1.json'), 'utf8')),
    prior: writeWorkbook(join(papers, 'audited-tb.xlsx'), [{ name: 'TB', rows: [TB_HEADER, ...AUDITED] }]),
    client: writeWorkbook(join(papers, 'client-tb.xlsx'), [{ name: 'TB', rows: [TB_HEADER, ...CLIENT] }]),
    out: join(papers, 'exports', 'Acme opening balance.xlsx'),
  };
}

/** The "Accounts in view" line of the comparison's summary. */
async function accountsInView(page) {
  const summary = page.locator('details.worksheet__summary');
  if (!(await summary.evaluate((d) => d.open))) await summary.locator('summary').click();
  return (await text(summary.locator('h4', { hasText: 'Accounts in view' }).locator('xpath=following-sibling::p[1]'))).replace(/\s/g, ' ');
}

/** The counts of the paper's summary: "Differ", the lines the bridge carries, and those still to explain. */
const paperSummary = (sheet) =>
  Object.fromEntries(sheet.filter((cells) => ['Differ', BRIDGED, 'Differences still to explain'].includes(cells[0])).map((cells) => [cells[0], cells[1]]));

/** From a new papers folder's guide to the client Acme created with its preparer, on the opening-balance page. */
async function createClient(page, folder) {
  await addClientFromOpeningTile(page, { name: 'Acme', yearEnd: '28/02/2025', preparer: PREPARER });
  assert.deepEqual(JSON.parse(readFileSync(join(folder, 'engagement.json'), 'utf8')).preparer, { fullName: PREPARER.name, initials: PREPARER.initials });
}

/** The client Acme made and both trial balances imported, each balance column found by its heading. */
async function createClientWithBothSources(page, folder) {
  await createClient(page, folder);
  await importSide(page, 'Import audited source', 'Import audited CaseWare TB', 'Audited balances at 29 February 2024 added: 6 accounts from audited-tb.xlsx.', balanceHeadings);
  await importSide(page, 'Import client source', 'Import client opening balances', 'Client balances at 29 February 2024 added: 7 accounts from client-tb.xlsx.', balanceHeadings);
}

/** The reading names each column by its heading, so the balance column is found by its name, not counted. */
async function balanceHeadings(overlay) {
  await overlay.getByText('Columns in row 1: 1 Account · 2 Description · 3 Balance 29 Feb 2024 · 4 Type').waitFor();
  assert.equal(await overlay.getByLabel('Balance column', { exact: true }).inputValue(), '3');
  assert.equal(await text(overlay.locator('.opening-import__column').filter({ hasText: /^Balance column/ }).locator('small')), 'Balance 29 Feb 2024');
}

/** On 1 Compare: the client's split accruals matched as one account with the audited one. */
async function matchAccruals(page) {
  await page.getByRole('tab', { name: '1 Compare' }).click();
  const table = page.getByRole('table', { name: 'Account comparison' });
  const exactLine = table.locator('tr[data-key]', { has: page.getByRole('cell', { name: '2300', exact: true }) });
  await exactLine.getByRole('button', { name: /Details/ }).click();
  await table.getByRole('button', { name: 'Remove this match' }).click();
  await page.getByText('Match removed for 2300.').waitFor();
  await table.getByRole('checkbox', { name: 'Select 2300 Accruals (audited file only)' }).check();
  await table.getByRole('checkbox', { name: 'Select 2300 Accruals (client file only)' }).check();
  await table.getByRole('checkbox', { name: 'Select 2310' }).check();
  const bar = page.getByRole('region', { name: 'Selected accounts' });
  await bar.getByLabel('Match reason').fill('The client split its accruals into leave pay and the rest');
  await bar.getByRole('button', { name: 'Match selected accounts' }).click();
  await page.getByText('Accounts matched. Their difference now shows in one row.').waitFor();
}

/** On 3 Retained earnings: the bridge confirmed from what each file says, then the detailed bridge and AFS check confirmed and saved. */
async function confirmBridgeAndAfs(page, stored, clientComparable) {
  await page.getByRole('tab', { name: '3 Retained earnings' }).click();
  const bridge = page.getByRole('region', { name: 'Profit and retained earnings' });
  const comparison = bridge.getByRole('table', { name: 'Retained earnings source comparison' });
  const row = (label) => comparison.locator('tr', { has: page.getByRole('rowheader', { name: label, exact: true }) }).locator('td').allTextContents();
  await bridge.getByRole('heading', { name: 'Profit and retained earnings' }).waitFor();
  assert.deepEqual((await row('Comparable opening retained income')).map((cell) => cell.replace(/\s/g, ' ')), ['(1 200.00)', clientComparable]);
  await bridge.getByLabel('Reviewed by').fill(PREPARER.name);
  await bridge.getByRole('button', { name: 'Confirm this bridge' }).click();
  await bridge.getByText('Profit and retained-earnings bridge confirmed and saved.').waitFor();

  // The detailed bridge and AFS check, every date typed as dd/mm/yyyy like every other date field.
  await bridge.getByRole('button', { name: 'Detailed bridge and AFS check' }).click();
  const detail = page.getByRole('region', { name: 'Detailed bridge and AFS check' });
  const audited = detail.getByRole('region', { name: 'Prior audited closing' });
  await audited.getByRole('button', { name: 'Select suggested RE and nominal rows for review' }).click();
  await audited.getByLabel('Basis and period evidence').fill('Signed audited trial balance');
  await audited.getByLabel('I checked every accepted row').check();
  await audited.getByLabel('Reviewed by').fill(PREPARER.name);
  await typeDate(audited.getByLabel('Review date'), '15/04/2025');
  await audited.getByRole('button', { name: 'Confirm prior source basis' }).click();
  const afs = detail.getByRole('region', { name: 'Prior audited AFS retained earnings' });
  await afs.getByLabel('Reported magnitude').fill('1200');
  await afs.getByLabel('Reported magnitude').blur();
  await afs.getByLabel('version', { exact: true }).fill('Signed AFS 2024');
  await afs.getByLabel('reference', { exact: true }).fill('AFS p. 4');
  await afs.getByLabel('I checked the AFS period, version and reference against this source.').check();
  await detail.getByLabel('Confirmed by').fill(PREPARER.name);
  await typeDate(detail.getByLabel('Confirmation date'), '15/04/2025');
  await detail.getByRole('button', { name: 'Confirm bridge checks' }).click();
  await detail.getByText('Confirmed for the current source pair and evidence.').waitFor();
  await detail.getByRole('button', { name: 'Save closing-basis review' }).click();
  await detail.getByText('Closing-basis review saved for this engagement.').waitFor();
  assert.equal(stored().closing.confirmedOn, '2025-04-15');
  assert.equal(typeof stored().closing.confirmationKey, 'string');
}

/** On 4 Journals and results: the texts of the unresolved items. */
async function unresolvedItems(page) {
  await page.getByRole('tab', { name: '4 Journals and results' }).click();
  const stage = page.getByRole('region', { name: 'Journals and results' });
  await stage.getByRole('heading', { name: 'Journals and results', level: 3 }).waitFor();
  const summary = stage.locator('summary', { hasText: /^Unresolved items · / });
  if ((await summary.count()) === 0) return [];
  const list = stage.getByRole('list', { name: 'Unresolved item details' });
  if (!(await list.isVisible())) await summary.click();
  return list.locator('li').allTextContents();
}

describe('the opening-balance road with a lone difference', () => {
  it('creates the client with its preparer, bridges the profit, carries the lone difference to the conclusion and ends in a final result', async () => {
    const { papers, folder, stored, prior, client, out } = roadPapers('ledvik-road-');
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: papers }, dialogAnswers: [prior, client, out] });
    const { page } = app;
    try {
      // Home: a new folder, so the guide first; then the client, with its preparer, from the opening-balance tile.
      await createClientWithBothSources(page, folder);

      // 1 Compare: the split accruals matched as one account.
      await matchAccruals(page);
      assert.deepEqual(await compareStatuses(page, ['1400', '3000', '4000', '5000']), {
        1400: 'Needs explanation',
        3000: 'Needs explanation',
        4000: 'Needs explanation',
        5000: 'Needs explanation',
      });

      // 3 Retained earnings: the bridge and its AFS check confirmed.
      await confirmBridgeAndAfs(page, stored, '(11 200.00)');

      // The movement review: the bridge's lines say so; the inventory group stays open.
      await page.getByRole('navigation', { name: 'Adjustments' }).getByRole('button', { name: 'Movements after the AFS check' }).click();
      const groups = page.getByRole('table', { name: 'Like-for-like residual groups' });
      const groupState = async (name) => text(groups.locator('tbody tr', { hasText: name }).locator('td').nth(6));
      assert.deepEqual(
        [await groupState('Inventory'), await groupState('Retained earnings'), await groupState('Sales'), await groupState('Wages')],
        ['Open', BRIDGED, BRIDGED, BRIDGED],
      );
      assert.equal(
        await text(page.locator('.movement-review__totals p').last()),
        '2 nonzero residual groups remain after confirmed treatments, 1 of them accounted for by the confirmed bridge. Original group differences are shown below unchanged.',
      );

      // 1 Compare agrees: only the inventory still needs an explanation.
      await page.getByRole('tab', { name: '1 Compare' }).click();
      assert.deepEqual(await compareStatuses(page, ['1400', '3000', '4000', '5000']), {
        1400: 'Needs explanation',
        3000: BRIDGED,
        4000: BRIDGED,
        5000: BRIDGED,
      });
      await page.getByText('1 difference in this view. Review possible reclasses next. 3 more are accounted for by the confirmed bridge.', { exact: true }).waitFor();
      const unexplained = await text(page.getByRole('table', { name: 'Account comparison' }).locator('tfoot td').last());
      assert.equal(unexplained.replace(/\s/g, ' '), '(10 000.00)');
      // The summary counts the lines as their statuses read: one differs, three the bridge carries.
      assert.equal(await accountsInView(page), '4 in view of 6 · 0 agree · 1 differ · 3 accounted for by the confirmed bridge · 0 only in the audited file · 0 only in the client file');

      // 2 Differences: the lone difference, fully answered, still cannot be one explanation, and the screen says how it can end.
      await page.getByRole('tab', { name: '2 Differences' }).click();
      const remaining = page.getByRole('table', { name: 'Remaining differences' });
      const inventory = remaining.locator('tr', { hasText: 'Inventory' });
      assert.match(await text(inventory), /Inventory 1400 · Needs explanation/);
      const work = page.getByRole('region', { name: 'Remaining work' });
      assert.equal(
        (await text(work.getByText(/differences in this view/))).replace(/\s/g, ' '),
        '1 differences in this view · 10 000.00 absolute unexplained · 3 more accounted for by the confirmed bridge',
      );
      assert.match(await text(remaining.locator('tr', { hasText: 'Sales' })), new RegExp(`Sales 4000 · ${BRIDGED}`));
      await inventory.getByRole('button', { name: 'Review difference' }).click();
      const editor = page.getByRole('region', { name: 'Explanation editor' });
      await editor.getByLabel('Prior adjustment not processed by the client').check();
      await editor.getByLabel('Reason').fill('Posting error in the client ledger');
      await editor.getByLabel('Supporting evidence').fill('WP 10.2');
      await editor.getByLabel('Reviewed by').fill(PREPARER.name);
      await typeDate(editor.getByLabel('Review date'), '15/04/2025');
      await editor.getByLabel('Prior journal reference').fill('AJE 4');
      assert.equal(await editor.getByRole('button', { name: 'Confirm explanation' }).isDisabled(), true);
      assert.equal(
        await text(editor.locator('.workspace__reason')),
        'An explanation needs two or more lines whose differences offset: add the related lines from the remaining-work list. A difference with no offsetting line cannot be explained here. If the client file is wrong, correct it and import the client trial balance again on 1 Compare; otherwise leave the line open: it stays an unresolved item, and on 4 Journals and results the conclusion can be confirmed with it as a documented exception.',
      );
      await editor.getByRole('button', { name: 'Cancel pending edit' }).click();

      // 4 Journals and results: the inventory is the one line left to explain, as on every other screen.
      await page.getByRole('tab', { name: '4 Journals and results' }).click();
      const stage = page.getByRole('region', { name: 'Journals and results' });
      await stage.getByRole('heading', { name: 'Journals and results', level: 3 }).waitFor();
      await stage.locator('summary', { hasText: /^Unresolved items · / }).click();
      const items = await stage.getByRole('list', { name: 'Unresolved item details' }).locator('li').allTextContents();
      assert.deepEqual(
        items.filter((item) => /^(Needs explanation|Partly explained|Review account identity)/.test(item)),
        ['Needs explanation: Inventory (-R 10,000.00).'],
      );
      assert.ok(items.includes('Retained-earnings residual R 10,000.00.'), items.join(' | '));
      assert.ok(items.includes('Unresolved account difference on 1400 Inventory: R 10 000.00'), items.join(' | '));
      await stage.getByText('3 retained-earnings and profit lines are accounted for by the confirmed bridge and are not listed; what the bridge leaves over is its residual.').waitFor();
      const status = stage.locator('.journals-stage__status');
      assert.equal(await status.getAttribute('data-review-state'), 'draft');

      // The procedures: the preparer the client was created with fills every one, with the day of the work; the reviewer is asked once.
      await stage.locator('summary', { hasText: /^Procedures and conclusion · / }).click();
      const review = page.getByRole('region', { name: 'Procedure review' });
      for (let n = 1; n <= 26; ++n) {
        const id = `M${twoDigits(n)}`;
        await review.getByRole('button', { name: `Review ${id}`, exact: true }).click();
        const procedure = review.getByRole('region', { name: `Procedure ${id}` });
        assert.equal(await procedure.getByLabel('Preparer', { exact: true }).inputValue(), PREPARER.name, id);
        assert.equal(await procedure.getByLabel('Prepared on').inputValue(), TODAY, id);
        if (n === 1) {
          assert.equal(await procedure.getByLabel('Reviewer', { exact: true }).inputValue(), '');
          await procedure.getByLabel('Reviewer', { exact: true }).fill('Sipho Dube');
          await typeDate(procedure.getByLabel('Reviewed on'), '16/04/2025');
        } else {
          assert.equal(await procedure.getByLabel('Reviewer', { exact: true }).inputValue(), 'Sipho Dube', id);
          assert.equal(await procedure.getByLabel('Reviewed on').inputValue(), '16/04/2025', id);
        }
        await procedure.getByLabel('Applicability').selectOption({ label: 'Applicable' });
        await procedure.getByLabel('Response', { exact: true }).selectOption({ label: n === 5 ? 'Exception' : 'Performed' });
        await procedure.getByLabel('Evidence references, one per line').fill(`WP ${id}`);
        if (n === 5) await procedure.getByLabel('Work and exception note').fill('Inventory 1400 is R 10,000.00 above the audited balance: an uncorrected posting error');
        await procedure.getByLabel('Reviewer extent').fill('Full review');
        await procedure.getByRole('button', { name: `Confirm ${id} response` }).click();
        await review.getByText(`${id} confirmed for the current result. Save to keep it.`, { exact: true }).waitFor();
      }
      await review.getByText('26 of 26 responses confirmed for this result · Reviewed with exceptions.', { exact: false }).waitFor();

      // The conclusion: "Conclusion by" and its date filled the same way, and the lone difference carried as a documented exception.
      const conclusion = review.getByRole('region', { name: 'Opening balance conclusion' });
      assert.equal(await conclusion.getByLabel('Conclusion by').inputValue(), PREPARER.name);
      assert.equal(await conclusion.getByLabel('Conclusion date').inputValue(), TODAY);
      await conclusion
        .getByLabel('Authored conclusion')
        .fill('Opening balances agree except inventory 1400, R 10,000.00 above the audited balance: an uncorrected posting error, left unadjusted and reported.');
      await conclusion.getByRole('button', { name: 'Confirm documented exceptions' }).click();
      await review.getByText('Auditor conclusion confirmed for the current result. Save to keep it.').waitFor();
      assert.equal(await text(conclusion.locator('.procedure-conclusion__state')), 'Confirmed with exceptions. This working-paper conclusion does not select an audit opinion.');
      await conclusion.getByText('Auditor conclusion confirmed with documented exceptions; the open findings are carried in it.', { exact: false }).first().waitFor();
      assert.equal(await conclusion.getByText('Auditor conclusion and follow-up remain required.', { exact: false }).count(), 0);
      await review.getByRole('button', { name: 'Save procedure paper' }).click();
      await review.getByText('Procedure paper saved.', { exact: true }).waitFor();
      const procedure = stored().procedure;
      assert.equal(procedure.conclusion.status, 'confirmedWithExceptions');
      assert.deepEqual([procedure.conclusion.actor, procedure.responses.M01.preparer, procedure.responses.M26.reviewer], [PREPARER.name, PREPARER.name, 'Sipho Dube']);

      // The result is final: reviewed, with what stays unresolved carried in the conclusion.
      await stage.locator('.journals-stage__status[data-review-state="reviewed"]').waitFor();
      assert.match(await text(status), /^Saved result · Reviewed result\. \d+ unresolved items are carried in the conclusion as documented exceptions\.$/);

      // The exported paper marks the lines as the screens do, and holds the confirmed conclusion.
      await review.getByRole('button', { name: 'Export saved working paper XLSX' }).click();
      await review.getByText(`Working paper exported to ${out}.`).waitFor();
      assert.equal(existsSync(out), true);
      const sheet = readSheet(out, 'Opening balance test');
      const lineStatus = (code) => {
        const found = sheet.find((cells) => String(cells[0]) === code && typeof cells[5] === 'string');
        assert.ok(found, `the paper has a line for ${code}`);
        return found[5];
      };
      assert.deepEqual(
        ['1400', '3000', '4000', '5000'].map(lineStatus),
        ['Difference to explain', BRIDGED, BRIDGED, BRIDGED],
      );
      assert.ok(sheet.some((cells) => cells[0] === 'Conclusion state' && cells[1] === 'confirmedWithExceptions'));
      // Its summary counts from the same statuses as its lines.
      assert.deepEqual(paperSummary(sheet), { Differ: 1, [BRIDGED]: '3 lines', 'Differences still to explain': '1 line' });
    } finally {
      await app.stop();
      rmSync(papers, { recursive: true, force: true });
    }
  });
});

/** Every procedure answered as performed and confirmed; the first time the reviewer is asked once, after a replaced file each answer is found as left. */
async function confirmProcedures(review, again) {
  for (let n = 1; n <= 26; ++n) {
    const id = `M${twoDigits(n)}`;
    await review.getByRole('button', { name: `Review ${id}`, exact: true }).click();
    const procedure = review.getByRole('region', { name: `Procedure ${id}` });
    const evidence = procedure.getByLabel('Evidence references, one per line');
    if (again) {
      assert.equal(await evidence.inputValue(), `WP ${id}`, id);
      assert.equal(await procedure.getByLabel('Response', { exact: true }).locator('option:checked').textContent(), 'Performed', id);
      assert.equal(await procedure.getByLabel('Reviewer', { exact: true }).inputValue(), 'Sipho Dube', id);
    } else {
      if (n === 1) {
        await procedure.getByLabel('Reviewer', { exact: true }).fill('Sipho Dube');
        await typeDate(procedure.getByLabel('Reviewed on'), '16/04/2025');
      }
      await procedure.getByLabel('Applicability').selectOption({ label: 'Applicable' });
      await procedure.getByLabel('Response', { exact: true }).selectOption({ label: 'Performed' });
      await evidence.fill(`WP ${id}`);
      await procedure.getByLabel('Reviewer extent').fill('Full review');
    }
    await procedure.getByRole('button', { name: `Confirm ${id} response` }).click();
    await review.getByText(`${id} confirmed for the current result. Save to keep it.`, { exact: true }).waitFor();
  }
  await review.getByRole('button', { name: 'Save procedure paper' }).click();
  await review.getByText('Procedure paper saved.', { exact: true }).waitFor();
}

describe('the opening-balance road with a corrected client trial balance', () => {
  it('says what a re-import sets aside, keeps the match and the answers, clears the stale items and ends in a final result with no exceptions', async () => {
    const { papers, folder, stored, prior, client, out } = roadPapers('ledvik-corrected-');
    // The client corrects its posting error: inventory back to the audited 1,000.
    const corrected = writeWorkbook(join(papers, 'client-tb-corrected.xlsx'), [{ name: 'TB', rows: [TB_HEADER, ...withInventory(WALK_CLIENT, 1000, 1000)] }]);
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: papers }, dialogAnswers: [prior, client, corrected, out] });
    const { page } = app;
    try {
      await createClientWithBothSources(page, folder);
      await matchAccruals(page);
      await confirmBridgeAndAfs(page, stored, '(11 200.00)');

      // The inventory's explanation started and left as a draft.
      await page.getByRole('tab', { name: '2 Differences' }).click();
      await page.getByRole('table', { name: 'Remaining differences' }).locator('tr', { hasText: 'Inventory' }).getByRole('button', { name: 'Review difference' }).click();
      const editor = page.getByRole('region', { name: 'Explanation editor' });
      await editor.getByLabel('Prior adjustment not processed by the client').check();
      await editor.getByLabel('Reason').fill('Posting error in the client ledger');
      await editor.getByRole('button', { name: 'Save incomplete draft' }).click();
      await page.getByText('Incomplete explanation draft saved. Its amounts are not allocated.').waitFor();

      // The procedures answered; the result is a draft for the difference and the draft.
      await unresolvedItems(page);
      const stage = page.getByRole('region', { name: 'Journals and results' });
      await stage.locator('summary', { hasText: /^Procedures and conclusion · / }).click();
      const review = page.getByRole('region', { name: 'Procedure review' });
      await confirmProcedures(review, false);
      const before = await unresolvedItems(page);
      for (const item of ['Incomplete explanation draft remains.', 'Needs explanation: Inventory (-R 10,000.00).']) assert.ok(before.includes(item), before.join(' | '));

      // The corrected file: before it takes the old one's place the screen says what is set aside and what is kept; Cancel changes nothing.
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await page.getByRole('button', { name: 'Import client source' }).first().click();
      const overlay = page.getByRole('dialog', { name: 'Import client opening balances' });
      await overlay.getByRole('button', { name: 'Choose workbook' }).click();
      await overlay.getByText('Workbook: client-tb-corrected.xlsx').waitFor();
      if ((await overlay.getByRole('button', { name: 'Review selected source' }).count()) > 0 && (await overlay.locator('tr[data-row]').count()) === 0) {
        await overlay.getByLabel('The date and columns are confirmed').check();
        await overlay.getByRole('button', { name: 'Review selected source' }).click();
      }
      const accept = overlay.getByRole('button', { name: 'Accept source' });
      await accept.click();
      const notice = overlay.getByRole('alertdialog', { name: 'Replace the accepted source' });
      await notice.getByRole('heading', { name: 'Replace the accepted client trial balance?' }).waitFor();
      assert.deepEqual(await notice.getByRole('list', { name: 'Work set aside' }).locator('li').allTextContents(), [
        'The confirmed retained-earnings bridge and its AFS check: they were confirmed for the old file, whose balances they state. Confirm them again for the new file on 3 Retained earnings.',
        "1 unfinished draft of the differences: it explains the old file's differences. The new file's differences start afresh on 2 Differences.",
      ]);
      assert.deepEqual(await notice.getByRole('list', { name: 'Work kept' }).locator('li').allTextContents(), [
        'The match of audited 2300 Accruals with client 2300 Accruals and 2310 Leave pay accrual: its accounts are unchanged in the new file.',
        'The answers of 26 procedures (response, evidence, notes and sign-off names): each needs confirming again, as the result it was confirmed for changes with the file.',
      ]);
      mkdirSync('/work/wt/shots/setup', { recursive: true });
      for (const [width, height] of [
        [1200, 800],
        [1920, 1080],
      ]) {
        await page.setViewportSize({ width, height });
        await notice.scrollIntoViewIfNeeded();
        await page.screenshot({ path: `/work/wt/shots/setup/reimport-notice-${width}x${height}.png` });
      }
      assert.equal(await accept.isDisabled(), true);
      await notice.getByRole('button', { name: 'Cancel' }).click();
      assert.equal(await notice.count(), 0);
      assert.equal(stored().clientSource.basename, 'client-tb.xlsx');
      await accept.click();
      await notice.getByRole('button', { name: 'Replace and accept this file' }).click();
      await page.getByText('Client balances at 29 February 2024 added: 7 accounts from client-tb-corrected.xlsx.', { exact: true }).waitFor();
      const paper = stored();
      assert.equal(paper.clientSource.basename, 'client-tb-corrected.xlsx');
      assert.deepEqual(
        paper.mapping.groups.filter((g) => g.origin === 'manual').map((g) => [g.priorRowIds.length, g.clientRowIds.length, g.note]),
        [[1, 2, 'The client split its accruals into leave pay and the rest']],
      );
      assert.deepEqual([paper.explanation.decisions.length, paper.explanationHistory.length], [0, 1]);

      // The stale items are gone with what they stood for.
      const after = await unresolvedItems(page);
      for (const item of ['Incomplete explanation draft remains.', 'Explanation sources changed.']) assert.equal(after.includes(item), false, after.join(' | '));

      // The bridge and its AFS check confirmed again for the new file; every answer confirmed again as it stood.
      await confirmBridgeAndAfs(page, stored, '(1 200.00)');
      assert.deepEqual(await unresolvedItems(page), []);
      await stage.locator('summary', { hasText: /^Procedures and conclusion · / }).click();
      await confirmProcedures(review, true);
      await review.getByText('26 of 26 responses confirmed for this result · Reviewed without exceptions.', { exact: false }).waitFor();
      const conclusion = review.getByRole('region', { name: 'Opening balance conclusion' });
      await conclusion.getByLabel('Authored conclusion').fill('Opening balances agree with the audited closing balances once the client corrected its inventory posting.');
      await conclusion.getByLabel('Evidence sufficient for a clean conclusion').check();
      await conclusion.getByRole('button', { name: 'Confirm without exceptions' }).click();
      await review.getByText('Auditor conclusion confirmed for the current result. Save to keep it.').waitFor();
      await review.getByRole('button', { name: 'Save procedure paper' }).click();
      await review.getByText('Procedure paper saved.', { exact: true }).waitFor();
      assert.equal(stored().procedure.conclusion.status, 'confirmedNoExceptions');
      await stage.locator('.journals-stage__status[data-review-state="reviewed"]').waitFor();

      // The paper says so: a final result with no exceptions, its summary from the lines' statuses.
      await review.getByRole('button', { name: 'Export saved working paper XLSX' }).click();
      await review.getByText(`Working paper exported to ${out}.`).waitFor();
      const sheet = readSheet(out, 'Opening balance test');
      assert.ok(sheet.some((cells) => cells[0] === 'Conclusion state' && cells[1] === 'confirmedNoExceptions'), JSON.stringify(sheet.filter((c) => c[0] === 'Conclusion state')));
      assert.deepEqual(paperSummary(sheet), { Differ: 0, [BRIDGED]: '3 lines', 'Differences still to explain': '0 lines' });
      const findings = readSheet(out, 'Review').find((cells) => cells[0] === 'Findings');
      assert.equal(findings?.[1], 'None recorded by the current calculations');
    } finally {
      await app.stop();
      rmSync(papers, { recursive: true, force: true });
    }
  });
});
