// The reading side of the printed weekly sheet: where every field cell lies
// on each page, finding the four registration marks on a rendered page, the
// transform from the ideal form onto the scanned page, and straight crops of
// form rectangles through it.
//
// The issue-row cells follow the printed table: row 8 mm, date 28, time 14,
// asset 28, litres 24, meter 22, the four text columns sharing the rest,
// void 9 and initials 10 mm, from the inner edge of the frame (7 mm from the
// paper plus its 1.25 pt rule).

import { countOf } from '@ledvik/ui-shared/display';
import { luminance, sampleBilinear, blankRaster, type Point, type QrAnchor, type Raster } from './raster';

export const TRANSFORM_VERSION = 'ledvik-v1-registration-projective-v1';
export const PAGE_WIDTH_MM = 297;
export const PAGE_HEIGHT_MM = 210;
export const ROWS_PER_ISSUE_PAGE = 10;
export const ISSUE_ROW_TOP_MM = 63.2;
export const FIRST_PAGE_ROW_PITCH_MM = 11.62;
export const LATER_PAGE_ROW_PITCH_MM = 12.14;
export const REGISTRATION_MARK_MM = 5;
export const MARK_INSET_MM: Record<string, number> = { v1: 3, v2: 10, v3: 10 };
export const GEOMETRY_FORM_VERSIONS = ['v1', 'v2', 'v3'] as const;

const FRAME_INNER_MM = 7 + (1.25 * 25.4) / 72;
const TABLE_WIDTH_MM = PAGE_WIDTH_MM - 2 * FRAME_INNER_MM;
const FIXED_COLUMNS_MM = 8 + 28 + 14 + 28 + 24 + 22 + 9 + 10;
const SHARED_COLUMN_MM = (TABLE_WIDTH_MM - FIXED_COLUMNS_MM) / 4;

/** The printed issue-table columns in order, their widths in mm. */
export const ISSUE_COLUMN_WIDTHS_MM: readonly number[] = [
  8, 28, 14, 28, 24, 22, SHARED_COLUMN_MM, SHARED_COLUMN_MM, SHARED_COLUMN_MM, SHARED_COLUMN_MM, 9, 10,
];

export type IssueField =
  | 'date'
  | 'time'
  | 'assetCode'
  | 'litres'
  | 'meterReading'
  | 'activityCode'
  | 'fieldBlock'
  | 'operatorCode'
  | 'notes'
  | 'voided'
  | 'voidInitials'
  | 'replacementRowNumber';

/** Each issue field with the printed column it is read from. */
export const ISSUE_FIELD_COLUMNS: readonly [IssueField, number][] = [
  ['date', 1],
  ['time', 2],
  ['assetCode', 3],
  ['litres', 4],
  ['meterReading', 5],
  ['activityCode', 6],
  ['fieldBlock', 7],
  ['operatorCode', 8],
  ['notes', 9],
  ['voided', 10],
  ['voidInitials', 11],
  ['replacementRowNumber', 9],
];

export type CloseField =
  | 'openingPhysicalLitres'
  | 'paperIssuedLitres'
  | 'paperExpectedClosingLitres'
  | 'physicalClosingLitres'
  | 'paperVarianceLitres'
  | 'closingReadingDate'
  | 'closingReadingTime'
  | 'foremanName'
  | 'signaturePresent'
  | 'handedToOfficeDate'
  | 'pagesReturned'
  | 'officeReceivedBy'
  | 'officeReceivedDate';

/**
 * The close page's cells in mm: x, y, width, height. The foreman's and the
 * office's write lines and the returned-page boxes are where the printed
 * page puts them: the foreman's three lines end on their rule at 113.5 mm,
 * the returned-page boxes follow on the line below it, and the office lines
 * end at 111.9 and 125.4 mm.
 */
export const CLOSE_FIELD_RECTS_MM: readonly [CloseField, number, number, number, number][] = [
  ['openingPhysicalLitres', 9, 66, 90, 10],
  ['paperIssuedLitres', 103, 66, 90, 10],
  ['paperExpectedClosingLitres', 197, 66, 90, 10],
  ['physicalClosingLitres', 9, 82, 90, 11],
  ['paperVarianceLitres', 103, 82, 90, 11],
  ['closingReadingDate', 197, 82, 49.5, 11],
  ['closingReadingTime', 247.5, 82, 39.5, 11],
  ['foremanName', 9, 106.5, 55, 7.5],
  ['signaturePresent', 66, 105.5, 55, 8.5],
  ['handedToOfficeDate', 123, 106.5, 54, 7.5],
  ['pagesReturned', 9, 114.3, 168, 6],
  ['officeReceivedBy', 183, 104, 103, 10],
  ['officeReceivedDate', 183, 117.4, 103, 10],
];

export interface FormRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface FormRegion {
  key: string;
  formVersion: string;
  pageNumber: number;
  pageKind: 'issue' | 'close';
  rowNumber?: number;
  field: IssueField | CloseField;
  rect: FormRect;
}

export interface PageGeometry {
  formVersion: string;
  pageNumber: number;
  pageKind: 'issue' | 'close';
  renderDpi: number;
  regions: FormRegion[];
}

