// The fuel register's weekly sheets, companies, dashboard, tanks and VAT201
// screens as a user sees them at 1200 x 800, through the real program in Chromium: the register of
// sheets reads its statuses in words with its columns apart, the overdue
// list stands in the warning wash, the new sheet's fields and buttons stand
// apart, and each company's name stands clear of its buttons; a finished
// period's long workbook name keeps the dashboard within the window, which
// does not call a period with weeks still lacking a sheet ready for filing;
// the tank register's and the refund working's columns stand apart.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { before, describe, it } from 'node:test';
import { menuButton, programForSuite, seedCompany, setUpCompany, title, weeklySheet } from './fuel-register-fixtures.mjs';

const sheet = (isoWeek, weekStart, weekEnd, status) => weeklySheet(`sh-${isoWeek}`, isoWeek, weekStart, weekEnd, status);

// July 2026's sheets, long past their weeks: one posted and two still out, so overdue.
const doc = {
  ...setUpCompany('Karoo Farms'),
  sheets: [
    sheet('2026-W27', '2026-06-29', '2026-07-05', 'Posted'),
    sheet('2026-W28', '2026-07-06', '2026-07-12', 'InField'),
    sheet('2026-W29', '2026-07-13', '2026-07-19', 'OcrReview'),
  ],
  periods: [{ id: 'p-jul', periodType: 'Monthly', startDate: '2026-07-01', endDate: '2026-07-31', label: '2026-07', status: 'Draft', reviewerNotes: '' }],
  selectedPeriodId: 'p-jul',
};

/**
 * Consecutive elements that touch or overlap: each pair must stand at least
 * `room` pixels apart on one line, or the second on a line below the first.
 * A box is its text's where the element holds only text, else its own.
 */
const touching = (locator, room) =>
  locator.evaluateAll((els, room) => {
    const boxes = els.map((el) => {
      const range = document.createRange();
      range.selectNodeContents(el);
      const r = el.children.length === 0 && !['BUTTON', 'SELECT', 'INPUT'].includes(el.tagName) ? range.getBoundingClientRect() : el.getBoundingClientRect();
      return { left: r.left, right: r.right, top: r.top, bottom: r.bottom, name: el.textContent.trim() || el.tagName };
    });
    return boxes
      .slice(1)
      .map((next, i) => [boxes[i], next])
      .filter(([prev, next]) => next.left - prev.right < room && next.top < prev.bottom - 1)
      .map(([prev, next]) => `${prev.name} → ${next.name}: ${Math.round(next.left - prev.right)} px`);
  }, room);

describe('the fuel register screens at 1200 x 800', () => {
  const held = programForSuite({ seedWith: (iso) => seedCompany(iso, doc) });
  let page;
  before(async () => {
    page = held.page;
    await page.setViewportSize({ width: 1200, height: 800 });
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
  });

  it('lists the sheets with their statuses in words, columns apart, the overdue ones in the warning wash', async () => {
    await menuButton(page, 'Weekly sheets').click();
    const register = page.locator('table.sheets-register');
    await register.waitFor();
    const rows = await register.locator('tbody tr').evaluateAll((trs) => trs.map((tr) => [...tr.cells].slice(0, 4).map((td) => td.textContent)));
    assert.deepEqual(rows, [
      ['KARO-TA1-2026-W27', '2026-W27', 'Posted', '3'],
      ['KARO-TA1-2026-W28', '2026-W28', 'In field', '3'],
      ['KARO-TA1-2026-W29', '2026-W29', 'OCR review', '3'],
    ]);
    for (const row of await register.locator('tr').all()) assert.deepEqual(await touching(row.locator('th, td'), 8), []);

    const overdue = page.locator('.sheets-warning').filter({ hasText: 'Overdue / missing capture' });
    assert.deepEqual(await overdue.locator('li').allInnerTexts(), ['KARO-TA1-2026-W28: In field', 'KARO-TA1-2026-W29: OCR review']);
    const wash = await overdue.evaluate((box) => [getComputedStyle(box).backgroundColor, getComputedStyle(document.documentElement).getPropertyValue('--warning-wash').trim()]);
    assert.equal(wash[0], 'rgb(251, 239, 224)', `the overdue list's background is ${wash[0]} (the wash is ${wash[1]})`);

    assert.deepEqual(await touching(page.locator('.sheets-generate > label, .sheets-generate > button'), 4), []);
    assert.deepEqual(await touching(page.locator('.sheets-header-actions > button'), 4), []);
  });

  it('stands the purchase screen\'s buttons apart, one under the other, and clear of the form\'s heading', async () => {
    await menuButton(page, 'Purchases').click();
    const heading = page.getByRole('heading', { name: 'Record a diesel purchase' });
    await heading.waitFor();
    const boxes = [
      page.getByRole('button', { name: 'Open sample farm demo' }),
      page.getByRole('button', { name: 'No diesel bought this period' }),
      heading,
    ];
    const [demo, none, form] = await Promise.all(boxes.map((box) => box.boundingBox()));
    assert.ok(none.y - (demo.y + demo.height) >= 4, `"No diesel bought this period" stands ${Math.round(none.y - (demo.y + demo.height))} px under "Open sample farm demo"`);
    assert.ok(form.y - (none.y + none.height) >= 4, `the form's heading stands ${Math.round(form.y - (none.y + none.height))} px under "No diesel bought this period"`);
  });

  it('stands each company\'s name clear of its buttons', async () => {
    await menuButton(page, 'Company').click();
    await page.getByRole('heading', { name: 'Your companies' }).waitFor();
    const row = page.locator('li[data-company="ent-farm"]');
    assert.deepEqual(await row.locator(':scope > *').allTextContents(), ['Karoo Farms', ' (open now)', 'Backup & remove…']);
    assert.deepEqual(await touching(row.locator(':scope > *'), 4), []);
    const add = await page.getByRole('button', { name: 'Add company', exact: true }).boundingBox();
    const field = await page.getByLabel('Name for a new company (optional)').boundingBox();
    assert.ok(add.y - (field.y + field.height) >= 4, `Add company is ${add.y - (field.y + field.height)} px under its field`);
  });
});

