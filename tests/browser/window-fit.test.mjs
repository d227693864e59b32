// Windows whose content fits the screen do not scroll, at 1,200 × 800 and
// 1,920 × 1,080: a header or a banner beside a part as tall as the window
// must not add its own height below the content.

import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, it } from 'node:test';
import { isolatedEnvironment, startProgram } from './harness.mjs';
import { windowScroll } from './layout-checks.mjs';
import { answerDialogs, openPopulations, prepareSection, writeTrialBalance } from './planner-tb-steps.mjs';

const still = ['1200: 0', '1920: 0'];

describe('a window whose content fits', () => {
  it('does not scroll on the launcher at its first size, 1,120 × 720, its footer whole', async () => {
    const app = await startProgram({ program: 'ledvik_launcher' });
    const { page } = app;
    try {
      const welcome = page.getByRole('dialog').filter({ hasText: 'Welcome to Ledvik Tools' });
      await welcome.getByRole('button').first().click();
      await welcome.waitFor({ state: 'detached' });
      await page.setViewportSize({ width: 1120, height: 720 });
      await page.getByRole('contentinfo').getByText('Help & Support').waitFor();
      const fit = await page.evaluate(() => ({
        scrolls: document.scrollingElement.scrollHeight - document.scrollingElement.clientHeight,
        footerBottom: Math.ceil(document.querySelector('footer').getBoundingClientRect().bottom) <= innerHeight,
      }));
      assert.deepEqual(fit, { scrolls: 0, footerBottom: true });
    } finally {
      await app.stop();
    }
  });

  it('does not scroll on the records review’s first screen, below its header', async () => {
    const app = await startProgram({ program: 'ledvik_records_review' });
    try {
      await app.page.getByRole('banner').waitFor();
      await app.page.locator('main h1, main h2').first().waitFor();
      assert.deepEqual(await windowScroll(app.page), still);
    } finally {
      await app.stop();
    }
  });

  it('does not scroll while the planner’s trial-balance measures chooser stands in for the window', async () => {
    const isolation = isolatedEnvironment();
    const papers = join(isolation.root, 'papers');
    mkdirSync(papers, { recursive: true });
    const app = await startProgram({ program: 'ledvik_sample_planner', isolation, env: { LEDVIK_PAPERS_ROOT: papers }, dialogAnswers: [] });
    const { page } = app;
    try {
      const postings = [
        ['2024-03-15', '4000', 'Sales', 'Invoice 1', '', '100.00'],
        ['2024-03-16', '4000', 'Sales', 'Invoice 2', '', '50.00'],
      ];
      const { path, folder } = await prepareSection(app, { papers, clientName: 'Road Ltd', yearEnd: '2024-12-31', purpose: 'revenue', codes: ['4000'], postings, clearlyTrivial: '10' });
      const tb = writeTrialBalance(join(folder, 'tb.xlsx'), ['Trial balance as at 2024-12-31'], [[], ['Code', 'Account name', 'Closing balance'], ['4000', 'Sales', -150]]);
      await openPopulations(app, path);
      answerDialogs(app, tb);
      await page.getByRole('button', { name: 'Choose trial balance', exact: true }).click();
      const chooser = page.getByRole('dialog', { name: 'Choose the trial-balance measures' });
      await chooser.waitFor();
      assert.deepEqual(await windowScroll(page), still);
      // The chooser is all there is: the window behind it shows nothing.
      assert.equal(await page.locator('.planner-header').isVisible(), false);
    } finally {
      await app.stop();
      isolation.cleanup();
    }
  });
});
