// The tax program's guide centre through the real program in Chromium:
// opened on the Deferred Tax tab with the workspace expanded, parked on a Current Tax page, brought back at the same slide and
// closed back to where it was opened, with the focus on the Guide button.

import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { startProgram } from './harness.mjs';

describe('the tax guide centre', () => {
  let app;
  let page;

  before(async () => {
    app = await startProgram({ program: 'tax_return_builder', dialogAnswers: [] });
    page = app.page;
    await page.getByRole('heading', { name: 'Before we dig in' }).waitFor();
    await page.getByLabel('I understand that this is a calculation aid').check();
    await page.getByRole('button', { name: 'Continue' }).click();
    await page.getByRole('button', { name: 'Create new entity' }).click();
    await page.getByLabel('Company name').fill('Guide Sample Farming (Pty) Ltd');
    await page.getByLabel('Responsible person').fill('A. Reviewer');
    const yearEnd = page.getByLabel('Financial year end');
    await yearEnd.fill('28/02/2026');
    await yearEnd.press('Enter');
    await page.getByLabel('Tax rate (%)').fill('27');
    await page.getByRole('button', { name: 'Open workbook' }).click();
    await page.getByRole('navigation', { name: 'Tax workpapers' }).waitFor();
  });
  after(async () => {
    await app?.stop();
  });

  const tabs = () => page.getByRole('navigation', { name: 'Tax workpapers' });
  const currentTab = async () => tabs().locator('[aria-current="page"]').innerText();
  // Shown while the compiled figures are out of date: a compile on arriving back would clear it.
  const stale = () => page.getByRole('banner').getByText('Compiled figures updating');
  const workspaceNote = () => page.getByText('Schedule is open in the focused workspace. Close that view to edit it here again.');

  it('opens from the toolbar at the landing with the origin’s slide offered', async () => {
    await tabs().getByRole('button', { name: 'Deferred Tax' }).click();
    await page.getByRole('banner').filter({ has: page.getByText('Save', { exact: true }) }).getByRole('button', { name: 'Guide', exact: true }).click();
    await page.getByRole('heading', { name: 'Guide Centre', level: 1 }).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Return to your work');
    await page.getByText('Open “Choose the right Deferred Tax input path” for the context you came from.').waitFor();
    await page.getByText('All 35 slides, organised into 18 concise chapters.').waitFor();
    // The screens underneath are hidden while the guide is open.
    assert.equal(await tabs().isVisible(), false);
  });

  it('lists at most 8 slides for a landing search and leaves keys typed there alone', async () => {
    const search = page.getByLabel('Search the Income Tax Guide Centre');
    await search.fill('tax');
    await page.getByText('8 matching slides').waitFor();
    await search.press('Escape');
    await page.getByRole('heading', { name: 'Guide Centre', level: 1 }).waitFor();
    await search.fill('');
    assert.equal(await page.getByText(/matching slides/).count(), 0);
    await page.getByRole('button', { name: 'Return to your work' }).click();
    await tabs().waitFor();
    assert.equal(await currentTab(), 'Deferred Tax');
  });

  it('leaves the compiled figures stale after a prior-year review figure, which compiles nothing', async () => {
    await page.getByRole('button', { name: '+ Add row: I only have the deferred tax balance' }).click();
    await page.getByRole('button', { name: 'Yes — open review' }).click();
    const review = page.getByRole('dialog', { name: 'Prior-year deferred tax balance review' });
    const afs = review.getByLabel('(untitled deferred tax row) signed prior-year AFS balance');
    await afs.click();
    await afs.fill('100');
    await afs.press('Enter');
    await review.getByRole('button', { name: 'Close review' }).click();
    await review.waitFor({ state: 'detached' });
    await stale().waitFor();
  });

  it('opens from the expanded workspace in the walkthrough at the workspace’s slide', async () => {
    await page.getByTitle('Expand schedule to use the full work area').click();
    await workspaceNote().waitFor();
    await page.getByRole('dialog', { name: 'Deferred tax schedule' }).getByRole('button', { name: 'Guide', exact: true }).click();
    await page.getByRole('heading', { name: 'Measure carrying amount against tax base', level: 2 }).waitFor();
    await page.getByText('Complete Walkthrough · Chapter 12').waitFor();
  });

  it('parks the guide on a Current Tax destination and comes back at the same slide', async () => {
    // The shipped manifest names this slide's picture.
    await page.getByText('2560 × 1440 offline image. Zoom, then drag or use the arrow keys to pan. The numbered text remains complete without the image.').waitFor();
    await page.getByRole('navigation', { name: 'Guide chapters' }).getByRole('button', { name: '04 Current Tax overview' }).click();
    await page.getByRole('heading', { name: 'Start from accounting profit or loss before tax', level: 2 }).waitFor();
    await page.getByRole('button', { name: 'Open this page in the app' }).click();
    await page.getByText('Guide parked — review this live page, then return to the walkthrough.').waitFor();
    assert.equal(await currentTab(), 'Current Tax');
    // The parked page did not compile on arrival.
    await stale().waitFor();
    await page.getByRole('button', { name: 'Back to guide' }).click();
    await page.getByRole('heading', { name: 'Start from accounting profit or loss before tax', level: 2 }).waitFor();
    await page.getByText('Complete Walkthrough · Chapter 4').waitFor();
  });

  it('closes back to Deferred Tax with the workspace expanded and the focus on Guide', async () => {
    await page.getByRole('button', { name: 'Close guide' }).click();
    await tabs().waitFor();
    assert.equal(await currentTab(), 'Deferred Tax');
    await workspaceNote().waitFor();
    assert.equal(await page.getByText('Guide parked — review this live page, then return to the walkthrough.').count(), 0);
    // Back on the origin without a compile on arrival.
    await page.waitForTimeout(300);
    assert.equal(await stale().count(), 1);
    await page.waitForFunction(() => document.activeElement?.getAttribute('data-guide-target') === 'tax-guide-entry-deferred-workspace');
  });

  it('keeps the reported progress in storage with exactly four members', async () => {
    const stored = JSON.parse(await page.evaluate(() => localStorage.getItem('ledvik.income-tax.guide.state.v1')));
    assert.deepEqual(Object.keys(stored).sort(), ['expandedDetail', 'slideId', 'view', 'zoom']);
    assert.equal(stored.view, 'complete');
    assert.equal(stored.slideId, 'current-accounting-profit');
  });
});
