// Synthetic returned pages for the intake and geometry tests: a sheet drawn
// in paper millimetres (registration marks, the dark masthead, a page QR)
// and rasterised as a scanner would see it, turned, scaled or shifted, and a
// fake PDF reader whose pages render such drawings.

import QRCode from 'qrcode';
import { blankRaster, cropRaster, rotateRaster, type Raster } from './raster';
import type { IntakeServices, PdfDocumentSource, PdfPageSource } from './intake';
import type { PageRegion } from './qr';

export type Rgb = [number, number, number];

export interface Shape {
  x: number;
  y: number;
  w: number;
  h: number;
  colour: Rgb;
  /** A QR symbol drawn in the square: its module grid with a 4-module quiet zone. */
  qr?: { size: number; dark: (col: number, row: number) => boolean };
}

const INK: Rgb = [15, 27, 45];

export function qrShape(text: string, x: number, y: number, side: number): Shape {
  const symbol = QRCode.create(text, { errorCorrectionLevel: 'M' });
  const size = symbol.modules.size;
  return { x, y, w: side, h: side, colour: INK, qr: { size, dark: (c, r) => symbol.modules.get(r, c) === 1 } };
}

export type Corner = 'top_left' | 'top_right' | 'bottom_left' | 'bottom_right';

/** The shapes of a sheet page: marks at `inset` mm (those in `marks`), the masthead band, and a QR when given. */
export function sheetShapes(
  options: { inset?: number; marks?: readonly Corner[]; qrText?: string | null; masthead?: boolean; frame?: boolean; faint?: readonly Corner[] } = {},
): Shape[] {
  const inset = options.inset ?? 10;
  const marks = options.marks ?? ['top_left', 'top_right', 'bottom_left', 'bottom_right'];
  const shapes: Shape[] = [];
  if (options.frame) {
    const rule = (1.25 * 25.4) / 72;
    shapes.push({ x: 7, y: 7, w: 283, h: rule, colour: INK }, { x: 7, y: 203 - rule, w: 283, h: rule, colour: INK });
    shapes.push({ x: 7, y: 7, w: rule, h: 196, colour: INK }, { x: 290 - rule, y: 7, w: rule, h: 196, colour: INK });
  }
  if (options.masthead !== false) shapes.push({ x: 7, y: 7, w: 283, h: 13, colour: INK });
  // The white ring round each mark, then the mark.
  for (const corner of marks) {
    const x = corner.endsWith('left') ? inset : 297 - inset - 5;
    const y = corner.startsWith('top') ? inset : 210 - inset - 5;
    shapes.push({ x: x - 2.5, y: y - 2.5, w: 10, h: 10, colour: [255, 255, 255] });
    shapes.push({ x, y, w: 5, h: 5, colour: options.faint?.includes(corner) ? [178, 178, 178] : INK });
  }
  if (options.qrText) shapes.push(qrShape(options.qrText, 240, 24, 44));
  return shapes;
}

/** The colour of the paper at (x, y) mm. */
function paperColour(shapes: readonly Shape[], x: number, y: number): Rgb | null {
  let colour: Rgb | null = null;
  for (const s of shapes) {
    if (x < s.x || y < s.y || x >= s.x + s.w || y >= s.y + s.h) continue;
    if (s.qr) {
      const total = s.qr.size + 8;
      const col = Math.floor(((x - s.x) / s.w) * total) - 4;
      const row = Math.floor(((y - s.y) / s.h) * total) - 4;
      const dark = col >= 0 && row >= 0 && col < s.qr.size && row < s.qr.size && s.qr.dark(col, row);
      colour = dark ? s.colour : [255, 255, 255];
    } else {
      colour = s.colour;
    }
  }
  return colour;
}

/**
 * The paper drawn into a width by height image whose pixel (u, v) shows the
 * paper point `view(u / width × 297, v / height × 210)` (mm; the identity by
 * default), sampled at each pixel's centre.
 */