// July 2026 reviewed and exported final, with four of its weeks still without a sheet.
const finished = () => {
  const doc = JSON.parse(readFileSync(new URL('./fixtures/fuel-register-workbook-document.json', import.meta.url), 'utf8'));
  doc.claimSupportExportEvents = [
    {
      id: 'claim-export-1',
      periodId: 'p-jul',
      mode: 'final',
      exportedAt: '2026-07-21T08:00:00.000Z',
      filename: 'Ledvik_Diesel_Evidence_Rivier_Boerdery_Kie_Edms_Bpk_2026_07.xlsx',
      vat201ReviewEventId: 'vat201-review-1',
      eligibilitySignoffEventId: 'eligibility-signoff-1',
    },
  ];
  return doc;
};

describe('a finished period’s screens at 1200 x 800', () => {
  const held = programForSuite({ seedWith: (iso) => seedCompany(iso, finished()) });
  let page;
  before(async () => {
    page = held.page;
    await page.setViewportSize({ width: 1200, height: 800 });
    await title(page).filter({ hasText: 'Dashboard' }).waitFor();
  });

  /** How far the widest element of the page reaches past the window's width. */
  const pastTheWindow = () =>
    page.evaluate(() => Math.max(0, ...[...document.querySelectorAll('body *')].map((e) => Math.round(e.getBoundingClientRect().right - document.documentElement.clientWidth))));

  it('keeps the dashboard within the window and says what the period still needs before filing', async () => {
    await page.locator('.dashboard-stage').filter({ hasText: 'Final · Ledvik_Diesel_Evidence_Rivier_Boerdery_Kie_Edms_Bpk_2026_07.xlsx' }).waitFor();
    assert.equal(await pastTheWindow(), 0);
    const notYet = page.locator('.dashboard-incomplete');
    assert.deepEqual(await notYet.locator('h3, p').allInnerTexts(), [
      'Not ready for filing yet',
      'The eligibility sign-off, the VAT201 review and the final workbook are current, but the period still needs:',
      'Generate remaining weekly sheets 4 weeks of this period have no issue sheet yet: 2026-W27, 2026-W29, 2026-W30, 2026-W31.',
    ]);
    assert.equal(await page.getByText('This period is ready for filing / retained evidence').count(), 0);
  });

  it('stands the tank register and the refund working tables in columns apart', async () => {
    await menuButton(page, 'Tanks').click();
    await title(page).filter({ hasText: 'Diesel tanks' }).waitFor();
    for (const row of await page.locator('.tank-register tr').all()) assert.deepEqual(await touching(row.locator('th, td'), 8), []);
    assert.deepEqual(await touching(page.locator('.tank-register tbody td:last-child > button'), 4), []);
    const save = await page.getByRole('button', { name: 'Save tank' }).boundingBox();
    const register = await page.locator('.tank-register').boundingBox();
    assert.ok(register.y - (save.y + save.height) >= 12, `the register is ${register.y - (save.y + save.height)} px under the form`);
    assert.ok(save.width < 200, `Save tank is ${save.width} px wide`);

    await menuButton(page, 'VAT201 summary').click();
    await title(page).filter({ hasText: 'VAT201' }).waitFor();
    const rows = await page.locator('.fuel-dated-refund tr').all();
    assert.ok(rows.length >= 4);
    for (const row of rows) assert.deepEqual(await touching(row.locator('th, td'), 12), []);
    assert.deepEqual(await touching(page.locator('.fuel-vat201 > dl > *'), 8), []);
    assert.equal(await pastTheWindow(), 0);
  });
});
