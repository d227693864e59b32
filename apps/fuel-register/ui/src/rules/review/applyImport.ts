// Applying one import run of a returned sheet to the claim document: the
// checks that bind it to the generated sheet and its evidence, fresh import
// vs duplicate vs replacement, and the conservative merge of the reader's
// candidates into the capture rows with one review per field.

import { isBlankRow, rowsOfSheet, type CaptureRow } from '../capture/captureRows';
import type { DieselDocument, StoredRecord } from '../../document/claimDocument';
import { isCalendarDate } from '../intake/pages';
import { assetCodeKey } from '../registers/registers';
import { moveSheetStatus, type SheetStatus, type WeeklySheet } from '../sheets/weeklySheet';
import {
  CLOSE_FIELDS,
  importRunsOf,
  isActiveImportRun,
  isClockTime,
  nonEmptyText,
  numberWithin,
  ROW_FIELDS,
  wholeAbove0,
  type CloseCandidateSet,
  type CloseField,
  type CloseReview,
  type FieldCandidateLike,
  type FieldReview,
  type ImportRun,
  type ReviewValue,
  type RowCandidateSet,
  type RowField,
  type RowReviewEntry,
} from './importRun';

export const SHEET_GONE = 'The matching generated sheet no longer exists.';
export const METADATA_MISMATCH = 'Import metadata or managed evidence does not match the generated sheet.';
export const RUN_ID_IN_USE = 'This import run id is already in use.';

interface RegisterRecord {
  code?: unknown;
  name?: unknown;
  active?: unknown;
}

export interface ImportRegisters {
  assets: readonly RegisterRecord[];
  activities: readonly RegisterRecord[];
  operators: readonly RegisterRecord[];
  locations: readonly RegisterRecord[];
}

const normalised = (text: unknown): string => String(text ?? '').trim().replace(/\s+/g, ' ').toUpperCase();

/** The register code a written text names, or null when it names none or several. */
export function matchRegisterCode(text: unknown, records: readonly RegisterRecord[]): string | null {
  const wanted = normalised(text);
  if (wanted === '') return null;
  const active = records.filter((r) => r.active !== false && typeof r.code === 'string' && r.code.trim() !== '');
  const compact = assetCodeKey(wanted);
  const compactMatches = active.filter((r) => assetCodeKey(String(r.code)) === compact);
  if (new Set(compactMatches).size > 1) return null;
  const exact = active.filter((r) => normalised(r.code) === wanted || normalised(r.name) === wanted);
  if (exact.length === 1) return String(exact[0]!.code);
  if (exact.length > 1) return null;
  return compactMatches.length === 1 ? String(compactMatches[0]!.code) : null;
}

// ---- Planning ----

export type ImportPlan =
  | { kind: 'duplicate'; count: number; run: ImportRun }
  | { kind: 'confirmation_required'; count: number; activeRun: ImportRun | undefined; reasons: ('meaningful_draft' | 'different_pdf')[] }
  | { kind: 'ready'; count: number; activeRun: ImportRun | undefined };

const latest = (runs: readonly ImportRun[]): ImportRun | undefined =>
  runs.reduce<ImportRun | undefined>((best, r) => (best === undefined || String(r.importedAt) > String(best.importedAt) ? r : best), undefined);

export function activeRunOf(runs: readonly ImportRun[], sheetId: string): ImportRun | undefined {
  const active = runs.filter((r) => r.sheetId === sheetId && isActiveImportRun(r));
  return active.length === 1 ? active[0] : latest(active);
}

export function planImport(doc: DieselDocument, sheetId: string, digest: string): ImportPlan {
  const count = rowsOfSheet(doc, sheetId).filter((r) => !isBlankRow(r)).length;
  const runs = importRunsOf(doc);
  const activeRun = activeRunOf(runs, sheetId);
  const duplicate = latest(runs.filter((r) => r.sheetId === sheetId && r.sha256 === digest && !r.withdrawnAt));
  if (duplicate) return { kind: 'duplicate', count, run: duplicate };
  const reasons: ('meaningful_draft' | 'different_pdf')[] = [];
  if (count > 0) reasons.push('meaningful_draft');
  if (activeRun && activeRun.sha256 !== digest) reasons.push('different_pdf');
  return reasons.length > 0 ? { kind: 'confirmation_required', count, activeRun, reasons } : { kind: 'ready', count, activeRun };
}

