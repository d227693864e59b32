// The fuel register's one way to its native core. The program refuses in
// plain sentences; each refusal reaches the page as a failure whose message
// is that sentence, shown as it stands.

import { bridgeAvailable, currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import { commandCaller, textKeepingBridge } from '@ledvik/ui-shared/commands/call';
import type { LdgRegisterList, LdgRegisterRead } from '../records';
import type { LdgLink } from '../rules/registers/ldgImport';
import type { StoreCommands, StoreRuntime } from '../services/store/documentStore';
import { saveDocumentWorkbookBytesNative as saveWorkbookBytesThrough } from '../services/workbooks/evidenceWorkbook';

export const FUEL_COMMAND_FAILED = 'FUEL_COMMAND_FAILED';

/** Whether the page runs inside the desktop program. */
export const isNativeRuntime = (): boolean => bridgeAvailable();

export function fuelCommands(bridge: LedvikBridge | undefined = currentBridge()): StoreCommands {
  const caller = commandCaller(bridge ? textKeepingBridge(bridge, FUEL_COMMAND_FAILED) : undefined);
  return { call: (name, args) => caller(name, args) };
}

/** The runtime the page's store is built on. */
export const fuelStoreRuntime: StoreRuntime = { isNativeRuntime, commands: () => fuelCommands() };

/**
 * Saves workbook bytes where the user chooses, through the native save
 * dialog: the saved path, or null when the user cancelled.
 */
export function saveDocumentWorkbookBytesNative(
  bytes: Uint8Array,
  filename: string,
  bridge: LedvikBridge | undefined = currentBridge(),
): Promise<string | null> {
  const caller = commandCaller(bridge ? textKeepingBridge(bridge, FUEL_COMMAND_FAILED) : undefined);
  return saveWorkbookBytesThrough(bytes, filename, (name, args) => caller<unknown>(name, args));
}

/** The asset ledger's registers through the native core, and the open dialog for a register file. */
export function fuelLdgLink(bridge: LedvikBridge | undefined = currentBridge()): LdgLink {
  const caller = commandCaller(bridge ? textKeepingBridge(bridge, FUEL_COMMAND_FAILED) : undefined);
  return {
    listRegisters: () => caller<LdgRegisterList>('list_ldg_registers', {}),
    readRegister: (path) => caller<LdgRegisterRead>('read_ldg_register', { path }),
    browseRegister: async () => {
      const chosen = await caller<unknown>('plugin:dialog|open', {
        title: 'Browse for a register file',
        multiple: false,
        filters: [{ name: 'Ledvik Asset Ledger register', extensions: ['json'] }],
      });
      const paths = Array.isArray(chosen) ? chosen : [chosen];
      const path = paths.find((p): p is string => typeof p === 'string' && p !== '');
      return path ?? null;
    },
  };
}
