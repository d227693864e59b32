// The fuel register's guide centre through the real program in Chromium on
// the guide's capture company: opened from the capture page with the week
// 30 sheet, the quick tour with its pictures, a slide's page opened in the
// app with the paused bar, back to the same slide, and closed back to the
// capture page and its sheet with the focus on the Guide button; the
// capture page's own slide with the manifest missing; and every
// file of the page served byte for byte, the guide's pictures as they stand
// in the repository.

import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, join, relative, resolve, sep } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';
import { binDir } from './harness.mjs';
import { start } from '../../tools/guide-capture/fuel-register.mjs';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

describe('the fuel guide centre', () => {
  let session;
  let page;

  before(async () => {
    session = await start();
    page = session.page;
  });
  after(async () => {
    await session?.stop();
  });

  const menu = () => page.getByRole('navigation', { name: 'Fuel register pages' });
  const guide = () => page.getByRole('dialog', { name: 'Guide Centre' });
  const slideTitle = (title) => guide().getByRole('heading', { name: title, level: 2 });
  const paused = () => page.getByRole('status').filter({ hasText: 'Guide paused while you inspect this working page.' });
  const onTheSheet = () => page.getByText('Sheet GSF-TA1-2026-W30 (read-only).');
  const pictureShown = (file) =>
    page.waitForFunction((name) => [...document.images].some((img) => img.src.endsWith(`/guide/diesel/${name}`) && img.complete && img.naturalWidth === 2560), file);

  it('opens from the capture page at its landing, offering the capture page’s slide', async () => {
    await menu().getByRole('button', { name: 'Weekly sheets', exact: true }).click();
    await page.getByRole('button', { name: 'Capture this sheet' }).first().click();
    await onTheSheet().waitFor();
    await page.getByRole('button', { name: 'Guide', exact: true }).click();
    await guide().getByRole('heading', { name: 'Guide Centre', level: 1 }).waitFor();
    assert.equal(await page.evaluate(() => document.activeElement?.textContent), 'Return to your work');
    await guide().getByText('Open “Start local returned-PDF import” for the page you came from.').waitFor();
    assert.equal(await page.locator('.fuel-working').getAttribute('aria-hidden'), 'true');
  });

  it('walks the quick tour from its first slide with the shipped pictures', async () => {
    await guide().getByRole('button', { name: /Quick Tour/ }).click();
    await slideTitle('Complete the work in this order').waitFor();
    await guide().getByText('Quick Tour · Chapter 1').waitFor();
    await guide().getByText('Slide 1 of 18').waitFor();
    await pictureShown('dashboard-empty.webp');
    await guide().getByText('2560 × 1440 offline guide image. Use zoom, then drag to pan. Numbered explanations below remain complete without the hotspots.').waitFor();
    await guide().getByRole('button', { name: 'Next', exact: true }).click();
    await slideTitle('Confirm the claimant').waitFor();
    await pictureShown('company-setup.webp');
    // The arrow key moves on too.
    await page.keyboard.press('ArrowRight');
    await slideTitle('Create the exact claim period').waitFor();
    await guide().getByRole('button', { name: 'Next', exact: true }).click();
    await guide().getByRole('button', { name: 'Next', exact: true }).click();
    await slideTitle('Example: set up a dedicated-use asset').waitFor();
    await guide().getByText('Slide 5 of 18').waitFor();
    assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('ledvik.diesel.guide.state.v2'))), { view: 'quick-tour', lastSlideId: 'asset-dedicated' });
  });

  it('opens the slide’s page in the app with its record and the paused bar, and comes back at the same slide', async () => {
    await guide().getByRole('button', { name: 'Open this page in the app' }).click();
    await guide().waitFor({ state: 'detached' });
    await page.getByRole('heading', { name: 'TR01 · Sample tractor' }).waitFor();
    await paused().waitFor();
    await paused().getByRole('button', { name: 'Back to guide' }).click();
    await slideTitle('Example: set up a dedicated-use asset').waitFor();
    await guide().getByText('Slide 5 of 18').waitFor();
    await guide().getByText('Quick Tour · Chapter 4').waitFor();
  });

  it('closes back to the capture page and its sheet with the focus on the header’s Guide button', async () => {
    await guide().getByRole('button', { name: 'Close guide' }).click();
    await guide().waitFor({ state: 'detached' });
    await onTheSheet().waitFor();
    assert.equal(await paused().count(), 0);
    await page.waitForFunction(() => document.activeElement?.getAttribute('data-guide-button') === 'header');
  });

  it('opens “Help for this page” at the capture page’s slide, keeps the written slide when the manifest is missing, and closes on Escape', async () => {
    const pattern = '**/guide/diesel/manifest.json';
    await page.route(pattern, (route) => route.fulfill({ status: 404, body: '' }));
    try {
      await page.getByRole('button', { name: 'Guide', exact: true }).click();
      await guide().getByRole('button', { name: /Help for this page/ }).click();
      await slideTitle('Start local returned-PDF import').waitFor();
      await guide().getByText('Complete Walkthrough · Chapter 7').waitFor();
      await guide().getByText('Screenshot assets could not be loaded: Guide manifest returned 404. The complete written guide remains available.').waitFor();
      await guide().getByText('The offline screenshot manifest could not be loaded. The complete written steps and callout explanations remain available.').waitFor();
      await guide().getByText('Choose the import on the capture page.').waitFor();
    } finally {
      await page.unroute(pattern);
    }
    await page.keyboard.press('Escape');
    await guide().waitFor({ state: 'detached' });
    await onTheSheet().waitFor();
  });

  it('serves every file of the page byte for byte, the guide’s manifest and 44 pictures as they stand in the repository', async () => {
    const dist = join(binDir, '..', 'ui', 'dist-fuel-register');
    const files = [];
    const walk = (folder) => {
      for (const entry of readdirSync(folder, { withFileTypes: true })) {
        if (entry.isDirectory()) walk(join(folder, entry.name));
        else files.push(join(folder, entry.name));
      }
    };
    walk(dist);
    const keys = files.map((file) => `/${relative(dist, file).split(sep).join('/')}`).sort();
    assert.equal(keys.filter((key) => key.startsWith('/guide/')).length, 45);
    const served = await page.evaluate(async (paths) => {
      const digests = {};
      for (const path of paths) {
        const reply = await fetch(path, { cache: 'no-store' });
        const digest = await crypto.subtle.digest('SHA-256', await reply.arrayBuffer());
        digests[path] = `${reply.status} ${[...new Uint8Array(digest)].map((b) => b.toString(16).padStart(2, '0')).join('')}`;
      }
      return digests;
    }, keys);
    const sha = (bytes) => createHash('sha256').update(bytes).digest('hex');
    for (const key of keys) assert.equal(served[key], `200 ${sha(readFileSync(join(dist, key)))}`, key);
    const pictures = join(repoRoot, 'apps', 'fuel-register', 'ui', 'public', 'guide', 'diesel');
    const shipped = readdirSync(pictures).sort();
    assert.equal(shipped.length, 45);
    for (const name of shipped) assert.equal(served[`/guide/diesel/${name}`], `200 ${sha(readFileSync(join(pictures, name)))}`, name);
    const manifest = JSON.parse(readFileSync(join(pictures, 'manifest.json'), 'utf8'));
    assert.equal(manifest.contentVersion, '2026.07.28.3');
    assert.equal(manifest.screenshots.length, 44);
    assert.equal(manifest.totalAssetBytes, manifest.screenshots.reduce((sum, s) => sum + s.byteSize, 0));
    for (const shot of manifest.screenshots) assert.equal(shot.appSha256, sha(readFileSync(join(pictures, shot.appFilename))), shot.id);
  });
});
