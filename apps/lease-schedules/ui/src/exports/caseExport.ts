// The case CSV export of a saved lease as the output panel offers it: when
// it may run, and what each answer of `export_lease_case_csv` shows.

import type { ReadinessCode, ResultReadiness } from '../records';

export type { ReadinessCode, ResultReadiness };

export interface LeaseCaseExportResult {
  status: 'saved' | 'cancelled' | 'blocked';
  path: string | null;
  blockReason: null | 'activeCompanyChanged' | 'leaseNotAvailableForCompany' | 'resultNotVerified';
  readinessCode: ReadinessCode | null;
  message: string | null;
}

const recalculate = 'Recalculate and save before using accounting exports.';
const review = 'Recalculate the lease or obtain technical review before using accounting outputs.';
const unsupported = { label: 'Saved calculation uses an unsupported version or context', correctiveAction: review };
const integrity = { label: 'Saved calculation failed integrity checks', correctiveAction: review };
const outOfDate = { label: 'Saved calculation is out of date', correctiveAction: recalculate };

/** The label and corrective action the page shows for each readiness code. */
export const readinessLabels: Record<ReadinessCode, { label: string; correctiveAction: string }> = {
  missingResult: { label: 'No saved calculation', correctiveAction: recalculate },
  danglingProvenance: { label: 'Saved calculation cannot be verified', correctiveAction: review },
  legacyUnverified: { label: 'Saved calculation not yet verified', correctiveAction: recalculate },
  unsupportedProvenanceSchema: unsupported,
  unsupportedResultSchema: unsupported,
  unsupportedFingerprintSchema: unsupported,
  unsupportedHashAlgorithm: unsupported,
  unsupportedEngineRevision: unsupported,
  unsupportedCurrency: unsupported,
  frameworkMismatch: unsupported,
  sourceRecordMismatch: integrity,
  resultIntegrityFailure: integrity,
  contextChanged: outOfDate,
  inputChanged: outOfDate,
  malformedResult: { label: 'Saved calculation cannot be verified', correctiveAction: review },
  verifiedCurrent: { label: 'Verified saved calculation', correctiveAction: '' },
  liveUnsavedPreview: { label: 'Unsaved preview', correctiveAction: recalculate },
};

export const exportBlockedText = 'Save and recalculate a verified result before exporting.';
export const exportOutsideDesktopText = 'Verified saved-result export is available in the desktop application.';

/** JSON with every object's keys sorted and undefined members dropped. */
export function canonicalJson(value: unknown): string {
  const sorted = (v: unknown): unknown => {
    if (Array.isArray(v)) return v.map((item) => (item === undefined ? null : sorted(item)));
    if (v !== null && typeof v === 'object') {
      const out: Record<string, unknown> = {};
      for (const key of Object.keys(v).sort()) {
        const member = (v as Record<string, unknown>)[key];
        if (member !== undefined) out[key] = sorted(member);
      }
      return out;
    }
    return v;
  };
  return JSON.stringify(sorted(value));
}

const sameJson = (a: unknown, b: unknown): boolean =>
  a !== undefined && b !== undefined && canonicalJson(a) === canonicalJson(b);

export interface ExportGuardInput {
  readiness: ResultReadiness | undefined;
  shownInput: unknown;
  shownResult: unknown;
  savedInput: unknown;
  savedResult: unknown;
}

/** The panel's export-blocked message, or null when the export may run. */
export function exportBlockedMessage(input: ExportGuardInput): string | null {
  const ready = input.readiness?.code === 'verifiedCurrent' && !input.readiness.blocking;
  return ready && sameJson(input.shownInput, input.savedInput) && sameJson(input.shownResult, input.savedResult)
    ? null
    : exportBlockedText;
}

export type ExportOutcome = { kind: 'success'; text: string } | { kind: 'error'; text: string } | { kind: 'none' };

/** What the panel shows for an answer of the command. */
export function caseExportOutcome(answer: LeaseCaseExportResult): ExportOutcome {
  if (answer.status === 'saved') {
    return { kind: 'success', text: answer.path ? `Case CSV saved to ${answer.path}` : 'Case CSV downloaded.' };
  }
  if (answer.status === 'cancelled') return { kind: 'none' };
  if (answer.readinessCode && answer.readinessCode !== 'verifiedCurrent') {
    const { label, correctiveAction } = readinessLabels[answer.readinessCode];
    return { kind: 'error', text: `${label}. ${correctiveAction}` };
  }
  if (answer.blockReason === 'resultNotVerified') return { kind: 'error', text: exportBlockedText };
  return { kind: 'error', text: `Export failed: ${answer.message ?? 'This saved result is not ready for export.'}` };
}

/** What the panel shows for a failed call. */
export const caseExportFailure = (text: string): ExportOutcome => ({ kind: 'error', text: `Export failed: ${text}` });
