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
import type { Pan } from './viewer';

export interface SlideViewOptions {
  /** Changes with every slide. */
  slideKey: unknown;
  firstCallout: string | null;
  index: number;
  count: number;
  onMove: (index: number) => void;
  onClose: () => void;
  /** The pictures of the previous and next slides, when known. */
  neighbourPictures: readonly string[];
}

const centre: Pan = { x: 0, y: 0 };

export function useSlideView({ slideKey, firstCallout, index, count, onMove, onClose, neighbourPictures }: SlideViewOptions) {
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

  return { selected, setSelected, zoom, setZoom, pan, setPan, fullPan, setFullPan, fullOpen, openFull, closeFull };
}
