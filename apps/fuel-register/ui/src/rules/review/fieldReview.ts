// The reviewer's work on an imported draft: confirming and correcting single
// fields, the three bulk acceptances, keeping the reviews in step with the
// capture grid, the acknowledgement against the signed paper, and the gate
// that keeps an unreviewed imported draft from being posted.

import { activeRows, captureTotals, type CaptureRow } from '../capture/captureRows';
import { isCalendarDate } from '../intake/pages';
import type { SheetCloseBlock } from '../sheets/weeklySheet';
import { rowFieldValue, validCloseValue } from './applyImport';
import {
  ACKNOWLEDGEMENT_STATEMENTS,
  allReviews,
  CLOSE_FIELDS,
  CLOSE_LITRE_FIELDS,
  isActiveImportRun,
  isClockTime,
  isPending,
  nonEmptyText,
  numberWithin,
  pendingCount,
  plural,
  ROW_FIELDS,
  STATEMENT_AUTOMATIC,
  STATEMENT_HAND_ENTRY,
  wholeAbove0,
  withoutAcknowledgement,
  type CloseField,
  type FieldReview,
  type ImportRun,
  type ReviewValue,
  type RowField,
  type RowReviewEntry,
} from './importRun';

export type ReviewTarget = { kind: 'row'; printedRowNumber: number; field: RowField } | { kind: 'close'; field: CloseField };

export type FieldChange = { ok: true; run: ImportRun; changed: boolean } | { ok: false; message: string };

export const REVIEWER_MISSING = 'Enter the reviewer name or initials.';
export const REVIEW_TIME_MISSING = 'The field review time is missing.';
export const NO_VALUE_TO_CONFIRM = 'This field has no accepted value to confirm.';
export const UNREADABLE_FIELD = 'This field is unreadable and cannot be confirmed as a value.';
export const CORRECTION_INVALID = 'The correction is not valid for this field.';
export const FLAGGED_REVIEWER_MISSING = 'Enter the reviewer name or initials before accepting the flagged readings.';
export const PAPER_TOTAL_UNREADABLE =
  'The paper "total litres issued" could not be read. Enter it from the signed sheet’s close block to enable accepting all rows.';

type Located = { ok: true; review: FieldReview; put: (next: FieldReview) => ImportRun } | { ok: false; message: string };

function locate(run: ImportRun, target: ReviewTarget): Located {
  if (target.kind === 'close') {
    const review = run.close?.fields[target.field];
    if (!run.close || !review) return { ok: false, message: `The close page has no ${target.field} review field.` };
    const close = run.close;
    return { ok: true, review, put: (next) => ({ ...run, close: { ...close, fields: { ...close.fields, [target.field]: next } } }) };
  }
  const n = target.printedRowNumber;
  const entries = (run.rows ?? []).filter((e) => e.printedRowNumber === n);
  if (entries.length === 0) return { ok: false, message: `Printed row ${n} is not part of this import.` };
  if (entries.length > 1) return { ok: false, message: `Printed row ${n} has ambiguous review provenance.` };
  const entry = entries[0]!;
  const review = entry.fields[target.field];
  if (!review) return { ok: false, message: `Printed row ${n} has no ${target.field} review field.` };
  return {
    ok: true,
    review,
    put: (next) => ({ ...run, rows: run.rows.map((e) => (e === entry ? { ...e, fields: { ...e.fields, [target.field]: next } } : e)) }),
  };
}

function checkReviewer(reviewer: string, at: string): string | null {
  if (reviewer.trim() === '') return REVIEWER_MISSING;
  if (at.trim() === '') return REVIEW_TIME_MISSING;
  return null;
}

