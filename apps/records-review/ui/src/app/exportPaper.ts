// The Excel export of the conclusion stage: always from the paper as
// stored, read again just before, and only while nothing unsaved or saving
// could make the file differ from what is on disk. The stored paper is read
// as its JSON text and goes to the builder as it is: the window never holds
// a second copy of the paper beside the one it shows.

import type { CommandClient } from './clientTypes';
import type { Engagement, Paper } from '../records';
import type { SaveStatus, SaveTracker } from './saveTracker';

export const exportTexts = {
  saveFirst: 'Save this paper before exporting its Excel working paper.',
  storedChanged: 'The saved paper changed. Reopen it and save your latest work before exporting.',
  changedWhilePreparing: 'The paper changed while the Excel file was being prepared. Save it and export again.',
  failed: 'The Excel working paper could not be exported.',
  exported: (path: string) => `Excel working paper exported to ${path}`,
} as const;

/** Whether the export button is off: nothing to export, or edits not yet on disk. */
export function exportDisabled(engagement: Engagement | null, paper: Paper | null, status: SaveStatus, tracker: SaveTracker): boolean {
  return !engagement || !paper || status !== 'saved' || tracker.dirty || tracker.pending > 0;
}

/** A failure raised here rather than by a native command: its text is shown as it stands. */
class ExportRefusal extends Error {}

export interface ExportHooks {
  api: Pick<CommandClient, 'available' | 'loadPaperText' | 'exportRecordsReviewPaper'>;
  /** The workbook of the stored paper's text, or null when that paper is not at `revision`. */
  build: (engagement: Engagement, stored: Uint8Array, revision: number) => Promise<Uint8Array | null>;
  fileName: (engagement: Engagement) => string;
  isCurrent: (tracker: SaveTracker) => boolean;
  setProblem: (text: string | null) => void;
  setExporting: (exporting: boolean) => void;
  setNotice: (text: string | null) => void;
}

export async function exportPaper(
  state: { engagement: Engagement | null; paper: Paper | null; status: SaveStatus; tracker: SaveTracker },
  hooks: ExportHooks,
): Promise<void> {
  const { engagement, paper, tracker: t } = state;
  if (!hooks.api.available || exportDisabled(engagement, paper, state.status, t) || !engagement || !paper) {
    hooks.setProblem(exportTexts.saveFirst);
    return;
  }
  const revision = paper.revision;
  const edits = t.edits;
  const moved = () => !hooks.isCurrent(t) || t.edits !== edits || t.dirty;
  hooks.setExporting(true);
  hooks.setNotice(null);
  try {
    let bytes: Uint8Array;
    try {
      const stored = await hooks.api.loadPaperText(engagement.clientName, engagement.yearEnd);
      if (stored === null || moved()) throw new ExportRefusal(exportTexts.storedChanged);
      // The builder reads the stored revision and builds nothing when it is not the one shown as saved.
      const built = await hooks.build(engagement, stored, revision);
      if (built === null) throw new ExportRefusal(exportTexts.storedChanged);
      bytes = built;
    } catch (failure) {
      if (failure instanceof ExportRefusal) throw failure;
      // The stored paper could not be read again, or the workbook not built.
      throw new ExportRefusal(failure instanceof Error && failure.message ? failure.message : exportTexts.failed);
    }
    if (moved()) throw new ExportRefusal(exportTexts.changedWhilePreparing);
    const path = await hooks.api.exportRecordsReviewPaper(bytes, hooks.fileName(engagement));
    if (path !== null && hooks.isCurrent(t)) {
      hooks.setProblem(null);
      hooks.setNotice(exportTexts.exported(path));
    }
  } catch (failure) {
    if (hooks.isCurrent(t)) hooks.setProblem(failure instanceof ExportRefusal ? failure.message : exportTexts.failed);
  } finally {
    if (hooks.isCurrent(t)) hooks.setExporting(false);
  }
}
