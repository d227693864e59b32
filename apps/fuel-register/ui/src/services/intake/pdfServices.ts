// The page's own services for intake: PDF.js with its worker from the
// program's own files (no code evaluation, no fetching by the worker, system
// fonts, images of at most 50,000,000 pixels, stopping at the first error),
// the page's SHA-256, its image decoder and, where the page has one, its
// barcode detector.

import { getDocument, GlobalWorkerOptions, type PDFDocumentProxy, type PDFPageProxy } from 'pdfjs-dist';
import workerUrl from 'pdfjs-dist/build/pdf.worker.min.mjs?url';
import { MAX_PDF_IMAGE_PIXELS, PdfOpenError, WeeklyPdfRuntimeError, type IntakeServices, type PdfDocumentSource, type PdfPageSource } from './intake';
import { platformQrDetector } from './qr';
import type { Raster } from './raster';
import type { PageRegion } from './qr';
import { failureText } from '@ledvik/ui-shared/failure';

GlobalWorkerOptions.workerSrc = workerUrl;

function canvasOf(width: number, height: number): { canvas: HTMLCanvasElement; context: CanvasRenderingContext2D } {
  if (typeof document === 'undefined') {
    throw new WeeklyPdfRuntimeError('canvas_unavailable', 'PDF rendering requires the local application canvas runtime.');
  }
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d', { willReadFrequently: true });
  if (!context) throw new WeeklyPdfRuntimeError('canvas_unavailable', 'The local PDF rendering canvas could not be created.');
  context.fillStyle = '#ffffff';
  context.fillRect(0, 0, width, height);
  return { canvas, context };
}

function rasterOf(context: CanvasRenderingContext2D, width: number, height: number): Raster {
  const image = context.getImageData(0, 0, width, height);
  return { width, height, data: image.data };
}

/** Options PDF.js opens every returned sheet with. */
export const PDF_OPEN_OPTIONS = {
  isEvalSupported: false,
  useWorkerFetch: false,
  useSystemFonts: true,
  isOffscreenCanvasSupported: false,
  stopAtErrors: true,
  maxImageSize: MAX_PDF_IMAGE_PIXELS,
  enableXfa: false,
} as const;

/** Where PDF.js finds its JPEG 2000, JBIG2 and colour modules: the page's own files. */
export const PDF_WASM_PATH = '/pdfjs/wasm/';

function pageSource(page: PDFPageProxy): PdfPageSource {
  const base = page.getViewport({ scale: 1, rotation: 0 });
  // getViewport applies the page's own rotation on top; the sizes here are at rotation 0.
  const unturned = page.rotate % 180 === 0 ? base : { width: base.height, height: base.width };
  return {
    rotate: page.rotate,
    widthPt: unturned.width,
    heightPt: unturned.height,
    async textItems() {
      const content = await page.getTextContent();
      return content.items.flatMap((item) => ('str' in item ? [{ str: item.str, hasEOL: item.hasEOL }] : []));
    },
    async render(scale: number, rotation: number, signal?: AbortSignal, region?: PageRegion): Promise<Raster> {
      // getViewport's rotation is added to the page's own; `rotation` is absolute.
      const viewport = page.getViewport({ scale, rotation: (((rotation - page.rotate) % 360) + 360) % 360 });
      const full = { width: Math.ceil(viewport.width), height: Math.ceil(viewport.height) };
      const part = region ?? { x: 0, y: 0, width: 1, height: 1 };
      const ox = Math.floor(part.x * viewport.width);
      const oy = Math.floor(part.y * viewport.height);
      const width = Math.min(full.width - ox, Math.ceil(part.width * viewport.width));
      const height = Math.min(full.height - oy, Math.ceil(part.height * viewport.height));
      const { canvas, context } = canvasOf(width, height);
      const task = page.render({
        canvas,
        canvasContext: context,
        viewport,
        background: '#ffffff',
        transform: ox === 0 && oy === 0 ? undefined : [1, 0, 0, 1, -ox, -oy],
      });
      const cancel = () => task.cancel();
      signal?.addEventListener('abort', cancel, { once: true });
      try {
        await task.promise;
      } finally {
        signal?.removeEventListener('abort', cancel);
      }
      const raster = rasterOf(context, width, height);
      canvas.width = 0;
      canvas.height = 0;
      return raster;
    },
    release() {
      page.cleanup();
    },
  };
}

async function openPdf(bytes: Uint8Array): Promise<PdfDocumentSource> {
  const task = getDocument({ data: bytes, ...PDF_OPEN_OPTIONS, wasmUrl: new URL(PDF_WASM_PATH, location.href).href });
  let document: PDFDocumentProxy;
  try {
    document = await task.promise;
  } catch (error) {
    await task.destroy().catch(() => undefined);
    const name = (error as { name?: string } | null)?.name;
    throw new PdfOpenError(failureText(error), name === 'PasswordException');
  }
  return {
    numPages: document.numPages,
    getPage: async (n) => pageSource(await document.getPage(n)),
    destroy: () => task.destroy(),
  };
}

async function sha256(bytes: Uint8Array): Promise<string> {
  const subtle = globalThis.crypto?.subtle;
  if (!subtle) throw new Error('no digest');
  const digest = new Uint8Array(await subtle.digest('SHA-256', new Uint8Array(bytes)));
  return [...digest].map((b) => b.toString(16).padStart(2, '0')).join('');
}

async function decodeImage(bytes: Uint8Array): Promise<Raster> {
  if (typeof createImageBitmap !== 'function') {
    throw new WeeklyPdfRuntimeError('render_failed', 'The local image decoder is unavailable in this application runtime.');
  }
  let bitmap: ImageBitmap;
  try {
    bitmap = await createImageBitmap(new Blob([new Uint8Array(bytes)]));
  } catch {
    throw new WeeklyPdfRuntimeError('render_failed', 'The selected photo could not be decoded locally.');
  }
  try {
    const made = (() => {
      try {
        return canvasOf(bitmap.width, bitmap.height);
      } catch {
        throw new WeeklyPdfRuntimeError('render_failed', 'The photo canvas could not be created.');
      }
    })();
    made.context.drawImage(bitmap, 0, 0);
    return rasterOf(made.context, bitmap.width, bitmap.height);
  } finally {
    bitmap.close();
  }
}

/** The page's services; the barcode detector is looked up once. */
export async function pageIntakeServices(): Promise<IntakeServices> {
  return {
    openPdf,
    sha256,
    decodeImage,
    detectQr: await platformQrDetector(),
    now: () => performance.now(),
    pause: () => new Promise((resolve) => setTimeout(resolve, 0)),
  };
}
