// The tax program's guide centre: the landing page with search and saved
// progress, the troubleshooting answers, the quick tour and the complete
// walkthrough with their screenshot stage, and the full-image view. It reads
// and writes only its own progress; the shell parks and restores it.

import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import type { Pan } from '@ledvik/ui-shared/guide';
import { DEFAULT_TAX_GUIDE_CONTENT } from './content';
import { defaultGuideBaseFolder, imageAddress, manifestFileName, manifestSource, normalisedBaseFolder, type ManifestFetch } from './manifest';
import { chapterNumber, firstGuideSlideForOrigin, totalMinutes, type GuideContent, type GuideNavigateOptions, type GuideOrigin, type GuidePage, type GuideSlide } from './model';
import { isRecordedMove, movedTo, openingProgress, slidesOfView } from './navigation';
import { clearGuideProgress, defaultGuideProgress, readGuideProgress, storeGuideProgress, type GuideProgress, type GuideStorage, type GuideView } from './progress';
import { entryCountLine, isTypingTarget, landingResults, landingResultsLine, matchingEntries, noEntryLine, railResults, railResultsLine } from './search';
import { ScreenshotViewer, type ManifestState } from './ScreenshotViewer';
import './guide.css';

export interface GuideDestination extends GuideNavigateOptions {
  page: GuidePage;
}

export interface GuideCentreProps {
  content?: GuideContent;
  origin: GuideOrigin;
  initialProgress?: GuideProgress;
  storage?: GuideStorage | null;
  /** A manifest given directly; `null` says there is none. */
  manifest?: unknown;
  manifestUrl?: string;
  baseFolder?: string;
  fetchFile?: ManifestFetch;
  onProgressChange?: (progress: GuideProgress) => void;
  onClose: () => void;
  onReturnToOrigin?: () => void;
  onOpenDestination?: (slide: GuideSlide, destination: GuideDestination) => void;
}

const viewNames: Record<GuideView, string> = { landing: 'Guide Centre', 'quick-tour': 'Quick Tour', complete: 'Complete Walkthrough', troubleshooting: 'Troubleshooting & Controls' };
const originPageNames: Record<GuidePage, string> = { disclaimer: 'the disclaimer', startup: 'the start screen', setup: 'Setup', workbook: 'the workbook' };
const defaultFetch: ManifestFetch = (address) => fetch(address);

