// The guide centre over the whole window: the landing with its search and
// routes, the troubleshooting topics, and the walkthrough (quick tour or
// complete) with the screenshot viewer, its callouts and the full-image
// dialog. Reading the guide calls no command and changes no data; its view
// and slide are handed back on every change.

import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { GuideChapterRail, GuideFooter, GuideSlideText } from '@ledvik/ui-shared/guide/slide-text';
import { GuideFullImageDialog } from '@ledvik/ui-shared/guide/stage';
import { useSlideView } from '@ledvik/ui-shared/guide/slide-view';
import { typingIn } from '@ledvik/ui-shared/guide/search';
import type { GuideProgress, GuideView, Page } from '../model/navigation';
import { guideChapters, guideChecklist } from './content';
import { assetFailureLine, loadManifest, pictureAddress } from './manifest';
import {
  chapterNumber,
  chapterOf,
  chaptersOfRoute,
  firstSlideOfChapter,
  guideSlides,
  quickTourSlides,
  routeSlides,
  slideById,
  startProgress,
  totalMinutes,
  withView,
  type GuideSlide,
} from './model';
import { filterTopics, searchSlides, slideResultsHeading, topicCountLine } from './search';
import { ScreenshotViewer, type ManifestState } from './ScreenshotViewer';
import { guideTopics } from './content';

export interface GuideCentreProps {
  originPage: Page;
  initialProgress: GuideProgress;
  onProgressChange: (progress: GuideProgress) => void;
  onClose: () => void;
  canOpenPage: (slide: GuideSlide) => boolean;
  onOpenPage: (slide: GuideSlide) => void;
}

const protectedTip = 'Close the guide and finish or save the current lease before opening a different app page.';

function PageButton({ slide, canOpenPage, onOpenPage }: { slide: GuideSlide; canOpenPage: GuideCentreProps['canOpenPage']; onOpenPage: GuideCentreProps['onOpenPage'] }) {
  if (canOpenPage(slide)) {
    return (
      <button type="button" className="lease-guide__page" onClick={() => onOpenPage(slide)}>
        Open this page in the app
      </button>
    );
  }
  return (
    <button type="button" className="lease-guide__page" aria-disabled="true" title={protectedTip}>
      Current lease draft protected
    </button>
  );
}

function SearchField({ query, onQuery }: { query: string; onQuery: (query: string) => void }) {
  return (
    <label className="lease-guide__search">
      <span className="lease-visually-hidden">Search the Lease Guide Centre</span>
      <input type="search" value={query} placeholder="Search for a task or question" onChange={(event) => onQuery(event.target.value)} />
    </label>
  );
}

function useFocusOnShow(view: GuideView) {
  const target = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    target.current?.focus();
  }, [view]);
  return target;
}

