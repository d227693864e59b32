// The lease program's "Entity prime" panel through the real program, on a
// workspace and register written before the start: published rows against
// the saved history, pasted rows replacing them, an undated manual row, the
// follower review with a blocked lease and bank instalments, a failed and a
// successful confirm, and a bank answer that arrives after the panel closed.
// The bank downloads are answered by routes with hand-written pages; the
// previews and the apply are the program's own.

import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { fieldDescription, isolatedEnvironment, startProgram } from './harness.mjs';
import { openPrimePanel, writePrimeWorld } from './lease-helpers.mjs';
import { assertApart } from './layout-checks.mjs';
import { routeCommands } from './command-routes.mjs';

const workspaceOf = (data) => JSON.parse(readFileSync(join(data, 'ledvik_workspace.json'), 'utf8'));

const fnbPage = (rows) => `<!doctype html><html><body>
<h2>Prime Lending Rate</h2><p>Published at 2026-05-30 08:00</p>
<table><tr><td>Prime</td><td>11.25 %</td></tr></table>
<h3>Historical Prime Rates</h3>
<table><tr><th>Date</th><th>Rate</th></tr>${rows.map(([d, p]) => `<tr><td>${d}</td><td>${p}</td></tr>`).join('')}</table>
</body></html>`;

const answer = (route, reply) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(reply) });
// A download's answer as the program sends one: the page's bytes raw after a
// trailer that names where they stand, never a list of numbers.
const bytesAnswer = (route, text) => {
  const trailer = Buffer.from(JSON.stringify({ value: null, runs: [[[], Buffer.byteLength(text, 'utf8')]] }));
  return route.fulfill({
    status: 200,
    contentType: `application/x-ledvik-bytes; trailer=${trailer.length}`,
    body: Buffer.concat([trailer, Buffer.from(text, 'utf8')]),
  });
};
const requestOf = (route) => JSON.parse(route.request().postData()).args.request;

