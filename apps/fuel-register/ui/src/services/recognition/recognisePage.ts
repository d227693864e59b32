// Reading one aligned page of a returned sheet: every cell cut straight and
// prepared, empty and repeated cells never sent to the model, a few fields
// judged from the ink alone, and each reading turned into a field candidate.

import { alignPage, cropAligned, formGeometry, type Alignment, type FormRegion } from '../intake/geometry';
import type { QrAnchor, Raster } from '../intake/raster';
import type { CharClass, LexiconEntry } from './ctc';
import { cellOccupancy, prepareCell, type CellImage, type PreparedCell } from './cells';
import { ERR_CANCELLED, isCancellation, RecognitionCancelled, type HandwritingRecognizer, type RecognitionRequest } from './client';
import type { Reading } from './workerCore';
import {
  dateRange,
  dateSurfaceForms,
  deterministicCandidate,
  interpretReading,
  normaliseReading,
  parseReplacementReference,
  shiftIsoDate,
  type CandidateSource,
  type FieldCandidate,
  type RecognitionContext,
  type RegisterRecord,
} from '../interpretation/interpretation';
import type { CloseCandidates, RowCandidates } from '../interpretation/crossPage';

export interface RecognitionPage {
  pageNumber: number;
  totalPages: number;
  formVersion: string;
  qrAnchor: QrAnchor | null;
  /** The rendered page's pixels; throws when the canvas cannot be read. */
  readPixels(): Raster;
}

export interface CellPreview {
  source: CandidateSource;
  originalDataUrl: string;
  processedDataUrl: string;
}

export interface PageRecognitionResult {
  pageNumber: number;
  alignment: Alignment;
  rowCandidates: RowCandidates[];
  closeCandidate?: CloseCandidates;
  occupiedRows: number[];
  uncertainRows: number[];
  previews: CellPreview[];
  modelLoadMs: number;
  inferenceMs: number;
  warnings: string[];
}

export interface PreviewSource {
  rowNumber?: number;
  region: string;
}

export const ERR_PAGE_UNREADABLE = 'The rendered weekly-sheet page could not be read for recognition.';
export const WARN_BLANK_ROWS = 'One or more printed rows appeared blank; manual capture remains available.';
export const WARN_NO_CLOSE_VALUES = 'No close-page values were recognized; the signed PDF remains linked as evidence.';
export const WARN_NO_SIGNATURE = 'No clear signature strokes were detected.';
export const WARN_TICKS_MISSING = 'Not all returned-page marks were detected.';

const NUMERIC_FIELDS = new Set([
  'date', 'time', 'litres', 'meterReading', 'openingPhysicalLitres', 'paperIssuedLitres', 'paperExpectedClosingLitres',
  'physicalClosingLitres', 'paperVarianceLitres', 'closingReadingDate', 'closingReadingTime', 'handedToOfficeDate', 'officeReceivedDate',
]);
const CODE_FIELDS = new Set(['assetCode', 'activityCode', 'operatorCode', 'fieldBlock', 'voidInitials', 'officeReceivedBy']);
const JUDGED_FIELDS = new Set(['voided', 'replacementRowNumber', 'signaturePresent', 'pagesReturned']);
const ROW_STATE_FIELDS = ['date', 'time', 'assetCode', 'litres', 'activityCode'];

export const charClassOf = (field: string): CharClass =>
  NUMERIC_FIELDS.has(field) ? 'numeric' : CODE_FIELDS.has(field) ? 'code' : 'text';

export function registerLexicon(records: readonly RegisterRecord[]): LexiconEntry[] {
  const out: LexiconEntry[] = [];
  for (const r of records) {
    const code = normaliseReading(r.code ?? '');
    const name = normaliseReading(r.name ?? '');
    if (!code && !name) continue;
    const compact = code.replace(/[\s-]/g, '');
    const split = /^([A-Z]+)(\d+)$/.exec(compact);
    const forms = [code, compact, split ? `${split[1]} ${split[2]}` : '', name].filter(Boolean);
    out.push({ value: code || name, surfaceForms: [...new Set(forms)] });
  }
  return out;
}

export const dateLexicon = (from: string, to: string): LexiconEntry[] =>
  dateRange(from, to).map((iso) => ({ value: iso, surfaceForms: dateSurfaceForms(iso) }));

