import { describe, expect, it } from 'vitest';
import { clampPan, panKeyStep, pannedByKey, panNeedsClamp, steppedZoom } from '@ledvik/ui-shared/guide';
import { DEFAULT_TAX_GUIDE_CONTENT as content } from './content';
import {
  imageAddress,
  invalidManifestMessage,
  isUsableTarget,
  manifestSource,
  missingImageMessage,
  normalisedBaseFolder,
  readManifestText,
  screenshotFor,
  unavailableTargetsNotice,
  type ManifestFetch,
} from './manifest';
import { isRecordedMove, movedTo, openingProgress, slidesOfView } from './navigation';
import { clearGuideProgress, defaultGuideProgress, guideStateKey, readGuideProgress, storeGuideProgress, type GuideProgress, type GuideStorage } from './progress';
import { entryCountLine, isTypingTarget, landingResults, landingResultsLine, matchingEntries, matchingSlides, noEntryLine, railResults } from './search';
import { placeCallouts, unavailableCount } from './stage';
import { withCallouts, type GuideCallout } from './model';

class MemoryStorage implements GuideStorage {
  readonly items = new Map<string, string>();
  getItem(key: string) {
    return this.items.get(key) ?? null;
  }
  setItem(key: string, value: string) {
    this.items.set(key, value);
  }
  removeItem(key: string) {
    this.items.delete(key);
  }
}

const stored = (text: string) => {
  const storage = new MemoryStorage();
  storage.setItem(guideStateKey, text);
  return storage;
};

describe('the stored guide progress', () => {
  const valid = { view: 'complete', slideId: 'permanent-add', zoom: 2.25, expandedDetail: true };

  it('reads a valid record and writes exactly its four members', () => {
    expect(readGuideProgress(stored(JSON.stringify(valid)))).toEqual(valid);
    const storage = new MemoryStorage();
    storeGuideProgress(valid as GuideProgress, storage);
    expect(JSON.parse(storage.getItem(guideStateKey)!)).toEqual(valid);
    expect(Object.keys(JSON.parse(storage.getItem(guideStateKey)!)).sort()).toEqual(['expandedDetail', 'slideId', 'view', 'zoom']);
  });

  it.each([
    ['zoom 3.5', JSON.stringify({ ...valid, zoom: 3.5 })],
    ['zoom below 1', JSON.stringify({ ...valid, zoom: 0.75 })],
    ['view "overview"', JSON.stringify({ ...valid, view: 'overview' })],
    ['a 161-character slide id', JSON.stringify({ ...valid, slideId: 'a'.repeat(161) })],
    ['detail as text', JSON.stringify({ ...valid, expandedDetail: 'true' })],
    ['a missing member', JSON.stringify({ view: 'complete', slideId: '', zoom: 1 })],
    ['a fifth member', JSON.stringify({ ...valid, extra: 1 })],
    ['a repeated key', '{"view":"landing","view":"complete","slideId":"permanent-add","zoom":2,"expandedDetail":true}'],
    ['not JSON', '{view'],
    ['a list', '[]'],
  ])('falls back to the default for %s', (_name, text) => {
    expect(readGuideProgress(stored(text))).toEqual(defaultGuideProgress);
  });

  it('accepts a slide id of exactly 160 characters', () => {
    expect(readGuideProgress(stored(JSON.stringify({ ...valid, slideId: 'a'.repeat(160) }))).slideId).toHaveLength(160);
  });

  it('gives the default when storage cannot be read and ignores write failures', () => {
    const broken: GuideStorage = {
      getItem: () => {
        throw new Error('denied');
      },
      setItem: () => {
        throw new Error('full');
      },
    };
    expect(readGuideProgress(broken)).toEqual(defaultGuideProgress);
    expect(() => storeGuideProgress(defaultGuideProgress, broken)).not.toThrow();
    expect(() => clearGuideProgress(broken)).not.toThrow();
  });

  it('clears by removing the key, or by writing the default where removal is missing', () => {
    const storage = stored(JSON.stringify(valid));
    clearGuideProgress(storage);
    expect(storage.getItem(guideStateKey)).toBeNull();
    const items = new Map<string, string>([[guideStateKey, JSON.stringify(valid)]]);
    clearGuideProgress({ getItem: (key) => items.get(key) ?? null, setItem: (key, value) => void items.set(key, value) });
    expect(JSON.parse(items.get(guideStateKey)!)).toEqual(defaultGuideProgress);
  });
});

