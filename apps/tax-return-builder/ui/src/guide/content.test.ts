import { describe, expect, it } from 'vitest';
import { DEFAULT_TAX_GUIDE_CONTENT as content } from './content';
import { firstGuideSlideForOrigin, originScore, quickTourSlides, totalMinutes, type GuideOrigin } from './model';

const ids = (list: readonly { id: string }[]) => list.map((item) => item.id);

describe('the tax guide registry', () => {
  it('holds 18 chapters of 53 minutes, 35 slides, 11 quick-tour slides in registry order and 17 answers', () => {
    expect(content.chapters.map((chapter) => chapter.order)).toEqual(Array.from({ length: 18 }, (_, index) => index + 1));
    expect(totalMinutes(content.chapters)).toBe(53);
    expect(`About ${totalMinutes(content.chapters)} minutes`).toBe('About 53 minutes');
    expect(`All ${content.slides.length} slides, organised into ${content.chapters.length} concise chapters.`).toBe(
      'All 35 slides, organised into 18 concise chapters.',
    );
    expect(ids(quickTourSlides(content.slides))).toEqual([
      'startup-open-saved',
      'setup-identity',
      'current-summary-metrics',
      'assessed-loss-calculation',
      'farming-inputs',
      'deferred-overview',
      'reconciliation-summary',
      'journal-current',
      'disclosure-notes',
      'export-with-warnings',
      'roll-preview',
    ]);
    expect(content.troubleshooting).toHaveLength(17);
    expect(new Set(ids(content.troubleshooting)).size).toBe(17);
  });

  it('defines 33 screenshots, each named by a slide and none twice', () => {
    const defined = ids(content.screenshots);
    expect(defined).toHaveLength(33);
    expect(new Set(defined).size).toBe(33);
    expect(new Set(content.slides.map((slide) => slide.screenshotId))).toEqual(new Set(defined));
  });

  it('links every slide to a chapter and every answer to existing slides, with three or four steps per slide', () => {
    const chapters = new Set(ids(content.chapters));
    const slides = new Set(ids(content.slides));
    expect(slides.size).toBe(35);
    for (const slide of content.slides) {
      expect(chapters.has(slide.chapterId), slide.id).toBe(true);
      expect(slide.steps.length, slide.id).toBeGreaterThanOrEqual(3);
      expect(slide.steps.length, slide.id).toBeLessThanOrEqual(4);
    }
    for (const entry of content.troubleshooting) for (const id of entry.slideIds) expect(slides.has(id), `${entry.id} → ${id}`).toBe(true);
    // Every chapter has a slide.
    expect(new Set(content.slides.map((slide) => slide.chapterId))).toEqual(chapters);
  });

  it('numbers the callouts from 1 and puts the toolbar, tabs, menu and troubleshooting targets on the top rail', () => {
    const save = content.slides.find((slide) => slide.id === 'save-open-workbook')!;
    expect(save.callouts.map((c) => [c.id, c.number, c.targetId, c.markerPlacement])).toEqual([
      ['save-open-workbook-callout-1', 1, 'tax-menu-save', 'side-rail'],
      ['save-open-workbook-callout-2', 2, 'tax-menu-actions', 'top-rail'],
    ]);
    const topRail = content.slides.flatMap((slide) => slide.callouts.filter((c) => c.markerPlacement === 'top-rail').map((c) => `${slide.id}:${c.targetId}`));
    expect(topRail).toEqual([
      'save-open-workbook:tax-menu-actions',
      'export-ready-state:tax-topbar',
      'roll-review-openings:tax-topbar',
      'troubleshooting-search:tax-guide-troubleshooting',
    ]);
    const investigate = content.slides.find((slide) => slide.id === 'prior-year-investigate')!;
    // The review rebuilds its rows from the schedule, so its "Incomplete" state is never on screen and has no callout.
    expect(investigate.callouts.map((c) => [c.id, c.targetId])).toEqual([
      ['prior-year-investigate-callout-1', 'tax-prior-year-investigate'],
      ['prior-year-investigate-callout-2', 'tax-prior-year-review'],
    ]);
  });
});

describe('the slide for an origin', () => {
  const withoutCgtInputs = content.slides.filter((slide) => slide.id !== 'cgt-inputs');
  const workbookOnly = content.slides.filter((slide) => slide.page === 'workbook');
  const cases: { name: string; slides: typeof content.slides; origin: GuideOrigin; slide: string | undefined }[] = [
    { name: 'tab journals', slides: content.slides, origin: { page: 'workbook', tab: 'journals' }, slide: 'journal-current' },
    {
      name: 'Deferred Tax, workspace expanded, manual row',
      slides: content.slides,
      origin: { page: 'workbook', tab: 'deferred', helperWorksheet: 'deferred-workspace', deferredRowId: 'tax-guide-dt-manual' },
      slide: 'deferred-measured-row',
    },
    { name: 'tab current, helper cgt, no cgt-inputs', slides: withoutCgtInputs, origin: { page: 'workbook', tab: 'current', helperWorksheet: 'cgt' }, slide: 'cgt-review-controls' },
    { name: 'page setup', slides: content.slides, origin: { page: 'setup' }, slide: 'setup-identity' },
    { name: 'page workbook without tab', slides: content.slides, origin: { page: 'workbook' }, slide: 'current-summary-metrics' },
    { name: 'helper assessed-loss', slides: content.slides, origin: { page: 'workbook', tab: 'current', helperWorksheet: 'assessed-loss' }, slide: 'assessed-loss-calculation' },
    { name: 'tab disclosure', slides: content.slides, origin: { page: 'workbook', tab: 'disclosure' }, slide: 'disclosure-notes' },
    {
      name: 'an unnamed helper scores the row: the row’s own slide wins',
      slides: content.slides.filter((slide) => slide.id !== 'deferred-measured-row'),
      origin: { page: 'workbook', tab: 'deferred', helperWorksheet: 'deferred-workspace', deferredRowId: 'tax-guide-dt-incomplete' },
      slide: 'deferred-incomplete-inputs',
    },
    { name: 'no eligible slide', slides: workbookOnly, origin: { page: 'startup' }, slide: undefined },
    { name: 'empty list', slides: [], origin: { page: 'workbook', tab: 'current' }, slide: undefined },
  ];
  it.each(cases)('$name', ({ slides, origin, slide }) => {
    expect(firstGuideSlideForOrigin(slides, origin)?.id).toBe(slide);
  });

  it('scores cgt-review-controls 10 and excludes the slides that name no helper or another', () => {
    const origin: GuideOrigin = { page: 'workbook', tab: 'current', helperWorksheet: 'cgt' };
    const byId = (id: string) => content.slides.find((slide) => slide.id === id)!;
    expect(originScore(byId('cgt-review-controls'), origin)).toBe(10);
    expect(originScore(byId('current-summary-metrics'), origin)).toBeNull();
    expect(originScore(byId('farming-inputs'), origin)).toBeNull();
    expect(originScore(byId('journal-current'), origin)).toBeNull();
    expect(originScore(byId('deferred-manual-row'), { page: 'workbook', tab: 'deferred', helperWorksheet: 'deferred-workspace', deferredRowId: 'tax-guide-dt-manual' })).toBe(18);
    expect(originScore(byId('deferred-measured-row'), { page: 'workbook', tab: 'deferred', helperWorksheet: 'deferred-workspace', deferredRowId: 'tax-guide-dt-manual' })).toBeNull();
  });
});
