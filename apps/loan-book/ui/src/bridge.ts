// The native commands by name, typed from the program's command table.

import type { LoanBookCommandTable } from './generated/commandTable';

export type CommandName = keyof LoanBookCommandTable;

/** The native commands as the store and the shell call them. */
export interface CommandBridge {
  call<N extends CommandName>(name: N, args: LoanBookCommandTable[N]['args']): Promise<LoanBookCommandTable[N]['reply']>;
}
