// The records a returned-sheet import leaves on a weekly sheet: the import
// run with one review per recognised field, the acknowledgement texts, and
// the small value rules shared by the merge and the reviewer's corrections.

export const ROW_FIELDS = [
  'date',
  'time',
  'assetCode',
  'litres',
  'meterReading',
  'activityCode',
  'fieldBlock',
  'operatorCode',
  'notes',
  'voided',
  'voidInitials',
  'replacementRowNumber',
] as const;

export const CLOSE_FIELDS = [
  'openingPhysicalLitres',
  'paperIssuedLitres',
  'paperExpectedClosingLitres',
  'physicalClosingLitres',
  'paperVarianceLitres',
  'closingReadingDate',
  'closingReadingTime',
  'signaturePresent',
  'pagesReturned',
  'foremanName',
  'handedToOfficeDate',
  'officeReceivedBy',
  'officeReceivedDate',
] as const;

export type RowField = (typeof ROW_FIELDS)[number];
export type CloseField = (typeof CLOSE_FIELDS)[number];
export type ReviewField = RowField | CloseField;

/** The close-page litre figures that reconcile the sheet; never accepted in bulk. */
export const CLOSE_LITRE_FIELDS: readonly CloseField[] = [
  'openingPhysicalLitres',
  'paperIssuedLitres',
  'paperExpectedClosingLitres',
  'physicalClosingLitres',
  'paperVarianceLitres',
];

export type ReviewConfidence = 'high' | 'medium' | 'low' | 'unreadable';
export type ReviewState = 'suggested' | 'preserved' | 'unreadable' | 'confirmed' | 'corrected';
export type ReviewValue = string | number | boolean | null;

export interface FieldSource {
  pageNumber: number;
  rowNumber?: number;
  region: string;
}

export interface FieldReview {
  source: FieldSource;
  confidence: ReviewConfidence;
  rawSuggestion: string;
  acceptedValue: ReviewValue;
  reviewState: ReviewState;
  reviewedBy: string | null;
  reviewedAt: string | null;
  bulkAttested: boolean;
  modelConfidence?: number;
  domainConfidence?: number;
  combinedConfidence?: number;
  suggestionStatus?: string;
  alternatives?: unknown[];
  confidenceExplanation?: string;
  validationWarnings?: string[];
  cropHash?: string;
  recognizerId?: string;
  recognizerVersion?: string;
  modelSha256?: string;
  preprocessingVersion?: string;
}

export interface RowReviewEntry {
  printedRowNumber: number;
  captureRowId: string;
  fields: Partial<Record<RowField, FieldReview>>;
}

export interface CloseReview {
  sourcePageNumber: number;
  fields: Partial<Record<CloseField, FieldReview>>;
}

export interface ImportAcknowledgement {
  statement: string;
  reviewer: string;
  acknowledgedAt: string;
  reviewedDraftFingerprint: string;
}

export interface ImportRun {
  id: string;
  sheetId: string;
  printedSheetId: string;
  formVersion: string;
  pageNumbers: number[];
  sha256: string;
  importedAt: string;
  evidenceId?: string;
  originalFilename?: string;
  rows: RowReviewEntry[];
  close?: CloseReview;
  acknowledgement?: ImportAcknowledgement;
  supersededAt?: string;
  supersededByRunId?: string;
  withdrawnAt?: string;
  withdrawnBy?: string;
  withdrawnNote?: string;
  [member: string]: unknown;
}

/** What the reader proposed for one field (the shape the recognition hands over). */
export interface FieldCandidateLike {
  value: ReviewValue | undefined;
  confidence: ReviewConfidence;
  rawSuggestion?: string;
  source?: { pageNumber: number; rowNumber?: number; region?: string };
  modelConfidence?: number;
  domainConfidence?: number;
  combinedConfidence?: number;
  suggestionStatus?: string;
  alternatives?: unknown[];
  confidenceExplanation?: string;
  validationWarnings?: string[];
  cropHash?: string;
  recognizerId?: string;
  recognizerVersion?: string;
  modelSha256?: string;
  preprocessingVersion?: string;
}

export interface RowCandidateSet {
  rowNumber: number;
  fields: Partial<Record<string, FieldCandidateLike>>;
}

export interface CloseCandidateSet {
  pageNumber: number;
  fields: Partial<Record<string, FieldCandidateLike>>;
}

export const STATEMENT_PDF = 'I reviewed the imported values against the signed PDF.';
export const STATEMENT_AUTOMATIC =
  'Before you accept these rows. This import reads the sheet automatically. It cannot tell whether the paper sheet itself contains errors, and it can misread handwriting. Before accepting, check that the captured total reconciles to the physical sheet and that any flagged rows are correct. By accepting, you confirm you have checked these rows against the signed paper sheet.';
export const STATEMENT_HAND_ENTRY =
  'Before you accept these rows. You have entered these values by hand. Before accepting, check that the captured total reconciles to the physical sheet. By accepting, you confirm these rows match the signed paper sheet.';
export const ACKNOWLEDGEMENT_STATEMENTS: readonly string[] = [STATEMENT_PDF, STATEMENT_AUTOMATIC, STATEMENT_HAND_ENTRY];
export const FLAGGED_ATTESTATION = 'I checked every flagged cell against the signed paper sheet.';

export const isActiveImportRun = (run: Pick<ImportRun, 'supersededByRunId' | 'withdrawnAt'>): boolean => !run.supersededByRunId && !run.withdrawnAt;

export const importRunsOf = (doc: { weeklyPdfImports: readonly unknown[] }): ImportRun[] => doc.weeklyPdfImports as ImportRun[];

export const isPending = (review: FieldReview): boolean =>
  review.acceptedValue !== null && review.acceptedValue !== undefined && (review.reviewState === 'suggested' || review.reviewState === 'preserved');

/** Every field review of the run, rows in order and then the close page. */
export function allReviews(run: ImportRun): FieldReview[] {
  const list: FieldReview[] = [];
  for (const entry of run.rows ?? []) for (const f of ROW_FIELDS) if (entry.fields[f]) list.push(entry.fields[f]!);
  for (const f of CLOSE_FIELDS) if (run.close?.fields[f]) list.push(run.close.fields[f]!);
  return list;
}

export const pendingCount = (run: ImportRun): number => allReviews(run).filter(isPending).length;

export function withoutAcknowledgement<R extends ImportRun>(run: R): R {
  if (run.acknowledgement === undefined) return run;
  const { acknowledgement: _removed, ...rest } = run;
  return rest as R;
}

// ---- Value rules ----

const TIME = /^([01]\d|2[0-3]):[0-5]\d(:[0-5]\d)?$/;
export const isClockTime = (text: string): boolean => TIME.test(text);

export const nonEmptyText = (value: unknown): value is string => typeof value === 'string' && value.trim() !== '';

export const numberWithin = (value: unknown, min: number, max: number): value is number =>
  typeof value === 'number' && Number.isFinite(value) && value >= min && value <= max;

export const wholeAbove0 = (value: unknown): value is number => typeof value === 'number' && Number.isInteger(value) && value > 0;

export const plural = (n: number, word: string): string => `${n} ${word}${n === 1 ? '' : 's'}`;
