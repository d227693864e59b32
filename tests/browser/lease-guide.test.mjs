// The lease program's guide centre through the real program: opened from
// the header on the landing with its search, the quick tour walked with the
// arrow keys to a lease slide whose page it opens (the guide parked and
// taken up again), closed back to the register with the focus restored; and
// over a lease being edited, register slides protected while a lease slide
// opens the lease the guide came from; the walkthrough's picture zoomed,
// panned with the arrows and opened as the full image.

import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, it } from 'node:test';
import { invokeFrom, isolatedEnvironment, startProgram } from './harness.mjs';

const stateKey = 'ledvik.lease.guide.state.v1';
const leaseInput = JSON.parse(readFileSync(new URL('./fixtures/lease-guide/ho-2026-01-input.json', import.meta.url), 'utf8'));
const focusedText = (page) => page.evaluate(() => document.activeElement?.textContent ?? '');
const storedState = (page) => page.evaluate((key) => localStorage.getItem(key), stateKey);

/** Saves a new lease of the sample input under its number; gives the id the register gave it. */
async function saveLease(page, leaseNumber) {
  const companies = await invokeFrom(page, 'get_companies', {});
  assert.equal(companies.ok, true);
  const input = { ...leaseInput, contract: { ...leaseInput.contract, leaseNumber } };
  const saved = await invokeFrom(page, 'save_lease', {
    request: { id: null, activeCompanyId: companies.value.activeCompanyId, input, followEntityPrime: false, primeSpreadPercent: null },
  });
  assert.equal(saved.ok, true, JSON.stringify(saved.error));
  // The save answers the saved lease's row.
  assert.equal(saved.value.input.contract.leaseNumber, leaseNumber);
  return saved.value.id;
}

