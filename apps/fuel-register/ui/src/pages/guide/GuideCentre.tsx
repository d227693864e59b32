// The fuel register's guide centre over the whole window: the landing page
// with its search, routes and chapters, the troubleshooting answers, the
// quick tour and the complete walkthrough with the screenshot stage, and the
// full-image view. It never reads or changes the company's document; every
// move is reported to the shell, which keeps it and parks the guide when a
// slide's page is opened. The shell loads this module on first opening.

import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode, type RefObject } from 'react';
import { assetFailureLine, fetchGuideManifest, type ManifestFetch, type ManifestScreenshot, type ManifestState } from '@ledvik/ui-shared/guide/manifest';
import { normalisedQuery, slideResultsHeading, topicCountLine, typingIn } from '@ledvik/ui-shared/guide/search';
import { GuideChapterRail, GuideFooter, GuideSlideText } from '@ledvik/ui-shared/guide/slide-text';
import { GuideFullImageDialog, GuideStage } from '@ledvik/ui-shared/guide/stage';
import { useSlideView } from '@ledvik/ui-shared/guide/slide-view';
import type { NavigateOptions, PageId } from '../../pieces/navigation/pages';
import type { GuideProgress, GuideView } from '../../services/preferences/preferences';
import { fuelGuideRegistry } from './content';
import {
  chapterNumber,
  chaptersOfList,
  findSlide,
  movedTo,
  openingProgress,
  pageSlide,
  slidesOfView,
  totalMinutes,
  type GuideRegistry,
  type GuideSlide,
} from './model';
import { matchingEntries, matchingSlides } from './search';
import './guide.css';

/** Where a slide sends the live program. */
export interface GuideSlideDestination {
  id: string;
  title: string;
  page: PageId;
  navigateOptions?: NavigateOptions;
}

export interface GuideCentreProps {
  originPage: PageId;
  initialProgress?: GuideProgress;
  onProgress: (progress: GuideProgress) => void;
  onClose: () => void;
  onOpenPage: (slide: GuideSlideDestination) => void;
  /** The registry; the fuel guide's own unless a test gives another. */
  registry?: GuideRegistry;
  /** How the manifest is fetched; the page's fetch unless a test gives another. */
  fetchFile?: ManifestFetch;
}

export const guideImageFolder = './guide/diesel/';
export const guideManifestAddress = `${guideImageFolder}manifest.json`;
export const pictureAddress = (shot: ManifestScreenshot) => `${guideImageFolder}${shot.appFilename}`;

const prefix = 'fuel-guide';
const viewNames: Record<GuideView, string> = { landing: 'Guide Centre', 'quick-tour': 'Quick Tour', complete: 'Complete Walkthrough', troubleshooting: 'Troubleshooting & Controls' };

export const beforeYouBegin = [
  'Claimant and VAT registration details',
  'Tank names, capacities, and opening measurements',
  'Supplier invoices and delivery details',
  'Assets, activities, and optional operator codes',
  'Weekly sheets and measured closing tank quantities',
  'Reviewer initials, notes, and retained source evidence',
];

function useFocusOnArrival(key: string) {
  const target = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    target.current?.focus();
  }, [key]);
  return target;
}

function SearchField({ query, onQuery }: { query: string; onQuery: (query: string) => void }) {
  return (
    <label className="fuel-guide__search" data-guide-target="guide-search">
      <span className="fuel-guide__sr">Search the Diesel Guide Centre</span>
      <input type="search" value={query} placeholder="Search for a task or question" onChange={(event) => onQuery(event.target.value)} />
    </label>
  );
}

/** "Guide home" and "Close guide", the latter focused on arrival. */
function HomeAndClose({ go, onClose, focus }: { go: ViewProps['go']; onClose: () => void; focus: RefObject<HTMLButtonElement | null> }) {
  return (
    <>
      <button type="button" onClick={() => go('landing')}>
        Guide home
      </button>
      <button type="button" ref={focus} data-guide-target="guide-close" onClick={onClose}>
        Close guide
      </button>
    </>
  );
}

interface ViewProps {
  registry: GuideRegistry;
  go: (view: GuideView, slideId?: string) => void;
  onClose: () => void;
}

