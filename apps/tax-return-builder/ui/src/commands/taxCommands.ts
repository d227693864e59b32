// The tax program's workbook commands as the store calls them. The native
// core refuses with one plain sentence, which reaches the screens whole as
// the message of a failure record. Without the desktop shell every call
// fails at once and sends nothing.

import { commandCaller, textKeepingBridge } from '@ledvik/ui-shared/commands/call';
import { currentBridge, type LedvikBridge } from '@ledvik/ui-shared/commands';
import type { TaxCall } from '../store/workbookStore';

/** The code a plain-text refusal of a tax command carries on the page. */
export const taxCommandFailed = 'TAX_COMMAND_FAILED';

export function createTaxCall(bridge: LedvikBridge | undefined = currentBridge()): TaxCall {
  const caller = commandCaller(bridge ? textKeepingBridge(bridge, taxCommandFailed) : undefined);
  return ((name: string, args: Record<string, unknown>) => caller(name, args)) as TaxCall;
}
