import { describe, expect, it } from 'vitest';
import { buildImportRun, buildManagedEvidence } from './importRecords';

const sha = 'ABCDEF0123456789abcdef0123456789abcdef0123456789abcdef0123456789';
const sheet = { sheetId: 'doc-sheet-1', printedSheetId: 'BOER-TA1-2026-W28', formVersion: 'v3', businessCode: 'BOER', tankCode: 'TA1', isoWeek: '2026-W28' };
const page = (n: number) => ({ filePageNumber: n, decodedPageNumber: n, identitySource: 'qr' as const, rotationDegrees: 0, widthPx: 10, heightPx: 7, renderDpi: 200, sourceSha256: sha, alignment: {} });
const summary = { pagesAligned: 2, occupiedRows: 1, suggestedFields: 5, highConfidenceSuggestions: 3, reviewRequiredFields: 2, unreadableFields: 0, voidSuggestions: 0, replacementSuggestions: 0, closeFieldsSuggested: 0 };

describe('import records', () => {
  it('names the run and its evidence from the primary file and records the model truly', () => {
    const run = buildImportRun({
      now: new Date(Date.UTC(2026, 6, 13, 8)),
      primary: { originalFilename: 'week.pdf', localPath: '/m/x.pdf', sha256: sha, sizeBytes: 123 },
      sheet,
      pages: [page(2), page(1)],
      recognitionDurationMs: 41.6,
      warnings: ['a', 'a', 'b'],
      summary,
    });
    expect(run).toMatchObject({
      schemaVersion: 1,
      id: `pdf-${Date.UTC(2026, 6, 13, 8)}-abcdef012345`,
      evidenceId: 'ev-weekly-pdf-abcdef0123456789abcdef01',
      pageNumbers: [1, 2],
      processingDurationMs: 0,
      extractorVersion: 'ledvik-weekly-pdf-handwriting-prefill-v1',
      recognitionMode: 'local_handwriting_prefill',
      recognition: {
        recognizerId: 'paddleocr',
        recognizerVersion: 'PP-OCRv4_mobile_rec',
        runtime: 'onnxruntime-web',
        runtimeVersion: '1.22.0',
        modelSizeBytes: 10822323,
        modelSha256: '06b3e6af6c59a1ba5d53790ed8c2e4b2de389870b6cf5a97f349f3412cb269c0',
        preprocessingVersion: 'ledvik-fixed-form-ink-v6',
        recognitionDurationMs: 42,
        warnings: ['a', 'b'],
      },
      recognitionSummary: summary,
    });
  });

  it.each([
    ['week.pdf', true, 'weekly_sheet_pdf', 'application/pdf', 'Managed local copy of a verified returned weekly-sheet PDF.'],
    ['photo.JPEG', true, 'weekly_sheet_photo', 'image/jpeg', 'Managed local copy of a verified returned weekly-sheet photo.'],
    ['page2.png', false, 'weekly_sheet_photo', 'image/png', 'Additional page of the same returned weekly sheet, stored with the import.'],
  ] as const)('%s → %s %s', (name, primary, kind, mimeType, notes) => {
    const record = buildManagedEvidence({
      file: { originalFilename: name, localPath: '', sha256: sha, sizeBytes: 5 },
      primary,
      pageNumbers: [3, 1],
      importRunId: 'pdf-1',
      sheet,
      createdAt: 't',
    });
    expect(record).toMatchObject({ kind, mimeType, notes, localPath: '__pending_managed_copy__', pageNumbers: [1, 3], sheetId: 'BOER-TA1-2026-W28', qualityWarnings: [] });
  });
});
