// The company backup handed to the background worker, and the worker's
// answer. The worker is handed the claim document and the company's
// retained files and builds what the page would: the selected period's
// claim figures, the thirteen sheets, the workbook's bytes and the check
// that reopens them; the bytes come back handed over, not copied.

import type { BackgroundAnswer } from '@ledvik/ui-shared/background/serve';
import type { DieselDocument } from '../../document/claimDocument';
import { retentionClaimFigures } from './retentionClaim';
import { buildDocumentRetentionWorkbookBytes, retentionFileBytes, type CollectedRetentionFile, type RetentionBuildStep } from './retentionWorkbook';

export type RetentionRequestBody = { kind: 'retention'; document: DieselDocument; files: readonly CollectedRetentionFile[]; now: Date };
export type RetentionRequest = RetentionRequestBody & { id: number };

export type BuiltRetention = { ok: true; bytes: Uint8Array } | { ok: false; message: string };
export type RetentionReply = BuiltRetention & { id: number };

export type RetentionProgress = { step: 'figures' } | { step: RetentionBuildStep };

/** The line the companies section shows under the removal's progress. */
export function retentionProgressText(progress: RetentionProgress): string {
  switch (progress.step) {
    case 'figures':
      return 'Working out the claim figures…';
    case 'sheets':
      return 'Laying out the backup sheets…';
    case 'workbook':
      return 'Writing the Excel workbook…';
    case 'checking':
      return 'Reopening the workbook to check it…';
  }
}

/** The workbook's proved bytes as the page builds them, each stage told as it begins. */
export async function builtRetentionWorkbook(
  document: DieselDocument,
  files: readonly CollectedRetentionFile[],
  now: Date,
  onProgress: (progress: RetentionProgress) => void = () => {},
): Promise<Uint8Array> {
  onProgress({ step: 'figures' });
  const claim = retentionClaimFigures(document, now);
  return buildDocumentRetentionWorkbookBytes(document, await retentionFileBytes(document, files), claim, now, (step) => onProgress({ step }));
}

/** The worker's answer to one request: the bytes, or the failure's message. */
export async function answerRetentionRequest(
  request: RetentionRequest,
  progress: (progress: RetentionProgress) => void,
): Promise<BackgroundAnswer<RetentionReply>> {
  try {
    const bytes = await builtRetentionWorkbook(request.document, request.files, request.now, progress);
    return { reply: { id: request.id, ok: true, bytes }, transfer: [bytes.buffer] };
  } catch (error) {
    return { reply: { id: request.id, ok: false, message: error instanceof Error ? error.message : String(error) }, transfer: [] };
  }
}
