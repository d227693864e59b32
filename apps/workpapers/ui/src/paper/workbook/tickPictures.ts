// The tick-mark pictures of the statement workbook: each mark's outline
// (the same outline the screens draw, in its 24-unit box) drawn into a
// transparent 64 by 64 RGBA picture with a round pen, and written as a PNG by
// hand: no canvas, no image library.
//
//   const png = tickMarkPng('agreed'); // Uint8Array, ready for addImage
//
// The pen is 6 pixels across and stamped every 0.35 pixels along each
// segment (at least once); a curve is cut into 48 straight pieces. A pixel's
// cover by one stamp is max(0, min(1, 3.5 - distance of its centre)); the ink
// (23, 32, 42) is laid over what is there by "over" compositing. The PNG is
// 8-bit RGBA, filter 0 on every row, its image data one zlib stream of
// stored blocks of at most 65,535 bytes.

import { joinedBytes } from '@ledvik/ui-shared/zip/bytes';
import { crc32 } from '@ledvik/ui-shared/zip/crc32';
import { tickMarkOutlines, type TickMarkName } from '../tickMarks';

export const tickPictureSize = 64;
const outlineBox = 24;
const scale = tickPictureSize / outlineBox;
const penReach = 3.5;
const stampStep = 0.35;
const curvePieces = 48;
const ink = [23, 32, 42] as const;

type Point = readonly [number, number];

/** The outline as polylines, in picture pixels: M, L, Q, C and Z with absolute coordinates. */
export function outlinePolylines(outline: string): Point[][] {
  const tokens = outline.match(/[MLQCZmlqcz]|-?(?:\d+\.?\d*|\.\d+)(?:e-?\d+)?/g) ?? [];
  const lines: Point[][] = [];
  let current: Point[] = [];
  let at: Point = [0, 0];
  let start: Point = [0, 0];
  let command = '';
  let i = 0;
  const number = (): number => {
    const token = tokens[i++];
    const value = Number(token);
    if (token === undefined || !Number.isFinite(value)) throw new Error(`The outline "${outline}" cannot be read.`);
    return value * scale;
  };
  const point = (): Point => [number(), number()];
  while (i < tokens.length) {
    const token = tokens[i]!;
    if (/^[A-Za-z]$/.test(token)) {
      command = token.toUpperCase();
      i += 1;
      if (command === 'Z') {
        if (current.length > 0) current.push(start);
        at = start;
        continue;
      }
    }
    if (command === 'M') {
      if (current.length > 1) lines.push(current);
      at = point();
      start = at;
      current = [at];
      command = 'L'; // further pairs after a move are lines
    } else if (command === 'L') {
      at = point();
      current.push(at);
    } else if (command === 'Q') {
      const control = point();
      const end = point();
      const from = at;
      for (let k = 1; k <= curvePieces; k += 1) {
        const t = k / curvePieces;
        const u = 1 - t;
        current.push([u * u * from[0] + 2 * u * t * control[0] + t * t * end[0], u * u * from[1] + 2 * u * t * control[1] + t * t * end[1]]);
      }
      at = end;
    } else if (command === 'C') {
      const c1 = point();
      const c2 = point();
      const end = point();
      const from = at;
      for (let k = 1; k <= curvePieces; k += 1) {
        const t = k / curvePieces;
        const u = 1 - t;
        const a = u * u * u;
        const b = 3 * u * u * t;
        const c = 3 * u * t * t;
        const d = t * t * t;
        current.push([a * from[0] + b * c1[0] + c * c2[0] + d * end[0], a * from[1] + b * c1[1] + c * c2[1] + d * end[1]]);
      }
      at = end;
    } else {
      throw new Error(`The outline "${outline}" cannot be read.`);
    }
  }
  if (current.length > 1) lines.push(current);
  return lines;
}

