// The balance window's item testing stage in Chromium through the real
// program: a saved paper with its trial balance, accounts and ledger is put
// in the scratch papers root, then items are added, chosen, worked and
// saved, and read back from disk.

import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { contextBasis, itemOf, paperOf } from './balance-papers.mjs';
import { openPaper, openWindow, statusReads, world } from './balance-window.mjs';

const paperFile = (w, kind) => join(w.folder, `balance-${kind}-paper.json`);
const put = (w, paper) => writeFileSync(paperFile(w, paper.kind), `${JSON.stringify(paper, null, 2)}\n`);
const onDisk = (w, kind) => JSON.parse(readFileSync(paperFile(w, kind), 'utf8'));

async function toItems(page) {
  await page.getByRole('navigation', { name: 'Stages' }).getByRole('button', { name: 'Item testing' }).click();
  return page.getByRole('region', { name: 'One item, one audit story' });
}

const chooserLabels = (stage) => stage.getByLabel('Item', { exact: true }).locator('option').allTextContents();
const eyebrow = (stage) => stage.locator('.bp-item-summary .wp-eyebrow');
const summaryLine = (stage) => stage.locator('.bp-item-line');
const journeyRow = (stage, label) => stage.getByRole('table', { name: 'Prepayment journey' }).locator('tr').filter({ has: stage.page().getByText(label, { exact: true }) });

async function saved(page) {
  await page.getByRole('button', { name: 'Save paper' }).click();
  await statusReads(page, 'Paper saved and read back.');
}