export function pageLexicons(context: RecognitionContext): Record<string, LexiconEntry[]> {
  const week = dateLexicon(context.weekStart, context.weekEnd);
  const office = dateLexicon(shiftIsoDate(context.weekStart, -1), shiftIsoDate(context.weekEnd, 14));
  return {
    assetCode: registerLexicon(context.assets),
    activityCode: registerLexicon(context.activities),
    operatorCode: registerLexicon(context.operators),
    fieldBlock: [...registerLexicon(context.locations), ...registerLexicon(context.activities)],
    date: week,
    closingReadingDate: week,
    handedToOfficeDate: office,
    officeReceivedDate: office,
  };
}

function tickCount(cell: PreparedCell): number[] {
  const { width, height } = cell.original;
  const seen = new Uint8Array(width * height);
  const least = Math.max(4, Math.round(height * 0.5));
  const centres: number[] = [];
  for (let start = 0; start < seen.length; start++) {
    if (!cell.mask[start] || seen[start]) continue;
    const stack = [start];
    seen[start] = 1;
    let n = 0;
    let sumX = 0;
    while (stack.length) {
      const p = stack.pop()!;
      const x = p % width;
      const y = (p - x) / width;
      n++;
      sumX += x;
      for (let dy = -1; dy <= 1; dy++) {
        for (let dx = -1; dx <= 1; dx++) {
          const xx = x + dx;
          const yy = y + dy;
          const q = yy * width + xx;
          if (xx >= 0 && yy >= 0 && xx < width && yy < height && cell.mask[q] && !seen[q]) {
            seen[q] = 1;
            stack.push(q);
          }
        }
      }
    }
    if (n >= least) centres.push((sumX / n + 0.5) / width);
  }
  return centres;
}

export const tickBoxCentre = (page: number) => (page === 1 ? 0.17 : page === 2 ? 0.223 : page === 3 ? 0.273 : 0.17 + (page - 1) * 0.053);

export function pagesReturnedCandidate(cell: PreparedCell, totalPages: number, source: CandidateSource): FieldCandidate {
  const centres = tickCount(cell);
  const found: number[] = [];
  for (let page = 1; page <= totalPages; page++) {
    if (centres.some((c) => Math.abs(c - tickBoxCentre(page)) <= 0.025)) found.push(page);
  }
  const all = found.length === totalPages;
  return deterministicCandidate(
    found.length ? found.join(',') : null,
    all ? 0.97 : 0.65,
    source,
    cell.cropHash,
    'Returned-page marks were compared with the generated v1 checkbox positions.',
    all ? [] : [WARN_TICKS_MISSING],
  );
}

export const voidCandidate = (cell: PreparedCell, source: CandidateSource): FieldCandidate | null =>
  cell.inkCoverage >= 0.1
    ? deterministicCandidate(
        true,
        0.7 + Math.min(1, (cell.inkCoverage - 0.1) / 0.1) * 0.27,
        source,
        cell.cropHash,
        'A void mark is suggested only when ink coverage is in the measured real-X band, not scanner grain.',
      )
    : null;

export const signatureCandidate = (cell: PreparedCell, source: CandidateSource): FieldCandidate =>
  cell.inkCoverage >= 0.012
    ? deterministicCandidate(true, 0.96, source, cell.cropHash, 'Signature presence is based on added ink only; no identity was inferred.')
    : deterministicCandidate(false, 0.7, source, cell.cropHash, 'Signature presence is based on added ink only; no identity was inferred.', [WARN_NO_SIGNATURE]);

export type PreviewEncoder = (image: CellImage) => string;

const canvasEncoder: PreviewEncoder = (image) => {
  const canvas = document.createElement('canvas');
  canvas.width = image.width;
  canvas.height = image.height;
  const g = canvas.getContext('2d');
  if (!g) return '';
  g.putImageData(new ImageData(new Uint8ClampedArray(image.data), image.width, image.height), 0, 0);
  return canvas.toDataURL('image/png');
};

interface Cell {
  region: FormRegion;
  prepared: PreparedCell;
  source: CandidateSource;
  occupancy: number;
}

/** A request's key: page number, printed row number (or close) and field, joined by colons. */
export const requestKey = (pageNumber: number, r: FormRegion) =>
  `${pageNumber}:${r.pageKind === 'issue' && r.rowNumber !== undefined ? r.rowNumber : 'close'}:${r.field}`;

