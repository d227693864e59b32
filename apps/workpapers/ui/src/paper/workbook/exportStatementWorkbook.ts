// The statement paper's "Export Excel" action: the page's own refusals in
// their order, the workbook built on the page, then the export command,
// which checks the bytes and saves them where the user chooses. The window
// calls it with what it holds and shows the outcome's message.
//
//   const outcome = await exportStatementWorkbook({ paper, engagement, kind, api, hasPendingAmountEdit, saveQueueCaughtUp });
//   if (outcome.message !== null) show(outcome.message);

import { differencesExportRefusal } from '../amounts';
import type { StatementKindTexts } from '../kinds';
import { ppeExportRefusal } from '../ppe';
import type { Paper } from '../records';
import type { PaperApi } from '../../paperApi';
import { buildStatementWorkbook, statementWorkbookName, type WorkbookEngagement } from './statementWorkbook';

export const exportTexts = {
  pendingEdit: 'Finish or undo the amount edit before exporting.',
  retrySave: 'Retry saving this paper before exporting.',
  failed: 'The Excel working paper could not be exported.',
} as const;

export interface ExportRequest {
  paper: Paper;
  engagement: WorkbookEngagement;
  kind: StatementKindTexts;
  api: Pick<PaperApi, 'exportWorkingPaper'>;
  /** Whether an amount edit is still open on the page; asked before and after each of the first checks. */
  hasPendingAmountEdit: () => boolean;
  /** Whether the save queue has sent and stored the last change. */
  saveQueueCaughtUp: () => boolean;
  /** The clock the "Exported" line reads (local time). */
  now?: () => Date;
}

export type ExportOutcome =
  | { kind: 'saved'; path: string; message: string }
  | { kind: 'cancelled'; message: null }
  | { kind: 'refused'; message: string };

const refused = (message: string): ExportOutcome => ({ kind: 'refused', message });

const twoDigits = (n: number): string => String(n).padStart(2, '0');

/** The message of a failed command, or the page's own sentence when it has none. */
function failureMessage(failure: unknown): string {
  if (typeof failure === 'object' && failure !== null && 'message' in failure) {
    const message = (failure as { message: unknown }).message;
    if (typeof message === 'string' && message.trim() !== '') return message;
  }
  return exportTexts.failed;
}

export async function exportStatementWorkbook(request: ExportRequest): Promise<ExportOutcome> {
  const { paper, engagement, kind, api } = request;
  if (request.hasPendingAmountEdit()) return refused(exportTexts.pendingEdit);
  const differences = differencesExportRefusal(paper);
  if (differences !== null) return refused(differences);
  if (request.hasPendingAmountEdit()) return refused(exportTexts.pendingEdit);
  if (kind.id === 'ppe') {
    const ppe = ppeExportRefusal(paper);
    if (ppe !== null) return refused(ppe);
  }
  if (request.hasPendingAmountEdit()) return refused(exportTexts.pendingEdit);
  if (!request.saveQueueCaughtUp()) return refused(exportTexts.retrySave);
  let answer: unknown;
  try {
    const built = await buildStatementWorkbook(engagement, paper, kind);
    if (!built.ok) return refused(built.message);
    const evidence = paper.legacyAlignmentPopulation === undefined ? undefined : paper;
    answer = await api.exportWorkingPaper(built.bytes, statementWorkbookName(engagement, kind), evidence);
  } catch (failure) {
    return refused(failureMessage(failure));
  }
  if (answer === null || answer === undefined) return { kind: 'cancelled', message: null };
  if (typeof answer !== 'string') return refused(exportTexts.failed);
  const at = (request.now ?? (() => new Date()))();
  return { kind: 'saved', path: answer, message: `Exported to ${answer} at ${twoDigits(at.getHours())}:${twoDigits(at.getMinutes())}.` };
}
