import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { ScreenshotViewer, type ManifestState } from './ScreenshotViewer';
import { guideSlides } from './model';
import type { GuideManifest, ManifestScreenshot } from './manifest';

const slide = guideSlides.find((s) => s.id === 'company-switcher')!;
const shot = (id: string, targets: ManifestScreenshot['targets'] = []): ManifestScreenshot => ({
  id,
  appFilename: `${id}.webp`,
  appWidth: 2560,
  appHeight: 1440,
  width: 3840,
  height: 2160,
  byteSize: 10,
  targets,
});
const manifestOf = (...shots: ManifestScreenshot[]): ManifestState => ({
  status: 'ready',
  manifest: { screenshots: new Map(shots.map((s) => [s.id, s])) } as GuideManifest,
});
const render = (manifest: ManifestState, selected: string | null = null) =>
  renderToStaticMarkup(
    <ScreenshotViewer slide={slide} manifest={manifest} zoom={1} onZoom={() => undefined} selected={selected} onSelect={() => undefined} pan={{ x: 0, y: 0 }} onPan={() => undefined} onFullImage={() => undefined} />,
  );

describe('the screenshot viewer', () => {
  it.each([
    ['while the manifest loads', { status: 'loading' } as ManifestState, 'Loading screenshot manifest…'],
    [
      'after a manifest failure',
      { status: 'failed', message: 'Guide manifest returned 404.' } as ManifestState,
      '<strong>Screenshot unavailable</strong><p>The offline screenshot manifest could not be loaded. The complete written steps and callout explanations remain available.</p>',
    ],
    [
      'when the slide’s picture is missing',
      manifestOf(shot('register-sme')),
      '<strong>Screenshot unavailable</strong><p>The guide asset for “Select the reporting entity” is missing. You can still use the complete written steps on this slide.</p>',
    ],
  ])('%s', (_name, manifest, text) => {
    expect(render(manifest)).toContain(text);
  });

  it('shows the picture with its alternative text, a marker per target on its rail and the selected callout’s region', () => {
    const html = render(
      manifestOf(shot('register-ifrs', [
        { targetId: 'company-switcher', x: 0.2, y: 0.2, width: 0.2, height: 0.02 },
        { targetId: 'company-active', x: 0.2, y: 0.07, width: 0.2, height: 0.02 },
      ])),
      'company-switcher-callout-2',
    );
    expect(html).toContain('alt="Lease register for Ledvik Demo Properties showing sample guide leases, framework and rate badges, portfolio totals, and the Guide control."');
    expect(html).toContain('src="./guide/lease/register-ifrs.webp"');
    expect(html).toContain('Loading high-resolution guide image…');
    // Both targets centre at 0.3 on the top rail: placed 0.08 apart.
    expect(html).toContain('aria-label="Callout 1: Company switcher" aria-pressed="false" style="left:30%"');
    expect(html).toContain('aria-label="Callout 2: Active company" aria-pressed="true" style="left:38%"');
    expect(html.match(/lease-guide-region/g)).toHaveLength(1);
    expect(html).toContain('data-callout="company-switcher-callout-2" style="left:calc(20% + 0px);top:calc(7% + 0px);width:20%;height:2%"');
    expect(html).toContain('2560 × 1440 offline guide image. Use zoom, then drag to pan. Numbered explanations below remain complete without the hotspots.');
  });

  it('gives no marker to a callout whose target the picture lacks', () => {
    const html = render(manifestOf(shot('register-ifrs', [{ targetId: 'company-active', x: 0.25, y: 0.07, width: 0.1, height: 0.02 }])));
    expect(html).not.toContain('Callout 1: Company switcher');
    expect(html).toContain('Callout 2: Active company');
  });
});
