import { readFileSync } from 'node:fs';
import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { REPEATED_KEY_MESSAGE } from '@ledvik/ui-shared/json';
import { checkGuideManifest, fetchGuideManifest, readGuideManifestText } from '@ledvik/ui-shared/guide/manifest';
import { GuideStage } from '@ledvik/ui-shared/guide/stage';
import { desiredRailPosition, railPositions } from '@ledvik/ui-shared/guide';
import { parseGuideState } from '../../services/preferences/preferences';
import { pages } from '../../pieces/navigation/pages';
import { fuelGuideRegistry as registry, guideContentVersion, guideScreenshots } from './content';
import GuideCentre, { pictureAddress } from './GuideCentre';
import { movedTo, openingProgress, pageSlide, slidesOfView, totalMinutes, type GuideRegistry } from './model';
import { matchingEntries, matchingSlides } from './search';

const noop = () => undefined;
const text = (html: string) => html.replace(/<[^>]+>/g, '\u0001').replace(/\u0001+/g, '|');

describe('the fuel guide registry', () => {
  it('holds 13 chapters of 67 minutes, 60 slides, 18 in the quick tour, 17 answers and 44 named screenshots', () => {
    expect(registry.contentVersion).toBe('2026.07.28.3');
    expect(registry.chapters.map((c) => c.order)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13]);
    expect(totalMinutes(registry)).toBe(67);
    expect(registry.slides).toHaveLength(60);
    expect(slidesOfView(registry, 'quick-tour').map((s) => s.id)).toEqual([
      'control-workflow', 'company-identity', 'period-create', 'tank-opening', 'asset-dedicated', 'activity-defaults', 'purchase-tank', 'sheet-generate', 'sheet-return',
      'import-start', 'post-success', 'dip-entry', 'dip-accept', 'balanced', 'attention', 'period-signoff', 'vat-current', 'final-workbook',
    ]);
    expect(registry.troubleshooting).toHaveLength(17);
    expect(guideScreenshots.map((s) => s.id)).toEqual([
      'welcome-start', 'dashboard-empty', 'dashboard-active', 'dashboard-complete', 'company-setup', 'periods-setup', 'periods-switch', 'tank-setup', 'tank-position',
      'tank-recon-balanced', 'tank-recon-shortage', 'asset-dedicated', 'asset-mixed', 'asset-history', 'activity-qualifying', 'asset-conservative', 'activity-history',
      'purchase-form', 'purchase-posted', 'purchase-direct', 'weekly-generate', 'weekly-lifecycle', 'weekly-print', 'capture-import-action', 'capture-identity',
      'capture-prefill', 'capture-manual', 'capture-validation', 'capture-void-replacement', 'capture-post-success', 'capture-dip', 'eligibility-automatic',
      'eligibility-attention', 'eligibility-saved', 'eligibility-signoff', 'eligible-report', 'exceptions-close', 'vat201-blocker', 'vat201-current', 'exports-blocker',
      'exports-ready', 'audit-exceptions', 'sample-demo', 'guide-troubleshooting',
    ]);
    for (const shot of guideScreenshots) expect(shot.altText.length, shot.id).toBeGreaterThan(20);
  });

  it('ties every slide to a chapter and a screenshot, every slide a picture uses, and every answer to known slides', () => {
    const shots = new Set(guideScreenshots.map((s) => s.id));
    const chapters = new Set(registry.chapters.map((c) => c.id));
    for (const slide of registry.slides) {
      expect(chapters.has(slide.chapterId), slide.id).toBe(true);
      expect(shots.has(slide.screenshotId), slide.id).toBe(true);
      expect(slide.steps.length, slide.id).toBeGreaterThanOrEqual(3);
      expect(slide.steps.length, slide.id).toBeLessThanOrEqual(4);
    }
    expect(new Set(registry.slides.map((s) => s.screenshotId)).size).toBe(44);
    for (const entry of registry.troubleshooting) for (const id of entry.slideIds) expect(registry.slides.some((s) => s.id === id), `${entry.id} ${id}`).toBe(true);
  });

  it('numbers each slide’s callouts and puts the header and demo targets on the top rail', () => {
    const local = registry.slides.find((s) => s.id === 'control-local')!;
    expect(local.callouts.map((c) => [c.id, c.number, c.markerPlacement])).toEqual([
      ['control-local-callout-1', 1, 'top-rail'],
      ['control-local-callout-2', 2, 'top-rail'],
    ]);
    const switching = registry.slides.find((s) => s.id === 'period-switch')!;
    expect(switching.callouts.map((c) => c.markerPlacement)).toEqual(['side-rail', 'top-rail']);
    const point = registry.slides.find((s) => s.id === 'control-claim-point')!;
    expect(point.callouts.map((c) => c.label)).toEqual(['Claim-period allocation', 'Reviewer control', 'Issue trace']);
  });

  it('gives every page its slide, on that page', () => {
    for (const { id } of pages) expect(pageSlide(registry, id).page).toBe(id);
    expect(pageSlide(registry, 'capture').title).toBe('Start local returned-PDF import');
  });

  it('fails with the page entry message when a page’s slide belongs to another page', () => {
    const faulty: GuideRegistry = { ...registry, pageSlides: { ...registry.pageSlides, dashboard: 'company-identity' } };
    expect(() => pageSlide(faulty, 'dashboard')).toThrow('Guide page entry is invalid for dashboard.');
    // The guide's render fails with it, so the crash screen takes over.
    expect(() => renderToStaticMarkup(<GuideCentre registry={faulty} originPage="dashboard" onProgress={noop} onClose={noop} onOpenPage={noop} />)).toThrow(
      'Guide page entry is invalid for dashboard.',
    );
  });
});

