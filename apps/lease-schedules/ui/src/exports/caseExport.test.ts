import { describe, expect, it } from 'vitest';
import { caseExportFailure, caseExportOutcome, exportBlockedMessage, readinessLabels, type LeaseCaseExportResult, type ReadinessCode } from './caseExport';
import { csvRow, guardCsvText } from './csv';

const answer = (extra: Partial<LeaseCaseExportResult>): LeaseCaseExportResult => ({
  status: 'blocked',
  path: null,
  blockReason: null,
  readinessCode: null,
  message: null,
  ...extra,
});

describe('the case export', () => {
  it('shows each answer', () => {
    expect(caseExportOutcome(answer({ status: 'saved', path: '/h/a.csv', readinessCode: 'verifiedCurrent' }))).toEqual({ kind: 'success', text: 'Case CSV saved to /h/a.csv' });
    expect(caseExportOutcome(answer({ status: 'saved', path: '' }))).toEqual({ kind: 'success', text: 'Case CSV downloaded.' });
    expect(caseExportOutcome(answer({ status: 'cancelled', readinessCode: 'verifiedCurrent' }))).toEqual({ kind: 'none' });
    expect(caseExportOutcome(answer({ blockReason: 'activeCompanyChanged', message: 'Active company changed. Refresh the workspace and try exporting again.' }))).toEqual({
      kind: 'error',
      text: 'Export failed: Active company changed. Refresh the workspace and try exporting again.',
    });
    expect(caseExportOutcome(answer({ blockReason: 'leaseNotAvailableForCompany' }))).toEqual({ kind: 'error', text: 'Export failed: This saved result is not ready for export.' });
    expect(caseExportOutcome(answer({ blockReason: 'resultNotVerified', readinessCode: 'verifiedCurrent' }))).toEqual({ kind: 'error', text: 'Save and recalculate a verified result before exporting.' });
    expect(caseExportFailure('Invalid save path.')).toEqual({ kind: 'error', text: 'Export failed: Invalid save path.' });
  });

  it('gives every readiness but the verified one its label and action', () => {
    const expected: Array<[ReadinessCode, string]> = [
      ['missingResult', 'No saved calculation. Recalculate and save before using accounting exports.'],
      ['danglingProvenance', 'Saved calculation cannot be verified. Recalculate the lease or obtain technical review before using accounting outputs.'],
      ['legacyUnverified', 'Saved calculation not yet verified. Recalculate and save before using accounting exports.'],
      ['unsupportedCurrency', 'Saved calculation uses an unsupported version or context. Recalculate the lease or obtain technical review before using accounting outputs.'],
      ['frameworkMismatch', 'Saved calculation uses an unsupported version or context. Recalculate the lease or obtain technical review before using accounting outputs.'],
      ['sourceRecordMismatch', 'Saved calculation failed integrity checks. Recalculate the lease or obtain technical review before using accounting outputs.'],
      ['inputChanged', 'Saved calculation is out of date. Recalculate and save before using accounting exports.'],
      ['malformedResult', 'Saved calculation cannot be verified. Recalculate the lease or obtain technical review before using accounting outputs.'],
      ['liveUnsavedPreview', 'Unsaved preview. Recalculate and save before using accounting exports.'],
    ];
    for (const [code, text] of expected) {
      expect(caseExportOutcome(answer({ blockReason: 'resultNotVerified', readinessCode: code, message: 'native' }))).toEqual({ kind: 'error', text });
    }
    expect(Object.keys(readinessLabels)).toHaveLength(17);
  });

  it('blocks unless the shown input and result are the saved ones', () => {
    const readiness = { code: 'verifiedCurrent' as const, severity: 'info' as const, blocking: false, explanation: '', correctiveAction: '' };
    const saved = { a: 1, b: { c: [1, 2], d: 'x' } };
    const base = { readiness, savedInput: saved, savedResult: saved };
    expect(exportBlockedMessage({ ...base, shownInput: { b: { d: 'x', c: [1, 2], e: undefined }, a: 1 }, shownResult: saved })).toBeNull();
    expect(exportBlockedMessage({ ...base, shownInput: { ...saved, a: 2 }, shownResult: saved })).toBe('Save and recalculate a verified result before exporting.');
    expect(exportBlockedMessage({ ...base, shownInput: saved, shownResult: undefined })).not.toBeNull();
    expect(exportBlockedMessage({ ...base, readiness: { ...readiness, blocking: true }, shownInput: saved, shownResult: saved })).not.toBeNull();
    expect(exportBlockedMessage({ ...base, readiness: { ...readiness, code: 'inputChanged' }, shownInput: saved, shownResult: saved })).not.toBeNull();
  });

  it('guards and quotes as the native files do', () => {
    expect(guardCsvText('=1+1')).toBe("'=1+1");
    expect(guardCsvText(' -5')).toBe("' -5");
    expect(guardCsvText('a-1')).toBe('a-1');
    expect(csvRow(['A, B', 'say "hi"', 'x'])).toBe('"A, B","say ""hi""",x');
  });
});
