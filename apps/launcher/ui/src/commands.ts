// The launcher's commands as the page calls them. The native side fails
// with one plain text, which reaches the page unchanged; without the
// desktop shell's bridge a call fails with a TypeError.

import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { LauncherCommandTable, LauncherCommandTableName } from './generated/commandTable';

export interface LauncherCommands {
  readonly available: boolean;
  call<N extends LauncherCommandTableName>(
    name: N,
    args: LauncherCommandTable[N]['args'],
  ): Promise<LauncherCommandTable[N]['reply']>;
}

export function createCommands(bridge: LedvikBridge | undefined = currentBridge()): LauncherCommands {
  return {
    available: bridge !== undefined,
    call(name, args) {
      if (!bridge) return Promise.reject(new TypeError('The desktop bridge is not available.'));
      return bridge.invoke(name, args as Record<string, unknown>) as Promise<never>;
    },
  };
}
