// The asset ledger's commands as the page calls them, on the page kit's
// command caller. The native core refuses with one plain English text,
// which reaches the page whole as the message of a failure record. Without
// the desktop shell every call fails at once and sends nothing.

import { commandCaller, textKeepingBridge } from '@ledvik/ui-shared/commands/call';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { LedgerCommands } from '../ledgerCall';
import { chooseSavePath } from './nativeSave';

/** The code a plain-text refusal of an asset-ledger command carries on the page. */
export const ledgerCommandFailed = 'ASSET_LEDGER_COMMAND_FAILED';

export function createLedgerCommands(bridge: LedvikBridge | undefined = currentBridge()): LedgerCommands {
  const caller = commandCaller(bridge ? textKeepingBridge(bridge, ledgerCommandFailed) : undefined);
  return {
    available: bridge !== undefined,
    call: (name, args) => caller(name, (args ?? {}) as Record<string, unknown>),
    dialogs: {
      async chooseFolder(title) {
        const chosen = await caller<unknown>('plugin:dialog|open', { title, directory: true, multiple: false });
        return typeof chosen === 'string' && chosen !== '' ? chosen : null;
      },
      chooseSavePath: (defaultPath, title, filter) => chooseSavePath(defaultPath, title, filter),
    },
  };
}
