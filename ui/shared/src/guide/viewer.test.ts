import { describe, expect, it } from 'vitest';
import {
  clampPan,
  desiredRailPosition,
  pannedByKey,
  panNeedsClamp,
  railPositions,
  regionFractions,
  regionGeometry,
  steppedZoom,
  zoomed,
  zoomPercentText,
  type Pan,
  type PanKey,
} from './viewer';

const rounded = (values: number[]) => values.map((v) => Math.round(v * 1e6) / 1e6);

describe('rail positions', () => {
  it.each([
    ['two side-rail markers on one centre sit one gap apart', [0.5, 0.5], 'side-rail', [0.5, 0.62]],
    ['three top-rail markers at 0.95 are pulled back from the end', [0.95, 0.95, 0.95], 'top-rail', [0.78, 0.86, 0.94]],
    ['one marker near the start is held at the near end', [0.01], 'top-rail', [0.06]],
    ['one marker past the end is held at the far end', [0.99], 'side-rail', [0.94]],
    ['markers far apart keep their centres', [0.7, 0.2], 'top-rail', [0.7, 0.2]],
    ['results come back in the callouts’ own order', [0.9, 0.1, 0.5], 'side-rail', [0.9, 0.1, 0.5]],
    ['close markers are pushed apart by the top gap', [0.3, 0.32, 0.34], 'top-rail', [0.3, 0.38, 0.46]],
    ['too many for the rail start below the near end and are shifted up', Array(9).fill(0.5), 'side-rail', [-0.02, 0.1, 0.22, 0.34, 0.46, 0.58, 0.7, 0.82, 0.94].map((v) => v + 0.08)],
    ['no markers', [], 'top-rail', []],
  ] as const)('%s', (_name, desired, rail, expected) => {
    expect(rounded(railPositions([...desired], rail))).toEqual(rounded([...expected]));
  });

  it.each([
    [{ x: 0.2, y: 0.4, width: 0.2, height: 0.4 }, 'top-rail', 0.3],
    [{ x: 0.2, y: 0.4, width: 0.2, height: 0.4 }, 'side-rail', 0.6],
    [null, 'top-rail', 0.5],
    [undefined, 'side-rail', 0.5],
  ] as const)('the wished-for place of %o on the %s is %s', (target, rail, expected) => {
    expect(desiredRailPosition(target, rail)).toBeCloseTo(expected, 12);
  });
});

describe('zoom steps', () => {
  it.each([
    [1, 1, 1.25],
    [1, -1, 1],
    [2.75, 1, 3],
    [3, 1, 3],
    [1.25, -1, 1],
    [1.1, 1, 1.35],
    [2.999, 1, 3],
  ] as const)('from %s a step of %s gives %s', (zoom, direction, expected) => {
    expect(steppedZoom(zoom, direction)).toBe(expected);
  });

  it.each([
    [1, '100%'],
    [1.25, '125%'],
    [3, '300%'],
    [1.006, '101%'],
  ])('zoom %s shows as %s', (zoom, text) => {
    expect(zoomPercentText(zoom)).toBe(text);
  });
});

describe('pan', () => {
  const press = (keys: PanKey[], frame: { width: number; height: number }, zoom: number) =>
    keys.reduce<Pan>((pan, key) => pannedByKey(pan, key, frame, zoom), { x: 0, y: 0 });
  const six = Array<PanKey>(6).fill('ArrowRight');

  it.each([
    ['six right presses at 300% move the picture 384 px left', six, { width: 1200, height: 675 }, 3, { x: -384, y: 0 }],
    ['the clamp stops them at 300 px in a 300-px frame', six, { width: 300, height: 169 }, 3, { x: -300, y: 0 }],
    ['left and up move the other way', ['ArrowLeft', 'ArrowUp'] as PanKey[], { width: 1200, height: 675 }, 2, { x: 64, y: 64 }],
    ['down at 125% stops at the frame height × 0.125', ['ArrowDown', 'ArrowDown'] as PanKey[], { width: 800, height: 400 }, 1.25, { x: 0, y: -50 }],
    ['at zoom 1 the arrows do not pan', six, { width: 1200, height: 675 }, 1, { x: 0, y: 0 }],
  ] as const)('%s', (_name, keys, frame, zoom, expected) => {
    expect(press([...keys], frame, zoom)).toEqual(expected);
  });

  it('zooming back to 1 resets the pan; zooming between keeps it within the new limit', () => {
    const frame = { width: 1000, height: 500 };
    expect(zoomed(1, { x: -300, y: 120 }, frame)).toEqual({ zoom: 1, pan: { x: 0, y: 0 } });
    expect(zoomed(1.5, { x: -300, y: 120 }, frame)).toEqual({ zoom: 1.5, pan: { x: -250, y: 120 } });
    expect(clampPan({ x: 999, y: -999 }, frame, 3)).toEqual({ x: 999, y: -500 });
  });

  it.each([
    [{ x: -500, y: 0 }, { width: 998, height: 500 }, 2, true],
    [{ x: -500, y: 0 }, { width: 999.2, height: 500 }, 2, false],
    [{ x: 10, y: 0 }, { width: 999, height: 500 }, 1, true],
    [{ x: 0.4, y: 0 }, { width: 999, height: 500 }, 1, false],
  ] as const)('pan %o in %o at zoom %s needs clamping again: %s', (pan, frame, zoom, expected) => {
    expect(panNeedsClamp(pan, frame, zoom)).toBe(expected);
  });
});

describe('callout regions', () => {
  it.each([
    [{ x: 0.1, y: 0.2, width: 0.3, height: 0.1 }, 1, { x: 0, y: 0 }, { left: 'calc(10% + 0px)', top: 'calc(20% + 0px)', width: '30%', height: '10%' }],
    [{ x: 0.1, y: 0.2, width: 0.3, height: 0.1 }, 2, { x: -64, y: 32 }, { left: 'calc(-30% + -64px)', top: 'calc(-10% + 32px)', width: '60%', height: '20%' }],
    [{ x: 0.5, y: 0.5, width: 0.1, height: 0.1 }, 3, { x: 0, y: 0 }, { left: 'calc(50% + 0px)', top: 'calc(50% + 0px)', width: '30%', height: '30%' }],
  ] as const)('target %o at zoom %s, pan %o', (target, zoom, pan, expected) => {
    expect(regionGeometry(target, zoom, pan)).toEqual(expected);
  });

  it('the fractions zoom about the centre', () => {
    expect(regionFractions({ x: 0.75, y: 0.25, width: 0.1, height: 0.2 }, 2)).toEqual({ x: 1, y: 0, width: 0.2, height: 0.4 });
  });
});