describe('opening and moving', () => {
  const origin = { page: 'workbook', tab: 'journals' } as const;

  it('starts at the initial slide, else the origin’s, with the initial view, zoom and detail', () => {
    expect(openingProgress(content, origin, { view: 'complete', slideId: 'permanent-add', zoom: 2, expandedDetail: true })).toEqual({
      view: 'complete',
      slideId: 'permanent-add',
      zoom: 2,
      expandedDetail: true,
    });
    expect(openingProgress(content, origin, defaultGuideProgress)).toEqual({ ...defaultGuideProgress, slideId: 'journal-current' });
    expect(openingProgress(content, origin, { ...defaultGuideProgress, slideId: 'gone' }).slideId).toBe('journal-current');
  });

  it('takes the quick tour’s first slide for a slide outside it, and resets zoom unless the move preserves it', () => {
    const at: GuideProgress = { view: 'complete', slideId: 'permanent-add', zoom: 2.5, expandedDetail: true };
    expect(movedTo(content, at, 'quick-tour', 'permanent-add')).toEqual({ view: 'quick-tour', slideId: 'startup-open-saved', zoom: 1, expandedDetail: false });
    expect(movedTo(content, at, 'quick-tour', 'journal-current', true)).toEqual({ view: 'quick-tour', slideId: 'journal-current', zoom: 2.5, expandedDetail: true });
    expect(slidesOfView(content, 'quick-tour')).toHaveLength(11);
    expect(slidesOfView(content, 'complete')).toHaveLength(35);
  });

  it('does not record moves to the troubleshooting view or the landing', () => {
    expect(['landing', 'quick-tour', 'complete', 'troubleshooting'].filter((view) => isRecordedMove(view as GuideProgress['view']))).toEqual(['quick-tour', 'complete']);
  });
});

const shot = (body: unknown) => JSON.stringify({ schemaVersion: 1, screenshots: [body] });
const disclaimerShot = { id: 'disclaimer', appFilename: 'disclaimer.webp', appWidth: 2560, appHeight: 1440, targets: [{ targetId: 'tax-disclaimer', x: 0.1, y: 0.1, width: 0.5, height: 0.5 }] };

describe('the screenshot manifest', () => {
  it('reads the members the viewer uses', () => {
    const reading = readManifestText(shot(disclaimerShot));
    expect(reading.ok).toBe(true);
    if (!reading.ok) throw new Error(reading.message);
    expect(reading.manifest.screenshots.get('disclaimer')).toEqual(disclaimerShot);
  });

  it.each([
    ['schemaVersion 2', JSON.stringify({ schemaVersion: 2, screenshots: [disclaimerShot] })],
    ['a member twice', '{"schemaVersion":1,"schemaVersion":1,"screenshots":[]}'],
    ['a repeated key inside a screenshot', `{"schemaVersion":1,"screenshots":[{"id":"a","id":"b","appFilename":"a.webp","appWidth":1,"appHeight":1,"targets":[]}]}`],
    ['no screenshot list', JSON.stringify({ schemaVersion: 1 })],
    ['a width as text', shot({ ...disclaimerShot, appWidth: '2560' })],
    ['targets not a list', shot({ ...disclaimerShot, targets: {} })],
    ['a screenshot that is not a record', JSON.stringify({ schemaVersion: 1, screenshots: ['disclaimer'] })],
    ['text that is not JSON', '{"schemaVersion":1,'],
  ])('refuses %s as an invalid format', (_name, text) => {
    expect(readManifestText(text)).toEqual({ ok: false, message: invalidManifestMessage });
  });

  it('gives every slide the manifest’s failure and names the missing image by the slide’s title', () => {
    const invalid = readManifestText(JSON.stringify({ schemaVersion: 2, screenshots: [] }));
    for (const slide of content.slides) expect(screenshotFor(invalid, slide.screenshotId, slide.title)).toEqual({ ok: false, message: invalidManifestMessage });
    const one = readManifestText(shot(disclaimerShot));
    expect(screenshotFor(one, 'setup', 'Identify the workbook before entering tax facts')).toEqual({
      ok: false,
      message: missingImageMessage('Identify the workbook before entering tax facts'),
    });
    expect(missingImageMessage('Setup')).toBe('The image registered for “Setup” is missing.');
  });

  const reply = (status: number, text = '') => ({ ok: status >= 200 && status < 300, status, text: () => Promise.resolve(text) });

  it('reports a 404 and fetches once per opening, again after a failure', async () => {
    const replies = [reply(404), reply(200, shot(disclaimerShot))];
    const asked: string[] = [];
    const fetchFile: ManifestFetch = (address) => {
      asked.push(address);
      return Promise.resolve(replies.shift() ?? reply(500));
    };
    const load = manifestSource({ address: './guide/tax/manifest.json', fetchFile });
    expect(await load()).toEqual({ ok: false, message: 'The offline screenshot manifest returned 404.' });
    expect((await load()).ok).toBe(true);
    expect((await load()).ok).toBe(true);
    expect(asked).toEqual(['./guide/tax/manifest.json', './guide/tax/manifest.json']);
  });

  it('gives a failure’s own text, the fallback text, and the explicit absence', async () => {
    const thrown = (failure: unknown): ManifestFetch => () => Promise.reject(failure);
    expect(await manifestSource({ address: 'm', fetchFile: thrown(new Error('Network down.')) })()).toEqual({ ok: false, message: 'Network down.' });
    expect(await manifestSource({ address: 'm', fetchFile: thrown('odd') })()).toEqual({ ok: false, message: 'The offline screenshot manifest could not load.' });
    expect(await manifestSource({ given: null, address: 'm', fetchFile: thrown('unused') })()).toEqual({ ok: false, message: 'The offline screenshot manifest is unavailable.' });
  });

  it('joins the base folder and the file with one slash', () => {
    expect(normalisedBaseFolder('./guide/tax')).toBe('./guide/tax/');
    expect(normalisedBaseFolder('./guide/tax//')).toBe('./guide/tax/');
    expect(imageAddress('./guide/tax//', '/setup.webp')).toBe('./guide/tax/setup.webp');
  });
});