const mmRect = (x: number, y: number, width: number, height: number): FormRect => ({
  x: x / PAGE_WIDTH_MM,
  y: y / PAGE_HEIGHT_MM,
  width: width / PAGE_WIDTH_MM,
  height: height / PAGE_HEIGHT_MM,
});

/** Where each printed issue column starts, in mm from the paper's left edge. */
function columnStartsMm(): number[] {
  const starts: number[] = [];
  let x = FRAME_INNER_MM;
  for (const width of ISSUE_COLUMN_WIDTHS_MM) {
    starts.push(x);
    x += width;
  }
  return starts;
}

/** The field cells of one page of a sheet in a form version. */
export function formGeometry(formVersion: string, pageNumber: number, totalPages = 3): PageGeometry {
  const version = formVersion.toLowerCase();
  if (!(GEOMETRY_FORM_VERSIONS as readonly string[]).includes(version)) {
    throw new Error(`Unsupported weekly-sheet form geometry: ${formVersion}.`);
  }
  if (!Number.isInteger(pageNumber) || pageNumber < 1 || pageNumber > totalPages) {
    throw new Error(`Weekly-sheet form v1 has no page ${pageNumber}.`);
  }
  const regions: FormRegion[] = [];
  if (pageNumber === totalPages) {
    for (const [field, x, y, w, h] of CLOSE_FIELD_RECTS_MM) {
      regions.push({ key: `${version}.page.${pageNumber}.close.${field}`, formVersion: version, pageNumber, pageKind: 'close', field, rect: mmRect(x, y, w, h) });
    }
    return { formVersion: version, pageNumber, pageKind: 'close', renderDpi: 200, regions };
  }
  const pitch = pageNumber === 1 ? FIRST_PAGE_ROW_PITCH_MM : LATER_PAGE_ROW_PITCH_MM;
  const starts = columnStartsMm();
  for (let i = 0; i < ROWS_PER_ISSUE_PAGE; i++) {
    const rowNumber = (pageNumber - 1) * ROWS_PER_ISSUE_PAGE + i + 1;
    const top = ISSUE_ROW_TOP_MM + i * pitch;
    const row = String(rowNumber).padStart(2, '0');
    for (const [field, column] of ISSUE_FIELD_COLUMNS) {
      const left = starts[column];
      const width = ISSUE_COLUMN_WIDTHS_MM[column];
      let rect: FormRect;
      if (field === 'voided') {
        const side = 5.5;
        rect = mmRect(left + (width - side) / 2, top + (pitch - side) / 2, side, side);
      } else {
        rect = mmRect(left + 1, top + 1, Math.max(1, width - 2), pitch - 2);
      }
      regions.push({ key: `${version}.page.${pageNumber}.row.${row}.${field}`, formVersion: version, pageNumber, pageKind: 'issue', rowNumber, field, rect });
    }
  }
  return { formVersion: version, pageNumber, pageKind: 'issue', renderDpi: 200, regions };
}

/** A form rectangle in whole pixels of a `width` by `height` image. */
export function rectToPixels(rect: FormRect, width: number, height: number): { x0: number; y0: number; x1: number; y1: number } {
  const values = [rect.x, rect.y, rect.width, rect.height];
  if (values.some((v) => !Number.isFinite(v) || v < 0) || rect.width === 0 || rect.height === 0 || rect.x + rect.width > 1 + 1e-9 || rect.y + rect.height > 1 + 1e-9) {
    throw new Error('Cannot map an invalid PDF crop rectangle.');
  }
  const x0 = Math.min(width - 1, Math.max(0, Math.floor(rect.x * width)));
  const y0 = Math.min(height - 1, Math.max(0, Math.floor(rect.y * height)));
  const x1 = Math.max(x0 + 1, Math.min(width, Math.ceil((rect.x + rect.width) * width)));
  const y1 = Math.max(y0 + 1, Math.min(height, Math.ceil((rect.y + rect.height) * height)));
  return { x0, y0, x1, y1 };
}

// ---- Registration -----------------------------------------------------------------

export type Corner = 'top_left' | 'top_right' | 'bottom_left' | 'bottom_right';
export const CORNERS: readonly Corner[] = ['top_left', 'top_right', 'bottom_left', 'bottom_right'];

export interface RegistrationMark {
  corner: Corner;
  x: number;
  y: number;
  quality: number;
}

export interface Alignment {
  transformVersion: typeof TRANSFORM_VERSION;
  status: 'projective' | 'affine_fallback' | 'unavailable';
  canonicalToSource: number[];
  registrationMarks: RegistrationMark[];
  quality: number;
  warnings: string[];
}

export const WARN_QR_LOCATED = 'The sheet was not where it was expected on the page; it was located from its identity code.';
export const WARN_SHAPE_LOCATED =
  'The sheet was located by the shape of its registration marks rather than their expected position; check a sample of the imported rows against the paper.';
export const WARN_AFFINE = 'One registration mark was unavailable; a lower-confidence affine alignment was used.';
export const WARN_UNSTABLE = 'Registration marks did not define a stable page transform.';
export const WARN_OUT_OF_BOUNDS = 'The registration-mark transform exceeded safe page bounds.';
export const onlyMarksWarning = (n: number) =>
  `Only ${countOf(n, 'reliable registration mark')} ${n === 1 ? 'was' : 'were'} found; handwriting recognition was skipped for this page.`;

