// The opening-balance page's "1 Compare" and "2 Differences" tabs in
// Chromium, through the real program on a scratch papers root: the
// comparison worksheet's views, matching, identity review and match removal
// saved as mapping events, the classification save's failure, and the
// explanation workspace's drafts, allocations, quick reclass, rejection and
// leave check, each read back from the stored paper.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, it } from 'node:test';
import { startProgram } from './harness.mjs';
import { compareSources as sources, engagementRoot, paperWith } from './opening-balance-papers.mjs';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const PRIOR_ID = (row) => `${sources.priorSource.byteFingerprint}:TB:${row}`;
const CLIENT_ID = (row) => `${sources.clientSource.byteFingerprint}:TB:${row}`;

/** A mapping made for earlier revisions of both sources. */
const STALE_MAPPING = {
  clientBinding: `clientOpeningComparative:${sources.clientSource.byteFingerprint}:${sources.clientSource.selectionFingerprint}:7`,
  events: [],
  groups: [],
  priorBinding: `priorAuditedClosing:${sources.priorSource.byteFingerprint}:${sources.priorSource.selectionFingerprint}:7`,
  revision: 0,
};

const papersRoot = (paper) => engagementRoot(paper, 'ledvik-compare-');

async function waitFor(check, what) {
  for (let i = 0; i < 200; ++i) {
    const value = check();
    if (value) return value;
    await sleep(50);
  }
  assert.fail(`waited for ${what}`);
}

const stored = (file) => JSON.parse(readFileSync(file, 'utf8'));
const storedAt = (file, revision) => waitFor(() => {
  const paper = stored(file);
  return paper.revision === revision ? paper : null;
}, `paper revision ${revision}`);

async function openPage(papers) {
  const app = await startProgram({ program: 'ledvik_engagement_setup', env: { LEDVIK_PAPERS_ROOT: papers } });
  const { page } = app;
  await page.getByRole('button', { name: /^Open Opening Balance/ }).click();
  await page.getByRole('heading', { name: 'Opening balances', level: 2 }).waitFor();
  return app;
}

const worksheetLine = (page, key) => page.getByRole('table', { name: 'Account comparison' }).locator(`tr[data-key="${key}"]`);

