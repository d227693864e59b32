// Reading the page QR of a rendered page: the platform's barcode detector
// where the page has one, else jsQR over a few regions of the page, as the
// pixels are, binarised at three thresholds, and twice the size; a faint
// code is redrawn from its module grid as a last try.

import jsQR from 'jsqr';
import { blankRaster, cropRaster, luminance, scaleRaster, type Point, type QrAnchor, type Raster } from './raster';

export interface QrRead {
  payloads: string[];
  anchor: QrAnchor | null;
}

/** A platform detector: the QR texts it finds with the corners of each. */
export type QrDetector = (raster: Raster) => Promise<{ text: string; corners: QrAnchor | null }[]>;

/** Regions of the page, as fractions of its width and height. */
export interface PageRegion {
  x: number;
  y: number;
  width: number;
  height: number;
}

export const QR_REGIONS: readonly PageRegion[] = [
  { x: 270 / 297, y: 31 / 210, width: 20 / 297, height: 20 / 210 },
  { x: 0.78, y: 0.67, width: 0.2, height: 0.25 },
  { x: 0, y: 0, width: 1, height: 1 },
];

const MAX_UPSCALED_PIXELS = 17_000_000;
const THRESHOLDS = [140, 110, 170];
const MODULE_COUNTS = [45, 49, 41, 53, 57, 61, 65, 37, 69, 33, 73, 29, 77, 25, 81, 21];

function decode(raster: Raster): { text: string; anchor: QrAnchor } | null {
  const found = jsQR(raster.data, raster.width, raster.height, { inversionAttempts: 'attemptBoth' });
  if (!found || found.data.trim() === '') return null;
  const l = found.location;
  return {
    text: found.data.trim(),
    anchor: { topLeft: l.topLeftCorner, topRight: l.topRightCorner, bottomRight: l.bottomRightCorner, bottomLeft: l.bottomLeftCorner },
  };
}

/** Dark where the pixel, or the one directly above or below, is darker than the threshold. */
function binarise(raster: Raster, threshold: number, lum: Float32Array = luminance(raster)): Raster {
  const { width: w, height: h } = raster;
  const out = blankRaster(w, h);
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      const dark = lum[i] < threshold || (y > 0 && lum[i - w] < threshold) || (y + 1 < h && lum[i + w] < threshold);
      if (dark) {
        out.data[i * 4] = 0;
        out.data[i * 4 + 1] = 0;
        out.data[i * 4 + 2] = 0;
      }
    }
  }
  return out;
}

function decodeVariants(raster: Raster): { text: string; anchor: QrAnchor } | null {
  const plain = decode(raster);
  if (plain) return plain;
  const lum = luminance(raster);
  for (const threshold of THRESHOLDS) {
    const found = decode(binarise(raster, threshold, lum));
    if (found) return found;
  }
  return null;
}

const scaleAnchor = (a: QrAnchor, f: number, dx = 0, dy = 0): QrAnchor => {
  const s = (p: Point) => ({ x: p.x * f + dx, y: p.y * f + dy });
  return { topLeft: s(a.topLeft), topRight: s(a.topRight), bottomRight: s(a.bottomRight), bottomLeft: s(a.bottomLeft) };
};

/** A faint code redrawn clean from samples of its module grid, for each likely module count. */
export function recoverModuleGrid(region: Raster): { text: string; anchor: QrAnchor } | null {
  const lum = luminance(region);
  const { width: w, height: h } = region;
  const left = (18 / 158) * w;
  const top = (20.5 / 158) * h;
  const span = (125.75 / 158) * Math.min(w, h);
  const at = (x: number, y: number) => {
    const px = Math.floor(x);
    const py = Math.floor(y);
    return px < 0 || py < 0 || px >= w || py >= h ? 255 : lum[py * w + px];
  };
  for (const count of MODULE_COUNTS) {
    const pitch = span / (count + 2);
    const scale = 3;
    const quiet = 4;
    const size = (count + 2 * quiet) * scale;
    const image = blankRaster(size, size);
    for (let my = 0; my < count; my++) {
      for (let mx = 0; mx < count; mx++) {
        const cx = left + (mx + 0.5) * pitch;
        const cy = top + (my + 0.5) * pitch;
        let darkSamples = 0;
        for (const oy of [-0.24, 0, 0.24]) for (const ox of [-0.24, 0, 0.24]) if (at(cx + ox * pitch, cy + oy * pitch) < 140) darkSamples++;
        if (darkSamples < 3) continue;
        for (let py = 0; py < scale; py++) {
          for (let px = 0; px < scale; px++) {
            const t = (((quiet + my) * scale + py) * size + (quiet + mx) * scale + px) * 4;
            image.data[t] = 0;
            image.data[t + 1] = 0;
            image.data[t + 2] = 0;
          }
        }
      }
    }
    const found = decode(image);
    if (found) {
      // The clean image's corners in the region's pixels.
      const f = pitch / scale;
      const d = quiet * scale;
      const back = (p: Point) => ({ x: left + (p.x - d) * f, y: top + (p.y - d) * f });
      const a = found.anchor;
      return { text: found.text, anchor: { topLeft: back(a.topLeft), topRight: back(a.topRight), bottomRight: back(a.bottomRight), bottomLeft: back(a.bottomLeft) } };
    }
  }
  return null;
}