/** Dark-pixel counts of a mask with constant-time rectangle sums; outside the image counts as white. */
class Integral {
  readonly w: number;
  readonly h: number;
  private readonly sums: Float64Array;
  constructor(mask: (i: number) => number, w: number, h: number) {
    this.w = w;
    this.h = h;
    this.sums = new Float64Array((w + 1) * (h + 1));
    for (let y = 0; y < h; y++) {
      let row = 0;
      for (let x = 0; x < w; x++) {
        row += mask(y * w + x);
        this.sums[(y + 1) * (w + 1) + x + 1] = this.sums[y * (w + 1) + x + 1] + row;
      }
    }
  }
  /** The sum over [x0, x1) by [y0, y1), clamped to the image. */
  sum(x0: number, y0: number, x1: number, y1: number): number {
    const ax = Math.max(0, Math.min(this.w, Math.floor(x0)));
    const ay = Math.max(0, Math.min(this.h, Math.floor(y0)));
    const bx = Math.max(0, Math.min(this.w, Math.floor(x1)));
    const by = Math.max(0, Math.min(this.h, Math.floor(y1)));
    if (bx <= ax || by <= ay) return 0;
    const W = this.w + 1;
    return this.sums[by * W + bx] - this.sums[ay * W + bx] - this.sums[by * W + ax] + this.sums[ay * W + ax];
  }
}

interface Lum {
  w: number;
  h: number;
  values: Float32Array;
}

function percentile(lum: Lum, x0: number, y0: number, x1: number, y1: number, step: number, p: number): number {
  const samples: number[] = [];
  for (let y = Math.max(0, Math.floor(y0)); y < Math.min(lum.h, y1); y += step) {
    for (let x = Math.max(0, Math.floor(x0)); x < Math.min(lum.w, x1); x += step) samples.push(lum.values[y * lum.w + Math.floor(x)]);
  }
  if (samples.length === 0) return 255;
  samples.sort((a, b) => a - b);
  return samples[Math.min(samples.length - 1, Math.floor(p * samples.length))];
}

interface SquareFound {
  x: number;
  y: number;
  size: number;
  darkFraction: number;
  contrast: number;
}

/** The ring of width `ring` around the square at (x, y) of side `size`: its pixels inside the image, and its dark ones. */
function ringOf(dark: Integral, x: number, y: number, size: number, ring: number): { area: number; dark: number } {
  const outer = { x0: Math.max(0, x - ring), y0: Math.max(0, y - ring), x1: Math.min(dark.w, x + size + ring), y1: Math.min(dark.h, y + size + ring) };
  const inner = { x0: Math.max(0, x), y0: Math.max(0, y), x1: Math.min(dark.w, x + size), y1: Math.min(dark.h, y + size) };
  const area = (outer.x1 - outer.x0) * (outer.y1 - outer.y0) - Math.max(0, inner.x1 - inner.x0) * Math.max(0, inner.y1 - inner.y0);
  const d = dark.sum(outer.x0, outer.y0, outer.x1, outer.y1) - dark.sum(inner.x0, inner.y0, inner.x1, inner.y1);
  return { area, dark: d };
}

function expectedPositionSearch(lum: Lum, inset: number): Partial<Record<Corner, RegistrationMark>> {
  const { w: W, h: H } = lum;
  const n = Math.max(8, Math.round(((5 / 297) * W + (5 / 210) * H) / 2));
  const side = 5 + 2 * 1.5;
  const near = inset - 1.5;
  const found: Partial<Record<Corner, RegistrationMark>> = {};
  const integrals = new Map<number, Integral>();
  const integralAt = (threshold: number) => {
    let it = integrals.get(threshold);
    if (!it) {
      it = new Integral((i) => (lum.values[i] < threshold ? 1 : 0), W, H);
      integrals.set(threshold, it);
    }
    return it;
  };
  for (const corner of CORNERS) {
    const left = corner.endsWith('left');
    const top = corner.startsWith('top');
    const x0 = Math.round(((left ? near : 297 - near - side) / 297) * W);
    const y0 = Math.round(((top ? near : 210 - near - side) / 210) * H);
    const x1 = Math.round(((left ? near + side : 297 - near) / 297) * W);
    const y1 = Math.round(((top ? near + side : 210 - near) / 210) * H);
    if (x1 - x0 < n || y1 - y0 < n) continue;
    const attempt = (threshold: number): RegistrationMark | null => {
      const dark = integralAt(threshold);
      let best: { x: number; y: number; count: number } | null = null;
      for (let y = y0; y + n <= y1; y++) {
        for (let x = x0; x + n <= x1; x++) {
          const count = dark.sum(x, y, x + n, y + n);
          if (!best || count > best.count) best = { x, y, count };
        }
      }
      if (!best) return null;
      const fraction = best.count / (n * n);
      const ring = ringOf(dark, best.x, best.y, n, Math.max(1, Math.round(n / 2)));
      if (fraction < 0.7 || ring.area < n * n || fraction - ring.dark / ring.area < 0.45) return null;
      return { corner, x: best.x + n / 2, y: best.y + n / 2, quality: fraction };
    };
    let mark = attempt(110);
    if (!mark) {
      const step = Math.max(1, Math.round(Math.min(x1 - x0, y1 - y0) / 32));
      const threshold = percentile(lum, x0, y0, x1, y1, step, 0.9) - 60;
      if (threshold > 0) mark = attempt(threshold);
    }
    if (mark) found[corner] = mark;
  }
  return found;
}

