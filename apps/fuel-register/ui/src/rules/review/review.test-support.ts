// A returned three-page sheet (two issue pages, the close page) of the test
// company, the import run and evidence record a reading would hand over,
// and candidates built in one line each.

import type { CaptureRow } from '../capture/captureRows';
import { NOW, sheetOf, testDocument, withSheets } from '../capture/testDocument';
import type { DieselDocument } from '../../document/claimDocument';
import type { WeeklySheet } from '../sheets/weeklySheet';
import { applyImportRun, type EvidenceRecordLike } from './applyImport';
import type { CloseCandidateSet, FieldCandidateLike, ImportRun, ReviewConfidence, RowCandidateSet } from './importRun';

export const SHEET_RECORD = 'sheet-1';
export const AT = NOW.toISOString();

export function returnedSheet(status: WeeklySheet['status'] = 'InField'): WeeklySheet {
  return sheetOf(SHEET_RECORD, '2026-W28', status);
}

export function docWith(rows: CaptureRow[] = [], status: WeeklySheet['status'] = 'InField'): DieselDocument {
  return withSheets(testDocument(), [returnedSheet(status)], rows);
}

export const digest = (letter: string): string => letter.repeat(64);

export function runFor(id: string, sha: string, fields: Partial<ImportRun> = {}): ImportRun {
  const sheet = returnedSheet();
  return {
    id,
    sheetId: SHEET_RECORD,
    printedSheetId: sheet.identity.sheetId,
    formVersion: sheet.identity.formVersion,
    pageNumbers: [1, 2, 3],
    sha256: sha,
    importedAt: AT,
    rows: [],
    ...fields,
  };
}

export function evidenceFor(sha: string, fields: Partial<EvidenceRecordLike> = {}): EvidenceRecordLike {
  return {
    id: `ev-weekly-pdf-${sha.slice(0, 24)}`,
    kind: 'weekly_sheet_pdf',
    sha256: sha,
    sheetId: returnedSheet().identity.sheetId,
    pageNumbers: [1, 2, 3],
    localPath: '/data/entities/c1/evidence/x.pdf',
    ...fields,
  };
}

/** A reading of one cell: high confidence and a confident status unless told otherwise. */
export function cand(value: FieldCandidateLike['value'], page: number, row: number | undefined, extra: Partial<FieldCandidateLike> = {}): FieldCandidateLike {
  const confidence: ReviewConfidence = extra.confidence ?? 'high';
  return {
    value,
    confidence,
    rawSuggestion: value === null || value === undefined ? '' : String(value),
    source: { pageNumber: page, ...(row !== undefined ? { rowNumber: row } : {}), region: 'v3.issue.cell' },
    suggestionStatus: confidence === 'high' ? 'high_confidence_suggestion' : 'review_required',
    validationWarnings: [],
    ...extra,
  };
}

export const rowCands = (rowNumber: number, fields: RowCandidateSet['fields']): RowCandidateSet => ({ rowNumber, fields });
export const closeCands = (fields: CloseCandidateSet['fields']): CloseCandidateSet => ({ pageNumber: 3, fields });

/** The document after one confirmed application of the run; throws when it was not applied. */
export function applied(
  doc: DieselDocument,
  run: ImportRun,
  rows: RowCandidateSet[] = [],
  close: CloseCandidateSet | null = null,
): { doc: DieselDocument; run: ImportRun; rows: CaptureRow[] } {
  const result = applyImportRun(doc, SHEET_RECORD, run, evidenceFor(run.sha256), rows, close, true);
  if (result.status !== 'applied') throw new Error(`not applied: ${result.status} ${'message' in result ? result.message : ''}`);
  return { doc: result.document, run: result.run, rows: result.rows };
}