describe('balance item testing', () => {
  it('adds a prepaid service, fills it from the ledger, allocates the service and keeps it all on disk', async () => {
    const w = world();
    put(
      w,
      paperOf('prepayments', [{ accountCode: '8400', accountName: 'Prepaid insurance', current: '4010.96', prior: '0' }], ['8400'], {
        ledger: {
          label: 'the cleaned general ledger',
          origin: 'engagement-gl',
          fileName: 'cleaned-gl.interchange.json',
          rawText: '',
          fingerprint: 'b'.repeat(64),
          bytes: [],
          grid: {
            sheetName: 'General ledger',
            rows: [
              ['Date', 'Account', 'Description', 'Reference', 'Debit', 'Credit'],
              ['2024-07-01', '8400', 'Insurance premium paid', 'INV1', '12000.00', ''],
              ['2025-02-28', '8400', 'Insurance released', 'J5', '', '7989.04'],
              ['2024-07-01', '6100', 'Rent', 'J6', '900.00', ''],
            ],
          },
        },
      }),
    );
    let app = await openWindow(w);
    try {
      const { page } = app;
      await openPaper(page);
      await statusReads(page, 'Saved paper opened.');
      const stage = await toItems(page);
      await stage
        .getByText('No item is open. Add one here. A selection needs a named item on a selected account. The cleaned ledger stays on the reconciliation and does not create these items.', { exact: true })
        .waitFor();
      assert.deepEqual(await chooserLabels(stage), ['Choose an item']);

      // The first item on the account takes the comparative as its opening and its blank movements from the ledger.
      await stage.getByRole('button', { name: 'Add another item' }).click();
      await stage.locator('.bp-item-notice').waitFor();
      assert.equal(
        await stage.locator('.bp-item-notice').textContent(),
        'Blank movement lines were filled from the general ledger. Advances R12,000.00, Repayments R7,989.04. Set to R0.00 because the general ledger has no movement on that line: Other movement. Interest wording stays in Interest, not in principal. These figures are a suggestion until you confirm them.',
      );
      assert.deepEqual(await chooserLabels(stage), ['Choose an item', '1. Unnamed item']);
      assert.equal(await eyebrow(stage).textContent(), 'POPULATION ITEM · SELECTION NOT CURRENT');
      assert.equal(await summaryLine(stage).textContent(), 'Unnamed item · account 8400 · book closing unknown · not selected');
      assert.equal(await stage.getByLabel('Book opening', { exact: true }).inputValue(), '0');
      assert.equal(await stage.getByLabel('Service paid this year', { exact: true }).inputValue(), '12,000');
      assert.equal(await stage.getByLabel('Released or consumed', { exact: true }).inputValue(), '7,989.04');
      assert.equal(
        await stage.locator('.bp-opening-help').textContent(),
        'Prior-year trial balance for account 8400 at 29/02/2024: R0.00. The book opening agrees to it.',
      );
      assert.equal(await stage.getByRole('link', { name: 'Read from the GL' }).count(), 2);
      assert.deepEqual(await stage.getByRole('region', { name: 'Service paid this year read from the general ledger' }).locator('li').allTextContents(), [
        '01/07/2024 · INV1 · Insurance premium paid · R12,000.00',
      ]);

      await stage.getByLabel('Counterparty / supplier', { exact: true }).fill('Sure Insure');
      assert.deepEqual(await chooserLabels(stage), ['Choose an item', '1. Sure Insure']);
      await stage.getByLabel('Book closing', { exact: true }).fill('4010.96');
      assert.equal(await stage.locator('.bp-figures').textContent(), 'Movement-derived closing: R4,010.96 · Book difference: R0.00');

      // Confirming the suggestion needs a name.
      const confirmButton = stage.getByRole('button', { name: 'Confirm these movements' });
      assert.equal(await confirmButton.isDisabled(), true);
      await stage.getByLabel('Confirmed by', { exact: true }).fill('Thandi Mokoena');
      await confirmButton.click();
      await stage.getByText('Confirmed by Thandi Mokoena. These movements now count as a performed procedure.', { exact: true }).waitFor();
      assert.match(await stage.locator('.bp-confirmed').textContent(), /^Confirmed by Thandi Mokoena at \d{1,2} [A-Z][a-z]{2} \d{4}, \d{2}:\d{2}\.$/);

      // Equal daily service over 365 days, 243 of them used by the year end.
      await stage.getByLabel('First service day (included)', { exact: true }).fill('2024-07-01');
      await stage.getByLabel('Last service day (included)', { exact: true }).fill('2025-06-30');
      await stage.getByLabel('Actual service delivery pattern', { exact: true }).fill('Cover runs evenly over the policy year');
      await stage.getByText('Choose how the service is used. Equal days across the period, or the dates the service is delivered. Nothing is assumed.', { exact: true }).waitFor();
      await stage.getByLabel('Allocation method', { exact: true }).selectOption({ label: 'Agreement supports equal daily service' });
      await stage.getByLabel('Supported service cost', { exact: true }).fill('12000');
      await stage.getByText('Confirm the service pattern and supporting evidence.', { exact: true }).waitFor();
      await stage.getByLabel('Service cost and pattern evidence', { exact: true }).fill('Policy schedule PS-2024');
      await stage.getByRole('table', { name: 'Prepayment journey' }).waitFor();
      for (const [label, mark, amount] of [
        ['Opening', 'Agrees', 'R0.00'],
        ['Additions', 'From the ledger', 'R12,000.00'],
        ['Amounts that reduce the prepayment', 'From the ledger', 'R7,989.04'],
        ['Released to expense', 'Check', 'R7,989.04'],
        ['Books less the release', 'Agrees', 'R0.00'],
        ['Remaining benefit', 'Check', 'R4,010.96'],
        ['Book less remaining benefit', 'Agrees', 'R0.00'],
        ['Trial balance less remaining benefit', 'Agrees', 'R0.00'],
        ['Current portion', 'Check', 'R4,010.96'],
        ['Non-current portion', 'Check', 'R0.00'],
        ['Expiry', 'Check', 'R4,010.96'],
      ]) {
        const cells = await journeyRow(stage, label).locator('td').allTextContents();
        assert.deepEqual(cells.slice(1), [mark, amount], label);
      }
      assert.equal(
        await stage.locator('.bp-journey-basis').textContent(),
        'Equal daily service; first and last service days included; service through year end consumed; nearest-cent half-up rounding.',
      );

      // Dated external support with one explained reconciling item.
      await stage.getByLabel('External balance', { exact: true }).fill('4000');
      assert.equal(await stage.locator('.bp-external-difference').textContent(), 'External difference after recorded items: R10.96');
      await stage.getByRole('button', { name: 'Add explicit reconciling item' }).click();
      await stage.getByLabel('Reconciling item 1 amount', { exact: true }).fill('10.96');
      await stage.getByLabel('Reconciling item 1 explanation', { exact: true }).fill('Stamp duty billed separately');
      await stage.getByLabel('Reconciling item 1 evidence', { exact: true }).fill('Invoice SD-9');
      assert.equal(await stage.locator('.bp-external-difference').textContent(), 'External difference after recorded items: R0.00');

      // One procedure answered.
      const rights = stage.getByRole('region', { name: 'Service entitlement and existence' });
      await rights.getByLabel('Work performed', { exact: true }).fill('Inspected the policy and the premium invoice');
      await rights.getByLabel('Results, differences and explanations', { exact: true }).fill('No differences');
      await rights.getByLabel('Evidence / actual tested-elsewhere reference', { exact: true }).fill('WP 8400/1');
      await rights.getByLabel('Status', { exact: true }).selectOption({ label: 'Completed' });
      assert.equal(await stage.locator('.bp-item-page h3').first().textContent(), 'Item background · 0 of 7 filled');
      await stage.getByLabel('Service or benefit purchased', { exact: true }).fill('Annual asset insurance');
      assert.equal(await stage.locator('.bp-item-page h3').first().textContent(), 'Item background · 1 of 7 filled');

      await saved(page);
      const [kept] = onDisk(w, 'prepayments').items;
      assert.equal(kept.counterparty, 'Sure Insure');
      assert.deepEqual(
        [kept.opening, kept.advances, kept.repayments, kept.interest, kept.fees, kept.otherMovement, kept.closing],
        ['0', '12000', '-7989.04', '0', '0', '0', '4010.96'],
      );
      assert.equal(kept.movementSuggestion.confirmedBy, 'Thandi Mokoena');
      assert.deepEqual(Object.keys(kept.movementSuggestion.fields).sort(), ['advances', 'repayments']);
      assert.deepEqual(kept.prepayment, { method: 'daily', cost: '12000', evidence: 'Policy schedule PS-2024', allocations: [] });
      assert.deepEqual([kept.serviceStart, kept.serviceEnd], ['2024-07-01', '2025-06-30']);
      assert.deepEqual(kept.reconcilingItems.map(({ amount, explanation, evidence }) => [amount, explanation, evidence]), [['10.96', 'Stamp duty billed separately', 'Invoice SD-9']]);
      assert.equal(kept.externalBalance, '4000');
      assert.deepEqual(
        [kept.responses.rights.status, kept.responses.rights.work, kept.responses.rights.evidence],
        ['completed', 'Inspected the policy and the premium invoice', 'WP 8400/1'],
      );
      assert.equal(kept.purpose, 'Annual asset insurance');

      // A second item on the same account gets no suggestion and no opening; removing it keeps a snapshot.
      await stage.getByRole('button', { name: 'Add another item' }).click();
      await stage.getByLabel('Item', { exact: true }).locator('option', { hasText: '2. Unnamed item' }).waitFor({ state: 'attached' });
      assert.equal(await stage.locator('.bp-item-notice').count(), 0);
      assert.equal(await stage.getByLabel('Book opening', { exact: true }).inputValue(), '');
      assert.equal(
        await stage.locator('.bp-opening-help').textContent(),
        'Prior-year trial balance for account 8400 at 29/02/2024: R0.00. This account holds more than one item, so the opening is not taken over for you.',
      );
      await stage.getByLabel('Item', { exact: true }).selectOption({ label: '1. Sure Insure' });
      assert.equal(await stage.getByLabel('Counterparty / supplier', { exact: true }).inputValue(), 'Sure Insure');
      await stage.getByLabel('Item', { exact: true }).selectOption({ label: '2. Unnamed item' });
      await stage.getByRole('button', { name: 'Remove this item' }).click();
      await stage
        .getByText('Remove Unnamed item? A snapshot of the paper as it stands stays in the retained history, and a selection that used this item must be recorded again.', { exact: true })
        .waitFor();
      await stage.getByRole('button', { name: 'Yes, remove this item' }).click();
      await stage.getByText('Item removed. A snapshot of it stays in the retained history.', { exact: true }).waitFor();
      assert.deepEqual(await chooserLabels(stage), ['Choose an item', '1. Sure Insure']);
      await saved(page);
      const afterRemoval = onDisk(w, 'prepayments');
      assert.equal(afterRemoval.items.length, 1);
      assert.deepEqual(afterRemoval.history.map((h) => [h.reason, h.paper.items.length]), [['Item without a name removed', 2]]);
    } finally {
      await app.stop();
    }

    // Opened again, the first item is open with its allocation worked out.
    app = await openWindow(w);
    try {
      const { page } = app;
      await openPaper(page);
      await statusReads(page, 'Saved paper opened.');
      const stage = await toItems(page);
      assert.equal(await stage.getByLabel('Counterparty / supplier', { exact: true }).inputValue(), 'Sure Insure');
      assert.equal(await stage.getByLabel('Released or consumed', { exact: true }).inputValue(), '7,989.04');
      assert.deepEqual((await journeyRow(stage, 'Remaining benefit').locator('td').allTextContents()).slice(1), ['Check', 'R4,010.96']);

      // Dated deliveries must add up to the cost exactly; no residual is plugged.
      await stage.getByLabel('Allocation method', { exact: true }).selectOption({ label: 'Dated service deliveries / milestones' });
      await stage.getByText('Every dated service allocation needs a valid date, nonnegative amount and evidence.', { exact: true }).waitFor();
      for (const [n, date, amount] of [
        [1, '2024-07-01', '7989.04'],
        [2, '2025-04-01', '4000'],
      ]) {
        await stage.getByRole('button', { name: 'Add service delivery' }).click();
        await stage.getByLabel(`Delivery ${n} date`, { exact: true }).fill(date);
        await stage.getByLabel(`Delivery ${n} amount`, { exact: true }).fill(amount);
        await stage.getByLabel(`Delivery ${n} evidence`, { exact: true }).fill(`Delivery note ${n}`);
      }
      await stage.getByText('Dated service allocations must agree exactly to the supported cost. No residual is plugged.', { exact: true }).waitFor();
      await stage.getByLabel('Delivery 2 amount', { exact: true }).fill('4010.96');
      await stage.getByText('Dated supported service deliveries; deliveries on or before year end consumed.', { exact: true }).waitFor();
      assert.deepEqual((await journeyRow(stage, 'Released to expense').locator('td').allTextContents()).slice(1), ['Check', 'R7,989.04']);
      assert.deepEqual((await journeyRow(stage, 'Current portion').locator('td').allTextContents()).slice(1), ['Check', 'R4,010.96']);
      await stage.getByRole('button', { name: 'Remove delivery 2' }).click();
      await stage.getByText('Dated service allocations must agree exactly to the supported cost. No residual is plugged.', { exact: true }).waitFor();
      assert.equal(await stage.getByLabel('Delivery 2 date', { exact: true }).count(), 0);

      // A suggested line changed by hand leaves the suggestion, and the confirmation goes with it.
      await stage.getByLabel('Released or consumed', { exact: true }).fill('8000');
      assert.equal(await stage.getByLabel('Released or consumed', { exact: true }).inputValue(), '8000');
      await stage.getByLabel('Book closing', { exact: true }).focus();
      assert.equal(await stage.getByLabel('Released or consumed', { exact: true }).inputValue(), '8,000');
      assert.equal(await stage.getByRole('link', { name: 'Read from the GL' }).count(), 1);
      assert.equal(await stage.getByRole('region', { name: 'Released or consumed read from the general ledger' }).count(), 0);
      await stage.getByRole('button', { name: 'Confirm these movements' }).waitFor();
      assert.equal(await stage.locator('.bp-confirmed').count(), 0);
      assert.equal(await stage.locator('.bp-figures').textContent(), 'Movement-derived closing: R4,000.00 · Book difference: R10.96');
      await stage.getByRole('button', { name: 'Fill from the GL' }).click();
      await stage.getByText('The movement lines already have amounts. They were left as typed.', { exact: true }).waitFor();
    } finally {
      await app.stop();
    }
  });

  it('shows a payable item as the amount owed, its selection state, and archives a selection an edit makes stale', async () => {
    const w = world();
    const lines = [{ accountCode: '9100/201', accountName: 'Loan from Parent Ltd', current: '-170000', prior: '-100000' }];
    const paper = paperOf('loans-from-group', lines, ['9100/201'], {
      items: [
        itemOf('item-a', '9100/201', 'Parent Ltd', '-120000.00', { selectionReason: 'Largest loan' }),
        itemOf('item-b', '9100/201', 'Sister Co', '-50000'),
      ],
    });
    paper.selection = { basis: contextBasis(paper), method: 'targeted', reason: 'Largest loan', seed: '', ids: ['item-a'], created: '2025-03-01T08:00:00.000Z' };
    put(w, paper);
    const app = await openWindow(w, 'loans-from-group');
    try {
      const { page } = app;
      await openPaper(page);
      await statusReads(page, 'Saved paper opened.');
      const stage = await toItems(page);
      assert.deepEqual(await chooserLabels(stage), ['Choose an item', '1. Parent Ltd', '2. Sister Co']);
      assert.equal(await eyebrow(stage).textContent(), 'SELECTED FOR TESTING');
      assert.equal(await summaryLine(stage).textContent(), 'Parent Ltd · account 9100/201 · book closing R120,000.00 · selected for testing');
      assert.equal(await stage.getByLabel('Book closing', { exact: true }).inputValue(), '120,000');
      assert.equal(await stage.getByLabel('Group relationship / related-party assessment', { exact: true }).count(), 1);
      assert.equal(await stage.getByRole('region', { name: 'Group relationship and completeness' }).count(), 1);
      assert.equal(await stage.getByRole('region', { name: 'Service allocation' }).count(), 0);
      // The only selected item has no next one.
      assert.equal(await stage.getByRole('button', { name: 'Next selected item' }).isDisabled(), true);
      await stage.getByLabel('Item conclusion', { exact: true }).fill('The loan is owed to the parent as recorded.');
      await stage.getByLabel('Prepared / reviewed by', { exact: true }).fill('AB');
      assert.equal(await stage.locator('.bp-signoff').textContent(), 'Item sign-off missing or stale.');
      await stage.getByRole('button', { name: 'Record item sign-off' }).click();
      assert.equal(await stage.locator('.bp-signoff').textContent(), 'Sign-off relates to current inputs.');

      await stage.getByLabel('Item', { exact: true }).selectOption({ label: '2. Sister Co' });
      assert.equal(await eyebrow(stage).textContent(), 'POPULATION ITEM · SELECTION NOT CURRENT');
      assert.equal(await summaryLine(stage).textContent(), 'Sister Co · account 9100/201 · book closing R50,000.00 · not selected');

      // Typed without a minus over a credit, the figure stays a credit; the selection no longer fits the paper.
      await stage.getByLabel('Book closing', { exact: true }).fill('60000');
      assert.equal(await summaryLine(stage).textContent(), 'Sister Co · account 9100/201 · book closing R60,000.00 · not selected');
      await stage.getByLabel('Repayments', { exact: true }).fill('-2500');
      await stage.getByLabel('Item', { exact: true }).selectOption({ label: '1. Parent Ltd' });
      assert.equal(await eyebrow(stage).textContent(), 'POPULATION ITEM · SELECTION NOT CURRENT');
      assert.equal(await stage.locator('.bp-signoff').textContent(), 'Item sign-off missing or stale.');
      await saved(page);
      const kept = onDisk(w, 'loans-from-group');
      assert.deepEqual(kept.items.map((i) => [i.closing, i.repayments]), [['-120000.00', ''], ['-60000', '-2500']]);
      assert.deepEqual(kept.history.map((h) => [h.reason, h.paper.items[1].closing]), [['Inputs or evidence changed after selection or sign-off', '-50000']]);
      assert.equal(kept.history[0].paper.items[0].signoffBasis, kept.items[0].signoffBasis);
      assert.notEqual(kept.items[0].signoffBasis, '');
      assert.deepEqual(kept.selection.ids, ['item-a']);

      await stage.getByRole('button', { name: 'Continue to review' }).click();
      await page.getByRole('region', { name: 'Review the whole paper' }).waitFor();
    } finally {
      await app.stop();
    }
  });
});