// ---- Merging ----

const pad2 = (n: number): string => String(n).padStart(2, '0');

function printedRowNumbers(sheet: WeeklySheet): { numbers: number[]; pageOf: (n: number) => number } {
  const issue = (sheet.pages ?? []).filter((p) => p.kind === 'issue' && p.rowStart > 0 && p.rowEnd >= p.rowStart);
  const numbers = new Set<number>();
  for (const p of issue) for (let n = p.rowStart; n <= p.rowEnd; n++) numbers.add(n);
  return {
    numbers: [...numbers].sort((a, b) => a - b),
    pageOf: (n) => issue.find((p) => p.rowStart <= n && n <= p.rowEnd)?.pageNumber ?? 1,
  };
}

const ASSET_SHAPE = /^[A-Z0-9](?:[A-Z0-9 -]{0,14}[A-Z0-9])$/;

function acceptRowValue(field: RowField, c: FieldCandidateLike, sheet: WeeklySheet, registers: ImportRegisters): ReviewValue {
  const v = c.value;
  switch (field) {
    case 'date': {
      const t = typeof v === 'string' ? v.trim() : '';
      return isCalendarDate(t) && t >= sheet.weekStart && t <= sheet.weekEnd ? t : null;
    }
    case 'time': {
      const t = typeof v === 'string' ? v.trim() : '';
      return isClockTime(t) ? t : null;
    }
    case 'assetCode': {
      const code = matchRegisterCode(v, registers.assets);
      if (code !== null) return code;
      const t = typeof v === 'string' ? v.trim().toUpperCase() : '';
      return c.suggestionStatus === 'review_required' && ASSET_SHAPE.test(t) ? t : null;
    }
    case 'activityCode':
      return matchRegisterCode(v, registers.activities);
    case 'operatorCode':
      return matchRegisterCode(v, registers.operators);
    case 'fieldBlock': {
      const code = matchRegisterCode(v, registers.locations);
      if (code !== null) return code;
      return c.suggestionStatus === 'review_required' && nonEmptyText(v) ? v.trim() : null;
    }
    case 'litres':
      return numberWithin(v, Number.MIN_VALUE, 10_000_000) ? v : null;
    case 'meterReading':
      return numberWithin(v, 0, 100_000_000) ? v : null;
    case 'notes':
    case 'voidInitials':
      return nonEmptyText(v) ? v.trim() : null;
    case 'voided':
      return v === true && c.confidence === 'high' ? true : null;
    case 'replacementRowNumber':
      return wholeAbove0(v) ? v : null;
  }
}

/** The value a close-page reading may stand as, or null. */
export function validCloseValue(field: CloseField, v: unknown): boolean {
  switch (field) {
    case 'openingPhysicalLitres':
    case 'paperIssuedLitres':
    case 'paperExpectedClosingLitres':
    case 'physicalClosingLitres':
      return numberWithin(v, 0, 10_000_000);
    case 'paperVarianceLitres':
      return numberWithin(v, -10_000_000, 10_000_000);
    case 'closingReadingDate':
    case 'handedToOfficeDate':
    case 'officeReceivedDate':
      return typeof v === 'string' && isCalendarDate(v.trim());
    case 'closingReadingTime':
      return typeof v === 'string' && isClockTime(v.trim());
    case 'signaturePresent':
      return typeof v === 'boolean';
    case 'pagesReturned':
      return nonEmptyText(v) || (typeof v === 'number' && Number.isFinite(v));
    case 'foremanName':
    case 'officeReceivedBy':
      return nonEmptyText(v);
  }
}

