// The guide centre's frame as the shell opens it: where the user is in the
// guide, a way to open the page a slide describes, and the way back to the
// work. The shell loads this module when the guide is first opened.

import { useEffect, useRef } from 'react';
import type { NavigateOptions, PageId } from '../shell/pages';
import type { GuideProgress } from '../shell/preferences';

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
}

/** Slides whose destinations the guide opens in the live program. */
export const guideSlides: readonly GuideSlideDestination[] = [
  { id: 'welcome-guide-centre', title: 'Start safely in the Guide Centre', page: 'welcome' },
  { id: 'import-start', title: 'Start local returned-PDF import', page: 'capture', navigateOptions: { sheetId: 'guide-sheet-w30' } },
  { id: 'asset-dedicated', title: 'Example: set up a dedicated-use asset', page: 'assets', navigateOptions: { assetId: 'guide-asset-tractor' } },
  { id: 'dashboard-next', title: 'Use the live Dashboard next action', page: 'dashboard' },
];

const pageSlide: Partial<Record<PageId, string>> = { welcome: 'welcome-guide-centre', capture: 'import-start', assets: 'asset-dedicated', dashboard: 'dashboard-next' };

function slideAt(progress: GuideProgress | undefined, origin: PageId): number {
  const id = progress?.slideId || pageSlide[origin] || guideSlides[0]!.id;
  const at = guideSlides.findIndex((s) => s.id === id);
  return at < 0 ? 0 : at;
}

export default function GuideCentre({ originPage, initialProgress, onProgress, onClose, onOpenPage }: GuideCentreProps) {
  const view = initialProgress?.view ?? 'landing';
  const index = slideAt(initialProgress, originPage);
  const slide = guideSlides[index]!;
  const returnRef = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (view === 'landing') returnRef.current?.focus();
  }, [view]);
  const move = (to: number) => onProgress({ view: 'complete', slideId: guideSlides[to]!.id });
  return (
    <div className="guide-centre" role="dialog" aria-modal="true" aria-labelledby="guide-centre-title">
      <p className="welcome-kicker">Ledvik Fuel Register</p>
      <h1 id="guide-centre-title">Guide Centre</h1>
      <button type="button" ref={returnRef} data-guide-target="guide-close" onClick={onClose}>
        Return to your work
      </button>
      {view === 'landing' ? (
        <button type="button" onClick={() => onProgress({ view: 'complete', slideId: slide.id })}>
          Complete Walkthrough
        </button>
      ) : (
        <section aria-label="Guide slide">
          <p>
            Slide {index + 1} of {guideSlides.length}
          </p>
          <h2>{slide.title}</h2>
          <button type="button" disabled={index === 0} onClick={() => move(index - 1)}>
            Previous
          </button>
          <button type="button" disabled={index === guideSlides.length - 1} onClick={() => move(index + 1)}>
            Next
          </button>
          <button type="button" onClick={() => onOpenPage(slide)}>
            Open this page in the app
          </button>
        </section>
      )}
    </div>
  );
}
