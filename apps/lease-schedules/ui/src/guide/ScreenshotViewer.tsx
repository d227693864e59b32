// The screenshot of a slide with its numbered callouts: a 16:9 stage whose
// picture frame leaves rails for the markers, zoom and pan (pointer drag or
// the arrow keys on the stage), and the full-image dialog that shares the
// zoom and the selected callout but pans on its own.

import { useCallback, useLayoutEffect, useRef, useState } from 'react';
import { desiredRailPosition, railPositions, regionGeometry, steppedZoom, zoomPercentText, type Pan } from '@ledvik/ui-shared/guide';
import { usePanFrame } from '@ledvik/ui-shared/guide/pan';
import { pictureAddress, type GuideManifest, type ManifestScreenshot } from './manifest';
import { screenshotOf, type GuideCallout, type GuideSlide } from './model';

export type ManifestState = { status: 'loading' } | { status: 'ready'; manifest: GuideManifest } | { status: 'failed'; message: string };

export interface ViewerProps {
  slide: GuideSlide;
  manifest: ManifestState;
  zoom: number;
  onZoom: (zoom: number) => void;
  selected: string | null;
  onSelect: (calloutId: string) => void;
  pan: Pan;
  onPan: (pan: Pan) => void;
  /** Opens the full-image dialog; absent inside that dialog. */
  onFullImage?: (opener: HTMLElement) => void;
}

function Unavailable({ text }: { text: string }) {
  return (
    <div className="lease-guide-viewer__unavailable" role="status">
      <strong>Screenshot unavailable</strong>
      <p>{text}</p>
    </div>
  );
}

/** Where each marker sits on its rail, by callout id. */
function markerPositions(callouts: readonly GuideCallout[], shot: ManifestScreenshot): Map<string, number> {
  const targets = new Map(shot.targets.map((t) => [t.targetId, t]));
  const positions = new Map<string, number>();
  for (const placement of ['top-rail', 'side-rail'] as const) {
    const onRail = callouts.filter((c) => c.placement === placement);
    const placed = railPositions(
      onRail.map((c) => desiredRailPosition(targets.get(c.targetId), placement)),
      placement,
    );
    onRail.forEach((c, i) => positions.set(c.id, placed[i]!));
  }
  return positions;
}

function Stage({ slide, shot, zoom, selected, onSelect, pan, onPan }: ViewerProps & { shot: ManifestScreenshot }) {
  const { frame, onKeyDown, onPointerDown, onPointerMove, onPointerUp } = usePanFrame<HTMLDivElement>(zoom, pan, onPan);
  const [loaded, setLoaded] = useState<'loading' | 'loaded' | 'failed'>('loading');
  const [attempt, setAttempt] = useState(0);
  const address = pictureAddress(shot);

  const image = useRef<HTMLImageElement>(null);
  // A picture already in the cache may be complete before its load event is listened for.
  useLayoutEffect(() => {
    const element = image.current;
    if (element?.complete && element.naturalWidth > 0) setLoaded('loaded');
  }, [attempt]);

  const targets = new Map(shot.targets.map((t) => [t.targetId, t]));
  const positions = markerPositions(slide.callouts, shot);
  const alt = screenshotOf(slide)?.altText ?? `${slide.title} guide screenshot`;

  return (
    <div
      className="lease-guide-stage"
      tabIndex={0}
      role="group"
      aria-label={`${slide.title} screenshot`}
      data-zoom={zoom}
      onKeyDown={onKeyDown}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
    >
      <div className="lease-guide-stage__frame" ref={frame}>
        <div className="lease-guide-stage__clip">
          <img
            key={attempt}
            ref={image}
            className="lease-guide-stage__image"
            src={address}
            alt={alt}
            draggable={false}
            style={{ transform: `translate(${pan.x}px, ${pan.y}px) scale(${zoom})` }}
            onLoad={() => setLoaded('loaded')}
            onError={() => setLoaded('failed')}
          />
          {slide.callouts.map((callout) => {
            const target = targets.get(callout.targetId);
            if (!target || callout.id !== selected) return null;
            return <div key={callout.id} className="lease-guide-region" data-callout={callout.id} style={regionGeometry(target, zoom, pan)} />;
          })}
        </div>
        {loaded === 'loading' ? <p className="lease-guide-stage__note">Loading high-resolution guide image…</p> : null}
        {loaded === 'failed' ? (
          <div className="lease-guide-stage__note" role="alert">
            <strong>Image could not load</strong>
            <button
              type="button"
              onClick={() => {
                setLoaded('loading');
                setAttempt((n) => n + 1);
              }}
            >
              Try again
            </button>
          </div>
        ) : null}
        {slide.callouts.map((callout) => {
          if (!targets.has(callout.targetId)) return null;
          const at = `${Number(((positions.get(callout.id) ?? 0.5) * 100).toFixed(4))}%`;
          return (
            <button
              key={callout.id}
              type="button"
              className={`lease-guide-marker lease-guide-marker--${callout.placement}`}
              data-no-pan
              aria-label={`Callout ${callout.number}: ${callout.label}`}
              aria-pressed={callout.id === selected}
              style={callout.placement === 'top-rail' ? { left: at } : { top: at }}
              onClick={() => onSelect(callout.id)}
            >
              {callout.number}
            </button>
          );
        })}
      </div>
    </div>
  );
}

export function ScreenshotViewer(props: ViewerProps) {
  const { slide, manifest, zoom, onZoom, onPan } = props;
  const setZoom = useCallback(
    (next: number) => {
      onZoom(next);
      if (next <= 1) onPan({ x: 0, y: 0 });
    },
    [onZoom, onPan],
  );
  if (manifest.status === 'loading') return <p className="lease-guide-viewer__loading">Loading screenshot manifest…</p>;
  if (manifest.status === 'failed') {
    return <Unavailable text="The offline screenshot manifest could not be loaded. The complete written steps and callout explanations remain available." />;
  }
  const shot = manifest.manifest.screenshots.get(slide.screenshotId);
  if (!shot) return <Unavailable text={`The guide asset for “${slide.title}” is missing. You can still use the complete written steps on this slide.`} />;
  return (
    <div className="lease-guide-viewer">
      <div className="lease-guide-viewer__controls">
        <button type="button" aria-label="Zoom out" disabled={zoom <= 1} onClick={() => setZoom(steppedZoom(zoom, -1))}>
          −
        </button>
        <span aria-live="polite">{zoomPercentText(zoom)}</span>
        <button type="button" aria-label="Zoom in" disabled={zoom >= 3} onClick={() => setZoom(steppedZoom(zoom, 1))}>
          +
        </button>
        <button type="button" onClick={() => setZoom(1)}>
          Reset zoom
        </button>
        {props.onFullImage ? (
          <button type="button" onClick={(event) => props.onFullImage?.(event.currentTarget)}>
            Full image
          </button>
        ) : null}
      </div>
      <Stage key={shot.appFilename} {...props} shot={shot} />
      <p className="lease-guide-viewer__caption">
        {shot.appWidth} × {shot.appHeight} offline guide image. Use zoom, then drag to pan. Numbered explanations below remain complete without the hotspots.
      </p>
    </div>
  );
}
