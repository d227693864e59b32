// "Save and export Excel" on the review page: the paper is saved first, the
// workbook is built from the saved paper (with the current ledger
// reconciliation) and offered for export. A refused build exports nothing;
// the paper stays saved either way.

import type { LedgerReconciliation } from '../rules/accounts';
import type { BalancePaper } from '../rules/document';
import type { LetterHost } from '../rules/letters';
import { buildBalanceWorkbook } from './balanceWorkbook';

export const exportedMessage = 'Saved paper exported.';
export const exportCancelledMessage = 'Paper saved; export cancelled.';
export const exportScopeNote = 'Incomplete papers export with their review points. Original source files and native print acceptance remain separate.';

export const workbookFileName = (paper: Pick<BalancePaper, 'kind'>): string => `${paper.kind}-working-paper.xlsx`;

export interface WorkbookOutcome {
  message: string;
  /** The place written, for "Saved to <path>" and "Open folder"; null when nothing was written. */
  path: string | null;
  /** The paper as it now stands on disk, when the save went through. */
  paper: BalancePaper | null;
  /** The save failed: whether the paper on disk changed is not known. */
  uncertainSave: boolean;
}

export async function saveAndExportWorkbook(paper: BalancePaper, ledger: LedgerReconciliation | null, host: Pick<LetterHost, 'save' | 'exportBytes'>): Promise<WorkbookOutcome> {
  const saved = await host.save(paper);
  if (!saved.ok) return { message: saved.message, path: null, paper: null, uncertainSave: true };
  const built = await buildBalanceWorkbook(saved.value.paper, ledger);
  if (!built.ok) return { message: built.message, path: null, paper: saved.value.paper, uncertainSave: false };
  const path = await host.exportBytes(workbookFileName(saved.value.paper), built.bytes);
  if (path === null) return { message: exportCancelledMessage, path: null, paper: saved.value.paper, uncertainSave: false };
  return { message: exportedMessage, path, paper: saved.value.paper, uncertainSave: false };
}
