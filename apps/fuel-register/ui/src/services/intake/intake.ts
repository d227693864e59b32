// Returned PDFs and photos turned into checked, upright page images: the
// bytes are checked and hashed, every page rendered at 200 DPI, its identity
// read from its QR code or its printed text, and the page turned the right
// way up, one page after another, each handed to the caller before the next
// is read. The PDF reader, the image decoder, the digest and the optional
// barcode detector are services (the page's own ones, pdfServices.ts, loaded
// on first use unless the caller gives others), so the steps run the same
// on fakes.

import { plural } from '../../rules/review/importRun';
import { isPageUpright, rotateAnchor, rotateRaster, scaleRaster, type QrAnchor, type Raster } from './raster';
import { readQrPayloads, readRegion, type PageRegion, type QrDetector } from './qr';
import { resolvePageIdentity, WeeklyPdfIdentityError, PAGE_IDENTITY_MISSING, type PageIdentity } from '../../rules/intake/pages';

export const RENDER_DPI = 200;
export const MAX_RENDER_SIDE_PX = Math.round((297 / 25.4) * RENDER_DPI); // 2339
export const MAX_CANVAS_SIDE_PX = 4096;
export const MAX_CANVAS_PIXELS = 12_000_000;
export const MAX_PDF_IMAGE_PIXELS = 50_000_000;
export const DEFAULT_MAX_BYTES = 25 * 1024 * 1024;
export const DEFAULT_MAX_PAGES = 10;
const HIGH_RESOLUTION_LIMIT_MS = 8000;

export type RuntimeErrorCode =
  | 'cancelled'
  | 'empty_file'
  | 'file_too_large'
  | 'invalid_signature'
  | 'crypto_unavailable'
  | 'encrypted_pdf'
  | 'corrupt_pdf'
  | 'page_count_out_of_range'
  | 'page_dimensions_out_of_range'
  | 'canvas_unavailable'
  | 'render_failed'
  | 'page_processing_failed';

/** What went wrong reading the file, as against what a page says about itself. */
export class WeeklyPdfRuntimeError extends Error {
  readonly code: RuntimeErrorCode;
  constructor(code: RuntimeErrorCode, message: string) {
    super(message);
    this.name = 'WeeklyPdfRuntimeError';
    this.code = code;
  }
}

export type IntakeStage =
  | 'validating'
  | 'hashing'
  | 'opening'
  | 'reading_page'
  | 'rendering_page'
  | 'decoding_identity'
  | 'recovering_identity'
  | 'complete';

export interface IntakeProgress {
  stage: IntakeStage;
  completedPages: number;
  totalPages?: number;
}

export interface PageInspection {
  filePageNumber: number;
  decodedIdentity: PageIdentity;
  rotationDegrees: number;
  widthPx: number;
  heightPx: number;
  renderDpi: number;
  visibleText: string;
  qrPayloads: string[];
}

export interface RenderedPage {
  filePageNumber: number;
  decodedIdentity: PageIdentity;
  rotationDegrees: number;
  visibleText: string;
  qrPayloads: string[];
  qrAnchor: QrAnchor | null;
  image: Raster;
}

export interface IntakeResult {
  sha256: string;
  sizeBytes: number;
  pageCount: number;
  renderDpi: number;
  pages: PageInspection[];
  unreadFilePages: number[];
  processingDurationMs: number;
}

// ---- Services ---------------------------------------------------------------------

/** One page of an open PDF. Sizes are in points at the page's rotation 0. */
export interface PdfPageSource {
  rotate: number;
  widthPt: number;
  heightPt: number;
  textItems(): Promise<{ str: string; hasEOL: boolean }[]>;
  /** The page (or a region of it, as fractions of the turned page) at `scale`, turned to `rotation` degrees, on white. */
  render(scale: number, rotation: number, signal?: AbortSignal, region?: PageRegion): Promise<Raster>;
  release?(): void;
}

export interface PdfDocumentSource {
  numPages: number;
  getPage(pageNumber: number): Promise<PdfPageSource>;
  destroy(): Promise<void>;
}

/** The reader's refusal to open a document; `password` when it wants one. */
export class PdfOpenError extends Error {
  readonly password: boolean;
  constructor(message: string, password: boolean) {
    super(message);
    this.password = password;
  }
}

