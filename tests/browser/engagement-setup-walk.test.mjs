// The opening-balance test walked through as a new user would, in Chromium
// through the real program on a scratch papers root: both trial balances
// imported from workbooks, an account the client split in two matched to
// its audited account, the profit closed in the audited year and open in the
// client's bridged to retained earnings and checked against the AFS, and the
// working paper exported with nothing left unresolved that the bridge
// accounts for.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import { clientAsCompleteLedger, openWithBothSides, TB_HEADER, typeDate, UNBALANCED_AUDITED, UNBALANCED_CLIENT, WALK_AUDITED, WALK_CLIENT } from './opening-balance-steps.mjs';
import { writeWorkbook } from './planner-files.mjs';

const ENGAGEMENT = { clientName: 'Acme', yearEnd: '2025-02-28' };

function world() {
  const papers = realpathSync(mkdtempSync(join(tmpdir(), 'ledvik-walk-')));
  const folder = join(papers, 'engagements', 'Acme-2025-02-28');
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'engagement.json'), JSON.stringify(ENGAGEMENT));
  writeFileSync(join(papers, 'current-client.json'), JSON.stringify(ENGAGEMENT));
  const paperFile = join(folder, 'opening-balance.v1.json');
  return {
    papers,
    stored: () => JSON.parse(readFileSync(paperFile, 'utf8')),
    cleanup: () => rmSync(papers, { recursive: true, force: true }),
  };
}

const text = async (locator) => (await locator.textContent()).replace(/\s+/g, ' ').trim();

