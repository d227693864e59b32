// The pan mechanics of a guide picture frame: the frame's measured size (kept
// current by a resize observer, with the pan re-clamped when it no longer
// fits), the arrow keys that move a zoomed picture and the pointer drag that
// does the same. Markers that must not start a drag carry `data-no-pan`.

import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type PointerEvent, type RefObject } from 'react';
import { clampPan, pannedByKey, panNeedsClamp, type FrameSize, type Pan, type PanKey } from './viewer';

const panKeys: ReadonlySet<string> = new Set(['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown']);

export interface PanFrame<T extends HTMLElement> {
  frame: RefObject<T | null>;
  size: FrameSize;
  onKeyDown: (event: KeyboardEvent<HTMLElement>) => void;
  onPointerDown: (event: PointerEvent<HTMLElement>) => void;
  onPointerMove: (event: PointerEvent<HTMLElement>) => void;
  onPointerUp: () => void;
}

export function usePanFrame<T extends HTMLElement>(zoom: number, pan: Pan, onPan: (pan: Pan) => void): PanFrame<T> {
  const frame = useRef<T>(null);
  const [size, setSize] = useState<FrameSize>({ width: 0, height: 0 });
  const drag = useRef<{ x: number; y: number; pan: Pan } | null>(null);

  useLayoutEffect(() => {
    const element = frame.current;
    if (!element) return;
    const measure = () => setSize({ width: element.clientWidth, height: element.clientHeight });
    measure();
    if (typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  useEffect(() => {
    if (panNeedsClamp(pan, size, zoom)) onPan(clampPan(pan, size, zoom));
  }, [pan, size, zoom, onPan]);

  return {
    frame,
    size,
    onKeyDown: (event) => {
      if (event.defaultPrevented || zoom <= 1 || !panKeys.has(event.key)) return;
      event.preventDefault();
      event.stopPropagation();
      onPan(pannedByKey(pan, event.key as PanKey, size, zoom));
    },
    onPointerDown: (event) => {
      if (zoom <= 1 || (event.target as HTMLElement).closest('[data-no-pan]')) return;
      drag.current = { x: event.clientX, y: event.clientY, pan };
      event.currentTarget.setPointerCapture?.(event.pointerId);
    },
    onPointerMove: (event) => {
      const from = drag.current;
      if (!from) return;
      onPan(clampPan({ x: from.pan.x + event.clientX - from.x, y: from.pan.y + event.clientY - from.y }, size, zoom));
    },
    onPointerUp: () => {
      drag.current = null;
    },
  };
}
