// The user's side of a VAT201 import, apart from drawing: a chosen file read
// into a pending import or a failure with its guidance, the status line of
// each decision, confirming one pending import, and the year's batch with
// its order, counts and "Import all ready".

import { reopenClientAnnualPreparation } from '../../reconciliation/annual';
import { localUser, type VatClient } from '../../document/document';
import { periodLabel } from '../../periods/periods';
import { hasCoreValues, importVat201, planVat201Import, type ImportReason } from '../../period_import/periodImport';
import { extractVat201Text, parseVat201Text, type Confidence, type ExtractionErrorCode, type PdfTextReader } from '../../vat201/reading';
import type { Vat201Values } from '../../vat201/boxes';

export interface PendingImport {
  values: Vat201Values;
  warnings: string[];
  fileName: string;
  /** The target; empty when none could be found. */
  periodCode: string;
  detectedPeriodCode: string | null;
  selectedPeriodCode: string | null;
  periodMissing: boolean;
  alreadyImported: boolean;
  vatMismatch: boolean;
  reason: ImportReason | 'clean';
  canImportNow: boolean;
  parserConfidence: Confidence;
}

export type FailureKind = 'scanned' | 'protected' | 'invalid_pdf' | 'not_vat201' | 'too_large' | 'unexpected';

export interface ImportFailure {
  kind: FailureKind;
  fileName: string;
  detail: string;
  selectedPeriodCode: string | null;
  /** What happened in the reader's own words, shown in place of the guidance's summary. */
  reason?: string;
}

export interface FailureGuidance {
  title: string;
  summary: string;
  firstAction: string;
  checks: readonly string[];
}

export const failureGuidance: Record<FailureKind, FailureGuidance> = {
  scanned: {
    title: 'This PDF looks like a scan',
    summary: 'The pages are pictures, so Ledvik cannot select and read the printed VAT201 text yet.',
    firstAction: 'Download the original VAT201 PDF from SARS eFiling and upload that file instead of a printed-and-scanned copy.',
    checks: [
      'Open the PDF and try to select a line of text with your mouse.',
      'If no text can be selected, the file is image-only and needs OCR support.',
      'Do not type zero for a box that Ledvik could not read.',
    ],
  },
  protected: {
    title: 'This PDF is locked',
    summary: 'The file is password-protected or does not allow its text to be read.',
    firstAction: 'Save an unlocked copy from the trusted source, or download the VAT201 again from SARS eFiling.',
    checks: [
      'Confirm that the file opens without asking for a password.',
      'Use the original SARS PDF rather than a protected archive copy.',
      'Keep the protected original as source evidence if your file policy requires it.',
    ],
  },
  invalid_pdf: {
    title: 'This file is not a usable PDF',
    summary: 'The file is incomplete, damaged, or has a PDF structure that could not be opened safely.',
    firstAction: 'Download the VAT201 again and make sure the download finishes before uploading it.',
    checks: [
      'Open the file in a normal PDF reader first.',
      'Check that every page is present and readable.',
      'Upload the newly downloaded .pdf file, not a shortcut or renamed image.',
    ],
  },
  not_vat201: {
    title: 'Ledvik could not find a VAT201 in this PDF',
    summary: 'The file contains text, but it does not match a supported SARS VAT201 layout closely enough to import safely.',
    firstAction: 'Check that you selected the VAT201 declaration—not a VATSA statement, assessment, payment confirmation, or scan.',
    checks: [
      'Look for “VAT201”, the tax period, and the numbered VAT boxes.',
      'Download the original declaration from SARS eFiling if this is a print-to-PDF copy.',
      'If it is a genuine digital VAT201, keep it for review; this layout may need parser support.',
    ],
  },
  too_large: {
    title: 'This PDF unpacks to more than Ledvik reads',
    summary: 'The file holds more than Ledvik reads from one PDF.',
    firstAction: 'Download the VAT201 again from SARS eFiling: the declaration it produces is a small file.',
    checks: [
      'Check that you chose the VAT201 declaration and not another, larger document.',
      'Nothing in the file was run or saved, and no missing boxes were changed to zero.',
    ],
  },
  unexpected: {
    title: 'Ledvik could not open this PDF',
    summary: 'Something unexpected stopped the file before any VAT values could be imported.',
    firstAction: 'Try a fresh download of the original VAT201. If it fails again, keep the file for technical review.',
    checks: [
      'Confirm the file opens in a PDF reader.',
      'Use the original SARS-generated file where possible.',
      'No values were imported and no missing boxes were changed to zero.',
    ],
  },
};