/** A capture row's current value of a reviewed field; null when it holds none. */
export function rowFieldValue(row: CaptureRow, field: RowField, rows: readonly CaptureRow[]): ReviewValue {
  const text = (t: unknown): string | null => (typeof t === 'string' && t.trim() !== '' ? t.trim() : null);
  switch (field) {
    case 'date':
      return text(row.date);
    case 'time':
      return text(row.time);
    case 'assetCode':
      return text(row.assetCode);
    case 'litres':
      return typeof row.litres === 'number' && row.litres > 0 ? row.litres : null;
    case 'meterReading':
      return typeof row.meterReading === 'number' ? row.meterReading : null;
    case 'activityCode':
      return text(row.activityCode);
    case 'fieldBlock':
      return text(row.locationCode);
    case 'operatorCode':
      return text(row.operatorCode);
    case 'notes':
      return text(row.notes);
    case 'voided':
      return row.voided === true ? true : null;
    case 'voidInitials':
      return text(row.voidInitials);
    case 'replacementRowNumber': {
      if (!row.replacesRowId) return null;
      return rows.find((r) => r.id === row.replacesRowId)?.rowNumber ?? null;
    }
  }
}

const COPIED = [
  'modelConfidence',
  'domainConfidence',
  'combinedConfidence',
  'suggestionStatus',
  'alternatives',
  'confidenceExplanation',
  'validationWarnings',
  'cropHash',
  'recognizerId',
  'recognizerVersion',
  'modelSha256',
  'preprocessingVersion',
] as const;

function fieldReview(
  candidate: FieldCandidateLike | undefined,
  accepted: ReviewValue,
  preserved: ReviewValue,
  defaultSource: FieldReview['source'],
): FieldReview {
  const present = (v: unknown) => v !== null && v !== undefined;
  const readable = candidate !== undefined && candidate.confidence !== 'unreadable' && present(candidate.value);
  let state: FieldReview['reviewState'];
  let confidence: FieldReview['confidence'];
  let value: ReviewValue = null;
  if (present(accepted)) {
    state = 'suggested';
    confidence = candidate?.confidence ?? 'unreadable';
    value = accepted;
  } else if (present(preserved)) {
    state = 'preserved';
    confidence = candidate === undefined || candidate.confidence === 'unreadable' ? 'unreadable' : candidate.confidence;
    value = preserved;
  } else {
    state = 'unreadable';
    confidence = readable ? 'low' : 'unreadable';
  }
  const raw = candidate?.rawSuggestion ?? (present(candidate?.value) ? String(candidate!.value) : '');
  const source = candidate?.source
    ? { pageNumber: candidate.source.pageNumber, ...(candidate.source.rowNumber !== undefined ? { rowNumber: candidate.source.rowNumber } : {}), region: candidate.source.region ?? defaultSource.region }
    : defaultSource;
  const review: FieldReview = { source, confidence, rawSuggestion: raw, acceptedValue: value, reviewState: state, reviewedBy: null, reviewedAt: null, bulkAttested: false };
  if (candidate) for (const k of COPIED) if (candidate[k] !== undefined) (review as unknown as Record<string, unknown>)[k] = candidate[k];
  return review;
}

export interface MergeResult {
  rows: CaptureRow[];
  reviews: RowReviewEntry[];
  close: CloseReview;
}