const regionKey = (r: FormRegion) => [r.rect.x, r.rect.y, r.rect.width, r.rect.height].join(',');

export async function recognisePage(
  page: RecognitionPage,
  recognizer: HandwritingRecognizer,
  signal: AbortSignal | undefined,
  context: RecognitionContext,
  previewSources: readonly PreviewSource[] = [],
  encodePreview: PreviewEncoder = canvasEncoder,
): Promise<PageRecognitionResult> {
  const checkCancel = () => {
    if (signal?.aborted) throw new RecognitionCancelled(ERR_CANCELLED);
  };
  checkCancel();
  const geometry = formGeometry(page.formVersion, page.pageNumber, page.totalPages);
  const isClose = geometry.pageKind === 'close';
  let image: Raster;
  try {
    image = page.readPixels();
  } catch {
    throw new Error(ERR_PAGE_UNREADABLE);
  }
  const alignment = alignPage(image, page.formVersion, page.qrAnchor, { identityVerified: true });
  const result: PageRecognitionResult = {
    pageNumber: page.pageNumber,
    alignment,
    rowCandidates: [],
    ...(isClose ? { closeCandidate: { pageNumber: page.pageNumber, fields: {} } } : {}),
    occupiedRows: [],
    uncertainRows: [],
    previews: [],
    modelLoadMs: 0,
    inferenceMs: 0,
    warnings: [...alignment.warnings],
  };
  if (alignment.status === 'unavailable') return result;

  const cells: Cell[] = [];
  const byRect = new Map<string, PreparedCell>();
  for (const region of geometry.regions) {
    checkCancel();
    const rect = regionKey(region);
    let prepared = byRect.get(rect);
    if (!prepared) {
      prepared = await prepareCell(cropAligned(image, alignment, region.rect), region.field);
      byRect.set(rect, prepared);
    }
    const source: CandidateSource = {
      pageNumber: page.pageNumber,
      ...(region.pageKind === 'issue' && region.rowNumber !== undefined ? { rowNumber: region.rowNumber } : {}),
      region: region.key,
    };
    cells.push({ region, prepared, source, occupancy: cellOccupancy(prepared) });
  }

  const lexicons = pageLexicons(context);
  const requests: RecognitionRequest[] = [];
  const sentHashes = new Set<string>();
  for (const cell of cells) {
    if (JUDGED_FIELDS.has(cell.region.field) || cell.occupancy < 0.01) continue;
    if (sentHashes.has(cell.prepared.cropHash)) continue;
    sentHashes.add(cell.prepared.cropHash);
    const lexicon = lexicons[cell.region.field];
    requests.push({
      key: requestKey(page.pageNumber, cell.region),
      image: cell.prepared.processed,
      charClass: charClassOf(cell.region.field),
      ...(lexicon?.length ? { lexicon } : {}),
    });
  }
  const readings = new Map<string, Reading>();
  try {
    checkCancel();
    const call = await recognizer.recognize(requests, signal);
    result.modelLoadMs = call.modelLoadMs;
    result.inferenceMs = call.inferenceMs;
    const keyToHash = new Map(cells.map((c) => [requestKey(page.pageNumber, c.region), c.prepared.cropHash]));
    for (const r of call.results) {
      const hash = keyToHash.get(r.key);
      if (hash) readings.set(hash, r);
    }
  } catch (e) {
    if (isCancellation(e)) throw e;
    const message = e instanceof Error && e.message ? e.message : 'The local handwriting model failed.';
    result.warnings.push(`${message} Manual capture remains available.`);
  }

  const rows = new Map<number, RowCandidates>();
  const rowCells = new Map<number, Map<string, Cell>>();
  const byHash = new Map<string, FieldCandidate>();
  const fieldsOf = (cell: Cell): Record<string, FieldCandidate> => {
    if (cell.region.pageKind === 'close') return result.closeCandidate!.fields;
    const n = cell.region.rowNumber!;
    if (!rows.has(n)) rows.set(n, { rowNumber: n, fields: {} });
    return rows.get(n)!.fields;
  };
  for (const cell of cells) {
    if (cell.region.rowNumber !== undefined && cell.region.pageKind === 'issue') {
      if (!rowCells.has(cell.region.rowNumber)) rowCells.set(cell.region.rowNumber, new Map());
      rowCells.get(cell.region.rowNumber)!.set(cell.region.field, cell);
    }
  }
  for (const cell of cells) {
    checkCancel();
    const { field } = cell.region;
    const hash = cell.prepared.cropHash;
    let candidate: FieldCandidate | null = null;
    if (field === 'voided') candidate = voidCandidate(cell.prepared, cell.source);
    else if (field === 'signaturePresent') candidate = signatureCandidate(cell.prepared, cell.source);
    else if (field === 'pagesReturned') candidate = pagesReturnedCandidate(cell.prepared, page.totalPages, cell.source);
    else if (field === 'replacementRowNumber') {
      const notes = rowCells.get(cell.region.rowNumber ?? -1)?.get('notes');
      const reading = notes ? readings.get(notes.prepared.cropHash) : undefined;
      const row = reading ? parseReplacementReference(reading.rawText) : null;
      if (row !== null) {
        candidate = deterministicCandidate(row, 0.92, cell.source, hash, 'A replacement reference was parsed from the handwritten notes cell.');
      }
    } else {
      const earlier = byHash.get(hash);
      if (earlier && field !== 'notes') candidate = { ...structuredClone(earlier), source: cell.source };
      else {
        const reading = cell.occupancy >= 0.01 ? readings.get(hash) : undefined;
        if (reading) {
          candidate = interpretReading(
            field, reading.rawText, reading.modelConfidence, alignment.quality, hash, cell.source, context,
            reading.lexiconScores, reading.greedyLogProb,
          );
          byHash.set(hash, candidate);
        }
      }
    }
    if (candidate) fieldsOf(cell)[field] = candidate;
  }

  for (const [rowNumber, byField] of [...rowCells].sort((a, b) => a[0] - b[0])) {
    const written = ROW_STATE_FIELDS.filter((f) => (byField.get(f)?.occupancy ?? 0) >= 0.01).length;
    const voidInk = byField.get('voided')?.prepared.inkCoverage ?? 0;
    if (written >= 3) result.occupiedRows.push(rowNumber);
    else if (written > 0 || voidInk >= 0.1) result.uncertainRows.push(rowNumber);
    const row = rows.get(rowNumber);
    if (row && Object.keys(row.fields).length) result.rowCandidates.push(row);
  }

  for (const wanted of previewSources) {
    const cell = cells.find(
      (c) => c.region.key === wanted.region || (c.region.field === wanted.region && c.region.rowNumber === wanted.rowNumber),
    );
    if (cell && cell.occupancy >= 0.01) {
      result.previews.push({
        source: cell.source,
        originalDataUrl: encodePreview(cell.prepared.original),
        processedDataUrl: encodePreview(cell.prepared.processed),
      });
    }
  }

  if (!isClose) {
    const printedRows = rowCells.size;
    if (result.occupiedRows.length + result.uncertainRows.length < printedRows) result.warnings.push(WARN_BLANK_ROWS);
  } else if (!Object.values(result.closeCandidate!.fields).some((c) => c.value !== null)) {
    result.warnings.push(WARN_NO_CLOSE_VALUES);
  }
  return result;
}