export interface IntakeServices {
  openPdf(bytes: Uint8Array): Promise<PdfDocumentSource>;
  sha256(bytes: Uint8Array): Promise<string>;
  /** The photo's pixels at full resolution. */
  decodeImage(bytes: Uint8Array): Promise<Raster>;
  detectQr?: QrDetector | null;
  now(): number;
  /** A pause that lets the page paint (between rotations). */
  pause(): Promise<void>;
}

export interface PdfIntakeOptions {
  signal?: AbortSignal;
  onProgress?: (event: IntakeProgress) => void;
  onRenderedPage?: (page: RenderedPage) => Promise<void> | void;
  maxSizeBytes?: number;
  maxPages?: number;
  expectedPageCount?: number;
}

export interface PhotoIntakeOptions {
  signal?: AbortSignal;
  onProgress?: (event: IntakeProgress) => void;
  onRenderedPage?: (page: RenderedPage) => Promise<void> | void;
  maxSizeBytes?: number;
  detectQr?: QrDetector;
  readPrintedIdentity?: (image: Raster) => Promise<string>;
}

// ---- Shared steps -----------------------------------------------------------------

let loadedServices: Promise<IntakeServices> | null = null;

/** The page's own services, PDF.js among them, loaded once on first use. */
function pageServices(): Promise<IntakeServices> {
  loadedServices ??= import('./pdfServices').then((m) => m.pageIntakeServices());
  return loadedServices;
}

const isIdentityError = (e: unknown): e is WeeklyPdfIdentityError => e instanceof WeeklyPdfIdentityError;
const isRuntimeError = (e: unknown): e is WeeklyPdfRuntimeError => e instanceof WeeklyPdfRuntimeError;

function checkCanvas(width: number, height: number): void {
  if (width > MAX_CANVAS_SIDE_PX || height > MAX_CANVAS_SIDE_PX || width * height > MAX_CANVAS_PIXELS) {
    throw new WeeklyPdfRuntimeError('page_dimensions_out_of_range', 'A PDF page has unsafe dimensions for local 200 DPI rendering.');
  }
}

async function digest(services: IntakeServices, bytes: Uint8Array): Promise<string> {
  try {
    return await services.sha256(bytes);
  } catch {
    throw new WeeklyPdfRuntimeError('crypto_unavailable', 'Local SHA-256 is unavailable in this application runtime.');
  }
}

const landscape = (r: Raster) => r.width >= r.height;

/** Right half of the page, top then bottom, searched at twice the scale when no anchor was found. */
const HIGH_RESOLUTION_REGIONS: readonly PageRegion[] = [
  { x: 0.58, y: 0, width: 0.42, height: 0.48 },
  { x: 0.58, y: 0.52, width: 0.42, height: 0.48 },
];


interface Candidate {
  rotation: number;
  image: Raster;
  identity: PageIdentity;
  payloads: string[];
  anchor: QrAnchor | null;
}

// ---- PDF intake -------------------------------------------------------------------

