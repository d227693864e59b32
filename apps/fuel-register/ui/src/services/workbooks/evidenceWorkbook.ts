// The accountant evidence workbook's file: its name, its packing with every
// entry stamped with the generation time, its save through the native core,
// and the export event recorded once the save succeeded.

import { statusText } from '../../rules/status/badges';
import type ExcelJS from 'exceljs';
import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { writeFinishedWorkbook } from '@ledvik/ui-shared/workbook/finishing';
import type { DieselDocument, StoredRecord } from '../../document/claimDocument';
import { cleanWorkbookCells, dateValue } from './workbookLayout';
import { failureText } from '@ledvik/ui-shared/failure';

export const EXPORT_DIESEL_EVIDENCE_WORKBOOK_COMMAND = 'export_diesel_evidence_workbook';
export const WORKBOOK_MIME_TYPE = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

export const NO_WORKBOOK_DATA = 'Workbook export produced no data.';
export const NATIVE_SAVE_FAILED = 'The native workbook save failed.';
export const INVALID_NATIVE_PATH = 'The native workbook export returned an invalid save path.';
export const WORKBOOK_CANCELLED = 'Workbook export cancelled. No export event was recorded.';
export const WORKBOOK_FAILED = 'Could not generate the accountant evidence workbook.';

export type WorkbookMode = 'final' | 'draft';

/** One part of the workbook's file name made safe: letters, digits and single underscores, at most 80 characters. */
export function sanitizeWorkbookFilenamePart(value: string, fallback: 'business' | 'period'): string {
  const cleaned = value
    .normalize('NFKD')
    .replace(/[\p{Cc}<>:"/\\|?*]+/gu, ' ')
    .replace(/[^\p{L}\p{N}._ -]+/gu, ' ')
    .trim()
    .replace(/[. ]+$/u, '')
    .replace(/[\s.-]+/gu, '_')
    .replace(/_+/g, '_')
    .slice(0, 80);
  return cleaned === '' ? fallback : cleaned;
}

export interface WorkbookNameParts {
  businessName: string;
  period: { label?: string; startDate: string; endDate: string } | null | undefined;
  mode: WorkbookMode;
}

/** "Ledvik_Diesel_Evidence_<business>_<period>.xlsx", "_DRAFT" before the ending for a draft. */
export function documentWorkbookFilename({ businessName, period, mode }: WorkbookNameParts): string {
  const periodText = period ? (period.label && period.label.trim() !== '' ? period.label : `${period.startDate}_${period.endDate}`) : '';
  const business = sanitizeWorkbookFilenamePart(businessName, 'business');
  const periodPart = sanitizeWorkbookFilenamePart(periodText, 'period');
  return `Ledvik_Diesel_Evidence_${business}_${periodPart}${mode === 'draft' ? '_DRAFT' : ''}.xlsx`;
}

/** The written book as its file: cells cleaned, re-packed with every entry at the generation time. */
export async function packDocumentWorkbook(book: ExcelJS.Workbook, generatedAt: string): Promise<Uint8Array> {
  cleanWorkbookCells(book);
  return writeFinishedWorkbook(book, {}, { entryTime: dateValue(generatedAt) ?? new Date(0) });
}

/** How the page reaches the native command (the shell hands it over): named arguments, one of them perhaps raw bytes. */
export type WorkbookCommandCall = (name: string, args: Record<string, unknown>) => Promise<unknown>;

/** Saves the bytes through the native save dialog; the saved path, or null when the user cancelled. */
export async function saveDocumentWorkbookBytesNative(
  bytes: Uint8Array,
  suggestedName: string,
  call: WorkbookCommandCall,
): Promise<string | null> {
  if (bytes.byteLength === 0) throw new Error(NO_WORKBOOK_DATA);
  let reply: unknown;
  try {
    // The file goes raw beside its name, never as a list of numbers four times its size.
    reply = await call(EXPORT_DIESEL_EVIDENCE_WORKBOOK_COMMAND, bytesArguments('bytes', bytes, { suggestedName }));
  } catch (error) {
    throw new Error(failureText(error, NATIVE_SAVE_FAILED));
  }
  if (reply === null) return null;
  if (typeof reply !== 'string' || reply.trim() === '') throw new Error(INVALID_NATIVE_PATH);
  return reply;
}

/** The recorded export (`claimSupportExportEvents`). */
export interface ClaimSupportExportEvent {
  id: string;
  periodId: string;
  mode: WorkbookMode;
  exportedAt: string;
  eligibilitySignoffEventId: string | null;
  vat201ReviewEventId: string | null;
  summarySnapshot: StoredRecord;
  filename: string;
  workbookInputFingerprint: string;
}

export const exportEventId = (generatedAt: string, periodId: string): string =>
  `claim-export-${generatedAt}-${periodId === '' ? 'no-period' : periodId}`;

/** The document with the event appended; a final export also sets `checklist.exportedAt`. */
export function recordWorkbookExport(doc: DieselDocument, event: ClaimSupportExportEvent): DieselDocument {
  const events = Array.isArray(doc.claimSupportExportEvents) ? doc.claimSupportExportEvents : [];
  const next: DieselDocument = { ...doc, claimSupportExportEvents: [...events, event] };
  if (event.mode === 'final') next.checklist = { ...(doc.checklist ?? {}), exportedAt: event.exportedAt };
  return next;
}

/** What the exports page says once a save succeeded. */
export function workbookExportedText(filename: string, savedPath: string | null, mode: WorkbookMode, periodStatus: string | null): string {
  const where = savedPath ? ` at ${savedPath}` : '';
  const status = periodStatus && periodStatus.trim() !== '' ? statusText(periodStatus).toLowerCase() : 'unchanged';
  return `${filename} was generated${where} and its ${mode} export event was recorded. Period status remains ${status}.`;
}