const PRINTED_QR_LAYOUTS = [
  { name: 'compact', cx: 0.94294, cy: 0.19043, width: 0.05109 },
  { name: 'back', cx: 0.91803, cy: 0.80014, width: 0.09004 },
] as const;

function plausibleSheet(marks: Record<Corner, RegistrationMark>): boolean {
  const d = (a: Point, b: Point) => Math.hypot(a.x - b.x, a.y - b.y);
  const topLen = d(marks.top_left, marks.top_right);
  const bottomLen = d(marks.bottom_left, marks.bottom_right);
  const leftLen = d(marks.top_left, marks.bottom_left);
  const rightLen = d(marks.top_right, marks.bottom_right);
  if (Math.abs(topLen - bottomLen) > 0.1 * Math.max(topLen, bottomLen)) return false;
  if (Math.abs(leftLen - rightLen) > 0.1 * Math.max(leftLen, rightLen)) return false;
  const ratio = (topLen + bottomLen) / 2 / ((leftLen + rightLen) / 2);
  return ratio >= 0.85 * (297 / 210) && ratio <= 1.15 * (297 / 210);
}

function qrAnchoredSearch(lum: Lum, anchor: QrAnchor, inset: number): Record<Corner, RegistrationMark> | null {
  // Luminance sums, missing pixels as white.
  const sums = new Integral((i) => lum.values[i], lum.w, lum.h);
  const whiteMean = (cx: number, cy: number, size: number) => {
    const x0 = cx - size / 2;
    const y0 = cy - size / 2;
    const inside = Math.max(0, Math.min(lum.w, x0 + size) - Math.max(0, x0)) * Math.max(0, Math.min(lum.h, y0 + size) - Math.max(0, y0));
    const total = sums.sum(x0, y0, x0 + size, y0 + size) + (size * size - inside) * 255;
    return total / Math.max(1, size * size);
  };
  const m = inset + 2.5;
  const topEdge = Math.hypot(anchor.topRight.x - anchor.topLeft.x, anchor.topRight.y - anchor.topLeft.y);
  const centre = {
    x: (anchor.topLeft.x + anchor.topRight.x + anchor.bottomRight.x + anchor.bottomLeft.x) / 4,
    y: (anchor.topLeft.y + anchor.topRight.y + anchor.bottomRight.y + anchor.bottomLeft.y) / 4,
  };
  for (const layout of PRINTED_QR_LAYOUTS) {
    const pageW = topEdge / layout.width;
    const pageH = pageW / (297 / 210);
    const originX = centre.x - layout.cx * pageW;
    const originY = centre.y - layout.cy * pageH;
    const size = Math.max(6, Math.round((5 / 297) * pageW));
    const radius = Math.round((16 / 297) * pageW);
    const step = Math.max(1, Math.round(size / 6));
    const marks: Partial<Record<Corner, RegistrationMark>> = {};
    for (const corner of CORNERS) {
      const ex = originX + ((corner.endsWith('left') ? m : 297 - m) / 297) * pageW;
      const ey = originY + ((corner.startsWith('top') ? m : 210 - m) / 210) * pageH;
      let best: { x: number; y: number; contrast: number } | null = null;
      for (let dy = -radius; dy <= radius; dy += step) {
        for (let dx = -radius; dx <= radius; dx += step) {
          const cx = ex + dx;
          const cy = ey + dy;
          const markMean = whiteMean(cx, cy, size);
          const outerMean = whiteMean(cx, cy, size * 2);
          // The ring's mean: the outer square less the mark.
          const ringMean = (outerMean * 4 - markMean) / 3;
          const contrast = ringMean - markMean;
          if (!best || contrast > best.contrast) best = { x: cx, y: cy, contrast };
        }
      }
      if (!best || best.contrast < 32) break;
      marks[corner] = { corner, x: best.x, y: best.y, quality: Math.min(1, best.contrast / 128) };
    }
    if (CORNERS.every((c) => marks[c]) && plausibleSheet(marks as Record<Corner, RegistrationMark>)) {
      return marks as Record<Corner, RegistrationMark>;
    }
  }
  return null;
}

// ---- Shape search -----------------------------------------------------------------

interface ShapeCandidate extends SquareFound {
  cx: number;
  cy: number;
}