export function mergeRecognisedRows(
  sheet: WeeklySheet,
  existing: readonly CaptureRow[],
  runId: string,
  rowCandidates: readonly RowCandidateSet[],
  closeCandidate: CloseCandidateSet | null | undefined,
  registers: ImportRegisters,
): MergeResult {
  const fv = sheet.identity.formVersion;
  const { numbers, pageOf } = printedRowNumbers(sheet);
  const used = new Set<CaptureRow>();
  const merged: CaptureRow[] = [];
  const reviews: RowReviewEntry[] = [];
  const earlierReplacement = new Map<string, ReviewValue>();
  for (const n of numbers) {
    const old = existing.find((r) => r.rowNumber === n);
    if (old) used.add(old);
    const row: CaptureRow = old
      ? { ...old, importRunId: runId }
      : {
          id: `row-${sheet.id}-${runId}-${pad2(n)}`,
          sheetId: sheet.id,
          rowNumber: n,
          date: '',
          time: '',
          assetCode: '',
          litres: 0,
          meterReading: null,
          operatorCode: '',
          activityCode: '',
          locationCode: '',
          voided: false,
          voidInitials: '',
          notes: '',
          importRunId: runId,
        };
    const matching = rowCandidates.filter((c) => c.rowNumber === n);
    const candidates = matching.length === 1 ? matching[0]!.fields : {};
    const page = pageOf(n);
    const keepsValues = old !== undefined && !isBlankRow(old);
    const fields: RowReviewEntry['fields'] = {};
    for (const field of ROW_FIELDS) {
      const c = candidates[field];
      const usable =
        c !== undefined &&
        (c.confidence === 'high' || c.confidence === 'medium') &&
        c.value !== null &&
        c.value !== undefined &&
        c.source?.pageNumber === page &&
        (c.source?.rowNumber === undefined || c.source.rowNumber === n);
      const accepted = usable ? acceptRowValue(field, c, sheet, registers) : null;
      const preserved = keepsValues ? rowFieldValue(old, field, existing) : null;
      if (field === 'replacementRowNumber') earlierReplacement.set(row.id, preserved);
      fields[field] = fieldReview(c, accepted, preserved, { pageNumber: page, rowNumber: n, region: `${fv}.issue.${field}` });
      if (accepted === null || field === 'replacementRowNumber') continue;
      if (field === 'fieldBlock') row.locationCode = accepted as string;
      else if (field === 'voided') row.voided = true;
      else (row as Record<string, unknown>)[field] = accepted;
    }
    if (row.voided) delete row.replacesRowId;
    merged.push(row);
    reviews.push({ printedRowNumber: n, captureRowId: row.id, fields });
  }
  reviews.forEach((entry, index) => {
    const row = merged[index]!;
    const review = entry.fields.replacementRowNumber!;
    if (row.voided || review.reviewState !== 'suggested' || typeof review.acceptedValue !== 'number') return;
    const target = merged.find((r) => r.rowNumber === review.acceptedValue);
    if (target && target.voided && target.id !== row.id) {
      row.replacesRowId = target.id;
      return;
    }
    const earlier = earlierReplacement.get(row.id) ?? null;
    entry.fields.replacementRowNumber = earlier !== null
      ? { ...review, confidence: 'low', acceptedValue: earlier, reviewState: 'preserved' }
      : { ...review, confidence: 'low', acceptedValue: null, reviewState: 'unreadable' };
  });
  const rest = existing.filter((r) => !used.has(r));
  const closePage =
    closeCandidate?.pageNumber ?? (sheet.pages ?? []).find((p) => p.kind === 'close')?.pageNumber ?? (sheet.pages ?? []).length;
  const closeFields: CloseReview['fields'] = {};
  for (const field of CLOSE_FIELDS) {
    const c = closeCandidate?.fields[field];
    const usable =
      c !== undefined &&
      (c.confidence === 'high' || c.confidence === 'medium') &&
      c.value !== null &&
      c.value !== undefined &&
      c.source?.pageNumber === closePage &&
      validCloseValue(field, c.value);
    const accepted = usable ? (typeof c.value === 'string' ? c.value.trim() : (c.value as ReviewValue)) : null;
    closeFields[field] = fieldReview(c, accepted, null, { pageNumber: closePage, region: `${fv}.close.${field}` });
  }
  return { rows: [...merged, ...rest], reviews, close: { sourcePageNumber: closePage, fields: closeFields } };
}

// ---- Applying ----

export interface EvidenceRecordLike {
  id: string;
  kind: string;
  sha256: string;
  sheetId: string;
  pageNumbers?: number[];
  [member: string]: unknown;
}