export function confirmField(run: ImportRun, target: ReviewTarget, reviewer: string, at: string): FieldChange {
  const refused = checkReviewer(reviewer, at);
  if (refused) return { ok: false, message: refused };
  const found = locate(run, target);
  if (!found.ok) return found;
  const review = found.review;
  if (review.acceptedValue === null || review.acceptedValue === undefined) return { ok: false, message: NO_VALUE_TO_CONFIRM };
  if (review.reviewState === 'confirmed' || review.reviewState === 'corrected') return { ok: true, run, changed: false };
  if (review.reviewState === 'unreadable') return { ok: false, message: UNREADABLE_FIELD };
  const next = found.put({ ...review, reviewState: 'confirmed', reviewedBy: reviewer.trim(), reviewedAt: at.trim() });
  return { ok: true, run: withoutAcknowledgement(next), changed: true };
}

function validCorrection(target: ReviewTarget, v: ReviewValue): boolean {
  if (v === null) return true;
  if (target.kind === 'close') return validCloseValue(target.field, v);
  switch (target.field) {
    case 'date':
      return typeof v === 'string' && isCalendarDate(v);
    case 'time':
      return typeof v === 'string' && isClockTime(v);
    case 'assetCode':
    case 'activityCode':
    case 'operatorCode':
    case 'fieldBlock':
    case 'notes':
    case 'voidInitials':
      return nonEmptyText(v);
    case 'litres':
      return numberWithin(v, Number.MIN_VALUE, 10_000_000);
    case 'meterReading':
      return numberWithin(v, 0, 100_000_000);
    case 'voided':
      return typeof v === 'boolean';
    case 'replacementRowNumber':
      return wholeAbove0(v);
  }
}

export function correctField(run: ImportRun, target: ReviewTarget, reviewer: string, at: string, value: ReviewValue): FieldChange {
  const refused = checkReviewer(reviewer, at);
  if (refused) return { ok: false, message: refused };
  const found = locate(run, target);
  if (!found.ok) return found;
  const v: ReviewValue = typeof value === 'string' ? (value.trim() === '' ? null : value.trim()) : value;
  if (!validCorrection(target, v)) return { ok: false, message: CORRECTION_INVALID };
  const review = found.review;
  if (review.reviewState === 'corrected' && review.acceptedValue === v) return { ok: true, run, changed: false };
  const next = found.put({ ...review, acceptedValue: v, reviewState: 'corrected', reviewedBy: reviewer.trim(), reviewedAt: at.trim(), bulkAttested: false });
  return { ok: true, run: withoutAcknowledgement(next), changed: true };
}

// ---- Bulk acceptance ----

const ROW_SENSITIVE: readonly RowField[] = ['meterReading', 'voided', 'voidInitials', 'replacementRowNumber'];

const hasWarnings = (r: FieldReview): boolean => (r.validationWarnings ?? []).length > 0;

/** A reading the reader was unsure about. */
export const isFlagged = (r: FieldReview): boolean =>
  hasWarnings(r) || r.suggestionStatus === 'review_required' || (r.suggestionStatus === undefined && r.confidence !== 'high');

const isConfident = (r: FieldReview): boolean =>
  r.reviewState === 'suggested' && r.confidence === 'high' && r.suggestionStatus === 'high_confidence_suggestion' && !hasWarnings(r);

function rowSignal(entry: RowReviewEntry): boolean {
  const f = entry.fields;
  return (
    f.voided?.acceptedValue === true ||
    nonEmptyText(f.voidInitials?.acceptedValue) ||
    typeof f.replacementRowNumber?.acceptedValue === 'number'
  );
}

type Decide = (review: FieldReview, field: RowField | CloseField, entry: RowReviewEntry | null) => boolean;

