import { describe, expect, it } from 'vitest';
import { guideChapters, guideContentVersion, guideScreenshots, guideTopics } from './content';
import {
  assetFailureLine,
  checkManifest,
  loadManifest,
  readManifestText,
  type ManifestFetch,
} from './manifest';
import { entrySlideOf, guideSlides, quickTourSlides, screenshotOf, startProgress, totalMinutes, withView } from './model';
import { filterTopics, searchSlides, slideResultsHeading, topicCountLine } from './search';
import { readGuideProgress, storeGuideProgress } from '../shell/guideState';

describe('the guide content', () => {
  it('has 9 chapters of 34 minutes, 31 slides, 12 quick-tour slides in walkthrough order and 8 topics', () => {
    expect(guideChapters.map((c) => c.order)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9]);
    expect(totalMinutes).toBe(34);
    expect(`About ${totalMinutes} minutes`).toBe('About 34 minutes');
    expect(guideSlides).toHaveLength(31);
    expect(quickTourSlides.map((s) => s.id)).toEqual([
      'welcome-guide-centre',
      'company-framework-ifrs',
      'register-list',
      'persona-selector',
      'lease-contract-period',
      'lease-payment-terms',
      'rate-ibr',
      'compile-actions',
      'output-schedule',
      'disclosures-tab',
      'disclosures-scope',
      'case-export',
    ]);
    const order = guideSlides.map((s) => s.id);
    expect(quickTourSlides.map((s) => order.indexOf(s.id))).toEqual([...quickTourSlides.map((s) => order.indexOf(s.id))].sort((a, b) => a - b));
    expect(guideTopics.map((t) => t.id)).toEqual([
      'open-guide',
      'switch-company',
      'choose-rate-source',
      'preview-vs-saved',
      'validation-blockers',
      'export-blocked',
      'portfolio-exclusions',
      'sme-vs-ifrs-ui',
    ]);
    expect(guideContentVersion).toBe('2026.07.29.3');
  });

  it('gives every slide a known chapter and screenshot, and every topic known slides', () => {
    expect(guideScreenshots).toHaveLength(27);
    for (const slide of guideSlides) {
      expect(screenshotOf(slide), slide.id).toBeDefined();
      expect(guideChapters.some((c) => c.id === slide.chapterId), slide.id).toBe(true);
      expect(slide.steps.length, slide.id).toBeGreaterThan(0);
    }
    const ids = new Set(guideSlides.map((s) => s.id));
    for (const topic of guideTopics) for (const id of topic.slideIds) expect(ids.has(id), `${topic.id} → ${id}`).toBe(true);
    expect(guideSlides.filter((s) => s.moreDetail).map((s) => s.id)).toEqual(['lease-contract-period', 'compile-actions', 'readiness-preview', 'output-schedule']);
  });

  it('writes the welcome slide word for word', () => {
    const welcome = guideSlides[0]!;
    expect(welcome).toEqual({
      id: 'welcome-guide-centre',
      chapterId: 'controls',
      screenshotId: 'register-ifrs',
      page: 'dashboard',
      quickTour: true,
      title: 'What the Lease Schedules helps you prepare',
      sentence: 'Ledvik turns reviewed lease-agreement inputs into calculations, schedules, journals, disclosures, and an individual lease CSV.',
      steps: [
        'Gather the signed agreement, payment terms, key dates, and discount-rate support.',
        'Confirm the reporting entity and accounting framework with the responsible accountant.',
        'Enter and review the lease, then save it before relying on verified outputs.',
      ],
      whyItMatters: 'The program performs the calculation; it does not choose the accounting framework, lease classification, exemptions, or discount-rate basis for you.',
      warning: 'Stop and ask the responsible accountant when the agreement or accounting treatment is unclear. Do not make an unsupported judgement just to complete the form.',
      expectedResult: 'You know which source documents and reviewer decisions are needed before entering a client lease.',
      callouts: [
        {
          id: 'welcome-guide-centre-callout-1',
          number: 1,
          placement: 'top-rail',
          targetId: 'header-guide',
          label: 'Guide entry',
          explanation: 'Open the Guide Centre from the register header.',
        },
      ],
    });
  });

  it.each([
    ['control-routes', ['guide-quick-tour', 'side-rail', 1], ['guide-troubleshooting', 'side-rail', 3]],
    ['company-switcher', ['company-switcher', 'top-rail', 1], ['company-active', 'top-rail', 2]],
    ['output-schedule', ['lease-output-tabs', 'top-rail', 1], ['lease-amortisation', 'side-rail', 2]],
  ] as const)('derives the callouts of %s: id, number and rail', (slideId, ...expected) => {
    const slide = guideSlides.find((s) => s.id === slideId)!;
    for (const [target, rail, number] of expected) {
      const callout = slide.callouts.find((c) => c.targetId === target)!;
      expect([callout.id, callout.number, callout.placement]).toEqual([`${slideId}-callout-${number}`, number, rail]);
    }
  });
});