describe('lease entity prime panel', () => {
  const isolation = isolatedEnvironment();
  const data = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules');
  writePrimeWorld(data);
  let app;
  let panel;
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  const openPanel = async (page) => {
    panel = await openPrimePanel(page);
    return panel;
  };

  it('keeps a published row equal to a saved one unticked, and pasting replaces the published rows', async () => {
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    const { page } = app;
    await page.getByRole('button', { name: /^01 Acme/ }).click();
    await page.getByRole('heading', { name: 'Lease register' }).waitFor();
    await openPanel(page);
    await panel.getByText('Acme · Interest rates').waitFor();
    await panel.getByText('Currently saved: 11.25% from 01/09/2026. Identical saved dates stay visible but unticked.').waitFor();
    // The bank buttons stand apart, side by side or on their own rows.
    const bankButtons = ['Get published prime', 'Get Absa current quote', 'Open bank prime page', 'Open Absa prime page'];
    await assertApart(
      bankButtons.map((name) => panel.getByRole('button', { name })),
      bankButtons,
    );
    // So do the history's own controls: adding a date, the paste box with its label, and using the paste.
    await assertApart(
      [panel.getByRole('button', { name: 'Add a prime date' }), panel.locator('label', { hasText: 'Paste dated history' }), panel.getByRole('button', { name: 'Use pasted history' })],
      ['Add a prime date', 'Paste dated history', 'Use pasted history'],
    );

    await routeCommands(page, (route, name) =>
      name === 'fetch_published_prime'
        ? bytesAnswer(route, fnbPage([['01/09/2026', '11.25%'], ['01/01/2026', '10.75%'], ['01/06/2025', '10.00%']]))
        : route.continue(),
    );
    await panel.getByRole('button', { name: 'Get published prime' }).click();
    await panel.getByRole('button', { name: 'Refresh history' }).waitFor();
    await panel.getByText('Published 30/05/2026 — not an effective date').waitFor();
    await page.unrouteAll();

    assert.equal(await panel.getByRole('checkbox', { name: 'Include 01/09/2026' }).isChecked(), false, 'equal to the saved row');
    assert.equal(await panel.getByRole('checkbox', { name: 'Include 01/01/2026' }).isChecked(), true, 'another percent on a saved date');
    assert.equal(await panel.getByRole('table', { name: '2026' }).getByRole('textbox', { name: 'Prime %' }).first().inputValue(), '10.75');
    assert.equal(await panel.getByRole('checkbox', { name: 'Include 01/06/2025' }).isChecked(), true);
    // A row's calendar button stands clear of its rate box.
    const dated = panel.getByRole('table', { name: '2026' }).getByRole('row').nth(1);
    await assertApart([dated.getByRole('button', { name: 'Open calendar' }), dated.getByRole('textbox', { name: 'Prime %' })], ['Open calendar', 'Prime %']);

    await panel.getByLabel('Paste dated history').fill('31/01/2026 10.50%');
    await panel.getByRole('button', { name: 'Use pasted history' }).click();
    await panel.getByRole('checkbox', { name: 'Include 31/01/2026' }).waitFor();
    assert.equal(await panel.getByRole('checkbox', { name: 'Include 01/06/2025' }).count(), 0, 'the published rows are gone');
    assert.equal(await panel.getByRole('checkbox', { name: 'Include 01/01/2026' }).isChecked(), false, 'the saved row is back');
    assert.equal(await panel.getByRole('table', { name: '2026' }).getByRole('textbox', { name: 'Prime %' }).first().inputValue(), '10.50');
    assert.equal(await panel.getByRole('checkbox', { name: 'Include 31/01/2026' }).isChecked(), true);

    await panel.getByLabel('Paste dated history').fill('31 Sept 2025 11%');
    await panel.getByRole('button', { name: 'Use pasted history' }).click();
    await panel.getByRole('alert').filter({ hasText: 'Line 1: use a date and one rate, for example 31/01/2025 11.00%. Nothing has been saved.' }).waitFor();
    await panel.getByRole('checkbox', { name: 'Include 31/01/2026' }).waitFor();
  });

  it('sends no undated row, blocks a stepped lease, and refuses "0" or "abc" as a bank instalment and sends no override', async () => {
    const { page } = app;
    await panel.getByRole('button', { name: 'Add a prime date' }).click();
    await panel.getByRole('button', { name: 'Undated rows (1)' }).waitFor();
    assert.equal(await panel.getByRole('checkbox', { name: 'Include undated row' }).isChecked(), true);

    const previews = [];
    let seen = () => {};
    await routeCommands(page, async (route, name) => {
      if (name !== 'preview_entity_prime') return route.continue();
      previews.push(requestOf(route));
      await route.continue();
      seen();
    });
    const nextPreview = () => new Promise((done) => (seen = done));
    await assertApart([panel.getByRole('button', { name: 'Cancel', exact: true }), panel.getByRole('button', { name: 'Review followers' })], ['Cancel', 'Review followers']);
    let answered = nextPreview();
    await panel.getByRole('button', { name: 'Review followers' }).click();
    await answered;
    await panel.getByText('Review the rate and instalment changes for each lease.').waitFor();
    // At 1,200 × 800 the review's columns, "Bank instalment" the last, fit the panel without a sideways scroll.
    await page.setViewportSize({ width: 1200, height: 800 });
    const followers = panel.getByRole('table', { name: 'Followers' });
    const [table, box] = [await followers.boundingBox(), await panel.boundingBox()];
    assert.ok(table.x + table.width <= box.x + box.width, `the review's table ends at ${table.x + table.width}px, past the panel's edge at ${box.x + box.width}px`);
    assert.equal(await panel.evaluate((el) => el.scrollWidth <= el.clientWidth), true, 'the panel scrolls sideways');
    const steps = ['Back', 'Update preview', 'Confirm'];
    await assertApart(
      steps.map((name) => panel.getByRole('button', { name, exact: true })),
      steps,
    );
    assert.deepEqual(previews[0], { changes: [{ effectiveDate: '2026-01-31', percent: 10.5 }], paymentOverrides: [] });

    const blocked = panel.getByRole('checkbox', { name: 'Include S-2' });
    assert.equal(await blocked.isDisabled(), true);
    assert.equal(await blocked.isChecked(), false);
    assert.equal(await panel.getByRole('textbox', { name: 'Bank instalment for S-2' }).isDisabled(), true);
    await panel.getByText(/^This lease has a stepped payment schedule/).waitFor();
    assert.equal(await panel.getByRole('checkbox', { name: 'Include A-1' }).isChecked(), true);
    await panel.getByText('Applied 31/01/2026').first().waitFor();
    await panel.getByText('11.75% → 11.00%').first().waitFor();

    // A nil or unreadable instalment is refused at its cell and holds the review; emptied, the cells send none.
    const update = panel.getByRole('button', { name: 'Update preview' });
    for (const [lease, typed] of [['A-1', '0'], ['A-3', 'abc']]) {
      const cell = panel.getByRole('textbox', { name: `Bank instalment for ${lease}` });
      await cell.fill(typed);
      await cell.press('Tab');
      assert.equal(await cell.getAttribute('aria-invalid'), 'true', typed);
      assert.equal(await fieldDescription(cell), 'Enter the bank instalment as an amount above zero, for example 12 500.00, or leave it empty.');
    }
    assert.equal(await update.isDisabled(), true);
    assert.equal(await panel.getByRole('button', { name: 'Confirm' }).isDisabled(), true);
    for (const lease of ['A-1', 'A-3']) {
      await panel.getByRole('textbox', { name: `Bank instalment for ${lease}` }).fill('');
      await panel.getByRole('textbox', { name: `Bank instalment for ${lease}` }).press('Tab');
    }
    answered = nextPreview();
    await update.click();
    await answered;
    assert.equal(previews.length, 2);
    assert.deepEqual(previews[1].paymentOverrides, []);
    await panel.getByRole('textbox', { name: 'Bank instalment for A-1' }).fill('12000');
    await panel.getByRole('button', { name: 'Update preview' }).click();
    await panel.getByText(/→ R 12,000\.00$/).waitFor();
    // The spread, the rates and the amounts each keep to one line.
    const lines = await panel.getByRole('row', { name: /A-1/ }).getByRole('cell').evaluateAll((cells) =>
      cells.slice(2, 6).map((cell) => {
        const words = document.createRange();
        words.selectNodeContents(cell);
        return new Set([...words.getClientRects()].map((line) => Math.round(line.top))).size;
      }),
    );
    assert.deepEqual(lines, [1, 1, 1, 1], 'lines of the spread, rate, instalment and remeasurement');
    assert.deepEqual(previews[2].paymentOverrides, [{ leaseId: 'L1', newPaymentAmount: 12000 }]);
    await panel.getByRole('textbox', { name: 'Bank instalment for A-1' }).fill('');
    await page.unrouteAll();
  });

  it('keeps the ticks after a failed apply, and confirming with none ticked saves the history', async () => {
    const { page } = app;
    await panel.getByRole('checkbox', { name: 'Include A-1' }).uncheck();
    await routeCommands(page, (route, name) => (name === 'apply_entity_prime' ? answer(route, { ok: false, error: 'Disk full.' }) : route.continue()));
    await panel.getByRole('button', { name: 'Confirm' }).click();
    await panel.getByRole('alert').filter({ hasText: 'Disk full.' }).waitFor();
    await page.unrouteAll();
    assert.equal(await panel.getByRole('checkbox', { name: 'Include A-1' }).isChecked(), false);
    assert.equal(await panel.getByRole('checkbox', { name: 'Include A-3' }).isChecked(), true);
    assert.equal(workspaceOf(data).companies[0].entityPrimeHistory.length, 2, 'nothing saved');

    await panel.getByRole('checkbox', { name: 'Include A-3' }).uncheck();
    await panel.getByRole('button', { name: 'Confirm' }).click();
    await panel.getByText('Your update summary').waitFor();
    await panel.getByText('Entity prime saved at 10.50% as at 31/01/2026.').waitFor();
    await panel.getByText('Remesured 0 leases.').waitFor();
    const workspace = workspaceOf(data);
    assert.deepEqual(workspace.companies[0].entityPrimeHistory, [
      { effectiveDate: '2026-01-01', percent: 10.5 },
      { effectiveDate: '2026-01-31', percent: 10.5 },
      { effectiveDate: '2026-09-01', percent: 11.25 },
    ]);
    assert.equal(workspace.auditLog.at(-1).description, 'Updated entity prime to 10.50% as at 2026-01-31 (1 dated change(s))');
    const register = JSON.parse(readFileSync(join(data, 'lease_register.json'), 'utf8'));
    assert.deepEqual(register.leases.map((l) => l.input.modifications.length), [0, 0, 0]);
    await panel.getByRole('button', { name: 'Done' }).click();
    await panel.waitFor({ state: 'detached' });
  });

  it('drops a bank answer that arrives after the panel closed', async () => {
    const { page } = app;
    let release;
    const held = new Promise((done) => (release = done));
    let answered;
    const delivered = new Promise((done) => (answered = done));
    await routeCommands(page, async (route, name) => {
      if (name !== 'fetch_published_prime') return route.continue();
      await held;
      await bytesAnswer(route, fnbPage([['01/01/2024', '9.00%']]));
      answered();
    });
    await openPanel(page);
    await panel.getByRole('button', { name: 'Get published prime' }).click();
    await panel.getByRole('button', { name: 'Reading published prime…' }).waitFor();
    await panel.getByRole('button', { name: 'Close' }).click();
    await panel.waitFor({ state: 'detached' });
    await openPanel(page);
    release();
    await delivered;
    // A round trip through the program after the late answer.
    await panel.getByRole('button', { name: 'Review followers' }).isVisible();
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
    assert.equal(await panel.getByRole('button', { name: 'Get published prime' }).count(), 1);
    assert.equal(await panel.getByRole('button', { name: '2024 (1)' }).count(), 0);
    assert.equal(await panel.getByText('Fetch the Historical Prime Rates table, or paste dated rows. Absa’s current quote cannot drive remesurement dates.').count(), 1);
    await page.unrouteAll();
  });
});