function acceptWhere(run: ImportRun, reviewer: string, at: string, decide: Decide, attested: boolean): { run: ImportRun; confirmed: number; skipped: number } {
  let confirmed = 0;
  let skipped = 0;
  const stamp = (review: FieldReview, field: RowField | CloseField, entry: RowReviewEntry | null): FieldReview => {
    if (!isPending(review)) return review;
    if (!decide(review, field, entry)) {
      skipped += 1;
      return review;
    }
    confirmed += 1;
    return { ...review, reviewState: 'confirmed', reviewedBy: reviewer.trim(), reviewedAt: at, ...(attested ? { bulkAttested: true } : {}) };
  };
  const rows = (run.rows ?? []).map((entry) => {
    const fields: RowReviewEntry['fields'] = { ...entry.fields };
    for (const f of ROW_FIELDS) if (fields[f]) fields[f] = stamp(fields[f]!, f, entry);
    return { ...entry, fields };
  });
  let close = run.close;
  if (close) {
    const fields = { ...close.fields };
    for (const f of CLOSE_FIELDS) if (fields[f]) fields[f] = stamp(fields[f]!, f, null);
    close = { ...close, fields };
  }
  if (confirmed === 0) return { run, confirmed, skipped };
  return { run: withoutAcknowledgement({ ...run, rows, ...(close ? { close } : {}) }), confirmed, skipped };
}

const isCloseLitres = (field: RowField | CloseField, entry: RowReviewEntry | null): boolean =>
  entry === null && CLOSE_LITRE_FIELDS.includes(field as CloseField);

/** Warning-free high-confidence readings outside the safety-sensitive fields. */
export function acceptConfidentReadings(run: ImportRun, reviewer: string, at: string) {
  return acceptWhere(
    run,
    reviewer,
    at,
    (review, field, entry) => {
      if (isCloseLitres(field, entry)) return false;
      if (entry !== null && (ROW_SENSITIVE.includes(field as RowField) || rowSignal(entry))) return false;
      return isConfident(review);
    },
    false,
  );
}

export function acceptUnflaggedReadings(run: ImportRun, reviewer: string, at: string) {
  return acceptWhere(run, reviewer, at, (review, field, entry) => !isCloseLitres(field, entry) && !isFlagged(review), false);
}

export type FlaggedAcceptance = { ok: true; run: ImportRun; confirmed: number } | { ok: false; message: string };

/** Every pending field at once, on the reviewer's attestation that each flagged cell was checked. */
export function acceptFlaggedReadings(run: ImportRun, reviewer: string, at: string): FlaggedAcceptance {
  if (reviewer.trim() === '') return { ok: false, message: FLAGGED_REVIEWER_MISSING };
  const result = acceptWhere(run, reviewer, at, () => true, true);
  return { ok: true, run: result.run, confirmed: result.confirmed };
}

export function bulkAcceptanceMessage(confirmed: number, skipped: number): string {
  if (skipped === 0) {
    return `Accepted ${plural(confirmed, 'reading')} and recorded the acknowledgement. The draft may proceed to the normal Validate → Post gate; nothing was posted.`;
  }
  const one = skipped === 1;
  return `Accepted ${plural(confirmed, 'reading')}. ${plural(skipped, 'cell')} the reader was unsure about ${one ? 'stays' : 'stay'} for you — check ${one ? 'it' : 'them'} against the paper sheet, then accept.`;
}

// ---- Keeping reviews in step with the grid ----

/** The run with every field the grid has changed marked as a human correction. */
export function syncReviewWithRows(run: ImportRun, rows: readonly CaptureRow[]): ImportRun {
  let changed = false;
  const entries = (run.rows ?? []).map((entry) => {
    const row = rows.find((r) => r.id === entry.captureRowId) ?? rows.find((r) => r.rowNumber === entry.printedRowNumber);
    if (!row) return entry;
    let fields = entry.fields;
    for (const f of ROW_FIELDS) {
      const review = fields[f];
      if (!review) continue;
      let current = rowFieldValue(row, f, rows);
      if (f === 'voided' && current === null) current = review.reviewState === 'unreadable' && review.acceptedValue === null ? null : false;
      const accepted = review.acceptedValue ?? null;
      if (current === accepted) continue;
      fields = { ...fields, [f]: { ...review, acceptedValue: current, reviewState: 'corrected', reviewedBy: null, reviewedAt: null } };
    }
    const idChanged = entry.captureRowId !== row.id;
    if (fields === entry.fields && !idChanged) return entry;
    changed = true;
    return { ...entry, captureRowId: row.id, fields };
  });
  return changed ? withoutAcknowledgement({ ...run, rows: entries }) : run;
}