describe('targets and rails', () => {
  const callout = (targetId: string, markerPlacement: GuideCallout['markerPlacement']) => ({ targetId, label: targetId, explanation: '', markerPlacement });
  const slideWith = (callouts: ReturnType<typeof callout>[]) =>
    withCallouts({ id: 's', chapterId: 'c', screenshotId: 'x', page: 'workbook', title: 't', sentence: '', steps: [], whyItMatters: '', expectedResult: '', callouts });
  const screenshot = (targets: { targetId: string; x: number; y: number; width: number; height: number }[]) => ({ id: 'x', appFilename: 'x.webp', appWidth: 2560, appHeight: 1440, targets });
  const round = (values: number[]) => values.map((value) => Math.round(value * 1e6) / 1e6);

  it('places three side-rail targets centred at 0.95 at 0.70, 0.82 and 0.94', () => {
    const slide = slideWith([callout('a', 'side-rail'), callout('b', 'side-rail'), callout('c', 'side-rail')]);
    const targets = ['a', 'b', 'c'].map((targetId) => ({ targetId, x: 0.1, y: 0.94, width: 0.1, height: 0.02 }));
    expect(round(placeCallouts(slide.callouts, screenshot(targets)).map((p) => p.position))).toEqual([0.7, 0.82, 0.94]);
  });

  it('places three top-rail targets centred at 0.95 at 0.78, 0.86 and 0.94', () => {
    const slide = slideWith([callout('a', 'top-rail'), callout('b', 'top-rail'), callout('c', 'top-rail')]);
    const targets = ['a', 'b', 'c'].map((targetId) => ({ targetId, x: 0.94, y: 0.1, width: 0.02, height: 0.1 }));
    expect(round(placeCallouts(slide.callouts, screenshot(targets)).map((p) => p.position))).toEqual([0.78, 0.86, 0.94]);
  });

  it('uses a target at x 0.9 of width 0.1005 and not one of width 0.102, and counts the unusable one', () => {
    expect(isUsableTarget({ x: 0.9, y: 0, width: 0.1005, height: 0.5 })).toBe(true);
    expect(isUsableTarget({ x: 0.9, y: 0, width: 0.102, height: 0.5 })).toBe(false);
    expect(isUsableTarget({ x: 0, y: 0.9, width: 0.5, height: 0.102 })).toBe(false);
    expect(isUsableTarget({ x: -0.01, y: 0, width: 0.5, height: 0.5 })).toBe(false);
    expect(isUsableTarget({ x: 0, y: 0, width: 0, height: 0.5 })).toBe(false);
    expect(isUsableTarget({ x: Number.NaN, y: 0, width: 0.5, height: 0.5 })).toBe(false);
    const slide = slideWith([callout('fits', 'side-rail'), callout('over', 'side-rail'), callout('absent', 'side-rail')]);
    const placed = placeCallouts(
      slide.callouts,
      screenshot([
        { targetId: 'fits', x: 0.9, y: 0.1, width: 0.1005, height: 0.1 },
        { targetId: 'over', x: 0.9, y: 0.1, width: 0.102, height: 0.1 },
      ]),
    );
    expect(placed.map((p) => p.target !== null)).toEqual([true, false, false]);
    expect(unavailableCount(placed)).toBe(2);
    expect(unavailableTargetsNotice(2)).toBe('2 numbered targets are unavailable on this image. Use the complete written callout text.');
    expect(unavailableTargetsNotice(1)).toBe('1 numbered target is unavailable on this image. Use the complete written callout text.');
    expect(unavailableTargetsNotice(0)).toBeNull();
  });

  it('steps the zoom by 0.25 between 1 and 3 and pans by 64 pixels within the clamp, re-clamped on resize', () => {
    expect(steppedZoom(1, -1)).toBe(1);
    expect(steppedZoom(1, 1)).toBe(1.25);
    expect(steppedZoom(3, 1)).toBe(3);
    expect(steppedZoom(2.75, 1)).toBe(3);
    const frame = { width: 200, height: 100 };
    expect(panKeyStep).toBe(64);
    expect(pannedByKey({ x: 0, y: 0 }, 'ArrowLeft', frame, 2)).toEqual({ x: 64, y: 0 });
    expect(pannedByKey({ x: 64, y: 0 }, 'ArrowLeft', frame, 2)).toEqual({ x: 100, y: 0 });
    expect(pannedByKey({ x: 0, y: 0 }, 'ArrowDown', frame, 2)).toEqual({ x: 0, y: -50 });
    const smaller = { width: 100, height: 100 };
    expect(panNeedsClamp({ x: 100, y: 0 }, smaller, 2)).toBe(true);
    expect(clampPan({ x: 100, y: 0 }, smaller, 2)).toEqual({ x: 50, y: 0 });
  });
});