export type ApplyResult =
  | { status: 'blocked'; document: DieselDocument; message: string }
  | { status: 'duplicate'; run: ImportRun }
  | { status: 'confirmation_required'; plan: ImportPlan }
  | { status: 'applied'; document: DieselDocument; run: ImportRun; rows: CaptureRow[]; evidenceReused: boolean };

const sameSet = (a: readonly number[], b: readonly number[]): boolean => {
  const x = new Set(a);
  const y = new Set(b);
  return x.size === y.size && [...x].every((n) => y.has(n));
};

export function applyImportRun(
  doc: DieselDocument,
  sheetId: string,
  run: ImportRun,
  evidence: EvidenceRecordLike,
  rowCandidates: readonly RowCandidateSet[],
  closeCandidate: CloseCandidateSet | null | undefined,
  replacementConfirmed: boolean,
): ApplyResult {
  const blocked = (message: string): ApplyResult => ({ status: 'blocked', document: doc, message });
  const sheet = (doc.sheets as unknown as WeeklySheet[]).find((s) => s.id === sheetId);
  if (!sheet) return blocked(SHEET_GONE);
  const move = moveSheetStatus(sheet.status, 'OcrReview');
  if (!move.ok) return blocked(move.message);
  const sheetPages = (sheet.pages ?? []).map((p) => p.pageNumber);
  const matches =
    run.sheetId === sheet.id &&
    run.printedSheetId === sheet.identity.sheetId &&
    run.formVersion === sheet.identity.formVersion &&
    Array.isArray(run.pageNumbers) &&
    sameSet(run.pageNumbers, sheetPages) &&
    run.sha256 === evidence.sha256 &&
    (evidence.kind === 'weekly_sheet_pdf' || evidence.kind === 'weekly_sheet_photo') &&
    evidence.sheetId === sheet.identity.sheetId &&
    sameSet(evidence.pageNumbers ?? [], sheetPages);
  if (!matches) return blocked(METADATA_MISMATCH);
  const runs = importRunsOf(doc);
  if (runs.some((r) => r.id === run.id)) return blocked(RUN_ID_IN_USE);
  const plan = planImport(doc, sheetId, run.sha256);
  if (plan.kind === 'duplicate') return { status: 'duplicate', run: plan.run };
  if (plan.kind === 'confirmation_required' && !replacementConfirmed) return { status: 'confirmation_required', plan };
  const existing = rowsOfSheet(doc, sheetId);
  const merge = mergeRecognisedRows(sheet, existing, run.id, rowCandidates, closeCandidate, {
    assets: doc.assets,
    activities: doc.activities,
    operators: doc.operators,
    locations: doc.locations,
  });
  const reused = (doc.evidence as { id?: unknown; sheetId?: unknown; sha256?: unknown }[]).find(
    (e) => e.sheetId === sheet.identity.sheetId && e.sha256 === run.sha256 && typeof e.id === 'string',
  );
  const evidenceId = reused ? String(reused.id) : evidence.id;
  const stored: ImportRun = { ...run, evidenceId, rows: merge.reviews, close: merge.close };
  const at = run.importedAt;
  const weeklyPdfImports = [
    ...runs.map((r) => (r.sheetId === sheetId && isActiveImportRun(r) ? { ...r, supersededAt: at, supersededByRunId: run.id } : r)),
    stored,
  ] as unknown as StoredRecord[];
  const status: SheetStatus = move.status;
  const document: DieselDocument = {
    ...doc,
    evidence: reused ? doc.evidence : [...doc.evidence, { ...evidence, importRunId: run.id } as StoredRecord],
    weeklyPdfImports,
    sheets: doc.sheets.map((s) => (s.id === sheetId ? { ...s, status, updatedAt: at } : s)),
    captureRows: [...doc.captureRows.filter((r) => r.sheetId !== sheetId), ...(merge.rows as unknown as StoredRecord[])],
    updatedAt: at,
  };
  return { status: 'applied', document, run: stored, rows: merge.rows, evidenceReused: reused !== undefined };
}
