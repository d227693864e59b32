// The records-review commands as the page calls them: the only module that
// names native commands or reaches the desktop shell. Every failure arrives
// as the record {code, message} and nothing more: the command's own error as
// the native core sends it, the unexpected-failure record for anything else,
// and outside the desktop shell one of two runtime-unavailable records, sent
// before any call.

import { commandCaller } from '@ledvik/ui-shared/commands/call';
import { bytesArguments } from '@ledvik/ui-shared/bytes';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import { unexpectedFailure, type Problem } from '@ledvik/ui-shared/failure';
import { closeWindow, installCloseGuard, type GuardedWindow } from '@ledvik/ui-shared/close';
import type { RecordsReviewCommandTable, RecordsReviewCommandTableName } from '../generated/commandTable';

import { openingUnavailable, savingUnavailable, type CommandError } from '../app/unavailable';
import type { CommandClient } from '../app/clientTypes';

export { openingUnavailable, savingUnavailable, type CommandError };
export type { CloseRequest, CommandClient, PickerHandoff } from '../app/clientTypes';

const reduced = (problem: Problem): CommandError => ({ code: problem.code, message: problem.message });

interface OpenDialog {
  title?: string;
  directory?: boolean;
  filters?: { name: string; extensions: string[] }[];
}

/** Builds the client over the bridge found at start (none in a plain browser). */
export function createCommandClient(
  bridge: LedvikBridge | undefined = currentBridge(),
  windowTarget?: GuardedWindow,
): CommandClient {
  const caller = commandCaller(bridge);
  const send = async <T>(name: string, args: Record<string, unknown>, unavailable: CommandError): Promise<T> => {
    try {
      return await caller<T>(name, args, unavailable);
    } catch (problem) {
      throw reduced(problem as Problem);
    }
  };
  const call = <N extends RecordsReviewCommandTableName>(
    name: N,
    args: RecordsReviewCommandTable[N]['args'],
    unavailable: CommandError = savingUnavailable,
  ): Promise<RecordsReviewCommandTable[N]['reply']> => send(name, args as Record<string, unknown>, unavailable);
  const pick = async (dialog: OpenDialog): Promise<string | null> => {
    if (!bridge) return null;
    const chosen = await send<unknown>('plugin:dialog|open', { ...dialog, multiple: false }, savingUnavailable);
    return typeof chosen === 'string' ? chosen : null;
  };
  const target = () => windowTarget ?? (window as unknown as GuardedWindow);

  return {
    available: bridge !== undefined,
    launcherClientChanged: () => call('launcher_client_changed', {}),
    adoptLauncherClient: async ({ clientName, yearEnd }) => {
      await call('adopt_launcher_client', { clientName, yearEnd });
    },
    loadPreparer: () => call('load_preparer', {}),
    savePreparer: async (preparer) => {
      await call('save_preparer', { preparer });
    },
    createEngagement: (engagement) => call('create_engagement', { engagement }),
    saveEngagement: (engagement) => call('save_engagement', { engagement }),
    openEngagement: (path) => call('open_engagement', { path }),
    openEngagementByClient: (clientName, yearEnd) => call('open_engagement_by_client', { clientName, yearEnd }),
    loadPaper: (clientName, yearEnd) => call('load_paper', { clientName, yearEnd }),
    loadPaperText: async (clientName, yearEnd) => {
      const text = await call('load_paper_text', { clientName, yearEnd });
      // Raw bytes or nothing; a list of numbers or any other value is not the paper's text.
      if (text === null || text instanceof Uint8Array) return text;
      throw { ...unexpectedFailure } satisfies CommandError;
    },
    savePaper: (clientName, yearEnd, paper) => call('save_paper', { clientName, yearEnd, paper }),
    paperRecoveryStatus: (clientName, yearEnd) => call('paper_recovery_status', { clientName, yearEnd }),
    restorePaperFromBackup: async (clientName, yearEnd) => {
      await call('restore_paper_from_backup', { clientName, yearEnd });
    },
    startNewPaperAfterDamage: async (clientName, yearEnd) => {
      await call('start_new_paper_after_damage', { clientName, yearEnd });
    },
    importJournals: (path, clientName, yearEnd, associationConfirmed) =>
      call('import_journals', { path, clientName, yearEnd, associationConfirmed }, openingUnavailable),
    importEngagementJournalSample: (clientName, yearEnd, associationConfirmed) =>
      call('import_engagement_journal_sample', { clientName, yearEnd, associationConfirmed }, openingUnavailable),
    adoptJournalPickerFolder: (path) => call('adopt_journal_picker_folder', { path }, openingUnavailable),
    backupWorkingPaper: (json, suggestedName) => call('backup_working_paper', { json, suggestedName }),
    exportRecordsReviewPaper: (bytes, suggestedName) =>
      call('export_records_review_paper', bytesArguments('bytes', bytes, { suggestedName })),
    papersRootStatus: () => call('papers_root_status', {}),
    setPapersRoot: (path) => call('set_papers_root', { path }),
    pickWorkbook: () => pick({ filters: [{ name: 'Journal sample or workbook', extensions: ['json', 'xlsx'] }] }),
    pickPapersFolder: () => pick({ directory: true }),
    pickPickerFile: () =>
      pick({ title: 'Open the Journal Picker JSON', filters: [{ name: 'Journal Picker JSON', extensions: ['json'] }] }),
    onCloseRequested: async (handler) => {
      if (!bridge) return () => {};
      // The window's own close is the request: the guard holds it through
      // beforeunload whenever the handler keeps the window open.
      const guard = installCloseGuard({
        holdsWork: () => {
          let kept = false;
          handler({ preventDefault: () => (kept = true) });
          return kept;
        },
        onCloseRequested: () => {},
        target: target(),
      });
      return () => guard.dispose();
    },
    closeWindow: async () => {
      if (bridge) closeWindow(target());
    },
  };
}