export function failureKindOf(code: ExtractionErrorCode | undefined): FailureKind {
  if (code === 'image_only_or_no_text') return 'scanned';
  if (code === 'protected') return 'protected';
  if (code === 'invalid_pdf') return 'invalid_pdf';
  return 'unexpected';
}

export const noLayoutDetail = 'Could not identify a supported VAT201 layout.';

function messageOf(reason: unknown): string {
  if (reason instanceof Error) return reason.message;
  return typeof reason === 'string' ? reason : String(reason);
}

export type FileReading = { kind: 'pending'; pending: PendingImport } | { kind: 'failure'; failure: ImportFailure };

/** One chosen file as a pending import for the client, or the failure that stopped it; never throws. */
export async function readVat201File(
  file: { name: string; bytes: () => Promise<Uint8Array> },
  readPdf: PdfTextReader,
  client: VatClient,
  selectedPeriodCode: string | null,
): Promise<FileReading> {
  const fail = (kind: FailureKind, detail: string, reason?: string): FileReading => ({
    kind: 'failure',
    failure: { kind, fileName: file.name, detail, selectedPeriodCode, ...(reason === undefined ? {} : { reason }) },
  });
  try {
    const extracted = await extractVat201Text(await file.bytes(), readPdf);
    if (extracted.budgetRefusal !== undefined) return fail('too_large', extracted.error ?? extracted.budgetRefusal, extracted.budgetRefusal);
    if (extracted.error !== undefined) return fail(failureKindOf(extracted.errorCode), extracted.error);
    const reading = parseVat201Text(extracted.text);
    if (!reading.readable) return fail('not_vat201', reading.warnings[0] ?? noLayoutDetail);
    const plan = planVat201Import(client, {
      taxPeriod: reading.values.taxPeriod,
      vat201VatNumber: reading.values.vatNumber,
      selectedPeriodCode,
      hasCoreValues: hasCoreValues(reading.values),
    });
    return {
      kind: 'pending',
      pending: {
        values: reading.values,
        warnings: reading.warnings,
        fileName: file.name,
        periodCode: plan.periodCode,
        detectedPeriodCode: plan.detectedPeriodCode,
        selectedPeriodCode,
        periodMissing: plan.periodMissing,
        alreadyImported: plan.alreadyImported,
        vatMismatch: plan.vatMismatch,
        reason: plan.action === 'import_now' ? 'clean' : (plan.reason ?? 'clean'),
        canImportNow: plan.action === 'import_now',
        parserConfidence: reading.confidence,
      },
    };
  } catch (reason) {
    return fail('unexpected', messageOf(reason));
  }
}

/** The period as "Jun 2025 (202506)", or "—" without one. */
export function periodWithCode(code: string | null | undefined): string {
  return code === null || code === undefined || code === '' ? '—' : `${periodLabel(code)} (${code})`;
}

/** The picker's refusals of a file it was given: "<name> is larger than …. Nothing was read." or "Cannot read <path>: …". */
const chosenFileRefusal = /Nothing was read\.$|^Cannot read /;

export const importScreenMessages = {
  reading: 'Reading PDF…',
  stopped: 'VAT201 import stopped safely. Follow the PDF guidance shown on screen.',
  cancelled: 'Import cancelled.',
  noTarget: 'Cannot import: no target period.',
  noReason: 'Enter a replacement reason before replacing the existing VAT201.',
  alreadyImported: (code: string) => `Period ${code} already has a VAT201. Review the preview and choose replace or cancel.`,
  imported: (code: string) => `VAT201 for ${code} imported.`,
  // A chosen file the native core would not read (too large, gone) is
  // named by its own sentence; only the chooser's own failure says so.
  chooserFailed: (message: string) => (chosenFileRefusal.test(message) ? message : `Could not open the file chooser: ${message}`),
  batchCleared: 'Batch cleared.',
  batchDone: 'Every file in the batch has been dealt with.',
  batchUnreadable: (fileName: string) => `${fileName} could not be read. The rest of the batch is unaffected.`,
  readingMany: (n: number) => `Reading ${n} PDFs…`,
} as const;

/** The status line a pending import opens the preview with. */
export function pendingStatusMessage(pending: PendingImport): string {
  switch (pending.reason) {
    case 'replace':
      return importScreenMessages.alreadyImported(pending.periodCode);
    case 'missing_period':
      return `This VAT201 period (${pending.periodCode}) is outside the current financial year. Add it anyway?`;
    case 'vat_mismatch':
      return 'The VAT number on this VAT201 does not match the active client. Review the warning before importing.';
    case 'row_period_mismatch':
      return `This PDF appears to be for period ${pending.detectedPeriodCode ?? ''}, but you selected period ${pending.selectedPeriodCode ?? ''}.`;
    case 'missing_tax_period':
      return 'Tax period could not be read from the PDF. Review the preview before confirming the target period.';
    default:
      return `Parsed VAT201 for period ${pending.periodCode}. Confirm import below.`;
  }
}

