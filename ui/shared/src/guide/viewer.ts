// The rules of a guide's screenshot viewer, kept apart from any screen so
// every program's guide places, zooms and pans its pictures the same way:
// where the numbered callout markers sit on their rails, the zoom steps, the
// pan clamp and the outline region of a callout's target.

/** A target rectangle, each member a fraction of the picture (0 to 1). */
export interface TargetBox {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** Where a callout's marker sits: on the rail above the picture, or on the rail at its right. */
export type RailPlacement = 'top-rail' | 'side-rail';

export interface Pan {
  x: number;
  y: number;
}

export interface FrameSize {
  width: number;
  height: number;
}

export const zoomMinimum = 1;
export const zoomMaximum = 3;
export const zoomStep = 0.25;
/** Pixels a pan moves for one arrow-key press. */
export const panKeyStep = 64;

const railLow = 0.06;
const railHigh = 0.94;
const railGap: Record<RailPlacement, number> = { 'top-rail': 0.08, 'side-rail': 0.12 };

/** The marker's wished-for place on its rail: the target's centre along the rail, or the middle when there is no target. */
export function desiredRailPosition(target: TargetBox | null | undefined, placement: RailPlacement): number {
  if (!target) return 0.5;
  return placement === 'top-rail' ? target.x + target.width / 2 : target.y + target.height / 2;
}

const clampTo = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

/**
 * The positions of one rail's markers, in the order of `desired`: sorted by
 * the wished-for position, pushed apart by the rail's gap within 0.06 to
 * 0.94, pulled back from the far end when the last overshoots, and shifted
 * up when the first then falls below the near end.
 */
export function railPositions(desired: readonly number[], placement: RailPlacement): number[] {
  const gap = railGap[placement];
  const order = desired.map((value, index) => ({ value, index })).sort((a, b) => a.value - b.value || a.index - b.index);
  const placed = order.map(({ value }, i) => {
    const wanted = i === 0 ? Math.max(value, railLow) : Math.max(value, order[i - 1]!.value + gap);
    return clampTo(wanted, railLow, railHigh);
  });
  for (let i = 1; i < placed.length; i++) placed[i] = Math.max(placed[i]!, placed[i - 1]! + gap);
  const last = placed.length - 1;
  if (last >= 0 && placed[last]! > railHigh) {
    placed[last] = railHigh;
    for (let i = last - 1; i >= 0; i--) placed[i] = Math.min(placed[i]!, placed[i + 1]! - gap);
  }
  if (placed.length > 0 && placed[0]! < railLow) {
    const shift = railLow - placed[0]!;
    for (let i = 0; i < placed.length; i++) placed[i] = placed[i]! + shift;
  }
  const result = new Array<number>(desired.length);
  order.forEach(({ index }, i) => {
    result[index] = placed[i]!;
  });
  return result;
}

/** The zoom one step in (+1) or out (−1), within 1 to 3, rounded to two decimals. */
export function steppedZoom(zoom: number, direction: 1 | -1): number {
  const next = clampTo(zoom + direction * zoomStep, zoomMinimum, zoomMaximum);
  return Math.round(next * 100) / 100;
}

/** The zoom as the viewer shows it: a whole per cent. */
export function zoomPercentText(zoom: number): string {
  return `${Math.round(zoom * 100)}%`;
}

/** The furthest the picture may be panned each way at a zoom in a frame. */
export function panLimit(frame: FrameSize, zoom: number): Pan {
  return { x: (frame.width * (zoom - 1)) / 2, y: (frame.height * (zoom - 1)) / 2 };
}

/** The pan kept within ± frame × (zoom − 1) / 2; no pan at all at zoom 1 or below. */
export function clampPan(pan: Pan, frame: FrameSize, zoom: number): Pan {
  if (zoom <= 1) return { x: 0, y: 0 };
  const limit = panLimit(frame, zoom);
  return { x: clampTo(pan.x, -limit.x, limit.x), y: clampTo(pan.y, -limit.y, limit.y) };
}

/** Whether a pan must be clamped again after the frame changed size: when it is off by more than half a pixel. */
export function panNeedsClamp(pan: Pan, frame: FrameSize, zoom: number): boolean {
  const clamped = clampPan(pan, frame, zoom);
  return Math.abs(clamped.x - pan.x) > 0.5 || Math.abs(clamped.y - pan.y) > 0.5;
}

export type PanKey = 'ArrowLeft' | 'ArrowRight' | 'ArrowUp' | 'ArrowDown';

/** The pan after one arrow press on the stage: the right arrow moves the picture left (to show more of its right), and so on. */
export function pannedByKey(pan: Pan, key: PanKey, frame: FrameSize, zoom: number): Pan {
  const moved = { ...pan };
  if (key === 'ArrowRight') moved.x -= panKeyStep;
  if (key === 'ArrowLeft') moved.x += panKeyStep;
  if (key === 'ArrowDown') moved.y -= panKeyStep;
  if (key === 'ArrowUp') moved.y += panKeyStep;
  return clampPan(moved, frame, zoom);
}

/** The zoom after a change: zooming back to 1 drops the pan. */
export function zoomed(zoom: number, pan: Pan, frame: FrameSize): { zoom: number; pan: Pan } {
  return { zoom, pan: clampPan(pan, frame, zoom) };
}

/** A callout target's outline as CSS: left and top in per cent of the frame plus the pan in pixels, size in per cent. */
export interface RegionStyle {
  left: string;
  top: string;
  width: string;
  height: string;
}

const percent = (fraction: number) => `${Number((fraction * 100).toFixed(4))}%`;

/** The outline of a target on the zoomed picture (zoomed about the frame's centre, then panned). */
export function regionGeometry(target: TargetBox, zoom: number, pan: Pan): RegionStyle {
  return {
    left: `calc(${percent(0.5 + (target.x - 0.5) * zoom)} + ${pan.x}px)`,
    top: `calc(${percent(0.5 + (target.y - 0.5) * zoom)} + ${pan.y}px)`,
    width: percent(target.width * zoom),
    height: percent(target.height * zoom),
  };
}

/** The region as fractions of the frame, before the pan: what the style above is made of. */
export function regionFractions(target: TargetBox, zoom: number): TargetBox {
  return {
    x: 0.5 + (target.x - 0.5) * zoom,
    y: 0.5 + (target.y - 0.5) * zoom,
    width: target.width * zoom,
    height: target.height * zoom,
  };
}
