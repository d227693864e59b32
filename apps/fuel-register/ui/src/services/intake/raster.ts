// Page images as plain RGBA pixels: what a canvas gives back, what the QR
// reader, the upright test, the registration search and the crops work on.
// Pixels outside an image read as white.

export interface Raster {
  width: number;
  height: number;
  /** RGBA, four bytes a pixel, rows from the top. */
  data: Uint8ClampedArray;
}

export interface Point {
  x: number;
  y: number;
}

/** The QR symbol's corners in page pixels. */
export interface QrAnchor {
  topLeft: Point;
  topRight: Point;
  bottomRight: Point;
  bottomLeft: Point;
}

export function blankRaster(width: number, height: number): Raster {
  const data = new Uint8ClampedArray(width * height * 4);
  data.fill(255);
  return { width, height, data };
}

/** Luminance 0.299 R + 0.587 G + 0.114 B, one value a pixel. */
export function luminance(raster: Raster): Float32Array {
  const out = new Float32Array(raster.width * raster.height);
  const d = raster.data;
  for (let i = 0, p = 0; i < out.length; i++, p += 4) out[i] = 0.299 * d[p] + 0.587 * d[p + 1] + 0.114 * d[p + 2];
  return out;
}

/** The raster turned clockwise by 0, 90, 180 or 270 degrees. */
export function rotateRaster(raster: Raster, degrees: number): Raster {
  const turn = ((degrees % 360) + 360) % 360;
  if (turn === 0) return raster;
  const { width: w, height: h, data } = raster;
  const swap = turn === 90 || turn === 270;
  const out = blankRaster(swap ? h : w, swap ? w : h);
  const ow = out.width;
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      let nx: number;
      let ny: number;
      if (turn === 90) [nx, ny] = [h - 1 - y, x];
      else if (turn === 180) [nx, ny] = [w - 1 - x, h - 1 - y];
      else [nx, ny] = [y, w - 1 - x];
      const s = (y * w + x) * 4;
      const t = (ny * ow + nx) * 4;
      out.data[t] = data[s];
      out.data[t + 1] = data[s + 1];
      out.data[t + 2] = data[s + 2];
      out.data[t + 3] = data[s + 3];
    }
  }
  return out;
}

/** A point of a `width` by `height` image after the image is turned clockwise by `degrees`. */
export function rotatePoint(p: Point, width: number, height: number, degrees: number): Point {
  const turn = ((degrees % 360) + 360) % 360;
  if (turn === 90) return { x: height - p.y, y: p.x };
  if (turn === 180) return { x: width - p.x, y: height - p.y };
  if (turn === 270) return { x: p.y, y: width - p.x };
  return { ...p };
}

/** The anchor's corners after the page is turned; the corner names follow the symbol. */
export function rotateAnchor(anchor: QrAnchor, width: number, height: number, degrees: number): QrAnchor {
  const r = (p: Point) => rotatePoint(p, width, height, degrees);
  return { topLeft: r(anchor.topLeft), topRight: r(anchor.topRight), bottomRight: r(anchor.bottomRight), bottomLeft: r(anchor.bottomLeft) };
}

/** The pixels of a rectangle (whole pixels, clamped to the image; outside reads white). */
export function cropRaster(raster: Raster, x: number, y: number, width: number, height: number): Raster {
  const out = blankRaster(Math.max(1, width), Math.max(1, height));
  for (let row = 0; row < out.height; row++) {
    const sy = y + row;
    if (sy < 0 || sy >= raster.height) continue;
    for (let col = 0; col < out.width; col++) {
      const sx = x + col;
      if (sx < 0 || sx >= raster.width) continue;
      const s = (sy * raster.width + sx) * 4;
      const t = (row * out.width + col) * 4;
      out.data[t] = raster.data[s];
      out.data[t + 1] = raster.data[s + 1];
      out.data[t + 2] = raster.data[s + 2];
      out.data[t + 3] = raster.data[s + 3];
    }
  }
  return out;
}

/** One channel sampled bilinearly at (x, y) in pixel-centre coordinates; outside the image reads 255. */
export function sampleBilinear(raster: Raster, x: number, y: number, channel: number): number {
  const x0 = Math.floor(x);
  const y0 = Math.floor(y);
  const fx = x - x0;
  const fy = y - y0;
  const at = (px: number, py: number) =>
    px < 0 || py < 0 || px >= raster.width || py >= raster.height ? 255 : raster.data[(py * raster.width + px) * 4 + channel];
  const top = at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx;
  const bottom = at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx;
  return top * (1 - fy) + bottom * fy;
}

/** The raster scaled by `factor` with bilinear sampling. */
export function scaleRaster(raster: Raster, factor: number): Raster {
  const width = Math.max(1, Math.round(raster.width * factor));
  const height = Math.max(1, Math.round(raster.height * factor));
  const out = blankRaster(width, height);
  for (let y = 0; y < height; y++) {
    const sy = (y + 0.5) / factor - 0.5;
    for (let x = 0; x < width; x++) {
      const sx = (x + 0.5) / factor - 0.5;
      const t = (y * width + x) * 4;
      for (let c = 0; c < 3; c++) out.data[t + c] = Math.round(sampleBilinear(raster, sx, sy, c));
      out.data[t + 3] = 255;
    }
  }
  return out;
}

/**
 * Whether the page reads the right way up: the printed masthead is a dark
 * band near the top of the frame, the footer a lighter one near the bottom.
 */
export function isPageUpright(raster: Raster): boolean {
  const { width: w, height: h } = raster;
  if (w < 1 || h < 1) return true;
  const lum = luminance(raster);
  const x0 = Math.floor(w * 0.2);
  const x1 = Math.max(x0 + 1, Math.floor(w * 0.8));
  const band = (from: number, to: number, measure: (l: number) => number) => {
    const y0 = Math.floor(h * from);
    const y1 = Math.max(y0 + 1, Math.floor(h * to));
    let sum = 0;
    let count = 0;
    for (let y = y0; y < y1 && y < h; y++) {
      for (let x = x0; x < x1; x++) {
        sum += measure(lum[y * w + x]);
        count++;
      }
    }
    return count === 0 ? 0 : sum / count;
  };
  const dark = (l: number) => (l < 110 ? 1 : 0);
  const top = band(0.02, 0.12, dark);
  const bottom = band(0.88, 0.98, dark);
  if (bottom - top >= 0.15) return false;
  if (top - bottom >= 0.15) return true;
  const darkness = (l: number) => (255 - l) / 255;
  return band(0.84, 0.94, darkness) - band(0.06, 0.16, darkness) < 0.2;
}
