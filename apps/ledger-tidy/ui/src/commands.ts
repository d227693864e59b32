// The ledger-tidy commands as the screens call them. Every call goes through
// the page kit's command caller; a failure always arrives as a Problem record
// {code, message}: the command's own error as the native core sends it, or
// one of the two failure records for failures that never reach it.

import { commandCaller } from '@ledvik/ui-shared/commands/call';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { LedgerTidyCommands } from './tidyApi';
import type { LedgerTidyCommandTable, LedgerTidyCommandTableName } from './generated/commandTable';

export type { LedgerTidyCommands } from './tidyApi';

/** Builds the wrapper over the bridge found at start (none in a plain browser). */
export function createCommands(bridge: LedvikBridge | undefined = currentBridge()): LedgerTidyCommands {
  const caller = commandCaller(bridge);
  const call = <N extends LedgerTidyCommandTableName>(
    name: N,
    args: LedgerTidyCommandTable[N]['args'] = {},
  ): Promise<LedgerTidyCommandTable[N]['reply']> =>
    caller<LedgerTidyCommandTable[N]['reply']>(name, args as Record<string, unknown>);
  return {
    available: bridge !== undefined,
    launcherClientChanged: () => call('launcher_client_changed'),
    adoptLauncherClient: async (clientName, yearEnd) => {
      await call('adopt_launcher_client', { clientName, yearEnd });
    },
    pickSourceWorkbook: () => call('pick_source_workbook'),
    openSourceWorkbook: (path) => call('open_source_workbook', { path }),
    previewSourceWindow: (path, sourceDigest, sheetName, anchor) =>
      call('preview_source_window', { path, sourceDigest, sheetName, anchor }),
    previewLayout: (path, mapping) => call('preview_layout', { path, mapping }),
    applyLayout: (path, mapping, fateOverrides, sourceDigest) =>
      call('apply_layout', { path, mapping, fateOverrides, sourceDigest }),
    exportCleaned: (path, mapping, fateOverrides, sourceDigest) =>
      call('export_cleaned', { path, mapping, fateOverrides, sourceDigest }),
    reviewSourceRows: (path, mapping, fateOverrides, sourceDigest, kind, offset) =>
      call('review_source_rows', { path, mapping, fateOverrides, sourceDigest, kind, offset }),
    saveSession: (session, revision) => call('save_session', { session, revision }),
    loadSession: () => call('load_session'),
    clearWorkbook: async () => {
      await call('clear_workbook');
    },
    launchTarget: () => call('launch_target'),
  };
}