/** The QR text of one region of the raster, with its corners in the raster's pixels. */
export function readRegion(raster: Raster, region: PageRegion): { text: string; anchor: QrAnchor } | null {
  const x = Math.max(0, Math.floor(region.x * raster.width));
  const y = Math.max(0, Math.floor(region.y * raster.height));
  const w = Math.min(raster.width - x, Math.ceil(region.width * raster.width));
  const h = Math.min(raster.height - y, Math.ceil(region.height * raster.height));
  if (w < 1 || h < 1) return null;
  const part = x === 0 && y === 0 && w === raster.width && h === raster.height ? raster : cropRaster(raster, x, y, w, h);
  let found = decodeVariants(part);
  if (found) return { text: found.text, anchor: scaleAnchor(found.anchor, 1, x, y) };
  if (w * 2 * h * 2 <= MAX_UPSCALED_PIXELS) {
    found = decodeVariants(scaleRaster(part, 2));
    if (found) return { text: found.text, anchor: scaleAnchor(found.anchor, 0.5, x, y) };
  }
  found = recoverModuleGrid(part);
  if (found) return { text: found.text, anchor: scaleAnchor(found.anchor, 1, x, y) };
  return null;
}

/** The QR payloads of a rendered page and the corners of the first. */
export async function readQrPayloads(
  raster: Raster,
  detector?: QrDetector | null,
  regions: readonly PageRegion[] = QR_REGIONS,
): Promise<QrRead> {
  if (detector) {
    try {
      const found = (await detector(raster)).filter((f) => f.text.trim() !== '');
      if (found.length > 0) return { payloads: [...new Set(found.map((f) => f.text.trim()))], anchor: found[0].corners };
    } catch {
      // the region search below reads the page instead
    }
  }
  for (const region of regions) {
    const found = readRegion(raster, region);
    if (found) return { payloads: [found.text], anchor: found.anchor };
  }
  return { payloads: [], anchor: null };
}

interface DetectedBarcode {
  rawValue: string;
  cornerPoints: Point[];
}
interface BarcodeDetectorLike {
  detect(image: ImageData): Promise<DetectedBarcode[]>;
}
type BarcodeDetectorClass = (new (options: { formats: string[] }) => BarcodeDetectorLike) & {
  getSupportedFormats?: () => Promise<string[]>;
};

/** The platform's QR detector where the page has one that reads QR codes; null elsewhere. */
export async function platformQrDetector(): Promise<QrDetector | null> {
  const Detector = (globalThis as { BarcodeDetector?: BarcodeDetectorClass }).BarcodeDetector;
  if (!Detector || typeof ImageData === 'undefined') return null;
  try {
    const formats = (await Detector.getSupportedFormats?.()) ?? [];
    if (!formats.includes('qr_code')) return null;
    const detector = new Detector({ formats: ['qr_code'] });
    return async (raster) => {
      const found = await detector.detect(new ImageData(new Uint8ClampedArray(raster.data), raster.width, raster.height));
      return found.map((b) => ({
        text: b.rawValue,
        corners:
          b.cornerPoints.length === 4
            ? { topLeft: b.cornerPoints[0], topRight: b.cornerPoints[1], bottomRight: b.cornerPoints[2], bottomLeft: b.cornerPoints[3] }
            : null,
      }));
    };
  } catch {
    return null;
  }
}