/** A returned weekly-sheet PDF read page by page into identified, upright page images. */
export async function inspectReturnedPdf(
  input: Uint8Array | ArrayBuffer,
  options: PdfIntakeOptions = {},
  given?: IntakeServices,
): Promise<IntakeResult> {
  const services = given ?? (await pageServices());
  const started = services.now();
  const signal = options.signal;
  const cancelled = () => new WeeklyPdfRuntimeError('cancelled', 'Returned-PDF processing was cancelled.');
  const checkCancel = () => {
    if (signal?.aborted) throw cancelled();
  };
  const progress = (stage: IntakeStage, completedPages = 0, totalPages?: number) =>
    options.onProgress?.(totalPages === undefined ? { stage, completedPages } : { stage, completedPages, totalPages });
  const maxBytes = options.maxSizeBytes ?? DEFAULT_MAX_BYTES;
  const maxPages = options.maxPages ?? DEFAULT_MAX_PAGES;

  checkCancel();
  progress('validating');
  const bytes = new Uint8Array(input instanceof Uint8Array ? input : new Uint8Array(input));
  if (bytes.length === 0) throw new WeeklyPdfRuntimeError('empty_file', 'The selected PDF is empty.');
  if (bytes.length > maxBytes) {
    throw new WeeklyPdfRuntimeError('file_too_large', `The selected PDF exceeds the ${Math.floor(maxBytes / (1024 * 1024))} MiB import limit.`);
  }
  const signature = [0x25, 0x50, 0x44, 0x46, 0x2d];
  if (!signature.every((b, i) => bytes[i] === b)) {
    throw new WeeklyPdfRuntimeError('invalid_signature', 'The selected file does not have a valid PDF signature.');
  }
  checkCancel();
  progress('hashing');
  const sha256 = await digest(services, bytes);
  checkCancel();
  progress('opening');

  let document: PdfDocumentSource | null = null;
  try {
    try {
      // The reader may take the buffer over; it gets a copy.
      document = await services.openPdf(bytes.slice());
    } catch (error) {
      if (error instanceof PdfOpenError && error.password) {
        throw new WeeklyPdfRuntimeError('encrypted_pdf', 'Password-protected weekly-sheet PDFs are not supported.');
      }
      throw new WeeklyPdfRuntimeError('corrupt_pdf', 'The selected PDF is corrupt or cannot be read safely.');
    }
    const pageCount = document.numPages;
    if (pageCount < 1 || pageCount > maxPages) {
      throw new WeeklyPdfRuntimeError('page_count_out_of_range', `A returned weekly-sheet PDF may have between 1 and ${maxPages} pages.`);
    }
    if (options.expectedPageCount !== undefined && pageCount !== options.expectedPageCount) {
      throw new WeeklyPdfRuntimeError('page_count_out_of_range', `This import expected exactly ${plural(options.expectedPageCount, 'page')} in the file.`);
    }
    const pages: PageInspection[] = [];
    const unread: number[] = [];
    let firstIdentityError: WeeklyPdfIdentityError | null = null;
    for (let n = 1; n <= pageCount; n++) {
      checkCancel();
      let page: PdfPageSource;
      try {
        page = await document.getPage(n);
      } catch {
        throw new WeeklyPdfRuntimeError('corrupt_pdf', `Page ${n} could not be read safely.`);
      }
      let chosen: Candidate;
      try {
        chosen = await inspectPdfPage(page, n, pageCount, services, options, checkCancel, progress, pages.length);
      } catch (error) {
        if (!isIdentityError(error)) throw error;
        firstIdentityError ??= error;
        unread.push(n);
        continue;
      } finally {
        page.release?.();
      }
      const rendered: RenderedPage = {
        filePageNumber: n,
        decodedIdentity: chosen.identity,
        rotationDegrees: chosen.rotation,
        visibleText: pageTexts.get(page) ?? '',
        qrPayloads: chosen.payloads,
        qrAnchor: chosen.anchor,
        image: chosen.image,
      };
      pages.push({
        filePageNumber: n,
        decodedIdentity: chosen.identity,
        rotationDegrees: chosen.rotation,
        widthPx: chosen.image.width,
        heightPx: chosen.image.height,
        renderDpi: RENDER_DPI,
        visibleText: rendered.visibleText,
        qrPayloads: chosen.payloads,
      });
      if (options.onRenderedPage) {
        try {
          await options.onRenderedPage(rendered);
        } catch (error) {
          if (signal?.aborted || (error instanceof Error && error.name === 'AbortError')) throw cancelled();
          if (isRuntimeError(error)) throw error;
          throw new WeeklyPdfRuntimeError('page_processing_failed', `Page ${n} could not be processed after identity verification.`);
        }
      }
    }
    if (pages.length === 0) {
      throw firstIdentityError ?? new WeeklyPdfIdentityError('empty_page_set', 'The PDF contains no decoded pages.');
    }
    pages.sort((a, b) => a.decodedIdentity.pageNumber - b.decodedIdentity.pageNumber || a.filePageNumber - b.filePageNumber);
    progress('complete', pages.length, pageCount);
    return {
      sha256,
      sizeBytes: bytes.length,
      pageCount,
      renderDpi: RENDER_DPI,
      pages,
      unreadFilePages: unread,
      processingDurationMs: Math.max(0, Math.round(services.now() - started)),
    };
  } catch (error) {
    if (isRuntimeError(error) || isIdentityError(error)) throw error;
    if (error instanceof PdfOpenError && error.password) {
      throw new WeeklyPdfRuntimeError('encrypted_pdf', 'Password-protected weekly-sheet PDFs are not supported.');
    }
    throw new WeeklyPdfRuntimeError('corrupt_pdf', 'The selected PDF is corrupt or cannot be read safely.');
  } finally {
    await document?.destroy().catch(() => undefined);
  }
}

