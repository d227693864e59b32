// The set-up program's commands as the page calls them. The native side
// fails with one plain text, which reaches the page unchanged; without the
// desktop shell's bridge a call fails with a TypeError.

import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { SetupCommandTable, SetupCommandTableName } from './generated/commandTable';

export interface SetupCommands {
  readonly available: boolean;
  call<N extends SetupCommandTableName>(name: N, args: SetupCommandTable[N]['args']): Promise<SetupCommandTable[N]['reply']>;
}

export function createCommands(bridge: LedvikBridge | undefined = currentBridge()): SetupCommands {
  return {
    available: bridge !== undefined,
    call(name, args) {
      if (!bridge) return Promise.reject(new TypeError('The desktop bridge is not available.'));
      return bridge.invoke(name, args as Record<string, unknown>) as Promise<never>;
    },
  };
}