export function GuideCentre(props: GuideCentreProps) {
  const content = props.content ?? DEFAULT_TAX_GUIDE_CONTENT;
  const { origin, storage, onClose } = props;
  const baseFolder = normalisedBaseFolder(props.baseFolder ?? defaultGuideBaseFolder);
  const close = props.onReturnToOrigin ?? onClose;
  const [progress, setProgress] = useState<GuideProgress>(() => openingProgress(content, origin, props.initialProgress ?? defaultGuideProgress));
  const [stored, setStored] = useState<GuideProgress>(() => readGuideProgress(storage));
  const [pan, setPan] = useState<Pan>({ x: 0, y: 0 });
  const [selected, setSelected] = useState<string | null>(null);
  const [fullImage, setFullImage] = useState<HTMLElement | null>(null);
  const [landingQuery, setLandingQuery] = useState('');
  const [railQuery, setRailQuery] = useState('');
  const [answerQuery, setAnswerQuery] = useState('');
  const [manifest, setManifest] = useState<ManifestState>({ status: 'loading' });
  const loadManifest = useMemo(
    () => manifestSource({ given: props.manifest, address: props.manifestUrl ?? `${baseFolder}${manifestFileName}`, fetchFile: props.fetchFile ?? defaultFetch }),
    // one source per opening
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  const originSlide = firstGuideSlideForOrigin(content.slides, origin);
  const inSlideView = progress.view === 'quick-tour' || progress.view === 'complete';
  const list = slidesOfView(content, progress.view);
  const slide = list.find((candidate) => candidate.id === progress.slideId);
  const index = slide ? list.indexOf(slide) : -1;

  // The manifest: fetched on entering a slide view, kept once read, fetched again after a failure.
  useEffect(() => {
    if (!inSlideView) return;
    if (manifest.status === 'read' && manifest.reading.ok) return;
    let live = true;
    void loadManifest().then((reading) => {
      if (live) setManifest({ status: 'read', reading });
    });
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [inSlideView, loadManifest]);

  // The neighbouring pictures, each address once per opening.
  const fetchedAhead = useRef(new Set<string>());
  useEffect(() => {
    if (!inSlideView || manifest.status !== 'read' || !manifest.reading.ok || index < 0) return;
    const { screenshots } = manifest.reading.manifest;
    for (const neighbour of [list[index - 1], list[index + 1]]) {
      const shot = neighbour ? screenshots.get(neighbour.screenshotId) : undefined;
      if (!shot) continue;
      const address = imageAddress(baseFolder, shot.appFilename);
      if (fetchedAhead.current.has(address)) continue;
      fetchedAhead.current.add(address);
      const picture = new Image();
      picture.src = address;
    }
  }, [inSlideView, manifest, index, list, baseFolder]);

  const record = useCallback(
    (next: GuideProgress) => {
      storeGuideProgress(next, storage);
      setStored(next);
      props.onProgressChange?.(next);
    },
    [storage, props],
  );
  const go = (view: GuideView, slideId: string, preserveZoom = false) => {
    const next = movedTo(content, progress, view, slideId, preserveZoom);
    setProgress(next);
    setPan({ x: 0, y: 0 });
    if (isRecordedMove(view)) record(next);
  };
  const change = (patch: Partial<Pick<GuideProgress, 'zoom' | 'expandedDetail'>>) => {
    const next = { ...progress, ...patch };
    setProgress(next);
    record(next);
  };
  const startOver = () => {
    clearGuideProgress(storage);
    go('complete', content.slides[0]?.id ?? '');
  };
  const openDestination = (target: GuideSlide, destination?: GuideDestination) =>
    props.onOpenDestination?.(target, destination ?? { page: target.page, ...target.navigateOptions });

  // A slide change selects the first callout and focuses the title.
  const title = useRef<HTMLHeadingElement>(null);
  useEffect(() => {
    setSelected(slide?.callouts[0]?.id ?? null);
    if (inSlideView) title.current?.focus();
  }, [slide?.id, inSlideView]);

  const keyDown = (event: ReactKeyboardEvent<HTMLDivElement>) => {
    if (event.defaultPrevented || isTypingTarget(event.target as HTMLElement)) return;
    if (event.key === 'Escape') {
      event.preventDefault();
      if (fullImage) closeFullImage();
      else close();
      return;
    }
    if (!inSlideView || fullImage || !slide) return;
    if (event.key === 'ArrowLeft' && index > 0) go(progress.view, list[index - 1]!.id, false);
    if (event.key === 'ArrowRight' && index < list.length - 1) go(progress.view, list[index + 1]!.id, false);
  };
  // The opener takes the focus back once the slide view behind is no longer inert.
  const returnFocus = useRef<HTMLElement | null>(null);
  const closeFullImage = () => {
    returnFocus.current = fullImage;
    setFullImage(null);
    setPan({ x: 0, y: 0 });
  };
  useEffect(() => {
    if (fullImage || !returnFocus.current) return;
    returnFocus.current.focus();
    returnFocus.current = null;
  }, [fullImage]);

  const chapterOf = (target: GuideSlide | undefined) => content.chapters.find((chapter) => chapter.id === target?.chapterId);

  if (content.slides.length === 0) {
    return (
      <div className="tax-guide" role="dialog" aria-label="Guide Centre" onKeyDown={keyDown}>
        <section className="tax-guide__empty">
          <h1>Guide content unavailable</h1>
          <p>The Guide Centre registry contains no slides. No workbook data was changed.</p>
          <button type="button" autoFocus onClick={close}>
            Return to your work
          </button>
        </section>
      </div>
    );
  }

  if (inSlideView && !slide) {
    return (
      <div className="tax-guide" role="dialog" aria-label="Guide Centre" onKeyDown={keyDown}>
        <section className="tax-guide__empty">
          <h1>Guide slide unavailable</h1>
          <button
            type="button"
            autoFocus
            onClick={() => {
              clearGuideProgress(storage);
              const next = { ...defaultGuideProgress, slideId: originSlide?.id ?? '' };
              setProgress(next);
              setStored(defaultGuideProgress);
              props.onProgressChange?.(defaultGuideProgress);
            }}
          >
            Guide home
          </button>
        </section>
      </div>
    );
  }

  if (progress.view === 'troubleshooting') {
    const entries = matchingEntries(content, answerQuery);
    return (
      <div className="tax-guide" role="dialog" aria-label="Guide Centre" onKeyDown={keyDown} data-guide-target="tax-guide-troubleshooting">
        <header className="tax-guide__header">
          <p className="tax-guide__kicker">Guide Centre</p>
          <h1>Troubleshooting &amp; Controls</h1>
          <button type="button" onClick={() => go('landing', progress.slideId, true)}>
            Guide home
          </button>
          <button type="button" autoFocus onClick={close}>
            Close guide
          </button>
        </header>
        <label className="tax-guide__search">
          Search troubleshooting and controls
          <input type="search" value={answerQuery} onChange={(event) => setAnswerQuery(event.target.value)} />
        </label>
        <p>{entryCountLine(entries.length)}</p>
        {entries.length === 0 ? <p>{noEntryLine(answerQuery.trim())}</p> : null}
        <ul className="tax-guide__answers">
          {entries.map((entry) => {
            const first = content.slides.find((candidate) => candidate.id === entry.slideIds[0]);
            return (
              <li key={entry.id}>
                <h2>{entry.question}</h2>
                <p>{entry.answer}</p>
                {first ? (
                  <>
                    <button type="button" onClick={() => go('complete', first.id)}>
                      Show relevant slide
                    </button>
                    <button type="button" onClick={() => openDestination(first, { page: entry.page, ...entry.navigateOptions })}>
                      Open this page in the app
                    </button>
                  </>
                ) : (
                  <p>The linked guide slide is not available.</p>
                )}
              </li>
            );
          })}
        </ul>
      </div>
    );
  }

  if (progress.view === 'landing' || !slide) {
    const results = landingResults(content, landingQuery);
    const saved = content.slides.find((candidate) => candidate.id === stored.slideId);
    return (
      <div className="tax-guide" role="dialog" aria-label="Guide Centre" onKeyDown={keyDown}>
        <header className="tax-guide__header">
          <p className="tax-guide__kicker">Ledvik Tax Return Builder</p>
          <h1>Guide Centre</h1>
          <p>Learn the complete workflow through real application screenshots with clearly fictional sample data. Guide activity never changes your Tax workbook.</p>
          <button type="button" autoFocus onClick={close}>
            Return to your work
          </button>
        </header>
        <div className="tax-guide__landing">
          <main>
            <label className="tax-guide__search">
              Search the Income Tax Guide Centre
              <input type="search" placeholder="Search slides and control questions" value={landingQuery} onChange={(event) => setLandingQuery(event.target.value)} />
            </label>
            {landingQuery.trim() !== '' ? (
              <section aria-label="Search results">
                <p>{landingResultsLine(results.length)}</p>
                <ul>
                  {results.map((result) => (
                    <li key={result.id}>
                      <button type="button" onClick={() => go('complete', result.id)}>
                        <strong>{result.title}</strong> <span>{chapterOf(result)?.title}</span>
                      </button>
                    </li>
                  ))}
                </ul>
              </section>
            ) : null}
            <div className="tax-guide__cards">
              <button type="button" onClick={() => go('quick-tour', slidesOfView(content, 'quick-tour')[0]?.id ?? '')}>
                <span>About 5 minutes</span>
                <strong>Quick Tour</strong>
                <span>The essential current tax, deferred tax, review, output, and year-roll workflow.</span>
              </button>
              <button type="button" onClick={() => go('complete', content.slides[0]!.id)}>
                <span>About {totalMinutes(content.chapters)} minutes</span>
                <strong>Complete Walkthrough</strong>
                <span>
                  All {content.slides.length} slides, organised into {content.chapters.length} concise chapters.
                </span>
              </button>
              <button type="button" onClick={() => go('troubleshooting', progress.slideId, true)}>
                <span>Question-based answers</span>
                <strong>Troubleshooting &amp; Controls</strong>
                <span>Find why inputs, review warnings, save, export, or roll-forward needs attention.</span>
              </button>
              <button type="button" className="tax-guide__card--emphasis" disabled={!originSlide} onClick={() => originSlide && go('complete', originSlide.id)}>
                <span>Relevant to {originPageNames[origin.page]}</span>
                <strong>Continue from current page</strong>
                <span>{originSlide ? `Open “${originSlide.title}” for the context you came from.` : 'No guide slide is mapped to this context yet.'}</span>
              </button>
            </div>
            {saved ? (
              <section className="tax-guide__saved" aria-label="Saved guide progress">
                <h2>Saved guide progress</h2>
                <p>{saved.title}</p>
                <button type="button" onClick={() => go(stored.view === 'quick-tour' ? 'quick-tour' : 'complete', saved.id, true)}>
                  Resume where I left off
                </button>
              </section>
            ) : null}
            <details>
              <summary>Guide controls and accessibility</summary>
              <p>Use Previous and Next or the Left and Right arrow keys. Search works from the landing page and walkthrough. Numbered callouts have complete written equivalents.</p>
              <p>Zoomed images can be dragged or panned with the arrow keys. Escape closes the full-image view first, then the guide. Motion is reduced when your operating-system preference requests it.</p>
              <p>This guide explains the application. It does not replace professional tax judgement or guarantee SARS acceptance.</p>
            </details>
          </main>
          <aside aria-label="Chapters">
            <h2>Chapters</h2>
            <button type="button" onClick={startOver}>
              Start over
            </button>
            <ol>
              {content.chapters.map((chapter) => {
                const first = content.slides.find((candidate) => candidate.chapterId === chapter.id);
                return (
                  <li key={chapter.id}>
                    <button type="button" disabled={!first} onClick={() => first && go('complete', first.id)}>
                      {chapterNumber(chapter)} {chapter.title} <span>{chapter.estimatedMinutes} min</span>
                    </button>
                  </li>
                );
              })}
            </ol>
          </aside>
        </div>
      </div>
    );
  }

  const chapter = chapterOf(slide);
  const chapters = content.chapters.filter((candidate) => list.some((entry) => entry.chapterId === candidate.id));
  const found = railResults(content, railQuery);
  const percent = ((index + 1) / list.length) * 100;
  const stage = (inFull: boolean) => (
    <ScreenshotViewer
      slide={slide}
      definition={content.screenshots.find((shot) => shot.id === slide.screenshotId)}
      manifest={manifest}
      baseFolder={baseFolder}
      zoom={progress.zoom}
      onZoom={(zoom) => change({ zoom })}
      pan={pan}
      onPan={setPan}
      selected={selected}
      onSelect={setSelected}
      onFullImage={inFull ? undefined : (opener) => setFullImage(opener)}
    />
  );
  return (
    <div className="tax-guide" role="dialog" aria-label="Guide Centre" onKeyDown={keyDown}>
      <div className="tax-guide__slides" inert={fullImage ? true : undefined}>
        <header className="tax-guide__header">
          <p className="tax-guide__kicker">
            {viewNames[progress.view]} · {chapter ? `Chapter ${chapter.order}` : '—'}
          </p>
          <h1>{chapter?.title ?? 'Guide walkthrough'}</h1>
          <button type="button" onClick={() => openDestination(slide)}>
            Open this page in the app
          </button>
          <button type="button" onClick={() => go('landing', slide.id, true)}>
            Guide home
          </button>
          <button type="button" onClick={startOver}>
            Start over
          </button>
          <button type="button" onClick={close}>
            Close guide
          </button>
        </header>
        <div className="tax-guide__body">
          <nav className="tax-guide__rail" aria-label="Guide chapters">
            <label className="tax-guide__search">
              Search the walkthrough
              <input type="search" value={railQuery} onChange={(event) => setRailQuery(event.target.value)} />
            </label>
            {railQuery.trim() !== '' ? (
              <>
                <p>{railResultsLine(found.length)}</p>
                <ul>
                  {found.map((result) => (
                    <li key={result.id}>
                      <button
                        type="button"
                        onClick={() => {
                          setRailQuery('');
                          go('complete', result.id);
                        }}
                      >
                        {result.title}
                      </button>
                    </li>
                  ))}
                </ul>
              </>
            ) : (
              <ol>
                {chapters.map((entry) => (
                  <li key={entry.id}>
                    <button
                      type="button"
                      aria-current={entry.id === chapter?.id ? 'step' : undefined}
                      onClick={() => go(progress.view, list.find((candidate) => candidate.chapterId === entry.id)!.id)}
                    >
                      {chapterNumber(entry)} {entry.title}
                    </button>
                  </li>
                ))}
              </ol>
            )}
          </nav>
          <div className="tax-guide__centre">
            <label className="tax-guide__jump">
              Jump to chapter
              <select
                value={chapter?.id}
                onChange={(event) => go(progress.view, list.find((candidate) => candidate.chapterId === event.target.value)!.id)}
              >
                {chapters.map((entry) => (
                  <option key={entry.id} value={entry.id}>
                    {entry.order}. {entry.title}
                  </option>
                ))}
              </select>
            </label>
            {stage(false)}
          </div>
          <article className="tax-guide__text">
            <p aria-live="polite">
              Slide {index + 1} of {list.length}
              <span className="tax-guide__sr">: {slide.title}</span>
            </p>
            <h2 ref={title} tabIndex={-1}>
              {slide.title}
            </h2>
            <p>{slide.sentence}</p>
            <ol>
              {slide.steps.map((step) => (
                <li key={step}>{step}</li>
              ))}
            </ol>
            <h3>Why this matters</h3>
            <p>{slide.whyItMatters}</p>
            {slide.warning ? (
              <div className="tax-guide__warning" role="note">
                <h3>Control warning</h3>
                <p>{slide.warning}</p>
              </div>
            ) : null}
            <h3>Expected result</h3>
            <p>{slide.expectedResult}</p>
            {slide.moreDetail ? (
              <>
                <button type="button" aria-expanded={progress.expandedDetail} onClick={() => change({ expandedDetail: !progress.expandedDetail })}>
                  {progress.expandedDetail ? 'Hide more detail' : 'More detail'}
                </button>
                {progress.expandedDetail ? <p>{slide.moreDetail}</p> : null}
              </>
            ) : null}
            <h3>Numbered callouts</h3>
            {slide.callouts.length === 0 ? (
              <p>This slide uses the complete written steps without a numbered hotspot.</p>
            ) : (
              <ol className="tax-guide__callouts">
                {slide.callouts.map((callout) => (
                  <li key={callout.id}>
                    <button type="button" aria-pressed={callout.id === selected} onClick={() => setSelected(callout.id)}>
                      <span>{callout.number}</span> <strong>{callout.label}</strong> {callout.explanation}
                      {callout.id === selected ? <em> Selected</em> : null}
                    </button>
                  </li>
                ))}
              </ol>
            )}
          </article>
        </div>
        <footer className="tax-guide__footer">
          <button type="button" disabled={index <= 0} onClick={() => go(progress.view, list[index - 1]!.id)}>
            Previous
          </button>
          <div role="progressbar" aria-label="Guide slide progress" aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
            <div className="tax-guide__bar" style={{ width: `${percent}%` }} />
            <span>
              {Math.round(percent)}% · {slide.title}
            </span>
          </div>
          <button type="button" disabled={index >= list.length - 1} onClick={() => go(progress.view, list[index + 1]!.id)}>
            Next
          </button>
          <button type="button" onClick={() => go('troubleshooting', slide.id, true)}>
            Troubleshooting
          </button>
        </footer>
      </div>
      {fullImage ? (
        <div className="tax-guide__full" role="dialog" aria-modal="true" aria-label={`Full image: ${slide.title}`} onKeyDown={(event) => trapTab(event)}>
          <h2>{slide.title}</h2>
          <button type="button" autoFocus onClick={closeFullImage}>
            Close full image
          </button>
          {stage(true)}
        </div>
      ) : null}
    </div>
  );
}

/** Keeps Tab inside the full-image view. */
function trapTab(event: ReactKeyboardEvent<HTMLDivElement>) {
  if (event.key !== 'Tab') return;
  const focusable = [...event.currentTarget.querySelectorAll<HTMLElement>('button:not([disabled]), [tabindex="0"]')];
  if (focusable.length === 0) return;
  const first = focusable[0]!;
  const last = focusable[focusable.length - 1]!;
  if (event.shiftKey && document.activeElement === first) {
    event.preventDefault();
    last.focus();
  } else if (!event.shiftKey && document.activeElement === last) {
    event.preventDefault();
    first.focus();
  }
}

export default GuideCentre;