/** Dark squares standing out from their ring in the window [x0, x0 + ww) by [y0, y0 + wh), best contrast first. */
function darkSquares(lum: Lum, x0: number, y0: number, ww: number, wh: number, sizes: readonly number[], threshold: number): ShapeCandidate[] {
  const { w: W, h: H } = lum;
  const dark = new Integral((i) => (lum.values[i] < threshold ? 1 : 0), W, H);
  const kept: ShapeCandidate[] = [];
  for (const f of sizes) {
    const stride = Math.max(1, Math.floor(f / 3));
    const ring = Math.max(1, Math.round(f / 2));
    for (let y = y0; y + f <= y0 + wh; y += stride) {
      for (let x = x0; x + f <= x0 + ww; x += stride) {
        const fraction = dark.sum(x, y, x + f, y + f) / (f * f);
        if (fraction < 0.7) continue;
        const around = ringOf(dark, x, y, f, ring);
        if (around.area < f * f) continue;
        const contrast = fraction - around.dark / around.area;
        if (contrast < 0.45) continue;
        const strip = (ax: number, ay: number, bx: number, by: number) => {
          const cx0 = Math.max(0, ax);
          const cy0 = Math.max(0, ay);
          const cx1 = Math.min(W, bx);
          const cy1 = Math.min(H, by);
          const area = Math.max(0, cx1 - cx0) * Math.max(0, cy1 - cy0);
          return area === 0 ? 0 : dark.sum(cx0, cy0, cx1, cy1) / area;
        };
        const sides = [
          strip(x - ring, y - ring, x + f + ring, y),
          strip(x - ring, y + f, x + f + ring, y + f + ring),
          strip(x - ring, y, x, y + f),
          strip(x + f, y, x + f + ring, y + f),
        ];
        if (sides.filter((s) => s >= 0.6).length > 1) continue;
        kept.push({ x, y, size: f, darkFraction: fraction, contrast, cx: x + f / 2, cy: y + f / 2 });
      }
    }
  }
  kept.sort((a, b) => b.contrast - a.contrast);
  return kept;
}

function shapeCandidates(lum: Lum, corner: Corner, sizes: number[]): ShapeCandidate[] {
  const { w: W, h: H } = lum;
  const ww = Math.max(8, Math.round(W * 0.4));
  const wh = Math.max(8, Math.round(H * 0.4));
  const x0 = corner.endsWith('left') ? 0 : W - ww;
  const y0 = corner.startsWith('top') ? 0 : H - wh;
  const grow = Math.round(sizes[0] / 2);
  const step = Math.max(1, Math.floor(Math.min(W, H) / 64));
  const threshold = Math.min(205, Math.max(40, percentile(lum, x0 - grow, y0 - grow, x0 + ww + grow, y0 + wh + grow, step, 0.85) * 0.62));
  const kept = darkSquares(lum, x0, y0, ww, wh, sizes, threshold);
  const chosen: ShapeCandidate[] = [];
  for (const c of kept) {
    if (chosen.length >= 6) break;
    if (chosen.some((k) => Math.abs(k.cx - c.cx) < c.size && Math.abs(k.cy - c.cy) < c.size)) continue;
    chosen.push(c);
  }
  return chosen;
}

type Quad = Record<Corner, ShapeCandidate>;

function quadScore(q: Quad, W: number, H: number, m: number): number | null {
  const { top_left: tl, top_right: tr, bottom_left: bl, bottom_right: br } = q;
  if (!(tl.cx < tr.cx && bl.cx < br.cx && tl.cy < bl.cy && tr.cy < br.cy)) return null;
  const len = (a: ShapeCandidate, b: ShapeCandidate) => Math.hypot(a.cx - b.cx, a.cy - b.cy);
  const top = len(tl, tr);
  const bottom = len(bl, br);
  const left = len(tl, bl);
  const right = len(tr, br);
  if (!(top > 0 && bottom > 0 && left > 0 && right > 0)) return null;
  const tb = Math.abs(top - bottom) / Math.max(top, bottom);
  const lr = Math.abs(left - right) / Math.max(left, right);
  if (tb > 0.07 || lr > 0.07) return null;
  const angle = (a: ShapeCandidate, b: ShapeCandidate) => Math.atan2(b.cy - a.cy, b.cx - a.cx);
  const degrees = (a: number, b: number) => {
    let d = Math.abs(a - b) % (2 * Math.PI);
    if (d > Math.PI) d = 2 * Math.PI - d;
    return (d * 180) / Math.PI;
  };
  if (degrees(angle(tl, tr), angle(bl, br)) > 5 || degrees(angle(tl, bl), angle(tr, br)) > 5) return null;
  const meanW = (top + bottom) / 2;
  const meanH = (left + right) / 2;
  if (meanW < 0.4 * W || meanH < 0.4 * H) return null;
  const expected = ((297 - 2 * m) / (210 - 2 * m)) * (W / H) / (297 / 210);
  const aspectError = Math.abs(meanW / meanH / expected - 1);
  if (aspectError > 0.1) return null;
  const contrast = (tl.contrast + tr.contrast + bl.contrast + br.contrast) / 4;
  return 2 - aspectError - tb - lr + 0.25 * contrast + (meanW * meanH) / (W * H);
}

function predicted(q: Quad, corner: Corner): Point {
  const p = (c: Corner) => ({ x: q[c].cx, y: q[c].cy });
  const add = (a: Point, b: Point, c: Point) => ({ x: a.x + b.x - c.x, y: a.y + b.y - c.y });
  switch (corner) {
    case 'top_left': return add(p('top_right'), p('bottom_left'), p('bottom_right'));
    case 'top_right': return add(p('top_left'), p('bottom_right'), p('bottom_left'));
    case 'bottom_left': return add(p('top_left'), p('bottom_right'), p('top_right'));
    default: return add(p('top_right'), p('bottom_left'), p('top_left'));
  }
}