describe('search', () => {
  it('lists at most 8 slides for "save" on the landing and shows the count of those shown', () => {
    const results = landingResults(content, 'save');
    expect(results.length).toBeGreaterThan(0);
    expect(results.length).toBeLessThanOrEqual(8);
    expect(railResults(content, '  SAVE ')).toEqual(results);
    expect(landingResultsLine(results.length)).toBe(`${results.length} matching slides`);
    const order = content.slides.map((slide) => slide.id);
    expect(results.map((slide) => order.indexOf(slide.id))).toEqual([...results.map((slide) => order.indexOf(slide.id))].sort((a, b) => a - b));
  });

  it('caps a broad query at the first 8 matches in registry order', () => {
    expect(matchingSlides(content, 'tax').length).toBeGreaterThan(8);
    expect(landingResults(content, 'tax')).toEqual(matchingSlides(content, 'tax').slice(0, 8));
    expect(landingResultsLine(landingResults(content, 'tax').length)).toBe('8 matching slides');
  });

  it('lists nothing for an empty landing query and everything for an empty rail or troubleshooting query', () => {
    expect(landingResults(content, '   ')).toEqual([]);
    expect(railResults(content, '')).toHaveLength(8);
    expect(matchingEntries(content, '')).toHaveLength(17);
    expect(landingResultsLine(0)).toBe('No matching slides');
  });

  it('finds a slide named by a troubleshooting entry whose search terms match', () => {
    expect(landingResults(content, 'dirty banner').map((slide) => slide.id)).toEqual(['current-summary-metrics', 'disclosure-agreement', 'export-ready-state']);
    expect(matchingEntries(content, 'ETR').map((entry) => entry.id)).toEqual(['unusual-effective-rate']);
    expect(entryCountLine(1)).toBe('1 control answer');
    expect(entryCountLine(17)).toBe('17 control answers');
    expect(noEntryLine('zzz')).toBe('No control question matches “zzz”. Try a shorter search such as “save”, “warnings”, or “deferred”.');
  });

  it('leaves keys in a field, text area, selector or editable element alone', () => {
    expect(['INPUT', 'textarea', 'SELECT'].map((tagName) => isTypingTarget({ tagName }))).toEqual([true, true, true]);
    expect(isTypingTarget({ tagName: 'DIV', isContentEditable: true })).toBe(true);
    expect(isTypingTarget({ tagName: 'BUTTON' })).toBe(false);
  });
});
