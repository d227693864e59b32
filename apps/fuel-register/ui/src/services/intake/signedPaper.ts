// The capture screen's "Signed paper on file": the evidence records kept for
// a sheet (superseded ones as history, then the one in force) and the
// correction of a wrongly filed scanned page, which keeps the old record as
// superseded history and files a managed copy of the correct PDF in its place.

import type { DieselDocument, StoredRecord } from '../../document/claimDocument';
import { isReturnedSheetEvidenceKind, mimeTypeForPath, type ManagedEvidenceResult } from './files';
import type { PageIdentity } from '../../rules/intake/pages';
import { failureMessage } from './wizard/wizardTexts';
import { correctScanPageEvidence, type ScanPageEvidence, type SheetIdentity } from '../interpretation/scanEvidence';
import { activeRunOf } from '../../rules/review/applyImport';
import { importRunsOf } from '../../rules/review/importRun';
import type { WeeklySheet } from '../../rules/sheets/weeklySheet';

/** The members of an evidence record the section reads; a stored record may hold any of them. */
interface EvidenceLike {
  id?: unknown;
  kind?: unknown;
  sheetId?: unknown;
  pageNumber?: unknown;
  localPath?: unknown;
  originalFilename?: unknown;
  notes?: unknown;
  identitySource?: unknown;
  status?: unknown;
  supersededAt?: unknown;
  supersededReason?: unknown;
  qualityWarnings?: unknown;
}

const text = (v: unknown): string => (typeof v === 'string' ? v : '');
const fileName = (path: string): string => path.split(/[\\/]/).pop() ?? path;

export interface FiledRecord {
  id: string;
  /** "Attached file: …" or the paper reference. */
  description: string;
}

export interface SignedPaper {
  /** Superseded records, shown struck through with what replaced them. */
  superseded: (FiledRecord & { note: string })[];
  /** The record in force, with its identity and quality lines. */
  active: (FiledRecord & { lines: string[]; scanned: boolean }) | null;
}

export const SIGNED_PAPER_INTRO = 'The import files the signed PDF as append-only evidence itself. This is the record it kept.';
export const CORRECTION_INTRO = 'The current record is kept as history and marked superseded; the correct PDF becomes the active evidence. Its identity is read from the file.';
export const CORRECTION_DIALOG = { title: 'Choose the correct signed weekly-sheet PDF', filter: { name: 'PDF document', extensions: ['pdf'] } } as const;
const IDENTITY_READ = 'Identity read from the PDF.';

function describe(record: EvidenceLike): string {
  const path = text(record.localPath).trim();
  if (path !== '') return `Attached file: ${text(record.originalFilename).trim() || fileName(path)}`;
  const notes = text(record.notes).trim();
  return `Signed paper-sheet reference recorded${notes === '' ? '.' : `: ${notes}`}`;
}

/** The evidence of one sheet, or null when it has none. */
export function signedPaperOf(doc: DieselDocument, sheet: WeeklySheet): SignedPaper | null {
  const printed = sheet.identity.sheetId;
  const records = (doc.evidence as unknown as EvidenceLike[]).filter((r) => r && typeof r === 'object' && text(r.sheetId) === printed && text(r.id) !== '');
  if (records.length === 0) return null;
  const superseded = records
    .filter((r) => r.status === 'superseded')
    .map((r) => ({
      id: text(r.id),
      description: describe(r),
      note: `Superseded ${text(r.supersededAt).slice(0, 10)} — ${text(r.supersededReason).trim() || 'corrected'}. Replaced by the record below.`, // stored form
    }));
  const inForce = records.filter((r) => r.status !== 'superseded');
  const run = activeRunOf(importRunsOf(doc), sheet.id);
  const record =
    (run ? inForce.find((r) => r.id === run.evidenceId) : undefined) ??
    [...inForce].reverse().find((r) => isReturnedSheetEvidenceKind(text(r.kind))) ??
    inForce.find((r) => r.kind === 'scan_page' && r.pageNumber === 1);
  if (!record) return { superseded, active: null };
  const warnings = Array.isArray(record.qualityWarnings) ? record.qualityWarnings.length : 0;
  const lines = [
    record.identitySource === 'unverified' ? 'Identity unverified — the sheet identity was not read from the file. Check it matches this sheet.' : IDENTITY_READ,
    ...(warnings > 0 ? [`Review note: this evidence has ${warnings} file-quality warning${warnings === 1 ? '' : 's'}.`] : []),
  ];
  return { superseded, active: { id: text(record.id), description: describe(record), lines, scanned: record.kind === 'scan_page' } };
}