// The visible text of each page inspected, kept for its rendered page.
const pageTexts = new WeakMap<PdfPageSource, string>();

async function inspectPdfPage(
  page: PdfPageSource,
  n: number,
  pageCount: number,
  services: IntakeServices,
  options: PdfIntakeOptions,
  checkCancel: () => void,
  progress: (stage: IntakeStage, completed?: number, total?: number) => void,
  completed: number,
): Promise<Candidate> {
  progress('reading_page', completed, pageCount);
  let text: string;
  try {
    const items = await page.textItems();
    text = items.map((item) => item.str + (item.hasEOL ? '\n' : ' ')).join('').trim();
  } catch {
    throw new WeeklyPdfRuntimeError('corrupt_pdf', `Page ${n} text content could not be read safely.`);
  }
  pageTexts.set(page, text);
  const r = ((page.rotate % 360) + 360) % 360;
  const rotations = [r, r + 180, r + 90, r + 270].map((d) => d % 360);
  let firstIdentified: Candidate | null = null;
  let firstRenderError: WeeklyPdfRuntimeError | null = null;
  let firstIdentityError: WeeklyPdfIdentityError | null = null;
  const failedIdentity: { rotation: number; image: Raster; payloads: string[]; scale: number }[] = [];

  for (const rotation of rotations) {
    checkCancel();
    progress('rendering_page', completed, pageCount);
    const turned = rotation === 90 || rotation === 270;
    const wPt = turned ? page.heightPt : page.widthPt;
    const hPt = turned ? page.widthPt : page.heightPt;
    const scale = Math.min(RENDER_DPI / 72, MAX_RENDER_SIDE_PX / Math.max(wPt, hPt));
    let image: Raster;
    try {
      checkCanvas(Math.ceil(wPt * scale), Math.ceil(hPt * scale));
      image = await page.render(scale, rotation, options.signal);
    } catch (error) {
      if (options.signal?.aborted) throw new WeeklyPdfRuntimeError('cancelled', 'Returned-PDF processing was cancelled.');
      firstRenderError ??= isRuntimeError(error) ? error : new WeeklyPdfRuntimeError('render_failed', `Page ${n} could not be rendered locally.`);
      continue;
    }
    checkCancel();
    progress('decoding_identity', completed, pageCount);
    const read = await readQrPayloads(image, services.detectQr);
    let identity: PageIdentity;
    try {
      identity = resolvePageIdentity(read.payloads, text);
    } catch (error) {
      if (!isIdentityError(error)) throw error;
      firstIdentityError ??= error;
      failedIdentity.push({ rotation, image, payloads: read.payloads, scale });
      await services.pause();
      continue;
    }
    let anchor = read.anchor;
    let payloads = read.payloads;
    if (!anchor) {
      const high = await highResolutionSearch(page, scale, rotation, services, options.signal);
      if (high) {
        anchor = high.anchor;
        payloads = [...new Set([...payloads, ...high.payloads])];
      }
    }
    let candidate: Candidate = { rotation, image, identity, payloads, anchor };
    if (landscape(image) && !isPageUpright(image)) candidate = turnHalf(candidate);
    if (landscape(candidate.image) && isPageUpright(candidate.image)) return candidate;
    firstIdentified ??= candidate;
    await services.pause();
  }
  if (firstIdentified) return firstIdentified;

  if (failedIdentity.length > 0) {
    const chosen = failedIdentity.find((f) => landscape(f.image)) ?? failedIdentity[0];
    progress('recovering_identity', completed, pageCount);
    const high = await highResolutionSearch(page, chosen.scale, chosen.rotation, services, options.signal);
    if (high) {
      try {
        const identity = resolvePageIdentity([...new Set([...chosen.payloads, ...high.payloads])], text);
        let candidate: Candidate = { rotation: chosen.rotation, image: chosen.image, identity, payloads: high.payloads, anchor: high.anchor };
        if (landscape(candidate.image) && !isPageUpright(candidate.image)) candidate = turnHalf(candidate);
        return candidate;
      } catch (error) {
        if (!isIdentityError(error)) throw error;
      }
    }
  }
  if (firstIdentityError) throw firstIdentityError;
  if (firstRenderError) throw firstRenderError;
  throw new WeeklyPdfRuntimeError('render_failed', `Page ${n} could not be rendered locally.`);
}

