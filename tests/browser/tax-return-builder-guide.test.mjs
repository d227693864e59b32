// The tax program's guide centre through the real program in Chromium:
// opened on the Deferred Tax tab with the workspace expanded, parked on a Current Tax page, brought back at the same slide and
// closed back to where it was opened, with the focus on the Guide button; the shipped pictures served byte for byte, the
// full image's Escape, the manifest's failures, and the worksheet's and workspace's own Guide buttons.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { binDir, startProgram } from './harness.mjs';
import { startOnFixture } from './tax-return-builder-fixture.mjs';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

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

// The shipped pictures and manifest, the full image's Escape and the manifest's failures, and the
// pages' own Guide buttons, on a fixture workbook with a long deferred tax schedule.
describe('the tax guide centre’s pictures and page buttons', () => {
  let app;
  let page;
  const rowIds = Array.from({ length: 12 }, (_, i) => `row-${String(i + 1).padStart(2, '0')}`);

  before(async () => {
    app = await startOnFixture('Fixture Guide (Pty) Ltd', {
      currentTax: { accountingProfit: 800000 },
      deferredTax: {
        schedule: rowIds.map((id, i) => ({
          id,
          description: `Asset class ${i + 1}`,
          inputMode: 'measured',
          itemKind: 'asset',
          openingCarryingAmount: 100000 + i * 1000,
          openingTaxBase: 80000,
          closingCarryingAmount: 90000 + i * 1000,
          closingTaxBase: 70000,
        })),
        priorYearReview: [],
      },
    });
    page = app.page;
  });
  after(async () => {
    await app?.stop();
  });

  const tabs = () => page.getByRole('navigation', { name: 'Tax workpapers' });
  const toolbarGuide = () => page.locator('[data-guide-target="tax-guide-entry-topbar"]');
  const guideHeading = () => page.getByRole('heading', { name: 'Guide Centre', level: 1 });
  const slideTitle = (title) => page.getByRole('heading', { name: title, level: 2 });
  const firstTitle = 'Use the builder as a reviewed working paper';
  const secondTitle = 'Open the correct saved entity and year';
  const unavailable = () => page.getByText('Screenshot unavailable');
  const writtenSteps = () => page.getByText('Read the disclaimer before you start.');

  /** Opens the guide from the toolbar and starts the complete walkthrough at its first slide. */
  async function walkthrough() {
    await toolbarGuide().click();
    await guideHeading().waitFor();
    await page.getByRole('button', { name: /Complete Walkthrough/ }).click();
    await slideTitle(firstTitle).waitFor();
  }
  async function closeGuide() {
    await page.getByRole('button', { name: 'Close guide' }).click();
    await tabs().waitFor();
  }
  /** Serves the manifest as the handler says while the test runs, counting the fetches. */
  async function manifestServed(handler, run) {
    const fetched = { count: 0 };
    const pattern = '**/guide/tax/manifest.json';
    await page.route(pattern, (route) => {
      fetched.count += 1;
      return handler(route, fetched.count);
    });
    try {
      await run(fetched);
    } finally {
      await page.unroute(pattern);
    }
  }

  it('serves each of the 53 files of the page byte for byte, the pictures as they stand in the repository', async () => {
    const dist = join(binDir, '..', 'ui', 'dist-tax');
    const files = [];
    const walk = (folder) => {
      for (const entry of readdirSync(folder, { withFileTypes: true })) {
        if (entry.isDirectory()) walk(join(folder, entry.name));
        else files.push(join(folder, entry.name));
      }
    };
    walk(dist);
    assert.equal(files.length, 53);
    const keys = files.map((file) => `/${relative(dist, file).split(sep).join('/')}`).sort();
    const served = await page.evaluate(async (paths) => {
      const digests = {};
      for (const path of paths) {
        const reply = await fetch(path, { cache: 'no-store' });
        const bytes = await reply.arrayBuffer();
        const digest = await crypto.subtle.digest('SHA-256', bytes);
        digests[path] = `${reply.status} ${[...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('')}`;
      }
      return digests;
    }, keys);
    const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');
    for (const key of keys) assert.equal(served[key], `200 ${sha(readFileSync(join(dist, key)))}`, key);
    const pictures = join(repoRoot, 'apps', 'tax-return-builder', 'ui', 'public', 'guide', 'tax');
    const shipped = readdirSync(pictures).sort();
    assert.equal(shipped.length, 34);
    for (const name of shipped) assert.equal(served[`/guide/tax/${name}`], `200 ${sha(readFileSync(join(pictures, name)))}`, name);
    const manifest = JSON.parse(readFileSync(join(pictures, 'manifest.json'), 'utf8'));
    assert.equal(manifest.screenshots.length, 33);
    assert.equal(manifest.totalAssetBytes, manifest.screenshots.reduce((sum, s) => sum + s.byteSize, 0));
    for (const shot of manifest.screenshots) assert.equal(shot.appSha256, sha(readFileSync(join(pictures, shot.appFilename))), shot.id);
  });

  it('closes the full image on the first Escape and the guide on the second', async () => {
    await walkthrough();
    const stage = page.getByRole('img', { name: 'The disclaimer screen of the Tax Return Builder with its acceptance control.' });
    await page.waitForFunction(() => [...document.images].some((img) => img.src.endsWith('/guide/tax/disclaimer.webp') && img.complete && img.naturalWidth === 2560));
    await stage.first().waitFor();
    await page.getByRole('button', { name: 'Full image', exact: true }).click();
    const full = page.getByRole('dialog', { name: `Full image: ${firstTitle}` });
    await full.waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Close full image');
    await page.keyboard.press('Escape');
    await full.waitFor({ state: 'detached' });
    await slideTitle(firstTitle).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Full image');
    await page.keyboard.press('Escape');
    await tabs().waitFor();
    assert.equal(await guideHeading().count(), 0);
    assert.equal(await slideTitle(firstTitle).count(), 0);
  });

  it('says the manifest returned 404, keeps the written steps, and fetches it again only on entering a slide view afresh', async () => {
    await manifestServed(
      (route, count) => (count === 1 ? route.fulfill({ status: 404, body: 'missing' }) : route.continue()),
      async (fetched) => {
        await walkthrough();
        await page.getByText('The offline screenshot manifest returned 404.').waitFor();
        await unavailable().waitFor();
        await page.getByText('The complete written steps remain available.').waitFor();
        await writtenSteps().waitFor();
        await page.getByRole('button', { name: 'Next', exact: true }).click();
        await slideTitle(secondTitle).waitFor();
        await page.getByText('The offline screenshot manifest returned 404.').waitFor();
        assert.equal(fetched.count, 1);
        await page.getByRole('button', { name: 'Guide home' }).click();
        await guideHeading().waitFor();
        await page.getByRole('button', { name: 'Resume where I left off' }).click();
        await slideTitle(secondTitle).waitFor();
        await page.getByText('2560 × 1440 offline image. Zoom, then drag or use the arrow keys to pan. The numbered text remains complete without the image.').waitFor();
        assert.equal(fetched.count, 2);
        // Once read, the manifest is kept for the rest of the opening.
        await page.getByRole('button', { name: 'Guide home' }).click();
        await page.getByRole('button', { name: 'Resume where I left off' }).click();
        await slideTitle(secondTitle).waitFor();
        await page.getByRole('button', { name: 'Previous', exact: true }).click();
        await slideTitle(firstTitle).waitFor();
        assert.equal(fetched.count, 2);
        await closeGuide();
      },
    );
  });

  for (const [name, body] of [
    ['schemaVersion 2', JSON.stringify({ schemaVersion: 2, screenshots: [] })],
    ['a member twice', '{"schemaVersion":1,"schemaVersion":1,"screenshots":[]}'],
  ]) {
    it(`says a manifest with ${name} has an invalid format on every slide, the written steps kept`, async () => {
      await manifestServed(
        (route) => route.fulfill({ status: 200, contentType: 'application/json', body }),
        async () => {
          await walkthrough();
          await page.getByText('The offline screenshot manifest has an invalid format.').waitFor();
          await writtenSteps().waitFor();
          await page.getByRole('button', { name: 'Next', exact: true }).click();
          await slideTitle(secondTitle).waitFor();
          await page.getByText('The offline screenshot manifest has an invalid format.').waitFor();
          await page.getByText('Find the entity in the saved workbooks list.').waitFor();
          await closeGuide();
        },
      );
    });
  }

  it('says the picture registered for a slide is missing when the manifest does not name it', async () => {
    await manifestServed(
      (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify({ schemaVersion: 1, screenshots: [] }) }),
      async () => {
        await walkthrough();
        await page.getByText(`The image registered for “${firstTitle}” is missing.`).waitFor();
        await unavailable().waitFor();
        await writtenSteps().waitFor();
        await closeGuide();
      },
    );
  });

  it('resumes a quick-tour slide in the quick tour with its zoom', async () => {
    await toolbarGuide().click();
    await guideHeading().waitFor();
    await page.getByRole('button', { name: /Quick Tour/ }).click();
    await page.getByText(/^Slide 1 of 11/).waitFor();
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await slideTitle('Identify the workbook before entering tax facts').waitFor();
    await page.getByRole('button', { name: 'Zoom in' }).click();
    await page.getByLabel('Current image zoom').filter({ hasText: '125%' }).waitFor();
    await page.getByRole('button', { name: 'Guide home' }).click();
    await guideHeading().waitFor();
    await page.getByRole('button', { name: 'Resume where I left off' }).click();
    await slideTitle('Identify the workbook before entering tax facts').waitFor();
    await page.getByText('Quick Tour · Chapter 3').waitFor();
    await page.getByText(/^Slide 2 of 11/).waitFor();
    assert.equal(await page.getByLabel('Current image zoom').textContent(), '125%');
    await closeGuide();
  });

  it('opens the CGT worksheet’s Guide at its slide and closes back to the open worksheet', async () => {
    await tabs().getByRole('button', { name: 'Current Tax' }).click();
    await page.evaluate(() => {
      document.querySelector('[data-guide-target="tax-cgt-open"]').closest('details').open = true;
    });
    await page.locator('[data-guide-target="tax-cgt-open"]').click();
    const worksheet = page.getByRole('dialog', { name: 'Capital Gains Tax' });
    await worksheet.getByRole('button', { name: 'Guide', exact: true }).click();
    await slideTitle('Enter disposal and capital-gain facts from the CGT work').waitFor();
    await page.getByText('Complete Walkthrough · Chapter 8').waitFor();
    await closeGuide();
    await worksheet.waitFor();
    await page.waitForFunction(() => document.activeElement?.getAttribute('data-guide-target') === 'tax-guide-entry-cgt');
    await worksheet.getByRole('button', { name: 'Close worksheet' }).click();
    await worksheet.waitFor({ state: 'detached' });
  });

  it('opens the workspace’s Guide at the row nearest the centre of the view and brings that row back there', async () => {
    await tabs().getByRole('button', { name: 'Deferred Tax' }).click();
    await page.getByTitle('Expand schedule to use the full work area').click();
    const workspace = page.getByRole('dialog', { name: 'Deferred tax schedule' });
    await workspace.waitFor();
    const nearest = () =>
      workspace.locator('.tax-worksheet-frame__body').evaluate((body) => {
        const area = body.getBoundingClientRect();
        const centre = (area.top + area.bottom) / 2;
        const rows = [...body.querySelectorAll('[data-guide-deferred-row-id]')].map((row) => {
          const r = row.getBoundingClientRect();
          return { id: row.dataset.guideDeferredRowId, distance: Math.abs((r.top + r.bottom) / 2 - centre), inView: r.bottom > area.top && r.top < area.bottom };
        });
        const inView = rows.filter((row) => row.inView);
        return { scrolled: body.scrollTop, id: inView.sort((a, b) => a.distance - b.distance)[0]?.id };
      });
    const atTop = await nearest();
    // Scrolled about two thirds down, another row is at the centre.
    await workspace.locator('.tax-worksheet-frame__body').evaluate((body) => body.scrollTo(0, (body.scrollHeight - body.clientHeight) * 0.66));
    const chosen = await nearest();
    assert.ok(chosen.scrolled > 0, 'the schedule is taller than the workspace');
    assert.notEqual(chosen.id, atTop.id);
    assert.ok(rowIds.includes(chosen.id));
    await workspace.getByRole('button', { name: 'Guide', exact: true }).click();
    await slideTitle('Measure carrying amount against tax base').waitFor();
    await closeGuide();
    await workspace.waitFor();
    await page.waitForFunction(
      (id) => {
        const body = document.querySelector('[role="dialog"] .tax-worksheet-frame__body');
        const row = body && [...body.querySelectorAll('[data-guide-deferred-row-id]')].find((r) => r.dataset.guideDeferredRowId === id);
        if (!body || !row || body.scrollTop === 0) return false;
        const area = body.getBoundingClientRect();
        const r = row.getBoundingClientRect();
        return Math.abs((r.top + r.bottom) / 2 - (area.top + area.bottom) / 2) < r.height;
      },
      chosen.id,
    );
  });
});