function offCorners(q: Quad, tolerance: number): Corner[] {
  return CORNERS.filter((c) => {
    const at = predicted(q, c);
    return Math.hypot(at.x - q[c].cx, at.y - q[c].cy) > tolerance;
  });
}

function shapeSearch(lum: Lum, inset: number, formVersion: string): Record<Corner, RegistrationMark> | null {
  const { w: W, h: H } = lum;
  if (W < 32 || H < 32) return null;
  const longest = Math.max(W, H);
  const markPx = (5 / 297) * longest;
  const sizes = [...new Set([1, 0.85, 0.72, 0.6, 0.5, 0.42, 0.35].map((s) => Math.round(markPx * s)).filter((s) => s >= 4))].sort((a, b) => b - a);
  if (sizes.length === 0) return null;
  const candidates = Object.fromEntries(CORNERS.map((c) => [c, shapeCandidates(lum, c, sizes)])) as Record<Corner, ShapeCandidate[]>;
  if (CORNERS.filter((c) => candidates[c].length === 0).length > 1) return null;
  const m = inset + 2.5;
  let best: { quad: Quad; score: number } | null = null;
  for (const tl of candidates.top_left)
    for (const tr of candidates.top_right)
      for (const bl of candidates.bottom_left)
        for (const br of candidates.bottom_right) {
          const quad: Quad = { top_left: tl, top_right: tr, bottom_left: bl, bottom_right: br };
          const score = quadScore(quad, W, H, m);
          if (score !== null && (!best || score > best.score)) best = { quad, score };
        }
  const tolerance = 0.75 * markPx;
  if (!best) return formVersion === 'v1' ? null : completeMissingCorner(lum, candidates, m, markPx);
  let quad: Quad | null = best.quad;
  const off = offCorners(quad, tolerance);
  if (off.length === 2 || off.length === 3) quad = null;
  else if (off.length === 1 || off.length === 4) {
    let replacement: { quad: Quad; distance: number } | null = null;
    for (const corner of off) {
      const at = predicted(best.quad, corner);
      for (const c of candidates[corner]) {
        const distance = Math.hypot(c.cx - at.x, c.cy - at.y);
        if (distance > tolerance) continue;
        const next: Quad = { ...best.quad, [corner]: c };
        if (offCorners(next, tolerance).length === 0 && (!replacement || distance < replacement.distance)) replacement = { quad: next, distance };
      }
    }
    quad = replacement?.quad ?? null;
  }
  if (!quad) return formVersion === 'v1' ? null : completeMissingCorner(lum, candidates, m, markPx);
  return marksOfQuad(quad);
}

function marksOfQuad(q: Quad): Record<Corner, RegistrationMark> {
  return Object.fromEntries(CORNERS.map((c) => [c, { corner: c, x: q[c].cx, y: q[c].cy, quality: q[c].darkFraction }])) as Record<Corner, RegistrationMark>;
}

/**
 * A quad from three strong marks and a fourth found again, more leniently,
 * where the other three put it: for a mark the scan left faint. The quad
 * stands only when the printed frame is seen along its four edges.
 */
function completeMissingCorner(lum: Lum, candidates: Record<Corner, ShapeCandidate[]>, m: number, markPx: number): Record<Corner, RegistrationMark> | null {
  const { w: W, h: H } = lum;
  const strong = (c: ShapeCandidate) => c.darkFraction >= 0.85 && c.contrast >= 0.65;
  const triples: { quad: Quad; missing: Corner; size: number; score: number }[] = [];
  for (const missing of CORNERS) {
    const others = CORNERS.filter((c) => c !== missing);
    const pools = others.map((c) => candidates[c].filter(strong));
    if (pools.some((pool) => pool.length === 0)) continue;
    for (const a of pools[0])
      for (const b of pools[1])
        for (const c of pools[2]) {
          const three = [a, b, c];
          const largest = Math.max(...three.map((t) => t.size));
          if (three.some((t) => t.size < 0.65 * largest)) continue;
          const partial = { [others[0]]: a, [others[1]]: b, [others[2]]: c } as Partial<Quad>;
          // The fourth corner where the other three make a parallelogram.
          const placeholder: ShapeCandidate = { x: 0, y: 0, size: largest, darkFraction: 0, contrast: 0, cx: 0, cy: 0 };
          const guess = { ...partial, [missing]: placeholder } as Quad;
          const at = predicted(guess, missing);
          const quad = { ...guess, [missing]: { ...placeholder, cx: at.x, cy: at.y } } as Quad;
          const score = quadScore(quad, W, H, m);
          if (score !== null) triples.push({ quad, missing, size: largest, score });
        }
  }
  triples.sort((p, q) => q.score - p.score);
  let best: { quad: Quad; score: number } | null = null;
  for (const triple of triples.slice(0, 8)) {
    const at = { x: triple.quad[triple.missing].cx, y: triple.quad[triple.missing].cy };
    const reach = 1.5 * triple.size;
    const x0 = Math.round(at.x - reach);
    const y0 = Math.round(at.y - reach);
    const side = Math.round(2 * reach);
    const step = Math.max(1, Math.floor(side / 32));
    const threshold = percentile(lum, x0, y0, x0 + side, y0 + side, step, 0.85) - 25;
    const sizes = [...new Set([1.25, 1.1, 1, 0.9, 0.8, 0.72, 0.65].map((k) => Math.round(triple.size * k)).filter((f) => f >= 4))];
    const found = darkSquares(lum, x0, y0, side, side, sizes, threshold)[0];
    if (!found || Math.hypot(found.cx - at.x, found.cy - at.y) > 1.5 * markPx) continue;
    const quad = { ...triple.quad, [triple.missing]: { ...found, darkFraction: Math.min(found.darkFraction, 0.8) } } as Quad;
    const score = quadScore(quad, W, H, m);
    if (score === null || !frameSeen(lum, quad, m)) continue;
    if (!best || score > best.score) best = { quad, score };
  }
  return best ? marksOfQuad(best.quad) : null;
}