/** The claim document's runs after a change of one sheet's rows or close block: acknowledgements of its active runs removed. */
export function afterDraftChange<R extends { sheetId?: unknown; supersededByRunId?: unknown; withdrawnAt?: unknown }>(
  runs: readonly R[],
  sheetId: string,
  rows?: readonly CaptureRow[],
): R[] {
  return runs.map((r) => {
    if (r.sheetId !== sheetId || !isActiveImportRun(r as unknown as ImportRun)) return r;
    const run = r as unknown as ImportRun;
    const synced = rows ? syncReviewWithRows(run, rows) : run;
    return withoutAcknowledgement(synced) as unknown as R;
  });
}

/**
 * The document after a change of one sheet's capture rows or close block:
 * the acknowledgements of the sheet's active runs removed, and with the rows
 * given the reviews brought up to date with them.
 */
export function withoutSheetAcknowledgements<D extends { weeklyPdfImports: unknown[] }>(doc: D, sheetId: string, rows?: readonly CaptureRow[]): D {
  const runs = doc.weeklyPdfImports as ImportRun[];
  const next = afterDraftChange(runs, sheetId, rows);
  return next.some((r, i) => r !== runs[i]) ? { ...doc, weeklyPdfImports: next } : doc;
}

// ---- Fingerprint, acknowledgement and the gate ----

const reviewTuple = (field: string, r: FieldReview | undefined): unknown[] => [
  field,
  r?.acceptedValue ?? null,
  r?.reviewState ?? 'unreadable',
  r?.reviewedBy ?? null,
  r?.reviewedAt ?? null,
];