export function drawPaper(
  shapes: readonly Shape[],
  width: number,
  height: number,
  view: (xMm: number, yMm: number) => [number, number] = (x, y) => [x, y],
  sheetMm: [number, number] = [297, 210],
): Raster {
  const out = blankRaster(width, height);
  for (let v = 0; v < height; v++) {
    for (let u = 0; u < width; u++) {
      const [x, y] = view(((u + 0.5) / width) * sheetMm[0], ((v + 0.5) / height) * sheetMm[1]);
      const colour = paperColour(shapes, x, y);
      if (!colour) continue;
      const t = (v * width + u) * 4;
      out.data[t] = colour[0];
      out.data[t + 1] = colour[1];
      out.data[t + 2] = colour[2];
    }
  }
  return out;
}

/** A scan of the paper lying turned clockwise by `orientation` degrees on the scanner. */
export function scanView(orientation: 0 | 90 | 180 | 270): { view: (u: number, v: number) => [number, number]; sheetMm: [number, number] } {
  switch (orientation) {
    case 90: return { view: (u, v) => [v, 210 - u], sheetMm: [210, 297] };
    case 180: return { view: (u, v) => [297 - u, 210 - v], sheetMm: [297, 210] };
    case 270: return { view: (u, v) => [297 - v, u], sheetMm: [210, 297] };
    default: return { view: (u, v) => [u, v], sheetMm: [297, 210] };
  }
}

export interface FakePage {
  shapes: Shape[];
  text: string;
  orientation?: 0 | 90 | 180 | 270;
  /** Points per paper millimetre: small pages keep the tests quick. */
  ptPerMm?: number;
  rotate?: number;
}

/** A fake PDF of the given pages; `renders` counts the renderings made. */
export function fakePdf(pages: readonly FakePage[], numPages = pages.length): { open: IntakeServices['openPdf']; renders: () => number } {
  let renders = 0;
  const source = (page: FakePage): PdfPageSource => {
    const orientation = page.orientation ?? 0;
    const { view, sheetMm } = scanView(orientation);
    const ptPerMm = page.ptPerMm ?? 72 / 25.4 / 2;
    return {
      rotate: page.rotate ?? 0,
      widthPt: sheetMm[0] * ptPerMm,
      heightPt: sheetMm[1] * ptPerMm,
      textItems: async () => [{ str: page.text, hasEOL: false }],
      render: async (scale: number, rotation: number, _signal?: AbortSignal, region?: PageRegion) => {
        renders++;
        const w = Math.ceil(sheetMm[0] * ptPerMm * scale);
        const h = Math.ceil(sheetMm[1] * ptPerMm * scale);
        const turned = rotateRaster(drawPaper(page.shapes, w, h, view, sheetMm), rotation);
        if (!region) return turned;
        return cropRaster(
          turned,
          Math.floor(region.x * turned.width),
          Math.floor(region.y * turned.height),
          Math.ceil(region.width * turned.width),
          Math.ceil(region.height * turned.height),
        );
      },
    };
  };
  return {
    renders: () => renders,
    open: async (): Promise<PdfDocumentSource> => ({
      numPages,
      getPage: async (n) => source(pages[n - 1]),
      destroy: async () => undefined,
    }),
  };
}

/** Services over a fake PDF, node's digest and no detector. */
export function fakeServices(open: IntakeServices['openPdf'], decodeImage?: IntakeServices['decodeImage']): IntakeServices & { digests: () => number } {
  let digests = 0;
  return {
    openPdf: open,
    sha256: async (bytes) => {
      digests++;
      const { createHash } = await import('node:crypto');
      return createHash('sha256').update(bytes).digest('hex');
    },
    decodeImage: decodeImage ?? (async () => blankRaster(1, 1)),
    detectQr: null,
    now: () => Date.now(),
    pause: async () => undefined,
    digests: () => digests,
  };
}

export const pdfBytes = (extra = 'x') => new TextEncoder().encode(`%PDF-1.7\n${extra}`);