/** The frame printed 7 mm from the paper's edge, seen as a dark line along all four edges of the quad. */
function frameSeen(lum: Lum, q: Quad, m: number): boolean {
  const { w: W, h: H } = lum;
  const at = (xMm: number, yMm: number): Point => {
    const s = (xMm - m) / (297 - 2 * m);
    const t = (yMm - m) / (210 - 2 * m);
    const { top_left: a, top_right: b, bottom_left: c, bottom_right: d } = q;
    return {
      x: (1 - s) * (1 - t) * a.cx + s * (1 - t) * b.cx + (1 - s) * t * c.cx + s * t * d.cx,
      y: (1 - s) * (1 - t) * a.cy + s * (1 - t) * b.cy + (1 - s) * t * c.cy + s * t * d.cy,
    };
  };
  const value = (p: Point) => {
    const x = Math.round(p.x);
    const y = Math.round(p.y);
    return x < 0 || y < 0 || x >= W || y >= H ? 255 : lum.values[y * W + x];
  };
  const band = Math.max(2, Math.round((W / 297) * 1.2));
  const inner = 7;
  const edges: [Point, Point][] = [
    [{ x: inner, y: inner }, { x: 297 - inner, y: inner }],
    [{ x: inner, y: 210 - inner }, { x: 297 - inner, y: 210 - inner }],
    [{ x: inner, y: inner }, { x: inner, y: 210 - inner }],
    [{ x: 297 - inner, y: inner }, { x: 297 - inner, y: 210 - inner }],
  ];
  const centre = at(148.5, 105);
  return edges.every(([from, to]) => {
    let seen = 0;
    for (let i = 1; i <= 24; i++) {
      const f = i / 25;
      const p = at(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f);
      const next = at(from.x + (to.x - from.x) * (f + 0.01), from.y + (to.y - from.y) * (f + 0.01));
      // Across the line, pointing away from the page's centre.
      let nx = -(next.y - p.y);
      let ny = next.x - p.x;
      const length = Math.hypot(nx, ny) || 1;
      nx /= length;
      ny /= length;
      if (nx * (p.x - centre.x) + ny * (p.y - centre.y) < 0) {
        nx = -nx;
        ny = -ny;
      }
      let darkest = 255;
      for (let k = -band; k <= band; k++) darkest = Math.min(darkest, value({ x: p.x + nx * k, y: p.y + ny * k }));
      const outside = value({ x: p.x + nx * (band + 2), y: p.y + ny * (band + 2) });
      if (darkest <= outside - 25) seen++;
    }
    return seen >= 16;
  });
}

// ---- Transform --------------------------------------------------------------------

/** Solves A x = b by Gauss-Jordan elimination with partial pivoting; null when a pivot is below 1e-10. */
export function solveLinear(a: number[][], b: number[]): number[] | null {
  const n = b.length;
  if (a.length !== n || a.some((row) => row.length !== n)) return null;
  const m = a.map((row, i) => [...row, b[i]]);
  for (let col = 0; col < n; col++) {
    let pivot = col;
    for (let r = col + 1; r < n; r++) if (Math.abs(m[r][col]) > Math.abs(m[pivot][col])) pivot = r;
    if (!(Math.abs(m[pivot][col]) >= 1e-10)) return null;
    [m[col], m[pivot]] = [m[pivot], m[col]];
    const p = m[col][col];
    for (let k = col; k <= n; k++) m[col][k] /= p;
    for (let r = 0; r < n; r++) {
      if (r === col) continue;
      const f = m[r][col];
      if (f === 0) continue;
      for (let k = col; k <= n; k++) m[r][k] -= f * m[col][k];
    }
  }
  return m.map((row) => row[n]);
}

/** The point mapped through the eight coefficients of a canonical-to-source transform. */
export function applyTransform(coefficients: readonly number[], x: number, y: number): Point {
  if (coefficients.length !== 8) throw new Error('Alignment transform must contain eight coefficients.');
  const [a, b, c, d, e, f, g, h] = coefficients;
  const w = g * x + h * y + 1;
  if (!Number.isFinite(w) || Math.abs(w) < 1e-10) throw new Error('Alignment transform maps outside the source page.');
  return { x: (a * x + b * y + c) / w, y: (d * x + e * y + f) / w };
}

function idealMark(corner: Corner, m: number, W: number, H: number): Point {
  return {
    x: ((corner.endsWith('left') ? m : 297 - m) / 297) * W,
    y: ((corner.startsWith('top') ? m : 210 - m) / 210) * H,
  };
}