/** The reviewed draft as one text: rows, their reviews, the close page and the close block. */
export function draftFingerprint(rows: readonly CaptureRow[], run: ImportRun | undefined, closeBlock: SheetCloseBlock | null | undefined): string {
  const ordered = [...rows].sort((a, b) => a.rowNumber - b.rowNumber || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  const body: Record<string, unknown> = {
    rows: ordered.map((r) => ({
      id: r.id,
      sheetId: r.sheetId,
      rowNumber: r.rowNumber,
      date: r.date,
      time: r.time ?? '',
      assetCode: r.assetCode,
      litres: r.litres,
      meterReading: r.meterReading ?? null,
      operatorCode: r.operatorCode,
      activityCode: r.activityCode,
      locationCode: r.locationCode,
      voided: r.voided,
      voidInitials: r.voidInitials,
      replacesRowId: r.replacesRowId ?? null,
      importRunId: r.importRunId ?? null,
      notes: r.notes,
    })),
  };
  if (run) {
    body.rowReviews = [...(run.rows ?? [])]
      .sort((a, b) => a.printedRowNumber - b.printedRowNumber)
      .map((e) => [e.printedRowNumber, e.captureRowId, ROW_FIELDS.map((f) => reviewTuple(f, e.fields[f]))]);
  }
  body.close = CLOSE_FIELDS.map((f) => reviewTuple(f, run?.close?.fields[f]));
  body.closeBlock = closeBlock
    ? { mode: closeBlock.mode, physicalClosingLitres: closeBlock.physicalClosingLitres, dipAt: closeBlock.dipAt, foremanSignaturePresent: closeBlock.foremanSignaturePresent }
    : null;
  return JSON.stringify(body);
}

/** The statement an acknowledgement of the run would carry now. */
export function acknowledgementStatement(run: ImportRun): string {
  const read = allReviews(run).some(
    (r) => String(r.rawSuggestion ?? '').trim() !== '' || (r.acceptedValue !== null && r.acceptedValue !== undefined && r.reviewState !== 'corrected'),
  );
  return read ? STATEMENT_AUTOMATIC : STATEMENT_HAND_ENTRY;
}

export const pendingMessage = (k: number): string => `${plural(k, 'accepted imported field')} still need explicit confirmation or correction.`;

export type Acknowledgement = { ok: true; run: ImportRun } | { ok: false; message: string; run: ImportRun };

export function acknowledgeImport(run: ImportRun, rows: readonly CaptureRow[], reviewer: string, at: string, closeBlock: SheetCloseBlock | null | undefined): Acknowledgement {
  if (reviewer.trim() === '') return { ok: false, message: REVIEWER_MISSING, run };
  const synced = syncReviewWithRows(run, rows);
  const k = pendingCount(synced);
  if (k > 0) return { ok: false, message: pendingMessage(k), run: synced };
  return {
    ok: true,
    run: {
      ...synced,
      acknowledgement: {
        statement: acknowledgementStatement(synced),
        reviewer: reviewer.trim(),
        acknowledgedAt: at,
        reviewedDraftFingerprint: draftFingerprint(rows, synced, closeBlock),
      },
    },
  };
}

export const GATE_AMBIGUOUS = 'The imported draft has ambiguous or missing review provenance.';
export const GATE_OLDER_RUN = 'The imported draft contains rows from an older import run.';

export type ImportGate = { ok: true; reviewRequired: boolean; run?: ImportRun } | { ok: false; reviewRequired: true; message: string; run?: ImportRun };

export function importGate(sheetId: string, rows: readonly CaptureRow[], runs: readonly ImportRun[], closeBlock: SheetCloseBlock | null | undefined): ImportGate {
  const sheetRows = rows.filter((r) => r.sheetId === sheetId);
  const active = runs.filter((r) => r.sheetId === sheetId && isActiveImportRun(r));
  if (active.length === 0 && !sheetRows.some((r) => nonEmptyText(r.importRunId))) return { ok: true, reviewRequired: false };
  if (active.length !== 1) return { ok: false, reviewRequired: true, message: GATE_AMBIGUOUS };
  const run = active[0]!;
  const closed = (message: string): ImportGate => ({ ok: false, reviewRequired: true, message, run });
  if (sheetRows.some((r) => nonEmptyText(r.importRunId) && r.importRunId !== run.id)) return closed(GATE_OLDER_RUN);
  const dateless = activeRows(sheetRows)
    .filter((r) => r.importRunId === run.id && !isCalendarDate(String(r.date ?? '').trim()))
    .sort((a, b) => a.rowNumber - b.rowNumber)[0];
  if (dateless) return closed(`Row ${dateless.rowNumber}: enter a valid date before posting the imported draft.`);
  const ack = run.acknowledgement;
  const current =
    ack !== undefined &&
    ACKNOWLEDGEMENT_STATEMENTS.includes(ack.statement) &&
    nonEmptyText(ack.reviewer) &&
    pendingCount(run) === 0 &&
    ack.reviewedDraftFingerprint === draftFingerprint(sheetRows, run, closeBlock);
  return current ? { ok: true, reviewRequired: true, run } : closed(acknowledgementStatement(run));
}

export type PaperTotal =
  | { kind: 'match' | 'mismatch'; paperLitres: number; capturedLitres: number; differenceLitres: number }
  | { kind: 'unavailable'; capturedLitres: number };

export function paperTotalCheck(run: ImportRun | undefined, rows: readonly CaptureRow[]): PaperTotal {
  const capturedMl = captureTotals(rows).litresMl;
  const capturedLitres = capturedMl / 1000;
  const paper = run?.close?.fields.paperIssuedLitres?.acceptedValue;
  if (typeof paper !== 'number' || !Number.isFinite(paper)) return { kind: 'unavailable', capturedLitres };
  const paperMl = Math.round(paper * 1000);
  const differenceLitres = (capturedMl - paperMl) / 1000;
  return { kind: capturedMl === paperMl ? 'match' : 'mismatch', paperLitres: paper, capturedLitres, differenceLitres };
}

export const PAPER_TOTAL_TEXT: Record<PaperTotal['kind'], string> = {
  match: 'The captured rows reconcile to the paper.',
  mismatch: 'Check the flagged rows or the paper total.',
  unavailable: 'Enter the paper total to compare.',
};