describe('the opening-balance walk', () => {
  it('imports both files, matches the split account, bridges the closed profit and exports with nothing the bridge accounts for left open', async () => {
    const w = world();
    const prior = writeWorkbook(join(w.papers, 'audited-tb.xlsx'), [{ name: 'TB', rows: [TB_HEADER, ...WALK_AUDITED] }]);
    const client = writeWorkbook(join(w.papers, 'client-tb.xlsx'), [{ name: 'TB', rows: [TB_HEADER, ...WALK_CLIENT] }]);
    const out = join(w.papers, 'exports', 'Acme opening balance.xlsx');
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: w.papers }, dialogAnswers: [prior, client, out] });
    const { page } = app;
    try {
      await openWithBothSides(page, 5, 6);

      // Before anything is reviewed the journals stage lists every difference, says which need an explanation and offers that step.
      await page.getByRole('tab', { name: '4 Journals and results' }).click();
      const stage = page.getByRole('region', { name: 'Journals and results' });
      await stage.locator('summary', { hasText: /^Unresolved items · / }).click();
      const items = stage.getByRole('list', { name: 'Unresolved item details' }).locator('li');
      assert.deepEqual(
        (await items.allTextContents()).filter((item) => item.startsWith('Needs explanation')),
        ['Needs explanation: Accruals (-R 100.00).', 'Needs explanation: Retained earnings (-R 50.00).', 'Needs explanation: Sales (R 250.00).', 'Needs explanation: Wages (-R 200.00).'],
      );
      assert.equal(await stage.getByText('accounted for by the confirmed bridge', { exact: false }).count(), 0);
      await stage.getByText('4 lines still need an explanation. Explain them on 2 Differences, up to 20 lines at a time.').waitFor();
      await stage.getByRole('button', { name: 'Explain differences' }).click();
      await page.getByRole('tab', { name: '2 Differences', selected: true }).waitFor();
      assert.equal(await page.getByRole('dialog', { name: 'Unsaved procedure paper' }).count(), 0);

      // 1 Compare: the split. The exact pair is in the way, and the bar says which match to remove.
      await page.getByRole('tab', { name: '1 Compare' }).click();
      await page.getByRole('tab', { name: '1 Compare', selected: true }).waitFor();
      const table = page.getByRole('table', { name: 'Account comparison' });
      await table.getByRole('checkbox', { name: 'Select 2300' }).check();
      await table.getByRole('checkbox', { name: 'Select 2310' }).check();
      const bar = page.getByRole('region', { name: 'Selected accounts' });
      assert.equal(
        await text(bar.locator('.worksheet__reason')),
        'Only unmatched rows can be matched. Clear the selection or choose rows that are only in one file. First remove the match of 2300: open its row with Details and use "Remove this match".',
      );
      await bar.getByRole('button', { name: 'Clear selection' }).click();
      const exactLine = table.locator('tr[data-key]', { has: page.getByRole('cell', { name: '2300', exact: true }) });
      await exactLine.getByRole('button', { name: /Details/ }).click();
      await table.getByRole('button', { name: 'Remove this match' }).click();
      await page.getByText('Match removed for 2300.').waitFor();

      // The two halves of the removed match are named apart; the three rows match as one account.
      assert.equal(await table.getByRole('checkbox', { name: 'Select 2300', exact: true }).count(), 0);
      await table.getByRole('checkbox', { name: 'Select 2300 Accruals (audited file only)' }).check();
      await table.getByRole('checkbox', { name: 'Select 2300 Accruals (client file only)' }).check();
      await table.getByRole('checkbox', { name: 'Select 2310' }).check();
      await bar.getByLabel('Match reason').fill('The client split its accruals into leave pay and the rest');
      await bar.getByRole('button', { name: 'Match selected accounts' }).click();
      await page.getByText('Accounts matched. Their difference now shows in one row.').waitFor();
      const split = w.stored().mapping.groups.find((g) => g.clientRowIds.length === 2);
      assert.equal(split.priorRowIds.length, 1);

      // 3 Retained earnings: neither file asks a question; the bridge is confirmed from what each file says.
      await page.getByRole('tab', { name: '3 Retained earnings' }).click();
      const bridge = page.getByRole('region', { name: 'Profit and retained earnings' });
      const comparison = bridge.getByRole('table', { name: 'Retained earnings source comparison' });
      const row = (label) => comparison.locator('tr', { has: page.getByRole('rowheader', { name: label, exact: true }) }).locator('td').allTextContents();
      await bridge.getByRole('heading', { name: 'Profit and retained earnings' }).waitFor();
      assert.deepEqual(await row('Already transferred?'), ['Yes, already in retained income', 'Not yet; the open balances are added']);
      assert.deepEqual(await row('Comparable opening retained income'), ['(200.00)', '(200.00)']);
      await bridge.getByLabel('Reviewed by').fill('Thandi Mokoena');
      await bridge.getByRole('button', { name: 'Confirm this bridge' }).click();
      await bridge.getByText('Profit and retained-earnings bridge confirmed and saved.').waitFor();

      // The detailed bridge: the closed audited side is offered no nominal rows, so the suggestion raises no conflict.
      await bridge.getByRole('button', { name: 'Detailed bridge and AFS check' }).click();
      const detail = page.getByRole('region', { name: 'Detailed bridge and AFS check' });
      const audited = detail.getByRole('region', { name: 'Prior audited closing' });
      await audited.getByText('Suggested RE: 1; suggested nominal: 0.', { exact: false }).waitFor();
      await audited.getByRole('button', { name: 'Select suggested RE and nominal rows for review' }).click();
      assert.equal(await audited.getByLabel('Remaining P&L 4000 Sales').isChecked(), false);
      assert.equal(await detail.getByText('The selected nominal rows conflict with the profit representation.', { exact: false }).count(), 0);
      await audited.getByLabel('Basis and period evidence').fill('Signed audited trial balance');
      await audited.getByLabel('I checked every accepted row').check();
      await audited.getByLabel('Reviewed by').fill('Thandi Mokoena');
      await typeDate(audited.getByLabel('Review date'), '2025-04-15');
      await audited.getByRole('button', { name: 'Confirm prior source basis' }).click();

      // The AFS amount in cents under whole-unit precision says what it needs; whole rand it agrees.
      const afs = detail.getByRole('region', { name: 'Prior audited AFS retained earnings' });
      const hint = afs.getByText('This amount shows cents: choose "Reported precision: Cents shown" to use it.');
      await afs.getByLabel('Reported magnitude').fill('200.50');
      await afs.getByLabel('Reported magnitude').blur();
      await afs.getByLabel('version', { exact: true }).fill('Signed AFS 2024');
      await afs.getByLabel('reference', { exact: true }).fill('AFS p. 4');
      await hint.waitFor();
      await afs.getByText('Canonical signed AFS amount: unresolved.', { exact: false }).waitFor();
      await afs.getByLabel('Reported magnitude').fill('200');
      await afs.getByLabel('Reported magnitude').blur();
      assert.equal(await hint.count(), 0);
      await afs.getByText('Canonical signed AFS amount: -200.', { exact: false }).waitFor();
      await afs.getByLabel('I checked the AFS period, version and reference against this source.').check();
      await detail.getByLabel('Confirmed by').fill('Thandi Mokoena');
      await typeDate(detail.getByLabel('Confirmation date'), '2025-04-15');
      await detail.getByRole('button', { name: 'Confirm bridge checks' }).click();
      await detail.getByText('Confirmed for the current source pair and evidence.').waitFor();
      await detail.getByRole('button', { name: 'Save closing-basis review' }).click();
      await detail.getByText('Closing-basis review saved for this engagement.').waitFor();
      const closing = w.stored().closing;
      assert.equal(typeof closing.confirmationKey, 'string');
      assert.deepEqual([closing.priorReview.basis, closing.priorReview.representation, closing.priorReview.profitRowIds], ['closed', 'none', []]);
      const checks = detail.getByRole('region', { name: 'Retained earnings comparisons' });
      for (const check of ['Prior equivalent less AFS: 0', 'Client equivalent less AFS: 0', 'Client equivalent less prior equivalent: 0']) {
        await checks.getByText(check, { exact: true }).waitFor();
      }

      // 4 Journals and results: retained earnings and the profit lines are the bridge's, not unresolved items.
      await page.getByRole('tab', { name: '4 Journals and results' }).click();
      await stage.getByRole('heading', { name: 'Journals and results', level: 3 }).waitFor();
      const unresolved = stage.locator('summary', { hasText: /^Unresolved items · / });
      assert.equal(await text(unresolved), 'Unresolved items · 0 · View details');
      await unresolved.click();
      await stage.getByText('3 retained-earnings and profit lines are accounted for by the confirmed bridge and are not listed; what the bridge leaves over is its residual.').waitFor();
      assert.deepEqual(await items.allTextContents(), []);
      assert.equal(await stage.getByRole('button', { name: 'Explain differences' }).count(), 0);
      assert.equal(await stage.getByText('Needs explanation', { exact: false }).count(), 0);
      assert.match(await text(stage.locator('.journals-stage__status')), /Retained-earnings arithmetic agrees/);

      // The working paper exported from the procedures, which were only looked at.
      await stage.locator('summary', { hasText: /^Procedures and conclusion · / }).click();
      const review = page.getByRole('region', { name: 'Procedure review' });
      await review.getByRole('button', { name: 'Export saved working paper XLSX' }).click();
      await review.getByText(`Working paper exported to ${out}.`).waitFor();
      assert.equal(existsSync(out), true);
      assert.deepEqual([...readFileSync(out).subarray(0, 4)], [0x50, 0x4b, 0x03, 0x04]);
    } finally {
      await app.stop();
      w.cleanup();
    }
  });

  it('names a client file that does not balance, read as a complete ledger, and its difference in words and rand', async () => {
    const w = world();
    const prior = writeWorkbook(join(w.papers, 'audited-tb.xlsx'), [{ name: 'TB', rows: [TB_HEADER, ...UNBALANCED_AUDITED] }]);
    const client = writeWorkbook(join(w.papers, 'client-tb.xlsx'), [{ name: 'TB', rows: [TB_HEADER, ...UNBALANCED_CLIENT] }]);
    const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: w.papers }, dialogAnswers: [prior, client] });
    const { page } = app;
    try {
      await openWithBothSides(page, 3, 3);
      await clientAsCompleteLedger(page);
      assert.equal(w.stored().closing.clientReview.scope, 'completeLedger');

      await page.getByRole('tab', { name: '4 Journals and results' }).click();
      const stage = page.getByRole('region', { name: 'Journals and results' });
      await stage.locator('summary', { hasText: /^Unresolved items · / }).click();
      const items = await stage.getByRole('list', { name: 'Unresolved item details' }).locator('li').allTextContents();
      assert.ok(items.includes('Needs explanation: Trade receivables (-R 10,000.00).'), items.join(' | '));
      assert.ok(items.includes('The client trial balance does not balance: the debits exceed the credits by R 10,000.00.'), items.join(' | '));
      // No amount on the list stands in a raw number form.
      assert.deepEqual(items.filter((item) => /(^|[^\d,.])\d{4,}/.test(item) || /control/.test(item)), []);
    } finally {
      await app.stop();
      w.cleanup();
    }
  });
});