/** The page's registration and the transform from the ideal form onto it. */
export function alignPage(
  image: Raster,
  formVersion: string,
  qrAnchor: QrAnchor | null,
  options: { identityVerified?: boolean } = {},
): Alignment {
  const version = formVersion.toLowerCase();
  const inset = MARK_INSET_MM[version] ?? MARK_INSET_MM.v3;
  const W = image.width;
  const H = image.height;
  const lum: Lum = { w: W, h: H, values: luminance(image) };
  const warnings: string[] = [];
  let found: Partial<Record<Corner, RegistrationMark>> = expectedPositionSearch(lum, inset);
  const count = () => CORNERS.filter((c) => found[c]).length;
  if (count() < 3 && qrAnchor) {
    const located = qrAnchoredSearch(lum, qrAnchor, inset);
    if (located) {
      found = located;
      warnings.push(WARN_QR_LOCATED);
    }
  }
  if (count() < 3 && options.identityVerified) {
    const shaped = shapeSearch(lum, inset, version);
    if (shaped) {
      found = shaped;
      warnings.push(WARN_SHAPE_LOCATED);
    }
  }
  const marks = CORNERS.flatMap((c) => (found[c] ? [found[c]!] : []));
  return alignmentFromMarks(marks, W, H, version, warnings);
}

/** The transform the found marks define on a W by H page, checked for stability and bounds. */
export function alignmentFromMarks(
  marks: readonly RegistrationMark[],
  W: number,
  H: number,
  formVersion: string,
  earlierWarnings: readonly string[] = [],
): Alignment {
  const m = (MARK_INSET_MM[formVersion.toLowerCase()] ?? MARK_INSET_MM.v3) + 2.5;
  const warnings = [...earlierWarnings];
  const unavailable = (extra: string): Alignment => ({
    transformVersion: TRANSFORM_VERSION,
    status: 'unavailable',
    canonicalToSource: [],
    registrationMarks: [...marks],
    quality: 0,
    warnings: [...warnings, extra],
  });
  if (marks.length < 3) return unavailable(onlyMarksWarning(marks.length));
  let coefficients: number[] | null;
  if (marks.length === 4) {
    const a: number[][] = [];
    const b: number[] = [];
    for (const mark of marks) {
      const { x, y } = idealMark(mark.corner, m, W, H);
      a.push([x, y, 1, 0, 0, 0, -x * mark.x, -y * mark.x]);
      b.push(mark.x);
      a.push([0, 0, 0, x, y, 1, -x * mark.y, -y * mark.y]);
      b.push(mark.y);
    }
    coefficients = solveLinear(a, b);
  } else {
    const a: number[][] = [];
    const b: number[] = [];
    for (const mark of marks) {
      const { x, y } = idealMark(mark.corner, m, W, H);
      a.push([x, y, 1, 0, 0, 0]);
      b.push(mark.x);
      a.push([0, 0, 0, x, y, 1]);
      b.push(mark.y);
    }
    const affine = solveLinear(a, b);
    coefficients = affine ? [...affine, 0, 0] : null;
    warnings.push(WARN_AFFINE);
  }
  if (!coefficients) return unavailable(WARN_UNSTABLE);
  const probes: Point[] = [
    { x: 0, y: 0 },
    { x: W, y: 0 },
    { x: 0, y: H },
    { x: W, y: H },
    { x: W / 2, y: H / 2 },
  ];
  for (const probe of probes) {
    let mapped: Point;
    try {
      mapped = applyTransform(coefficients, probe.x, probe.y);
    } catch {
      return unavailable(WARN_OUT_OF_BOUNDS);
    }
    const inside =
      Number.isFinite(mapped.x) && Number.isFinite(mapped.y) && mapped.x >= -0.12 * W && mapped.x <= 1.12 * W && mapped.y >= -0.12 * H && mapped.y <= 1.12 * H;
    if (!inside) return unavailable(WARN_OUT_OF_BOUNDS);
  }
  const mean = marks.reduce((s, mark) => s + mark.quality, 0) / marks.length;
  return {
    transformVersion: TRANSFORM_VERSION,
    status: marks.length === 4 ? 'projective' : 'affine_fallback',
    canonicalToSource: coefficients,
    registrationMarks: [...marks],
    quality: marks.length === 4 ? mean : mean * 0.82,
    warnings,
  };
}

/** The form rectangle cut out of the page straight through the alignment. */
export function cropAligned(image: Raster, alignment: Alignment, rect: FormRect): Raster {
  if (alignment.status === 'unavailable' || alignment.canonicalToSource.length !== 8) {
    throw new Error('Cannot crop a weekly PDF page without safe alignment.');
  }
  const { x0, y0, x1, y1 } = rectToPixels(rect, image.width, image.height);
  const out = blankRaster(x1 - x0, y1 - y0);
  for (let oy = 0; oy < out.height; oy++) {
    for (let ox = 0; ox < out.width; ox++) {
      const source = applyTransform(alignment.canonicalToSource, x0 + ox + 0.5, y0 + oy + 0.5);
      const t = (oy * out.width + ox) * 4;
      for (let c = 0; c < 3; c++) out.data[t + c] = Math.round(sampleBilinear(image, source.x - 0.5, source.y - 0.5, c));
      out.data[t + 3] = 255;
    }
  }
  return out;
}