describe('where a visit starts', () => {
  it.each([
    ['the register, nothing remembered', 'dashboard', { view: 'landing', slide: '' }, { view: 'landing', slide: 'register-list' }],
    ['the entity picker counts as the register', 'entities', { view: 'landing', slide: '' }, { view: 'landing', slide: 'register-list' }],
    ['the detail page, nothing remembered', 'detail', { view: 'landing', slide: '' }, { view: 'landing', slide: 'persona-selector' }],
    ['the audit log, nothing remembered', 'audit', null, { view: 'landing', slide: 'system-audit' }],
    ['a remembered slide', 'detail', { view: 'complete', slide: 'output-journals' }, { view: 'complete', slide: 'output-journals' }],
    ['an unknown remembered slide', 'dashboard', { view: 'complete', slide: 'gone' }, { view: 'complete', slide: 'register-list' }],
    ['the quick tour on a slide outside it', 'dashboard', { view: 'quick-tour', slide: 'control-local' }, { view: 'quick-tour', slide: 'welcome-guide-centre' }],
  ] as const)('from %s', (_name, page, initial, expected) => {
    expect(startProgress(page, initial)).toEqual(expected);
  });

  it.each([
    ['quick-tour', 'rate-sme-fields', 'welcome-guide-centre'],
    ['quick-tour', 'rate-ibr', 'rate-ibr'],
    ['complete', 'rate-sme-fields', 'rate-sme-fields'],
    ['troubleshooting', 'control-local', 'control-local'],
  ] as const)('a move to %s on %s lands on %s', (view, slide, expected) => {
    expect(withView(view, slide)).toEqual({ view, slide: expected });
  });

  it('refuses a page without an entry slide', () => {
    expect(() => entrySlideOf('settings')).toThrow('Guide page entry is invalid for settings.');
  });
});

describe('search', () => {
  it.each([
    ['csv', ['welcome-guide-centre', 'case-export']],
    ['  CSV ', ['welcome-guide-centre', 'case-export']],
    ['HO-2025-09', ['portfolio-exclusions']],
    ['modification', ['modification-entry', 'modification-types']],
    ['no such words anywhere', []],
    ['', []],
    ['   ', []],
  ])('"%s" lists %j', (query, expected) => {
    expect(searchSlides(query).map((s) => s.id)).toEqual(expected);
  });

  it('lists at most the first eight matches in slide order', () => {
    const found = searchSlides('lease').map((s) => s.id);
    expect(found).toEqual(guideSlides.map((s) => s.id).slice(0, 8));
  });

  it('searches the chapter title and the screenshot’s alternative text', () => {
    expect(searchSlides('product boundaries').map((s) => s.id)).toEqual(['modification-entry', 'modification-types']);
    expect(searchSlides('portfolio totals strip').map((s) => s.id)).toEqual(['register-totals']);
  });

  it.each([
    [0, 'No matching slides'],
    [1, '1 matching slides'],
    [8, '8 matching slides'],
  ])('%s results read "%s"', (count, text) => {
    expect(slideResultsHeading(count)).toBe(text);
  });

  it.each([
    ['', 8, '8 control answers'],
    ['IBR', 1, '1 control answer'],
    ['csv', 1, '1 control answer'],
    ['verified', 2, '2 control answers'],
    ['zzz', 0, '0 control answers'],
  ])('topics for "%s": %s, "%s"', (query, count, line) => {
    const topics = filterTopics(query);
    expect(topics).toHaveLength(count);
    expect(topicCountLine(topics.length)).toBe(line);
  });
});

