// The weekly sheet capture grid's operator and activity choices at the two
// window sizes users keep: the chosen operator's code and name and the
// chosen activity's code, name and suggestion read whole in the closed
// field, and each choice carries its whole text as its title.

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { julyClaim, menuButton, seedCompany } from './fuel-register-fixtures.mjs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

const companyDocument = () =>
  julyClaim({
    reviewerInitials: 'KF',
    accounts: [{ id: 'acc-tr01', kind: 'asset', label: 'TR01', active: true, entityId: 'asset-tr01' }],
    assets: [{ id: 'asset-tr01', code: 'TR01', name: 'Main tractor', assetType: 'Tractor', accountId: 'acc-tr01', defaultUsage: 'eligible', tankCapacityLitres: 400, active: true }],
    activities: [
      { id: 'act-1', code: 'ORCH', name: 'Orchard work', defaultEligibility: 'qualifying', active: true },
      { id: 'act-2', code: 'ROAD', name: 'Public road', defaultEligibility: 'non_qualifying', active: true },
      { id: 'act-3', code: 'MIX', name: 'Farm and town errands', defaultEligibility: 'review', active: true },
    ],
    operators: [
      { id: 'op-1', code: 'OP1', name: 'Sipho Mthembu', active: true },
      { id: 'op-2', code: 'OP2', name: 'Johanna van der Merwe', active: true },
    ],
  });

/** The closed field's chosen text, its title, every option's title, and how wide the text is against the room the field gives it. */
const shown = (field) =>
  field.evaluate((select) => {
    const chosen = select.options[select.selectedIndex];
    const style = getComputedStyle(select);
    const probe = document.createElement('canvas').getContext('2d');
    probe.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    // The room for the text: the field's inside less its padding and the drop-down arrow's 16 px.
    const room = select.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 16;
    return {
      text: chosen.text,
      title: select.title,
      optionTitles: [...select.options].map((o) => [o.text, o.title]),
      textWidth: Math.ceil(probe.measureText(chosen.text).width),
      room: Math.floor(room),
    };
  });

describe('the capture grid choices read whole', () => {
  let app;
  let page;

  before(async () => {
    const iso = isolatedEnvironment();
    seedCompany(iso, companyDocument());
    app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
    page = app.page;
    await page.locator('.fuel-page-title').filter({ hasText: 'Dashboard' }).waitFor();
  });
  after(async () => {
    await app?.stop();
    app?.isolation.cleanup();
  });

  it('shows the chosen operator and activity whole at 1,200 × 800 and 1,920 × 1,080, each choice titled with its text', async () => {
    await menuButton(page, 'Weekly sheets').click();
    await page.getByRole('heading', { name: 'Weekly sheets · July 2026' }).waitFor();
    await page.getByLabel('ISO week').fill('2026-W29');
    await page.getByRole('button', { name: 'Generate week sheet' }).click();
    await page.locator('.sheets-register tbody tr').filter({ hasText: '2026-W29' }).getByRole('button', { name: 'Fill in manually' }).click();
    await page.getByRole('heading', { name: 'Weekly sheet capture' }).waitFor();
    await page.getByLabel('Row 1 operator').selectOption('OP1');
    await page.getByLabel('Row 1 activity').selectOption('ROAD');
    await page.getByLabel('Row 2 operator').selectOption('OP2');
    await page.getByLabel('Row 2 activity').selectOption('MIX');
    const expected = [
      ['Row 1 operator', 'OP1 · Sipho Mthembu'],
      ['Row 1 activity', 'ROAD · Public road (suggest 0%)'],
      ['Row 2 operator', 'OP2 · Johanna van der Merwe'],
      ['Row 2 activity', 'MIX · Farm and town errands (needs review)'],
    ];
    const shots = process.env.LEDVIK_SHOTS;
    for (const [width, height] of [[1200, 800], [1920, 1080]]) {
      await page.setViewportSize({ width, height });
      await page.waitForFunction((w) => document.documentElement.clientWidth === w || window.innerWidth === w, width);
      for (const [label, text] of expected) {
        const field = await shown(page.getByLabel(label));
        assert.equal(field.text, text, label);
        assert.equal(field.title, text, `${label} is titled with its choice`);
        for (const [optionText, optionTitle] of field.optionTitles) assert.equal(optionTitle, optionText, `${label}: ${optionText}`);
        assert.ok(field.textWidth <= field.room, `${label} at ${width} × ${height}: "${text}" needs ${field.textWidth} px, the field gives ${field.room} px`);
      }
      if (shots) {
        mkdirSync(shots, { recursive: true });
        await page.locator('.capture-grid').screenshot({ path: join(shots, `fuel-capture-selects-${width}.png`) });
        await page.getByLabel('Row 2 activity').scrollIntoViewIfNeeded();
        await page.locator('.capture-grid').screenshot({ path: join(shots, `fuel-capture-selects-${width}-activity-in-view.png`) });
        await page.screenshot({ path: join(shots, `fuel-capture-page-${width}.png`) });
      }
    }
  });
});