describe('moving through the guide', () => {
  it('starts the quick tour from a slide outside it at its first slide', () => {
    expect(movedTo(registry, 'quick-tour', 'control-local')).toEqual({ view: 'quick-tour', slideId: 'control-workflow' });
    expect(movedTo(registry, 'quick-tour', 'dip-accept')).toEqual({ view: 'quick-tour', slideId: 'dip-accept' });
    expect(movedTo(registry, 'complete', 'control-local')).toEqual({ view: 'complete', slideId: 'control-local' });
  });

  it('opens at the stored slide, the first slide for an unknown one, and the origin page’s slide without one', () => {
    expect(openingProgress(registry, 'capture', { view: 'complete', slideId: 'tank-opening' })).toEqual({ view: 'complete', slideId: 'tank-opening' });
    expect(openingProgress(registry, 'capture', { view: 'complete', slideId: 'no-such-slide' })).toEqual({ view: 'complete', slideId: 'welcome-guide-centre' });
    expect(openingProgress(registry, 'capture', { view: 'landing', slideId: '' })).toEqual({ view: 'landing', slideId: 'import-start' });
    expect(openingProgress(registry, 'tanks', undefined)).toEqual({ view: 'landing', slideId: 'tank-register' });
  });

  it.each([
    ['view "overview"', '{"view":"overview","lastSlideId":"tank-opening"}'],
    ['a key given twice', '{"view":"complete","view":"complete","lastSlideId":"tank-opening"}'],
    ['a 161-character slide id', JSON.stringify({ view: 'complete', lastSlideId: 'a'.repeat(161) })],
    ['text that is not JSON', '{"view":'],
  ])('falls back to the landing for stored progress with %s', (_name, stored) => {
    expect(parseGuideState(stored)).toEqual({ view: 'landing', slideId: '' });
  });

  it('keeps stored progress with a 160-character slide id', () => {
    expect(parseGuideState(JSON.stringify({ view: 'complete', lastSlideId: 'a'.repeat(160) }))).toEqual({ view: 'complete', slideId: 'a'.repeat(160) });
  });
});

