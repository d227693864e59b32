// The records an import of a returned weekly sheet leaves in the claim
// document: the import run (what was read, from which file and pages, with
// which model) and the managed evidence record of each stored file.

import { MODEL_IDENTITY } from '../recognition/modelAssets';
import type { RecognitionSummary } from './crossPage';

export const EXTRACTOR_VERSION = 'ledvik-weekly-pdf-handwriting-prefill-v1';
export const PENDING_MANAGED_COPY = '__pending_managed_copy__';

export interface StoredFile {
  originalFilename: string;
  localPath: string;
  sha256: string;
  sizeBytes: number;
}

export interface PageProvenance {
  filePageNumber: number;
  decodedPageNumber: number;
  identitySource: 'qr' | 'text';
  rotationDegrees: number;
  widthPx: number;
  heightPx: number;
  renderDpi: number;
  sourceSha256: string;
  alignment: unknown;
}

export interface SheetIdentityFields {
  sheetId: string;
  printedSheetId: string;
  formVersion: string;
  businessCode: string;
  tankCode: string;
  isoWeek: string;
}

export const importRunId = (nowMs: number, sha256: string) => `pdf-${nowMs}-${sha256.toLowerCase().slice(0, 12)}`;
export const evidenceIdOf = (sha256: string) => `ev-weekly-pdf-${sha256.toLowerCase().slice(0, 24)}`;

export function buildImportRun(input: {
  now: Date;
  primary: StoredFile;
  sheet: SheetIdentityFields;
  pages: readonly PageProvenance[];
  recognitionDurationMs: number;
  warnings: readonly string[];
  summary: RecognitionSummary;
}) {
  const { now, primary, sheet } = input;
  return {
    schemaVersion: 1,
    id: importRunId(now.getTime(), primary.sha256),
    sheetId: sheet.sheetId,
    printedSheetId: sheet.printedSheetId,
    evidenceId: evidenceIdOf(primary.sha256),
    originalFilename: primary.originalFilename,
    sha256: primary.sha256,
    sizeBytes: primary.sizeBytes,
    formVersion: sheet.formVersion,
    extractorVersion: EXTRACTOR_VERSION,
    recognitionMode: 'local_handwriting_prefill',
    importedAt: now.toISOString(),
    pageNumbers: [...new Set(input.pages.map((p) => p.decodedPageNumber))].sort((a, b) => a - b),
    pageProvenance: input.pages.map((p) => ({ ...p })),
    processingDurationMs: 0,
    recognition: {
      recognizerId: MODEL_IDENTITY.recognizerId,
      recognizerVersion: MODEL_IDENTITY.recognizerVersion,
      runtime: MODEL_IDENTITY.runtime,
      runtimeVersion: MODEL_IDENTITY.runtimeVersion,
      modelSha256: MODEL_IDENTITY.modelSha256,
      modelSizeBytes: MODEL_IDENTITY.modelSizeBytes,
      preprocessingVersion: MODEL_IDENTITY.preprocessingVersion,
      recognitionDurationMs: Math.round(input.recognitionDurationMs),
      warnings: [...new Set(input.warnings)],
    },
    recognitionSummary: { ...input.summary },
  };
}

const PHOTO = /\.(jpe?g|png)$/i;

/** The managed evidence record of one stored file of the import; `primary` for the file holding page 1. */
export function buildManagedEvidence(input: {
  file: StoredFile;
  primary: boolean;
  pageNumbers: readonly number[];
  importRunId: string;
  sheet: SheetIdentityFields;
  createdAt: string;
}) {
  const { file, sheet } = input;
  const photo = PHOTO.test(file.originalFilename);
  const mimeType = !photo ? 'application/pdf' : /\.png$/i.test(file.originalFilename) ? 'image/png' : 'image/jpeg';
  return {
    id: evidenceIdOf(file.sha256),
    kind: photo ? 'weekly_sheet_photo' : 'weekly_sheet_pdf',
    localPath: file.localPath || PENDING_MANAGED_COPY,
    mimeType,
    sha256: file.sha256,
    originalFilename: file.originalFilename,
    sizeBytes: file.sizeBytes,
    pageNumbers: [...input.pageNumbers].sort((a, b) => a - b),
    importRunId: input.importRunId,
    sheetId: sheet.printedSheetId,
    formVersion: sheet.formVersion,
    businessCode: sheet.businessCode,
    tankCode: sheet.tankCode,
    isoWeek: sheet.isoWeek,
    qualityWarnings: [] as string[],
    createdAt: input.createdAt,
    notes: !input.primary
      ? 'Additional page of the same returned weekly sheet, stored with the import.'
      : photo
        ? 'Managed local copy of a verified returned weekly-sheet photo.'
        : 'Managed local copy of a verified returned weekly-sheet PDF.',
  };
}