function turnHalf(c: Candidate): Candidate {
  const { width, height } = c.image;
  return {
    ...c,
    rotation: (c.rotation + 180) % 360,
    image: rotateRaster(c.image, 180),
    anchor: c.anchor ? rotateAnchor(c.anchor, width, height, 180) : null,
  };
}

/** The right half of the page rendered at twice the scale, top region then bottom, within 8 seconds. */
async function highResolutionSearch(
  page: PdfPageSource,
  scale: number,
  rotation: number,
  services: IntakeServices,
  signal?: AbortSignal,
): Promise<{ payloads: string[]; anchor: QrAnchor | null } | null> {
  const deadline = services.now() + HIGH_RESOLUTION_LIMIT_MS;
  const turned = rotation === 90 || rotation === 270;
  const wPt = turned ? page.heightPt : page.widthPt;
  const hPt = turned ? page.widthPt : page.heightPt;
  for (const region of HIGH_RESOLUTION_REGIONS) {
    if (services.now() > deadline || signal?.aborted) return null;
    const w = Math.ceil(wPt * scale * 2 * region.width);
    const h = Math.ceil(hPt * scale * 2 * region.height);
    if (w * h > MAX_CANVAS_PIXELS) continue;
    let image: Raster;
    try {
      image = await page.render(scale * 2, rotation, signal, region);
    } catch {
      continue;
    }
    const read = await readQrPayloads(image, null);
    if (read.payloads.length === 0) continue;
    const ox = region.x * wPt * scale;
    const oy = region.y * hPt * scale;
    const back = (p: { x: number; y: number }) => ({ x: p.x / 2 + ox, y: p.y / 2 + oy });
    const a = read.anchor;
    return {
      payloads: read.payloads,
      anchor: a ? { topLeft: back(a.topLeft), topRight: back(a.topRight), bottomRight: back(a.bottomRight), bottomLeft: back(a.bottomLeft) } : null,
    };
  }
  return null;
}

// ---- Photo intake -----------------------------------------------------------------

const PHOTO_QUADRANTS: readonly PageRegion[] = [
  { x: 0.58, y: 0, width: 0.42, height: 0.48 },
  { x: 0.58, y: 0.52, width: 0.42, height: 0.48 },
  { x: 0, y: 0, width: 0.42, height: 0.48 },
  { x: 0, y: 0.52, width: 0.42, height: 0.48 },
];

/** The photo's pixels scaled so the longest side is at most 2339 px (never enlarged). */
export function photoCanvasSize(width: number, height: number): { width: number; height: number; factor: number } {
  const factor = Math.min(1, MAX_RENDER_SIDE_PX / Math.max(width, height));
  return { width: Math.max(1, Math.ceil(width * factor)), height: Math.max(1, Math.ceil(height * factor)), factor };
}