export const missingTaxPeriodWarning = (code: string) => `Tax period could not be read from PDF. Imported into selected period ${code} by user confirmation.`;

export type ConfirmOutcome = { kind: 'refused'; message: string } | { kind: 'imported'; client: VatClient; periodId: string; periodCode: string };

/**
 * Confirms a pending import: into its target, or into the detected period
 * for a return chosen from another period's row; a replacement needs a
 * reason. The client comes back with its annual preparation reopened.
 */
export function confirmPendingImport(
  client: VatClient,
  pending: PendingImport,
  options: { replacementReason?: string; intoDetected?: boolean },
): ConfirmOutcome {
  const target = options.intoDetected === true ? (pending.detectedPeriodCode ?? '') : pending.periodCode;
  if (target === '') return { kind: 'refused', message: importScreenMessages.noTarget };
  const replacing = options.intoDetected !== true && pending.alreadyImported;
  const reason = (options.replacementReason ?? '').trim();
  if (replacing && reason === '') return { kind: 'refused', message: importScreenMessages.noReason };
  const warnings = pending.reason === 'missing_tax_period' ? [...pending.warnings, missingTaxPeriodWarning(target)] : [...pending.warnings];
  try {
    const result = importVat201(client, pending.values, {
      sourceFileName: pending.fileName,
      parseWarnings: warnings,
      replace: replacing,
      vatMismatch: pending.vatMismatch,
      targetPeriodCode: target,
      parserConfidence: pending.parserConfidence,
      replacementReason: replacing ? reason : null,
      actionBy: localUser,
    });
    if (!result.imported) return { kind: 'refused', message: importScreenMessages.alreadyImported(result.periodCode) };
    return {
      kind: 'imported',
      client: reopenClientAnnualPreparation(result.client, result.annualCoverageChanged),
      periodId: result.periodId,
      periodCode: result.periodCode,
    };
  } catch (reason) {
    return { kind: 'refused', message: messageOf(reason) };
  }
}

// ---- The year's batch --------------------------------------------------------------------------

export type BatchOutcome = 'waiting' | 'imported' | 'skipped';

export interface BatchEntry {
  id: string;
  fileName: string;
  pending: PendingImport | null;
  failure: ImportFailure | null;
  outcome: BatchOutcome;
}

export function batchEntry(position: number, reading: FileReading, fileName: string): BatchEntry {
  return {
    id: `bulk-${position}-${fileName}`,
    fileName,
    pending: reading.kind === 'pending' ? reading.pending : null,
    failure: reading.kind === 'failure' ? reading.failure : null,
    outcome: 'waiting',
  };
}

const unreadSortKey = '999999';

function sortKey(entry: BatchEntry): string {
  if (entry.pending === null) return unreadSortKey;
  return entry.pending.periodCode;
}

/** The entries by target period code as text: a read entry without a target first, an unread file after every period. */
export function sortBatch(entries: readonly BatchEntry[]): BatchEntry[] {
  return [...entries].sort((a, b) => {
    const x = sortKey(a);
    const y = sortKey(b);
    return x < y ? -1 : x > y ? 1 : 0;
  });
}

export function isReady(entry: BatchEntry): boolean {
  return entry.outcome === 'waiting' && entry.pending !== null && entry.pending.canImportNow;
}

export type BatchStatus = 'Could not be read' | 'Imported' | 'Skipped — nothing imported' | 'Ready to confirm' | 'Needs a decision';

export function batchStatus(entry: BatchEntry): BatchStatus {
  if (entry.outcome === 'imported') return 'Imported';
  if (entry.outcome === 'skipped') return 'Skipped — nothing imported';
  if (entry.pending === null) return 'Could not be read';
  return entry.pending.canImportNow ? 'Ready to confirm' : 'Needs a decision';
}

/** The entry's line: "<code> — <file name>", or the file name alone when no code was read. */
export function batchEntryLabel(entry: BatchEntry): string {
  const code = entry.pending?.periodCode ?? '';
  return code === '' ? entry.fileName : `${code} — ${entry.fileName}`;
}

export function batchReadMessage(entries: readonly BatchEntry[]): string {
  const n = entries.length;
  const unread = entries.filter((e) => e.pending === null).length;
  return `Read ${n} file${n === 1 ? '' : 's'}. ${unread > 0 ? `${unread} could not be read. ` : ''}Nothing has been imported yet — open each one below and confirm it.`;
}

export function batchHeading(entries: readonly BatchEntry[]): string {
  const n = entries.length;
  return `Batch import — ${n} ${n === 1 ? 'file' : 'files'} read`;
}

