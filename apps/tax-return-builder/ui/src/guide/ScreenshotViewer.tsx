// A slide's screenshot stage: the zoom controls, the picture with its
// highlighted target rectangles and numbered badges on the two rails, and the
// notices for a manifest, screenshot or picture that is not there.

import { useLayoutEffect, useRef, useState } from 'react';
import { regionGeometry, steppedZoom, zoomMaximum, zoomMinimum, zoomPercentText, type Pan } from '@ledvik/ui-shared/guide';
import { usePanFrame } from '@ledvik/ui-shared/guide/pan';
import { imageAddress, screenshotFor, unavailableTargetsNotice, type ManifestReading } from './manifest';
import type { GuideScreenshot, GuideSlide } from './model';
import { placeCallouts, unavailableCount } from './stage';

export type ManifestState = { status: 'loading' } | { status: 'read'; reading: ManifestReading };

export interface ScreenshotViewerProps {
  slide: GuideSlide;
  definition: GuideScreenshot | undefined;
  manifest: ManifestState;
  baseFolder: string;
  zoom: number;
  onZoom: (zoom: number) => void;
  pan: Pan;
  onPan: (pan: Pan) => void;
  selected: string | null;
  onSelect: (calloutId: string) => void;
  /** Opens the full-image view; absent inside it. */
  onFullImage?: (opener: HTMLElement) => void;
}

function Unavailable({ text }: { text: string }) {
  return (
    <div className="tax-guide-stage__unavailable" role="status">
      <strong>Screenshot unavailable</strong>
      <p>{text}</p>
      <p>The complete written steps remain available.</p>
    </div>
  );
}

export function ScreenshotViewer(props: ScreenshotViewerProps) {
  const { slide, definition, manifest, baseFolder, zoom, onZoom, pan, onPan, selected, onSelect, onFullImage } = props;
  const panFrame = usePanFrame<HTMLDivElement>(zoom, pan, onPan);
  const [loaded, setLoaded] = useState<'loading' | 'loaded' | 'failed'>('loading');
  const [attempt, setAttempt] = useState(0);
  const image = useRef<HTMLImageElement>(null);
  const shot = manifest.status === 'read' ? screenshotFor(manifest.reading, slide.screenshotId, slide.title) : null;
  const address = shot?.ok ? imageAddress(baseFolder, shot.screenshot.appFilename) : '';

  useLayoutEffect(() => {
    setLoaded('loading');
  }, [address]);
  // A picture already in the cache may be complete before its load event is listened for.
  useLayoutEffect(() => {
    const element = image.current;
    if (element?.complete && element.naturalWidth > 0) setLoaded('loaded');
  }, [address, attempt]);

  if (manifest.status === 'loading') return <p className="tax-guide-stage__loading">Loading the offline screenshot library…</p>;
  if (!shot?.ok) return <Unavailable text={shot?.message ?? ''} />;
  const { screenshot } = shot;
  const placed = placeCallouts(slide.callouts, screenshot);
  const missing = unavailableTargetsNotice(unavailableCount(placed));
  const setZoom = (next: number) => {
    onZoom(next);
    if (next <= 1) onPan({ x: 0, y: 0 });
  };

  return (
    <div className="tax-guide-stage">
      <div className="tax-guide-stage__controls" role="group" aria-label="Image controls">
        <button type="button" aria-label="Zoom out" disabled={zoom <= zoomMinimum} onClick={() => setZoom(steppedZoom(zoom, -1))}>
          −
        </button>
        <span aria-label="Current image zoom">{zoomPercentText(zoom)}</span>
        <button type="button" aria-label="Zoom in" disabled={zoom >= zoomMaximum} onClick={() => setZoom(steppedZoom(zoom, 1))}>
          +
        </button>
        <button type="button" onClick={() => setZoom(1)}>
          Reset zoom
        </button>
        {onFullImage ? (
          <button type="button" onClick={(event) => onFullImage(event.currentTarget)}>
            Full image
          </button>
        ) : null}
      </div>
      <div className="tax-guide-stage__rails">
        <div className="tax-guide-stage__top-rail">
          {placed
            .filter((entry) => entry.target && entry.callout.markerPlacement === 'top-rail')
            .map(({ callout, position }) => (
              <Badge key={callout.id} number={callout.number} label={callout.label} selected={callout.id === selected} style={{ left: `${position * 100}%` }} onSelect={() => onSelect(callout.id)} />
            ))}
        </div>
        <div
          className="tax-guide-stage__frame"
          ref={panFrame.frame}
          tabIndex={0}
          role="group"
          aria-label="Zoomable guide screenshot. After zooming, drag or use the arrow keys to pan."
          data-zoom={zoom}
          style={{ aspectRatio: `${screenshot.appWidth} / ${screenshot.appHeight}` }}
          onKeyDown={panFrame.onKeyDown}
          onPointerDown={panFrame.onPointerDown}
          onPointerMove={panFrame.onPointerMove}
          onPointerUp={panFrame.onPointerUp}
          onPointerCancel={panFrame.onPointerUp}
        >
          <img
            key={`${address}#${attempt}`}
            ref={image}
            className="tax-guide-stage__image"
            src={address}
            alt={definition?.altText ?? `${slide.title} guide screenshot`}
            draggable={false}
            style={{ transform: `translate(${pan.x}px, ${pan.y}px) scale(${zoom})` }}
            onLoad={() => setLoaded('loaded')}
            onError={() => setLoaded('failed')}
          />
          {placed.map(({ callout, target }) =>
            target ? (
              <div key={callout.id} className={`tax-guide-region${callout.id === selected ? ' tax-guide-region--selected' : ''}`} data-callout={callout.id} style={regionGeometry(target, zoom, pan)} />
            ) : null,
          )}
          {loaded === 'loading' ? <p className="tax-guide-stage__note">Loading high-resolution guide image…</p> : null}
          {loaded === 'failed' ? (
            <div className="tax-guide-stage__note" role="alert">
              <span>Image could not load.</span>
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
        </div>
        <div className="tax-guide-stage__side-rail">
          {placed
            .filter((entry) => entry.target && entry.callout.markerPlacement === 'side-rail')
            .map(({ callout, position }) => (
              <Badge key={callout.id} number={callout.number} label={callout.label} selected={callout.id === selected} style={{ top: `${position * 100}%` }} onSelect={() => onSelect(callout.id)} />
            ))}
        </div>
      </div>
      {missing ? <p className="tax-guide-stage__missing">{missing}</p> : null}
      <p className="tax-guide-stage__caption">
        {screenshot.appWidth} × {screenshot.appHeight} offline image. Zoom, then drag or use the arrow keys to pan. The numbered text remains complete without the image.
      </p>
    </div>
  );
}

function Badge(props: { number: number; label: string; selected: boolean; style: React.CSSProperties; onSelect: () => void }) {
  return (
    <button
      type="button"
      data-no-pan=""
      className={`tax-guide-badge${props.selected ? ' tax-guide-badge--selected' : ''}`}
      aria-label={`Callout ${props.number}: ${props.label}`}
      aria-pressed={props.selected}
      style={props.style}
      onClick={props.onSelect}
    >
      {props.number}
    </button>
  );
}
