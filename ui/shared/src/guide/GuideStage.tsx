// A guide slide's screenshot stage, shared by the programs' guide centres: a
// 16:9 stage whose picture frame leaves rails for the numbered markers, zoom
// and pan (pointer drag or the arrow keys on the stage), the highlighted
// region of the selected callout, the notices for a manifest or picture
// that is not there, and the full-image dialog that shares the zoom and the
// selected callout but pans on its own. Each program gives its class prefix
// and its picture folder.

import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import type { ManifestScreenshot, ManifestState } from './manifest';
import { usePanFrame } from './usePanFrame';
import { desiredRailPosition, railPositions, regionGeometry, steppedZoom, zoomPercentText, type Pan, type RailPlacement } from './viewer';

export interface StageCallout {
  id: string;
  number: number;
  label: string;
  targetId: string;
  placement: RailPlacement;
}

export interface GuideStageProps {
  /** The class names' prefix, for example "lease-guide". */
  classPrefix: string;
  title: string;
  /** The stage's name for assistive technology. */
  stageLabel: string;
  screenshotId: string;
  altText: string | undefined;
  callouts: readonly StageCallout[];
  manifest: ManifestState;
  pictureAddress: (shot: ManifestScreenshot) => string;
  zoom: number;
  onZoom: (zoom: number) => void;
  selected: string | null;
  onSelect: (calloutId: string) => void;
  pan: Pan;
  onPan: (pan: Pan) => void;
  /** Opens the full-image dialog; absent inside that dialog. */
  onFullImage?: (opener: HTMLElement) => void;
}

/** Where each marker sits on its rail, by callout id. */
export function markerPositions(callouts: readonly StageCallout[], shot: Pick<ManifestScreenshot, 'targets'>): Map<string, number> {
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

function Unavailable({ prefix, text }: { prefix: string; text: string }) {
  return (
    <div className={`${prefix}-viewer__unavailable`} role="status">
      <strong>Screenshot unavailable</strong>
      <p>{text}</p>
    </div>
  );
}

function Stage(props: GuideStageProps & { shot: ManifestScreenshot }) {
  const { classPrefix: prefix, title, callouts, shot, zoom, selected, onSelect, pan, onPan } = props;
  const { frame, onKeyDown, onPointerDown, onPointerMove, onPointerUp } = usePanFrame<HTMLDivElement>(zoom, pan, onPan);
  const [loaded, setLoaded] = useState<'loading' | 'loaded' | 'failed'>('loading');
  const [attempt, setAttempt] = useState(0);
  const address = props.pictureAddress(shot);

  const image = useRef<HTMLImageElement>(null);
  // A picture already in the cache may be complete before its load event is listened for.
  useLayoutEffect(() => {
    const element = image.current;
    if (element?.complete && element.naturalWidth > 0) setLoaded('loaded');
  }, [attempt]);

  const targets = new Map(shot.targets.map((t) => [t.targetId, t]));
  const positions = markerPositions(callouts, shot);
  const alt = props.altText ?? `${title} guide screenshot`;

  return (
    <div
      className={`${prefix}-stage`}
      tabIndex={0}
      role="group"
      aria-label={props.stageLabel}
      data-zoom={zoom}
      onKeyDown={onKeyDown}
      onPointerDown={onPointerDown}
      onPointerMove={onPointerMove}
      onPointerUp={onPointerUp}
      onPointerCancel={onPointerUp}
    >
      <div className={`${prefix}-stage__frame`} ref={frame}>
        <div className={`${prefix}-stage__clip`}>
          <img
            key={attempt}
            ref={image}
            className={`${prefix}-stage__image`}
            src={address}
            alt={alt}
            draggable={false}
            style={{ transform: `translate(${pan.x}px, ${pan.y}px) scale(${zoom})` }}
            onLoad={() => setLoaded('loaded')}
            onError={() => setLoaded('failed')}
          />
          {callouts.map((callout) => {
            const target = targets.get(callout.targetId);
            if (!target || callout.id !== selected) return null;
            return <div key={callout.id} className={`${prefix}-region`} data-callout={callout.id} style={regionGeometry(target, zoom, pan)} />;
          })}
        </div>
        {loaded === 'loading' ? <p className={`${prefix}-stage__note`}>Loading high-resolution guide image…</p> : null}
        {loaded === 'failed' ? (
          <div className={`${prefix}-stage__note`} role="alert">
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
        {callouts.map((callout) => {
          if (!targets.has(callout.targetId)) return null;
          const at = `${Number(((positions.get(callout.id) ?? 0.5) * 100).toFixed(4))}%`;
          return (
            <button
              key={callout.id}
              type="button"
              className={`${prefix}-marker ${prefix}-marker--${callout.placement}`}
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

/** The zoom controls, the stage and its caption; or the notice of a manifest still loading, failed, or without the slide's picture. */
export function GuideStage(props: GuideStageProps) {
  const { classPrefix: prefix, title, manifest, zoom, onZoom, onPan } = props;
  const setZoom = useCallback(
    (next: number) => {
      onZoom(next);
      if (next <= 1) onPan({ x: 0, y: 0 });
    },
    [onZoom, onPan],
  );
  if (manifest.status === 'loading') return <p className={`${prefix}-viewer__loading`}>Loading screenshot manifest…</p>;
  if (manifest.status === 'failed') {
    return <Unavailable prefix={prefix} text="The offline screenshot manifest could not be loaded. The complete written steps and callout explanations remain available." />;
  }
  const shot = manifest.manifest.screenshots.get(props.screenshotId);
  if (!shot) return <Unavailable prefix={prefix} text={`The guide asset for “${title}” is missing. You can still use the complete written steps on this slide.`} />;
  return (
    <div className={`${prefix}-viewer`}>
      <div className={`${prefix}-viewer__controls`}>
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
      <p className={`${prefix}-viewer__caption`}>
        {shot.appWidth} × {shot.appHeight} offline guide image. Use zoom, then drag to pan. Numbered explanations below remain complete without the hotspots.
      </p>
    </div>
  );
}

const focusableSelector = 'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

/** The full-image view: a modal over the slide view, the focus on its close button on arrival and Tab kept inside. */
export function GuideFullImageDialog({ classPrefix: prefix, title, onClose, children }: { classPrefix: string; title: string; onClose: () => void; children: ReactNode }) {
  const dialog = useRef<HTMLDivElement>(null);
  const close = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    close.current?.focus();
  }, []);
  const keepTabInside = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== 'Tab' || !dialog.current) return;
    const focusable = [...dialog.current.querySelectorAll<HTMLElement>(focusableSelector)];
    if (focusable.length === 0) return;
    const at = focusable.indexOf(document.activeElement as HTMLElement);
    const next = event.shiftKey ? (at <= 0 ? focusable.length - 1 : at - 1) : at === -1 || at === focusable.length - 1 ? 0 : at + 1;
    event.preventDefault();
    focusable[next]!.focus();
  };
  return (
    <div className={`${prefix}-full`} role="dialog" aria-modal="true" aria-label={`Full image: ${title}`} ref={dialog} onKeyDown={keepTabInside}>
      <div className={`${prefix}-full__header`}>
        <h2>{title}</h2>
        <button type="button" ref={close} onClick={onClose}>
          Close full image
        </button>
      </div>
      {children}
    </div>
  );
}