/** The printed identity text of a photographed page, read from three bands near its foot. */
export async function readPrintedIdentity(image: Raster, recognizer: HandwritingRecognizer, signal?: AbortSignal): Promise<string> {
  const bands = [
    [0.26, 0.925, 0.48, 0.05],
    [0.2, 0.9, 0.6, 0.08],
    [0.14, 0.86, 0.72, 0.13],
  ];
  const requests: RecognitionRequest[] = bands.map(([fx, fy, fw, fh], n) => {
    const x0 = Math.max(0, Math.min(image.width - 1, Math.floor(fx * image.width)));
    const y0 = Math.max(0, Math.min(image.height - 1, Math.floor(fy * image.height)));
    const w = Math.max(1, Math.min(image.width - x0, Math.round(fw * image.width)));
    const h = Math.max(1, Math.min(image.height - y0, Math.round(fh * image.height)));
    const data = new Uint8ClampedArray(w * h * 4);
    for (let y = 0; y < h; y++) {
      const from = ((y0 + y) * image.width + x0) * 4;
      data.set(image.data.subarray(from, from + w * 4), y * w * 4);
    }
    return { key: `printed-identity-${n}`, image: { width: w, height: h, data }, charClass: 'text' };
  });
  const call = await recognizer.recognize(requests, signal);
  return call.results.map((r) => r.rawText.trim()).filter(Boolean).join('\n');
}