/** The ink's alpha per pixel (0 to 1), row by row. */
export function drawOutline(outline: string): Float64Array {
  const size = tickPictureSize;
  const alpha = new Float64Array(size * size);
  const stamp = (cx: number, cy: number): void => {
    const left = Math.max(0, Math.floor(cx - penReach));
    const right = Math.min(size - 1, Math.ceil(cx + penReach));
    const top = Math.max(0, Math.floor(cy - penReach));
    const bottom = Math.min(size - 1, Math.ceil(cy + penReach));
    for (let y = top; y <= bottom; y += 1) {
      for (let x = left; x <= right; x += 1) {
        const cover = Math.max(0, Math.min(1, penReach - Math.hypot(x + 0.5 - cx, y + 0.5 - cy)));
        if (cover > 0) alpha[y * size + x] = cover + alpha[y * size + x]! * (1 - cover);
      }
    }
  };
  for (const line of outlinePolylines(outline)) {
    for (let k = 1; k < line.length; k += 1) {
      const [x0, y0] = line[k - 1]!;
      const [x1, y1] = line[k]!;
      const length = Math.hypot(x1 - x0, y1 - y0);
      const stamps = Math.max(1, Math.floor(length / stampStep) + 1);
      for (let s = 0; s < stamps; s += 1) {
        const t = length === 0 ? 0 : Math.min(1, (s * stampStep) / length);
        stamp(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t);
      }
    }
  }
  return alpha;
}

// ---- PNG ----------------------------------------------------------------------------

export { crc32 };

export function adler32(bytes: Uint8Array): number {
  let a = 1;
  let b = 0;
  for (const byte of bytes) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return ((b << 16) | a) >>> 0;
}

const storedBlockLimit = 65535;

/** A zlib stream (no compression) of the data: header 78 01, stored blocks, Adler-32. */
export function storedZlib(data: Uint8Array): Uint8Array {
  const blocks = Math.max(1, Math.ceil(data.length / storedBlockLimit));
  const out = new Uint8Array(2 + blocks * 5 + data.length + 4);
  const view = new DataView(out.buffer);
  out[0] = 0x78;
  out[1] = 0x01;
  let at = 2;
  for (let block = 0; block < blocks; block += 1) {
    const from = block * storedBlockLimit;
    const length = Math.min(storedBlockLimit, data.length - from);
    out[at] = block === blocks - 1 ? 1 : 0;
    view.setUint16(at + 1, length, true);
    view.setUint16(at + 3, ~length & 0xffff, true);
    out.set(data.subarray(from, from + length), at + 5);
    at += 5 + length;
  }
  view.setUint32(at, adler32(data));
  return out;
}

function chunk(type: string, data: Uint8Array): Uint8Array {
  const out = new Uint8Array(12 + data.length);
  const view = new DataView(out.buffer);
  view.setUint32(0, data.length);
  for (let i = 0; i < 4; i += 1) out[4 + i] = type.charCodeAt(i);
  out.set(data, 8);
  view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
  return out;
}

const signature = Uint8Array.of(0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a);

/** An 8-bit RGBA PNG of `width` by `height` pixels from its RGBA bytes, rows top to bottom. */
export function encodeRgbaPng(width: number, height: number, rgba: Uint8Array): Uint8Array {
  const header = new Uint8Array(13);
  const view = new DataView(header.buffer);
  view.setUint32(0, width);
  view.setUint32(4, height);
  header.set([8, 6, 0, 0, 0], 8);
  const rowBytes = width * 4;
  const raw = new Uint8Array(height * (rowBytes + 1));
  for (let y = 0; y < height; y += 1) raw.set(rgba.subarray(y * rowBytes, (y + 1) * rowBytes), y * (rowBytes + 1) + 1);
  return joinedBytes([signature, chunk('IHDR', header), chunk('IDAT', storedZlib(raw)), chunk('IEND', new Uint8Array())]);
}

/** A drawn outline as RGBA bytes: the ink colour with the drawn alpha, transparent elsewhere. */
export function outlineRgba(outline: string): Uint8Array {
  const alpha = drawOutline(outline);
  const rgba = new Uint8Array(alpha.length * 4);
  alpha.forEach((a, i) => {
    if (a <= 0) return;
    rgba.set([ink[0], ink[1], ink[2], Math.round(Math.min(1, a) * 255)], i * 4);
  });
  return rgba;
}

const pictures = new Map<TickMarkName, Uint8Array>();

/** The mark's picture as PNG bytes, drawn once per mark. */
export function tickMarkPng(mark: TickMarkName): Uint8Array {
  let png = pictures.get(mark);
  if (!png) {
    png = encodeRgbaPng(tickPictureSize, tickPictureSize, outlineRgba(tickMarkOutlines[mark]));
    pictures.set(mark, png);
  }
  return png;
}
