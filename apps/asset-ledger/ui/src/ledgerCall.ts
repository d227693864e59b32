// What the providers and screens are handed to call the native commands
// with: the window shell makes it (in ./commands) and passes it down.

import type { AssetLedgerCommandTable, AssetLedgerCommandTableName } from './generated/commandTable';

export type LedgerCall = <N extends AssetLedgerCommandTableName>(
  name: N,
  args?: AssetLedgerCommandTable[N]['args'],
) => Promise<AssetLedgerCommandTable[N]['reply']>;

/** The platform dialogs the page uses besides the program's own commands. */
export interface LedgerDialogs {
  /** The native folder chooser: the chosen folder, or null when cancelled. */
  chooseFolder(title: string): Promise<string | null>;
  /** The native save dialog: the chosen path, or null when cancelled. */
  chooseSavePath(defaultPath: string, title: string, filter: { readonly name: string; readonly extensions: readonly string[] }): Promise<string | null>;
}

export interface LedgerCommands {
  /** Whether the desktop shell's command bridge is present. */
  readonly available: boolean;
  readonly call: LedgerCall;
  readonly dialogs: LedgerDialogs;
}

export { failureText } from '@ledvik/ui-shared/failure';