function Landing({ query, onQuery, go, onClose }: { query: string; onQuery: (q: string) => void; go: (view: GuideView, slide: string) => void; onClose: () => void }) {
  const focus = useFocusOnShow('landing');
  const results = searchSlides(query);
  return (
    <div className="lease-guide__landing">
      <header className="lease-guide__top">
        <div>
          <p className="lease-kicker">Ledvik Lease Schedules</p>
          <h1 id="lease-guide-title">Guide Centre</h1>
          <p>
            Follow the Lease Schedules from reviewed contract information to calculations, journals, disclosures, and export. Screenshots use clearly labelled fictional data, and
            reading the guide never changes or saves a lease.
          </p>
        </div>
        <button type="button" ref={focus} onClick={onClose}>
          Return to your work
        </button>
      </header>
      <div className="lease-guide__landing-body">
        <div>
          <SearchField query={query} onQuery={onQuery} />
          {query.trim() !== '' ? (
            <section className="lease-guide__results" aria-label="Search results">
              <h2>{slideResultsHeading(results.length)}</h2>
              <ul>
                {results.map((slide) => (
                  <li key={slide.id}>
                    <button type="button" onClick={() => go('complete', slide.id)}>
                      <strong>{slide.title}</strong>
                      <span>{chapterOf(slide).title}</span>
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          ) : null}
          <div className="lease-guide__routes">
            <button type="button" className="lease-guide__route" data-guide-target="guide-complete" onClick={() => go('complete', guideSlides[0]!.id)}>
              <strong>Complete Walkthrough</strong>
              <span>About {totalMinutes} minutes</span>
              <span>Start with the basics and work through all {guideSlides.length} slides in a clear, beginner-friendly order.</span>
            </button>
            <button type="button" className="lease-guide__route" data-guide-target="guide-quick-tour" onClick={() => go('quick-tour', quickTourSlides[0]!.id)}>
              <strong>Quick Tour</strong>
              <span>About 10–15 minutes</span>
              <span>Follow one Full IFRS lease from company selection through inputs, saving, outputs, disclosures, and export.</span>
            </button>
            <button type="button" className="lease-guide__route" data-guide-target="guide-troubleshooting" onClick={() => go('troubleshooting', '')}>
              <strong>Troubleshooting &amp; Controls</strong>
              <span>Question-based answers</span>
              <span>Find plain-language answers when inputs, saving, results, disclosures, or export are unclear.</span>
            </button>
          </div>
        </div>
        <aside className="lease-guide__aside">
          <h2>Before you begin</h2>
          <button type="button" onClick={() => go('complete', guideSlides[0]!.id)}>
            Start over
          </button>
          <p>Gather the reviewed source information before entering a lease. If an accounting choice is uncertain, stop and confirm it with the responsible reviewer.</p>
          <ul className="lease-guide__checklist">
            {guideChecklist.map((item) => (
              <li key={item}>{item}</li>
            ))}
          </ul>
          <h2>Jump to a chapter</h2>
          <ol className="lease-guide__chapters">
            {guideChapters.map((chapter) => (
              <li key={chapter.id}>
                <button type="button" onClick={() => go('complete', firstSlideOfChapter(guideSlides, chapter.id)!.id)}>
                  {chapterNumber(chapter)}. {chapter.title}
                </button>
              </li>
            ))}
          </ol>
        </aside>
      </div>
    </div>
  );
}

function Troubleshooting({
  query,
  onQuery,
  go,
  onClose,
  pageButton,
}: {
  query: string;
  onQuery: (q: string) => void;
  go: (view: GuideView, slide: string) => void;
  onClose: () => void;
  pageButton: (slide: GuideSlide) => ReactNode;
}) {
  const focus = useFocusOnShow('troubleshooting');
  const topics = filterTopics(query, guideTopics);
  return (
    <div className="lease-guide__troubleshooting">
      <header className="lease-guide__top">
        <div>
          <p className="lease-kicker">Guide Centre</p>
          <h1 id="lease-guide-title">Troubleshooting &amp; Controls</h1>
        </div>
        <div className="lease-guide__top-actions">
          <button type="button" onClick={() => go('landing', '')}>
            Guide home
          </button>
          <button type="button" ref={focus} onClick={onClose}>
            Close guide
          </button>
        </div>
      </header>
      <SearchField query={query} onQuery={onQuery} />
      <p role="status">{topicCountLine(topics.length)}</p>
      <ul className="lease-guide__topics" data-guide-target="guide-troubleshooting-list">
        {topics.map((topic) => {
          const slide = slideById(topic.slideIds[0]!);
          return (
            <li key={topic.id} className="lease-guide__topic">
              <h2>{topic.question}</h2>
              <p>{topic.answer}</p>
              <div className="lease-guide__topic-actions">
                <button type="button" onClick={() => go('complete', slide.id)}>
                  Show relevant slide
                </button>
                {pageButton(slide)}
              </div>
            </li>
          );
        })}
      </ul>
    </div>
  );
}

interface WalkthroughProps {
  view: 'quick-tour' | 'complete';
  slide: GuideSlide;
  go: (view: GuideView, slide: string) => void;
  onClose: () => void;
  pageButton: (slide: GuideSlide) => ReactNode;
}

function Walkthrough({ view, slide, go, onClose, pageButton }: WalkthroughProps) {
  const focus = useFocusOnShow(view);
  const slides = routeSlides(view);
  const chapter = chapterOf(slide);
  const [manifest, setManifest] = useState<ManifestState>({ status: 'loading' });
  const body = useRef<HTMLDivElement>(null);

  useEffect(() => {
    let live = true;
    void loadManifest().then((reading) => {
      if (live) setManifest(reading.ok ? { status: 'ready', manifest: reading.manifest } : { status: 'failed', message: reading.message });
    });
    return () => {
      live = false;
    };
  }, []);
  const { index, onMove: move, selected, setSelected, zoom, setZoom, pan, setPan, fullPan, setFullPan, fullOpen, openFull, closeFull } = useSlideView({
    slides: slides,
    slide,
    manifest,
    pictureAddress,
    onGo: useCallback((slideId: string) => go(view, slideId), [go, view]),
    onClose,
  });

  const chapters = chaptersOfRoute(slides);
  const viewer = (inDialog: boolean) => (
    <ScreenshotViewer
      slide={slide}
      manifest={manifest}
      zoom={zoom}
      onZoom={setZoom}
      selected={selected}
      onSelect={setSelected}
      pan={inDialog ? fullPan : pan}
      onPan={inDialog ? setFullPan : setPan}
      onFullImage={
        inDialog
          ? undefined
          : (from) => openFull(from, { x: 0, y: 0 })
      }
    />
  );

  return (
    <div className="lease-guide__walkthrough">
      <div className="lease-guide__walkthrough-body" ref={body} inert={fullOpen || undefined} aria-hidden={fullOpen || undefined}>
        <header className="lease-guide__top">
          <div>
            <p className="lease-kicker">
              {view === 'quick-tour' ? 'Quick Tour' : 'Complete Walkthrough'} · Chapter {chapter.order}
            </p>
            <h1 id="lease-guide-title">{chapter.title}</h1>
          </div>
          <div className="lease-guide__top-actions">
            {pageButton(slide)}
            <button type="button" onClick={() => go('landing', slide.id)}>
              Guide home
            </button>
            <button type="button" ref={focus} onClick={onClose}>
              Close guide
            </button>
          </div>
        </header>
        {manifest.status === 'failed' ? (
          <p className="lease-guide__asset-failure" role="alert">
            {assetFailureLine(manifest.message)}
          </p>
        ) : null}
        <div className="lease-guide__layout">
          <GuideChapterRail
            classPrefix="lease-guide"
            chapters={chapters}
            currentId={chapter.id}
            onChapter={(id) => go(view, firstSlideOfChapter(slides, id)!.id)}
            optionText={(entry) => `${String(entry.order).padStart(2, '0')} ${entry.title}`}
          />
          <div className="lease-guide__centre">{viewer(false)}</div>
          <GuideSlideText classPrefix="lease-guide" positionClass="lease-kicker" slide={slide} index={index} count={slides.length} selected={selected} onSelect={setSelected} />
        </div>
        <GuideFooter
          classPrefix="lease-guide"
          title={slide.title}
          index={index}
          count={slides.length}
          onMove={move}
          onTroubleshooting={() => go('troubleshooting', slide.id)}
          cue={{ text: 'Use this', whileNext: false }}
        />
      </div>
      {fullOpen ? (
        <GuideFullImageDialog classPrefix="lease-guide" title={slide.title} onClose={closeFull}>
          {viewer(true)}
        </GuideFullImageDialog>
      ) : null}
    </div>
  );
}

export default function GuideCentre({ originPage, initialProgress, onProgressChange, onClose, canOpenPage, onOpenPage }: GuideCentreProps) {
  const [progress, setProgress] = useState<GuideProgress>(() => startProgress(originPage, initialProgress));
  const [query, setQuery] = useState('');
  const reported = useRef<GuideProgress | null>(null);
  useEffect(() => {
    const last = reported.current;
    if (last && last.view === progress.view && last.slide === progress.slide) return;
    reported.current = progress;
    onProgressChange(progress);
  }, [progress, onProgressChange]);

  const go = useCallback((view: GuideView, slide: string) => {
    setProgress((current) => withView(view, slide === '' ? current.slide : slide));
  }, []);
  const pageButton = useCallback((slide: GuideSlide) => <PageButton slide={slide} canOpenPage={canOpenPage} onOpenPage={onOpenPage} />, [canOpenPage, onOpenPage]);
  const slide = useMemo(() => slideById(progress.slide), [progress.slide]);

  useEffect(() => {
    if (progress.view !== 'landing' && progress.view !== 'troubleshooting') return;
    const keyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || typingIn(event.target) || event.key !== 'Escape') return;
      event.preventDefault();
      onClose();
    };
    document.addEventListener('keydown', keyDown);
    return () => document.removeEventListener('keydown', keyDown);
  }, [progress.view, onClose]);

  return (
    <section className="lease-guide" aria-labelledby="lease-guide-title" data-guide-view={progress.view} data-guide-slide={progress.slide}>
      {progress.view === 'landing' ? <Landing query={query} onQuery={setQuery} go={go} onClose={onClose} /> : null}
      {progress.view === 'troubleshooting' ? <Troubleshooting query={query} onQuery={setQuery} go={go} onClose={onClose} pageButton={pageButton} /> : null}
      {progress.view === 'quick-tour' || progress.view === 'complete' ? (
        <Walkthrough key={progress.view} view={progress.view} slide={slide} go={go} onClose={onClose} pageButton={pageButton} />
      ) : null}
    </section>
  );
}