describe('the landing and the troubleshooting search', () => {
  const landing = (originPage: 'capture' | 'dashboard') => text(renderToStaticMarkup(<GuideCentre originPage={originPage} onProgress={noop} onClose={noop} onOpenPage={noop} />));

  it('offers “Help for this page” for the capture page as the returned-PDF import slide', () => {
    const page = landing('capture');
    expect(page).toContain('|Optional shortcut · Relevant to capture|Help for this page|Open “Start local returned-PDF import” for the page you came from.|');
    expect(page).toContain('|Best for first-time users · About 67 minutes|Complete Walkthrough|All 60 slides in the order you will use the program, with each important term explained.|');
    expect(page).toContain('|18 essential steps · About 15 minutes|Quick Tour|');
    expect(page).toContain('|01| |Start here: diesel claims in Ledvik| |5 min|');
  });

  it('lists all 17 answers for an empty search and counts one match in the singular', () => {
    expect(matchingEntries(registry, '   ')).toHaveLength(17);
    const one = matchingEntries(registry, 'Bakkie');
    expect(one.map((e) => e.id)).toEqual(['asset-mixed']);
    expect(`${one.length} control answer`).toBe('1 control answer');
  });

  it('finds no slide for an empty landing query and at most eight otherwise, in registry order', () => {
    expect(matchingSlides(registry, '  ')).toEqual([]);
    const found = matchingSlides(registry, 'sheet');
    expect(found).toHaveLength(8);
    const order = registry.slides.map((s) => s.id);
    expect(found.map((s) => order.indexOf(s.id))).toEqual([...found.map((s) => order.indexOf(s.id))].sort((a, b) => a - b));
    // The screenshot's text alternative counts: only the troubleshooting picture mentions a search field.
    expect(matchingSlides(registry, 'WITH THE SEARCH FIELD').map((s) => s.id)).toEqual(['next-period']);
  });
});

const shot = (id: string, targets: unknown[] = []) => ({
  id,
  appFilename: `${id}.webp`,
  appWidth: 2560,
  appHeight: 1440,
  width: 3840,
  height: 2160,
  byteSize: 1000,
  cleanMasterFilename: `${id}.png`,
  masterByteSize: 2000,
  targets,
});
const manifest = (screenshots: unknown[], version = guideContentVersion) => ({
  schemaVersion: 1,
  contentVersion: version,
  generatedAt: '2026-07-28T10:00:00.000Z',
  capture: { viewportWidth: 1920, viewportHeight: 1080, deviceScaleFactor: 2, masterWidth: 3840, masterHeight: 2160, locale: 'en-ZA', timezoneId: 'Africa/Johannesburg' },
  screenshots,
});
const target = (targetId: string, x: number, width: number) => ({ targetId, x, y: 0.1, width, height: 0.1 });

describe('the screenshot manifest', () => {
  it('refuses another content version, which leaves every slide “Screenshot unavailable” with its written content', () => {
    const reading = checkGuideManifest(manifest(guideScreenshots.map((s) => shot(s.id)), '2026.07.28.2'), registry.contentVersion);
    expect(reading).toEqual({ ok: false, message: 'Guide screenshot manifest is missing, stale, or unsupported.' });
    const html = text(
      renderToStaticMarkup(
        <GuideCentre originPage="tanks" initialProgress={{ view: 'complete', slideId: 'tank-opening' }} onProgress={noop} onClose={noop} onOpenPage={noop} />,
      ),
    );
    // What the stage shows for a failed manifest, beside the slide's own text.
    expect(html).toContain('Establish opening stock');
    expect(html).toContain('Dip the tank on the opening date.');
    for (const slide of registry.slides) {
      const stage = text(
        renderToStaticMarkup(
          <GuideStage classPrefix="fuel-guide" title={slide.title} stageLabel="" screenshotId={slide.screenshotId} altText={undefined} callouts={[]} manifest={{ status: 'failed', message: reading.ok ? '' : reading.message }} pictureAddress={pictureAddress} zoom={1} onZoom={noop} selected={null} onSelect={noop} pan={{ x: 0, y: 0 }} onPan={noop} />,
        ),
      );
      expect(stage, slide.id).toContain('|Screenshot unavailable|The offline screenshot manifest could not be loaded. The complete written steps and callout explanations remain available.|');
    }
  });

  it('refuses a screenshot that names a target twice, naming that screenshot', () => {
    const repeated = manifest([shot('welcome-start'), shot('tank-setup', [target('tank-register', 0.1, 0.2), target('tank-register', 0.4, 0.2)])]);
    expect(checkGuideManifest(repeated, guideContentVersion)).toEqual({ ok: false, message: 'Guide manifest repeats target geometry for tank-setup.' });
  });

  it.each([
    [1 - 0.25, true],
    [1.00001 - 0.25, false],
  ])('takes a target ending at x + width = %s + 0.25 as %s', (x, accepted) => {
    const reading = checkGuideManifest(manifest([shot('tank-setup', [target('tank-register', x, 0.25)])]), guideContentVersion);
    expect(reading.ok).toBe(accepted);
    if (!accepted) expect(reading).toEqual({ ok: false, message: 'Guide manifest contains invalid target geometry.' });
  });

  it('fails a 404 with its status and a member given twice as malformed', async () => {
    const notFound = await fetchGuideManifest('./guide/diesel/manifest.json', guideContentVersion, async () => ({ ok: false, status: 404, text: async () => '' }));
    expect(notFound).toEqual({ ok: false, message: 'Guide manifest returned 404.' });
    const twice = JSON.stringify(manifest([])).replace('"schemaVersion":1', '"schemaVersion":1,"schemaVersion":1');
    expect(readGuideManifestText(twice, guideContentVersion)).toEqual({ ok: false, message: REPEATED_KEY_MESSAGE });
    const silent = await fetchGuideManifest('./guide/diesel/manifest.json', guideContentVersion, async () => Promise.reject(new Error('')));
    expect(silent).toEqual({ ok: false, message: 'Guide manifest could not load.' });
  });

  it('accepts a well-formed manifest for the fuel guide’s version', () => {
    const reading = checkGuideManifest(manifest(guideScreenshots.map((s) => shot(s.id))), guideContentVersion);
    expect(reading.ok && reading.manifest.screenshots.size).toBe(44);
  });

  it.each(['exports-blocker', 'exports-ready'])('ships the %s picture with a place for every callout its slides name', (id) => {
    const reading = readGuideManifestText(readFileSync(new URL('../../../public/guide/diesel/manifest.json', import.meta.url), 'utf8'), guideContentVersion);
    if (!reading.ok) throw new Error(reading.message);
    const named = [...new Set(registry.slides.filter((s) => s.screenshotId === id).flatMap((s) => s.callouts.map((c) => c.targetId)))].sort();
    const placed = (reading.manifest.screenshots.get(id)?.targets ?? []).map((t) => t.targetId).sort();
    expect(named.length).toBeGreaterThan(0);
    expect(placed).toEqual(named);
  });
});