const shot = (id: string, targets: unknown[] = [{ targetId: 'register-table', x: 0.1, y: 0.2, width: 0.3, height: 0.4 }]) => ({
  id,
  appFilename: `${id}.webp`,
  appWidth: 2560,
  appHeight: 1440,
  width: 3840,
  height: 2160,
  byteSize: 1234,
  cleanMasterFilename: `${id}.png`,
  appSha256: 'ab',
  targets,
});
const manifestWith = (change: (m: Record<string, any>) => void = () => undefined) => {
  const manifest: Record<string, any> = {
    schemaVersion: 1,
    contentVersion: '2026.07.29.3',
    generatedAt: '2026-07-29T10:00:00Z',
    capture: { viewportWidth: 1920, viewportHeight: 1080, deviceScaleFactor: 2, masterWidth: 3840, masterHeight: 2160, locale: 'en-ZA', timezoneId: 'Africa/Johannesburg' },
    encoding: { format: 'webp' },
    screenshots: [shot('register-ifrs'), shot('register-sme')],
  };
  change(manifest);
  return manifest;
};
const edge = (x: number, width: number) => manifestWith((m) => (m.screenshots[0].targets = [{ targetId: 't', x, y: 0, width, height: 0.5 }]));

describe('the screenshot manifest', () => {
  it('accepts a well-formed manifest and keys its pictures by id', () => {
    const reading = checkManifest(manifestWith());
    expect(reading.ok).toBe(true);
    if (!reading.ok) return;
    expect([...reading.manifest.screenshots.keys()]).toEqual(['register-ifrs', 'register-sme']);
    expect(reading.manifest.screenshots.get('register-ifrs')!.targets).toEqual([{ targetId: 'register-table', x: 0.1, y: 0.2, width: 0.3, height: 0.4 }]);
  });

  it.each([
    ['another content version', manifestWith((m) => (m.contentVersion = '2026.07.29.2')), 'Guide screenshot manifest is missing, stale, or unsupported.'],
    ['schema version 2', manifestWith((m) => (m.schemaVersion = 2)), 'Guide screenshot manifest is missing, stale, or unsupported.'],
    ['no generatedAt', manifestWith((m) => delete m.generatedAt), 'Guide screenshot manifest is missing, stale, or unsupported.'],
    ['screenshots not a list', manifestWith((m) => (m.screenshots = {})), 'Guide screenshot manifest is missing, stale, or unsupported.'],
    ['a list at the top', [], 'Guide screenshot manifest is missing, stale, or unsupported.'],
    ['viewportWidth 0', manifestWith((m) => (m.capture.viewportWidth = 0)), 'Guide manifest capture field viewportWidth is invalid.'],
    ['deviceScaleFactor 1.5', manifestWith((m) => (m.capture.deviceScaleFactor = 1.5)), 'Guide manifest capture field deviceScaleFactor is invalid.'],
    ['masterHeight as text', manifestWith((m) => (m.capture.masterHeight = '2160')), 'Guide manifest capture field masterHeight is invalid.'],
    ['a numeric locale', manifestWith((m) => (m.capture.locale = 7)), 'Guide manifest capture locale is invalid.'],
    ['a missing time zone', manifestWith((m) => delete m.capture.timezoneId), 'Guide manifest capture locale is invalid.'],
    ['an upper-case screenshot id', manifestWith((m) => (m.screenshots[1] = shot('Register-sme'))), 'Guide manifest contains an invalid screenshot asset.'],
    ['a picture that is not WebP', manifestWith((m) => (m.screenshots[1].appFilename = 'register-sme.png')), 'Guide manifest contains an invalid screenshot asset.'],
    ['a zero byte size', manifestWith((m) => (m.screenshots[1].byteSize = 0)), 'Guide manifest contains an invalid screenshot asset.'],
    ['no master file name', manifestWith((m) => delete m.screenshots[1].cleanMasterFilename), 'Guide manifest contains an invalid screenshot asset.'],
    ['x + width 1.00001', edge(0.50001, 0.5), 'Guide manifest contains invalid target geometry.'],
    ['a negative y', manifestWith((m) => (m.screenshots[0].targets[0].y = -0.01)), 'Guide manifest contains invalid target geometry.'],
    ['a zero width', manifestWith((m) => (m.screenshots[0].targets[0].width = 0)), 'Guide manifest contains invalid target geometry.'],
    ['an empty target id', manifestWith((m) => (m.screenshots[0].targets[0].targetId = '')), 'Guide manifest contains invalid target geometry.'],
    ['a target given twice', manifestWith((m) => m.screenshots[0].targets.push({ ...m.screenshots[0].targets[0] })), 'Guide manifest repeats target geometry for register-ifrs.'],
    ['a screenshot id given twice', manifestWith((m) => m.screenshots.push(shot('register-sme'))), 'Guide manifest repeats a screenshot ID.'],
  ])('refuses %s', (_name, manifest, message) => {
    expect(checkManifest(manifest)).toEqual({ ok: false, message });
  });

  it('accepts a target whose x + width comes to 1.0000005', () => {
    const manifest = edge(0.5000005, 0.5);
    expect(0.5000005 + 0.5).toBeCloseTo(1.0000005, 12);
    expect(checkManifest(manifest).ok).toBe(true);
  });

  it('refuses a member given twice before parsing, with the reader’s own words', () => {
    const text = JSON.stringify(manifestWith()).replace('"schemaVersion":1', '"schemaVersion":1,"schemaVersion":1');
    expect(readManifestText(text)).toEqual({ ok: false, message: 'Duplicate JSON object key is not supported' });
    const inner = JSON.stringify(manifestWith()).replace('"x":0.1', '"x":0.1,"x":0.2');
    expect(readManifestText(inner)).toEqual({ ok: false, message: 'Duplicate JSON object key is not supported' });
  });

  const answering = (status: number, body = ''): ManifestFetch => async (address) => {
    expect(address).toBe('./guide/lease/manifest.json');
    return { ok: status >= 200 && status < 300, status, text: async () => body };
  };

  it.each([
    ['a 404', answering(404), 'Guide manifest returned 404.'],
    ['a failed fetch with its own words', async () => Promise.reject(new TypeError('Failed to fetch')), 'Failed to fetch'],
    ['a failed fetch without words', async () => Promise.reject(new Error('')), 'Guide manifest could not load.'],
    ['a body that is not JSON', answering(200, '{'), expect.stringMatching(/JSON/)],
    ['a stale manifest', answering(200, JSON.stringify(manifestWith((m) => (m.contentVersion = 'old')))), 'Guide screenshot manifest is missing, stale, or unsupported.'],
  ] as const)('reports %s', async (_name, fetchFile, message) => {
    expect(await loadManifest(fetchFile as ManifestFetch)).toEqual({ ok: false, message });
  });

  it('loads a good manifest', async () => {
    const reading = await loadManifest(answering(200, JSON.stringify(manifestWith())));
    expect(reading.ok).toBe(true);
  });

  it('shows each problem inside the whole line', () => {
    expect(assetFailureLine('Guide manifest returned 404.')).toBe(
      'Screenshot assets could not be loaded: Guide manifest returned 404. The complete written guide remains available.',
    );
  });
});

