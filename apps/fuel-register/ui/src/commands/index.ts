// The fuel register's one way to its native core. The program refuses in
// plain sentences; each refusal reaches the page as a failure whose message
// is that sentence, shown as it stands.

import { bridgeAvailable, currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import { commandCaller, textKeepingBridge } from '@ledvik/ui-shared/commands/call';
import type { StoreCommands, StoreRuntime } from '../store/documentStore';

export const FUEL_COMMAND_FAILED = 'FUEL_COMMAND_FAILED';

/** Whether the page runs inside the desktop program. */
export const isNativeRuntime = (): boolean => bridgeAvailable();

export function fuelCommands(bridge: LedvikBridge | undefined = currentBridge()): StoreCommands {
  const caller = commandCaller(bridge ? textKeepingBridge(bridge, FUEL_COMMAND_FAILED) : undefined);
  return { call: (name, args) => caller(name, args) };
}

/** The runtime the page's store is built on. */
export const fuelStoreRuntime: StoreRuntime = { isNativeRuntime, commands: () => fuelCommands() };