/** A phone photo of one returned page, identified and turned upright. */
export async function inspectReturnedPhoto(
  input: Uint8Array | ArrayBuffer,
  options: PhotoIntakeOptions = {},
  given?: IntakeServices,
): Promise<IntakeResult> {
  const services = given ?? (await pageServices());
  const started = services.now();
  const cancelled = () => new WeeklyPdfRuntimeError('cancelled', 'Returned-photo processing was cancelled.');
  const checkCancel = () => {
    if (options.signal?.aborted) throw cancelled();
  };
  const progress = (stage: IntakeStage) => options.onProgress?.({ stage, completedPages: stage === 'complete' ? 1 : 0, totalPages: 1 });
  checkCancel();
  progress('validating');
  const bytes = new Uint8Array(input instanceof Uint8Array ? input : new Uint8Array(input));
  if (bytes.length === 0) throw new WeeklyPdfRuntimeError('empty_file', 'The selected photo is empty.');
  if (bytes.length > (options.maxSizeBytes ?? DEFAULT_MAX_BYTES)) {
    throw new WeeklyPdfRuntimeError('file_too_large', 'The selected photo exceeds the 25 MiB import limit.');
  }
  const jpeg = bytes[0] === 0xff && bytes[1] === 0xd8 && bytes[2] === 0xff;
  const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a].every((b, i) => bytes[i] === b);
  if (!jpeg && !png) throw new WeeklyPdfRuntimeError('render_failed', 'The selected photo is not a valid JPEG or PNG file.');
  progress('hashing');
  const sha256 = await digest(services, bytes);
  checkCancel();
  progress('rendering_page');
  let decoded: Raster;
  try {
    decoded = await services.decodeImage(bytes);
  } catch (error) {
    if (isRuntimeError(error)) throw error;
    throw new WeeklyPdfRuntimeError('render_failed', 'The selected photo could not be decoded locally.');
  }
  const size = photoCanvasSize(decoded.width, decoded.height);
  checkCanvas(size.width, size.height);
  const canvas = size.factor === 1 ? decoded : scaleRaster(decoded, size.factor);
  checkCancel();
  progress('decoding_identity');
  const detect = options.detectQr ?? null;
  const rotations = [0, 180, 90, 270];
  let chosen: Candidate | null = null;
  let firstIdentified: Candidate | null = null;
  let firstError: WeeklyPdfIdentityError | null = null;
  const consider = (c: Candidate): boolean => {
    if (landscape(c.image) && isPageUpright(c.image)) {
      chosen = c;
      return true;
    }
    firstIdentified ??= c;
    return false;
  };
  for (const rotation of rotations) {
    checkCancel();
    const image = rotateRaster(canvas, rotation);
    const read = detect ? await readQrPayloads(image, detect, []) : await readQrPayloads(image, null);
    try {
      const identity = resolvePageIdentity(read.payloads, '');
      if (consider({ rotation, image, identity, payloads: read.payloads, anchor: read.anchor })) break;
    } catch (error) {
      if (!isIdentityError(error)) throw error;
      firstError ??= error;
    }
    await services.pause();
  }
  if (!chosen && !firstIdentified && decoded.width > canvas.width * 1.05) {
    for (const quadrant of PHOTO_QUADRANTS) {
      const found = readRegion(decoded, quadrant);
      if (!found) continue;
      try {
        const identity = resolvePageIdentity([found.text], '');
        const back = (p: { x: number; y: number }) => ({ x: p.x * size.factor, y: p.y * size.factor });
        const a = found.anchor;
        const anchor = { topLeft: back(a.topLeft), topRight: back(a.topRight), bottomRight: back(a.bottomRight), bottomLeft: back(a.bottomLeft) };
        let rotation = 0;
        for (const r of rotations) {
          const turned = rotateRaster(canvas, r);
          if (landscape(turned) && isPageUpright(turned)) {
            rotation = r;
            break;
          }
        }
        chosen = { rotation, image: rotateRaster(canvas, rotation), identity, payloads: [found.text], anchor: rotateAnchor(anchor, canvas.width, canvas.height, rotation) };
      } catch (error) {
        if (!isIdentityError(error)) throw error;
        firstError ??= error;
      }
      break;
    }
  }
  if (!chosen && !firstIdentified && options.readPrintedIdentity) {
    for (const rotation of rotations) {
      checkCancel();
      const image = rotateRaster(canvas, rotation);
      try {
        const identity = resolvePageIdentity([], await options.readPrintedIdentity(image));
        if (consider({ rotation, image, identity, payloads: [], anchor: null })) break;
      } catch (error) {
        if (!isIdentityError(error)) throw error;
        firstError ??= error;
      }
    }
  }
  const page: Candidate | null = chosen ?? firstIdentified;
  if (!page) throw firstError ?? new WeeklyPdfIdentityError('page_identity_missing', PAGE_IDENTITY_MISSING);
  const found: Candidate = page;
  progress('complete');
  await options.onRenderedPage?.({
    filePageNumber: 1,
    decodedIdentity: found.identity,
    rotationDegrees: found.rotation,
    visibleText: '',
    qrPayloads: found.payloads,
    qrAnchor: found.anchor,
    image: found.image,
  });
  return {
    sha256,
    sizeBytes: bytes.length,
    pageCount: 1,
    renderDpi: RENDER_DPI,
    pages: [
      {
        filePageNumber: 1,
        decodedIdentity: found.identity,
        rotationDegrees: found.rotation,
        widthPx: found.image.width,
        heightPx: found.image.height,
        renderDpi: RENDER_DPI,
        visibleText: '',
        qrPayloads: found.payloads,
      },
    ],
    unreadFilePages: [],
    processingDurationMs: Math.max(0, Math.round(services.now() - started)),
  };
}