// ---- Correcting a scanned page ----

export interface CorrectionServices {
  /** The paths chosen in the one-file open dialog, an empty list when none was usable, or null when nothing was chosen. */
  choosePdf(): Promise<string[] | null>;
  readPdf(path: string): Promise<Uint8Array>;
  /** The file's digest and the identity of its first page (null when it could not be read). */
  inspect(bytes: Uint8Array): Promise<{ sha256: string; identity: PageIdentity | null }>;
  store(path: string, sha256: string): Promise<ManagedEvidenceResult>;
  now(): Date;
}

export type CorrectionOutcome =
  | { kind: 'none' }
  | { kind: 'refused'; message: string }
  | { kind: 'corrected'; message: string; change: (latest: DieselDocument) => DieselDocument };

const REASON_REQUIRED = 'Give a short reason for the correction.';

const identityOf = (sheet: WeeklySheet): SheetIdentity => ({
  sheetId: sheet.identity.sheetId,
  businessCode: sheet.identity.businessCode,
  tankCode: sheet.identity.tankCode,
  isoWeek: sheet.identity.isoWeek,
  formVersion: sheet.identity.formVersion,
});

/** Files the correct PDF in place of the scanned-page record `recordId`; the old record stays as superseded history. */
export async function correctSignedPaper(doc: DieselDocument, sheet: WeeklySheet, recordId: string, reason: string, services: CorrectionServices): Promise<CorrectionOutcome> {
  if (reason.trim() === '') return { kind: 'refused', message: REASON_REQUIRED };
  const chosen = await services.choosePdf();
  if (chosen === null) return { kind: 'none' };
  const path = chosen[0]?.trim() ?? '';
  if (path === '') return { kind: 'refused', message: 'No file was selected.' };
  if (!/\.pdf$/i.test(path)) return { kind: 'refused', message: 'Choose a PDF file for this weekly-sheet workflow.' };
  const name = fileName(path);
  try {
    const bytes = await services.readPdf(path);
    const { sha256, identity } = await services.inspect(bytes);
    const decoded: SheetIdentity | null = identity
      ? { sheetId: identity.sheetId, businessCode: identity.businessCode, tankCode: identity.tankCode, isoWeek: identity.isoWeek, ...(identity.formVersion ? { formVersion: identity.formVersion } : {}) }
      : null;
    const at = services.now();
    const id = `ev-${at.getTime()}`;
    const correct = (evidence: readonly StoredRecord[], localPath: string) =>
      correctScanPageEvidence(
        evidence as unknown as ScanPageEvidence[],
        recordId,
        { id, path: localPath, mimeType: mimeTypeForPath(path), target: identityOf(sheet), formVersion: 'v3', decoded, createdAt: at.toISOString() },
        reason,
      );
    // The rules first, on the chosen file, so a refused correction leaves no managed copy behind.
    const dry = correct(doc.evidence, path);
    if (!dry.ok) return { kind: 'refused', message: dry.error };
    const stored = await services.store(path, sha256);
    const change = (latest: DieselDocument): DieselDocument => {
      const done = correct(latest.evidence, stored.managedPath);
      if (!done.ok) return latest;
      const evidence = done.value.map((r) => (r.id === id ? { ...r, originalFilename: stored.originalFilename } : r));
      return { ...latest, evidence: evidence as unknown as StoredRecord[], updatedAt: at.toISOString() };
    };
    return {
      kind: 'corrected',
      change,
      message: `Corrected: the previous record is superseded (kept as history) and ${name} is now the active evidence. ${
        decoded ? IDENTITY_READ : "The PDF's identity could not be read — recorded as unverified; check the file matches this sheet."
      }`,
    };
  } catch (error) {
    return { kind: 'refused', message: `Could not correct the filed evidence: ${failureMessage(error) || String(error)}` };
  }
}
