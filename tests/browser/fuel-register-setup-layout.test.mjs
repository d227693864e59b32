// The fuel register's first-run tanks step laid out in Chromium at the two
// window sizes the suite is used at: a saved tank's dip stands apart from its
// name and place, the footer stands below the step's buttons, and nothing
// scrolls sideways.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { answerAboutYou, saveWizardTank } from './fuel-register-fixtures.mjs';
import { isolatedEnvironment, startProgram } from './harness.mjs';

describe('the first-run tanks step', () => {
  for (const [width, height] of [
    [1200, 800],
    [1920, 1080],
  ]) {
    it(`keeps each tank's dip and the footer apart at ${width} × ${height}`, async () => {
      const iso = isolatedEnvironment();
      const app = await startProgram({ program: 'ledvik_fuel_register', isolation: iso, env: iso.env });
      const { page } = app;
      try {
        await page.setViewportSize({ width, height });
        await page.getByRole('heading', { name: 'Hello. We would love to know more about you.' }).waitFor();
        await answerAboutYou(page);
        await saveWizardTank(page, 'Bulk tank', '10000', '8400');
        await page.getByText('Dip 8,400 L').waitFor();
        const seen = await page.locator('.setup-wizard').evaluate((wizard) => {
          const item = wizard.querySelector('.wizard-list li');
          const dip = item.querySelector('span');
          const range = document.createRange();
          range.setStart(item.firstChild, 0);
          range.setEnd(item.firstChild, item.firstChild.textContent.trimEnd().length);
          const name = range.getBoundingClientRect();
          const buttons = [...wizard.querySelectorAll(':scope > section > .wizard-actions button')].map((b) => b.getBoundingClientRect().bottom);
          const footer = wizard.querySelector(':scope > footer').getBoundingClientRect();
          return {
            dipGap: Math.round(dip.getBoundingClientRect().left - name.right),
            footerGap: Math.round(footer.top - Math.max(...buttons)),
            buttons: buttons.length,
            sideways: [document.documentElement.scrollWidth, document.documentElement.clientWidth],
          };
        });
        assert.ok(seen.dipGap >= 4, `the dip is ${seen.dipGap} px from the tank's name and place`);
        assert.ok(seen.buttons >= 2, 'the step has its buttons');
        assert.ok(seen.footerGap >= 4, `the footer is ${seen.footerGap} px below the buttons`);
        assert.ok(seen.sideways[0] <= seen.sideways[1], `the page is ${seen.sideways[0]} wide in ${seen.sideways[1]}`);
      } finally {
        await app.stop();
        iso.cleanup();
      }
    });
  }
});