describe('the callout rails', () => {
  it('places three side-rail targets centred at 0.9 at 0.70, 0.82 and 0.94', () => {
    const box = { x: 0.5, y: 0.85, width: 0.1, height: 0.1 };
    const desired = [box, box, box].map((b) => desiredRailPosition(b, 'side-rail'));
    expect(railPositions(desired, 'side-rail').map((p) => Number(p.toFixed(2)))).toEqual([0.7, 0.82, 0.94]);
  });

  it('draws the fuel stage’s badges at those places, named for assistive technology', () => {
    const slide = registry.slides.find((s) => s.id === 'activity-defaults')!;
    const at = { x: 0.5, y: 0.85, width: 0.1, height: 0.1 };
    const shotRecord = { ...shot('activity-qualifying'), targets: slide.callouts.slice(0, 3).map((c) => ({ targetId: c.targetId, ...at })) };
    const html = renderToStaticMarkup(
      <GuideStage
        classPrefix="fuel-guide"
        title={slide.title}
        stageLabel="Zoomable guide screenshot. Use the arrow keys to pan after zooming."
        screenshotId="activity-qualifying"
        altText="alt"
        callouts={slide.callouts.map((c) => ({ ...c, placement: c.markerPlacement }))}
        manifest={{ status: 'ready', manifest: { screenshots: new Map([['activity-qualifying', shotRecord]]) } as never }}
        pictureAddress={pictureAddress}
        zoom={1}
        onZoom={noop}
        selected={null}
        onSelect={noop}
        pan={{ x: 0, y: 0 }}
        onPan={noop}
      />,
    );
    expect(html).toContain('src="./guide/diesel/activity-qualifying.webp"');
    expect(html).toContain('aria-label="Callout 1: Reporting scope" aria-pressed="false" style="top:70%"');
    expect(html).toContain('aria-label="Callout 2: Operators" aria-pressed="false" style="top:82%"');
    expect(html).toContain('aria-label="Callout 3: Activity register" aria-pressed="false" style="top:94%"');
    // The fourth callout's target is not in the picture: listed only in the text.
    expect(html).not.toContain('Callout 4');
    expect(html).toContain('aria-label="Zoomable guide screenshot. Use the arrow keys to pan after zooming."');
  });
});