describe('lease guide centre', () => {
  const isolation = isolatedEnvironment();
  let app;
  after(async () => {
    await app?.stop();
    isolation.cleanup();
  });

  it('opens from the header on the landing, whose search lists slides and keeps its keys', async () => {
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    let { page } = app;
    await page.setViewportSize({ width: 1600, height: 1000 });
    await page.getByRole('button', { name: /^01 Default Entity/ }).waitFor();
    // The sample head-office lease under the id the guide's slides name: saved, then renamed in the register file.
    const first = await saveLease(page, 'HO-2026-01');
    await saveLease(page, 'HO-2025-09');
    assert.equal(await app.stop(), 0);
    const registerFile = join(isolation.env.LOCALAPPDATA, 'com.ledvik.leaseschedules', 'lease_register.json');
    writeFileSync(registerFile, readFileSync(registerFile, 'utf8').replaceAll(first, 'guide-lease-ho-ibr'));
    app = await startProgram({ program: 'ledvik_lease_schedules', isolation });
    await app.page.setViewportSize({ width: 1600, height: 1000 });
    await app.page.getByRole('button', { name: /^01 Default Entity/ }).click();
    page = app.page;
    await page.getByRole('heading', { name: 'Lease Register' }).waitFor();

    await page.getByRole('banner').getByRole('button', { name: 'Guide', exact: true }).click();
    const guide = page.locator('section.lease-guide');
    await page.getByRole('heading', { name: 'Guide Centre' }).waitFor();
    assert.equal(await focusedText(page), 'Return to your work');
    assert.deepEqual(await guide.evaluate((e) => [e.dataset.guideView, e.dataset.guideSlide]), ['landing', 'register-list']);
    assert.equal(await storedState(page), '{"view":"landing","lastSlideId":"register-list"}');
    await guide.getByText('About 34 minutes').waitFor();
    await guide.getByText('Start with the basics and work through all 31 slides in a clear, beginner-friendly order.').waitFor();
    assert.equal(await page.locator('.lease-app').isVisible(), false);

    const search = page.getByRole('searchbox', { name: 'Search the Lease Guide Centre' });
    assert.equal(await search.getAttribute('placeholder'), 'Search for a task or question');
    await search.fill('csv');
    const results = page.getByRole('region', { name: 'Search results' });
    await results.getByRole('heading', { name: '2 matching slides' }).waitFor();
    assert.deepEqual(await results.getByRole('button').allTextContents(), [
      'What the Lease Schedules helps you prepareStart with the Lease Schedules',
      'Export the verified individual lease CSVExport, audit, and help',
    ]);
    // Escape and the arrows belong to the field while it has the focus.
    await search.press('Escape');
    await search.press('ArrowRight');
    assert.equal(await guide.getAttribute('data-guide-view'), 'landing');
    await search.fill('');
    assert.equal(await results.count(), 0);
  });

  it('walks the quick tour to a lease slide, opens its page parked and takes the guide up again', async () => {
    const { page } = app;
    const guide = page.locator('section.lease-guide');
    await page.getByRole('button', { name: /^Quick Tour/ }).click();
    await guide.getByText('Quick Tour · Chapter 1').waitFor();
    await guide.getByText('Slide 1 of 12').waitFor();
    assert.equal(await focusedText(page), 'Close guide');
    assert.equal(await guide.getByRole('button', { name: 'Previous' }).isDisabled(), true);
    await guide.getByText('8% · What the Lease Schedules helps you prepare').waitFor();
    for (let i = 0; i < 4; i++) await page.keyboard.press('ArrowRight');
    await guide.getByText('Slide 5 of 12').waitFor();
    await guide.getByRole('heading', { name: 'Record the agreement identity and lease period' }).waitFor();
    await guide.getByText('42% · Record the agreement identity and lease period').waitFor();
    assert.equal(await storedState(page), '{"view":"quick-tour","lastSlideId":"lease-contract-period"}');
    await page.keyboard.press('ArrowLeft');
    await guide.getByText('Slide 4 of 12').waitFor();
    await page.keyboard.press('ArrowRight');
    await guide.getByText('Slide 5 of 12').waitFor();

    await guide.getByRole('button', { name: 'Open this page in the app' }).click();
    await page.getByRole('status').filter({ hasText: 'Guide parked — continue on this page, then return to the walkthrough.' }).waitFor();
    await page.getByRole('heading', { name: 'Edit lease' }).waitFor();
    await page.getByLabel('Lease number', { exact: true }).first().waitFor();
    assert.equal(await page.getByLabel('Lease number', { exact: true }).first().inputValue(), 'HO-2026-01');
    assert.equal(await guide.count(), 0);

    await page.getByRole('button', { name: 'Back to guide' }).click();
    await guide.getByText('Slide 5 of 12').waitFor();
    await guide.getByText('Quick Tour · Chapter 4').waitFor();
    await guide.getByRole('button', { name: 'Close guide' }).click();
    await page.getByRole('heading', { name: 'Lease Register' }).waitFor();
    assert.equal(await focusedText(page), 'Guide');
    assert.equal(await page.getByRole('status').filter({ hasText: 'Guide parked' }).count(), 0);
  });

  it('over a lease open for editing protects register slides and opens the origin lease for a slide whose lease is not in the register', async () => {
    const { page } = app;
    const guide = page.locator('section.lease-guide');
    await page.getByRole('row', { name: /HO-2025-09/ }).getByRole('button', { name: 'Open' }).click();
    await page.getByRole('heading', { name: 'Edit lease' }).waitFor();
    // A mark on the page's element shows that it is the same page, not one made again.
    const detail = page.locator('section.lease-page');
    await detail.evaluate((element) => (element.dataset.mark = 'origin'));
    const kept = async () => assert.equal(await detail.getAttribute('data-mark'), 'origin');
    await page.evaluate((key) => localStorage.removeItem(key), stateKey);
    await page.getByRole('banner').getByRole('button', { name: 'Guide', exact: true }).click();
    await page.getByRole('heading', { name: 'Guide Centre' }).waitFor();
    assert.equal(await guide.getAttribute('data-guide-slide'), 'persona-selector');

    await page.getByRole('button', { name: /^Complete Walkthrough/ }).click();
    await guide.getByText('Slide 1 of 31').waitFor();
    const protectedButton = guide.getByRole('button', { name: 'Current lease draft protected' });
    assert.equal(await protectedButton.getAttribute('title'), 'Close the guide and finish or save the current lease before opening a different app page.');
    // (announced unavailable, so pressed past the actionability check)
    await protectedButton.click({ force: true });
    await guide.getByText('Slide 1 of 31').waitFor();
    assert.equal(await page.getByRole('status').filter({ hasText: 'Guide parked' }).count(), 0);

    await guide.getByRole('navigation', { name: 'Chapters' }).getByRole('button', { name: /Enter the lease agreement/ }).click();
    await guide.getByText('Slide 10 of 31').waitFor();
    for (let i = 0; i < 4; i++) await guide.getByRole('button', { name: 'Next' }).click();
    await guide.getByRole('heading', { name: 'Alternative: calculate the rate implicit in the lease' }).waitFor();
    await guide.getByRole('button', { name: 'Open this page in the app' }).click();
    await page.getByRole('status').filter({ hasText: 'Guide parked' }).waitFor();
    assert.equal(await page.getByLabel('Lease number', { exact: true }).first().inputValue(), 'HO-2025-09');
    await kept();

    await page.getByRole('button', { name: 'Back to guide' }).click();
    await guide.getByText('Slide 14 of 31').waitFor();
    await page.keyboard.press('Escape');
    await page.getByRole('heading', { name: 'Edit lease' }).waitFor();
    await kept();
    assert.equal(await focusedText(page), 'Guide');
  });

  it('shows the slide’s picture with its callouts, zooms and pans it, and opens the full image with the focus kept inside', async () => {
    const { page } = app;
    const guide = page.locator('section.lease-guide');
    await page.getByRole('banner').getByRole('button', { name: 'Guide', exact: true }).click();
    await page.getByRole('button', { name: /^Complete Walkthrough/ }).click();
    await guide.getByText('Slide 1 of 31').waitFor();
    const picture = guide.getByRole('img', { name: /^Lease register for Ledvik Demo Properties/ });
    await picture.waitFor();
    await page.waitForFunction(() => document.querySelector('.lease-guide-stage__image')?.complete && document.querySelector('.lease-guide-stage__image').naturalWidth === 2560);
    assert.equal(await guide.getByText('Loading high-resolution guide image…').count(), 0);
    await guide.getByText('2560 × 1440 offline guide image. Use zoom, then drag to pan. Numbered explanations below remain complete without the hotspots.').waitFor();
    await guide.getByRole('button', { name: 'Callout 1: Guide entry' }).waitFor();
    assert.equal(await guide.locator('.lease-guide-region').count(), 1);

    const zoomIn = guide.getByRole('button', { name: 'Zoom in' });
    for (let i = 0; i < 8; i++) if (await zoomIn.isEnabled()) await zoomIn.click();
    await guide.getByText('300%', { exact: true }).waitFor();
    assert.equal(await zoomIn.isDisabled(), true);
    const stage = guide.getByRole('group', { name: 'What the Lease Schedules helps you prepare screenshot' });
    await stage.focus();
    for (let i = 0; i < 6; i++) await page.keyboard.press('ArrowRight');
    assert.equal(await picture.evaluate((img) => img.style.transform), 'translate(-384px, 0px) scale(3)');
    await guide.getByText('Slide 1 of 31').waitFor();
    await guide.getByRole('button', { name: 'Reset zoom' }).click();
    await guide.getByText('100%', { exact: true }).waitFor();
    assert.equal(await picture.evaluate((img) => img.style.transform), 'translate(0px, 0px) scale(1)');

    const opener = guide.getByRole('button', { name: 'Full image', exact: true });
    await opener.click();
    const dialog = page.getByRole('dialog', { name: 'Full image: What the Lease Schedules helps you prepare' });
    await dialog.waitFor();
    assert.equal(await focusedText(page), 'Close full image');
    assert.equal(await dialog.getByRole('button', { name: 'Full image', exact: true }).count(), 0);
    assert.equal(await guide.locator('.lease-guide__walkthrough-body').getAttribute('inert'), '');
    const inside = () => page.evaluate(() => document.querySelector('[role="dialog"]')?.contains(document.activeElement) ?? false);
    for (let i = 0; i < 12; i++) {
      await page.keyboard.press('Tab');
      assert.equal(await inside(), true, `Tab ${i + 1} left the dialog`);
    }
    await dialog.getByRole('button', { name: 'Close full image' }).focus();
    await page.keyboard.press('Shift+Tab');
    assert.equal(await inside(), true);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await guide.getByText('Slide 1 of 31').waitFor();
    await page.waitForFunction(() => document.activeElement?.textContent === 'Full image');
    await page.keyboard.press('Escape');
    await page.getByRole('heading', { name: 'Edit lease' }).waitFor();
  });

  it('answers in troubleshooting, filtered by the same search, and reads a repeated stored key as the landing', async () => {
    const { page } = app;
    const guide = page.locator('section.lease-guide');
    await page.getByRole('banner').getByRole('button', { name: 'Guide', exact: true }).click();
    await page.getByRole('button', { name: /^Troubleshooting & Controls/ }).click();
    await page.getByRole('heading', { name: 'Troubleshooting & Controls' }).waitFor();
    assert.equal(await focusedText(page), 'Close guide');
    await guide.getByText('8 control answers').waitFor();
    const search = page.getByRole('searchbox', { name: 'Search the Lease Guide Centre' });
    await search.fill('IBR');
    await guide.getByText('1 control answer', { exact: true }).waitFor();
    await guide.getByRole('heading', { name: 'Which discount-rate basis should I choose when adding a lease?' }).waitFor();
    await search.press('Escape');
    assert.equal(await guide.getAttribute('data-guide-view'), 'troubleshooting');
    await search.fill('IBR');
    await guide.getByText('1 control answer', { exact: true }).waitFor();
    await guide.getByRole('button', { name: 'Show relevant slide' }).click();
    await guide.getByText('Complete Walkthrough · Chapter 4').waitFor();
    await guide.getByRole('heading', { name: 'Choose the supported discount-rate basis' }).waitFor();
    await guide.getByRole('button', { name: 'Close guide' }).click();

    await page.evaluate((key) => localStorage.setItem(key, '{"view":"complete","lastSlideId":"rate-ibr","lastSlideId":"rate-ibr"}'), stateKey);
    await page.getByRole('banner').getByRole('button', { name: 'Guide', exact: true }).click();
    await page.getByRole('heading', { name: 'Guide Centre' }).waitFor();
    assert.deepEqual(await guide.evaluate((e) => [e.dataset.guideView, e.dataset.guideSlide]), ['landing', 'persona-selector']);
    await page.keyboard.press('Escape');
    await page.getByRole('heading', { name: 'Edit lease' }).waitFor();
  });
});
