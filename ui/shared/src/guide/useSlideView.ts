// The state of a guide's slide view, the same in every program's
// walkthrough: the selected callout, the zoom, the pan of the stage and of
// the full-image view, and that view's opening and closing (the focus goes
// back to the control that opened it); every slide change selects the
// slide's first callout and returns the zoom and both pans to the start;
// the neighbours' pictures are fetched ahead; Escape closes the full image
// first and otherwise the guide, and the Left and Right keys move between
// slides, keys typed into a field being left to it.

import { useCallback, useEffect, useRef, useState } from 'react';
import { typingIn } from './search';
import type { ManifestScreenshot, ManifestState } from './manifest';
import type { Pan } from './viewer';

export interface SlideViewSlide {
  id: string;
  screenshotId: string;
  callouts: readonly { id: string }[];
}

export interface SlideViewOptions<S extends SlideViewSlide> {
  /** The slides of the current list and the current one. */
  slides: readonly S[];
  slide: S;
  manifest: ManifestState;
  pictureAddress: (shot: ManifestScreenshot) => string;
  /** Moves to another slide of the list. */
  onGo: (slideId: string) => void;
  onClose: () => void;
}

const centre: Pan = { x: 0, y: 0 };

export function useSlideView<S extends SlideViewSlide>({ slides, slide, manifest, pictureAddress, onGo, onClose }: SlideViewOptions<S>) {
  const index = Math.max(0, slides.findIndex((entry) => entry.id === slide.id));
  const count = slides.length;
  const slideKey = slide;
  const firstCallout = slide.callouts[0]?.id ?? null;
  const onMove = useCallback((to: number) => onGo(slides[to]!.id), [onGo, slides]);
  const pictures = manifest.status === 'ready' ? manifest.manifest.screenshots : null;
  const neighbourPictures = [slides[index - 1], slides[index + 1]].flatMap((neighbour) => {
    const shot = neighbour ? pictures?.get(neighbour.screenshotId) : undefined;
    return shot ? [pictureAddress(shot)] : [];
  });
  const [selected, setSelected] = useState<string | null>(firstCallout);
  const [zoom, setZoom] = useState(1);
  const [pan, setPan] = useState<Pan>(centre);
  const [fullPan, setFullPan] = useState<Pan>(centre);
  const [fullOpen, setFullOpen] = useState(false);
  const opener = useRef<HTMLElement | null>(null);

  useEffect(() => {
    setSelected(firstCallout);
    setZoom(1);
    setPan(centre);
    setFullPan(centre);
    // one reset per slide
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [slideKey]);
  const neighbours = neighbourPictures.join('\n');
  useEffect(() => {
    for (const address of neighbours.split('\n')) if (address !== '') new Image().src = address;
  }, [neighbours]);

  const openFull = useCallback((from: HTMLElement, startPan: Pan) => {
    opener.current = from;
    setFullPan(startPan);
    setFullOpen(true);
  }, []);
  const closeFull = useCallback(() => {
    setFullOpen(false);
    setFullPan(centre);
    const back = opener.current;
    opener.current = null;
    requestAnimationFrame(() => back?.focus());
  }, []);
  useEffect(() => {
    const keyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || typingIn(event.target)) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        if (fullOpen) closeFull();
        else onClose();
      } else if (!fullOpen && event.key === 'ArrowLeft' && index > 0) {
        onMove(index - 1);
      } else if (!fullOpen && event.key === 'ArrowRight' && index < count - 1) {
        onMove(index + 1);
      }
    };
    document.addEventListener('keydown', keyDown);
    return () => document.removeEventListener('keydown', keyDown);
  }, [fullOpen, closeFull, onClose, onMove, index, count]);

  return { index, count, onMove, selected, setSelected, zoom, setZoom, pan, setPan, fullPan, setFullPan, fullOpen, openFull, closeFull };
}
