// The set-up program's add-client form laid out in Chromium at the two window
// sizes the suite is used at: the buttons keep their own height beside the
// reason that keeps Next off, and the year end's calendar button stays on one
// line.

import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { startProgram } from './harness.mjs';

describe('the set-up add-client form', () => {
  for (const [width, height] of [
    [1200, 800],
    [1920, 1080],
  ]) {
    it(`keeps its buttons and calendar button to one line at ${width} × ${height}`, async () => {
      const app = await startProgram({ program: 'ledvik_engagement_setup' });
      const { page } = app;
      try {
        await page.setViewportSize({ width, height });
        const guide = page.getByRole('dialog', { name: 'One folder for the whole file' });
        await guide.waitFor();
        await page.keyboard.press('Escape');
        await guide.waitFor({ state: 'detached' });
        await page.getByRole('button', { name: 'Add a new client' }).click();
        await page.getByText('1 of 3').waitFor();
        // No preparer yet: the reason stands beside the buttons.
        const reason = page.locator('#engagement-preparer-missing');
        await reason.waitFor();
        const form = page.getByRole('region', { name: 'Add a new client' });
        const cancel = await form.getByRole('button', { name: 'Cancel' }).boundingBox();
        const next = await form.getByRole('button', { name: 'Next', exact: true }).boundingBox();
        const reasonBox = await reason.boundingBox();
        const toggle = form.getByRole('button', { name: 'Open calendar' });
        // The lines the calendar button's words take, by the distinct tops of their boxes.
        const toggleLines = await toggle.evaluate((b) => {
          const range = document.createRange();
          range.selectNodeContents(b);
          return new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size;
        });
        assert.ok(reasonBox.height > cancel.height + 4, `the reason (${reasonBox.height}px) is taller than a button (${cancel.height}px)`);
        assert.equal(cancel.y, next.y);
        assert.equal(cancel.height, next.height);
        assert.equal(toggleLines, 1, 'Open calendar is on one line');
      } finally {
        await app.stop();
      }
    });
  }
});
