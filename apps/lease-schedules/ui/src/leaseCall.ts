// What the screens are handed to call the lease commands with: they receive
// it from the window shell, which alone makes it (in ./commands).

import type { LeaseCommandTable, LeaseCommandTableName } from './generated/commandTable';

export type LeaseCall = <N extends LeaseCommandTableName>(
  name: N,
  args?: LeaseCommandTable[N]['args'],
) => Promise<LeaseCommandTable[N]['reply']>;

export interface LeaseCommands {
  /** Whether the desktop shell's command bridge is present. */
  readonly available: boolean;
  readonly call: LeaseCall;
}