function Landing({ registry, go, onClose, originPage, query, onQuery }: ViewProps & { originPage: PageId; query: string; onQuery: (q: string) => void }) {
  const focus = useFocusOnArrival('landing');
  const results = normalisedQuery(query) === '' ? [] : matchingSlides(registry, query);
  const origin = pageSlide(registry, originPage);
  const chapterTitle = (slide: GuideSlide) => registry.chapters.find((chapter) => chapter.id === slide.chapterId)?.title;
  const firstOfChapter = (chapterId: string) => registry.slides.find((slide) => slide.chapterId === chapterId);
  return (
    <div className="fuel-guide__landing">
      <header className="fuel-guide__top">
        <div>
          <p className="fuel-guide__kicker">Ledvik Fuel Register</p>
          <h1 id="fuel-guide-title">Guide Centre</h1>
          <p>Learn the diesel-claim workflow from the beginning through fictional sample screenshots. Opening or reading the guide never changes your client work.</p>
        </div>
        <button type="button" ref={focus} data-guide-target="guide-close" onClick={onClose}>
          Return to your work
        </button>
      </header>
      <div className="fuel-guide__landing-body">
        <div>
          <SearchField query={query} onQuery={onQuery} />
          {normalisedQuery(query) !== '' ? (
            <section className="fuel-guide__results" aria-label="Search results">
              <h2>{slideResultsHeading(results.length)}</h2>
              <ul>
                {results.map((slide) => (
                  <li key={slide.id}>
                    <button type="button" onClick={() => go('complete', slide.id)}>
                      <strong>{slide.title}</strong>
                      <span>{chapterTitle(slide)}</span>
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          ) : null}
          <section className="fuel-guide__new">
            <h2>New to diesel claims?</h2>
            <p>
              Start with the Complete Walkthrough. It explains the terms, follows every litre from purchase to final evidence, and keeps sample data clearly separate from the details you must enter.
            </p>
          </section>
          <div className="fuel-guide__routes">
            <button type="button" className="fuel-guide__route" onClick={() => go('complete', registry.slides[0]!.id)}>
              <span>Best for first-time users · About {totalMinutes(registry)} minutes</span>
              <strong>Complete Walkthrough</strong>
              <span>All {registry.slides.length} slides in the order you will use the program, with each important term explained.</span>
            </button>
            <button type="button" className="fuel-guide__route" onClick={() => go('quick-tour', slidesOfView(registry, 'quick-tour')[0]!.id)}>
              <span>{slidesOfView(registry, 'quick-tour').length} essential steps · About 15 minutes</span>
              <strong>Quick Tour</strong>
              <span>A shorter route through setup, weekly work, reconciliation, review, VAT201, and final evidence.</span>
            </button>
            <button type="button" className="fuel-guide__route" onClick={() => go('troubleshooting')}>
              <span>Question-based answers</span>
              <strong>Troubleshooting &amp; Controls</strong>
              <span>Find why posting, sign-off, VAT201, reconciliation, or export is blocked.</span>
            </button>
            <button type="button" className="fuel-guide__route fuel-guide__route--emphasis" onClick={() => go('complete', origin.id)}>
              <span>Optional shortcut · Relevant to {originPage}</span>
              <strong>Help for this page</strong>
              <span>Open “{origin.title}” for the page you came from.</span>
            </button>
          </div>
        </div>
        <aside className="fuel-guide__aside">
          <section>
            <h2>Before you begin</h2>
            <p>Gather what is available now. Missing items can be completed as the guide reaches that step.</p>
            <ul className="fuel-guide__checklist">
              {beforeYouBegin.map((item) => (
                <li key={item}>{item}</li>
              ))}
            </ul>
          </section>
          <section>
            <div className="fuel-guide__chapters-head">
              <h2>Chapters</h2>
              <button type="button" className="fuel-guide__link" onClick={() => go('complete', registry.slides[0]!.id)}>
                Start over
              </button>
            </div>
            <ol className="fuel-guide__chapters">
              {registry.chapters.map((chapter) => (
                <li key={chapter.id}>
                  <button type="button" onClick={() => go('complete', firstOfChapter(chapter.id)!.id)}>
                    <span>{chapterNumber(chapter)}</span> <strong>{chapter.title}</strong> <span>{chapter.estimatedMinutes} min</span>
                  </button>
                </li>
              ))}
            </ol>
          </section>
        </aside>
      </div>
    </div>
  );
}

function Troubleshooting({ registry, go, onClose, query, onQuery, openPage }: ViewProps & { query: string; onQuery: (q: string) => void; openPage: (slide: GuideSlide) => void }) {
  const focus = useFocusOnArrival('troubleshooting');
  const entries = matchingEntries(registry, query);
  return (
    <div className="fuel-guide__troubleshooting">
      <header className="fuel-guide__top">
        <div>
          <p className="fuel-guide__kicker">Guide Centre</p>
          <h1 id="fuel-guide-title">Troubleshooting &amp; Controls</h1>
        </div>
        <div className="fuel-guide__top-actions">
          <HomeAndClose go={go} onClose={onClose} focus={focus} />
        </div>
      </header>
      <SearchField query={query} onQuery={onQuery} />
      <p role="status">{topicCountLine(entries.length)}</p>
      <ul className="fuel-guide__topics" data-guide-target="guide-troubleshooting-list">
        {entries.map((entry) => {
          const slide = findSlide(registry, entry.slideIds[0]!)!;
          return (
            <li key={entry.id} className="fuel-guide__topic">
              <h2>{entry.question}</h2>
              <p>{entry.answer}</p>
              <div className="fuel-guide__topic-actions">
                <button type="button" onClick={() => go('complete', slide.id)}>
                  Show relevant slide
                </button>
                <button type="button" onClick={() => openPage(slide)}>
                  Open this page in the app
                </button>
              </div>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

interface SlideViewProps extends ViewProps {
  view: 'quick-tour' | 'complete';
  slide: GuideSlide;
  manifest: ManifestState;
  openPage: (slide: GuideSlide) => void;
}

function SlideView({ registry, view, slide, manifest, go, onClose, openPage }: SlideViewProps) {
  const focus = useFocusOnArrival(view);
  const list = slidesOfView(registry, view);
  const chapter = registry.chapters.find((entry) => entry.id === slide.chapterId);
  const { index, onMove: move, selected, setSelected, zoom, setZoom, pan, setPan, fullPan, setFullPan, fullOpen, openFull, closeFull } = useSlideView({
    slides: list,
    slide,
    manifest,
    pictureAddress,
    onGo: useCallback((slideId: string) => go(view, slideId), [go, view]),
    onClose,
  });

  const chapters = chaptersOfList(registry, list);
  const firstOfChapter = (chapterId: string) => list.find((entry) => entry.chapterId === chapterId)!.id;
  const callouts = useMemo(() => slide.callouts.map((callout) => ({ ...callout, placement: callout.markerPlacement })), [slide]);
  const altText = registry.screenshots.find((entry) => entry.id === slide.screenshotId)?.altText;
  const stage = (inDialog: boolean): ReactNode => (
    <GuideStage
      classPrefix={prefix}
      title={slide.title}
      stageLabel="Zoomable guide screenshot. Use the arrow keys to pan after zooming."
      screenshotId={slide.screenshotId}
      altText={altText}
      callouts={callouts}
      manifest={manifest}
      pictureAddress={pictureAddress}
      zoom={zoom}
      onZoom={setZoom}
      selected={selected}
      onSelect={setSelected}
      pan={inDialog ? fullPan : pan}
      onPan={inDialog ? setFullPan : setPan}
      onFullImage={
        inDialog
          ? undefined
          : (from) => openFull(from, pan)
      }
    />
  );

  return (
    <div className="fuel-guide__walkthrough">
      <div className="fuel-guide__walkthrough-body" inert={fullOpen || undefined} aria-hidden={fullOpen || undefined}>
        <header className="fuel-guide__top">
          <div>
            <p className="fuel-guide__kicker">
              {viewNames[view]} · Chapter {chapter ? chapter.order : '—'}
            </p>
            <h1 id="fuel-guide-title">{chapter?.title}</h1>
          </div>
          <div className="fuel-guide__top-actions">
            <button type="button" onClick={() => openPage(slide)}>
              Open this page in the app
            </button>
            <HomeAndClose go={go} onClose={onClose} focus={focus} />
          </div>
        </header>
        {manifest.status === 'failed' ? (
          <p className="fuel-guide__asset-failure" role="alert">
            {assetFailureLine(manifest.message)}
          </p>
        ) : null}
        <div className="fuel-guide__layout">
          <GuideChapterRail
            classPrefix="fuel-guide"
            chapters={chapters}
            currentId={chapter?.id}
            onChapter={(id) => go(view, firstOfChapter(id))}
            optionText={(entry) => `${entry.order}. ${entry.title}`}
          />
          <div className="fuel-guide__centre">{stage(false)}</div>
          <GuideSlideText classPrefix="fuel-guide" positionClass="fuel-guide__kicker" slide={slide} index={index} count={list.length} announceTitle selected={selected} onSelect={setSelected} />
        </div>
        <GuideFooter
          classPrefix="fuel-guide"
          title={slide.title}
          index={index}
          count={list.length}
          onMove={move}
          onTroubleshooting={() => go('troubleshooting')}
          cue={{ text: 'Use this →', assistive: 'Use Next to continue to the following guide slide.', whileNext: true }} troubleshootingClass="fuel-guide__link"
        />
      </div>
      {fullOpen ? (
        <GuideFullImageDialog classPrefix={prefix} title={slide.title} onClose={closeFull}>
          {stage(true)}
        </GuideFullImageDialog>
      ) : null}
    </div>
  );
}

const pageFetch: ManifestFetch = (address) => fetch(address);

export default function GuideCentre({ originPage, initialProgress, onProgress, onClose, onOpenPage, registry = fuelGuideRegistry, fetchFile = pageFetch }: GuideCentreProps) {
  const [progress, setProgress] = useState<GuideProgress>(() => openingProgress(registry, originPage, initialProgress));
  const [query, setQuery] = useState('');
  const [manifest, setManifest] = useState<ManifestState>({ status: 'loading' });
  const inSlideView = progress.view === 'quick-tour' || progress.view === 'complete';

  // Fetched afresh whenever a slide view is entered; kept between the quick tour and the walkthrough.
  useEffect(() => {
    if (!inSlideView) return;
    let live = true;
    setManifest({ status: 'loading' });
    void fetchGuideManifest(guideManifestAddress, registry.contentVersion, fetchFile).then((reading) => {
      if (live) setManifest(reading.ok ? { status: 'ready', manifest: reading.manifest } : { status: 'failed', message: reading.message });
    });
    return () => {
      live = false;
    };
  }, [inSlideView, registry, fetchFile]);

  const current = useRef(progress);
  const go = useCallback(
    (view: GuideView, slideId?: string) => {
      const next = movedTo(registry, view, slideId ?? current.current.slideId);
      current.current = next;
      setProgress(next);
      onProgress(next);
    },
    [registry, onProgress],
  );
  const openPage = useCallback(
    (slide: GuideSlide) => onOpenPage({ id: slide.id, title: slide.title, page: slide.page, ...(slide.navigateOptions ? { navigateOptions: slide.navigateOptions } : {}) }),
    [onOpenPage],
  );

  useEffect(() => {
    if (inSlideView) return;
    const keyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || typingIn(event.target) || event.key !== 'Escape') return;
      event.preventDefault();
      onClose();
    };
    document.addEventListener('keydown', keyDown);
    return () => document.removeEventListener('keydown', keyDown);
  }, [inSlideView, onClose]);

  const slide = findSlide(registry, progress.slideId) ?? registry.slides[0]!;
  return (
    <section className="fuel-guide" role="dialog" aria-modal="true" aria-label="Guide Centre" data-guide-view={progress.view} data-guide-slide={slide.id}>
      {progress.view === 'landing' ? <Landing registry={registry} go={go} onClose={onClose} originPage={originPage} query={query} onQuery={setQuery} /> : null}
      {progress.view === 'troubleshooting' ? <Troubleshooting registry={registry} go={go} onClose={onClose} query={query} onQuery={setQuery} openPage={openPage} /> : null}
      {progress.view === 'quick-tour' || progress.view === 'complete' ? (
        <SlideView key={progress.view} registry={registry} view={progress.view} slide={slide} manifest={manifest} go={go} onClose={onClose} openPage={openPage} />
      ) : null}
    </section>
  );
}
