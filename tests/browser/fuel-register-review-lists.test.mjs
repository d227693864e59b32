// The fuel register's long review lists through the real program in
// Chromium, on a month of 60 pending issues: the eligibility review draws
// the cards near its view only, every card is reached by scrolling, and a
// note typed in a card is still there when the card is scrolled away and
// back; the eligible litres drill-down draws its issues the same way, each
// a card apart from the next.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { julyClaim, menuButton, movement, seedCompany } from './fuel-register-fixtures.mjs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const ISSUES = 60;
const doc = julyClaim({
  reviewerInitials: 'AB',
  accounts: [{ id: 'acc-bk01', kind: 'asset', label: 'BK01', active: true, entityId: 'asset-bk01' }],
  assets: [{ id: 'asset-bk01', code: 'BK01', name: 'Farm bakkie', assetType: 'Bakkie', accountId: 'acc-bk01', defaultUsage: 'mixed', active: true }],
  activities: [{ id: 'act-1', code: 'ORCH', name: 'Orchard work', defaultEligibility: 'qualifying', active: true }],
  movements: Array.from({ length: ISSUES }, (_, i) => ({
    ...movement(`mv-${String(i).padStart(2, '0')}`, 'tank_issue', `2026-07-${String((i % 28) + 1).padStart(2, '0')}`, 1000 + i, 'acc-tank1', 'acc-bk01', ''),
    activityId: 'act-1',
    activityCode: 'ORCH',
  })),
});

describe('the long review lists', () => {
  let app;
  let page;

  before(async () => {
    const iso = isolatedEnvironment();
    seedCompany(iso, doc);
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
    page = app.page;
    await page.locator('.fuel-page-title').filter({ hasText: 'Dashboard' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  /** Scrolls the page's windowed list to the given fraction of its height and waits two frames. */
  const scrollList = (fraction) =>
    page.locator('[data-windowed-list]').evaluate(
      (box, f) =>
        new Promise((done) => {
          box.scrollTop = (box.scrollHeight - box.clientHeight) * f;
          box.dispatchEvent(new Event('scroll'));
          requestAnimationFrame(() => requestAnimationFrame(done));
        }),
      fraction,
    );
  const every = Array.from({ length: ISSUES }, (_, i) => `mv-${String(i).padStart(2, '0')}`);
  /** Every item drawn at some point of a sweep from the top of the list to its end. */
  const sweep = async (selector) => {
    const seen = new Set();
    for (let step = 0; step <= 40; step++) {
      await scrollList(step / 40);
      for (const id of await drawn(selector)) seen.add(id.replace(/^Issue /, ''));
    }
    return [...seen].sort();
  };
  const drawn = (selector) => page.locator(selector).evaluateAll((items) => items.map((item) => item.dataset.movementId ?? item.getAttribute('aria-label')));

  it('draws the eligibility cards near the view only, reaches every card by scrolling, and keeps a typed note', async () => {
    await menuButton(page, 'Eligibility review').click();
    await page.locator('.fuel-review-card').first().waitFor();
    const first = await drawn('.fuel-review-card');
    assert.ok(first.length < ISSUES, `${first.length} cards drawn`);
    const note = page.locator(`.fuel-review-card[data-movement-id="${first[0]}"]`).getByLabel('Note / rationale');
    await note.fill('Half orchard work, per the logbook');
    await page.getByRole('heading', { name: 'Needs accountant attention' }).click();
    assert.deepEqual(await sweep('.fuel-review-card'), every);
    assert.equal((await drawn('.fuel-review-card')).includes(first[0]), false);
    await scrollList(0);
    assert.equal(await note.inputValue(), 'Half orchard work, per the logbook');
  });

  it('draws the eligible litres drill-down near the view only and reaches every issue by scrolling', async () => {
    await menuButton(page, 'Eligible litres').click();
    const items = '[aria-label="Issue drill-down"] [role="listitem"]';
    await page.locator(items).first().waitFor();
    const first = await drawn(items);
    assert.ok(first.length < ISSUES, `${first.length} issues drawn`);
    // Each issue drawn as a card apart from the next, its figures' labels above their values, not indented.
    const look = await page.locator(items).evaluateAll((drawnItems) =>
      drawnItems.map((item) => {
        const next = item.parentElement.nextElementSibling?.firstElementChild;
        const dd = item.querySelector('dd');
        return {
          border: getComputedStyle(item).borderTopWidth,
          apart: next ? Math.round(next.getBoundingClientRect().top - item.getBoundingClientRect().bottom) : null,
          indent: Math.round(dd.getBoundingClientRect().left - item.querySelector('dt').getBoundingClientRect().left),
        };
      }),
    );
    assert.deepEqual(look.map((l) => [l.border, l.indent]), look.map(() => ['1px', 0]));
    for (const { apart } of look.slice(0, -1)) assert.ok(apart >= 8, `issues ${apart} px apart`);
    assert.deepEqual(await sweep(items), every);
  });
});
