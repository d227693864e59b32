// The wizard's reading services in this page: PDF and photo intake through
// the page's own PDF.js and image decoder, the local handwriting recognizer,
// and page recognition on the images the intake rendered. Rendered images are
// kept per file and page only for the life of one reading service.

import type { DieselDocument } from '../../../document/claimDocument';
import type { RegisterRecord } from '../../interpretation/interpretation';
import { createHandwritingRecognizer, nullRecognizer, type HandwritingRecognizer } from '../../recognition/client';
import { readPrintedIdentity, recognisePage, type CellPreview, type PageRecognitionResult, type PreviewSource } from '../../recognition/recognisePage';
import type { WeeklySheet } from '../../../rules/sheets/weeklySheet';
import type { EvidenceCommandCaller } from '../files';
import { inspectReturnedPdf, inspectReturnedPhoto, type IntakeResult, type RenderedPage } from '../intake';
import type { Raster } from '../raster';
import type { CollectedPage, PageReading, ReadingServices, RecognizerLike } from './importSession';

const records = (list: readonly unknown[]): RegisterRecord[] =>
  list.map((r) => r as { code?: unknown; name?: unknown; active?: unknown }).map((r) => ({
    ...(typeof r.code === 'string' ? { code: r.code } : {}),
    ...(typeof r.name === 'string' ? { name: r.name } : {}),
    ...(r.active === false ? { active: false } : {}),
  }));

/** The week and registers recognition is constrained to. */
export const recognitionContextOf = (sheet: WeeklySheet, doc: DieselDocument) => ({
  weekStart: sheet.weekStart,
  weekEnd: sheet.weekEnd,
  assets: records(doc.assets),
  activities: records(doc.activities),
  operators: records(doc.operators),
  locations: records(doc.locations ?? []),
});

const keyOf = (sha256: string, filePageNumber: number) => `${sha256}:${filePageNumber}`;

type Captured = Map<number, RenderedPage>;

/** Intake that keeps each rendered page for the recognition that follows. */
async function inspectKeeping(run: (onRenderedPage: (page: RenderedPage) => void) => Promise<IntakeResult>, kept: Map<string, RenderedPage>): Promise<IntakeResult> {
  const captured: Captured = new Map();
  const result = await run((page) => void captured.set(page.filePageNumber, page));
  for (const [n, page] of captured) kept.set(keyOf(result.sha256, n), page);
  return result;
}

const readingOf = (result: PageRecognitionResult): PageReading & { previews: CellPreview[] } => ({
  pageNumber: result.pageNumber,
  rowCandidates: result.rowCandidates as PageReading['rowCandidates'],
  closeCandidate: (result.closeCandidate ?? null) as PageReading['closeCandidate'],
  warnings: result.warnings,
  alignment: result.alignment,
  occupiedRows: result.occupiedRows,
  previews: result.previews,
});

/** Recognition of one kept page, with optional crop previews. */
export async function recognisePageImage(
  image: Raster,
  page: CollectedPage,
  anchor: RenderedPage['qrAnchor'],
  sheet: WeeklySheet,
  doc: DieselDocument,
  recognizer: HandwritingRecognizer,
  signal?: AbortSignal,
  previews: readonly PreviewSource[] = [],
) {
  const identity = page.decodedIdentity;
  return readingOf(
    await recognisePage(
      { pageNumber: identity.pageNumber, totalPages: identity.totalPages, formVersion: identity.formVersion ?? sheet.identity.formVersion, qrAnchor: anchor, readPixels: () => image },
      recognizer,
      signal,
      recognitionContextOf(sheet, doc),
      previews,
    ),
  );
}

/** A reading service over the page's intake and recognizer; `keep` holds the rendered pages. */
export function pageReadingServices(call: EvidenceCommandCaller, keep: Map<string, RenderedPage> = new Map()): ReadingServices & { rendered: Map<string, RenderedPage> } {
  return {
    call,
    rendered: keep,
    inspectPdf: (bytes, options) => inspectKeeping((onRenderedPage) => inspectReturnedPdf(bytes, { ...options, onRenderedPage }), keep),
    inspectPhoto: (bytes, options, recognizer) =>
      inspectKeeping(
        (onRenderedPage) =>
          inspectReturnedPhoto(bytes, {
            ...options,
            onRenderedPage,
            readPrintedIdentity: (image) => readPrintedIdentity(image as Raster, recognizer as HandwritingRecognizer, options.signal),
          }),
        keep,
      ),
    createRecognizer: (): RecognizerLike => createHandwritingRecognizer(),
    async recognisePage(page, sheet, doc, recognizer, signal) {
      const rendered = keep.get(keyOf(page.sha256, page.filePageNumber));
      if (!rendered) throw new Error('The rendered weekly-sheet page could not be read for recognition.');
      const reading = await recognisePageImage(rendered.image, page, rendered.qrAnchor, sheet, doc, recognizer as HandwritingRecognizer, signal);
      // The image is needed once; the crop inspector reads the managed copy again.
      keep.delete(keyOf(page.sha256, page.filePageNumber));
      return reading;
    },
    now: () => (typeof performance !== 'undefined' ? performance.now() : Date.now()),
  };
}

export { nullRecognizer };