describe('the stored guide state', () => {
  const memory = (stored: Record<string, string> = {}) => ({
    items: { ...stored },
    getItem(key: string) {
      return this.items[key] ?? null;
    },
    setItem(key: string, value: string) {
      this.items[key] = value;
    },
  });
  const key = 'ledvik.lease.guide.state.v1';

  it.each([
    ['a good record', '{"view":"complete","lastSlideId":"rate-ibr"}', { view: 'complete', slide: 'rate-ibr' }],
    ['a 160-character slide id', `{"view":"troubleshooting","lastSlideId":"${'s'.repeat(160)}"}`, { view: 'troubleshooting', slide: 's'.repeat(160) }],
    ['an unknown view', '{"view":"tour","lastSlideId":"rate-ibr"}', { view: 'landing', slide: '' }],
    ['a 161-character slide id', `{"view":"complete","lastSlideId":"${'s'.repeat(161)}"}`, { view: 'landing', slide: '' }],
    ['a key given twice', '{"view":"complete","lastSlideId":"rate-ibr","lastSlideId":"rate-ibr"}', { view: 'landing', slide: '' }],
    ['a list', '["complete"]', { view: 'landing', slide: '' }],
  ])('reads %s', (_name, stored, expected) => {
    expect(readGuideProgress(memory({ [key]: stored }))).toEqual(expected);
  });

  it('writes view and lastSlideId', () => {
    const storage = memory();
    storeGuideProgress({ view: 'quick-tour', slide: 'rate-ibr' }, storage);
    expect(storage.items[key]).toBe('{"view":"quick-tour","lastSlideId":"rate-ibr"}');
  });
});