describe('the comparison worksheet', () => {
  it('with the audited source alone lists its accounts with nothing to choose and no filters', async () => {
    const world = papersRoot(paperWith({ priorSource: sources.priorSource }));
    const app = await openPage(world.papers);
    const { page } = app;
    try {
      await page.getByRole('heading', { name: 'Start with your two trial balances' }).waitFor();
      const table = page.getByRole('table', { name: 'Account comparison' });
      await table.getByText('Waiting for the client file').first().waitFor();
      assert.equal(await table.getByRole('checkbox').count(), 0);
      assert.equal(await page.getByRole('group', { name: 'Show' }).count(), 0);
      assert.ok((await table.locator('tbody tr').count()) >= 10);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });

  it('matches, reviews identities, confirms one-sided accounts and removes a match, each saved as a mapping event', async () => {
    const world = papersRoot(paperWith({ priorSource: sources.priorSource, clientSource: sources.clientSource, mapping: STALE_MAPPING }));
    const app = await openPage(world.papers);
    const { page } = app;
    try {
      await page.getByRole('heading', { name: 'First, confirm account identities' }).waitFor();
      await page.getByText('2 account pairs need a closer look').waitFor();

      // The provisional state in the summary.
      await page.getByText('Accounts and reconciliation totals').click();
      await page.getByText('Accounts with the same code in both files are matched. Your first matching decision saves them with it.').waitFor();

      // "Expand table" shows the worksheet full screen until Escape.
      await page.getByRole('button', { name: 'Expand table' }).click();
      const full = page.getByRole('dialog', { name: 'Account comparison' });
      await full.getByRole('button', { name: 'Exit full screen' }).waitFor();
      await page.keyboard.press('Escape');
      await full.waitFor({ state: 'detached' });

      // A search for a member row's own description keeps its line.
      const search = page.getByRole('searchbox', { name: 'Search accounts' });
      await search.fill('absa');
      await worksheetLine(page, 'exact:1000').waitFor();
      assert.equal(await page.getByRole('table', { name: 'Account comparison' }).locator('tbody tr[data-key]').count(), 1);
      await page.getByText('Totals in this view: 1 · balance sheet · filtered').waitFor();
      await search.fill('');

      // An audited-only line with a line still to explain cannot be matched.
      await page.getByRole('checkbox', { name: 'Select 3000' }).check();
      await page.getByRole('checkbox', { name: 'Select 1000' }).check();
      const bar = page.getByRole('region', { name: 'Selected accounts' });
      await bar.getByText('Only unmatched rows can be matched. Clear the selection or choose rows that are only in one file.').waitFor();
      assert.equal(await bar.getByRole('button', { name: 'Match selected accounts' }).isDisabled(), true);
      await bar.getByRole('button', { name: 'Clear selection' }).click();

      // Two audited-only lines with a reason still need a client-only one.
      await page.getByRole('checkbox', { name: 'Select 3000' }).check();
      await page.getByRole('checkbox', { name: 'Select 3100' }).check();
      await bar.getByLabel('Match reason').fill('Same deposit');
      await bar.getByText('Choose at least one row that is only in the audited file and one that is only in the client file.').waitFor();
      assert.equal(await bar.getByRole('button', { name: 'Match selected accounts' }).isDisabled(), true);
      await bar.getByLabel('Match reason').fill('');
      await bar.getByRole('button', { name: 'Clear selection' }).click();

      // "Needs evidence" with an empty field keeps an identity draft; the mapping is not saved by it.
      await page.getByRole('button', { name: 'Review account identities' }).click();
      let panel = page.getByRole('dialog', { name: 'Review account identity' });
      await panel.getByText('Codes 01-200 and 1200 differ only in formatting, and the account names agree. Equal amounts do not establish identity.').waitFor();
      assert.equal(await panel.getByRole('button', { name: 'Confirm same account' }).isDisabled(), true);
      await panel.getByRole('button', { name: 'Needs evidence' }).click();
      await page.getByText('Identity needs evidence, saved as an incomplete draft. Both original accounts remain visible.').waitFor();
      let onDisk = await storedAt(world.paperFile, 2);
      const identityId = `identity:audited:${PRIOR_ID(5)}:client:${CLIENT_ID(5)}`;
      assert.deepEqual(
        onDisk.explanation.decisions.map((d) => [d.id, d.status, d.kind, d.origin, d.needsEvidence, d.note]),
        [[identityId, 'draft', 'reclassification', 'auditorSelected', true, 'Identity needs source evidence; no treatment confirmed.']],
      );
      assert.deepEqual(onDisk.mapping, STALE_MAPPING);

      // Confirming the identity in the provisional state saves the exact groups with manual:1, the stale mapping to the history;
      // a second click while that save runs changes nothing.
      const queue = page.getByRole('region', { name: 'Accounts needing identity review' });
      await queue.getByRole('button', { name: /^Motor vehicles 01-200 ↔ 1200/ }).click();
      panel = page.getByRole('dialog', { name: 'Review account identity' });
      await panel.getByLabel('Identity evidence and reason').fill('Fixed asset register FA-1 shows one vehicle');
      await panel.getByRole('button', { name: 'Confirm same account' }).evaluate((button) => {
        button.click();
        button.click();
      });
      await page.getByText('Same-account identity confirmed and saved.').waitFor();
      onDisk = await storedAt(world.paperFile, 3);
      await sleep(300);
      assert.equal(stored(world.paperFile).revision, 3);
      assert.equal(onDisk.mapping.revision, 1);
      assert.deepEqual(onDisk.mappingHistory, [STALE_MAPPING]);
      const manual = onDisk.mapping.groups.filter((g) => g.origin === 'manual');
      assert.deepEqual(manual, [
        { clientRowIds: [CLIENT_ID(5)], id: 'manual:1', note: 'Fixed asset register FA-1 shows one vehicle', origin: 'manual', priorRowIds: [PRIOR_ID(5)] },
      ]);
      assert.deepEqual(
        onDisk.mapping.groups.filter((g) => g.origin === 'exact').map((g) => g.id),
        ['exact:1000', 'exact:1100', 'exact:2000', 'exact:4000', 'exact:4100', 'exact:4200', 'exact:5000', 'exact:7000', 'exact:8000'],
      );
      assert.deepEqual(onDisk.mapping.events.map((e) => [e.revision, e.action, e.group.id]), [[1, 'group', 'manual:1']]);

      // Keeping the second pair separate adds two one-sided groups at consecutive revisions; the proposals are gone.
      await page.getByRole('button', { name: 'Review account identities' }).click();
      panel = page.getByRole('dialog', { name: 'Review account identity' });
      await panel.getByText('Codes 9100 and 91.00 differ only in formatting', { exact: false }).waitFor();
      await panel.getByLabel('Identity evidence and reason').fill('Two laptops, invoices 17 and 18');
      await panel.getByRole('button', { name: 'Keep separate' }).click();
      await page.getByText('Identity reviewed: the original accounts remain separate.').waitFor();
      onDisk = await storedAt(world.paperFile, 4);
      assert.deepEqual(
        onDisk.mapping.events.slice(1).map((e) => [e.revision, e.group.id, e.group.priorRowIds, e.group.clientRowIds, e.group.note]),
        [
          [2, 'manual:2', [PRIOR_ID(14)], [], 'Reviewed as separate accounts: Two laptops, invoices 17 and 18'],
          [3, 'manual:3', [], [CLIENT_ID(14)], 'Reviewed as separate accounts: Two laptops, invoices 17 and 18'],
        ],
      );
      await page.getByRole('heading', { name: 'Your balances, side by side' }).waitFor();
      await worksheetLine(page, 'manual:2').getByText('Only in the audited file · confirmed: Reviewed as separate accounts: Two laptops', { exact: false }).waitFor();

      // A client-only line confirmed as only in that file; then it offers only the explanation actions.
      await page.getByRole('checkbox', { name: 'Select 6000' }).check();
      await bar.getByLabel('Match reason').fill('Client suspense, cleared after year end');
      await bar.getByRole('button', { name: 'Confirm it is only in this file' }).click();
      await page.getByText('6000 confirmed as only in one file.').waitFor();
      onDisk = await storedAt(world.paperFile, 5);
      const only = onDisk.mapping.groups.find((g) => g.id === 'manual:4');
      assert.deepEqual([only.priorRowIds, only.clientRowIds], [[], [CLIENT_ID(10)]]);
      await worksheetLine(page, 'manual:4').getByText('Only in the client file · confirmed: Client suspense, cleared after year end').waitFor();
      await page.getByRole('checkbox', { name: 'Select 6000' }).check();
      await bar.getByRole('button', { name: 'Explain selected portions' }).waitFor();
      assert.equal(await bar.getByRole('button', { name: 'Match selected accounts' }).count(), 0);
      assert.equal(await bar.getByRole('button', { name: 'Confirm it is only in this file' }).count(), 0);
      await bar.getByRole('button', { name: 'Clear selection' }).click();

      // Removing an exact pair's match adds an unmap event; the pair is not proposed again.
      await worksheetLine(page, 'exact:4100').getByRole('button', { name: 'Details' }).click();
      await page.getByRole('button', { name: 'Remove this match' }).click();
      await page.getByText('Match removed for 4100.').waitFor();
      onDisk = await storedAt(world.paperFile, 6);
      const last = onDisk.mapping.events.at(-1);
      assert.deepEqual([last.revision, last.action, last.group.id], [5, 'unmap', 'exact:4100']);
      assert.equal(onDisk.mapping.groups.some((g) => g.id === 'exact:4100'), false);
      await worksheetLine(page, `audited:${PRIOR_ID(9)}`).waitFor();
      await page.getByRole('button', { name: 'All accounts' }).click();
      await worksheetLine(page, `client:${CLIENT_ID(7)}`).waitFor();

      // An account's class saved into the closing review; one the stored paper refuses keeps the previous classification.
      await page.getByText('Classification review and source evidence').click();
      await page.getByLabel('Class of 3000 (audited)').selectOption('otherEquity');
      await page.getByText('Classification saved.', { exact: true }).waitFor();
      onDisk = await storedAt(world.paperFile, 7);
      assert.deepEqual(onDisk.closing.priorReview.accountClasses, { [PRIOR_ID(6)]: 'otherEquity' });
      assert.deepEqual([onDisk.closing.revision, onDisk.closing.confirmationKey], [1, null]);
      const args = { root: world.papers, clientName: 'Acme', yearEnd: '2025-02-28' };
      const other = await app.invoke('load_opening_balance_setup', args);
      assert.equal(other.ok, true, JSON.stringify(other));
      const second = await app.invoke('save_opening_balance_setup', { ...args, paper: { ...other.value, engagementType: 'initial' } });
      assert.equal(second.ok, true, JSON.stringify(second));
      await page.getByLabel('Class of 1000 (audited)').selectOption('otherEquity');
      await page.getByRole('alert').getByText('Classification could not be saved. The previous classification is still in use.').waitFor();
      assert.deepEqual(stored(world.paperFile).closing.priorReview.accountClasses, { [PRIOR_ID(6)]: 'otherEquity' });
    } finally {
      await app.stop();
      world.cleanup();
    }
  });
});

describe('the explanation workspace', () => {
  it('keeps drafts, confirms, edits and undoes allocations, confirms a reclass, rejects a suggestion and asks before leaving', async () => {
    const world = papersRoot(paperWith({ priorSource: sources.priorSource, clientSource: sources.clientSource }));
    const app = await openPage(world.papers);
    const { page } = app;
    try {
      // Three lines handed over from the worksheet start an editor chosen by the auditor.
      await page.getByRole('checkbox', { name: 'Select 1000' }).check();
      await page.getByRole('checkbox', { name: 'Select 2000' }).check();
      await page.getByRole('checkbox', { name: 'Select 3000' }).check();
      await page.getByRole('button', { name: 'Explain selected portions' }).click();
      const editor = page.getByRole('region', { name: 'Explanation editor' });
      const allocation = editor.getByRole('table', { name: 'Original balances and signed allocation · audited − client' });
      await allocation.waitFor();
      assert.equal(await allocation.locator('tbody tr').count(), 3);
      await editor.getByText('Selected accounts', { exact: true }).waitFor();

      // A "Needs evidence" draft: kind reclassification, marked as needing evidence; its lines read so.
      await editor.getByRole('radio', { name: 'Needs evidence' }).check();
      await editor.getByLabel('Reason').fill('Waiting for the bank letter');
      await editor.getByRole('button', { name: 'Save incomplete draft' }).click();
      await page.getByText('Incomplete explanation draft saved. Its amounts are not allocated.').waitFor();
      let onDisk = await storedAt(world.paperFile, 2);
      const draft = onDisk.explanation.decisions[0];
      assert.deepEqual([draft.status, draft.kind, draft.origin, draft.needsEvidence, draft.members.length], ['draft', 'reclassification', 'auditorSelected', true, 3]);
      const remaining = page.getByRole('table', { name: 'Remaining differences' });
      await remaining.getByText('Bank 1000 · Needs evidence').waitFor();

      // The tab bar reopens the first stored draft.
      await page.getByRole('button', { name: 'Back to Compare' }).click();
      await page.getByRole('heading', { name: 'First, confirm account identities' }).waitFor();
      await page.getByRole('tab', { name: '2 Differences' }).click();
      await allocation.waitFor();
      assert.equal(await allocation.locator('tbody tr').count(), 3);
      assert.equal(await editor.getByLabel('Reason').inputValue(), 'Waiting for the bank letter');

      // 60.005 in a section of whole cents passes the editor but the confirmation is refused.
      await remaining.getByRole('checkbox', { name: 'Choose 3000' }).uncheck();
      await remaining.getByRole('checkbox', { name: 'Choose 2000' }).uncheck();
      await remaining.getByRole('checkbox', { name: 'Choose 5000' }).check();
      await editor.getByRole('radio', { name: 'Presentation only, no journal' }).check();
      await editor.getByLabel('Reason').fill('Bank charges posted to wages in the client ledger');
      await editor.getByLabel('Supporting evidence').fill('WP 12');
      await editor.getByLabel('Reviewed by').fill('Thandi');
      await editor.getByLabel('Allocate 1000').fill('60.005');
      await editor.getByLabel('Allocate 5000').fill('-60.005');
      await editor.getByRole('button', { name: 'Confirm explanation' }).click();
      await page.getByRole('alert').getByText('Enter signed amounts in whole cents. An incomplete amount can be saved as a draft.').waitFor();
      assert.equal(stored(world.paperFile).revision, 2);

      // 100 and -60 do not balance until the first is split to 60.
      await remaining.getByRole('checkbox', { name: 'Choose 5000' }).uncheck();
      await remaining.getByRole('checkbox', { name: 'Choose 2000' }).check();
      await editor.getByLabel('Allocate 1000').fill('100');
      await editor.getByLabel('Allocate 2000').fill('-60');
      await editor.getByText('The selected signed portions must balance within this treatment.').waitFor();
      assert.equal(await editor.getByRole('button', { name: 'Confirm explanation' }).isDisabled(), true);
      await editor.getByLabel('Allocate 1000').fill('60');
      await editor.getByRole('button', { name: 'Confirm explanation' }).click();
      await page.getByText('Explanation confirmed and saved. The original balances remain unchanged.').waitFor();
      onDisk = await storedAt(world.paperFile, 3);
      const confirmed = onDisk.explanation.decisions.find((d) => d.status === 'confirmed');
      assert.deepEqual(
        confirmed.members.map((m) => [m.key, m.allocated]),
        [
          ['exact:1000', '60'],
          ['exact:2000', '-60'],
        ],
      );
      assert.deepEqual([confirmed.id, confirmed.origin], [draft.id, 'auditorSelected']);

      // Editing the allocation records an unconfirm and a confirm with the same id.
      const saved = page.getByRole('region', { name: 'Saved explanations' });
      await saved.getByRole('button', { name: 'Edit allocation' }).click();
      await editor.getByRole('heading', { name: 'Edit this allocation' }).waitFor();
      await editor.getByRole('button', { name: 'Save reviewed allocation' }).click();
      await page.getByText('Explanation confirmed and saved. The original balances remain unchanged.').waitFor();
      onDisk = await storedAt(world.paperFile, 4);
      assert.deepEqual(
        onDisk.explanation.events.slice(-2).map((e) => [e.action, e.decision.id, e.decision.note]),
        [
          ['unconfirm', draft.id, 'Allocation edited by the auditor'],
          ['confirm', draft.id, 'Bank charges posted to wages in the client ledger'],
        ],
      );

      // Undoing releases only its portions: Bank has its whole 100 again.
      await remaining.locator('tr', { hasText: 'Bank 1000' }).getByText('40.00').waitFor();
      await saved.getByRole('button', { name: 'Undo allocation' }).click();
      await page.getByText('Allocation undone and saved. Only its portion has been released.').waitFor();
      onDisk = await storedAt(world.paperFile, 5);
      assert.deepEqual([onDisk.explanation.events.at(-1).action, onDisk.explanation.events.at(-1).decision.note], ['unconfirm', 'Allocation withdrawn by the auditor']);
      await remaining.locator('tr', { hasText: 'Bank 1000' }).getByText('100.00').waitFor();
      await remaining.locator('tr', { hasText: 'Trade creditors 2000' }).getByText('(60.00)').waitFor();

      // A quick reclass with no separate document.
      const reclassCard = page.getByRole('article').filter({ hasText: 'Prepaid rent' });
      await reclassCard.getByRole('button', { name: 'Confirm reclass' }).click();
      const quick = reclassCard.getByRole('region', { name: 'Who is confirming this reclass' });
      assert.equal(await quick.getByRole('button', { name: 'Save confirmation' }).isDisabled(), true);
      await quick.getByLabel('Confirmed by').fill('Thandi');
      await quick.getByLabel('No separate document exists', { exact: false }).check();
      await quick.getByRole('button', { name: 'Save confirmation' }).click();
      await page.getByText('Reclass confirmed and saved. Original balances remain unchanged; no journal is proposed.').waitFor();
      onDisk = await storedAt(world.paperFile, 6);
      const reclass = onDisk.explanation.decisions.at(-1);
      assert.deepEqual(
        [reclass.status, reclass.origin, reclass.evidence.reference, reclass.evidence.reviewedBy, reclass.members.map((m) => m.key)],
        ['confirmed', 'suggested', 'None supplied: confirmed against the displayed imported trial-balance rows only.', 'Thandi', ['exact:4000', 'exact:5000']],
      );
      assert.ok(reclass.note.startsWith('Confirmed by Thandi on '), reclass.note);

      // A rejected suggestion leaves the cards.
      const advancesCard = page.getByRole('article').filter({ hasText: 'Staff advances' });
      await advancesCard.getByRole('button', { name: 'Not a match' }).click();
      await advancesCard.getByLabel('Why is this not a match?').fill('Advances and accruals are unrelated');
      await advancesCard.getByRole('button', { name: 'Save rejection' }).click();
      await page.getByText('Suggestion rejected and saved. The differences remain open.').waitFor();
      onDisk = await storedAt(world.paperFile, 7);
      assert.equal(onDisk.explanation.decisions.at(-1).status, 'rejected');
      await advancesCard.waitFor({ state: 'detached' });
      await page.getByText('No unambiguous reclass groups are ready in this view. Review the remaining accounts below.').waitFor();

      // A pending edit asks before going back; cancelling it first does not.
      await remaining.locator('tr', { hasText: 'Bank 1000' }).getByRole('button', { name: 'Review difference' }).click();
      await editor.getByLabel('Reason').fill('Still looking');
      await page.getByRole('button', { name: 'Back to Compare' }).click();
      const unsaved = page.getByRole('dialog', { name: 'Unsaved explanation' });
      await unsaved.getByText('Your pending explanation has not been confirmed or saved.').waitFor();
      await unsaved.getByRole('button', { name: 'Continue editing' }).click();
      assert.equal(await unsaved.count(), 0);
      await editor.getByRole('button', { name: 'Cancel pending edit' }).click();
      await page.getByRole('button', { name: 'Back to Compare' }).click();
      await page.getByRole('heading', { name: 'First, confirm account identities' }).waitFor();
      assert.equal(await unsaved.count(), 0);
    } finally {
      await app.stop();
      world.cleanup();
    }
  });
});