export function batchCounts(entries: readonly BatchEntry[]): string {
  const imported = entries.filter((e) => e.outcome === 'imported').length;
  const waiting = entries.filter((e) => e.outcome === 'waiting').length;
  return `${imported} imported · ${waiting} still to confirm`;
}

export function readyHint(entries: readonly BatchEntry[]): string {
  if (!entries.some((e) => e.outcome === 'waiting')) return 'Batch complete. Imported and skipped files are listed below.';
  const ready = entries.filter(isReady).length;
  if (ready === 0) return 'Every remaining file needs a decision.';
  return ready === 1
    ? `${ready} file goes straight into its own period. Nothing already imported is replaced.`
    : `${ready} files go straight into their own period. Nothing already imported is replaced.`;
}

export interface ImportAllOutcome {
  /** The client with the imports and its annual preparation reopened once; null when nothing was imported. */
  client: VatClient | null;
  entries: BatchEntry[];
  importedIds: string[];
  message: string;
}

/**
 * Imports every ready entry in list order into a working copy of the
 * client, each into its own target without replacing and without a
 * mismatch; an entry whose import fails stays waiting.
 */
export function importAllReady(client: VatClient, entries: readonly BatchEntry[]): ImportAllOutcome {
  let working = client;
  let scopeChanged = false;
  const importedIds: string[] = [];
  for (const entry of entries) {
    if (!isReady(entry)) continue;
    const pending = entry.pending!;
    try {
      const result = importVat201(working, pending.values, {
        sourceFileName: pending.fileName,
        parseWarnings: pending.warnings,
        replace: false,
        vatMismatch: false,
        targetPeriodCode: pending.periodCode,
        parserConfidence: pending.parserConfidence,
        actionBy: localUser,
      });
      // A period imported meanwhile (an earlier entry of the batch) is never
      // replaced: the entry stays waiting for its own decision.
      if (!result.imported) continue;
      working = result.client;
      scopeChanged ||= result.annualCoverageChanged;
      importedIds.push(entry.id);
    } catch {
      // Left waiting: the user opens it and sees why.
    }
  }
  const done = new Set(importedIds);
  const next = entries.map((e) => (done.has(e.id) ? { ...e, outcome: 'imported' as const } : e));
  const still = next.filter((e) => e.outcome === 'waiting');
  const k = importedIds.length;
  const names = still.map((e) => (e.pending !== null && e.pending.periodCode !== '' ? e.pending.periodCode : e.fileName)).join(', ');
  const message =
    still.length === 0
      ? `${k} imported. Every file in the batch has been written.`
      : `${k} imported · ${still.length} ${still.length === 1 ? 'still needs' : 'still need'} review: ${names}.`;
  return { client: k > 0 ? reopenClientAnnualPreparation(working, scopeChanged) : null, entries: next, importedIds, message };
}

/** The next waiting entry with a pending import after the one at `fromIndex` (wrapping to the start), or null. */
export function nextOpenEntry(entries: readonly BatchEntry[], fromIndex: number): BatchEntry | null {
  const waiting = (e: BatchEntry) => e.outcome === 'waiting' && e.pending !== null;
  for (let i = fromIndex + 1; i < entries.length; i += 1) if (waiting(entries[i]!)) return entries[i]!;
  for (let i = 0; i <= Math.min(fromIndex, entries.length - 1); i += 1) if (waiting(entries[i]!)) return entries[i]!;
  return null;
}

/** The pending import planned again against the client as it stands now (earlier imports change the decision). */
export function replanPending(client: VatClient, pending: PendingImport): PendingImport {
  try {
    const plan = planVat201Import(client, {
      taxPeriod: pending.values.taxPeriod,
      vat201VatNumber: pending.values.vatNumber,
      selectedPeriodCode: pending.selectedPeriodCode,
      hasCoreValues: hasCoreValues(pending.values),
    });
    return {
      ...pending,
      periodCode: plan.periodCode,
      detectedPeriodCode: plan.detectedPeriodCode,
      periodMissing: plan.periodMissing,
      alreadyImported: plan.alreadyImported,
      vatMismatch: plan.vatMismatch,
      reason: plan.action === 'import_now' ? 'clean' : (plan.reason ?? 'clean'),
      canImportNow: plan.action === 'import_now',
    };
  } catch {
    return pending;
  }
}

/** The waiting entries planned again against the client. */
export function replanBatch(client: VatClient, entries: readonly BatchEntry[]): BatchEntry[] {
  return entries.map((e) => (e.outcome === 'waiting' && e.pending !== null ? { ...e, pending: replanPending(client, e.pending) } : e));
}
