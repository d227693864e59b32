import { renderToStaticMarkup } from 'react-dom/server';
import { describe, expect, it } from 'vitest';
import { DEFAULT_TAX_GUIDE_CONTENT as content } from './content';
import { GuideCentre } from './GuideCentre';
import { readManifestText } from './manifest';
import { defaultGuideProgress, guideStateKey, type GuideProgress } from './progress';
import { ScreenshotViewer, type ManifestState } from './ScreenshotViewer';

const memory = (entries: Record<string, string> = {}) => {
  const items = new Map(Object.entries(entries));
  return { getItem: (key: string) => items.get(key) ?? null, setItem: (key: string, value: string) => void items.set(key, value), removeItem: (key: string) => void items.delete(key) };
};
const render = (origin = { page: 'workbook', tab: 'deferred' } as const, initialProgress: GuideProgress = defaultGuideProgress, stored?: GuideProgress) =>
  renderToStaticMarkup(
    <GuideCentre origin={origin} initialProgress={initialProgress} storage={memory(stored ? { [guideStateKey]: JSON.stringify(stored) } : {})} onClose={() => undefined} />,
  );
const text = (html: string) => html.replace(/<[^>]+>/g, ' ').replace(/\s+/g, ' ');

describe('the guide centre', () => {
  it('shows the landing cards with the registry’s counts and the origin’s slide', () => {
    const page = text(render());
    expect(page).toContain('About 53 minutes');
    expect(page).toContain('All 35 slides, organised into 18 concise chapters.');
    expect(page).toContain('Open “Choose the right Deferred Tax input path” for the context you came from.');
    expect(page).not.toContain('Saved guide progress');
  });

  it('offers to resume a stored slide and disables the origin card when no slide belongs to it', () => {
    const page = render({ page: 'startup' } as never, defaultGuideProgress, { view: 'quick-tour', slideId: 'journal-current', zoom: 2, expandedDetail: false });
    expect(text(page)).toContain('Saved guide progress Review the derived current-tax journal Resume where I left off');
    const empty = renderToStaticMarkup(
      <GuideCentre content={{ ...content, slides: content.slides.filter((slide) => slide.page === 'workbook') }} origin={{ page: 'startup' }} storage={memory()} onClose={() => undefined} />,
    );
    expect(text(empty)).toContain('No guide slide is mapped to this context yet.');
    expect(empty).toMatch(/<button type="button" class="tax-guide__card--emphasis" disabled="">/);
  });

  it('shows a slide view with its position, steps and callouts while the manifest loads', () => {
    const page = text(render({ page: 'workbook', tab: 'journals' } as never, { view: 'quick-tour', slideId: 'journal-current', zoom: 1, expandedDetail: false }));
    expect(page).toContain('Quick Tour · Chapter 14');
    expect(page).toContain('Slide 8 of 11');
    expect(page).toContain('Loading the offline screenshot library…');
    expect(page).toContain('73% · Review the derived current-tax journal');
  });
});

describe('the screenshot stage', () => {
  const slide = content.slides.find((candidate) => candidate.id === 'prior-year-investigate')!;
  const stage = (manifest: ManifestState) =>
    text(
      renderToStaticMarkup(
        <ScreenshotViewer slide={slide} definition={undefined} manifest={manifest} baseFolder="./guide/tax/" zoom={1} onZoom={() => undefined} pan={{ x: 0, y: 0 }} onPan={() => undefined} selected={null} onSelect={() => undefined} />,
      ),
    );
  it('says why the picture is missing and keeps the written steps', () => {
    expect(stage({ status: 'read', reading: readManifestText('{"schemaVersion":2,"screenshots":[]}') })).toContain(
      'Screenshot unavailable The offline screenshot manifest has an invalid format. The complete written steps remain available.',
    );
    expect(stage({ status: 'read', reading: readManifestText('{"schemaVersion":1,"screenshots":[]}') })).toContain(
      'The image registered for “Resolve a prior-year variance to investigate” is missing.',
    );
  });

  it('counts the callouts without a usable target', () => {
    const manifest = JSON.stringify({
      schemaVersion: 1,
      screenshots: [
        {
          id: 'prior-year-investigate',
          appFilename: 'prior-year-investigate.webp',
          appWidth: 2560,
          appHeight: 1440,
          targets: [
            { targetId: 'tax-prior-year-investigate', x: 0.9, y: 0.2, width: 0.1005, height: 0.1 },
            { targetId: 'tax-prior-year-review', x: 0.9, y: 0.2, width: 0.102, height: 0.1 },
          ],
        },
      ],
    });
    const shown = stage({ status: 'read', reading: readManifestText(manifest) });
    expect(shown).toContain('1 numbered target is unavailable on this image. Use the complete written callout text.');
    expect(shown).toContain('2560 × 1440 offline image. Zoom, then drag or use the arrow keys to pan. The numbered text remains complete without the image.');
  });
});
